#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds KVRTime and runs its main job on
# the built-in demo data: the program runs without a screen over a program
# folder of its own, opens a demo QuickBooks company, imports its employees
# and wage types, and shows what the operator would see.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake --preset release
cmake --build --preset release --target kvrtool

kvrtool=build/bin/kvrtool
folder=build/demo
company="$folder/Korvex Demo.qbw"

# One table row a line, so that a person can read the lists.
rows() { sed 's/\("rows":\[\)/\1\n/; s/},{"status"/},\n{"status"/g'; }

echo
echo "== A new program folder, $folder, with a QuickBooks demo company"
rm -rf "$folder"
mkdir -p "$folder"
"$kvrtool" company create "$company" --demo --edition CA

echo
echo "== Open the company file, load the employees and the wage types from QuickBooks"
"$kvrtool" app "$folder" --status open-company "$company" load-employees load-wage-types show-state

echo
echo "== Next start: the QuickBooks employees the program keeps (qbEmp.bin)"
"$kvrtool" app "$folder" --status show employees | rows

echo
echo "== The wage types with the earn codes they stand for (qbEarnCodes.bin)"
"$kvrtool" app "$folder" --status show wage-types | rows
