// The payroll grid's yellow cells.
#include "payroll/invalid_cells.h"

#include "support/collation.h"
#include "support/errors.h"

namespace kvr {

namespace {

bool IsInvalidEmployee(const TField& field, const TDataList& fInvEmps) {
    try {
        return fInvEmps.IndexofID(field.AsInteger()) >= 0;
    } catch (const Exception&) {
        // A cell that does not read as a number holds no employee number;
        // painting must not fail over it.
        return false;
    }
}

}  // namespace

bool wwDBGrid4CalcCellColors(const TField& field, bool highlight, const TDataList& fInvEmps,
                             const TDataList& fInvCodes) {
    if (highlight) return false;
    if (SameText(field.FieldName(), "ID")) return IsInvalidEmployee(field, fInvEmps);
    if (SameText(field.FieldName(), "Earn")) return fInvCodes.IndexofName(field.AsString()) >= 0;
    return false;
}

}  // namespace kvr
