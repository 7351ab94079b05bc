// The show commands' texts.
#include "app_show.h"

#include <utility>

#include "shell/controls.h"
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

void MoveToShownRow(TMemTable& table, int position) {
    if (position < 0) return;
    table.First();
    for (int i = 0; i < position && !table.Eof(); ++i) table.Next();
}

}  // namespace

std::string ShownTableJson(TMemTable& table) {
    if (!table.Active()) return kClosedTableJson;
    const int position = table.RecNo();
    const TScrollSubscribersAside aside(table);
    const TControlsDisabled quietViews(table);
    std::string json = TableJson(table);
    MoveToShownRow(table, position);
    return json;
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

std::vector<std::string> SandboxLines(IMainView& view) {
    std::vector<std::string> lines = view.memResults();
    lines.push_back("--");
    lines.insert(lines.end(), view.memParse().begin(), view.memParse().end());
    return lines;
}

}  // namespace kvr::tool
