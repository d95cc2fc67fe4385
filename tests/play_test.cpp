// The thinking driver: think() with its thinking output, depth limits, the random root
// bonus, mate announcements and the end of the game; the pondering and analysis drivers;
// and the principal-variation line. Nothing here runs on a clock: the time check is off,
// and the drivers that poll standard input get a pipe instead.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bitboard.h"
#include "board.h"
#include "evaluate.h"
#include "game.h"
#include "genrand.h"
#include "hashkey.h"
#include "hashtable.h"
#include "move.h"
#include "movegen.h"
#include "platform.h"
#include "play.h"
#include "search.h"
#include "square.h"
#include "timer.h"
#include "variants.h"

#include "test_support.h"

namespace {

using namespace test_support;

// ---------------------------------------------------------------------------
// Output capture

std::string printed;                    // everything through out_print
std::vector<std::string> print_pieces;  // one entry per out_print call
std::string thought;                    // everything through out_thinking

std::string format_text(const char* format, va_list ap)
{
    char buf[4096];
    std::vsnprintf(buf, sizeof buf, format, ap);
    return buf;
}

int capture_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
int capture_print(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string text = format_text(format, ap);
    va_end(ap);
    printed += text;
    print_pieces.push_back(text);
    return static_cast<int>(text.size());
}

int capture_thinking(const char* format, ...) __attribute__((format(printf, 1, 2)));
int capture_thinking(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string text = format_text(format, ap);
    va_end(ap);
    thought += text;
    return static_cast<int>(text.size());
}

void clear_output()
{
    printed.clear();
    print_pieces.clear();
    thought.clear();
}

std::vector<std::string> thinking_lines() { return lines_of(thought); }

// The depth and score a thinking line begins with.
std::pair<int, int> depth_and_score(const std::string& line)
{
    int depth = -1, score = -1;
    if (std::sscanf(line.c_str(), "%d %d", &depth, &score) != 2) return {-1, -1};
    return {depth, score};
}

// Number of lines of the text that begin with the piece.
int lines_beginning(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, piece.size(), piece) == 0) n++;
        size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return n;
}

int count_of(const std::string& text, const std::string& piece)
{
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) n++;
    return n;
}

// ---------------------------------------------------------------------------
// Games and moves

// Builds the process-wide tables and a game of the variant in the given position, with its
// output captured and no clock.
game_t* new_game(game_factory_t factory, const char* fen)
{
    build_tables();
    game_t* game = set_up_game(factory, fen, 1 << 16);
    if (!game) return nullptr;
    game->out_print = capture_print;
    game->out_thinking = capture_thinking;
    game->time_up_check = nullptr;
    game->input_hook = nullptr;
    game->node_limit = 0;
    clear_output();
    return game;
}

bool is_generated(const game_t* game, move_t m)
{
    movelist_t list;
    generate_moves(&list, game, game->board.side_to_move);
    for (int i = 0; i < list.count; i++)
        if (list.moves[i] == m) return true;
    return false;
}

// Everything a driver must leave as it found it.
struct snapshot_t {
    board_t board;
    uint64_t ply;
    std::vector<uint8_t> repetition_counts;
    std::vector<move_t> moves;

    explicit snapshot_t(const game_t* game)
        : board(game->board),
          ply(game->ply),
          repetition_counts(game->repetition_counts, game->repetition_counts + REPETITION_SLOTS),
          moves(game->move_history, game->move_history + game->ply)
    {
    }

    std::string difference(const game_t* game) const
    {
        std::string d = board_difference(board, game->board);
        if (!d.empty()) return d;
        if (ply != game->ply) return "ply";
        if (std::memcmp(repetition_counts.data(), game->repetition_counts, REPETITION_SLOTS) != 0)
            return "repetition_counts";
        for (size_t i = 0; i < moves.size(); i++)
            if (moves[i] != game->move_history[i]) return "move_history[" + std::to_string(i) + "]";
        return "";
    }
};

class PlayTest : public ::testing::Test {
protected:
    game_t* game = nullptr;

