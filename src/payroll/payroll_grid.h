// How the payroll table is shown: the columns the transfer does not need are
// hidden, and worked minutes in "Time" read and are typed as clock text.
#pragma once

#include <string>
#include <string_view>

#include "support/util_time.h"
#include "tables/memtable.h"

namespace kvr {

// Hides "Dept", "Class", "Rate", "Hours", "Amount", "RateInt", "Comment" and
// "Num" where the table has them, and gives "Time" the tag 6 and the clock
// text handlers below, then tells the table's views to read it again. time
// must outlive the table's fields.
void PreparePayrollGrid(TMemTable& pay, const TU_Time& time);

// The clock text of an integer field, the hours padded to (tag - 3)
// characters; a value that cannot be formatted gives empty text.
std::string PayrollTimeGetText(const TField& field, const TU_Time& time);
// Stores clock text as minutes; raises the conversion error of bad text and
// leaves the value as it was.
void PayrollTimeSetText(TField& field, std::string_view text, const TU_Time& time);

}  // namespace kvr
