// The wage item import and the numbering of new earn codes.
#include "quickbooks/exchange/wage_item_import.h"

#include <exception>
#include <string>

#include "quickbooks/exchange/qb_error_hints.h"
#include "quickbooks/exchange/list_pages.h"
#include "quickbooks/exchange/response_values.h"
#include "quickbooks/exchange/view_callbacks.h"
#include "support/numtext.h"
#include "tables/schemas.h"

namespace kvr {

void LoadWageTypes(const WageItemImport& import) {
    IStatusReport& status = import.exchange.status;
    status.ShowOperation("Load Wage Types");
    bool complete = true;
    {
        const TBusyPointer busy(import.showBusyPointer);
        complete = LoadQBPayTypes(import);
    }
    // The status reads "Complete", or the cancellation text when LoadQBPayTypes reports that the
    // operator stopped between records.
    status.ShowProgress(complete ? "Complete" : std::string(kCancelledByOperator));
    CallIfSet(import.showWageTypesPage);
}

bool LoadQBPayTypes(const WageItemImport& import) {
    try {
        TMemTable& mtQBPay = import.mtQBPay;
        // The table's fields are created only the first time, while it still has none. Later
        // imports add to and refresh the rows already there.
        if (mtQBPay.FieldCount() == 0) CreateQBWageTable(mtQBPay);
        return SendPagedListQuery(import.exchange, rkWageItems,
                                  [&](TxdataNode* record) { ReadWageItem(mtQBPay, import.fPIDMax, *record); });
    } catch (const std::exception& e) {
        import.exchange.boxes.ShowError(ErrorBoxText("LoadQBPayTypes:", e));
    }
    return true;
}

void ReadWageItem(TMemTable& mtQBPay, std::int32_t& fPIDMax, const TxdataNode& record) {
    const std::string listID = ResponseValue(record, "ListID");
    // The row is searched by its ListID: SetKey opens the search key, the field takes the value,
    // and GotoKey reports whether a row matched.
    mtQBPay.SetKey();
    mtQBPay.FieldByName("ListID").SetAsString(listID);
    const bool found = mtQBPay.GotoKey();
    try {
        if (found) {
            mtQBPay.Edit();
        } else {
            mtQBPay.Insert();
            // The value written during the search belongs to the key, not to the new row, so the
            // inserted row is given its ListID here.
            mtQBPay.FieldByName("ListID").SetAsString(listID);
        }
        mtQBPay.FieldByName("Name").SetAsString(ResponseValue(record, "Name"));
        mtQBPay.FieldByName("WageType").SetAsString(ResponseValue(record, "WageType"));
        mtQBPay.FieldByName("IsActive").SetAsString(ResponseValue(record, "IsActive"));
        // Only a new row receives an earn code. A found row keeps its EID, including a code the
        // operator typed. For example, with fPIDMax at 12, a new item gets "13" and fPIDMax
        // becomes 13.
        if (!found) mtQBPay.FieldByName("EID").SetAsString(std::to_string(NextPID(fPIDMax)));
        mtQBPay.Post();
    } catch (...) {
        // Left pending, the refused row would fail again at every later store.
        mtQBPay.Cancel();
        throw;
    }
}

std::int32_t NextPID(std::int32_t& fPIDMax) {
    // Wraps past the largest value instead of overflowing, as the unchecked
    // arithmetic of the original did; four-character earn codes never get there.
    fPIDMax = static_cast<std::int32_t>(static_cast<std::uint32_t>(fPIDMax) + 1u);
    return fPIDMax;
}

void UpdatePIDMax(TMemTable& mtQBPay, std::int32_t& fPIDMax) {
    // The reset to 0 means an inactive or empty table restarts the numbering, so the next code
    // NextPID gives is 1.
    fPIDMax = 0;
    if (!mtQBPay.Active()) return;
    for (mtQBPay.First(); !mtQBPay.Eof(); mtQBPay.Next()) {
        std::int32_t code = 0;
        // A code that does not parse, such as "REG" or empty text, is skipped. A negative code
        // never rises above the starting 0.
        if (TryParseInt32(mtQBPay.FieldByName("EID").AsString(), code) && code > fPIDMax) fPIDMax = code;
    }
    mtQBPay.First();
}

}  // namespace kvr
