// The search: the stop test and the principal-variation rows, the null move, the draw and
// repetition rules, the transposition-table use of alpha_beta, mate scores across plies,
// pruning and reductions, the quiescence search, move ordering, and short forced mates in
// the four variants. Every search here runs without a clock (no time check, no input hook).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "bitboard.h"
#include "board.h"
#include "evaluate.h"
#include "game.h"
#include "hashkey.h"
#include "hashtable.h"
#include "move.h"
#include "movegen.h"
#include "search.h"
#include "square.h"
#include "variants.h"

#include "test_support.h"

namespace {

using namespace test_support;

// ---------------------------------------------------------------------------
// Helpers

void reset_counters(game_t* game)
{
    game->nodes_visited = game->moves_searched = 0;
    game->tt_hits = game->branches_pruned = 0;
    game->search_aborted = false;
}

// Builds the process-wide tables and a game of the variant in the given position, with a
// small table and no clock.
game_t* new_game(game_factory_t factory, const char* fen)
{
    game_t* game = quiet_game(factory, fen);
    if (!game) return nullptr;
    reset_counters(game);
    return game;
}

int legal_move_count(game_t* game)
{
    movelist_t list;
    generate_moves(&list, game, game->board.side_to_move);
    int n = 0;
    for (int i = 0; i < list.count; i++)
        if (move_is_legal(&game->board, list.moves[i])) n++;
    return n;
}

// A fresh game per test; tables are built for the variant of each test.
class SearchTest : public ::testing::Test {
protected:
    game_t* game = nullptr;

    bool start(game_factory_t factory, const char* fen)
    {
        game_free(game);
        game = new_game(factory, fen);
        return game != nullptr;
    }

    void clear_table() { tt_set_size(game, 1 << 16); }

    int search(int alpha, int beta, int depth, int ply = 0)
    {
        reset_counters(game);
        return alpha_beta(game, alpha, beta, depth, ply);
    }