    bool start(game_factory_t factory, const char* fen)
    {
        game_free(game);
        // The pondering driver reads its lines through the protocol's input hook, whose
        // kept lines and stop belong to the command loop: start that afresh.
        protocol_start();
        game = new_game(factory, fen);
        return game != nullptr;
    }

    void TearDown() override { game_free(game); }
};

// Whether an input hook is called from the search's poll (at every POLL_INTERVAL nodes)
// rather than after an iteration, which ends at any count.
bool polled_inside_search(const game_t* game) { return game->nodes_visited % POLL_INTERVAL == 0; }

// Sentinels that tell whether the drivers put the caller's hooks back.
int sentinel_input_hook(game_t*) { return 0; }
int sentinel_time_check(game_t*) { return 0; }

// ---------------------------------------------------------------------------
// think()

// Ka1 is boxed in by the rook on b8 and the pawns; only h2-h3 remains.
const char* const ONE_MOVE = "1r5k/8/8/8/7p/p7/P6P/K7 w - - 0 1";
// exd5 wins the queen: the best root move by far.
const char* const QUEEN_CAPTURE = "4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1";

TEST_F(PlayTest, OneLegalMoveGivesOneLineAtDepth1AndNoIteration)
{
    ASSERT_TRUE(start(new_chess_game, ONE_MOVE));
    const move_t h3 = generated_move(game, H2, H3);
    ASSERT_NE(h3, 0u);
    EXPECT_TRUE(think(game, 10));
    EXPECT_EQ(game->ply, 1u);
    EXPECT_EQ(last_move(game), h3);
    EXPECT_TRUE(analysis_done);
    std::vector<std::string> lines = thinking_lines();
    ASSERT_EQ(lines.size(), 1u) << thought;
    EXPECT_EQ(lines[0].rfind("  1 ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 6), " h2-h3") << lines[0];
    EXPECT_EQ(lines_beginning(printed, "["), 0) << "no iteration summary: " << printed;
    EXPECT_EQ(count_of(printed, " --> "), 1) << printed;
}

struct depth_case_t {
    const char* note;
    int limit;
    std::vector<std::string> depths;  // the thinking lines begin with these
};

void PrintTo(const depth_case_t& c, std::ostream* os) { *os << c.note; }

class DepthLimitTest : public PlayTest, public ::testing::WithParamInterface<depth_case_t> {};

TEST_P(DepthLimitTest, IterationsUpToTheLimit)
{
    const depth_case_t& c = GetParam();
    ASSERT_TRUE(start(new_chess_game, QUEEN_CAPTURE));
    const move_t exd5 = generated_move(game, E4, D5);
    EXPECT_TRUE(think(game, c.limit));
    EXPECT_EQ(last_move(game), exd5);
    std::vector<std::string> lines = thinking_lines();
    ASSERT_EQ(lines.size(), c.depths.size()) << thought;
    for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(lines[i].rfind(c.depths[i], 0), 0u) << lines[i];
    EXPECT_EQ(lines_beginning(printed, "["), static_cast<int>(c.depths.size())) << "one summary per iteration";
    if (game->ponder_move) {
        EXPECT_TRUE(is_generated(game, game->ponder_move)) << "the expected reply is a move of the opponent";
    }
}

const depth_case_t depth_cases[] = {
    {"Limit0", 0, {}},
    {"Limit1", 1, {}},
    {"Limit2", 2, {"  2 "}},
    {"Limit3", 3, {"  2 ", "  3 "}},
    {"Limit4", 4, {"  2 ", "  3 ", "  4 "}},
};

INSTANTIATE_TEST_SUITE_P(Limits, DepthLimitTest, ::testing::ValuesIn(depth_cases), note_name());

// A think stopped early in an iteration shows only its move: the line of the iteration in
// progress has no reply yet. The engine then still expects a reply to ponder on (and offers
// it as a hint): the table's, else the last completed iteration's, here with the table
// emptied as the search stops (a small table, or one many other positions went through).
struct early_stop_t {
    int calls;
    bool iteration_ended, stopped;
};
early_stop_t early;

int early_stop_hook(game_t* game)
{
    early.calls++;
    const bool polled = polled_inside_search(game);
    if (!polled && game->nodes_visited > 100000) early.iteration_ended = true;
    if (polled && early.iteration_ended && !early.stopped) {
        // The first poll of the next iteration, well inside the search of its first move.
        std::memset(game->tt->entries, 0, (game->tt->size + 3) * sizeof(tt_slot_t));
        early.stopped = true;
    }
    return early.stopped;
}

TEST_F(PlayTest, AThinkStoppedEarlyInAnIterationStillExpectsAReply)
{
    ASSERT_TRUE(start(new_chess_game, "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4"));
    early = {};
    game->input_hook = early_stop_hook;
    EXPECT_TRUE(think(game, MAX_SEARCH_DEPTH));
    ASSERT_TRUE(early.stopped);
    std::vector<std::string> lines = thinking_lines();
    ASSERT_FALSE(lines.empty()) << thought;
    EXPECT_NE(game->ponder_move, 0u) << thought;
    EXPECT_TRUE(is_generated(game, game->ponder_move)) << "the expected reply is a move of the opponent";
}

// 1. Nf3 Nf6 2. Nc3 Nc6 3. e3 e6 4. d3 d6 5. a3 a6: no side can castle, and many root
// moves lie close together.
const int OPENING[][2] = {{G1, F3}, {G8, F6}, {B1, C3}, {B8, C6}, {E2, E3},
                          {E7, E6}, {D2, D3}, {D7, D6}, {A2, A3}, {A7, A6}};

std::set<move_t> moves_played_with_seeds(int plies)
{
    std::set<move_t> played;
    for (uint32_t seed = 1; seed <= 16; seed++) {
        game_t* game = new_game(new_chess_game, nullptr);
        if (!game) return {};
        for (int i = 0; i < plies; i++)
            if (!play_move(game, OPENING[i][0], OPENING[i][1])) {
                game_free(game);
                return {};
            }
        random_seed(seed);
        if (think(game, 1)) played.insert(last_move(game));
        game_free(game);
    }
    return played;
}

TEST(RandomBonusTest, OnlyInTheFirstTenPlies)
{
    // With a depth limit of 1 the move played is the first of the initial ordering.
    EXPECT_GE(moves_played_with_seeds(0).size(), 2u) << "ply 0";
    EXPECT_GE(moves_played_with_seeds(9).size(), 2u) << "ply 9";
    EXPECT_EQ(moves_played_with_seeds(10).size(), 1u) << "ply 10";
}

struct mate_case_t {
    const char* note;
    game_factory_t factory;
    const char* fen;
    const char* announcement;
    int announcements;                       // how often "Mate in" is printed
    std::vector<std::pair<int, int>> lines;  // depth and score of each thinking line (mates as 100000 + moves)
    int from, to, gated;                     // the mating move; from = -1: any move
};

void PrintTo(const mate_case_t& c, std::ostream* os) { *os << c.note; }

class MateAnnouncementTest : public PlayTest, public ::testing::WithParamInterface<mate_case_t> {};

TEST_P(MateAnnouncementTest, AnnouncesAndStopsEarly)
{
    const mate_case_t& c = GetParam();
    ASSERT_TRUE(start(c.factory, c.fen));
    const move_t expected = c.from >= 0 ? generated_move(game, c.from, c.to, NO_PROMOTION, c.gated) : 0;
    if (c.from >= 0) {
        ASSERT_NE(expected, 0u);
    }
    EXPECT_TRUE(think(game, 20));
    EXPECT_TRUE(analysis_done);
    EXPECT_NE(printed.find(c.announcement), std::string::npos) << printed;
    EXPECT_EQ(count_of(printed, "Mate in"), c.announcements) << printed;
    std::vector<std::string> lines = thinking_lines();
    // A line that would repeat the last one's score, time and moves is left out: within
    // the same centisecond the depth-3 line of a mate in two repeats the depth-2 line.
    std::vector<std::pair<int, int>> shown = c.lines;
    while (lines.size() < shown.size() && shown.size() > 1 && shown.back().second == shown.end()[-2].second)
        shown.pop_back();
    ASSERT_EQ(lines.size(), shown.size()) << thought;
    for (size_t i = 0; i < lines.size(); i++) EXPECT_EQ(depth_and_score(lines[i]), shown[i]) << lines[i];
    if (c.from >= 0) {
        EXPECT_EQ(last_move(game), expected);
    }
}

const mate_case_t mate_cases[] = {
    {"MateInOne",
     new_chess_game,
     "6k1/5ppp/8/8/8/8/8/4R1K1 w - - 0 1",
     "Mate in 1 (0 ply)\n",
     1,
     {{2, 100001}},
     E1,
     E8,
     -1},
    // 1. Rd8+ Rxd8 2. Rxd8#: found at the first iteration, and the search goes on until
    // the depth reaches the two plies after the root move (announced twice).
    {"MateInTwo",
     new_chess_game,
     "2r3k1/5ppp/8/8/8/8/3R4/3R2K1 w - - 0 1",
     "Mate in 2 (2 ply)\n",
     2,
     {{2, 100002}, {3, 100002}},
     D2,
     D8,
     -1},
    {"MatedInOne",
     new_chess_game,
     "k7/P6p/1K6/8/8/8/8/2R5 b - - 0 1",
     "Mate in 1 (1 ply)\n",
     1,
     {{2, -100001}},
     -1,
     -1,
     -1},
    {"SeirawanGatingMate",
     new_seirawan_game,
     "kr6/1p6/8/8/8/8/8/B5K1[E] w A - 0 1",
     "Mate in 1 (0 ply)\n",
     1,
     {{2, 100001}},
     A1,
     B2,
     ROOK_KNIGHT},
    {"SpartanMate",
     new_spartan_game,
     "k6k/hh4hh/8/8/8/8/8/3R2K1 w - - 0 1",
     "Mate in 1 (0 ply)\n",
     1,
     {{2, 100001}},
     D1,
     D8,
     -1},
    {"BerolinaMate",
     new_berolina_game,
     "7k/7p/6P1/8/8/8/8/4R1K1 w - - 0 1",
     "Mate in 1 (0 ply)\n",
     1,
     {{2, 100001}},
     E1,
     E8,
     -1},
};

INSTANTIATE_TEST_SUITE_P(Positions, MateAnnouncementTest, ::testing::ValuesIn(mate_cases), note_name());

// The thinking line shows a mate in N moves as 100000 + N and being mated in N moves as
// -100000 - N, whichever ply the search found it at.
TEST_F(PlayTest, MateScoresShowTheMovesToMate)
{
    struct {
        const char* fen;
        int score;
    } const cases[] = {
        {"6k1/5ppp/8/8/8/8/8/4R1K1 w - - 0 1", 100001},  // Re8
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 100002},       // Kb6 Kb8 Rh8
        {"k7/P6p/1K6/8/8/8/8/2R5 b - - 0 1", -100001},   // h6 Rc8
        {"k7/8/2K5/8/8/8/8/7R b - - 0 1", -100002},      // Kb8 Ra1 Kc8 Ra8
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(start(new_chess_game, c.fen));
        EXPECT_TRUE(think(game, 20));
        std::vector<std::string> lines = thinking_lines();
        ASSERT_FALSE(lines.empty()) << c.fen;
        EXPECT_EQ(depth_and_score(lines.back()).second, c.score) << c.fen << ": " << lines.back();
    }
}

TEST_F(PlayTest, FiftyMoveCounterAt100EndsTheGameWithoutOutput)
{
    ASSERT_TRUE(start(new_chess_game, "4k3/8/8/8/8/8/8/R3K3 w - - 100 1"));
    EXPECT_FALSE(think(game, 3));
    EXPECT_EQ(game->ply, 0u);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(thought, "");
    EXPECT_FALSE(side_mated);

    ASSERT_TRUE(start(new_chess_game, "4k3/8/8/8/8/8/8/R3K3 w - - 99 1"));
    EXPECT_TRUE(think(game, 3));
    EXPECT_EQ(game->ply, 1u);
    EXPECT_NE(thought, "");
}

TEST_F(PlayTest, NoLegalMoveEndsTheGame)
{
    struct {
        const char* fen;
        bool mated;
    } const cases[] = {
        {"4R1k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", true},
        {"k7/P7/1K6/8/8/8/8/8 b - - 0 1", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(start(new_chess_game, c.fen));
        const snapshot_t before(game);
        side_mated = !c.mated;
        EXPECT_FALSE(think(game, 3)) << c.fen;
        EXPECT_EQ(side_mated, c.mated) << c.fen;
        EXPECT_EQ(before.difference(game), "") << c.fen;
        EXPECT_EQ(thought, "") << c.fen;
    }
}

TEST_F(PlayTest, SpartanMateOfBothKingsEndsTheGame)
{
    ASSERT_TRUE(start(new_spartan_game, "k6k/hh4hh/8/8/8/8/8/3R2K1 w - - 0 1"));
    ASSERT_TRUE(play_move(game, D1, D8));
    EXPECT_FALSE(think(game, 3));
    EXPECT_TRUE(side_mated);
}

TEST_F(PlayTest, ThirdOccurrenceEndsTheGame)
{
    for (int cycles = 1; cycles <= 2; cycles++) {
        ASSERT_TRUE(start(new_chess_game, "4k3/8/8/8/8/8/8/4K1N1 w - - 0 1"));
        for (int i = 0; i < cycles; i++) {
            ASSERT_TRUE(play_move(game, G1, F3));
            ASSERT_TRUE(play_move(game, E8, D8));
            ASSERT_TRUE(play_move(game, F3, G1));
            ASSERT_TRUE(play_move(game, D8, E8));
        }
        ASSERT_EQ(count_position_repetitions(game), cycles);
        const uint64_t ply = game->ply;
        if (cycles == 1) {
            EXPECT_TRUE(think(game, 2)) << "the second occurrence is played on";
            EXPECT_EQ(game->ply, ply + 1);
            EXPECT_EQ(game_end, GAME_NOT_OVER);
        } else {
            EXPECT_FALSE(think(game, 2));
            EXPECT_EQ(game_end, GAME_REPETITION);
            EXPECT_EQ(game->ply, ply);
            EXPECT_EQ(thought, "");
            EXPECT_EQ(printed, "");
        }
    }
}

// The same pieces a third time, but with the castling rights of the first occurrence gone:
// the game goes on.
TEST_F(PlayTest, LostCastlingRightsMakeAnotherPosition)
{
    ASSERT_TRUE(start(new_chess_game, "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1"));
    for (const char* m : {"h1g1", "h8g8", "g1h1", "g8h8", "a1b1", "a8b8", "b1a1", "b8a8", "e1f1", "e8f8", "f1e1",
                          "f8e8"})
        ASSERT_TRUE(play_move(game, sq(m), sq(m + 2))) << m;
    ASSERT_EQ(count_repetitions(game), 3);
    EXPECT_TRUE(think(game, 2));
    EXPECT_EQ(game_end, GAME_NOT_OVER);
}

// Why a think finds the game over, in the order of the rules: no legal move comes before
// the fifty-move rule.
TEST_F(PlayTest, MateAndStalemateComeBeforeTheFiftyMoveRule)
{
    struct {
        const char* fen;
        game_end_e end;
        bool mated;
    } const cases[] = {
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 100 80", GAME_CHECKMATE, true},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 100 80", GAME_STALEMATE, false},
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 80", GAME_CHECKMATE, true},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 80", GAME_STALEMATE, false},
        {"7k/8/8/8/8/8/8/R6K w - - 100 80", GAME_FIFTY_MOVES, false},
        {"7k/8/5Q2/6K1/8/8/8/8 b - - 100 80", GAME_FIFTY_MOVES, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(start(new_chess_game, c.fen));
        side_mated = !c.mated;
        EXPECT_FALSE(think(game, 3)) << c.fen;
        EXPECT_EQ(game_end, c.end) << c.fen;
        EXPECT_EQ(side_mated, c.mated) << c.fen;
        EXPECT_EQ(game->ply, 0u) << c.fen;
        EXPECT_EQ(thought, "") << c.fen;
    }
}

TEST_F(PlayTest, AnalyseModePlaysNoMove)
{
    ASSERT_TRUE(start(new_chess_game, QUEEN_CAPTURE));
    game->analyse_mode = 1;
    const snapshot_t before(game);
    EXPECT_TRUE(think(game, 3));
    EXPECT_EQ(before.difference(game), "");
    EXPECT_EQ(thinking_lines().size(), 2u);
    EXPECT_NE(printed.find(" -->  e4xd5"), std::string::npos) << printed;

    ASSERT_TRUE(start(new_chess_game, ONE_MOVE));
    game->analyse_mode = 1;
    const snapshot_t one(game);
    EXPECT_TRUE(think(game, 3));
    EXPECT_EQ(one.difference(game), "");
    EXPECT_TRUE(analysis_done);
}

// Bxd2 would win the queen, and the Hawk gated on e1 would shield the king from the rook;
// but a gating move is judged as its plain move, and the plain Bxd2 leaves the king in
// check. The root and the search agree on that.
TEST_F(PlayTest, GatingMoveIsJudgedAsItsPlainMove)
{
    ASSERT_TRUE(start(new_seirawan_game, "k7/8/8/8/8/8/3q2PP/r3B2K[H] w E - 0 1"));
    ASSERT_NE(generated_move(game, E1, D2, NO_PROMOTION, WARLORD), 0u);
    EXPECT_TRUE(think(game, 3));
    EXPECT_NE(move_origin(last_move(game)), E1) << move_to_text(last_move(game), nullptr);
}

// ---------------------------------------------------------------------------
// Pondering

struct ponder_case_t {
    const char* note;
    game_factory_t factory;
    const char* fen;
    int from, to;  // the expected reply
};

void PrintTo(const ponder_case_t& c, std::ostream* os) { *os << c.note; }

class PonderTest : public PlayTest, public ::testing::WithParamInterface<ponder_case_t> {};

// Standard input is empty and stays open, so each pondering ends on its own: the engine's
// reply is forced, a mate is found at once, or the expected reply ends the game.
TEST_P(PonderTest, EndedOnItsOwnLeavesTheBoardAndClearsThePonderMove)
{
    const ponder_case_t& c = GetParam();
    ASSERT_TRUE(start(c.factory, c.fen));
    const move_t reply = generated_move(game, c.from, c.to);
    ASSERT_NE(reply, 0u);
    stdin_pipe_t input;
    ASSERT_TRUE(input.ok());
    game->ponder_move = reply;
    game->node_limit = 777;
    game->input_hook = sentinel_input_hook;
    game->time_up_check = sentinel_time_check;
    const snapshot_t before(game);
    EXPECT_FALSE(ponder_driver(game)) << "no ponder hit";
    EXPECT_EQ(before.difference(game), "");
    EXPECT_EQ(game->ponder_move, 0u);
    EXPECT_EQ(game->infinite_search, 0);
    EXPECT_EQ(game->node_limit, 777u);
    EXPECT_EQ(game->input_hook, sentinel_input_hook);
    EXPECT_EQ(game->time_up_check, sentinel_time_check);
}

const ponder_case_t ponder_cases[] = {
    // After Kg1 Black has only h7-h6.
    {"OneReply", new_chess_game, "k7/p6p/P7/7P/8/8/8/1R5K w - - 0 1", H1, G1},
    // After Nb3 Black mates with Re1.
    {"EngineMates", new_chess_game, "4r1k1/8/8/8/8/8/5PPP/N5K1 w - - 0 1", A1, B3},
    {"ReplyMates", new_chess_game, "6k1/5ppp/8/8/8/8/8/4R1K1 w - - 0 1", E1, E8},
    {"ReplyStalemates", new_chess_game, "k7/P7/2K5/8/8/8/8/8 w - - 0 1", C6, B6},
    {"ReplyReachesFiftyMoves", new_chess_game, "4k3/8/8/8/8/8/8/R3K3 w - - 99 1", A1, A2},
    {"SpartanReplyMates", new_spartan_game, "k6k/hh4hh/8/8/8/8/8/3R2K1 w - - 0 1", D1, D8},
};

INSTANTIATE_TEST_SUITE_P(Positions, PonderTest, ::testing::ValuesIn(ponder_cases), note_name());

TEST_F(PlayTest, PonderingStoppedByInputKeepsThePonderMove)
{
    ASSERT_TRUE(start(new_chess_game, nullptr));
    const move_t e4 = generated_move(game, E2, E4);
    ASSERT_NE(e4, 0u);
    stdin_pipe_t input;
    ASSERT_TRUE(input.ok());
    ASSERT_TRUE(input.write_text("force\n"));
    game->ponder_move = e4;
    game->input_hook = sentinel_input_hook;
    game->time_up_check = nullptr;
    const snapshot_t before(game);
    EXPECT_FALSE(ponder_driver(game)) << "no ponder hit";
    EXPECT_EQ(before.difference(game), "");
    EXPECT_EQ(game->ponder_move, e4) << "the waiting line is served next";
    EXPECT_EQ(game->infinite_search, 0);
    EXPECT_EQ(game->input_hook, sentinel_input_hook);
    EXPECT_EQ(game->time_up_check, nullptr);
}

// An untimed search (pondering, analysis) stops on a line only when its input hook says so.
// A line that arrives just after the hook has served the waiting ones is the hook's to judge
// at its next call: it must neither stop the search at once (at a poll inside the search)
// nor end it after the iteration as if on its own. While pondering, the interface's move
// read then was lost as a ponder hit, and any other line left the engine without pondering.
// Here the line arrives just after a call of the hook, once the search has run a few
// milliseconds, as the interface's clock lines and move come one after another; the hook
// serves it at its next call and stops the search three calls later.
struct late_line_t {
    stdin_pipe_t* input;
    bool in_search;  // the line arrives at a poll inside the search, else after an iteration
    int calls, arrived_at, served;
    bool stopped;  // the hook has asked the search to stop
};
late_line_t late;

int late_line_hook(game_t* game)
{
    late.calls++;
    if (input_waiting()) {
        char line[64];
        if (std::fgets(line, sizeof line, stdin)) late.served++;
    }
    if (!late.arrived_at && elapsed_ms(game) >= 5 && polled_inside_search(game) == late.in_search) {
        late.arrived_at = late.calls;
        late.input->write_text("otim 6000\n");
    }
    if (late.arrived_at && late.calls == late.arrived_at + 3) late.stopped = true;
    return late.stopped;
}

TEST_F(PlayTest, ALineArrivingAfterTheHookWaitsForItsNextCall)
{
    for (bool in_search : {true, false}) {
        SCOPED_TRACE(in_search ? "at a poll inside the search" : "after an iteration");
        ASSERT_TRUE(start(new_chess_game, nullptr));
        stdin_pipe_t input;
        ASSERT_TRUE(input.ok());
        late = {&input, in_search, 0, 0, 0, false};
        // As the ponder and analysis drivers set up their searches.
        game->infinite_search = 1;
        set_infinite_time(game);
        game->input_hook = late_line_hook;
        EXPECT_TRUE(think(game, MAX_SEARCH_DEPTH));
        ASSERT_GT(late.arrived_at, 0);
        EXPECT_TRUE(late.stopped) << "the search ran until its hook stopped it";
        EXPECT_EQ(late.served, 1);
        EXPECT_TRUE(game->search_aborted);
    }
}

// ---------------------------------------------------------------------------
// Analysis

int analysis_hook_calls;

// Ends the analysis at its third call; never reads input.
int ending_analysis_hook(game_t* game)
{
    if (++analysis_hook_calls == 3) game->analyse_mode = 0;
    return 0;
}

TEST_F(PlayTest, AnalysisSearchesAForcedPositionOnce)
{
    struct {
        const char* fen;
        const char* first_line;
    } const cases[] = {
        {ONE_MOVE, "  1 "},
        {"6k1/5ppp/8/8/8/8/8/4R1K1 w - - 0 1", "  2 "},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(start(new_chess_game, c.fen));
        stdin_pipe_t input;
        ASSERT_TRUE(input.ok());
        game->analyse_mode = 1;
        game->input_hook = ending_analysis_hook;
        game->time_up_check = sentinel_time_check;
        game->node_limit = 5;
        analysis_done = false;
        analysis_hook_calls = 0;
        const snapshot_t before(game);
        EXPECT_TRUE(analyse_driver(game));
        EXPECT_EQ(analysis_hook_calls, 3) << c.fen;
        EXPECT_EQ(before.difference(game), "") << c.fen;
        std::vector<std::string> lines = thinking_lines();
        ASSERT_EQ(lines.size(), 1u) << thought;
        EXPECT_EQ(lines[0].rfind(c.first_line, 0), 0u) << lines[0];
        EXPECT_EQ(game->infinite_search, 0);
        EXPECT_EQ(game->ponder_move, 0u);
        EXPECT_EQ(game->node_limit, 5u);
        EXPECT_EQ(game->input_hook, ending_analysis_hook);
        EXPECT_EQ(game->time_up_check, sentinel_time_check);
    }
}

// ---------------------------------------------------------------------------
// Principal-variation line

struct pv_case_t {
    const char* note;
    const char* fen;                       // null: the start position
    std::vector<std::vector<int>> before;  // moves played first
    std::vector<std::vector<int>> line;    // the root line
    std::vector<std::string> pieces;       // what out_print receives, call by call
};

void PrintTo(const pv_case_t& c, std::ostream* os) { *os << c.note; }

class PvLineTest : public PlayTest, public ::testing::WithParamInterface<pv_case_t> {};

TEST_P(PvLineTest, MoveNumbersAndShortText)
{
    const pv_case_t& c = GetParam();
    ASSERT_TRUE(start(new_chess_game, c.fen));
    for (const auto& mv : c.before) ASSERT_TRUE(play_move(game, mv[0], mv[1]));
    // Build the line by playing it, then take it back.
    int n = 0;
    for (const auto& mv : c.line) {
        move_t m = generated_move(game, mv[0], mv[1]);
        ASSERT_NE(m, 0u);
        game->pv[n++][0] = m;
        make_move(game, m);
    }
    for (int k = 0; k < n; k++) unmake_move(game);
    game->pv_len[0] = n;
    clear_output();
    print_pv_line(game);
    EXPECT_EQ(print_pieces, c.pieces);
}

const pv_case_t pv_cases[] = {
    {"WhiteToMove", nullptr, {}, {{E2, E4}, {E7, E5}, {G1, F3}}, {"1. ", " e4   ", " e5   ", "2. ", "Nf3   "}},
    {"AfterOneMove", nullptr, {{E2, E4}}, {{E7, E5}, {G1, F3}}, {"   1. ... ", " e5   ", "2. ", "Nf3   "}},
    {"AfterTwoMoves", nullptr, {{E2, E4}, {E7, E5}}, {{G1, F3}}, {"2. ", "Nf3   "}},
    {"SetUpBlackToMove",
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
     {},
     {{E7, E5}, {G1, F3}},
     {"   1. ... ", " e5   ", "2. ", "Nf3   "}},
    // Black moved first in the set-up, so its second move is move 2.
    {"SetUpBlackAfterTwoPlies",
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1",
     {{E7, E5}, {G1, F3}},
     {{B8, C6}, {F1, C4}},
     {"   2. ... ", "Nc6   ", "3. ", "Bc4   "}},
    {"Capture", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", {}, {{E4, D5}}, {"1. ", "exd5  "}},
    {"EmptyLineBlack", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", {}, {}, {"   1. ... "}},
    {"EmptyLineWhite", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", {}, {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Lines, PvLineTest, ::testing::ValuesIn(pv_cases), note_name());

TEST_F(PlayTest, PvLineWithoutPrintHookPrintsNothing)
{
    ASSERT_TRUE(start(new_chess_game, nullptr));
    game->pv[0][0] = generated_move(game, E2, E4);
    game->pv_len[0] = 1;
    game->out_print = nullptr;
    print_pv_line(game);
    EXPECT_TRUE(print_pieces.empty());
}

}  // namespace
