// The sending stage of posting and undo: one time entry sent to QuickBooks,
// or one deleted, each with what its answer says. Every addition goes out
// with its journal records around it: "sending" reaches the disk before the
// request goes out, then "accepted" or "refused" follows with QuickBooks'
// status and the entry it stored, or "answer-lost" with the error when the
// request failed after it may have been carried out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "payroll/posting_journal_writer.h"
#include "payroll/posting_report.h"
#include "payroll/time_tracking_request.h"
#include "quickbooks/exchange/qb_conversation.h"
#include "quickbooks/qb_session.h"

namespace kvr {

struct SendOutcome {
    PostingCategory category = PostingCategory::Accepted;  // Accepted or QBRejected
    std::string txnID;  // the entry QuickBooks stored, when its answer names one
    QBStatus status;
};

// Sends the request (request and response shown in memResults and memParse);
// Accepted or QBRejected by the status in the response's third line. Errors
// of QuickBooks and of reading the response reach the caller.
SendOutcome SendTimeTracking(const QBExchange& exchange, IQBSessionManager& manager,
                             const TimeTrackingEntry& entry);

// True iff the third line of the shown response holds statusCode="0": with
// the indented layout, the start tag of the one response element.
bool ResponseAccepted(const XmlLines& memParse);

// Deletes one time entry (request and response shown in memResults and
// memParse) and returns the answer's status. Errors of QuickBooks and of
// reading the answer reach the caller.
QBStatus DeleteTimeEntry(const QBExchange& exchange, IQBSessionManager& manager, std::string_view txnID);

// The record of what a deletion left: the values of created, the record of
// the entry's creation, in state Deleted when the entry is gone (QuickBooks
// deleted it, or holds no such entry any more), else NotDeleted; with the
// answer's status. Without pass number.
JournalRow DeletionRecord(const JournalRow& created, const QBStatus& status);

// Sends entry, journaling it with the values of record (its state, TxnID
// and status are set here; a pass number of 0 is the pass's). The error of
// a failed request reaches the caller once its "answer-lost" record is
// written, or could not be; errors of the "sending" record reach the caller
// before anything is sent.
SendOutcome SendJournaled(const QBExchange& exchange, IQBSessionManager& manager, TPassJournal& journal,
                          JournalRow record, const TimeTrackingEntry& entry);

}  // namespace kvr
