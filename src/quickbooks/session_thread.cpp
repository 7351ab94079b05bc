// The session manager on a thread of its own.
#include "quickbooks/session_thread.h"

#include <chrono>
#include <utility>

namespace kvr {

TSessionManagerThread::TSessionManagerThread(const Factory& create, Wait wait)
    : wait_(std::move(wait)), thread_([this] { Serve(); }) {
    try {
        Call([this, &create] { manager_ = create(); });
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
        throw;
    }
}

TSessionManagerThread::~TSessionManagerThread() {
    std::packaged_task<void()> release([this] { manager_.reset(); });
    std::future<void> released = release.get_future();
    Post(std::move(release));
    released.wait();
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void TSessionManagerThread::Post(std::packaged_task<void()> task) const {
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        queued_.store(true, std::memory_order_release);
    }
    wake_.notify_one();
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
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            queued_.store(!tasks_.empty(), std::memory_order_release);
        }
        // The task keeps the call's error for the caller.
        task();
    }
}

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
