#!/usr/bin/env bash
# Builds the source distribution with PyPI's `build` from .venv (make venv)
# into build/sdist and checks what it holds: everything git tracks that a
# build or the tests need, and nothing of .venv, build outputs, caches or the
# fuzzers' corpora.
set -euo pipefail
cd "$(dirname "$0")/.."
vpy=.venv/bin/python
[ -x "$vpy" ] || { echo "no $vpy: run make venv first" >&2; exit 1; }

out=build/sdist
rm -rf "$out"
mkdir -p "$out"
if ! "$vpy" -m build --sdist --outdir "$out" . >"$out/build.log" 2>&1; then
  cat "$out/build.log" >&2
  exit 1
fi
archives=("$out"/*.tar.gz)
[ ${#archives[@]} -eq 1 ] || { echo "expected one sdist, found: ${archives[*]}" >&2; exit 1; }

# What git tracks under these paths must all be in the archive; without a
# git checkout only their presence is checked.
needed=(CMakeLists.txt pyproject.toml README.md src tests)
tracked=$(git ls-files -- "${needed[@]}" 2>/dev/null || true)

"$vpy" - "${archives[0]}" "${needed[*]}" "$tracked" <<'EOF'
import os, re, sys, tarfile
path, needed, tracked = sys.argv[1], sys.argv[2].split(), sys.argv[3].split("\n")
with tarfile.open(path) as archive:
    members = [m for m in archive.getmembers() if m.isfile()]
top = {m.name.split("/", 1)[0] for m in members}
assert len(top) == 1, f"more than one top directory: {sorted(top)}"
files = {m.name.split("/", 1)[1] for m in members}
print(f"sdist: {os.path.basename(path)}, {os.path.getsize(path)} bytes "
      f"({os.path.getsize(path) / 2**10:.0f} KiB), {len(files)} files")

problems = []
junk = re.compile(r"(^|/)(\.venv|build|dist|__pycache__|\.pytest_cache|\.hypothesis|\.git)(/|$)"
                  r"|^fuzz/corpus/|\.(o|a|so|whl|pyc)$")
problems += [f"does not belong: {f}" for f in sorted(files) if junk.search(f)]
for n in needed:
    if n not in files and not any(f.startswith(n + "/") for f in files):
        problems.append(f"missing: {n}")
problems += [f"missing: {f}" for f in tracked if f and f not in files]
if problems:
    sys.exit("\n".join(problems))
EOF
