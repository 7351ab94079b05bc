// The posting pass.
#include "payroll/posting.h"

#include <exception>

#include "payroll/payroll_archive.h"
#include "payroll/posting_rows.h"
#include "quickbooks/exchange/qb_envelope.h"
#include "quickbooks/exchange/view_callbacks.h"
#include "support/codepage.h"

namespace kvr {

namespace {

void Log(const PayrollPosting& posting, const std::string& message) {
    if (posting.log) posting.log->Log(message);
}

// The session around the rows: begun on the company file and ended again
// also when the rows failed, before their error goes on.
void PostInOneSession(const PayrollPosting& posting, IQBSessionManager& manager, const std::string& company,
                      PostingTally& tally) {
    IStatusReport& status = posting.exchange.status;
    std::exception_ptr failure;
    try {
        manager.BeginSession(AnsiToUtf8(company), omDontCare);
        manager.GetCurrentCompanyFileName();
        status.ShowProgress(" Sending Payroll ...");
        PostPayrollRows(posting, manager, tally);
        status.ShowProgress("End Session");
    } catch (...) {
        failure = std::current_exception();
    }
    manager.EndSession();
    status.ShowProgress("Close Connection");
    if (failure) std::rethrow_exception(failure);
}

// Connects, posts and closes; every error becomes a line of the tally.
void PostInOneConnection(const PayrollPosting& posting, const std::string& company, PostingTally& tally) {
    const QBExchange& exchange = posting.exchange;
    IQBSessionManager* manager = nullptr;
    try {
        manager = &exchange.sessionManager();
        manager->OpenConnection("", AnsiToUtf8(kQBAppName));
        CallIfSet(posting.disablePostControls);
        PostInOneSession(posting, *manager, company, tally);
        exchange.status.ShowDetail("");
        exchange.status.ShowProgress("Completed ! ! !");
    } catch (const std::exception& e) {
        tally.errors.emplace_back(e.what());
    }
    exchange.status.ShowRowProgress(0, 0);
    if (manager == nullptr) return;
    try {
        manager->CloseConnection();
    } catch (const std::exception& e) {
        tally.errors.emplace_back(e.what());
    }
}

}  // namespace

void PostPayrolltoQB(const PayrollPosting& posting) {
    const QBExchange& exchange = posting.exchange;
    IStatusReport& status = exchange.status;
    status.ShowOperation("Post Payroll");
    const std::string company = ReadQBCompany(exchange.ini);
    if (company.empty()) {
        exchange.boxes.ShowError(std::string(kCompanyFileNotSetup));
        return;
    }
    TMemTable& pay = posting.tables.mtPay;
    if (pay.Active()) pay.First();
    if (!pay.Active() || pay.IsEmpty()) {
        exchange.boxes.ShowError(std::string(kNoTransactionsToSend));
        return;
    }
    Log(posting, "Records to process : " + std::to_string(pay.RecordCount()));
    CallIfSet(posting.clearShowOnlyUnjoined);

    TLookupIndexes indexes(posting.tables);
    indexes.SwitchEmployees();
    indexes.SwitchWageItems();
    // Report lines name the time-system employee whenever the list can be
    // searched by number, in both modes; Restore sets "EmpIDX" in both.
    indexes.SwitchTimeSystemEmployees();
    status.ProcessMessages();
    status.ShowProgress(" Connecting ...");

    PostingTally tally;
    PostInOneConnection(posting, company, tally);

    Log(posting, "Records processed : " + std::to_string(tally.accepted));
    if (!tally.errors.empty()) {
        if (posting.log) {
            for (const std::string& line : tally.errors) posting.log->LogError(line);
        }
        status.ShowDetail("Errors found");
        CallIfSet(posting.showReport, tally.errors);
    } else {
        ArchivePayroll(pay, posting.fnPayroll, posting.clock ? posting.clock() : LocalTimeNow());
    }
    indexes.Restore();
    status.ShowProgress("Complete");
}

void PostValidatedPayroll(const PayrollCheck& check, const PayrollPosting& posting) {
    if (CheckPayroll(check)) PostPayrolltoQB(posting);
}

}  // namespace kvr
