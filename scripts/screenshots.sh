#!/usr/bin/env bash
# Pictures of the window for people: builds KVRTime, makes a demo program
# folder (kvrtool demo), and photographs the window under Xvfb as it works
# through a transfer (start, employees, earn codes, Auto Link, the filter,
# validation with its report, posting), one PNG per state under
# build/screenshots/; then the same over a large company's folder (10,000
# employees, a 100,000-row payroll: the employees after Auto Link, the
# validation report, a posting in progress with "Cancel", the posting
# report), as build/screenshots/large-*.png. KVR_BUILD_DIR names another
# build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
# The virtual screen is needed here only.
missing=()
for p in xvfb xauth; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

build=${KVR_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target kvrtool KVRTimeShots

out=build/screenshots
folder="$out/folder"
rm -rf "$out"
mkdir -p "$out"
"$build/bin/kvrtool" demo "$folder"
xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/KVRTimeShots" "$folder" "$out"

large="$out/large-folder"
"$build/bin/kvrtool" demo "$large" --employees 10000 --rows 100000
xvfb-run -a -s "-screen 0 1280x900x24" "$build/bin/KVRTimeShots" "$large" "$out" --large
