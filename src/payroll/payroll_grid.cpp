// The payroll grid's columns and time text.
#include "payroll/payroll_grid.h"

#include <exception>

namespace kvr {

void PreparePayrollGrid(TMemTable& pay, const TU_Time& time) {
    for (const char* hidden : {"Dept", "Class", "Rate", "Hours", "Amount", "RateInt", "Comment", "Num"}) {
        if (TField* field = pay.FindField(hidden)) field->Visible = false;
    }
    if (TField* minutes = pay.FindField("Time")) {
        minutes->Tag = 6;
        minutes->OnGetText = [&time](const TField& field) { return PayrollTimeGetText(field, time); };
        minutes->OnSetText = [&time](TField& field, std::string_view text) { PayrollTimeSetText(field, text, time); };
    }
    // Hidden columns and new texts change what a grid shows without changing
    // a row, so its views read the table again.
    pay.Refresh();
}

std::string PayrollTimeGetText(const TField& field, const TU_Time& time) {
    try {
        return time.GetTextTime(field.AsInteger(), field.Tag - 3);
    } catch (const std::exception&) {
        // A value that does not read as minutes shows as nothing rather than failing the grid.
        return {};
    }
}

void PayrollTimeSetText(TField& field, std::string_view text, const TU_Time& time) {
    field.SetAsInteger(time.SetTextTime(text));
}

}  // namespace kvr
