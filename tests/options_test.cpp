// The options a person sets in the interface's dialog and what they do inside the engine:
// reading names and values, the strength limit and its choice among lines, several lines
// per iteration, the win/draw/loss figures and the Move Overhead on the clock.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "game.h"
#include "movegen.h"
#include "movetext.h"
#include "options.h"
#include "play.h"
#include "search.h"
#include "strength.h"
#include "timer.h"
#include "variants.h"
#include "wdl.h"

#include "test_support.h"

namespace {

using namespace test_support;

// Every test starts and ends with the options at their defaults.
class Options : public GameFixture {
protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        options_reset();
    }
    void TearDown() override
    {
        options_reset();
        GameFixture::TearDown();
    }
    void set(option_e o, const char* value)
    {
        char error[256] = "";
        ASSERT_TRUE(set_option(o, value, error, sizeof error)) << error;
    }
};

// ---------------------------------------------------------------------------
// Names and values

TEST_F(Options, NamesAreFoundInTheirProtocolsOnly)
{
    struct {
        const char* name;
        option_protocols_e protocol;
        int found;
    } cases[] = {
        {"MultiPV", IN_UCI, OPTION_MULTIPV},
        {"multipv", IN_XBOARD, OPTION_MULTIPV},
        {"  MultiPV  ", IN_UCI, OPTION_MULTIPV},
        {"Move Overhead", IN_UCI, OPTION_MOVE_OVERHEAD},
        {"move   overhead", IN_XBOARD, OPTION_MOVE_OVERHEAD},
        {"MoveOverhead", IN_UCI, -1},
        {"UCI_Elo", IN_XBOARD, OPTION_ELO},
        {"UCI_LimitStrength", IN_UCI, OPTION_LIMIT_STRENGTH},
        {"UCI_ShowWDL", IN_UCI, OPTION_SHOW_WDL},
        {"UCI_ShowWDL", IN_XBOARD, -1},  // no win/draw/loss field in XBoard's thinking lines
        {"Ponder", IN_XBOARD, OPTION_PONDER},
        {"Ponder", IN_UCI, -1},           // the UCI front end has its own
        {"Clear Hash", IN_XBOARD, OPTION_CLEAR_HASH},
        {"MultiPV2", IN_UCI, -1},
        {"", IN_UCI, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_option(c.name, c.protocol), c.found) << '"' << c.name << '"';
}

TEST_F(Options, BadValuesAreRefusedAndChangeNothing)
{
    struct {
        option_e option;
        const char* value;
        bool taken;
        int32_t after;  // the value afterwards (the default when refused)
    } cases[] = {
        {OPTION_MULTIPV, "3", true, 3},
        {OPTION_MULTIPV, " 64 ", true, 64},
        {OPTION_MULTIPV, "256", true, 256},
        {OPTION_MULTIPV, "257", false, 1},
        {OPTION_MULTIPV, "0", false, 1},
        {OPTION_MULTIPV, "-2", false, 1},
        {OPTION_MULTIPV, "3x", false, 1},
        {OPTION_MULTIPV, "", false, 1},
        {OPTION_MULTIPV, "99999999999999999999", false, 1},
        {OPTION_ELO, "600", true, 600},
        {OPTION_ELO, "2800", true, 2800},
        {OPTION_ELO, "599", false, 1600},
        {OPTION_ELO, "2801", false, 1600},
        {OPTION_ELO, "high", false, 1600},
        {OPTION_LIMIT_STRENGTH, "true", true, 1},
        {OPTION_LIMIT_STRENGTH, "1", true, 1},
        {OPTION_LIMIT_STRENGTH, "TRUE", true, 1},
        {OPTION_LIMIT_STRENGTH, "false", true, 0},
        {OPTION_LIMIT_STRENGTH, "yes", false, 0},
        {OPTION_LIMIT_STRENGTH, "2", false, 0},
        {OPTION_SHOW_WDL, "true", true, 1},
        {OPTION_SHOW_WDL, "", false, 0},
        {OPTION_MOVE_OVERHEAD, "0", true, 0},
        {OPTION_MOVE_OVERHEAD, "5000", true, 5000},
        {OPTION_MOVE_OVERHEAD, "5001", false, 0},
        {OPTION_MOVE_OVERHEAD, "1.5", false, 0},
        {OPTION_PONDER, "1", true, 1},
        {OPTION_PONDER, "on", false, 0},
        {OPTION_CLEAR_HASH, "", true, 0},
        {OPTION_CLEAR_HASH, "1", false, 0},  // a button takes no value
    };
    for (const auto& c : cases) {
        options_reset();
        char error[256] = "";
        EXPECT_EQ(set_option(c.option, c.value, error, sizeof error), c.taken)
            << option_table[c.option].name << "=" << c.value;
        EXPECT_EQ(option_value(c.option), c.after) << option_table[c.option].name << "=" << c.value;
        if (!c.taken) {
            EXPECT_NE(std::string(error).find(option_table[c.option].name), std::string::npos) << error;
            EXPECT_NE(std::string(error).find("unchanged"), std::string::npos) << error;
        }
    }
}

std::string listed;
int capture_listing(const char* format, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    listed += buf;
    return n;
}

// The dialog lines of both protocols, in the form each one's interfaces read; XBoard's
// give the current value, so a restarted session's dialog shows what was set.
TEST_F(Options, ListingsOfBothProtocols)
{
    listed.clear();
    print_uci_options(capture_listing);
    EXPECT_EQ(listed,
              "option name UCI_LimitStrength type check default false\n"
              "option name UCI_Elo type spin default 1600 min 600 max 2800\n"
              "option name MultiPV type spin default 1 min 1 max 256\n"
              "option name Move Overhead type spin default 0 min 0 max 5000\n"
              "option name UCI_ShowWDL type check default false\n");
    set(OPTION_MULTIPV, "4");
    listed.clear();
    print_xboard_options(capture_listing);
    EXPECT_EQ(listed,
              "feature option=\"UCI_LimitStrength -check 0\"\n"
              "feature option=\"UCI_Elo -spin 1600 600 2800\"\n"
              "feature option=\"MultiPV -spin 4 1 256\"\n"
              "feature option=\"Move Overhead -spin 0 0 5000\"\n"
              "feature option=\"Ponder -check 0\"\n"
              "feature option=\"Clear Hash -button\"\n");
}

// ---------------------------------------------------------------------------
// The choice of a limited level

TEST_F(Options, ChoiceNeverGivesUpAMateAWinOrLetsAMateIn)
{
    constexpr int M = MATE - 3;  // a mate found
    struct {
        const char* what;
        std::vector<int32_t> scores;
        std::set<int> allowed;
    } cases[] = {
        {"a mate is played by its shortest line", {M, M - 2, 50, 40}, {0}},
        {"a won position stays won", {900, 850, 200, 100}, {0, 1}},
        {"a line that lets a mate in is never picked", {0, -10, -M, -M}, {0, 1}},
        {"mated either way: any line", {-M + 10, -M}, {0, 1}},
        {"near-equal lines all come up", {10, 5, 0, -5}, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        std::set<int> picked;
        for (int seed = 1; seed <= 400; seed++) {
            strength_seed(seed);
            picked.insert(choose_line(c.scores.data(), static_cast<int>(c.scores.size()), 250));
        }
        for (int k : picked) {
            EXPECT_TRUE(c.allowed.count(k)) << c.what << ": picked line " << k;
        }
        if (std::string(c.what).find("all come up") != std::string::npos) {
            EXPECT_EQ(picked, c.allowed) << c.what;
        }
    }
    // No noise, or one line: the best.
    const int32_t scores[] = {0, 0, 0};
    EXPECT_EQ(choose_line(scores, 3, 0), 0);
    EXPECT_EQ(choose_line(scores, 1, 300), 0);
}

// The noise grows as the level falls: the share of thinks that leave the best line behind
// for one 10 centipawns worse.
TEST_F(Options, NoiseGrowsAsTheLevelFalls)
{
    const int32_t scores[] = {10, 0, 0, 0};
    int previous = -1;
    for (const char* elo : {"1900", "1600", "1200", "600"}) {
        set(OPTION_LIMIT_STRENGTH, "true");
        set(OPTION_ELO, elo);
        const strength_t s = current_strength();
        int worse = 0;
        for (int seed = 1; seed <= 500; seed++) {
            strength_seed(seed);
            worse += choose_line(scores, 4, s.noise_cp) != 0;
        }
        EXPECT_GT(worse, previous) << "at " << elo;
        previous = worse;
    }
    EXPECT_GT(previous, 250) << "the weakest level mostly misses a 10 centipawn difference";
}

// The node budget grows with the level up to the level of full strength, where the limit
// ends (no budget, no noise).
TEST_F(Options, LowerLevelsSearchFewerNodes)
{
    set(OPTION_LIMIT_STRENGTH, "true");
    uint64_t previous = 0;
    bool full = false;
    for (int elo = ELO_MIN; elo <= ELO_MAX; elo += 100) {
        set(OPTION_ELO, std::to_string(elo).c_str());
        const strength_t s = current_strength();
        if (!s.limited) {
            full = true;
            EXPECT_EQ(s.noise_cp, 0) << elo;
            EXPECT_EQ(s.nodes, 0u) << elo;
            continue;
        }
        EXPECT_FALSE(full) << elo << ": limited again above a level of full strength";
        EXPECT_GT(s.nodes, previous) << elo;
        previous = s.nodes;
    }
    EXPECT_TRUE(full);
    set(OPTION_ELO, "1800");
    EXPECT_TRUE(current_strength().limited);
    set(OPTION_LIMIT_STRENGTH, "false");
    EXPECT_FALSE(current_strength().limited);
    EXPECT_EQ(current_strength().noise_cp, 0);
}

// A limited think: a legal move, within the node budget, and in a won position a move
// that keeps it won (checked by a full-strength search of the position after it).
TEST_F(Options, WeakestLevelKeepsAWonPositionWon)
{
    const char* const queen_up = "4k3/3ppp2/8/8/8/8/3Q1PPP/6K1 w - - 0 1";
    set(OPTION_LIMIT_STRENGTH, "true");
    set(OPTION_ELO, "600");
    std::set<std::string> played;
    for (int seed = 1; seed <= 12; seed++) {
        game_free(game);
        game = quiet_game(new_chess_game, queen_up);
        ASSERT_NE(game, nullptr);
        strength_seed(seed);
        // The budget, and at most the root moves' first look beyond it.
        movelist_t list;
        generate_legal_moves(&list, game, game->board.side_to_move);
        ASSERT_TRUE(think(game, MAX_SEARCH_DEPTH));
        EXPECT_LE(game->moves_searched, current_strength().nodes + static_cast<uint64_t>(list.count));
        const std::string move = coordinates(last_move(game));
        played.insert(move);
        // Black to move: White's score after the move by a full-strength search.
        game->node_limit = 0;
        game->search_aborted = false;
        const int white_score = -alpha_beta(game, -MATE, MATE, 4, 0);
        EXPECT_GE(white_score, 300) << move << " gives the win away";
    }
    EXPECT_GE(played.size(), 1u);
}

}  // namespace

namespace {

// Move Overhead is held back for every move still to play: the reserve grows with it and
// the move's budget shrinks; with 0 the engine's own reserve stays as it was.
TEST_F(Options, MoveOverheadRaisesTheClockReserve)
{
    struct {
        int64_t clock_cs, increment_ms;
        const char* overhead;
    } cases[] = {
        {6000, 0, "200"},    // one minute, sudden death
        {1000, 100, "300"},  // ten seconds and a tenth
        {30000, 0, "1000"},   // five minutes: the per-move reserves outweigh the 2% share
    };
    for (const auto& c : cases) {
        game_free(game);
        game = game_new();
        ASSERT_NE(game, nullptr);
        apply_time_command(game, c.clock_cs, 0);
        game->increment[0] = game->increment[1] = static_cast<int32_t>(c.increment_ms);
        options_reset();
        const int64_t reserve = clock_reserve(game);
        const int32_t budget = move_budget(game);
        set(OPTION_MOVE_OVERHEAD, c.overhead);
        EXPECT_GT(clock_reserve(game), reserve) << c.clock_cs << " cs, overhead " << c.overhead;
        EXPECT_GE(clock_reserve(game), std::stoll(c.overhead)) << c.clock_cs;
        EXPECT_LT(move_budget(game), budget) << c.clock_cs;
        set(OPTION_MOVE_OVERHEAD, "0");
        EXPECT_EQ(clock_reserve(game), reserve);
    }
}

// The win/draw/loss model: the figures add up, mirror each other for opposite scores, grow
// with the score, and a mate is a sure result.
TEST(Wdl, FiguresAreConsistent)
{
    for (int ply : {0, 40, 120, 300}) {
        int last_win = -1;
        for (int s = -1500; s <= 1500; s += 50) {
            const wdl_t a = wdl_of_score(s, ply), b = wdl_of_score(-s, ply);
            EXPECT_EQ(a.win + a.draw + a.loss, 1000) << s << " at ply " << ply;
            EXPECT_GE(a.draw, 0);
            EXPECT_NEAR(a.win, b.loss, 1) << s;
            EXPECT_GE(a.win, last_win) << s;
            last_win = a.win;
        }
        EXPECT_GT(wdl_of_score(400, ply).win, 500) << ply;
        EXPECT_EQ(wdl_of_score(MATE - 5, ply).win, 1000);
        EXPECT_EQ(wdl_of_score(-MATE + 5, ply).loss, 1000);
    }
}

}  // namespace

namespace {

// The same UCI_Elo is another strength in each variant, but on every scale the budget grows
// with the number (never less search for a higher level), every level below the top is
// limited, and the top is full strength. Chess is also the scale of a variant not listed.
TEST_F(Options, EachVariantHasItsOwnScale)
{
    set(OPTION_LIMIT_STRENGTH, "true");
    const char* const variants[] = {"Chess", "Spartan chess", "Seirawan chess", "Berolina chess"};
    for (const char* variant : variants) {
        uint64_t previous = 0;
        for (int elo = ELO_MIN; elo < ELO_MAX; elo += 50) {
            set(OPTION_ELO, std::to_string(elo).c_str());
            const strength_t s = current_strength(variant);
            EXPECT_TRUE(s.limited) << variant << " " << elo;
            EXPECT_GE(s.nodes, previous) << variant << " " << elo << ": less search than the level below";
            if (elo % 400 == 0 && elo > ELO_MIN) {
                EXPECT_GT(s.nodes, previous) << variant << " " << elo << ": no more search than 50 below";
            }
            previous = s.nodes;
        }
        set(OPTION_ELO, std::to_string(ELO_MAX).c_str());
        EXPECT_FALSE(current_strength(variant).limited) << variant << " at the top";
    }
    bool some_scale_differs = false;
    for (int elo : {1200, 1600, 2000}) {
        set(OPTION_ELO, std::to_string(elo).c_str());
        const uint64_t chess = current_strength("Chess").nodes;
        EXPECT_EQ(current_strength(nullptr).nodes, chess) << elo;
        EXPECT_EQ(current_strength("no such variant").nodes, chess) << elo;
        for (const char* variant : variants)
            some_scale_differs |= current_strength(variant).nodes != chess;
    }
    EXPECT_TRUE(some_scale_differs);
}

}  // namespace
