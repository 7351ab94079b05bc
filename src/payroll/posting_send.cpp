// Sending time entries and deleting them, with the journal records of each
// addition.
#include "payroll/posting_send.h"

#include <exception>
#include <memory>

#include "xml/xml_node.h"

namespace kvr {

SendOutcome SendTimeTracking(const QBExchange& exchange, IQBSessionManager& manager,
                             const TimeTrackingEntry& entry) {
    const std::unique_ptr<TxdataNode> answer =
        ExchangeRequest(exchange, manager, *BuildTimeTrackingAddRequest(entry));
    SendOutcome outcome;
    outcome.category = ResponseAccepted(exchange.memParse) ? PostingCategory::Accepted : PostingCategory::QBRejected;
    outcome.status = ResponseStatus(*answer, "TimeTrackingAddRs");
    if (const TxdataNode* response = ResponseElement(*answer, "TimeTrackingAddRs")) {
        outcome.txnID = response->ValueByPath("TimeTrackingRet/TxnID");
    }
    return outcome;
}

bool ResponseAccepted(const XmlLines& memParse) {
    return memParse.size() > 2 && memParse[2].find("statusCode=\"0\"") != std::string_view::npos;
}

QBStatus DeleteTimeEntry(const QBExchange& exchange, IQBSessionManager& manager, std::string_view txnID) {
    return ResponseStatus(*ExchangeRequest(exchange, manager, *BuildTimeEntryDelete(txnID)), "TxnDelRs");
}

JournalRow DeletionRecord(const JournalRow& created, const QBStatus& status) {
    JournalRow record = created;
    record.pass = 0;
    const bool gone = !status.Failed() || status.code == kQBStatusNotFound;
    record.state = gone ? JournalRowState::Deleted : JournalRowState::NotDeleted;
    record.statusCode = status.present ? std::to_string(status.code) : std::string();
    record.message = status.message;
    return record;
}

SendOutcome SendJournaled(const QBExchange& exchange, IQBSessionManager& manager, TPassJournal& journal,
                          JournalRow record, const TimeTrackingEntry& entry) {
    record.txnID.clear();
    record.statusCode.clear();
    record.message.clear();
    record.state = JournalRowState::Sending;
    journal.Add(record);
    journal.Commit();
    SendOutcome sent;
    try {
        sent = SendTimeTracking(exchange, manager, entry);
    } catch (const std::exception& e) {
        // The error that ended the work is the one to see, so a journal that
        // cannot take this record is left as it is.
        record.state = JournalRowState::AnswerLost;
        record.message = e.what();
        journal.Add(record);
        try {
            journal.Commit();
        } catch (const std::exception&) {
        }
        throw;
    }
    // An answer that names the entry stored says what QuickBooks holds, even
    // where its layout keeps the pass from counting it as accepted.
    record.state = sent.txnID.empty() ? JournalRowState::Refused : JournalRowState::Accepted;
    record.txnID = sent.txnID;
    if (sent.status.present) record.statusCode = std::to_string(sent.status.code);
    record.message = sent.status.message;
    journal.Add(record);
    return sent;
}

}  // namespace kvr
