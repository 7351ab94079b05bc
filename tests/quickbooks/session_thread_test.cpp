// The session manager on a thread of its own: where its calls run, what the
// caller does meanwhile, and how errors come back. (The conversation itself
// runs through the session contract, over the simulator on its own thread.)
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "quickbooks/qb_error.h"
#include "quickbooks/session_thread.h"
#include "qb_test_company.h"

namespace kvr::test {
namespace {

using std::chrono::seconds;

// Where each call of a session manager ran, in order; shared with the test,
// which outlives the manager.
struct CallLog {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> calls;
    void Add(const std::string& call) {
        const std::lock_guard lock(mutex);
        calls.emplace_back(call, std::this_thread::get_id());
    }
};

// Records where it is created, called and destroyed; the request "block"
// waits until the test releases it, "fail" raises QuickBooks' parse error.
class RecordingManager final : public IQBSessionManager {
public:
    RecordingManager(CallLog& log, std::shared_future<void> release) : log_(log), release_(std::move(release)) {
        log_.Add("create");
    }
    ~RecordingManager() override { log_.Add("destroy"); }
    void OpenConnection(const std::string&, const std::string&) override { log_.Add("OpenConnection"); }
    void BeginSession(const std::string&, int) override { log_.Add("BeginSession"); }
    std::string GetCurrentCompanyFileName() override {
        log_.Add("GetCurrentCompanyFileName");
        return "C:\\Company\\demo.qbw";
    }
    std::unique_ptr<IQBResponseSet> DoRequestsFromXMLString(const std::string& request) override {
        log_.Add("DoRequestsFromXMLString");
        if (request == "fail") throw EQBSessionError(kQBErrParse, std::string(QBErrorText(kQBErrParse)));
        if (request == "block" && release_.wait_for(seconds(10)) != std::future_status::ready) {
            return std::make_unique<TextResponseSet>("never released");
        }
        return std::make_unique<TextResponseSet>("answer to " + request);
    }
    void EndSession() override { log_.Add("EndSession"); }
    void CloseConnection() override { log_.Add("CloseConnection"); }
    std::string Description() const override { return "recording"; }

private:
    CallLog& log_;
    std::shared_future<void> release_;
};

TEST(SessionManagerThread, CreatesCallsAndDestroysTheManagerOnOneThreadOfItsOwn) {
    CallLog log;
    {
        TSessionManagerThread manager([&] { return std::make_unique<RecordingManager>(log, std::shared_future<void>()); },
                                      TSessionManagerThread::Wait());
        manager.OpenConnection("", "Korvex Payroll Interface");
        manager.BeginSession("demo.qbw", omDontCare);
        EXPECT_EQ(manager.GetCurrentCompanyFileName(), "C:\\Company\\demo.qbw");
        EXPECT_EQ(manager.DoRequestsFromXMLString("query")->ToXMLString(), "answer to query");
        EXPECT_EQ(manager.Description(), "recording");
        manager.EndSession();
        manager.CloseConnection();
    }
    std::vector<std::string> names;
    std::set<std::thread::id> threads;
    for (const auto& [name, thread] : log.calls) {
        names.push_back(name);
        threads.insert(thread);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"create", "OpenConnection", "BeginSession", "GetCurrentCompanyFileName",
                                               "DoRequestsFromXMLString", "EndSession", "CloseConnection", "destroy"}));
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(SessionManagerThread, TheCallerWaitsThroughItsOwnWaitWhileTheCallRuns) {
    CallLog log;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    bool blocking = false;
    bool unfinishedWhenWaited = false;
    int waits = 0;
    TSessionManagerThread manager([&] { return std::make_unique<RecordingManager>(log, released); },
                                  [&](std::future<void>& finished) {
                                      ++waits;
                                      if (blocking) {
                                          // Only this wait can let the blocked request go on.
                                          unfinishedWhenWaited = finished.wait_for(std::chrono::milliseconds(0)) !=
                                                                 std::future_status::ready;
                                          release.set_value();
                                      }
                                      finished.wait();
                                  });
    // A call that ends at once (the creation may) is taken without a wait.
    const int waitsBefore = waits;
    blocking = true;
    EXPECT_EQ(manager.DoRequestsFromXMLString("block")->ToXMLString(), "answer to block");
    EXPECT_EQ(waits, waitsBefore + 1);
    EXPECT_TRUE(unfinishedWhenWaited);
}

TEST(SessionManagerThread, ErrorsOfTheCallsAndOfTheCreationReachTheCaller) {
    CallLog log;
    TSessionManagerThread manager([&] { return std::make_unique<RecordingManager>(log, std::shared_future<void>()); },
                                  TSessionManagerThread::Wait());
    ExpectQBError([&] { manager.DoRequestsFromXMLString("fail"); }, kQBErrParse,
                  "QuickBooks found an error when parsing the provided XML text stream.");
    // The thread goes on serving after an error.
    EXPECT_EQ(manager.DoRequestsFromXMLString("again")->ToXMLString(), "answer to again");

    ExpectQBError(
        [] {
            TSessionManagerThread refused(
                []() -> std::unique_ptr<IQBSessionManager> {
                    throw EQBSessionError(kQBErrClassNotRegistered, "Class not registered");
                },
                TSessionManagerThread::Wait());
        },
        kQBErrClassNotRegistered, "Class not registered");
}

}  // namespace
}  // namespace kvr::test
