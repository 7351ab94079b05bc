// A session manager kept on a thread of its own. QuickBooks may take seconds,
// or minutes while it waits for its operator, to answer one call; the window
// hands every call to this thread and goes on turning its event loop until
// the answer is there. The manager is created, used and destroyed on that one
// thread, so a COM session manager stays in the apartment it was made in.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "quickbooks/qb_session.h"

namespace kvr {

class TSessionManagerThread final : public IQBSessionManager {
public:
    using Factory = std::function<std::unique_ptr<IQBSessionManager>()>;
    // Returns once finished is ready. The window turns its event loop in the
    // meantime; a caller without one simply waits.
    using Wait = std::function<void(std::future<void>& finished)>;

    // Runs create on the new thread and waits for it; an error it raises
    // reaches the caller, the thread ended.
    TSessionManagerThread(const Factory& create, Wait wait);
    // Destroys the manager on its thread and ends the thread, without turning
    // any event loop: the window may be going away.
    ~TSessionManagerThread() override;

    TSessionManagerThread(const TSessionManagerThread&) = delete;
    TSessionManagerThread& operator=(const TSessionManagerThread&) = delete;

    void OpenConnection(const std::string& appID, const std::string& appName) override;
    void BeginSession(const std::string& qbFile, int openMode) override;
    std::string GetCurrentCompanyFileName() override;
    // The answer's text is read on the manager's thread too: the response set
    // returned holds it already.
    std::unique_ptr<IQBResponseSet> DoRequestsFromXMLString(const std::string& request) override;
    void EndSession() override;
    void CloseConnection() override;
    std::string Description() const override;

private:
    // Runs call on the manager's thread and waits for it with wait_; its
    // error reaches the caller.
    void Call(std::function<void()> call) const;
    void Post(std::packaged_task<void()> task) const;
    void Wake() const;
    // Ends the thread once the tasks posted before have run.
    void Stop();
    void Serve();
    // Waits for the next task (on Windows handling the thread's window
    // messages meanwhile); false once the thread is to stop and none is left.
    bool NextTask(std::packaged_task<void()>& task) const;
    // The first task, taken with the lock held.
    void TakeTask(std::packaged_task<void()>& task) const;

    // How long either side stays awake for the other before it sleeps.
    static constexpr std::chrono::microseconds kSpin{500};

    Wait wait_;
    std::unique_ptr<IQBSessionManager> manager_;  // touched on the thread only
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    mutable std::deque<std::packaged_task<void()>> tasks_;
    mutable std::atomic<bool> queued_{false};  // tasks_ holds a task
    bool stopping_ = false;
    // Windows: the event that wakes the thread from its wait for messages.
    void* wakeEvent_ = nullptr;
    std::thread thread_;
};

}  // namespace kvr
