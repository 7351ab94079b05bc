// The simulator's session manager; see sim_session_manager.h.
#include "quickbooks/sim/sim_session_manager.h"

#include <filesystem>

#include "quickbooks/qb_error.h"
#include "quickbooks/sim/company_file.h"
#include "quickbooks/sim/request_handlers.h"
#include "quickbooks/sim/request_parser.h"
#include "quickbooks/sim/session_lock.h"
#include "support/native_path.h"

namespace kvr::qbsim {

namespace {

// Each misuse of the call order raises the same session error with the order code, so callers can
// tell out-of-order calls from file or fault errors.
[[noreturn]] void OutOfOrder(const char* text) { throw EQBSessionError(kQBErrOrder, text); }

}  // namespace

SimSessionManager::SimSessionManager() = default;
SimSessionManager::~SimSessionManager() = default;

// A plan set here overrides the plan stored in any company file until UseStoredFaultPlan clears
// it.
void SimSessionManager::SetFaultPlan(FaultPlan plan) { setPlan_ = std::move(plan); }
void SimSessionManager::UseStoredFaultPlan() { setPlan_.reset(); }

// The plan is chosen in this order: the set plan, then the plan loaded when the session began,
// then the plan reread from the last company file opened. If none of these applies, the result is
// an empty plan. After EndSession, faults on EndSession and CloseConnection therefore come from
// the file last opened.
FaultPlan SimSessionManager::CurrentPlan() {
    if (setPlan_) return *setPlan_;
    if (company_) return sessionPlan_;
    if (lastCompanyPath_.empty()) return {};
    try {
        return CompanyFile(lastCompanyPath_).LoadFaultPlan();
    } catch (const EQBSessionError&) {
        return {};  // the file has gone since; its plan with it
    }
}

void SimSessionManager::Fault(FaultCall call, int count, FaultPhase phase) {
    const FaultPlan plan = CurrentPlan();
    // The count is the ordinal of this call. For example, the third OpenConnection passes 3, and
    // only a plan entry for that call, count and phase raises a fault.
    if (const CallFault* fault = FindCallFault(plan, call, count, phase)) RaiseFault(*fault);
}

void SimSessionManager::OpenConnection(const std::string&, const std::string&) {
    if (connected_) OutOfOrder("OpenConnection was called while a connection is open.");
    // The counter rises before the fault check, so a faulted open still uses up its number, and
    // connected_ stays false when the fault throws.
    Fault(FaultCall::OpenConnection, ++opens_, FaultPhase::Before);
    connected_ = true;
}

void SimSessionManager::BeginSession(const std::string& qbFile, int openMode) {
    if (!connected_) OutOfOrder("BeginSession was called before OpenConnection.");
    if (company_) OutOfOrder("BeginSession was called while a session is active.");
    if (openMode < omSingleUser || openMode > omDontCare)
        throw EQBSessionError(kQBErrUnexpected, "BeginSession was called with an unknown open mode.");
    // Every attempt that passes the checks above is counted, including one that fails while
    // opening the file or by a fault.
    ++begins_;
    auto company = std::make_unique<CompanyFile>(qbFile);
    // The path is recorded only after the company file was constructed, so a constructor that
    // throws leaves the previous path in place.
    lastCompanyPath_ = qbFile;
    sessionPlan_ = company->LoadFaultPlan();
    // CurrentPlan can't be used here, because company_ is not yet set and it would reread the file
    // instead of using the plan just loaded.
    const FaultPlan plan = setPlan_ ? *setPlan_ : sessionPlan_;
    if (const CallFault* fault = FindCallFault(plan, FaultCall::BeginSession, begins_, FaultPhase::Before))
        RaiseFault(*fault);
    // The lock is taken only after the fault check, and company_ is set last, so a failure at any
    // earlier step leaves no session active.
    lock_ = std::make_unique<SessionLock>(qbFile, openMode);
    company_ = std::move(company);
    // Both counters start again for each session, so request faults are numbered from 1 within a
    // session.
    requests_ = entries_ = 0;
}

std::string SimSessionManager::GetCurrentCompanyFileName() {
    if (!company_) OutOfOrder("GetCurrentCompanyFileName was called outside a session.");
    std::error_code ec;
    // The session manager speaks UTF-8, whatever the file system's own spelling.
    const auto absolute = std::filesystem::absolute(FsPathFromUtf8(company_->Path()), ec);
    const std::u8string utf8 = absolute.u8string();
    // If the path can't be made absolute, the stored path is returned as it is.
    return ec ? company_->Path() : std::string(utf8.begin(), utf8.end());
}

std::unique_ptr<IQBResponseSet> SimSessionManager::DoRequestsFromXMLString(const std::string& request) {
    if (!company_) OutOfOrder("DoRequestsFromXMLString was called outside a session.");
    // The number is taken once, so the Before and After faults of one request share it. A request
    // faulted Before still uses up its number.
    const int number = ++requests_;
    Fault(FaultCall::Request, number, FaultPhase::Before);
    // Parsing comes before the transaction opens, so a message set that does not parse changes
    // nothing in the file.
    const auto set = ParseMessageSet(request, company_->GetEdition());
    const FaultPlan plan = CurrentPlan();
    RequestContext context{*company_, plan, entries_};
    ResponseWriter out;
    company_->BeginTransaction();
    try {
        bool failed = false;
        for (pugi::xml_node rq : set->requests) {
            // A status of 1000 or more counts as a failure. With Rollback the loop stops at the
            // first failure, so failed is still true when the rollback test below runs.
            failed = HandleRequest(rq, context, out) >= 1000;
            if (failed && set->onError != OnError::Continue) break;
        }
        if (failed && set->onError == OnError::Rollback) company_->Rollback();
        else company_->Commit();
    } catch (...) {
        // Any exception from a handler undoes the whole message set, but the entries already sent
        // stay counted.
        company_->Rollback();
        entries_ = context.entriesSent;
        throw;
    }
    entries_ = context.entriesSent;
    // The After fault fires once the changes are committed, so a request faulted here has still
    // changed the file.
    Fault(FaultCall::Request, number, FaultPhase::After);
    return std::make_unique<TextResponseSet>(out.Finish());
}

void SimSessionManager::EndSession() {
    // Without a session this returns before counting, so no EndSession fault can fire.
    if (!company_) return;
    lock_.reset();
    company_.reset();
    // The session is dropped before the fault, so a faulted EndSession still leaves no session
    // open.
    Fault(FaultCall::EndSession, ++ends_, FaultPhase::Before);
}

void SimSessionManager::CloseConnection() {
    if (!connected_) return;
    if (company_) OutOfOrder("CloseConnection was called before EndSession.");
    connected_ = false;
    // The connection is already closed when the fault fires, so a later OpenConnection is
    // accepted.
    Fault(FaultCall::CloseConnection, ++closes_, FaultPhase::Before);
}

}  // namespace kvr::qbsim
