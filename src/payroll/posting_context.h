// What the posting pass works on, and what it gathers while it runs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "payroll/payroll_lookups.h"
#include "quickbooks/exchange/qb_exchange.h"
#include "support/activity_log.h"

namespace kvr {

// All owned by the main window; each callback wires one view control and
// may be left empty.
struct PayrollPosting {
    const QBExchange& exchange;
    PayrollTables tables;
    // The file the payroll rows were loaded from, archived and deleted after
    // a clean pass; empty when they come from none, and nothing is archived.
    std::string fnPayroll;
    // The activity log; null logs nothing.
    TLog* log = nullptr;
    // Today's date for the archive's name.
    TLog::Clock clock = LocalTimeNow;
    // The memo dialog; returns when the operator has closed it.
    std::function<void(const std::vector<std::string>& lines)> showReport;
    std::function<void()> disablePostControls;    // "Post" and "Post Payroll to QB"
    // The posting journal (KVRTime.journal beside the configuration file);
    // empty keeps none.
    std::string journalFile;
    // Told, before the report, how many rows were accepted, were there
    // already and were not posted.
    std::function<void(int accepted, int alreadyThere, int notSent)> counted = {};
};

// The pass's state: rows QuickBooks accepted, rows it held already, rows not
// posted, and one line per row that was not posted and per error that ended
// the pass (with the line of advice that follows a QuickBooks error), in the
// order they occurred.
struct PostingTally {
    int accepted = 0;
    int alreadyThere = 0;
    int notSent = 0;
    std::vector<std::string> errors;
    std::string failure;  // the text of the error that ended the pass
};

}  // namespace kvr
