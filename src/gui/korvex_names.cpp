// The Korvex employees' names by Id.
#include "gui/korvex_names.h"

#include <exception>

namespace kvr::gui {

TKorvexNames::TKorvexNames(TMemTable& list)
    : list_(list), listener_(list.AddChangeListener([this](const TableChange&) { stale_ = true; })) {}

TKorvexNames::~TKorvexNames() { list_.RemoveChangeListener(listener_); }

std::string TKorvexNames::NameOf(std::int32_t id) {
    if (stale_) Read();
    const auto found = names_.find(id);
    return found == names_.end() ? std::string() : found->second;
}

void TKorvexNames::Read() {
    stale_ = false;
    names_.clear();
    if (!list_.Active()) return;
    const TField* idField = list_.FindField("Id");
    const TField* last = list_.FindField("Last Name");
    const TField* first = list_.FindField("First Name");
    if (!idField || !last) return;
    try {
        list_.ReadEveryStoredRow([&] {
            std::string name = last->AsString();
            if (first && !first->AsString().empty()) name += ", " + first->AsString();
            // The first row of an Id names it, as a key search would find it.
            names_.emplace(idField->AsInteger(), std::move(name));
        });
    } catch (const std::exception&) {
        // A list that cannot be read names nobody; the grid shows its rows all the same.
        names_.clear();
    }
}

}  // namespace kvr::gui
