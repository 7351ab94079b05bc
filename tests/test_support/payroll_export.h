// Korvex's payroll export as tests write it: the fields the transfer reads
// plus two it hides, the unique key "PyIndex1", every row dated 7 December
// 2026, in the table format the program reads once a time-system list is
// loaded.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "support/datetime.h"
#include "tables/memtable.h"

namespace kvr::test {

// Id, earn code, minutes.
using PayRow = std::tuple<int, std::string, int>;

inline void WritePayrollExport(const std::string& path, const std::vector<PayRow>& rows) {
    TMemTable pay("pay");
    pay.DefaultFormat = TableFormat::Csv;
    pay.FieldDefs.Add("Id", FieldType::Integer);
    pay.FieldDefs.Add("Earn", FieldType::String, 10);
    pay.FieldDefs.Add("Date", FieldType::DateTime);
    pay.FieldDefs.Add("Time", FieldType::Integer);
    pay.FieldDefs.Add("Dept", FieldType::String, 10);
    pay.FieldDefs.Add("Comment", FieldType::String, 30);
    pay.IndexDefs.Add("PyIndex1", "Id;Earn;Date", ixUnique);
    pay.Open();
    for (const auto& [id, earn, minutes] : rows) {
        pay.Append();
        pay.FieldByName("Id").SetAsInteger(id);
        pay.FieldByName("Earn").SetAsString(earn);
        pay.FieldByName("Date").SetAsDateTime(EncodeDate(2026, 12, 7));
        pay.FieldByName("Time").SetAsInteger(minutes);
        pay.Post();
    }
    pay.SaveToFile(path);
}

}  // namespace kvr::test
