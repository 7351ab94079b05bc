// Plain-language advice for the session manager's failures.
#include "quickbooks/exchange/qb_error_hints.h"

namespace kvr {

namespace {

// Pairs one HRESULT with its single line of advice. QBErrorHint scans the table in order and
// returns the first entry whose value matches exactly.
struct Hint {
    QBResult hresult;
    std::string_view advice;
};

// Gathered from the advice integrators give their users for each failure.
constexpr Hint kHints[] = {
    {kQBErrCannotStart,
     "Start QuickBooks and open this company file as the same Windows user, then try again; if the file was moved "
     "or renamed, choose it again with \"Open Quick Books file\"."},
    {0x80040409, "Open the company file in the QuickBooks version it belongs to, then try again."},
    {kQBErrOtherFileOpen,
     "Close the other company file in QuickBooks (File > Close Company) or open the one this program names, then "
     "try again."},
    {kQBErrModeInUse,
     "Ask the other user to close the company file, or switch QuickBooks to multi-user mode (this program still "
     "posts one pass at a time to a company file), then try again."},
    {kQBErrModalDialog, "Close the dialog box that is open in QuickBooks, then try again."},
    {0x80040416, "Choose the company file with \"Open Quick Books file\", or start QuickBooks with it, then try again."},
    {kQBErrAppNotAuthorised,
     "As the QuickBooks administrator, open the company file in single-user mode, run this program once and allow "
     "it access (\"Yes, always\")."},
    {0x8004041A,
     "In QuickBooks, allow this program under Edit > Preferences > Integrated Applications > Company Preferences, "
     "then try again."},
    {kQBErrAccessDenied,
     "In QuickBooks, allow this program under Edit > Preferences > Integrated Applications > Company Preferences, "
     "then try again."},
    {kQBErrNotInstalled,
     "Install QuickBooks Desktop on this computer (it brings the request processor this program uses), or the "
     "QBFC13 redistributable of the QuickBooks SDK; keep kvrbridge.exe beside this program for QuickBooks before "
     "2022."},
};

// Kept outside kHints because a version failure is also recognised by its text, not only by its
// code.
constexpr std::string_view kVersionHint =
    "Set \"QBEdition\" in the \"SPECIAL\" section of KVRTime.cfg: 0 for the US edition of QuickBooks, anything "
    "else for the Canadian edition.";

// Matches either the known version code or QuickBooks' own phrase inside the message text. The
// phrase alone is enough, whatever HRESULT comes with it.
bool IsVersionFailure(QBResult hresult, std::string_view text) {
    return hresult == kQBErrVersion || text.find("version of QBXML that was requested is not supported") !=
                                           std::string_view::npos;
}

}  // namespace

std::string_view QBErrorHint(QBResult hresult, std::string_view text) {
    // The version check runs before the table. A message carrying the version phrase therefore
    // gets the configuration advice, even when its HRESULT also has an entry in kHints.
    if (IsVersionFailure(hresult, text)) return kVersionHint;
    for (const Hint& hint : kHints) {
        if (hint.hresult == hresult) return hint.advice;
    }
    // An empty view means there is no advice. Every caller below tests for empty before adding a
    // line.
    return {};
}

std::string_view QBErrorHint(const std::exception& error) {
    // Only a session manager failure carries an HRESULT. Any other exception gets no hint, and its
    // own text is shown alone.
    const auto* failure = dynamic_cast<const EQBSessionError*>(&error);
    // The message text is passed on as well, so that a version failure can be recognised by its
    // phrase.
    return failure ? QBErrorHint(failure->HResult(), failure->what()) : std::string_view();
}

std::string ErrorBoxText(const std::exception& error) { return ErrorBoxText({}, error); }

std::string ErrorBoxText(std::string_view prefix, const std::exception& error) {
    // The prefix is joined to the error text with no separator between them. For example,
    // "LoadQBPayTypes:" followed by the text gives "LoadQBPayTypes:" plus the message on the same
    // line.
    std::string text(prefix);
    text += error.what();
    const std::string_view hint = QBErrorHint(error);
    // The hint follows on its own line after a line feed, which is how message boxes break lines.
    if (!hint.empty()) text.append("\n").append(hint);
    return text;
}

// In a report, the hint is stored as a separate entry rather than as an embedded line feed, so it
// appears as the next line.
void AddErrorLines(std::vector<std::string>& lines, const std::exception& error) {
    lines.emplace_back(error.what());
    const std::string_view hint = QBErrorHint(error);
    if (!hint.empty()) lines.emplace_back(hint);
}

}  // namespace kvr
