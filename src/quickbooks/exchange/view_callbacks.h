// The view controls the imports touch are reached through callbacks the main
// window wires to its view; each may be left empty (tests, unattended runs).
#pragma once

#include <functional>
#include <utility>

namespace kvr {

template <typename Signature, typename... Args>
void CallIfSet(const std::function<Signature>& callback, Args&&... args) {
    if (callback) callback(std::forward<Args>(args)...);
}

// The busy pointer for a scope; the normal one comes back however it ends.
class TBusyPointer {
public:
    explicit TBusyPointer(const std::function<void(bool busy)>& show) : show_(show) { CallIfSet(show_, true); }
    ~TBusyPointer() { CallIfSet(show_, false); }
    TBusyPointer(const TBusyPointer&) = delete;
    TBusyPointer& operator=(const TBusyPointer&) = delete;

private:
    const std::function<void(bool busy)>& show_;
};

}  // namespace kvr
