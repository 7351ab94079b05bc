// The payroll grid's colour decision: the cells holding an employee number or
// an earn code that the last validation could not match are painted yellow.
#pragma once

#include "support/data_list.h"
#include "tables/memtable.h"

namespace kvr {

// wwDBGrid4CalcCellColors: true iff the cell of field in the table's current
// row gets the background yellow (red 255, green 255, blue 0): an "ID" cell
// whose number is in fInvEmps, or an "Earn" cell whose text is in fInvCodes
// (field names in any letter case), not highlighted. Every other cell keeps
// the grid's own colours.
bool wwDBGrid4CalcCellColors(const TField& field, bool highlight, const TDataList& fInvEmps,
                             const TDataList& fInvCodes);

}  // namespace kvr
