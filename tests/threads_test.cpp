// The parallel search: the "cores" count and the helper threads it starts, the helper
// records' copy of the root, and thinks, pondering and analysis with helpers (make test-tsan
// runs these under ThreadSanitizer). Thread counts are read from /proc, so they hold on
// Linux; no test depends on how fast a thread runs.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <ostream>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
#include "game.h"
#include "genrand.h"
#include "play.h"
#include "search.h"
#include "threads.h"
#include "variants.h"
#include "movetext.h"
#include "xboard.h"

#include "test_support.h"

namespace {

using namespace test_support;
using engine_process::engine_t;
using engine_process::is_thinking;
using engine_process::lines_t;
using engine_process::take_engine_move;
using engine_process::tracker_t;

// Thread ids of a process ("self" for this one).
std::set<std::string> thread_ids(const std::string& process = "self")
{
    std::set<std::string> ids;
    DIR* dir = opendir(("/proc/" + process + "/task").c_str());
    if (!dir) return ids;
    while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.') ids.insert(e->d_name);
    closedir(dir);
    return ids;
}
int thread_count(const std::string& process = "self") { return static_cast<int>(thread_ids(process).size()); }

// Plays moves given in coordinate text; false at the first that is not legal.
bool play_moves(game_t* game, const std::vector<std::string>& moves)
{
    for (const std::string& m : moves) {
        if (!game_reserve_history(game)) return false;
        if (!parse_user_move(game, m.c_str())) return false;
    }
    return true;
}

// Every test ends with one core, that is without helpers.
class ThreadsTest : public ::testing::Test {
protected:
    game_t* game = nullptr;
    void TearDown() override
    {
        threads_set_cores(1);
        game_free(game);
    }
};

// ---------------------------------------------------------------------------
// The count

TEST_F(ThreadsTest, CoresStartsHelpersOnceAndIgnoresCountsOutOfRange)
{
    std::set<std::string> alone = thread_ids();
    ASSERT_TRUE(threads_set_cores(1));
    EXPECT_EQ(thread_ids(), alone) << "one core starts no thread";
    // A thread sanitizer starts a thread of its own with the first helper.
    ASSERT_TRUE(threads_set_cores(2));
    ASSERT_TRUE(threads_set_cores(1));
    alone = thread_ids();

    ASSERT_TRUE(threads_set_cores(3));
    const std::set<std::string> three = thread_ids();
    EXPECT_EQ(three.size(), alone.size() + 2);
    ASSERT_TRUE(threads_set_cores(3));
    EXPECT_EQ(thread_ids(), three) << "the same count again keeps the same helpers";

    for (int n : {0, -1, 65, 1000, INT_MIN, INT_MAX}) {
        EXPECT_FALSE(threads_set_cores(n)) << n;
        EXPECT_EQ(threads_cores(), 3) << n;
        EXPECT_EQ(thread_ids(), three) << n;
    }

    ASSERT_TRUE(threads_set_cores(64));
    EXPECT_EQ(thread_count(), static_cast<int>(alone.size()) + 63);
    ASSERT_TRUE(threads_set_cores(2));
    EXPECT_EQ(thread_count(), static_cast<int>(alone.size()) + 1);
    ASSERT_TRUE(threads_set_cores(1));
    EXPECT_EQ(thread_ids(), alone);
}

// ---------------------------------------------------------------------------
// The vote

struct vote_case_t {
    const char* note;
    std::vector<iteration_result_t> results;
    int winner;  // index in results
};
void PrintTo(const vote_case_t& c, std::ostream* os) { *os << c.note; }

class VoteTest : public ::testing::TestWithParam<vote_case_t> {};

// Moves 1, 2 and 3 stand for three root moves; a result is {depth, move, reply, score}.
TEST_P(VoteTest, MoveWithMostVotesWinsWithTheReplyOfItsThread)
{
    const vote_case_t& c = GetParam();
    std::vector<const iteration_result_t*> pointers;
    for (const iteration_result_t& r : c.results) pointers.push_back(&r);
    const iteration_result_t* won = threads_vote_among(pointers.data(), static_cast<int>(pointers.size()));
    ASSERT_NE(won, nullptr);
    EXPECT_EQ(won, &c.results[static_cast<size_t>(c.winner)]);
}

INSTANTIATE_TEST_SUITE_P(
    Results, VoteTest,
    ::testing::Values(
        vote_case_t{"one result", {{10, 1, 11, 30}}, 0},
        vote_case_t{"two threads of one move outvote a deeper one", {{12, 1, 11, 30}, {11, 2, 21, 25}, {11, 2, 22, 25}}, 1},
        vote_case_t{"of the same move the deeper thread gives the reply", {{10, 2, 21, 20}, {12, 2, 22, 20}, {11, 1, 11, 10}}, 1},
        vote_case_t{"a higher score at the same depth wins", {{10, 1, 11, 0}, {10, 2, 21, 80}}, 1},
        vote_case_t{"a proven win beats the votes", {{14, 1, 11, 50}, {14, 1, 12, 50}, {9, 3, 31, 15990}}, 2},
        vote_case_t{"a shorter win beats a longer", {{12, 1, 11, 15980}, {10, 2, 21, 15990}}, 1},
        vote_case_t{"on a tie the first result (the main thread's) stays", {{10, 1, 11, 40}, {10, 2, 21, 40}}, 0}));

TEST(Vote, NoResultNoWinner) { EXPECT_EQ(threads_vote_among(nullptr, 0), nullptr); }

// ---------------------------------------------------------------------------
// A helper's record

struct record_case_t {
    const char* note;
    game_factory_t factory;
    const char* fen;
    std::vector<std::string> moves;
};

void PrintTo(const record_case_t& c, std::ostream* os) { *os << c.note; }

const std::vector<std::string> knight_dance = {"g1f3", "g8f6", "f3g1", "f6g8"};

std::vector<std::string> repeated(const std::vector<std::string>& piece, int times,
                                  std::vector<std::string> before = {})
{
    for (int i = 0; i < times; i++) before.insert(before.end(), piece.begin(), piece.end());
    return before;
}

// Pawn moves of both sides, each pair followed by four rounds of the knight dance: 144 plies.
std::vector<std::string> long_game()
{
    std::vector<std::string> moves;
    for (const char* pair : {"a2a3 a7a6", "b2b3 b7b6", "c2c3 c7c6", "d2d3 d7d6", "g2g3 g7g6", "h2h3 h7h6",
                             "a3a4 a6a5", "b3b4 b6b5"}) {
        std::string text = pair;
        moves.push_back(text.substr(0, 4));
        moves.push_back(text.substr(5, 4));
        moves = repeated(knight_dance, 4, moves);
    }
    return moves;
}

// Roots that stood once before, after a long game whose last irreversible move lies beyond
// what the record keeps, with a fifty-move counter from the set-up, in each variant: the
// record must see the same repetitions as the game.
const record_case_t record_cases[] = {
    {"StartPosition", new_chess_game, nullptr, {}},
    {"OnceRepeated", new_chess_game, nullptr, {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3"}},
    {"RepeatedAfterPawnMoves", new_chess_game, nullptr, repeated(knight_dance, 2, {"e2e4", "e7e5"})},
    {"LongGame", new_chess_game, nullptr, repeated({"e2e3", "e7e6", "g1f3"}, 1, long_game())},
    {"FiftyCounterFromTheFen", new_chess_game, "4k3/8/8/8/8/8/8/R3K3 w - - 90 40",
     {"a1a2", "e8d8", "a2a1", "d8e8", "a1a2"}},
    {"Spartan", new_spartan_game, nullptr, {"e2e4", "g8f6", "g1f3", "f6g8", "f3g1", "g8f6", "g1f3"}},
    {"SeirawanAfterGating", new_seirawan_game, nullptr,
     repeated({"b1c3"}, 1, repeated({"b1c3", "b8c6", "c3b1", "c6b8"}, 2, {"g1f3h", "g8f6e"}))},
};

class RecordTest : public ThreadsTest, public ::testing::WithParamInterface<record_case_t> {};

// The record searches exactly like the game: same repetitions, same score, same node count.
TEST_P(RecordTest, CopyOfTheRootSearchesLikeTheGame)
{
    const record_case_t& c = GetParam();
    game = quiet_game(c.factory, c.fen);
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(play_moves(game, c.moves));
    ASSERT_TRUE(game_reserve_history(game));
    game_t* record = game_new_record();
    ASSERT_NE(record, nullptr);
    game_copy_root(record, game);
    EXPECT_EQ(board_difference(game->board, record->board), "");
    EXPECT_EQ(count_repetitions(record), count_repetitions(game));
    EXPECT_EQ(record->fifty_history[record->ply], game->fifty_history[game->ply]);

    // A search of each record from a fresh table of the same size.
    int value[2];
    uint64_t nodes[2];
    game_t* searched[2] = {game, record};
    for (int i = 0; i < 2; i++) {
        tt_set_size(game, 1 << 16);
        searched[i]->tt = game->tt;
        searched[i]->nodes_visited = searched[i]->moves_searched = 0;
        searched[i]->search_aborted = false;
        value[i] = alpha_beta(searched[i], -MATE, MATE, 4, 0);
        nodes[i] = searched[i]->nodes_visited;
    }
    EXPECT_EQ(value[1], value[0]);
    EXPECT_EQ(nodes[1], nodes[0]);
    game_free_record(record);
}

INSTANTIATE_TEST_SUITE_P(Games, RecordTest, ::testing::ValuesIn(record_cases), note_name());

// ---------------------------------------------------------------------------
// Searches with helpers

struct position_t {
    game_factory_t factory;
    const char* fen;
};
const position_t positions[] = {
    {new_chess_game, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 1 16"},
    {new_spartan_game, nullptr},
    {new_seirawan_game, nullptr},
    {new_berolina_game, nullptr},
};

TEST_F(ThreadsTest, ThinkWithHelpersPlaysALegalMoveAndKeepsTheHistory)
{
    ASSERT_TRUE(threads_set_cores(4));
    for (const position_t& p : positions) {
        game_free(game);
        game = quiet_game(p.factory, p.fen);
        ASSERT_NE(game, nullptr);
        ASSERT_TRUE(game_reserve_history(game));
        movelist_t list;
        generate_moves(&list, game, game->board.side_to_move);
        const board_t before = game->board;
        ASSERT_TRUE(think(game, 12));
        ASSERT_EQ(game->ply, 1u);
        const move_t played = game->move_history[0];
        bool legal = false;
        for (int i = 0; i < list.count; i++)
            legal = legal || (list.moves[i] == played && move_is_legal(&before, played));
        EXPECT_TRUE(legal);
        EXPECT_GT(threads_helper_nodes(), 0u) << "the helpers searched";
        unmake_move(game);
        EXPECT_EQ(board_difference(before, game->board), "");
    }
}

// A node limit counts the moves of every thread: the search ends when all of them together
// reach it, over by what the helpers search between two publications of their counts and
// until they see the stop (four threads that each counted only their own would pass it
// several times over).
TEST_F(ThreadsTest, NodeLimitCountsTheMovesOfEveryThread)
{
    ASSERT_TRUE(threads_set_cores(4));
    game = quiet_game(new_chess_game, positions[0].fen);
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game_reserve_history(game));
    const uint64_t limit = 300000;
    game->node_limit = limit;
    ASSERT_TRUE(think(game, MAX_SEARCH_DEPTH));
    const uint64_t total = game->moves_searched + threads_moves_now();
    EXPECT_GE(total, limit);
    EXPECT_LE(total, limit + limit / 4) << "main thread " << game->moves_searched;

    // The helpers stop at the limit by themselves: a main thread kept off its core (here its
    // input hook sleeps a quarter of a second, time enough for three helpers to search
    // several times the limit) does not let them run on.
    unmake_move(game);
    static int polls;
    polls = 0;
    game->input_hook = [](game_t*) {
        if (++polls == 4)  // the helpers are searching by then
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        return 0;
    };
    ASSERT_TRUE(think(game, MAX_SEARCH_DEPTH));
    EXPECT_GE(polls, 4);
    const uint64_t with_main_away = game->moves_searched + threads_moves_now();
    EXPECT_GE(with_main_away, limit);
    EXPECT_LE(with_main_away, limit + limit / 4) << "main thread " << game->moves_searched;
    game->input_hook = nullptr;

    // Alone again, the main thread has the whole limit: the helpers' counts of the last
    // search are not carried over.
    unmake_move(game);
    ASSERT_TRUE(threads_set_cores(1));
    ASSERT_TRUE(think(game, MAX_SEARCH_DEPTH));
    EXPECT_GE(game->moves_searched, limit);
}

// At one core the search is the one of a single thread: helpers that ran before leave
// nothing behind, and the node counts are those of an engine that never had helpers.
TEST_F(ThreadsTest, OneCoreSearchesAsIfNoHelperHadEverRun)
{
    auto nodes_of_thinks = [&] {
        std::vector<uint64_t> nodes;
        for (const position_t& p : positions) {
            game_free(game);
            game = quiet_game(p.factory, p.fen);
            if (!game || !game_reserve_history(game)) return nodes;
            random_seed(7);
            think(game, 5);
            nodes.push_back(game->nodes_visited);
        }
        return nodes;
    };
    const std::vector<uint64_t> alone = nodes_of_thinks();
    ASSERT_EQ(alone.size(), std::size(positions));
    ASSERT_TRUE(threads_set_cores(3));
    nodes_of_thinks();
    ASSERT_TRUE(threads_set_cores(1));
    EXPECT_EQ(nodes_of_thinks(), alone);
    EXPECT_EQ(threads_helper_nodes(), 0u);
}

// Writes the lines to standard input one by one, each after a pause.
std::thread delayed_input(stdin_pipe_t& input, std::vector<const char*> lines)
{
    return std::thread([&input, lines] {
        for (const char* l : lines) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            input.write_text(l);
        }
    });
}

TEST_F(ThreadsTest, PonderingWithHelpersEndsOnInputWithTheBoardAsBefore)
{
    ASSERT_TRUE(threads_set_cores(3));
    game = quiet_game(new_chess_game, nullptr);
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game_reserve_history(game));
    const move_t e4 = generated_move(game, E2, E4);
    ASSERT_NE(e4, 0u);
    stdin_pipe_t input;
    ASSERT_TRUE(input.ok());
    game->ponder_move = e4;
    const board_t before = game->board;
    std::thread writer = delayed_input(input, {"force\n"});
    EXPECT_FALSE(ponder_driver(game)) << "no ponder hit: nothing was played";
    writer.join();
    EXPECT_EQ(board_difference(before, game->board), "");
    EXPECT_EQ(game->ply, 0u);
    EXPECT_EQ(game->ponder_move, e4) << "the waiting line is read next";
}

// ---------------------------------------------------------------------------
// Over the protocol

int engine_threads(const engine_t& e) { return thread_count(std::to_string(e.pid())); }

// Starts a search from the start position that only a command can end soon.
void start_long_search(engine_t& e)
{
    e.send("new");
    e.send("st 1000");
    e.send("go");
    e.until(is_thinking, "the first thinking line");
}

// The engine's threads with one core, counted after a helper has run once: a thread
// sanitizer starts a thread of its own with the first helper.
int threads_alone(engine_t& e)
{
    e.send("cores 2");
    e.send("cores 1");
    e.sync();
    return engine_threads(e);
}

TEST(ParallelProtocol, CoresSentDuringAThinkTakesEffectFromTheNextSearch)
{
    engine_t e;
    e.start_xboard();
    const int alone = threads_alone(e);
    ASSERT_GT(alone, 0);
    tracker_t tracker;
    start_long_search(e);
    e.send("cores 3");
    e.until(is_thinking, "a thinking line after cores");
    EXPECT_EQ(engine_threads(e), alone) << "no helper starts while a search runs";
    e.send("?");
    take_engine_move(e, tracker);
    e.sync();
    const std::set<std::string> helpers = thread_ids(std::to_string(e.pid()));
    EXPECT_EQ(static_cast<int>(helpers.size()), alone + 2);

    // The next searches use the same helpers: none is started per move.
    for (int move = 0; move < 2; move++) {
        std::string reply = tracker.legal_moves().at(0);
        ASSERT_TRUE(tracker.play(reply));
        e.send(reply);
        e.until(is_thinking, "a thinking line");
        EXPECT_EQ(thread_ids(std::to_string(e.pid())), helpers);
        e.send("?");
        take_engine_move(e, tracker);
    }

    // Counts out of range keep the helpers and get no reply.
    e.send("force");
    for (const char* line : {"cores 0", "cores 65", "cores -3", "cores", "cores many"}) e.send(line);
    EXPECT_EQ(e.sync(), lines_t{});
    EXPECT_EQ(thread_ids(std::to_string(e.pid())), helpers);
    e.send("cores 1");
    e.sync();
    EXPECT_EQ(engine_threads(e), alone);
}

// Moves, a take-back, a new count and a new game arrive while the analysis runs with
// helpers; "new" replaces the table the helpers search with. The count read during the
// analysis is in force afterwards, and the board is the new game's.
TEST(ParallelProtocol, AnalysisWithHelpersFollowsMovesUndoCoresAndNew)
{
    engine_t e;
    e.start_xboard();
    const int alone = threads_alone(e);
    e.send("new");
    e.send("cores 3");
    e.send("post");
    e.send("analyze");
    e.until(is_thinking, "a thinking line of the analysis");
    for (const char* line : {"e2e4", "e7e5", "undo", "cores 2", "new"}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        e.send(line);
    }
    e.send("exit");
    e.send("force");
    e.sync();
    EXPECT_EQ(engine_threads(e), alone + 1);
    e.send("moves");
    lines_t moves = e.sync();
    EXPECT_EQ(moves, tracker_t().moves_listing()) << "the board of a new game";
    e.send("quit");
    EXPECT_EQ(e.exit_status(), 0);
}

// Processor time of a process so far, in clock ticks (user and system).
long cpu_ticks(int pid)
{
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return -1;
    char buf[1024] = {};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // Fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
    const char* p = std::strrchr(buf, ')');
    if (!p) return -1;
    long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) != 2) return -1;
    return utime + stime;
}

