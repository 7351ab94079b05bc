// One time entry sent to QuickBooks with its journal records around it, as
// every addition of the program goes: "sending" reaches the disk before the
// request goes out, then "accepted" or "refused" follows with QuickBooks'
// status and the entry it stored, or "answer-lost" with the error when the
// request failed after it may have been carried out.
#pragma once

#include "payroll/posting_journal_writer.h"
#include "payroll/posting_rows.h"

namespace kvr {

// Sends entry, journaling it with the values of record (its state, TxnID
// and status are set here; a pass number of 0 is the pass's). The error of
// a failed request reaches the caller once its "answer-lost" record is
// written, or could not be; errors of the "sending" record reach the caller
// before anything is sent.
SendOutcome SendJournaled(const QBExchange& exchange, IQBSessionManager& manager, TPassJournal& journal,
                          JournalRow record, const TimeTrackingEntry& entry);

}  // namespace kvr
