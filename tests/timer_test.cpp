// Clock fields, the move budget and the three time checks. Times are set directly in the
// game's fields; nothing here waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <cstdint>

#include "game.h"
#include "timer.h"

#include "test_support.h"

namespace {

using namespace test_support;

class Clock : public ::testing::Test {
protected:
    game_t* game = nullptr;
    void SetUp() override
    {
        game = game_new();
        ASSERT_NE(game, nullptr);
    }
    void TearDown() override { game_free(game); }
};

TEST_F(Clock, NewGameIsInFixedTimeMode)
{
    EXPECT_EQ(game->fixed_move_time, 100);
    EXPECT_EQ(game->time_up_check, fixed_time_up);
    EXPECT_EQ(game->moves_to_go, 0);
    EXPECT_EQ(game->time_left[0] | game->time_left[1] | game->increment[0] | game->increment[1], 0);
    EXPECT_EQ(game->extra_time, 0);
    EXPECT_EQ(move_budget(game), 100);
}

TEST_F(Clock, SettersInstallTheirChecks)
{
    set_clock_time(game);
    EXPECT_EQ(game->fixed_move_time, 0);
    EXPECT_EQ(game->time_up_check, clock_time_up);
    set_fixed_time(game, 2500);
    EXPECT_EQ(game->fixed_move_time, 2500);
    EXPECT_EQ(game->time_up_check, fixed_time_up);
    set_infinite_time(game);
    EXPECT_EQ(game->time_up_check, input_time_up);
    EXPECT_EQ(game->fixed_move_time, 2500);
}

int other_poll(game_t*) { return 0; }

// The clock's limits apply on the clock whichever hook polls it (the UCI driver's own), and
// not with a fixed time per move, in an infinite search or without a time check.
TEST_F(Clock, OnTheClockByModeNotByHook)
{
    EXPECT_FALSE(on_the_clock(game));  // a new game: fixed time
    set_clock_time(game);
    EXPECT_TRUE(on_the_clock(game));
    game->time_up_check = other_poll;
    EXPECT_TRUE(on_the_clock(game));
    game->infinite_search = 1;
    EXPECT_FALSE(on_the_clock(game));
    game->infinite_search = 0;
    set_fixed_time(game, 1000);
    game->time_up_check = other_poll;
    EXPECT_FALSE(on_the_clock(game));
    set_clock_time(game);
    game->time_up_check = nullptr;
    EXPECT_FALSE(on_the_clock(game));
}

// Puts the engine (Black) on move with the given clock.
void set_clock(game_t* game, int64_t time_left, int64_t increment, int32_t moves_to_go, int32_t lag = 0,
               int32_t extra = 0)
{
    set_clock_time(game);
    game->clock_side = 1;
    game->time_left[1] = static_cast<int32_t>(time_left);
    game->increment[1] = static_cast<int32_t>(increment);
    game->time_left[0] = 999999;  // the other side's clock is not read
    game->increment[0] = 99999;
    game->moves_to_go = moves_to_go;
    game->interface_lag = lag;
    game->extra_time = extra;
}

TEST_F(Clock, MoveBudget)
{
    struct {
        const char* what;
        int64_t time_left, increment;
        int32_t moves_to_go, lag, extra;
        int32_t budget;
    } cases[] = {
        // Reserve 2% (6000), the rest over 40 + 2 moves.
        {"40 moves to go", 300000, 0, 40, 0, 0, 7000},
        // Reserve 2% (200), the rest over 2 + 2 moves.
        {"2 moves to go", 10000, 0, 2, 0, 0, 2450},
        // Reserve 50 ms for the one move, the rest over 3.
        {"1 move to go", 1000, 0, 1, 0, 0, 316},
        // Reserve 60 moves of 50 ms (3000), the rest over 30 moves, whatever the ply.
        {"sudden death, 1 minute", 60000, 0, 0, 0, 0, 1900},
        {"sudden death, 5 minutes: a thirtieth, not a sixteenth", 300000, 0, 0, 0, 0, 9800},
        {"negative moves to go is sudden death", 60000, 0, -1, 0, 0, 1900},
        // With an increment of at least the per-move reserve only one move is reserved.
        {"increment added", 60000, 2000, 0, 0, 0, 3460},
        {"increment, few left", 8000, 2000, 0, 0, 0, 1761},
        // level 0 0:10 1 with 400 ms left: never more than the clock less the reserve.
        {"increment larger than the clock", 400, 1000, 0, 0, 0, 350},
        // An increment below the per-move reserve: each later move costs the difference (a move
        // has 166 + 20 ms here, so 46 ms are reserved per move, not 50).
        {"small increment", 10000, 20, 0, 0, 0, 295},
        // 40 moves in 1 s leave 25 ms a move: a quarter of it is reserved, not 50 ms, which
        // would leave nothing to think with.
        {"40 moves in 1 s", 1000, 0, 40, 0, 0, 18},
        {"40 moves in 1 s, measured overhead 10 ms", 1000, 0, 40, 10, 0, 12},
        // A measured overhead of 300 ms reserves 375 ms per move.
        {"slow interface, sudden death", 60000, 0, 0, 300, 0, 1250},
        {"slow interface, 40 moves in 5 s", 5000, 0, 40, 300, 0, 0},
        {"slow interface, increment", 60000, 2000, 0, 300, 0, 3460},
        {"extra time granted", 300000, 0, 40, 0, 1000, 8000},
        {"extra time beyond the clock", 1000, 0, 1, 0, 2000, 950},
        {"no time left", 0, 0, 0, 0, 0, 0},
        {"40 ms for one move: a quarter reserved", 40, 0, 1, 0, 0, 10},
        {"slow interface, less than the reserve", 300, 0, 1, 300, 0, 0},
        {"clock overdrawn", -500, 1000, 0, 0, 0, 0},
        // The largest fields: 64-bit arithmetic, capped at the clock less its reserve.
        {"largest clock and increment", 2147483647, 2147483647, 0, 0, 0, 1680763867},
        {"largest clock, moves to go", 2147483647, 0, 2147483647, 0, 0, 0},
    };
    for (const auto& c : cases) {
        set_clock(game, c.time_left, c.increment, c.moves_to_go, c.lag, c.extra);
        EXPECT_EQ(move_budget(game), c.budget) << c.what;
    }
}

// Over a grid of clocks, increments, periods, overheads and fail-low grants, no budget reaches
// into the reserve, and the reserve is at least 50 ms per move (a quarter of a move's time when
// that is less) and 2% of the clock.
TEST_F(Clock, BudgetNeverReachesIntoTheReserve)
{
    int checked = 0;
    for (int64_t t : {0, 1, 49, 50, 51, 400, 1000, 5000, 60000, 300000, 3600000, 1000000000})
        for (int64_t inc : {0, 20, 100, 1000, 12000})
            for (int32_t moves : {0, 1, 2, 5, 40})
                for (int32_t lag : {0, 10, 60, 300, 1000})
                    for (int32_t extra : {0, 500, 100000}) {
                        set_clock(game, t, inc, moves, lag, extra);
                        const int64_t reserve = clock_reserve(game);
                        const int64_t budget = move_budget(game);
                        SCOPED_TRACE(testing::Message() << "t " << t << " inc " << inc << " moves " << moves
                                                        << " lag " << lag << " extra " << extra);
                        const int64_t horizon = moves > 0 ? moves : 60;
                        const int64_t move_time = (t > 0 ? t / horizon : 0) + inc;
                        ASSERT_GE(reserve, std::min<int64_t>(50, move_time / 4));
                        ASSERT_GE(reserve, t / 50);
                        ASSERT_GE(budget, 0);
                        ASSERT_LE(budget, t - reserve > 0 ? t - reserve : 0);
                        checked++;
                    }
    EXPECT_EQ(checked, 12 * 5 * 5 * 5 * 3);
}

// A whole game in which every move takes its full budget and the interface adds its overhead:
// the clock never runs out, the first move takes a thirtieth of it at most, and the moves of
// the middle game still get a useful share.
TEST_F(Clock, SuddenDeathIsSpreadOverTheGame)
{
    struct {
        int64_t overhead;  // what the interface charges per move beyond the engine's time
        int moves;
        int64_t fortieth_at_least;
    } cases[] = {{20, 200, 450}, {300, 110, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overhead);
        int64_t t = 60000, first = 0, fortieth = 0;
        for (int move = 1; move <= c.moves; move++) {
            set_clock(game, t, 0, 0, static_cast<int32_t>(c.overhead));
            int64_t budget = move_budget(game);
            if (move == 1) first = budget;
            if (move == 40) fortieth = budget;
            t -= budget + c.overhead;
            ASSERT_GT(t, 0) << "flag at move " << move;
        }
        EXPECT_LE(first, 60000 / 30);
        EXPECT_GE(fortieth, c.fortieth_at_least);
    }
}

// The hard limit (the in-search stop): three budgets, within the clock less its reserve and,
// with moves to go, within half of what the period has left but on its last move.
TEST_F(Clock, HardLimit)
{
    struct {
        const char* what;
        int64_t time_left, increment;
        int32_t moves_to_go;
        int32_t hard;
    } cases[] = {
        {"40 moves to go: budget 7000", 300000, 0, 40, 21000},
        {"2 moves to go: budget 2450, half of 9800 usable", 10000, 0, 2, 4900},
        {"1 move to go: budget 316, 950 usable", 1000, 0, 1, 948},
        {"sudden death, 1 minute: budget 1900", 60000, 0, 0, 5700},
        {"increment: budget 3460", 60000, 2000, 0, 10380},
        {"increment larger than the clock: budget 350, all usable", 400, 1000, 0, 350},
        {"no time left", 0, 0, 0, 0},
        {"clock overdrawn", -500, 1000, 0, 0},
        {"largest clock and increment: the clock less its reserve", 2147483647, 2147483647, 0, 2104533975},
    };
    for (const auto& c : cases) {
        set_clock(game, c.time_left, c.increment, c.moves_to_go);
        EXPECT_EQ(hard_time_limit(game), c.hard) << c.what;
        EXPECT_LE(move_budget(game), hard_time_limit(game)) << c.what;
    }
    set_fixed_time(game, 250);
    EXPECT_EQ(hard_time_limit(game), 250);
}

// Whole games in which every move runs to its hard limit and the interface adds its overhead:
// the clock never runs out, at sudden death, with an increment, with periods of moves.
TEST_F(Clock, MovesAtTheHardLimitNeverFlag)
{
    struct {
        const char* what;
        int64_t base, increment;
        int32_t period;  // moves per period, 0: none
        int64_t overhead;
        int moves;
    } cases[] = {
        {"1 min sudden death", 60000, 0, 0, 20, 130},
        {"1 min sudden death, slow interface", 60000, 0, 0, 300, 60},
        {"10 s + 0.1 s", 10000, 100, 0, 20, 300},
        {"1 min + 1 s", 60000, 1000, 0, 20, 300},
        {"40 moves in 1 min", 60000, 0, 40, 20, 200},
        {"40 moves in 1 min, slow interface", 60000, 0, 40, 300, 200},
        {"40 moves in 1 s", 1000, 0, 40, 5, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t t = c.base;
        for (int move = 0; move < c.moves; move++) {
            const int32_t to_go = c.period ? c.period - move % c.period : 0;
            set_clock(game, t, c.increment, to_go, static_cast<int32_t>(c.overhead));
            t -= hard_time_limit(game) + c.overhead;
            ASSERT_GT(t, 0) << "flag at move " << move + 1;
            t += c.increment;
            if (c.period && to_go == 1) t += c.base;
        }
    }
}

// Iterations as (best move, score) -> the soft limit of a 1 min sudden-death move (budget
// 1900 ms, hard limit 5700): half the budget, more after best-move changes and score drops,
// less after several iterations with the same move.
TEST_F(Clock, SoftLimitFollowsTheIterations)
{
    struct iteration_t {
        uint64_t move;
        int score;
    };
    struct {
        const char* what;
        std::vector<iteration_t> iterations;
        int64_t time_left;
        int32_t moves_to_go;
        int32_t soft;
    } cases[] = {
        {"one iteration: half the budget", {{1, 0}}, 60000, 0, 950},
        {"the same move 4 times: no saving yet", {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, 60000, 0, 950},
        {"the same move 5 times: a tenth saved", {{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}, 60000, 0, 855},
        {"the same move 12 times: 60 % kept at least", std::vector<iteration_t>(12, {1, 0}), 60000, 0, 570},
        {"a change: twice", {{1, 0}, {2, 0}}, 60000, 0, 1900},
        {"a change, then the same: it fades", {{1, 0}, {2, 0}, {2, 0}}, 60000, 0, 1425},
        {"changes piled up: capped", {{1, 0}, {2, 0}, {1, 0}, {2, 0}, {1, 0}}, 60000, 0, 2375},
        {"a score drop of 40", {{1, 0}, {1, -40}}, 60000, 0, 1330},
        {"a score rise", {{1, 0}, {1, 90}}, 60000, 0, 950},
        {"a drop of 300: capped at twice", {{1, 0}, {1, -300}}, 60000, 0, 1900},
        {"a change and a drop", {{1, 0}, {2, -100}}, 60000, 0, 3800},
        {"changes and a drop, within the hard limit", {{1, 0}, {2, 0}, {1, -100}}, 10000, 2, 4900},
    };
    for (const auto& c : cases) {
        set_clock(game, c.time_left, 0, c.moves_to_go);
        time_use_t use = {};
        for (const iteration_t& i : c.iterations) note_iteration(&use, i.move, i.score);
        EXPECT_EQ(soft_time_limit(game, &use), c.soft) << c.what;
        EXPECT_LE(soft_time_limit(game, &use), hard_time_limit(game)) << c.what;
    }
}

// Time pondered before a hit counts against the soft limit; the move clock, and with it the
// hard limit, starts at the hit.
TEST_F(Clock, PonderingCountsAgainstTheSoftLimitOnly)
{
    set_clock(game, 60000, 0, 0);
    const uint64_t hit = now_us();
    game->think_start = hit - 3000000;  // pondering for 3 s
    count_pondering(game, hit);
    game->think_start = hit;
    EXPECT_GE(used_ms(game), 3000);
    EXPECT_LT(used_ms(game), 60000);
    EXPECT_LT(elapsed_ms(game), 57000);
    EXPECT_EQ(clock_time_up(game), 0);
    count_pondering(game, hit - 1000);  // a hit before the think started counts nothing
    EXPECT_LT(used_ms(game), 57000);
}

TEST_F(Clock, BudgetByMode)
{
    game->time_left[0] = 300000;
    game->moves_to_go = 40;
    set_fixed_time(game, 250);
    EXPECT_EQ(move_budget(game), 250);
    set_clock_time(game);
    EXPECT_EQ(move_budget(game), 7000);
    game->time_up_check = nullptr;
    EXPECT_EQ(move_budget(game), 2147483647);

    stdin_pipe_t input;
    ASSERT_TRUE(input.ok());
    set_infinite_time(game);
    game->infinite_search = 1;
    EXPECT_EQ(move_budget(game), 2147483647);
    ASSERT_TRUE(input.write_text("stop\n"));
    EXPECT_EQ(move_budget(game), 0);
}

TEST_F(Clock, ChecksCompareElapsedTime)
{
    // Fixed time: 100 ms allowed, the move clock started 150 ms ago.
    set_fixed_time(game, 100);
    game->think_start = now_us() - 150000;
    EXPECT_GE(elapsed_ms(game), 150);
    EXPECT_LT(elapsed_ms(game), 60000);
    EXPECT_EQ(fixed_time_up(game), 1);
    game->think_start = now_us() - 20000000;  // 20 s
    EXPECT_GE(elapsed_ms(game), 20000);
    EXPECT_LT(elapsed_ms(game), 80000);
    set_fixed_time(game, 1000000);
    start_move_clock(game);
    EXPECT_EQ(fixed_time_up(game), 0);

    // Clock: a budget of 7000 ms; the search stops at the hard limit, three budgets (21 s).
    set_clock_time(game);
    game->time_left[0] = 300000;
    game->moves_to_go = 40;
    game->think_start = now_us() - 8000000;
    EXPECT_EQ(clock_time_up(game), 0);
    game->think_start = now_us() - 22000000;
    EXPECT_EQ(clock_time_up(game), 1);
    start_move_clock(game);
    EXPECT_EQ(clock_time_up(game), 0);

    // Input: up as soon as something waits.
    stdin_pipe_t input;
    ASSERT_TRUE(input.ok());
    set_infinite_time(game);
    EXPECT_EQ(input_time_up(game), 0);
    EXPECT_EQ(game->time_up_check(game), 0);
    ASSERT_TRUE(input.write_text("?"));
    EXPECT_EQ(input_time_up(game), 1);
}

TEST(WallClock, NeverRunsBackwards)
{
    uint64_t a = now_us(), b = now_us();
    EXPECT_GE(b, a);
    EXPECT_GT(a, 0u);
}

}  // namespace
