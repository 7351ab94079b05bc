// The show commands' texts.
#include "app_show.h"

#include <string_view>
#include <utility>

#include "json_text.h"
#include "shell/controls.h"
#include "support/codepage.h"
#include "table_json.h"

namespace kvr::tool {

namespace {

constexpr const char* kClosedTableJson = "{\"fields\":[],\"indexes\":[],\"rows\":[]}\n";

// Keeps a table's scroll subscribers out of a walk for a scope: the window
// follows the current row of its employee table (the link buttons), and a
// grid that draws its rows has not moved that row.
class TScrollSubscribersAside {
public:
    explicit TScrollSubscribersAside(TMemTable& table)
        : table_(table), held_(std::exchange(table.AfterScroll, {})) {}
    ~TScrollSubscribersAside() { table_.AfterScroll = std::move(held_); }
    TScrollSubscribersAside(const TScrollSubscribersAside&) = delete;
    TScrollSubscribersAside& operator=(const TScrollSubscribersAside&) = delete;

private:
    TMemTable& table_;
    TSubscriberList<TMemTable&> held_;
};

std::string Text(std::string_view ansi) { return JsonString(AnsiToUtf8(ansi)); }

// What the grid adds to one row: the text of the listed field, to follow
// the row's values, and its yellow cells, to follow the values list.
struct RowAdditions {
    std::string value;
    std::string yellow;
};

RowAdditions AdditionsOfCurrentRow(const TMemTable& table, const GridLook& look, const TField* textField) {
    RowAdditions added;
    if (textField) added.value = "," + Text(textField->DisplayText());
    std::string names;
    for (int i = 0; i < table.FieldCount(); ++i) {
        const TField& field = table.Fields(i);
        if (!field.Visible || !look.paintsYellow || !look.paintsYellow(field)) continue;
        names += (names.empty() ? "" : ",") + Text(field.FieldName());
    }
    added.yellow = ",\"yellow\":[" + names + "]";
    return added;
}

// The listed grid text as one more field, described as the dump describes
// a field: text the grid works out, under the column title of its field.
std::string TextFieldJson(const TField& field) {
    return ",{\"name\":" + Text(field.FieldName() + "Text") + ",\"type\":\"String\",\"size\":0,\"label\":" +
           Text(field.DisplayName()) + ",\"mask\":\"\",\"width\":" + std::to_string(field.DisplayWidth) +
           ",\"required\":false,\"readonly\":false,\"visible\":true,\"kind\":\"Calculated\",\"default\":\"\"}";
}

// Offsets in the text of TableJson, outside its strings: of the "]" that
// closes the list of fields and of the "}" that closes each row.
struct TableJsonShape {
    std::size_t fieldsEnd = 0;
    std::vector<std::size_t> rowEnds;
};

TableJsonShape ShapeOf(std::string_view json) {
    constexpr int kFieldsList = 1, kRowsList = 3;  // the lists of the table object, in order
    TableJsonShape shape;
    int depth = 0;
    int tableLists = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '{':
            case '[':
                if (depth == 1) ++tableLists;
                ++depth;
                break;
            case ']':
                if (--depth == 1 && tableLists == kFieldsList) shape.fieldsEnd = i;
                break;
            case '}':
                if (--depth == 2 && tableLists == kRowsList) shape.rowEnds.push_back(i);
                break;
            default: break;
        }
    }
    return shape;
}

std::string WithAdditions(const std::string& json, const std::string& textField,
                          const std::vector<RowAdditions>& rows) {
    const TableJsonShape shape = ShapeOf(json);
    std::string out;
    std::size_t copied = 0;
    const auto copyUpTo = [&](std::size_t end) {
        out.append(json, copied, end - copied);
        copied = end;
    };
    copyUpTo(shape.fieldsEnd);
    out += textField;
    for (std::size_t row = 0; row < shape.rowEnds.size() && row < rows.size(); ++row) {
        // Each row ends with its list of values: "]}".
        copyUpTo(shape.rowEnds[row] - 1);
        out += rows[row].value;
        copyUpTo(shape.rowEnds[row]);
        out += rows[row].yellow;
    }
    copyUpTo(json.size());
    return out;
}

}  // namespace

std::string ShownTableJson(TMemTable& table, const GridLook& look) {
    if (!table.Active()) return kClosedTableJson;
    const int position = table.RecNo();
    const TScrollSubscribersAside aside(table);
    const TControlsDisabled quietViews(table);
    const std::string json = TableJson(table);
    const TField* textField = look.textOf.empty() ? nullptr : table.FindField(look.textOf);
    std::vector<RowAdditions> rows;
    for (table.First(); !table.Eof(); table.Next()) rows.push_back(AdditionsOfCurrentRow(table, look, textField));
    if (position >= 0) table.SetRecNo(position);
    return WithAdditions(json, textField ? TextFieldJson(*textField) : std::string(), rows);
}

std::vector<std::string> StateLines(const IMainView& view) {
    std::vector<std::string> lines{
        "caption: " + view.Caption(),
        "tab: " + std::string(TabCaption(view.ActiveTab())),
    };
    for (int panel = 0; panel < 3; ++panel) {
        lines.push_back("panel" + std::to_string(panel) + ": " + view.PanelText(panel));
    }
    for (const TControl control : kSwitchedControls) {
        lines.push_back("enabled " + std::string(ControlCaption(control)) + ": " +
                        (view.Enabled(control) ? "yes" : "no"));
    }
    lines.push_back("lbCount1: " + view.LabelText(TLabel::lbCount1));
    lines.push_back("lbCount2: " + view.LabelText(TLabel::lbCount2));
    return lines;
}

}  // namespace kvr::tool
