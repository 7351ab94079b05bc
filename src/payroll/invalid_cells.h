// The payroll grid's colour decision: the cells holding an employee number or
// an earn code that the last validation could not match are painted yellow.
#pragma once

#include <cstdint>
#include <optional>

#include "support/data_list.h"
#include "tables/memtable.h"

namespace kvr {

struct TColor {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const TColor&, const TColor&) = default;
};

inline constexpr TColor clYellow{255, 255, 0};

// wwDBGrid4CalcCellColors for the cell of field in the table's current row:
// yellow for an "ID" cell whose number is in fInvEmps and for an "Earn" cell
// whose text is in fInvCodes (field names in any letter case); nothing, the
// grid's own colours, for every other cell and for a highlighted one.
std::optional<TColor> wwDBGrid4CalcCellColors(const TField& field, bool highlight, const TDataList& fInvEmps,
                                              const TDataList& fInvCodes);

}  // namespace kvr
