// The interface's "time" and "level" commands as they set the engine's clock fields.
#include <gtest/gtest.h>

#include <vector>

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
        int64_t centiseconds;
        int32_t expected_ms;
    };
    const case_t cases[] = {{150, 1300}, {20, 100}, {15, 50}, {9, 90}, {0, 0}, {100000, 999800}, {-50, -500},
                            {100000000, 999999800}, {-100000000, -1000000000}};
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
        int64_t centiseconds;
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
        {"0 1", 59800, 0, 0},          // a missing increment is 0
        // Decimal increments and bases, as interfaces write them.
        {"0 0:10 0.1", 10000, 100, 0},
        {"0 0:10 2.5", 10000, 2500, 0},
        {"0 3 0.05", 180000, 50, 0},
        {"40 0.5 0", 29800, 0, 40},    // half a minute
        {"0 1:30.5 0", 90300, 0, 0},   // seconds with a fraction
        {"0 0:99 0", 98800, 0, 0},     // seconds past a minute are still seconds
        {"0 -0 1", 0, 1000, 0},
        {"0 2 1e9", 120000, 1000, 0},  // the number ends before the exponent
        {"0 2 12.0009", 120000, 12000, 0},
        {"0 16666 0", 999959800, 0, 0},  // the largest clock taken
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

TEST(LevelCommand, UnreadableAndOutOfRangeNumbersChangeNothing)
{
    for (const char* args : {"", "x", "40", "40 :30", "40 x:30 0", "-2147483648 1 0", "-1 5 0", "2147483648 5 0",
                             "40 9999999999 0", "40 16667 0", "40 -5 0", "40 0:-5 0", "40 5 -1", "40 5 9999999999",
                             "40 16666:60 0", "40 5 -", "40 5 ."}) {
        SCOPED_TRACE(args);
        clock_game_t g;
        ASSERT_TRUE(apply_level_command(g.game, "40 5 0"));
        EXPECT_FALSE(apply_level_command(g.game, args));
        EXPECT_EQ(g.game->time_left[0], 299800);
        EXPECT_EQ(g.game->moves_per_control, 40);
    }
}

// The interface's overhead is what its clock lost beyond the engine's own time for the one
// move between two reports; it rises at once and falls by a quarter of the difference.
TEST(TimeCommand, MeasuresTheInterfaceOverhead)
{
    struct step_t {
        int64_t centiseconds;  // the report
        int moves;             // engine moves before it
        int32_t move_ms;       // the engine's own time for the last of them
        int32_t lag;           // the overhead measured after the report
    };
    struct case_t {
        const char* what;
        const char* level;
        std::vector<step_t> steps;
    } cases[] = {
        {"no report before", "0 1 0", {{6000, 1, 500, 0}}},
        {"30 ms per move", "0 1 0", {{6000, 0, 0, 0}, {5947, 1, 500, 30}, {5894, 1, 500, 30}}},
        {"a slow reply, then quick ones", "0 1 0", {{6000, 0, 0, 0}, {5940, 1, 300, 300}, {5906, 1, 300, 235},
                                                    {5872, 1, 300, 186}}},
        {"the increment comes back", "0 1 2", {{6000, 0, 0, 0}, {6146, 1, 500, 40}}},
        {"a new period tells nothing", "40 1 0", {{100, 0, 0, 0}, {6000, 1, 50, 0}}},
        {"two moves between reports tell nothing", "0 1 0", {{6000, 0, 0, 0}, {5000, 2, 400, 0}}},
        {"one sample counts at most a second", "0 1 0", {{6000, 0, 0, 0}, {4990, 1, 100, 1000}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        clock_game_t g;
        ASSERT_TRUE(apply_level_command(g.game, c.level));
        g.game->clock_side = 1;
        for (const step_t& st : c.steps) {
            for (int i = 0; i < st.moves; i++) {
                start_move_clock(g.game);
                note_engine_move(g.game);
                g.game->last_move_ms = st.move_ms;  // exactly, not as the wall clock gave it
            }
            apply_time_command(g.game, st.centiseconds, 0);
            EXPECT_EQ(g.game->interface_lag, st.lag) << st.centiseconds;
        }
    }
}

}  // namespace
