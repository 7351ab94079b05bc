// The check shared by the tests of both table file writers: a value or field
// that the reader would refuse fails the save, and the file already there
// keeps its bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/errors.h"
#include "tables/memtable.h"
#include "test_support/temp_dir.h"

namespace kvr::test {

struct UnwritableCase {
    FieldType type;
    TFieldValue value;
    std::string reason;  // the end of the message, after the format's prefix
};

// Saves, for each case, a one-row table of an Integer field "Id" and a field
// "Odd" of the case's type holding its value, in the format, over a file in
// dir; expects "Field 'Odd' cannot be written to a <fileKind>: <reason>".
inline void ExpectUnwritable(TableFormat format, std::string_view fileKind, const std::vector<UnwritableCase>& cases,
                             const TempDir& dir) {
    const std::string path = dir.Write("kept", "old contents");
    for (const UnwritableCase& c : cases) {
        SCOPED_TRACE(std::string(FieldTypeName(c.type)) + ": " + c.reason);
        TMemTable table;
        table.DefaultFormat = format;
        table.FieldDefs.Add("Id", FieldType::Integer);
        table.FieldDefs.Add("Odd", c.type);
        table.Open();
        table.Append();
        table.Fields(0).SetAsInteger(1);
        table.Fields(1).SetValue(c.value);
        table.Post();
        try {
            table.SaveToFile(path);
            ADD_FAILURE() << "saved";
        } catch (const EStreamError& e) {
            EXPECT_EQ(std::string(e.what()), "Field 'Odd' cannot be written to a " + std::string(fileKind) + ": " + c.reason);
        }
        EXPECT_EQ(TempDir::Read(path), "old contents");
    }
}

}  // namespace kvr::test
