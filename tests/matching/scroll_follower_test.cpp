// The action after each scroll, held back while a walk lasts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "matching/scroll_follower.h"
#include "tables/table_fixture.h"

namespace kvr::test {
namespace {

class ScrollFollowerTest : public testing::Test {
protected:
    // The follower is already built when the rows are added and the table is moved to its first
    // row, so those scrolls may have run the action; zeroing runs_ afterwards makes each test
    // count only its own scrolls.
    ScrollFollowerTest() {
        DefineTable(table_, {{"N", FieldType::Integer}});
        for (const char* n : {"1", "2", "3"}) AddRow(table_, {n});
        table_.First();
        runs_ = 0;
    }

    TMemTable table_;
    int runs_ = 0;
    // Declared after table_ and runs_ so that both exist when the follower starts following, and
    // destroyed before them.
    TScrollFollower follower_{table_, [this] { ++runs_; }};
};

TEST_F(ScrollFollowerTest, RunsAfterEveryScroll) {
    table_.Next();
    table_.Next();
    EXPECT_EQ(runs_, 2);
}

// The two nested holds hold back three scrolls, and only the end of the outer hold runs the
// action, once; the end of the inner hold runs nothing.
TEST_F(ScrollFollowerTest, AHoldRunsTheActionOnceAtItsEndWhenScrollsWereHeldBack) {
    {
        const TScrollFollower::THold outer(&follower_);
        {
            const TScrollFollower::THold inner(&follower_);
            table_.Next();
            table_.Next();
        }
        EXPECT_EQ(runs_, 0) << "an outer hold still lasts";
        table_.Last();
    }
    EXPECT_EQ(runs_, 1);
}

TEST_F(ScrollFollowerTest, AHoldWithoutScrollsRunsNothing) {
    { const TScrollFollower::THold hold(&follower_); }
    { const TScrollFollower::THold nothing(nullptr); }
    EXPECT_EQ(runs_, 0);
}

// While both followers exist, a scroll runs both actions, so follower_ sees two scrolls and
// another sees one; once another is destroyed, the second scroll no longer reaches it.
TEST_F(ScrollFollowerTest, EndsFollowingWhenDestroyed) {
    int others = 0;
    {
        TScrollFollower another(table_, [&others] { ++others; });
        table_.Next();
    }
    table_.Next();
    EXPECT_EQ(others, 1);
    EXPECT_EQ(runs_, 2);
}

// The held-back action throws from the end of the hold, so its error reaches the code that leaves
// the hold's scope.
TEST(ScrollFollowerErrors, AnErrorOfTheHeldBackRunReachesWhoEndsTheHold) {
    TMemTable table;
    DefineTable(table, {{"N", FieldType::Integer}});
    AddRow(table, {"1"});
    TScrollFollower follower(table, [] { throw std::runtime_error("count failed"); });
    EXPECT_EQ(ErrorOf([&] {
                  const TScrollFollower::THold hold(&follower);
                  table.First();
              }),
              "count failed");
    // While another error ends the hold, that error is the one that arrives.
    EXPECT_EQ(ErrorOf([&] {
                  const TScrollFollower::THold hold(&follower);
                  table.First();
                  // The hold ends during unwinding, where a second exception leaving a destructor
                  // would call std::terminate; the walk's own error is the one the caller sees.
                  throw std::runtime_error("walk failed");
              }),
              "walk failed");
}

}  // namespace
}  // namespace kvr::test
