#!/usr/bin/env bash
# Installs the Debian packages the build needs, skipping those present.
# Runs as root on Debian 12; elsewhere it only reports what is missing.
# Optional groups, named as arguments, add the packages of one more target:
#   --fuzz   GMP, the fuzz targets' exact arithmetic (make fuzz)
set -euo pipefail

packages=(g++ make pkg-config git ca-certificates
          libgtest-dev libgmock-dev libbenchmark-dev libabsl-dev nlohmann-json3-dev
          libsecp256k1-dev libre2-dev libcbor-dev libcrypto++-dev ccache valgrind
          clang-19 libclang-rt-19-dev llvm-19)

for group in "$@"; do
  case "$group" in
    --fuzz) packages+=(libgmp-dev) ;;
    *) echo "unknown package group: $group" >&2; exit 2 ;;
  esac
done

# The interpreter on PATH needs its headers and venv; Debian's own python3
# gets them from packages, a self-built one already has them.
if ! python3 -c 'import ensurepip, venv' >/dev/null 2>&1; then
  packages+=(python3-venv)
fi
if ! python3 -c 'import os, sysconfig; assert os.path.exists(os.path.join(sysconfig.get_paths()["include"], "Python.h"))' >/dev/null 2>&1; then
  packages+=(python3-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages (run as root to install): ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
