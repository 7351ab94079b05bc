// The lists a validation report holds, read back from its lines: each
// heading ("Employee IDs not found:", "Invalid pay Codes:", ...) with the
// comma-separated items on the lines after it, up to the next empty line.
// The window counts them for the report's summary and tells from them why a
// payroll cell is yellow.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kvr::gui {

struct TValidationList {
    std::string heading;
    std::vector<std::string> items;
    // The heading lists employee numbers (else pay codes).
    bool employees = false;
};

std::vector<TValidationList> ReadValidationLists(const std::vector<std::string>& lines);

// Why the last validation report listed an employee number or a pay code,
// in the words of a cell's tooltip.
class TInvalidReasons {
public:
    // The lists of a new validation report replace those of the last.
    void Take(const std::vector<std::string>& lines);
    // Empty when the last report did not list it.
    std::string Employee(const std::string& id) const;
    std::string Code(const std::string& code) const;

private:
    std::map<std::string, std::string> employees_, codes_;
};

}  // namespace kvr::gui
