// The session manager on a thread of its own.
#include "quickbooks/session_thread.h"

#include <chrono>
#include <utility>

#ifdef _WIN32
#include "support/windows_api.h"
#endif

namespace kvr {

namespace {

#ifdef _WIN32
void* NewWakeEvent() { return CreateEventW(nullptr, FALSE, FALSE, nullptr); }
#else
void* NewWakeEvent() { return nullptr; }
#endif

}  // namespace

TSessionManagerThread::TSessionManagerThread(const Factory& create, Wait wait)
    : wait_(std::move(wait)), wakeEvent_(NewWakeEvent()), thread_([this] { Serve(); }) {
    try {
        Call([this, &create] { manager_ = create(); });
    } catch (...) {
        Stop();
        throw;
    }
}

TSessionManagerThread::~TSessionManagerThread() {
    std::packaged_task<void()> release([this] { manager_.reset(); });
    std::future<void> released = release.get_future();
    Post(std::move(release));
    released.wait();
    Stop();
}

void TSessionManagerThread::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    Wake();
    thread_.join();
#ifdef _WIN32
    if (wakeEvent_) CloseHandle(wakeEvent_);
#endif
}

void TSessionManagerThread::Wake() const {
    wake_.notify_one();
#ifdef _WIN32
    if (wakeEvent_) SetEvent(wakeEvent_);
#endif
}

void TSessionManagerThread::Post(std::packaged_task<void()> task) const {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        queued_.store(true, std::memory_order_release);
    }
    Wake();
}

void TSessionManagerThread::Call(std::function<void()> call) const {
    std::packaged_task<void()> task(std::move(call));
    std::future<void> finished = task.get_future();
    Post(std::move(task));
    // A thread put to sleep takes long to wake on a busy or virtual machine,
    // longer than the simulator takes for a request: a call that ends within
    // the spin is picked up without either thread sleeping.
    for (const auto until = std::chrono::steady_clock::now() + kSpin; std::chrono::steady_clock::now() < until;) {
        if (finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return finished.get();
        std::this_thread::yield();
    }
    if (wait_) {
        wait_(finished);
    } else {
        finished.wait();
    }
    finished.get();
}

void TSessionManagerThread::Serve() {
    for (;;) {
        // Calls come back to back while posting: the next is awaited
        // awake for a moment before the thread sleeps.
        for (const auto until = std::chrono::steady_clock::now() + kSpin;
             !queued_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until;) {
            std::this_thread::yield();
        }
        std::packaged_task<void()> task;
        if (!NextTask(task)) return;
        // The task keeps the call's error for the caller.
        task();
    }
}

void TSessionManagerThread::TakeTask(std::packaged_task<void()>& task) const {
    task = std::move(tasks_.front());
    tasks_.pop_front();
    queued_.store(!tasks_.empty(), std::memory_order_release);
}

#ifdef _WIN32
bool TSessionManagerThread::NextTask(std::packaged_task<void()>& task) const {
    for (;;) {
        {
            const std::lock_guard lock(mutex_);
            if (!tasks_.empty()) {
                TakeTask(task);
                return true;
            }
            if (stopping_) return false;
        }
        // A COM apartment's thread keeps its window messages flowing while it
        // waits: the session manager's objects may rely on them between calls.
        const HANDLE wakeEvent = static_cast<HANDLE>(wakeEvent_);
        if (!wakeEvent) {
            Sleep(1);
            continue;
        }
        if (MsgWaitForMultipleObjects(1, &wakeEvent, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
    }
}
#else
bool TSessionManagerThread::NextTask(std::packaged_task<void()>& task) const {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return false;
    TakeTask(task);
    return true;
}
#endif

void TSessionManagerThread::OpenConnection(const std::string& appID, const std::string& appName) {
    Call([&] { manager_->OpenConnection(appID, appName); });
}

void TSessionManagerThread::BeginSession(const std::string& qbFile, int openMode) {
    Call([&] { manager_->BeginSession(qbFile, openMode); });
}

std::string TSessionManagerThread::GetCurrentCompanyFileName() {
    std::string name;
    Call([&] { name = manager_->GetCurrentCompanyFileName(); });
    return name;
}

std::unique_ptr<IQBResponseSet> TSessionManagerThread::DoRequestsFromXMLString(const std::string& request) {
    std::unique_ptr<IQBResponseSet> answer;
    Call([&] {
        const std::unique_ptr<IQBResponseSet> response = manager_->DoRequestsFromXMLString(request);
        if (response) answer = std::make_unique<TextResponseSet>(response->ToXMLString());
    });
    return answer;
}

void TSessionManagerThread::EndSession() {
    Call([&] { manager_->EndSession(); });
}

void TSessionManagerThread::CloseConnection() {
    Call([&] { manager_->CloseConnection(); });
}

std::string TSessionManagerThread::Description() const {
    std::string description;
    Call([&] { description = manager_->Description(); });
    return description;
}

}  // namespace kvr
