// The session manager created once at start-up.
#include "quickbooks/exchange/session_manager_slot.h"

#include "quickbooks/qb_error.h"

namespace kvr {

TSessionManagerSlot::TSessionManagerSlot(const Factory& create) {
    try {
        manager_ = create();
    } catch (...) {
        creationError_ = std::current_exception();
    }
}

IQBSessionManager& TSessionManagerSlot::Get() const {
    if (manager_) return *manager_;
    if (creationError_) std::rethrow_exception(creationError_);
    // A factory that returned nothing without raising.
    throw QBError(kQBErrUnexpected);
}

}  // namespace kvr