    void TearDown() override { game_free(game); }
};

// ---------------------------------------------------------------------------
// Stop test

int hook_calls;
int hook_answer;
std::vector<uint64_t> hook_nodes;

int counting_hook(game_t* game)
{
    hook_calls++;
    hook_nodes.push_back(game->nodes_visited);
    return hook_answer;
}

TEST_F(SearchTest, StopTestPollsTheHooksAtMultiplesOfThePollInterval)
{
    static_assert((POLL_INTERVAL & (POLL_INTERVAL - 1)) == 0, "a power of two");
    const uint64_t n = POLL_INTERVAL;
    struct {
        uint64_t nodes;
        bool polled;
    } const cases[] = {{0, true},     {0, true},      {1, false},     {n - 1, false}, {n, true},
                       {n, true},     {n + 1, false}, {2 * n, true},  {3 * n, true},  {3 * n + 1, false}};
    // The input hook and the time check are asked at the same nodes, the input hook first.
    for (bool input : {false, true}) {
        SCOPED_TRACE(input ? "input hook" : "time check");
        ASSERT_TRUE(start(new_chess_game, nullptr));
        game->time_up_check = input ? nullptr : counting_hook;
        game->input_hook = input ? counting_hook : nullptr;
        hook_calls = 0;
        hook_answer = 0;
        for (const auto& c : cases) {
            game->nodes_visited = c.nodes;
            int before = hook_calls;
            EXPECT_FALSE(search_should_stop(game)) << c.nodes;
            EXPECT_EQ(hook_calls - before, c.polled ? 1 : 0) << "nodes_visited " << c.nodes;
        }
        EXPECT_FALSE(game->search_aborted);

        // A true answer sets the flag; a later false answer does not clear it.
        hook_answer = 1;
        game->nodes_visited = n;
        EXPECT_TRUE(search_should_stop(game));
        EXPECT_TRUE(game->search_aborted);
        hook_answer = 0;
        game->nodes_visited = 2 * n;
        EXPECT_TRUE(search_should_stop(game));
        EXPECT_TRUE(game->search_aborted);
    }

    // A line that stops the search is not followed by a look at the clock.
    ASSERT_TRUE(start(new_chess_game, nullptr));
    game->input_hook = counting_hook;
    game->time_up_check = counting_hook;
    hook_calls = 0;
    hook_answer = 1;
    game->nodes_visited = n;
    EXPECT_TRUE(search_should_stop(game));
    EXPECT_EQ(hook_calls, 1);

    // Without hooks nothing is polled and nothing stops.
    reset_counters(game);
    game->time_up_check = nullptr;
    game->input_hook = nullptr;
    EXPECT_FALSE(search_should_stop(game));
}

TEST_F(SearchTest, SearchPollsOnlyAtMultiplesOfThePollInterval)
{
    const uint64_t n = POLL_INTERVAL;
    ASSERT_TRUE(start(new_chess_game, nullptr));
    game->time_up_check = counting_hook;
    hook_answer = 0;
    hook_nodes.clear();
    reset_counters(game);
    alpha_beta(game, -MATE, MATE, 3, 0);
    ASSERT_FALSE(hook_nodes.empty());
    EXPECT_EQ(hook_nodes.front(), 0u) << "the first node polls while nodes_visited is 0";
    for (uint64_t k : hook_nodes) EXPECT_EQ(k % n, 0u) << k;

    // Crossing the interval during a search polls there again.
    clear_table();
    hook_nodes.clear();
    reset_counters(game);
    game->nodes_visited = n - 8;
    alpha_beta(game, -MATE, MATE, 3, 0);
    ASSERT_GT(game->nodes_visited, n);
    ASSERT_FALSE(hook_nodes.empty());
    EXPECT_EQ(hook_nodes.front(), n);
    for (uint64_t k : hook_nodes) EXPECT_EQ(k % n, 0u) << k;
}

// The limit is a count of moves; a count that stepped over it between two stop tests (a
// child that ended before its own test was counted) still stops the search.
TEST_F(SearchTest, NodeLimitIsACountOfMovesThatStopsOnceReached)
{
    ASSERT_TRUE(start(new_chess_game, nullptr));
    game->node_limit = 5;
    game->moves_searched = 4;
    EXPECT_FALSE(search_should_stop(game));
    game->moves_searched = 6;
    EXPECT_TRUE(search_should_stop(game));
    EXPECT_TRUE(game->search_aborted);
    game->search_aborted = false;
    game->moves_searched = 5;
    EXPECT_TRUE(search_should_stop(game));
}

// Three captures for White, and no tactical move for Black after any of them: each
// capture costs one counted move and one quiescence node. (The quiescence search has no
// re-search, so the count of nodes before the n-th move is exact.)
TEST_F(SearchTest, NodeLimitStopsAtTheFirstNodeAfterTheLastCountedMove)
{
    const char* fen = "6k1/3p4/8/8/p2R3p/8/8/K7 w - - 0 1";
    ASSERT_TRUE(start(new_chess_game, fen));
    int free_value = search(-MATE, MATE, 0);
    EXPECT_FALSE(game->search_aborted);
    ASSERT_EQ(game->moves_searched, 3u);
    ASSERT_EQ(game->nodes_visited, 4u);
    EXPECT_NE(free_value, 0);

    for (uint64_t n = 1; n <= 4; n++) {
        ASSERT_TRUE(start(new_chess_game, fen));
        game->node_limit = n;
        const board_t before = game->board;
        int v = search(-MATE, MATE, 0);
        EXPECT_EQ(board_difference(before, game->board), "") << n;
        if (n <= 3) {
            EXPECT_TRUE(game->search_aborted) << n;
            EXPECT_EQ(v, 0) << n;
            // The stand pat and the n - 1 children searched before the n-th counted move.
            EXPECT_EQ(game->nodes_visited, n) << n;
        } else {
            EXPECT_FALSE(game->search_aborted);
            EXPECT_EQ(v, free_value);
        }
    }
}

// An aborted alpha_beta node returns 0 and stores nothing, all the way up.
TEST_F(SearchTest, NodeLimitAbortsAlphaBetaWithoutStores)
{
    ASSERT_TRUE(start(new_chess_game, nullptr));
    game->node_limit = 10;
    const board_t before = game->board;
    EXPECT_EQ(search(-MATE, MATE, 3), 0);
    EXPECT_TRUE(game->search_aborted);
    EXPECT_EQ(board_difference(before, game->board), "");
    EXPECT_EQ(game->ply, 0u);
    EXPECT_EQ(table_entry(game->tt, game->board.hash_key), nullptr);
}

// ---------------------------------------------------------------------------
// Principal-variation rows

TEST_F(SearchTest, TakeChildLine)
{
    ASSERT_TRUE(start(new_chess_game, nullptr));
    const move_t m = 0x1234, a = 0x2345, b = 0x3456;

    // An empty child row: the line is the one move.
    open_row(game, 5, 2);
    game->pv_from_table[5] = 1;
    take_child_line(game, 4, m);
    EXPECT_EQ(game->pv_len[4], 5);
    EXPECT_EQ(game->pv[4][4], m);
    EXPECT_EQ(game->pv_qdepth[4], 2);
    EXPECT_EQ(game->pv_from_table[4], 1);

    // A child line of two moves follows the move.
    open_row(game, 5, 0);
    game->pv[5][5] = a;
    game->pv[6][5] = b;
    game->pv_len[5] = 7;
    take_child_line(game, 4, m);
    EXPECT_EQ(game->pv_len[4], 7);
    EXPECT_EQ(game->pv[4][4], m);
    EXPECT_EQ(game->pv[5][4], a);
    EXPECT_EQ(game->pv[6][4], b);
    EXPECT_EQ(game->pv_qdepth[4], 0);
    EXPECT_EQ(game->pv_from_table[4], 0);

    open_row(game, 3, 4);
    EXPECT_EQ(game->pv_len[3], 3);
    EXPECT_EQ(game->pv_qdepth[3], 4);
    EXPECT_EQ(game->pv_from_table[3], 0);
}

// ---------------------------------------------------------------------------
// Null move

TEST_F(SearchTest, NullMovePassesAndIsTakenBackByUnmake)
{
    ASSERT_TRUE(start(new_chess_game, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 7 1"));
    const board_t before = game->board;
    ASSERT_EQ(before.ep_square, D6);
    make_null_move(game);
    const board_t& b = game->board;
    EXPECT_EQ(game->ply, 1u);
    EXPECT_EQ(b.side_to_move, black);
    EXPECT_EQ(b.hash_key, before.hash_key ^ side_key);
    EXPECT_EQ(b.ep_square, 0);
    EXPECT_EQ(b.ep_victim_square, 0);
    EXPECT_EQ(b.in_check, 0);
    EXPECT_EQ(game->move_history[0], 0u);
    EXPECT_EQ(game->key_history[0], before.hash_key);
    EXPECT_EQ(game->check_history[1], 0);
    EXPECT_EQ(game->fifty_history[1], 8) << "the pass counts as a reversible ply";
    EXPECT_EQ(game->repetition_counts[repetition_slot(b.hash_key)], 1);
    unmake_move(game);
    EXPECT_EQ(game->ply, 0u);
    EXPECT_EQ(board_difference(before, game->board), "");
    EXPECT_EQ(game->repetition_counts[repetition_slot(before.hash_key ^ side_key)], 0);
    EXPECT_EQ(game->repetition_counts[repetition_slot(before.hash_key)], 1);
}

// ---------------------------------------------------------------------------
// Draws

TEST_F(SearchTest, FiftyMoveEntryAbove101IsADraw)
{
    // exd5 resets the counter, so a searched node scores the won knight.
    struct {
        int fifty;
        bool draw;
    } const cases[] = {{0, false}, {100, false}, {101, false}, {102, true}, {150, true}};
    for (const auto& c : cases) {
        std::string fen = "4k3/8/8/3n4/4P3/8/8/4K3 w - - " + std::to_string(c.fifty) + " 1";
        ASSERT_TRUE(start(new_chess_game, fen.c_str()));
        ASSERT_EQ(game->fifty_history[0], c.fifty);
        EXPECT_EQ(is_draw(game), c.draw) << c.fifty;
        int v = search(-MATE, MATE, 1);
        if (c.draw) {
            EXPECT_EQ(v, 0) << c.fifty;
            EXPECT_EQ(game->nodes_visited, 0u) << c.fifty;
            EXPECT_EQ(table_entry(game->tt, game->board.hash_key), nullptr) << c.fifty;
        } else {
            EXPECT_GT(v, 0) << c.fifty;
            EXPECT_GT(game->nodes_visited, 0u) << c.fifty;
        }
    }
}

struct material_case_t {
    const char* note;
    game_factory_t factory;
    const char* fen;
    bool draw;
};

void PrintTo(const material_case_t& c, std::ostream* os) { *os << c.note; }

class InsufficientMaterialTest : public SearchTest, public ::testing::WithParamInterface<material_case_t> {};

TEST_P(InsufficientMaterialTest, DrawnWithoutSearching)
{
    const material_case_t& c = GetParam();
    ASSERT_TRUE(start(c.factory, c.fen));
    EXPECT_EQ(is_draw(game), c.draw);
    int v = search(-MATE, MATE, 2);
    if (c.draw) {
        EXPECT_EQ(v, 0);
        EXPECT_EQ(game->nodes_visited, 0u);
    } else {
        EXPECT_GT(game->nodes_visited, 0u);
    }
}

const material_case_t material_cases[] = {
    {"KvK", new_chess_game, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
    {"KNvK", new_chess_game, "4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true},
    {"KBvK", new_chess_game, "4k3/8/8/8/8/8/8/4KB2 b - - 0 1", true},
    {"KvKB", new_chess_game, "4k3/8/8/5b2/8/8/8/4K3 w - - 0 1", true},
    {"KvKLieutenant", new_spartan_game, "4k3/8/8/3l4/8/8/8/4K3 w - - 0 1", true},
    {"KvTwoSpartanKings", new_spartan_game, "3kk3/8/8/8/8/8/8/4K3 w - - 0 1", true},
    {"KvTwoSpartanKingsLieutenant", new_spartan_game, "3kk3/8/8/3l4/8/8/8/4K3 b - - 0 1", true},
    {"KBvKB", new_chess_game, "4k3/8/8/2b5/8/8/8/2B1K3 w - - 0 1", false},
    {"KNvKN", new_chess_game, "4k3/8/8/2n5/8/8/8/2N1K3 w - - 0 1", false},
    {"KNNvK", new_chess_game, "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", false},
    {"KPvK", new_chess_game, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
    {"KRvK", new_chess_game, "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", false},
    {"KvKCaptain", new_spartan_game, "4k3/8/8/3c4/8/8/8/4K3 w - - 0 1", false},
};

INSTANTIATE_TEST_SUITE_P(Positions, InsufficientMaterialTest, ::testing::ValuesIn(material_cases), note_name());

// White mates with Re8 in every position of the cycle 1. Ka2 Nb6 2. Ka1 Na8.
const char* const CYCLE_FEN = "n6k/6pp/8/8/8/8/8/K3R3 w - - 0 1";

TEST_F(SearchTest, PositionSeenOnceBeforeHalvesNonMateScores)
{
    // Fresh values of the two positions the cycle repeats.
    ASSERT_TRUE(start(new_chess_game, CYCLE_FEN));
    const int white_fresh = search(-MATE, MATE, 0);
    ASSERT_TRUE(start(new_chess_game, "n6k/6pp/8/8/8/8/K7/4R3 b - - 0 1"));
    const int black_fresh = search(-MATE, MATE, 0);
    ASSERT_GT(white_fresh, 0);
    ASSERT_LT(black_fresh, 0);

    ASSERT_TRUE(start(new_chess_game, CYCLE_FEN));
    ASSERT_TRUE(play_move(game, A1, A2));
    ASSERT_TRUE(play_move(game, A8, B6));
    ASSERT_TRUE(play_move(game, A2, A1));
    ASSERT_TRUE(play_move(game, B6, A8));
    ASSERT_EQ(count_repetitions(game), 1);
    EXPECT_FALSE(is_draw(game));

    EXPECT_EQ(search(-MATE, MATE, 0), white_fresh / 2);
    EXPECT_EQ(search(-MATE, MATE, 1), MATE - 1) << "a mate score is not halved";

    // A table score is halved on the way out of the probe, toward zero.
    clear_table();
    tt_store(game->tt, game->board.hash_key, 5, 1001, BOUND_EXACT, 0);
    EXPECT_EQ(search(-MATE, MATE, 1), 500);

    ASSERT_TRUE(play_move(game, A1, A2));
    ASSERT_EQ(count_repetitions(game), 1);
    clear_table();
    EXPECT_EQ(search(-MATE, MATE, 0), black_fresh / 2);
    tt_store(game->tt, game->board.hash_key, 5, -1001, BOUND_EXACT, 0);
    EXPECT_EQ(search(-MATE, MATE, 1), -500);

    // A searched best score is halved toward zero as well. Deep entries fix the children:
    // one scores -1001 for Black, every other one (the repeated Nb6 included) far less.
    clear_table();
    const move_t nb6 = generated_move(game, A8, B6);
    movelist_t list;
    generate_moves(&list, game, black);
    bool chosen = false;
    for (int i = 0; i < list.count; i++) {
        move_t m = list.moves[i];
        if (!move_is_legal(&game->board, m)) continue;
        bool best_child = !chosen && m != nb6;
        chosen = chosen || best_child;
        make_move(game, m);
        tt_store(game->tt, game->board.hash_key, 5, best_child ? 1001 : 5001, BOUND_EXACT, 0);
        unmake_move(game);
    }
    ASSERT_TRUE(chosen);
    EXPECT_EQ(search(-MATE, MATE, 1), -500);
}

// At the horizon the score comes from the quiescence search; when a capture mates there
// (Rxe8#), the repeated node keeps the mate score whole, as every other node does.
TEST_F(SearchTest, QuiescenceMateAtARepeatedNodeIsNotHalved)
{
    const char* const fen = "n3r2k/6pp/8/8/8/8/8/K3R3 w - - 0 1";
    ASSERT_TRUE(start(new_chess_game, fen));
    ASSERT_EQ(search(-MATE, MATE, 0), MATE - 1) << "the capture mates";

    ASSERT_TRUE(play_move(game, A1, A2));
    ASSERT_TRUE(play_move(game, A8, B6));
    ASSERT_TRUE(play_move(game, A2, A1));
    ASSERT_TRUE(play_move(game, B6, A8));
    ASSERT_EQ(count_repetitions(game), 1);
    clear_table();
    EXPECT_EQ(search(-MATE, MATE, 0), MATE - 1);
    EXPECT_EQ(search(-MATE, MATE, 1), MATE - 1);
}

TEST_F(SearchTest, PositionSeenTwiceBeforeIsADraw)
{
    ASSERT_TRUE(start(new_chess_game, CYCLE_FEN));
    for (int cycle = 0; cycle < 2; cycle++) {
        ASSERT_TRUE(play_move(game, A1, A2));
        ASSERT_TRUE(play_move(game, A8, B6));
        ASSERT_TRUE(play_move(game, A2, A1));
        ASSERT_TRUE(play_move(game, B6, A8));
    }
    ASSERT_EQ(count_repetitions(game), 2);
    EXPECT_TRUE(is_draw(game));
    EXPECT_EQ(search(-MATE, MATE, 3), 0) << "even with a mate on the board";
    EXPECT_EQ(game->nodes_visited, 0u);
}

// Repetition by the full position: the same key (pieces, holdings, side to move), the same
// castling and gating rights that still matter, and the same en-passant capture. The quick
// test of the search compares keys only. Each line ends in a position whose earlier
// occurrences are counted both ways; the claim comes at a full count of 2. Fairy-Stockfish
// agrees on the castling and en-passant lines; like XBoard it takes an en-passant capture
// that would expose the king as a right (so does the engine: its claim must never come
// first), and it leaves the gating rights out of its position key.
struct repetition_case_t {
    const char* note;
    game_factory_t factory;
    const char* fen;  // null: the variant's start
    const char* moves;
    int by_key, full;
};

const char* const CASTLING_FEN = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
const char* const EP_FIRST_FEN = "4k3/8/8/8/4p3/8/3P4/4K1N1 w - - 0 1";
const char* const EP_PINNED_FEN = "8/8/8/8/k3p2R/8/3P4/4K1N1 w - - 0 1";
const char* const SEIRAWAN_ROOKS_FEN = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R[EHeh] w KQkq - 0 1";

const repetition_case_t repetition_cases[] = {
    {"RightsLostByRookMoves", new_chess_game, CASTLING_FEN,
     "h1g1 h8g8 g1h1 g8h8 a1b1 a8b8 b1a1 b8a8 e1f1 e8f8 f1e1 f8e8", 3, 1},
    {"RightsLostThenAThirdTime", new_chess_game, CASTLING_FEN,
     "h1g1 h8g8 g1h1 g8h8 a1b1 a8b8 b1a1 b8a8 e1f1 e8f8 f1e1 f8e8 e1f1 e8f8 f1e1 f8e8", 4, 2},
    // Once the kings have moved the rooks' rights no longer matter.
    {"RookMovesAfterTheKingMoved", new_chess_game, CASTLING_FEN,
     "e1f1 e8f8 f1e1 f8e8 h1g1 h8g8 g1h1 g8h8 h1g1 h8g8 g1h1 g8h8", 3, 2},
    {"EnPassantOnlyTheFirstTime", new_chess_game, EP_FIRST_FEN, "d2d4 e8d8 g1f3 d8e8 f3g1 e8d8 g1f3 d8e8 f3g1", 2,
     1},
    {"EnPassantGoneThenAThirdTime", new_chess_game, EP_FIRST_FEN,
     "d2d4 e8d8 g1f3 d8e8 f3g1 e8d8 g1f3 d8e8 f3g1 e8d8 g1f3 d8e8 f3g1", 3, 2},
    {"EnPassantThatExposesTheKingIsARight", new_chess_game, EP_PINNED_FEN,
     "d2d4 a4a5 g1f3 a5a4 f3g1 a4a5 g1f3 a5a4 f3g1", 2, 1},
    {"TrueThreefold", new_chess_game, nullptr, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", 2, 2},
    {"GatingRightsLost", new_seirawan_game, nullptr, "b1c3 b8c6 c3b1 c6b8 b1c3 b8c6 c3b1 c6b8", 2, 1},
    {"GatingRightsLostThenAThirdTime", new_seirawan_game, nullptr,
     "b1c3 b8c6 c3b1 c6b8 b1c3 b8c6 c3b1 c6b8 b1c3 b8c6 c3b1 c6b8", 3, 2},
    {"SeirawanCastlingAndGatingLost", new_seirawan_game, SEIRAWAN_ROOKS_FEN,
     "h1g1 h8g8 g1h1 g8h8 h1g1 h8g8 g1h1 g8h8 h1g1 h8g8 g1h1 g8h8", 3, 2},
};

class RepetitionTest : public SearchTest, public ::testing::WithParamInterface<repetition_case_t> {};

TEST_P(RepetitionTest, CountsByKeyAndByTheFullPosition)
{
    const repetition_case_t& c = GetParam();
    ASSERT_TRUE(start(c.factory, c.fen));
    std::istringstream moves(c.moves);
    for (std::string m; moves >> m;)
        ASSERT_TRUE(play_move(game, sq(m.c_str()), sq(m.c_str() + 2))) << m;
    EXPECT_EQ(count_repetitions(game), c.by_key);
    EXPECT_EQ(count_position_repetitions(game), c.full);
}

INSTANTIATE_TEST_SUITE_P(Lines, RepetitionTest, ::testing::ValuesIn(repetition_cases), note_name());

// ---------------------------------------------------------------------------
// Transposition table in alpha_beta

struct table_case_t {
    const char* note;
    int bound;
    int score;
    int extra_depth;  // entry depth minus the requested depth
    int fifty;
    bool cut;
};

void PrintTo(const table_case_t& c, std::ostream* os) { *os << c.note; }

class TableCutTest : public SearchTest, public ::testing::WithParamInterface<table_case_t> {};

// Window (-100, 100), depth 2; the entry's move is Kd1.
TEST_P(TableCutTest, CutOnlyWithGreaterDepthAndAFittingBound)
{
    const table_case_t& c = GetParam();
    std::string fen = "4k3/8/8/3n4/4P3/8/8/4K3 w - - " + std::to_string(c.fifty) + " 1";
    ASSERT_TRUE(start(new_chess_game, fen.c_str()));
    const move_t kd1 = generated_move(game, E1, D1);
    ASSERT_NE(kd1, 0u);
    tt_store(game->tt, game->board.hash_key, 2 + c.extra_depth, c.score, c.bound, kd1);
    int v = search(-100, 100, 2);
    EXPECT_GE(game->tt_hits, 1);
    if (c.cut) {
        EXPECT_EQ(v, c.score);
        EXPECT_EQ(game->nodes_visited, 0u);
        EXPECT_EQ(game->pv_from_table[1], 1);
        if (c.bound == BOUND_EXACT) {
            EXPECT_EQ(game->pv_len[1], 2);
            EXPECT_EQ(game->pv[1][1], kd1);
        } else {
            EXPECT_EQ(game->pv_len[1], 1);
        }
    } else {
        EXPECT_GT(game->nodes_visited, 0u);
    }
}

const table_case_t table_cases[] = {
    {"ExactDeeper", BOUND_EXACT, 1234, 1, 0, true},      {"ExactEqualDepth", BOUND_EXACT, 1234, 0, 0, false},
    {"ExactShallower", BOUND_EXACT, 1234, -1, 0, false}, {"ExactFifty79", BOUND_EXACT, 1234, 1, 79, true},
    {"ExactFifty80", BOUND_EXACT, 1234, 1, 80, false},   {"UpperBelowAlpha", BOUND_UPPER, -200, 1, 0, true},
    {"UpperAtAlpha", BOUND_UPPER, -100, 1, 0, true},     {"UpperAboveAlpha", BOUND_UPPER, -99, 1, 0, false},
    {"UpperEqualDepth", BOUND_UPPER, -200, 0, 0, false}, {"LowerAtBeta", BOUND_LOWER, 100, 1, 0, true},
    {"LowerBelowBeta", BOUND_LOWER, 99, 1, 0, false},    {"LowerEqualDepth", BOUND_LOWER, 200, 0, 0, false},
    {"LowerFifty80", BOUND_LOWER, 200, 1, 80, false},
};

INSTANTIATE_TEST_SUITE_P(Entries, TableCutTest, ::testing::ValuesIn(table_cases), note_name());

struct hash_move_case_t {
    const char* note;
    int bound;  // 0: no entry
    int extra_depth;
    bool tried_first;
};

void PrintTo(const hash_move_case_t& c, std::ostream* os) { *os << c.note; }

class HashMoveTest : public SearchTest, public ::testing::WithParamInterface<hash_move_case_t> {};

// The quiet Kd1 is stored with a score that allows no cut-off. A node limit of one stops
// the search in the child of the first move taken, whose line the root then holds.
TEST_P(HashMoveTest, UpperBoundsNeverSupplyTheMove)
{
    const hash_move_case_t& c = GetParam();
    ASSERT_TRUE(start(new_chess_game, "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1"));
    const move_t kd1 = generated_move(game, E1, D1), capture = generated_move(game, E4, D5);
    ASSERT_NE(kd1, 0u);
    ASSERT_NE(capture, 0u);
    if (c.bound) tt_store(game->tt, game->board.hash_key, 2 + c.extra_depth, 0, c.bound, kd1);
    game->node_limit = 1;
    search(-MATE, MATE, 2);
    ASSERT_TRUE(game->search_aborted);
    ASSERT_GE(game->pv_len[1], 2);
    EXPECT_EQ(game->pv[1][1], c.tried_first ? kd1 : capture);
}

const hash_move_case_t hash_move_cases[] = {
    {"NoEntry", 0, 0, false},
    {"ExactEqualDepth", BOUND_EXACT, 0, true},
    {"LowerEqualDepth", BOUND_LOWER, 0, true},
    {"LowerDeeperNoCut", BOUND_LOWER, 1, true},
    {"UpperEqualDepth", BOUND_UPPER, 0, false},
    {"UpperDeeperNoCut", BOUND_UPPER, 1, false},
    {"UpperShallower", BOUND_UPPER, -1, false},
};

INSTANTIATE_TEST_SUITE_P(Entries, HashMoveTest, ::testing::ValuesIn(hash_move_cases), note_name());

TEST_F(SearchTest, EqualDepthEntrySearchesAndStoresTheRealScore)
{
    ASSERT_TRUE(start(new_chess_game, "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1"));
    const uint64_t key = game->board.hash_key;
    const move_t kd1 = generated_move(game, E1, D1);
    tt_store(game->tt, key, 2, 1234, BOUND_EXACT, kd1);
    int v = search(-MATE, MATE, 2);
    EXPECT_NE(v, 1234);
    EXPECT_GT(game->nodes_visited, 0u);
    const tt_entry_t* e = table_entry(game->tt, key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->score, v) << "the last store wins";
    EXPECT_EQ(e->bound, BOUND_EXACT);
    EXPECT_EQ(e->depth, 2);
}

// ---------------------------------------------------------------------------
// Mate scores and positions without a move

// White mates with Rc8; with Black to move both pawn moves allow it.
const char* const RC8_MATE_WHITE = "k7/P6p/1K6/8/8/8/8/2R5 w - - 0 1";
const char* const RC8_MATE_BLACK = "k7/P6p/1K6/8/8/8/8/2R5 b - - 0 1";

TEST_F(SearchTest, WinningMateScoreIsStoredRelativeToTheNode)
{
    ASSERT_TRUE(start(new_chess_game, RC8_MATE_WHITE));
    const uint64_t key = game->board.hash_key;
    const move_t rc8 = generated_move(game, C1, C8);
    EXPECT_EQ(search(-MATE, MATE, 1, 3), MATE - 4);
    const tt_entry_t* e = table_entry(game->tt, key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->score, MATE - 1) << "mate one ply from the node";
    EXPECT_EQ(e->bound, BOUND_LOWER);
    EXPECT_EQ(e->depth, 1);
    EXPECT_EQ(e->move, rc8);
    EXPECT_EQ(game->mate_killer[3], rc8);

    // Probed two plies deeper: a cut-off with the score of a mate at ply 6.
    EXPECT_EQ(search(-MATE, MATE, 0, 5), MATE - 6);
    EXPECT_EQ(game->nodes_visited, 0u);
    EXPECT_EQ(game->tt_hits, 1);
}

TEST_F(SearchTest, LosingMateScoreIsStoredRelativeToTheNode)
{
    ASSERT_TRUE(start(new_chess_game, RC8_MATE_BLACK));
    const uint64_t key = game->board.hash_key;
    EXPECT_EQ(search(-MATE, MATE, 2, 3), 5 - MATE);
    const tt_entry_t* e = table_entry(game->tt, key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->score, 2 - MATE) << "mated two plies from the node";
    EXPECT_EQ(e->bound, BOUND_EXACT);
    EXPECT_EQ(e->depth, 2);

    EXPECT_EQ(search(-MATE, MATE, 1, 5), 7 - MATE);
    EXPECT_EQ(game->nodes_visited, 0u);
}

TEST_F(SearchTest, StoredMateScoreIsReadRelativeToTheProbingNode)
{
    // What a node at ply 3 scoring -15997 stores, read at ply 5.
    ASSERT_TRUE(start(new_chess_game, nullptr));
    tt_store(game->tt, game->board.hash_key, 5, -MATE, BOUND_EXACT, 0);
    EXPECT_EQ(search(-MATE, MATE, 1, 5), -15995);
    EXPECT_EQ(game->nodes_visited, 0u);
    EXPECT_EQ(game->pv_from_table[6], 1);

    tt_store(game->tt, game->board.hash_key, 5, MATE - 1, BOUND_EXACT, 0);
    EXPECT_EQ(search(-MATE, MATE, 1, 5), MATE - 6);
}

struct no_move_case_t {
    const char* note;
    const char* fen;
    int ply;
    int depth;
    int expected;
};

void PrintTo(const no_move_case_t& c, std::ostream* os) { *os << c.note; }

class NoMoveTest : public SearchTest, public ::testing::WithParamInterface<no_move_case_t> {};

TEST_P(NoMoveTest, ScoreWithoutATableStore)
{
    const no_move_case_t& c = GetParam();
    ASSERT_TRUE(start(new_chess_game, c.fen));
    EXPECT_EQ(search(-MATE, MATE, c.depth, c.ply), c.expected);
    EXPECT_EQ(table_entry(game->tt, game->board.hash_key), nullptr);
    EXPECT_EQ(game->moves_searched, 0u);
}

const no_move_case_t no_move_cases[] = {
    {"MatedAtPly0", "4R1k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 0, 1, -MATE},
    {"MatedAtPly3", "4R1k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 3, 1, 3 - MATE},
    {"MatedAtHorizon", "4R1k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 2, 0, 2 - MATE},
    // Every generated king move is illegal.
    {"StalemateDepth1", "k7/P7/1K6/8/8/8/8/8 b - - 0 1", 0, 1, 0},
    {"StalemateDepth3", "k7/P7/1K6/8/8/8/8/8 b - - 0 1", 2, 3, 0},
    // Nothing is generated at all.
    {"NothingToMove", "8/8/8/8/8/p7/P7/K7 b - - 0 1", 0, 2, 0},
};

INSTANTIATE_TEST_SUITE_P(Positions, NoMoveTest, ::testing::ValuesIn(no_move_cases), note_name());

// ---------------------------------------------------------------------------
// Futility pruning and reductions

struct futility_case_t {
    int depth;
    int alpha_above_eval;
    int searched;  // moves searched; 0: all legal moves
};

void PrintTo(const futility_case_t& c, std::ostream* os)
{
    *os << "depth " << c.depth << ", alpha eval + " << c.alpha_above_eval;
}

class FutilityTest : public SearchTest, public ::testing::WithParamInterface<futility_case_t> {};

// At a fifty-move entry of 101 every quiet child is a draw at once, so each root move
// searched costs exactly one counted move and nothing else. No root move can raise alpha,
// which stays far above the draw score. No quiet move here loses material, and none is a
// killer: what is skipped is skipped by futility (all after the first, when alpha is at
// least 100 + 80 * depth above the static score) or by the move count (after 3 + depth^2
// moves, the node counting as improving).
TEST_P(FutilityTest, QuietMovesArePrunedBelowTheMarginAndAfterTheMoveCount)
{
    const futility_case_t& c = GetParam();
    ASSERT_TRUE(start(new_chess_game, "7k/8/8/8/3R4/5N2/8/K7 w - - 101 1"));
    const int legal = legal_move_count(game);
    ASSERT_EQ(legal, 24);
    // The fifty-move damping takes the evaluation to 0 at 101; it must not be below the
    // draw score of the children.
    const int eval = evaluate(game, white);
    ASSERT_GE(eval, 0);
    const int alpha = eval + c.alpha_above_eval;
    // A shallow entry that cuts nothing gives the node a hash move, so that the node is
    // searched to its full depth (a node without one loses a ply).
    tt_store(game->tt, game->board.hash_key, 0, -MATE_RANGE, BOUND_LOWER, generated_move(game, A1, A2));
    int v = search(alpha, alpha + 1000, c.depth);
    EXPECT_LE(v, alpha);
    EXPECT_EQ(game->moves_searched, static_cast<uint64_t>(c.searched ? c.searched : legal));
}

const futility_case_t futility_cases[] = {
    {5, 499, 0}, {5, 500, 1}, {6, 579, 0}, {6, 580, 1}, {8, 740, 1}, {9, 5000, 0},
    {1, 0, 4},   {2, 0, 7},   {3, 0, 12},  {4, 0, 19},
};

INSTANTIATE_TEST_SUITE_P(Margins, FutilityTest, ::testing::ValuesIn(futility_cases),
                         [](const ::testing::TestParamInfo<futility_case_t>& p) {
                             return "Depth" + std::to_string(p.param.depth) + "Plus" +
                                    std::to_string(p.param.alpha_above_eval);
                         });

// Quiet moves whose history is below -4000 per ply are pruned to depth 4, after the first
// move: the same node as above, every quiet move but the hash move given a history near the
// table's limit. At depth 5 every move is searched again (the move count allows them all).
TEST_F(SearchTest, QuietMovesWithABadHistoryArePrunedToDepth4)
{
    for (int depth : {1, 4, 5}) {
        SCOPED_TRACE(depth);
        ASSERT_TRUE(start(new_chess_game, "7k/8/8/8/3R4/5N2/8/K7 w - - 101 1"));
        const move_t first = generated_move(game, A1, A2);
        movelist_t list;
        generate_legal_moves(&list, game, white);
        ASSERT_EQ(list.count, 24);
        for (int i = 0; i < list.count; i++) {
            if (list.moves[i] == first) continue;
            for (int k = 0; k < 40; k++) update_history(game, list.moves[i], -2000);
            ASSERT_LT(quiet_history(game, list.moves[i]), -4000 * 4);
        }
        tt_store(game->tt, game->board.hash_key, 0, -MATE_RANGE, BOUND_LOWER, first);
        const int alpha = evaluate(game, white);
        int v = search(alpha, alpha + 1000, depth);
        EXPECT_LE(v, alpha);
        EXPECT_EQ(game->moves_searched, depth <= 4 ? 1u : 24u);
    }
}

// A singular-extension search leaves the hash move out. Where it is the only legal move, the
// search without it fails low instead of calling the position mate or stalemate,
// and what it found is not stored under the position's key.
TEST_F(SearchTest, SearchWithoutTheOnlyMoveFailsLowAndStoresNothing)
{
    ASSERT_TRUE(start(new_chess_game, "k7/8/1K6/8/8/8/8/1R6 b - - 0 1"));
    ASSERT_EQ(legal_move_count(game), 1);
    const move_t kb8 = generated_move(game, A8, B8);
    ASSERT_NE(kb8, 0u);
    for (int depth : {1, 3, 6}) {
        clear_table();
        game->excluded_move[2] = kb8;
        const int v = search(-300, -299, depth, 2);
        EXPECT_LE(v, -300) << "not a stalemate at depth " << depth;
        EXPECT_GT(v, -MATE_RANGE) << "not a mate at depth " << depth;
        game->excluded_move[2] = 0;
        EXPECT_EQ(table_entry(game->tt, game->board.hash_key), nullptr) << depth;
        EXPECT_GT(search(-300, -299, depth, 2), -MATE_RANGE) << "with the move the position is no mate";
    }
}

class ReductionTest : public SearchTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

// With only knights and kings no position after one white move recurs elsewhere in the
// tree, so the table entry of the child of the first root move keeps the depth it was
// searched with. The first move is searched to the full depth, however quiet, less the ply
// that a node without a hash move loses from depth 4 (the root's and, from depth 4, the
// child's own: the child stores the depth it searched).
TEST_P(ReductionTest, FirstMoveIsNotReduced)
{
    const int depth = GetParam().first, stored = GetParam().second;
    ASSERT_TRUE(start(new_chess_game, "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1"));
    movelist_t list;
    generate_moves(&list, game, white);
    score_moves(game, &list, 0, 0);
    const move_t first = pick_next_move(&list);
    ASSERT_LE(list.score[0], 999);
    ASSERT_NE(move_mover_type(first), KING);

    search(-MATE, MATE, depth);
    make_move(game, first);
    const tt_entry_t* e = table_entry(game->tt, game->board.hash_key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->depth, stored);
    unmake_move(game);
}

INSTANTIATE_TEST_SUITE_P(Depths, ReductionTest,
                         ::testing::Values(std::pair{2, 1}, std::pair{3, 2}, std::pair{4, 2}, std::pair{6, 3}));

// The reduction (in 1/1024 ply) grows with the depth and with the move number; the search
// itself never reduces the first move and keeps at least one ply of every reduced one.
TEST(LateMoveReductionTest, GrowsWithDepthAndMoveNumber)
{
    for (int d = 1; d < 40; d++) {
        EXPECT_LE(late_move_reduction(d, 1), late_move_reduction(d, 2)) << d;
        for (int m = 2; m < 60; m++) {
            EXPECT_LE(late_move_reduction(d, m - 1), late_move_reduction(d, m)) << d << " " << m;
            EXPECT_LE(late_move_reduction(d - 1 > 0 ? d - 1 : 1, m), late_move_reduction(d, m)) << d << " " << m;
        }
    }
    EXPECT_GT(late_move_reduction(20, 40), 3 * 1024) << "deep late moves lose several plies";
    EXPECT_GE(late_move_reduction(200, 500), late_move_reduction(63, 63)) << "indexes past the table are clamped";
}

// ---------------------------------------------------------------------------
// Quiescence search

TEST_F(SearchTest, QuiescenceStandPatAtBetaReturnsWithoutMoves)
{
    ASSERT_TRUE(start(new_chess_game, "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1"));
    const int eval = evaluate(game, white);
    reset_counters(game);
    EXPECT_EQ(quiescence(game, eval - 10, eval, 0, 0), eval);
    EXPECT_EQ(game->moves_searched, 0u);
    EXPECT_EQ(game->nodes_visited, 1u);

    reset_counters(game);
    EXPECT_GT(quiescence(game, eval - 10, eval + 1, 0, 0), eval) << "exd5 is searched";
    EXPECT_EQ(game->moves_searched, 1u);
}

TEST_F(SearchTest, QuiescenceStandPatReplacesAlpha)
{
    ASSERT_TRUE(start(new_chess_game, "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1"));
    const int eval = evaluate(game, white);
    reset_counters(game);
    const int wide = quiescence(game, -MATE, MATE, 0, 0);
    ASSERT_GT(wide, eval);
    // Called with alpha above the best line, the node still reports that line's value.
    reset_counters(game);
    EXPECT_EQ(quiescence(game, wide + 100, wide + 200, 0, 0), wide);
    EXPECT_EQ(game->moves_searched, 1u);
    // Called with alpha below the stand pat, the stand pat is the floor.
    ASSERT_TRUE(start(new_chess_game, "4k3/8/8/8/8/8/8/4K2R w - - 0 1"));
    const int quiet = evaluate(game, white);
    reset_counters(game);
    EXPECT_EQ(quiescence(game, -MATE, MATE, 0, 0), quiet);
}

// The table in the quiescence search: an entry (of any depth) whose bound settles a null
// window ends the node before its stand pat; a full window, as in a principal variation, is
// always searched.
TEST_F(SearchTest, QuiescenceTableEntryCutsOnlyANullWindowItSettles)
{
    struct entry_case_t {
        const char* note;
        int bound, score, alpha, beta;
        bool cut;
    };
    const entry_case_t cases[] = {
        {"LowerAtBeta", BOUND_LOWER, 101, 100, 101, true},   {"LowerBelowBeta", BOUND_LOWER, 100, 100, 101, false},
        {"UpperAtAlpha", BOUND_UPPER, 100, 100, 101, true},  {"UpperAboveAlpha", BOUND_UPPER, 101, 100, 101, false},
        {"Exact", BOUND_EXACT, 555, 100, 101, true},          {"ExactFullWindow", BOUND_EXACT, 555, -MATE, MATE, false},
    };
    for (const entry_case_t& c : cases) {
        SCOPED_TRACE(c.note);
        ASSERT_TRUE(start(new_chess_game, "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1"));  // exd5 wins a knight
        clear_table();
        tt_store(game->tt, game->board.hash_key, 0, c.score, c.bound, 0);
        reset_counters(game);
        const int v = quiescence(game, c.alpha, c.beta, 0, 0);
        if (c.cut) {
            EXPECT_EQ(v, c.score);
            EXPECT_EQ(game->nodes_visited, 0u);
            EXPECT_EQ(game->moves_searched, 0u);
        } else {
            EXPECT_GT(game->moves_searched, 0u);
        }
    }
}

// The stand pat of the quiescence search: the static score moved by the correction histories
// of the pawn structure and of the piece placement (here the same correction in every slot
// of each), and the table's score in its place where the bound shows it is the better
// estimate; a bound on the wrong side leaves the static score.
TEST_F(SearchTest, QuiescenceStandPatIsTheCorrectedScoreOrTheTablesBetterOne)
{
    struct stand_pat_case_t {
        const char* note;
        int pawns;     // centipawns, the pawn structure's correction
        int pieces;    // centipawns, the piece placement's correction
        int bound;     // 0: no entry
        int above;     // the entry's score less the corrected static score
        int expected;  // the result less the plain static score
    };
    const stand_pat_case_t cases[] = {
        {"Plain", 0, 0, 0, 0, 0},
        {"Corrected", 40, 0, 0, 0, 40},
        {"CorrectedByThePieces", 0, -25, 0, 0, -25},
        {"CorrectedByBoth", 40, 15, 0, 0, 55},
        {"LowerAbove", 0, 0, BOUND_LOWER, 300, 300},
        {"LowerBelow", 20, 0, BOUND_LOWER, -300, 20},
        {"UpperBelow", 0, 0, BOUND_UPPER, -300, -300},
        {"UpperAbove", -20, 0, BOUND_UPPER, 300, -20},
        {"Exact", 10, 0, BOUND_EXACT, -55, -45},
    };
    for (const stand_pat_case_t& c : cases) {
        SCOPED_TRACE(c.note);
        ASSERT_TRUE(start(new_chess_game, "4k3/8/8/8/8/8/8/4K2R w - - 0 1"));  // nothing to capture
        clear_table();
        for (int32_t& e : game->correction[white]) e = c.pawns * CORRECTION_GRAIN;
        for (int32_t& e : game->piece_correction[white]) e = c.pieces * CORRECTION_GRAIN;
        const int eval = evaluate(game, white);
        if (c.bound) tt_store(game->tt, game->board.hash_key, 0, eval + c.pawns + c.pieces + c.above, c.bound, 0);
        reset_counters(game);
        EXPECT_EQ(quiescence(game, -MATE, MATE, 0, 0), eval + c.expected);
    }
}

// A node takes its static score from the table's entry when the entry has one, and stores
// the one it computed; not while the fifty-move count shrinks the score (the key does not
// hold the count, so an entry may come from the same position at another count).
TEST_F(SearchTest, StaticScoreComesFromTheTableAndGoesIntoIt)
{
    struct table_eval_case_t {
        const char* note;
        const char* fen;
        bool shared;  // the table's static score is used and stored
    };
    const table_eval_case_t cases[] = {
        {"Shared", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", true},
        {"ShrinkingTowardsTheFiftyMoveDraw", "4k3/8/8/8/8/8/8/4K2R w - - 90 1", false},
    };
    for (const table_eval_case_t& c : cases) {
        SCOPED_TRACE(c.note);
        // A quiet position: the quiescence search returns its stand pat. The entry's upper
        // bound lies far above the static score, so it neither ends the node nor replaces it.
        ASSERT_TRUE(start(new_chess_game, c.fen));
        clear_table();
        const int eval = evaluate(game, white);
        tt_store(game->tt, game->board.hash_key, 0, 3000, BOUND_UPPER, 0, eval + 77);
        reset_counters(game);
        EXPECT_EQ(quiescence(game, -MATE, MATE, 0, 0), c.shared ? eval + 77 : eval);
        // A node without an entry stores the static score it computed.
        clear_table();
        reset_counters(game);
        alpha_beta(game, -MATE, MATE, 1, 0);
        tt_entry_t found;
        const tt_entry_t* entry = tt_probe(game->tt, game->board.hash_key, &found);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->eval, c.shared ? eval : EVAL_NONE);
    }
}

struct quiescence_case_t {
    const char* note;
    game_factory_t factory;
    const char* fen;
    bool searches;
};

void PrintTo(const quiescence_case_t& c, std::ostream* os) { *os << c.note; }

class QuiescenceMovesTest : public SearchTest, public ::testing::WithParamInterface<quiescence_case_t> {};

TEST_P(QuiescenceMovesTest, WhichMovesAreSearched)
{
    const quiescence_case_t& c = GetParam();
    ASSERT_TRUE(start(c.factory, c.fen));
    const board_t before = game->board;
    reset_counters(game);
    quiescence(game, -MATE, MATE, 0, 0);
    EXPECT_EQ(board_difference(before, game->board), "");
    if (c.searches) {
        EXPECT_GT(game->moves_searched, 0u);
    } else {
        EXPECT_EQ(game->moves_searched, 0u);
    }
}

const quiescence_case_t quiescence_cases[] = {
    // Rxb2 loses the rook to cxb2; in check it is the only evasion.
    {"LosingCaptureSkipped", new_chess_game, "7k/8/8/8/8/2p5/Pp6/1R5K w - - 0 1", false},
    {"LosingCaptureInCheck", new_chess_game, "7k/8/8/8/8/2p5/Pp6/KR6 w - - 0 1", true},
    {"WinningCapture", new_chess_game, "7k/8/8/8/8/8/Pp6/1R5K w - - 0 1", true},
    {"EvenCaptureSkipped", new_chess_game, "r2q3k/8/8/8/8/8/R7/7K w - - 0 1", false},
    {"PromotionPush", new_chess_game, "4k3/P7/8/8/8/8/8/4K3 w - - 0 1", true},
    {"EnPassantNotSearched", new_chess_game, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", false},
    {"CastlingNotSearched", new_chess_game, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", false},
    {"QuietMovesNotSearched", new_chess_game, "4k3/8/8/8/3N4/8/8/R3K3 w - - 0 1", false},
    {"GatingCapture", new_seirawan_game, "4k3/8/6p1/7p/8/8/8/3QK3[E] w D - 0 1", true},
    {"HoplitePromotionPush", new_spartan_game, "7K/8/8/8/8/8/1h6/7k b - - 0 1", true},
};

INSTANTIATE_TEST_SUITE_P(Positions, QuiescenceMovesTest, ::testing::ValuesIn(quiescence_cases), note_name());

TEST_F(SearchTest, QuiescenceInCheckWithoutEvasionReturnsAlpha)
{
    ASSERT_TRUE(start(new_chess_game, "4R1k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"));
    reset_counters(game);
    EXPECT_EQ(quiescence(game, -123, 456, 0, 0), -123);
    EXPECT_EQ(game->nodes_visited, 0u) << "a node in check is not counted";
}

// Nxd3 (the pinned knight takes the queen) is taken first and found illegal; Rxe8 mates,
// and the child in check without evasions returns the alpha it was given. Searched with
// the null window the mate is worth the stand pat plus one; with the full window it would
// come back as beta.
TEST_F(SearchTest, QuiescenceMoveAfterASkippedFirstMoveGetsTheNullWindow)
{
    ASSERT_TRUE(start(new_chess_game, "4n2k/6pp/8/8/8/2bq4/1N6/K3R3 w - - 0 1"));
    const int eval = evaluate(game, white);
    ASSERT_LT(eval, 5000);
    reset_counters(game);
    EXPECT_EQ(quiescence(game, -5000, 5000, 0, 0), eval + 1);
    EXPECT_EQ(game->moves_searched, 1u);
    ASSERT_GE(game->pv_len[1], 2);
    EXPECT_EQ(game->pv[1][1], generated_move(game, E1, E8));
}

// ---------------------------------------------------------------------------
// The ends of the per-ply tables

TEST_F(SearchTest, LastRowsReturnTheStaticEvaluation)
{
    ASSERT_TRUE(start(new_chess_game, "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4"));
    const int eval = evaluate(game, white);
    EXPECT_EQ(search(-MATE, MATE, 3, 78), eval);
    EXPECT_EQ(game->nodes_visited, 0u);
    reset_counters(game);
    EXPECT_EQ(quiescence(game, -MATE, MATE, -5, 78), eval);
    EXPECT_EQ(game->nodes_visited, 0u);

    search(-MATE, MATE, 1, 77);
    EXPECT_GT(game->nodes_visited, 0u);
}

TEST_F(SearchTest, SearchNearTheLastRowsStaysInsideTheTables)
{
    // Checks and captures on both sides, searched from ply 74 so that extensions and
    // quiescence plies run into the end of the tables.
    ASSERT_TRUE(start(new_chess_game, "r1b1k2r/ppp2ppp/2n5/3qp3/1b1P4/2N1BQ2/PPP2PPP/R3KBNR w KQkq - 0 8"));
    const board_t before = game->board;
    search(-MATE, MATE, 6, 74);
    EXPECT_EQ(board_difference(before, game->board), "");
    EXPECT_EQ(game->ply, 0u);
    for (int r = 0; r < MAX_PLY; r++) {
        EXPECT_GE(game->pv_len[r], 0) << r;
        EXPECT_LE(game->pv_len[r], MAX_PLY) << r;
    }
}

// ---------------------------------------------------------------------------
// Move ordering

enum killer_slot_e { NO_KILLER, PRIMARY, SECONDARY, PRIMARY_TWO_BACK, SECONDARY_TWO_BACK };

struct order_case_t {
    const char* note;
    game_factory_t factory;
    const char* fen;
    int from, to, put_type;
    int ply;
    bool hash, mate_killer;
    killer_slot_e killer;
    int32_t history;
    bool set_history;
    int32_t expected;
};

void PrintTo(const order_case_t& c, std::ostream* os) { *os << c.note; }

class OrderingTest : public SearchTest, public ::testing::WithParamInterface<order_case_t> {};

TEST_P(OrderingTest, ScoreOfTheMove)
{
    const order_case_t& c = GetParam();
    ASSERT_TRUE(start(c.factory, c.fen));
    const move_t m = generated_move(game, c.from, c.to, c.put_type);
    ASSERT_NE(m, 0u);
    switch (c.killer) {
        case NO_KILLER:
            break;
        case PRIMARY:
            game->killer_primary[c.ply] = m;
            break;
        case SECONDARY:
            game->killer_secondary[c.ply] = m;
            break;
        case PRIMARY_TWO_BACK:
            game->killer_primary[c.ply - 2] = m;
            break;
        case SECONDARY_TWO_BACK:
            game->killer_secondary[c.ply - 2] = m;
            break;
    }
    if (c.mate_killer) game->mate_killer[c.ply] = m;
    if (c.set_history) {
        unsigned mover = lift_record(m, 0);
        game->history[record_colour(mover) * 16 + record_type(mover)][move_destination(m)] = c.history;
    }
    movelist_t list;
    generate_moves(&list, game, game->board.side_to_move);
    score_moves(game, &list, c.hash ? m : 0, c.ply);
    int index = -1;
    for (int i = 0; i < list.count; i++)
        if (list.moves[i] == m) index = i;
    ASSERT_GE(index, 0);
    EXPECT_EQ(list.score[index], c.expected);
}

const char* const QXD5 = "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1";  // Qxd5 loses 850
const char* const EXD5 = "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1";   // exd5 wins a knight
const char* const KNIGHT_G1 = "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1";
const char* const PROMOTION = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1";

const order_case_t order_cases[] = {
    {"HashMoveLosingCapture", new_chess_game, QXD5, D1, D5, -1, 0, true, false, NO_KILLER, 0, false, 16000},
    {"LosingCapture", new_chess_game, QXD5, D1, D5, -1, 0, false, false, NO_KILLER, 0, false, -850},
    {"MateKiller", new_chess_game, QXD5, E1, F2, -1, 4, false, true, NO_KILLER, 0, false, 15900},
    {"MateKillerAndHashMove", new_chess_game, QXD5, E1, F2, -1, 4, true, true, NO_KILLER, 0, false, 16000},
    {"MateKillerLosingCapture", new_chess_game, QXD5, D1, D5, -1, 4, false, true, NO_KILLER, 0, false, 15900},
    {"PromotionQueen", new_chess_game, PROMOTION, A7, A8, QUEEN, 0, false, false, NO_KILLER, 0, false, 2300},
    {"PromotionRook", new_chess_game, PROMOTION, A7, A8, ROOK, 0, false, false, NO_KILLER, 0, false, 1850},
    {"PromotionBishop", new_chess_game, PROMOTION, A7, A8, BISHOP, 0, false, false, NO_KILLER, 0, false, 1700},
    {"PromotionKnight", new_chess_game, PROMOTION, A7, A8, KNIGHT, 0, false, false, NO_KILLER, 0, false, 1650},
    {"PromotionAsKiller", new_chess_game, PROMOTION, A7, A8, KNIGHT, 2, false, false, PRIMARY, 0, false, 1650},
    {"CapturePromotionKnight", new_chess_game, "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", A7, B8, KNIGHT, 0, false, false,
     NO_KILLER, 0, false, 1650},
    {"CapturePromotionQueenTakesRook", new_chess_game, "1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", A7, B8, QUEEN, 0, false,
     false, NO_KILLER, 0, false, 2300},
    // Taking a queen and becoming one is a promotion too (the mover's type changes).
    {"CapturePromotionQueenTakesQueen", new_chess_game, "1q2k3/P7/8/8/8/8/8/4K3 w - - 0 1", A7, B8, QUEEN, 0, false,
     false, NO_KILLER, 0, false, 2300},
    {"WinningCapture", new_chess_game, EXD5, E4, D5, -1, 0, false, false, NO_KILLER, 0, false, 1600},
    {"EvenCapture", new_chess_game, "r2q3k/8/8/8/8/8/R7/7K w - - 0 1", A2, A8, -1, 0, false, false, NO_KILLER, 0, false, 0},
    {"WinningCaptureAsKiller", new_chess_game, EXD5, E4, D5, -1, 2, false, false, PRIMARY, 0, false, 1600},
    {"LosingCaptureAsKiller", new_chess_game, QXD5, D1, D5, -1, 2, false, false, PRIMARY, 0, false, -850},
    {"KillerPrimary", new_chess_game, KNIGHT_G1, G1, F3, -1, 2, false, false, PRIMARY, 0, false, 1300},
    {"KillerSecondary", new_chess_game, KNIGHT_G1, G1, F3, -1, 2, false, false, SECONDARY, 0, false, 1290},
    {"KillerPrimaryTwoBackAtPly3", new_chess_game, KNIGHT_G1, G1, F3, -1, 3, false, false, PRIMARY_TWO_BACK, 0, false,
     1280},
    {"KillerSecondaryTwoBackAtPly3", new_chess_game, KNIGHT_G1, G1, F3, -1, 3, false, false, SECONDARY_TWO_BACK, 0, false,
     1270},
    {"KillerPrimaryTwoBackAtPly2", new_chess_game, KNIGHT_G1, G1, F3, -1, 2, false, false, PRIMARY_TWO_BACK, 0, false, -2},
    {"KillerSecondaryTwoBackAtPly2", new_chess_game, KNIGHT_G1, G1, F3, -1, 2, false, false, SECONDARY_TWO_BACK, 0, false,
     -2},
    {"KillerBeatsHistory", new_chess_game, KNIGHT_G1, G1, F3, -1, 2, false, false, SECONDARY, 8192, true, 1290},
    {"Castling", new_chess_game, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", E1, G1, -1, 0, false, false, NO_KILLER, 0, false, 500},
    {"CastlingAsKiller", new_chess_game, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", E1, G1, -1, 1, false, false, PRIMARY, 0, false,
     1300},
    {"CastlingBeatsHistory", new_chess_game, "4k3/8/8/8/8/8/8/4K2R w K - 0 1", E1, G1, -1, 1, false, false, NO_KILLER,
     8192, true, 500},
    {"PassedPawnRank4", new_chess_game, "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", E4, E5, -1, 0, false, false, NO_KILLER, 0, false,
     1030},
    {"PassedPawnDoubleStep", new_chess_game, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", E2, E4, -1, 0, false, false, NO_KILLER,
     0, false, 1010},
    {"PassedPawnEnemyPawnBehind", new_chess_game, "4k3/8/8/8/4P3/3p4/8/4K3 w - - 0 1", E4, E5, -1, 0, false, false,
     NO_KILLER, 0, false, 1030},
    {"PawnStoppableByPawn", new_chess_game, "4k3/8/3p4/8/4P3/8/8/4K3 w - - 0 1", E4, E5, -1, 0, false, false, NO_KILLER,
     0, false, -12},
    {"BlackPassedPawn", new_chess_game, "4k3/8/8/4p3/8/8/8/4K3 b - - 0 1", E5, E4, -1, 0, false, false, NO_KILLER, 0, false,
     1030},
    {"BlackPassedPawnRank7", new_chess_game, "4k3/4p3/8/8/8/8/8/4K3 b - - 0 1", E7, E6, -1, 0, false, false, NO_KILLER,
     0, false, 1010},
    {"PassedHoplite", new_spartan_game, "4k3/8/8/4h3/8/8/8/4K3 b - - 0 1", E5, D4, -1, 0, false, false, NO_KILLER, 0, false,
     1030},
    {"PassedBerolinaPawn", new_berolina_game, "4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", E4, F5, -1, 0, false, false, NO_KILLER,
     0, false, 1030},
    // A plain quiet move: minus the centre bonus of its origin (2 on g1), plus its history / 64.
    {"HistoryLimit", new_chess_game, KNIGHT_G1, G1, F3, -1, 0, false, false, NO_KILLER, 16384, true, 254},
    {"HistoryPositive", new_chess_game, KNIGHT_G1, G1, F3, -1, 0, false, false, NO_KILLER, 8192, true, 126},
    {"HistoryNegative", new_chess_game, KNIGHT_G1, G1, F3, -1, 0, false, false, NO_KILLER, -8192, true, -130},
    {"HistoryBelowOneStep", new_chess_game, KNIGHT_G1, G1, F3, -1, 0, false, false, NO_KILLER, 63, true, -2},
    {"HistoryOneStep", new_chess_game, KNIGHT_G1, G1, F3, -1, 0, false, false, NO_KILLER, 64, true, -1},
    {"HistoryNotUsedInCheck", new_chess_game, "4r1k1/8/8/8/8/8/8/4K1N1 w - - 0 1", G1, E2, -1, 0, false, false,
     NO_KILLER, 8192, true, -2},
    {"CentralityCorner", new_chess_game, "4k3/8/8/8/8/8/8/K7 w - - 0 1", A1, A2, -1, 0, false, false, NO_KILLER, 0, false,
     0},
    {"CentralityCentre", new_chess_game, "4k3/8/8/8/3N4/8/8/4K3 w - - 0 1", D4, F5, -1, 0, false, false, NO_KILLER, 0,
     0, -12},
};

INSTANTIATE_TEST_SUITE_P(Moves, OrderingTest, ::testing::ValuesIn(order_cases), note_name());

TEST(PickNextMoveTest, HighestScoreFirstTiesInArrayOrder)
{
    struct {
        std::vector<int32_t> scores;
        std::vector<int> taken;  // indexes of the original list, in the order returned
    } const cases[] = {
        {{5, 7, 7, 3, 7}, {1, 2, 4, 0, 3}},
        // The swap moves the first entry behind an equal one.
        {{5, 5, 7}, {2, 1, 0}},
        {{-3, -3, -3}, {0, 1, 2}},
        {{0}, {0}},
    };
    for (const auto& c : cases) {
        movelist_t list;
        list.count = static_cast<int>(c.scores.size());
        list.next = 0;
        for (int i = 0; i < list.count; i++) {
            list.moves[i] = static_cast<move_t>(100 + i);
            list.score[i] = c.scores[i];
        }
        for (size_t k = 0; k < c.taken.size(); k++) {
            move_t m = pick_next_move(&list);
            EXPECT_EQ(m, static_cast<move_t>(100 + c.taken[k])) << "pick " << k;
            EXPECT_EQ(list.score[list.next - 1], c.scores[c.taken[k]]) << "pick " << k;
            EXPECT_EQ(list.next, static_cast<int>(k + 1));
        }
        EXPECT_EQ(pick_next_move(&list), 0u) << "nothing left";
    }
    movelist_t empty;
    empty.count = empty.next = 0;
    EXPECT_EQ(pick_next_move(&empty), 0u);
}

// Quiet, capturing and promoting moves of one position.
const char* const MOVE_KINDS = "4k3/P7/8/3n4/4P3/8/8/4K1N1 w - - 0 1";

struct gravity_case_t {
    const char* note;
    int32_t before;
    int delta;
    int32_t after;
};

void PrintTo(const gravity_case_t& c, std::ostream* os) { *os << c.note; }

class HistoryGravityTest : public SearchTest, public ::testing::WithParamInterface<gravity_case_t> {};

// An entry moves by the delta less the share of it that it already holds, so it saturates at
// the limit instead of growing without bound; other entries stay as they were.
TEST_P(HistoryGravityTest, EntryMovesTowardTheLimitAndStaysWithinIt)
{
    const gravity_case_t& c = GetParam();
    ASSERT_TRUE(start(new_chess_game, MOVE_KINDS));
    const move_t nf3 = generated_move(game, G1, F3);
    const int row = white * 16 + KNIGHT;
    game->history[row][F3] = c.before;
    game->history[black * 16 + ROOK_KNIGHT][H8] = -3;
    update_history(game, nf3, c.delta);
    EXPECT_EQ(game->history[row][F3], c.after);
    EXPECT_LE(std::abs(game->history[row][F3]), HISTORY_LIMIT);
    EXPECT_EQ(game->history[black * 16 + ROOK_KNIGHT][H8], -3);
}

const gravity_case_t gravity_cases[] = {
    {"BonusFromZero", 0, 384, 384},
    {"MalusFromZero", 0, -384, -384},
    {"BonusNearTheLimit", 16000, 384, 16009},
    {"BonusAtTheLimit", 16384, 1500, 16384},
    {"MalusAtTheLowerLimit", -16384, -1500, -16384},
    {"MalusAgainstAGoodEntry", 8192, -2000, 5192},
};

INSTANTIATE_TEST_SUITE_P(Deltas, HistoryGravityTest, ::testing::ValuesIn(gravity_cases), note_name());

// After a move, a quiet move's history is its main entry plus the continuation entry of the
// move before it; a bonus moves both, and the refutation becomes the counter move.
TEST_F(SearchTest, ContinuationHistoryAndCounterMoveFollowThePreviousMove)
{
    ASSERT_TRUE(start(new_chess_game, "4k3/8/8/8/8/8/8/4K1N1 b - - 0 1"));
    const move_t kd7 = generated_move(game, E8, D7);
    make_move(game, kd7);
    const move_t nf3 = generated_move(game, G1, F3);
    EXPECT_EQ(quiet_history(game, nf3), 0);
    update_history(game, nf3, 500);
    store_counter_move(game, nf3);
    EXPECT_EQ(game->history[white * 16 + KNIGHT][F3], 500);
    EXPECT_EQ(game->continuation[piece_slot(kd7)][D7][piece_slot(nf3)][F3], 500);
    EXPECT_EQ(quiet_history(game, nf3), 1000);
    EXPECT_EQ(counter_move_of(game), nf3);
    movelist_t list;
    generate_moves(&list, game, white);
    score_moves(game, &list, 0, 1);
    for (int i = 0; i < list.count; i++) {
        if (list.moves[i] == nf3) {
            EXPECT_EQ(list.score[i], 1260) << "the counter move ranks just below the killers";
        }
    }
    unmake_move(game);
    EXPECT_EQ(counter_move_of(game), 0u) << "no move before the start";
}

TEST_F(SearchTest, UpdateHistoryIgnoresCapturesPromotionsAndChecks)
{
    ASSERT_TRUE(start(new_chess_game, MOVE_KINDS));
    const move_t capture = generated_move(game, E4, D5), promotion = generated_move(game, A7, A8, QUEEN),
                 nf3 = generated_move(game, G1, F3);
    ASSERT_NE(capture, 0u);
    ASSERT_NE(promotion, 0u);
    update_history(game, capture, 25);
    update_history(game, promotion, 25);
    EXPECT_EQ(game->history[white * 16 + PAWN][D5], 0);
    EXPECT_EQ(game->history[white * 16 + PAWN][A8], 0);
    game->check_history[game->ply] = 1;
    update_history(game, nf3, 25);
    EXPECT_EQ(game->history[white * 16 + KNIGHT][F3], 0);
}

TEST_F(SearchTest, StoreKillers)
{
    ASSERT_TRUE(start(new_chess_game, MOVE_KINDS));
    const move_t nf3 = generated_move(game, G1, F3), nh3 = generated_move(game, G1, H3),
                 kd2 = generated_move(game, E1, D2);
    const move_t capture = generated_move(game, E4, D5), promotion = generated_move(game, A7, A8, QUEEN);
    const int ply = 4;

    store_killers(game, nf3, ply, 100);
    EXPECT_EQ(game->killer_primary[ply], nf3);
    EXPECT_EQ(game->killer_secondary[ply], 0u);
    store_killers(game, nh3, ply, 100);
    EXPECT_EQ(game->killer_primary[ply], nh3);
    EXPECT_EQ(game->killer_secondary[ply], nf3);
    store_killers(game, nh3, ply, 100);
    EXPECT_EQ(game->killer_primary[ply], nh3);
    EXPECT_EQ(game->killer_secondary[ply], nf3) << "storing the primary again changes nothing";
    store_killers(game, capture, ply, 100);
    store_killers(game, promotion, ply, 100);
    EXPECT_EQ(game->killer_primary[ply], nh3);
    EXPECT_EQ(game->killer_secondary[ply], nf3);
    EXPECT_EQ(game->killer_primary[ply + 1], 0u);
    EXPECT_EQ(game->mate_killer[ply], 0u);

    store_killers(game, kd2, ply, 14999);
    EXPECT_EQ(game->mate_killer[ply], 0u);
    EXPECT_EQ(game->killer_primary[ply], kd2);
    store_killers(game, capture, ply, 15000);
    EXPECT_EQ(game->mate_killer[ply], capture) << "any move kind";
    EXPECT_EQ(game->killer_primary[ply], kd2);

    game->check_history[game->ply] = 1;
    store_killers(game, nf3, ply, 100);
    EXPECT_EQ(game->killer_primary[ply], kd2) << "no killer in check";
    store_killers(game, promotion, ply, 15500);
    EXPECT_EQ(game->mate_killer[ply], promotion) << "mate killer in check too";
}

// ---------------------------------------------------------------------------
// Forced mates through alpha_beta alone

struct mate_case_t {
    const char* note;
    game_factory_t factory;
    const char* fen;
    int depth;
    int expected;  // 0: any score that is not a mate score
};

void PrintTo(const mate_case_t& c, std::ostream* os) { *os << c.note; }

class ForcedMateTest : public SearchTest, public ::testing::WithParamInterface<mate_case_t> {};

TEST_P(ForcedMateTest, ExactMateScore)
{
    const mate_case_t& c = GetParam();
    ASSERT_TRUE(start(c.factory, c.fen));
    const board_t before = game->board;
    int v = search(-MATE, MATE, c.depth);
    EXPECT_FALSE(game->search_aborted);
    if (c.expected)
        EXPECT_EQ(v, c.expected);
    else
        EXPECT_FALSE(is_mate_score(v)) << v;
    EXPECT_EQ(board_difference(before, game->board), "");
    EXPECT_EQ(game->ply, 0u);
}

const mate_case_t mate_cases[] = {
    {"ChessBackRank", new_chess_game, "6k1/5ppp/8/8/8/8/8/4R1K1 w - - 0 1", 1, MATE - 1},
    // 1. Rd8+ Rxd8 2. Rxd8#.
    {"ChessMateInTwo", new_chess_game, "2r3k1/5ppp/8/8/8/8/3R4/3R2K1 w - - 0 1", 3, MATE - 3},
    {"ChessMateInTwoDeeper", new_chess_game, "2r3k1/5ppp/8/8/8/8/3R4/3R2K1 w - - 0 1", 4, MATE - 3},
    {"ChessMatedInOne", new_chess_game, RC8_MATE_BLACK, 2, 2 - MATE},
    {"ChessMatedNow", new_chess_game, "4R1k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", 1, -MATE},
    {"ChessBlackMates", new_chess_game, "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", 1, MATE - 1},
    // Rd8 attacks both Spartan kings; one attacked king is no check.
    {"SpartanBothKings", new_spartan_game, "k6k/hh4hh/8/8/8/8/8/3R2K1 w - - 0 1", 1, MATE - 1},
    {"SpartanOneKingAttacked", new_spartan_game, "k7/hh6/8/7k/8/8/8/3R2K1 w - - 0 1", 1, 0},
    // The bishop leaves a1 and the Elephant gated there mates along the a-file.
    {"SeirawanGatedElephant", new_seirawan_game, "kr6/1p6/8/8/8/8/8/B5K1[E] w A - 0 1", 1, MATE - 1},
    {"SeirawanGatedElephantDeeper", new_seirawan_game, "kr6/1p6/8/8/8/8/8/B5K1[E] w A - 0 1", 3, MATE - 1},
    {"SeirawanNothingToGate", new_seirawan_game, "kr6/1p6/8/8/8/8/8/B5K1 w A - 0 1", 1, 0},
    {"SeirawanHawkCannotMate", new_seirawan_game, "kr6/1p6/8/8/8/8/8/B5K1[H] w A - 0 1", 1, 0},
    // The Berolina pawn on g6 covers g7 straight ahead; an orthodox pawn does not.
    {"BerolinaPawnCoversTheEscape", new_berolina_game, "7k/7p/6P1/8/8/8/8/4R1K1 w - - 0 1", 1, MATE - 1},
    {"OrthodoxPawnLeavesTheEscape", new_chess_game, "7k/7p/6P1/8/8/8/8/4R1K1 w - - 0 1", 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Positions, ForcedMateTest, ::testing::ValuesIn(mate_cases), note_name());

}  // namespace
