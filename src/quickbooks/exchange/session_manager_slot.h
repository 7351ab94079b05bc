// The session manager the main window creates once at start-up, kept
// together with the error its creation raised, so that a computer without
// the QuickBooks SDK still starts and fails only when an exchange is tried.
#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "quickbooks/qb_session.h"

namespace kvr {

class TSessionManagerSlot {
public:
    using Factory = std::function<std::unique_ptr<IQBSessionManager>()>;

    // Runs create once; an error it raises is kept, not passed on.
    explicit TSessionManagerSlot(const Factory& create);

    bool Created() const { return manager_ != nullptr; }
    // The manager; raises again the error of its creation when there is none.
    IQBSessionManager& Get() const;

private:
    std::unique_ptr<IQBSessionManager> manager_;
    std::exception_ptr creationError_;
};

}  // namespace kvr
