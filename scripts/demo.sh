#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds KVRTime and runs its main job on
# demo data: one week's payroll moved from Korvex into a demo QuickBooks
# company, the program running without a screen over a program folder of
# its own, as a payroll operator would work through it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-debian.sh
cmake --preset release
cmake --build --preset release --target kvrtool

kvrtool=build/bin/kvrtool
folder=build/demo
company="$folder/Korvex Demo.qbw"

# With a screen, the operator gets the window on a fresh demo folder.
if [ -n "${DISPLAY:-}" ] && cmake --build --preset release --target KVRTime 2>/dev/null; then
  rm -rf "$folder"
  "$kvrtool" demo "$folder"
  printf 'Opening KVRTime on %s (the demo company, Korvex employee list and payroll are there).\n' "$folder"
  exec build/bin/KVRTime "$folder"
fi

heading() { printf '\n== %s\n' "$*"; }
note() { printf '%s\n' "$@"; }

# The program, started over the folder: start-up, the commands, closing.
app() { "$kvrtool" app "$folder" "$@"; }
# A step that shows the operator a report ends with status 1 by design;
# any other failure still stops the demo.
app_showing_report() {
  local status=0
  app "$@" || status=$?
  [ "$status" -eq 0 ] || [ "$status" -eq 1 ]
}

# The ListID QuickBooks gives the employee or wage item of that name.
list_id() {
  "$kvrtool" company list "$company" "$1" | awk -F'\t' -v name="$2" '$2 == name { print $1 }'
}

# One line a row of a shown table: the employees' first and last names, the
# wage types' earn codes and names.
rows() { sed 's/},{"status"/\n/g'; }
names() { rows | sed -nE 's/.*"values":\["([^"]*)","([^"]*)".*/  \2 \1/p'; }
codes() { rows | sed -nE 's/.*"values":\["[^"]*","([^"]*)","[^"]*",[a-z]*,"([^"]*)".*/  \2\t\1/p'; }

rm -rf "$folder"

heading "A new program folder: $folder"
"$kvrtool" demo "$folder"
note "The demo QuickBooks company, KVRTime.cfg naming it, and Korvex's export:" \
     "its employee list (kxEmp.bin) and last week's payroll (qbData.bin)."
ls -1 "$folder"

heading "Start: the program imports the company's employees, then the wage types"
app load-wage-types show-state

heading "Auto Link: Korvex employees joined to QuickBooks by name and hire date"
note "Still to be joined (Show Only Employees Needing to be Joined):"
app auto-link show-unlinked on show employees | names

heading "Earn codes: REG to Regular Pay, OT to Overtime Rate, VAC to Vacation Hourly"
app set-eid "$(list_id wage-items 'Regular Pay')" REG \
    set-eid "$(list_id wage-items 'Overtime Rate')" OT \
    set-eid "$(list_id wage-items 'Vacation Hourly')" VAC \
    show wage-types | codes

heading "Validate Payroll"
app_showing_report validate
note "Employees 1014 and 1023 are in QuickBooks without a hire date or under" \
     "another spelling; 1024 (Minh Nguyen) started last week and is not in QuickBooks yet;" \
     "no wage type carries SICK."

heading "Link the two by hand, give SICK to Sick Hourly, validate again"
app_showing_report \
    link 1014 "$(list_id employees 'Karen Robinson')" \
    link 1023 "$(list_id employees 'Łukasz Wiśniewski')" \
    set-eid "$(list_id wage-items 'Sick Hourly')" SICK \
    validate
note "Only Minh Nguyen is left: his hours wait until QuickBooks has him."

heading "Post Payroll to QB: every row that can go is sent, the rest reported"
app_showing_report post

heading "The activity log (KorvexQB.log)"
tr -d '\r' < "$folder/KorvexQB.log"

heading "What QuickBooks now holds (kvrtool company list ... time)"
"$kvrtool" company list "$company" time | cut -f3,5,6,8
note "$(( $("$kvrtool" company list "$company" time | wc -l) - 1 )) time entries."

heading "The payroll file stays: a pass with errors is not archived"
ls -1 "$folder"
note "Minh Nguyen's hours are still to go once QuickBooks has him."
