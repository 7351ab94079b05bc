// A program run that dies in the middle of posting, for the tests of what a
// second run then does: it starts the program over a program folder as
// kvrtool app does, answers every question with Yes, runs "Post Payroll to
// QB", and kills itself with SIGKILL (no cleanup, no flush, as a machine that
// loses power) at the session manager call named on its command line.
//   posting_kill_helper DIR request N before|after
//   posting_kill_helper DIR end-session
// "request N after" dies once QuickBooks has carried the N-th request of the
// session out and stored what it asked for, before the program sees the answer.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "quickbooks/sim/sim_session_manager.h"
#include "shell/main_window.h"
#include "shell/scripted_view.h"

namespace {

using namespace kvr;

struct KillPoint {
    bool endSession = false;
    int request = 0;  // from 1
    bool afterRequest = false;
};

[[noreturn]] void Die() {
    std::raise(SIGKILL);
    std::abort();
}

class KillingManager final : public IQBSessionManager {
public:
    explicit KillingManager(KillPoint point) : point_(point) {}

    void OpenConnection(const std::string& appID, const std::string& appName) override {
        sim_.OpenConnection(appID, appName);
    }
    void BeginSession(const std::string& qbFile, int openMode) override {
        requests_ = 0;
        sim_.BeginSession(qbFile, openMode);
    }
    std::string GetCurrentCompanyFileName() override { return sim_.GetCurrentCompanyFileName(); }
    std::unique_ptr<IQBResponseSet> DoRequestsFromXMLString(const std::string& request) override {
        const bool here = ++requests_ == point_.request;
        if (here && !point_.afterRequest) Die();
        auto answer = sim_.DoRequestsFromXMLString(request);
        if (here) Die();
        return answer;
    }
    void EndSession() override {
        if (point_.endSession) Die();
        sim_.EndSession();
    }
    void CloseConnection() override { sim_.CloseConnection(); }

private:
    qbsim::SimSessionManager sim_;
    KillPoint point_;
    int requests_ = 0;
};

int Usage() {
    std::fputs("usage: posting_kill_helper DIR request N before|after | end-session\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    KillPoint point;
    const std::string when = argc > 2 ? argv[2] : "";
    if (argc == 3 && when == "end-session") {
        point.endSession = true;
    } else if (argc == 5 && when == "request") {
        point.request = std::atoi(argv[3]);
        point.afterRequest = std::string(argv[4]) == "after";
        if (point.request < 1 || (!point.afterRequest && std::string(argv[4]) != "before")) return Usage();
    } else {
        return Usage();
    }
    TScriptedView view;
    view.Unscripted(true);
    TfrmQBExp window(view, argv[1], [point] { return std::make_unique<KillingManager>(point); });
    window.FormCreate();
    window.PostPayrolltoQB1Click();
    window.FormClose();
    window.FormDestroy();
    return 0;
}
