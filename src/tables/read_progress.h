// Row progress of a table file being read. The loading routine names a
// receiver for the reads it starts on its thread, and the format readers tell
// it the rows they have read, so that the operator sees "row N of M" while a
// large file loads. A file states no row count, so M is reckoned from how far
// into the file's bytes the rows have come, and is exact at the last row.
#pragma once

#include <cstddef>
#include <functional>

namespace kvr {

// Told (row, rows) as rows are read; (0, 0) ends a run's progress.
using RowProgress = std::function<void(int row, int rows)>;

// Names the receiver of the reads on this thread while it lives; the one
// named before comes back when it ends.
class TReadProgressScope {
public:
    explicit TReadProgressScope(RowProgress receiver);
    ~TReadProgressScope();
    TReadProgressScope(const TReadProgressScope&) = delete;
    TReadProgressScope& operator=(const TReadProgressScope&) = delete;

private:
    RowProgress receiver_;
    const RowProgress* previous_;
};

// A reader's count of the rows of one file. Without a receiver it costs a
// comparison per row.
class TRowsRead {
public:
    explicit TRowsRead(std::size_t fileBytes);
    // One more row read, ending bytesRead bytes into the file.
    void RowRead(std::size_t bytesRead);
    // Every row is read: the receiver is told the exact count.
    void Finished();

private:
    const RowProgress* receiver_;
    std::size_t fileBytes_;
    int rows_ = 0;
    int told_ = 0;
};

}  // namespace kvr
