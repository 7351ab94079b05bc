// What to tell the operator when the session manager fails: QuickBooks' own
// text stays as it is, and one more line in plain words says what to do
// about it. The hints are kept here, in one place, for every screen and file
// that shows a session manager's error: message boxes, the posting report and
// the activity log.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "quickbooks/qb_error.h"

namespace kvr {

// The failure of creating the session manager where neither QuickBooks' request
// processor nor QBFC13 is registered, for either bitness (REGDB_E_CLASSNOTREG).
inline constexpr QBResult kQBErrNotInstalled = kQBErrClassNotRegistered;

// The line of advice for a session manager failure, or empty text when there
// is none. The version failure is known by its text as well, since the
// HRESULT QuickBooks pairs with it is not documented.
std::string_view QBErrorHint(QBResult hresult, std::string_view text);

// The hint for an error that reaches the operator: empty unless it is a
// session manager failure (EQBSessionError) that has one.
std::string_view QBErrorHint(const std::exception& error);

// The text of a message box for the error: its own text, and the hint on a
// line of its own when there is one. Boxes break lines with a line feed.
std::string ErrorBoxText(const std::exception& error);
std::string ErrorBoxText(std::string_view prefix, const std::exception& error);

// Appends the error's text as one line of a report, and its hint as the next.
void AddErrorLines(std::vector<std::string>& lines, const std::exception& error);

}  // namespace kvr
