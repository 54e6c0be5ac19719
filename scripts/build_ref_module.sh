#!/usr/bin/env bash
# Builds the module of another commit for make bench-ab, leaving .venv alone:
# a detached git worktree of REF in DIR/src (kept between runs, so its build
# folder stays incremental; ccache serves the files REF shares with this
# tree) and the module installed by pip into DIR/site.
# Usage: build_ref_module.sh PYTHON REF DIR
set -euo pipefail
python=$1 ref=$2 dir=$3

commit=$(git rev-parse --verify "$ref^{commit}")
if [ -e "$dir/src/.git" ]; then
  git -C "$dir/src" checkout -q --detach "$commit"
else
  git worktree prune
  git worktree add -q --detach "$dir/src" "$commit"
fi
rm -rf "$dir/site"
"$python" -m pip install -q --no-build-isolation --no-deps --target "$dir/site" "$dir/src"
echo "built $ref ($commit) into $dir/site"
