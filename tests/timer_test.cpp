// Clock fields, the move budget and the three time checks. Times are set directly in the
// game's fields; nothing here waits.
#include <gtest/gtest.h>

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

TEST_F(Clock, MoveBudget)
{
    struct {
        const char* what;
        int32_t time_left, increment, moves_to_go, ply, extra;
        int32_t budget;
    } cases[] = {
        {"40 moves to go", 300000, 0, 40, 0, 0, 7500},
        {"2 moves to go, 95 percent", 10000, 0, 2, 0, 0, 4750},
        {"4 moves to go, 95 percent", 10000, 0, 4, 0, 0, 2375},
        {"5 moves to go", 10000, 0, 5, 0, 0, 2000},
        {"1 move to go", 1000, 0, 1, 0, 0, 950},
        {"sudden death, ply 0", 60000, 0, 0, 0, 0, 4000},
        {"sudden death, ply 19", 60000, 0, 0, 19, 0, 1764},
        {"sudden death, ply 20", 60000, 0, 0, 20, 0, 3000},
        {"sudden death, ply 40", 60000, 0, 0, 40, 0, 3000},
        {"negative moves to go", 60000, 0, -1, 0, 0, 6000},
        {"increment, few left", 8000, 2000, 0, 0, 0, 1500},
        {"increment, few left, moves to go", 8000, 2000, 40, 0, 0, 1500},
        {"increment added", 60000, 2000, 0, 40, 0, 4000},
        {"increment, exactly five left", 10000, 2000, 0, 0, 0, 1666},
        {"extra time granted", 300000, 0, 40, 0, 1000, 8500},
        {"extra time beyond the clock", 1000, 0, 1, 0, 100, 950},
        {"no time left", 0, 0, 0, 30, 0, 0},
    };
    for (const auto& c : cases) {
        set_clock_time(game);
        game->clock_side = 1;
        game->time_left[1] = c.time_left;
        game->increment[1] = c.increment;
        game->time_left[0] = 999999;  // the other side's clock is not read
        game->increment[0] = 99999;
        game->moves_to_go = c.moves_to_go;
        game->think_start_ply = c.ply;
        game->extra_time = c.extra;
        EXPECT_EQ(move_budget(game), c.budget) << c.what;
    }
}

TEST_F(Clock, BudgetByMode)
{
    game->time_left[0] = 300000;
    game->moves_to_go = 40;
    set_fixed_time(game, 250);
    EXPECT_EQ(move_budget(game), 250);
    set_clock_time(game);
    EXPECT_EQ(move_budget(game), 7500);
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

    // Clock: a budget of 7500 ms.
    set_clock_time(game);
    game->time_left[0] = 300000;
    game->moves_to_go = 40;
    game->think_start = now_us() - 8000000;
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
