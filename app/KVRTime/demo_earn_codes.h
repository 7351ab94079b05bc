// The earn codes of kvrtool demo's payroll, given to the wage types as the
// operator types them into the "Wage Types" grid; shared by the programs that
// work through a demo folder in the window (pictures, the window benchmark).
#pragma once

#include <map>
#include <string>

#include "tables/memtable.h"

namespace kvr::demo {

inline void GiveEarnCodes(TMemTable& wageTypes) {
    const std::map<std::string, std::string> codes = {
        {"Regular Pay", "REG"}, {"Overtime Rate", "OT"}, {"Vacation Hourly", "VAC"}, {"Sick Hourly", "SICK"}};
    for (wageTypes.First(); !wageTypes.Eof(); wageTypes.Next()) {
        const auto code = codes.find(wageTypes.FieldByName("Name").AsString());
        if (code == codes.end()) continue;
        wageTypes.Edit();
        wageTypes.FieldByName("EID").SetAsString(code->second);
        wageTypes.Post();
    }
    wageTypes.First();
}

}  // namespace kvr::demo
