// The interface's "time" and "level" commands as they set the engine's clock fields.
#include <gtest/gtest.h>

#include "game.h"
#include "timer.h"

namespace {

struct clock_game_t {
    game_t* game = game_new();
    ~clock_game_t() { game_free(game); }
};

TEST(TimeCommand, KeepsASafetyMarginAndSwitchesToClockMode)
{
    struct case_t {
        int centiseconds;
        int32_t expected_ms;
    };
    const case_t cases[] = {{150, 1300}, {20, 100}, {15, 50}, {9, 90}, {0, 0}, {100000, 999800}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.centiseconds);
        clock_game_t g;
        apply_time_command(g.game, c.centiseconds, 0);
        EXPECT_EQ(g.game->time_left[0], c.expected_ms);
        EXPECT_EQ(g.game->time_left[1], c.expected_ms);
        EXPECT_EQ(g.game->fixed_move_time, 0);
        EXPECT_EQ(g.game->time_up_check, clock_time_up);
    }
}

TEST(TimeCommand, UnderAFixedTimePerMoveKeepsItWithinTheClock)
{
    struct case_t {
        int centiseconds;
        int64_t st_ms;
        int32_t expected_fixed;
    };
    // XBoard sends "time 100" before every move under "st 1": 1000 ms less the margin.
    const case_t cases[] = {{100, 1000, 800}, {10000, 1000, 1000}, {500, 5000, 4800}, {0, 1000, 1}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.centiseconds);
        clock_game_t g;
        apply_time_command(g.game, c.centiseconds, c.st_ms);
        EXPECT_EQ(g.game->fixed_move_time, c.expected_fixed);
        EXPECT_EQ(g.game->time_up_check, fixed_time_up);
        EXPECT_EQ(move_budget(g.game), c.expected_fixed);
    }
}

TEST(LevelCommand, SetsBaseIncrementAndMovesPerControl)
{
    struct case_t {
        const char* args;
        int32_t base_ms, increment_ms, moves;
    };
    const case_t cases[] = {
        {"40 5 0", 299800, 0, 40},     // the margin applies without increment
        {"40 0:30 0", 29800, 0, 40},   // minutes:seconds
        {"0 2 12", 120000, 12000, 0},  // no margin with an increment
        {"0 0:10 0.1", 9800, 0, 0},    // a fractional increment reads as 0
        {"0 1", 59800, 0, 0},          // a missing increment is 0
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.args);
        clock_game_t g;
        ASSERT_TRUE(apply_level_command(g.game, c.args));
        EXPECT_EQ(g.game->time_left[0], c.base_ms);
        EXPECT_EQ(g.game->time_left[1], c.base_ms);
        EXPECT_EQ(g.game->increment[0], c.increment_ms);
        EXPECT_EQ(g.game->increment[1], c.increment_ms);
        EXPECT_EQ(g.game->moves_per_control, c.moves);
        EXPECT_EQ(g.game->moves_to_go, c.moves);
        EXPECT_EQ(g.game->time_up_check, clock_time_up);
    }
}

TEST(LevelCommand, UnreadableNumbersChangeNothing)
{
    for (const char* args : {"", "x", "40", "40 :30", "40 x:30 0"}) {
        SCOPED_TRACE(args);
        clock_game_t g;
        ASSERT_TRUE(apply_level_command(g.game, "40 5 0"));
        EXPECT_FALSE(apply_level_command(g.game, args));
        EXPECT_EQ(g.game->time_left[0], 299800);
        EXPECT_EQ(g.game->moves_per_control, 40);
    }
}

}  // namespace
