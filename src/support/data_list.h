// A small insertion-ordered list of (ID, name) entries with linear lookups,
// used for the employee IDs and earn codes that a payroll check could not match.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvr {

// One entry of a TDataList.
class TSortData {
public:
    TSortData(std::int32_t id, std::string name) : id_(id), name_(std::move(name)) {}

    std::int32_t ID() const { return id_; }
    void SetID(std::int32_t id) { id_ = id; }
    const std::string& Name() const { return name_; }
    void SetName(std::string_view name) { name_ = name; }

    // A free marker; nothing in the system sets or reads it.
    bool Flag = false;

private:
    std::int32_t id_;
    std::string name_;
};

// Owns its entries. Duplicates are allowed; the order is insertion order until
// one of the sorts is called. Names compare byte for byte unless said otherwise.
class TDataList {
public:
    // Descriptive properties that the system carries but never uses.
    std::string Title;
    std::int32_t ListID = 0;
    bool Loaded = false;
    bool Modified = false;
    std::int32_t Tag = 0;
    std::int32_t IX = 0;

    int Count() const { return static_cast<int>(items_.size()); }
    // Raises Exception "List index out of bounds (<index>)" outside 0 .. Count() - 1.
    TSortData& Items(int index) const;

    // Appends a new entry without looking for duplicates.
    TSortData& NewSortData(std::int32_t id, std::string_view name);
    void ClearAll();

    // Index of the first entry that matches, or -1.
    int IndexofID(std::int32_t id) const;
    int IndexofName(std::string_view name) const;
    // The name is compared without regard to letter case.
    int IndexofIDName(std::int32_t id, std::string_view name) const;

    // The first entry with exactly that name, or nullptr.
    TSortData* ItemByName(std::string_view name) const;
    // The ID of the entry IndexofName finds; 0 when there is none.
    std::int32_t NameToID(std::string_view name) const;

    // "\"a\",\"b\"": every name in double quotes, comma-separated, no blanks.
    std::string NamesCommaStr() const;
    // "3,1,2": every ID in decimal, comma-separated.
    std::string IDCommaStr() const;
    // Appends one line per entry: the name, a tab, the ID in decimal.
    void ParseToMappedStrings(std::vector<std::string>& lines) const;
    // Wide enough that no sum of 32-bit IDs overflows.
    std::int64_t Sum_of_IDs() const;

    // Appends a copy of every entry of source (ID and name); existing entries stay.
    void Assign(const TDataList& source);

    // Appends one entry per row of a memory table (or any data set with the
    // same First/Eof/Next/FieldByName shape), from its first row to its last:
    // the integer of keyField as ID and the text of nameField as name. Existing
    // entries stay; the table's cursor is left after its last row.
    template <typename DataSet>
    void LoadDLFromDataSet(DataSet& dataSet, std::string_view keyField, std::string_view nameField);

    // In-place sorts; entries that compare equal may end up in either order.
    // Names sort by the Windows-1252 Western collation, letter case significant.
    void NameSort();
    void IDSort();
    void IDNameSort();

private:
    std::vector<std::unique_ptr<TSortData>> items_;
};

template <typename DataSet>
void TDataList::LoadDLFromDataSet(DataSet& dataSet, std::string_view keyField, std::string_view nameField) {
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        NewSortData(dataSet.FieldByName(keyField).AsInteger(), dataSet.FieldByName(nameField).AsString());
    }
}

}  // namespace kvr