// "pause" during a think holds the helpers as well as the main thread: the process spends
// far less processor time paused than searching (were the helpers left running, three of its
// four threads would go on), and after "resume" Move Now still brings the move. Relative to
// the same process's searching, so that a busy machine slows both alike.
TEST(ParallelProtocol, PauseHoldsTheHelpersUntilResume)
{
    engine_t e;
    e.start_xboard();
    e.send("cores 4");
    e.send("post");
    tracker_t tracker;
    start_long_search(e);
    const auto ticks_in = [&](int ms) {
        const long before = cpu_ticks(e.pid());
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return cpu_ticks(e.pid()) - before;
    };
    const long searching = ticks_in(800);
    e.send("pause");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // until the pause is read
    const long paused = ticks_in(800);
    ASSERT_GT(searching, 0);
    EXPECT_LT(paused * 4, searching) << "ticks paused " << paused << ", searching " << searching;
    e.send("resume");
    e.send("?");
    take_engine_move(e, tracker);
    e.send("quit");
    EXPECT_EQ(e.exit_status(), 0);
}

// Quitting while helpers search, in a think and in an analysis, ends the program cleanly.
TEST(ParallelProtocol, QuitDuringASearchWithHelpersExitsWithZero)
{
    for (const char* mode : {"go", "analyze"}) {
        engine_t e;
        e.start_xboard();
        e.send("cores 4");
        e.send("new");
        e.send("st 1000");
        e.send(mode);
        e.until(is_thinking, "a thinking line");
        e.send("quit");
        EXPECT_EQ(e.exit_status(), 0) << mode;
    }
}

}  // namespace
