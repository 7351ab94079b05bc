#!/usr/bin/env bash
# Installs what building and testing KVRTime needs on Debian 12 (run as root).
# The Windows tests need Wine for 32-bit programs as well (wine32, from the
# i386 architecture): the session manager bridge is a 32-bit program.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang
  libgtest-dev libbenchmark-dev libsqlite3-dev libpugixml-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libclang-rt-14-dev
  googletest wine wine64 wine32:i386
  qt6-base-dev
)
updated=false
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get update -qq
  updated=true
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $updated || apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
