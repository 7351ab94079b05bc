// Reading a validation report's lists back.
#include "gui/validation_lists.h"

#include <string_view>

namespace kvr::gui {

namespace {

// Each heading is matched against a whole report line; employees chooses which of TInvalidReasons'
// two maps its items go into, and reason is the wording added to that item's tooltip text.
struct KnownHeading {
    std::string_view heading;
    bool employees;
    std::string_view reason;
};

// The headings validation writes, each with what it says of its items.
constexpr KnownHeading kHeadings[] = {
    {"Employee IDs not found:", true, "Employee Id not found in QuickBooks (not linked to a QuickBooks employee)"},
    {"Employee IDs joined to more than one QuickBooks employee:", true,
     "Employee Id joined to more than one QuickBooks employee"},
    {"Invalid pay Codes:", false, "Pay code given to no wage type"},
    {"Pay Codes given to more than one wage type:", false, "Pay code given to more than one wage type"},
    {"Employee IDs with rows without a date:", true, "Employee Id with payroll rows without a date"},
};

// The comparison is exact, so a line with other letter case or trailing spaces is not taken for a
// heading; any other line gives nullptr.
const KnownHeading* Known(std::string_view line) {
    for (const KnownHeading& known : kHeadings) {
        if (line == known.heading) return &known;
    }
    return nullptr;
}

// Appends every piece between commas as it stands, untrimmed: "A,,B" adds "A", "", "B"; a line
// without a comma adds itself whole, and a trailing comma adds an empty last item.
void SplitInto(const std::string& line, std::vector<std::string>& items) {
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = line.find(',', start);
        items.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return;
        start = comma + 1;
    }
}

// An empty code is listed under a name of its own.
constexpr std::string_view kBlankCode = "(blank)";

}  // namespace

std::vector<TValidationList> ReadValidationLists(const std::vector<std::string>& lines) {
    std::vector<TValidationList> lists;
    // i is moved to the last item line read, so item lines are never tested as headings; a heading
    // followed at once by an empty line or the end gives a list without items.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const KnownHeading* known = Known(lines[i]);
        if (!known) continue;
        TValidationList list{lines[i], {}, known->employees};
        for (std::size_t item = i + 1; item < lines.size() && !lines[item].empty(); ++item) {
            SplitInto(lines[item], list.items);
            i = item;
        }
        lists.push_back(std::move(list));
    }
    return lists;
}

// Both maps are cleared first, so only the newest report counts. Known never returns nullptr here,
// because ReadValidationLists keeps only known headings. An item under two headings gets both
// reasons joined by "; ".
void TInvalidReasons::Take(const std::vector<std::string>& lines) {
    employees_.clear();
    codes_.clear();
    for (const TValidationList& list : ReadValidationLists(lines)) {
        const std::string reason(Known(list.heading)->reason);
        for (const std::string& item : list.items) {
            std::string& said = (list.employees ? employees_ : codes_)[item];
            said += (said.empty() ? "" : "; ") + reason;
        }
    }
}

std::string TInvalidReasons::Employee(const std::string& id) const {
    const auto found = employees_.find(id);
    return found == employees_.end() ? std::string() : found->second;
}

std::string TInvalidReasons::Code(const std::string& code) const {
    // A blank code from a cell is looked up under kBlankCode, since the report names no empty item
    // any other way.
    const auto found = codes_.find(code.empty() ? std::string(kBlankCode) : code);
    return found == codes_.end() ? std::string() : found->second;
}

}  // namespace kvr::gui
