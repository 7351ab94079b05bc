// The Korvex employees' names by their Id, read from the time-system list
// for the payroll grid's name column. The list is read again after it
// changed, when a name is next asked for, without moving its cursor.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "tables/memtable.h"

namespace kvr::gui {

class TKorvexNames {
public:
    // list must outlive this object.
    explicit TKorvexNames(TMemTable& list);
    ~TKorvexNames();
    TKorvexNames(const TKorvexNames&) = delete;
    TKorvexNames& operator=(const TKorvexNames&) = delete;

    // "Last Name, First Name" of the employee with this Id; empty when the
    // list is not loaded or has no such employee.
    std::string NameOf(std::int32_t id);

private:
    void Read();

    TMemTable& list_;
    int listener_;
    bool stale_ = true;
    std::unordered_map<std::int32_t, std::string> names_;
};

}  // namespace kvr::gui
