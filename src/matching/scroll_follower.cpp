// The action after each scroll, and holding it back.
#include "matching/scroll_follower.h"

#include <exception>
#include <utility>

namespace kvr {

TScrollFollower::TScrollFollower(TMemTable& table, std::function<void()> action)
    : table_(table),
      action_(std::move(action)),
      subscription_(table_.AfterScroll.Add([this](TMemTable&) { Scrolled(); })) {}

TScrollFollower::~TScrollFollower() { table_.AfterScroll.Remove(subscription_); }

void TScrollFollower::Scrolled() {
    if (holds_ > 0) {
        heldBack_ = true;
        return;
    }
    if (action_) action_();
}

TScrollFollower::THold::THold(TScrollFollower* follower)
    : follower_(follower), exceptionsAtStart_(std::uncaught_exceptions()) {
    if (follower_) ++follower_->holds_;
}

TScrollFollower::THold::~THold() noexcept(false) {
    if (!follower_ || --follower_->holds_ > 0 || !std::exchange(follower_->heldBack_, false)) return;
    if (std::uncaught_exceptions() == exceptionsAtStart_) {
        follower_->Scrolled();
        return;
    }
    // Another error is on its way; it is the one the operator must see.
    try {
        follower_->Scrolled();
    } catch (...) {
    }
}

}  // namespace kvr
