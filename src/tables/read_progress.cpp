// The row progress of table file reads.
#include "tables/read_progress.h"

#include <algorithm>
#include <utility>

namespace kvr {

namespace {

thread_local const RowProgress* currentReceiver = nullptr;

// Rows between two tellings: the window shows at most about 30 a second,
// and a row takes a few microseconds to read.
constexpr int kRowsPerTelling = 256;

}  // namespace

TReadProgressScope::TReadProgressScope(RowProgress receiver)
    : receiver_(std::move(receiver)), previous_(currentReceiver) {
    currentReceiver = receiver_ ? &receiver_ : nullptr;
}

TReadProgressScope::~TReadProgressScope() { currentReceiver = previous_; }

TRowsRead::TRowsRead(std::size_t fileBytes) : receiver_(currentReceiver), fileBytes_(fileBytes) {}

void TRowsRead::RowRead(std::size_t bytesRead) {
    ++rows_;
    if (receiver_ == nullptr || rows_ - told_ < kRowsPerTelling) return;
    told_ = rows_;
    // Rows of one table are much alike in length, so the rows still to come
    // are about as many per byte as those read.
    const double perByte = static_cast<double>(rows_) / static_cast<double>(std::max<std::size_t>(bytesRead, 1));
    const double reckoned = perByte * static_cast<double>(fileBytes_);
    const int rows = reckoned >= 2.0e9 ? 2'000'000'000 : std::max(rows_, static_cast<int>(reckoned + 0.5));
    (*receiver_)(rows_, rows);
}

void TRowsRead::Finished() {
    if (receiver_ != nullptr && rows_ > 0) (*receiver_)(rows_, rows_);
}

}  // namespace kvr
