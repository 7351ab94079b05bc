// Sending a time entry with its journal records.
#include "payroll/journaled_send.h"

#include <exception>
#include <string>

namespace kvr {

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
