// The check both table file fuzzers make: arbitrary bytes go into a table
// without fields and into a defined one; whatever loads is written back, and
// after the given number of settling passes the file must load and be
// written as the same bytes.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

#include "support/errors.h"
#include "tables/memtable.h"

namespace kvr::fuzz {

inline std::string Rewrite(std::string_view bytes, TableFormat format) {
    TMemTable table("mtDummy");
    table.DefaultFormat = format;
    table.LoadFromBytes(bytes);
    return table.SaveToBytes();
}

// The tables the bytes are loaded into: one without fields, one defined, and
// one defined with indexes (unique, compound, descending, case-insensitive),
// which is what the program's caches are.
enum class Shape { Bare, Defined, Indexed };

inline void Define(TMemTable& table, Shape shape) {
    if (shape == Shape::Bare) return;
    table.FieldDefs.Add("Id", FieldType::Integer);
    table.FieldDefs.Add("Name", FieldType::String, 8);
    table.FieldDefs.Add("When", FieldType::DateTime);
    table.FieldDefs.Add("Raw", FieldType::Blob);
    if (shape == Shape::Indexed) {
        table.IndexDefs.Add("ById", "Id", ixUnique);
        table.IndexDefs.Add("ByName", "Name;When", ixCaseInsensitive);
        table.IndexDefs.Add("Down", "When;Id", ixDescending);
    }
    table.Open();
    if (shape == Shape::Indexed) table.SetIndexName("ById");
}

// Whatever a load left behind, loaded or not, must take a new row, a key
// search and a walk through each of its indexes without harm.
inline void UseAfterLoad(TMemTable& table) {
    if (!table.Active()) return;
    try {
        table.Append();
        if (TField* id = table.FindField("Id")) id->SetAsString("7");
        table.Post();
    } catch (const Exception&) {
        table.Cancel();
    }
    for (int i = 0; i < table.IndexDefs.Count(); ++i) {
        try {
            table.SetIndexName(table.IndexDefs[i].Name);
            table.SetKey();
            table.GotoKey();
            for (table.First(); !table.Eof(); table.Next()) {
            }
        } catch (const Exception&) {
        }
    }
}

inline void LoadAndWriteBack(std::string_view bytes, TableFormat format, Shape shape, int settlingPasses) {
    TMemTable table("mtDummy");
    table.DefaultFormat = format;
    Define(table, shape);
    std::string written;
    try {
        table.LoadFromBytes(bytes);
        if (!table.Active()) return;
        written = table.SaveToBytes();
    } catch (const Exception&) {
        UseAfterLoad(table);
        return;
    }
    UseAfterLoad(table);
    for (int pass = 0; pass < settlingPasses; ++pass) written = Rewrite(written, format);
    if (Rewrite(written, format) != written) std::abort();
}

inline void CheckRoundTrip(std::string_view bytes, TableFormat format, int settlingPasses) {
    for (const Shape shape : {Shape::Bare, Shape::Defined, Shape::Indexed}) {
        LoadAndWriteBack(bytes, format, shape, settlingPasses);
    }
}

}  // namespace kvr::fuzz
