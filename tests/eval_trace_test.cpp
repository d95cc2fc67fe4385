// The evaluation's trace: the coefficients the tuner fits reproduce evaluate exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "eval_weights.h"
#include "evaluate.h"
#include "game.h"
#include "game_record.h"
#include "trace_model.h"
#include "variants.h"
#include "movetext.h"
#include "xboard.h"

#include "test_support.h"

namespace {

using namespace test_support;
namespace ws = weight_slot;

class EvalTraceTest : public GameFixture {
protected:
    // White's score, checked against the trace: the traced evaluation is the engine's, and
    // where it is linear the trace's sum with the weights w gives it too.
    int traced_score(const eval_weights_t& w, eval_trace_t& trace, bool& linear)
    {
        const int white_view = evaluate(game, white);
        EXPECT_EQ(evaluate_traced(game, &trace), white_view);
        linear = trace.linear;
        if (linear) {
            EXPECT_EQ(trace_score(trace, w), white_view);
        }
        return white_view;
    }
};

// The committed sample of self-play games of a variant.
std::vector<game_record_t> read_sample(const char* variant)
{
    std::vector<game_record_t> games;
    const std::string path = std::string(TARNWICK_REFERENCE_DIR "/tune/") + variant + ".games";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return games;
    static char buf[1 << 16];
    while (std::fgets(buf, sizeof buf, f)) {
        std::string line(buf);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        game_record_t g;
        EXPECT_TRUE(parse_game_record(line, g)) << path << ": " << line.substr(0, 60);
        games.push_back(g);
    }
    std::fclose(f);
    return games;
}

// Every position of the sample games of each variant, with the tuned weights and with the
// hand-set ones: at least a few hundred positions a variant, nearly all of them linear.
TEST_F(EvalTraceTest, TraceReproducesTheEvaluationInEveryVariant)
{
    for (int v = 0; v < VARIANT_COUNT; v++) {
        const std::vector<game_record_t> games = read_sample(variant_records[v].name);
        ASSERT_GE(games.size(), 4u) << variant_records[v].name;
        for (const eval_weights_t* w : {&tuned_weights[v], &hand_set_weights[v]}) {
            int positions = 0, linear_positions = 0;
            for (const game_record_t& g : games) {
                start(variant_records[v].set_up, g.fen.c_str());
                eval_init(*w);
                for (const std::string& m : g.moves) {
                    eval_trace_t trace;
                    bool linear = false;
                    traced_score(*w, trace, linear);
                    positions++;
                    linear_positions += linear;
                    game_reserve_history(game);
                    ASSERT_TRUE(parse_user_move(game, m.c_str())) << variant_records[v].name << " " << m;
                }
            }
            EXPECT_GE(positions, 300) << variant_records[v].name;
            EXPECT_GE(linear_positions * 10, positions * 9) << variant_records[v].name;
        }
    }
}

// Coefficients of single terms in small positions: White's pieces count up, Black's down,
// and Black's pieces read the table from their own side.
TEST_F(EvalTraceTest, CoefficientsCountEachSidesPieces)
{
    struct {
        game_factory_t factory;
        const char* fen;
        int slot, expected;
    } cases[] = {
        // Material and the mirrored piece-square slots.
        {new_chess_game, "4k3/pppp4/8/8/8/8/PPP5/4K3 w - -", ws::VALUE + PAWN, 3},
        {new_chess_game, "4k3/pppp4/8/8/8/8/PPP5/4K3 w - -", ws::VALUE + HOPLITE, -4},
        {new_chess_game, "4k3/8/8/8/8/8/8/1N2K1n1 w - -", ws::pst(KNIGHT, B1), 1},
        {new_chess_game, "4k3/8/8/8/8/8/8/1N2K1n1 w - -", ws::pst(KNIGHT, G8), -1},
        // Passed pawns by the rank from their own side; a pawn beside the passer's file stops it.
        {new_chess_game, "4k3/8/4P3/8/8/8/8/4K3 w - -", ws::passed(0, 5), 1},
        {new_chess_game, "4k3/3p4/4P3/8/8/8/8/4K3 w - -", ws::passed(0, 5), 0},
        {new_chess_game, "4k3/8/8/8/8/3p4/8/4K3 w - -", ws::passed(1, 5), -1},
        // The tapered terms count in both tables, the ending's read like the opening's.
        {new_chess_game, "4k3/pppp4/8/8/8/8/PPP5/4K3 w - -", ws::VALUE_ENDING + PAWN, 3},
        {new_chess_game, "4k3/8/8/8/8/8/8/1N2K1n1 w - -", ws::pst_ending(KNIGHT, B1), 1},
        {new_chess_game, "4k3/8/8/8/8/8/8/1N2K1n1 w - -", ws::pst_ending(KNIGHT, G8), -1},
        {new_chess_game, "4k3/8/8/8/8/3p4/8/4K3 w - -", ws::passed_ending(1, 5), -1},
        // Doubled: the pawn behind counts; isolated: both pawns of a lone file count.
        {new_chess_game, "4k3/8/8/8/4P3/4P3/8/4K3 w - -", ws::DOUBLED, 1},
        {new_chess_game, "4k3/8/8/8/4P3/4P3/8/4K3 w - -", ws::ISOLATED, 2},
        {new_chess_game, "4k3/8/8/8/3PP3/8/8/4K3 w - -", ws::ISOLATED, 0},
        {new_chess_game, "4k3/pp6/p7/8/8/8/8/4K3 w - -", ws::DOUBLED + 1, -1},
        {new_chess_game, "4k3/p1p5/8/8/8/8/8/4K3 w - -", ws::ISOLATED + 1, -2},
        // Pawns defended by their own and side by side.
        {new_chess_game, "4k3/8/8/8/4P3/3P4/8/4K3 w - -", ws::PAWN_SUPPORTED, 1},
        {new_chess_game, "4k3/8/8/8/3PP3/8/8/4K3 w - -", ws::PAWN_PHALANX, 2},
        {new_chess_game, "4k3/8/8/8/3PP3/8/8/4K3 w - -", ws::PAWN_SUPPORTED, 0},
        // A passer's square ahead, times its rank less one: held by a knight; empty and in a
        // knight's reach; Black's on d4 with d3 in the bishop's reach; free.
        {new_chess_game, "4k3/8/4n3/4P3/8/8/8/4K3 w - -", ws::PASSER_BLOCKED, 3},
        {new_chess_game, "4k3/8/8/4P1n1/8/8/8/4K3 w - -", ws::PASSER_UNSAFE, 3},
        {new_chess_game, "4k3/8/8/4P1n1/8/8/8/4K3 w - -", ws::PASSER_BLOCKED, 0},
        {new_chess_game, "4k3/8/8/8/3p4/8/8/4KB2 w - -", ws::PASSER_UNSAFE + 1, -3},
        {new_chess_game, "4k3/8/8/4P3/8/8/8/4K3 w - -", ws::PASSER_UNSAFE, 0},
        // A passer's kings: their distance to the square ahead times the passer's rank less one.
        {new_chess_game, "4k3/8/4P3/8/8/8/8/4K3 w - -", ws::PASSER_OWN_KING, 4 * 6},
        {new_chess_game, "4k3/8/4P3/8/8/8/8/4K3 w - -", ws::PASSER_ENEMY_KING, 4 * 1},
        {new_chess_game, "4k3/8/8/8/8/3p4/8/4K3 w - -", ws::PASSER_OWN_KING, -4 * 6},
        {new_chess_game, "4k3/8/8/8/8/3p4/8/4K3 w - -", ws::PASSER_ENEMY_KING, -4 * 1},
        {new_chess_game, "4k3/8/8/8/8/8/4P3/4K3 w - -", ws::PASSER_OWN_KING, 0},
        // Officers a pawn attacks: White's pawn on e4 the knight on d5, Black's on d3 the
        // bishop on e2; a pawn's own side and the square ahead do not count.
        {new_chess_game, "4k3/8/8/3n4/4P3/8/8/4K3 w - -", ws::PAWN_THREAT + KNIGHT, 1},
        {new_chess_game, "4k3/8/8/8/8/3p4/4B3/4K3 w - -", ws::PAWN_THREAT + BISHOP, -1},
        {new_chess_game, "4k3/8/8/4n3/4P3/8/8/4K3 w - -", ws::PAWN_THREAT + KNIGHT, 0},
        {new_chess_game, "4k3/8/8/3N4/4P3/8/8/4K3 w - -", ws::PAWN_THREAT + KNIGHT, 0},
        // Open files and the bishop pair.
        {new_chess_game, "4k3/p7/8/8/8/8/P7/R3K2R w - -", ws::OPEN_FILE, 1},
        {new_chess_game, "2b1kb2/8/8/8/8/8/8/2B1K3 w - -", ws::BISHOP_PAIR, -1},
        // A file counts as open only without pawns anywhere on it; half-open for the side
        // without its own: White's rook on a1 below Black's a7 pawn, Black's on h8 above
        // White's h2 one, White's rook on e1 below White's own e7 pawn neither.
        {new_chess_game, "4k3/p7/8/8/8/8/8/R3K3 w - -", ws::HALF_OPEN_FILE, 1},
        {new_chess_game, "4k3/p7/8/8/8/8/8/R3K3 w - -", ws::OPEN_FILE, 0},
        {new_chess_game, "4k2r/8/8/8/8/8/7P/4K3 w - -", ws::HALF_OPEN_FILE, -1},
        {new_chess_game, "4k3/4P3/8/8/8/8/8/4RK2 w - -", ws::OPEN_FILE, 0},
        {new_chess_game, "4k3/4P3/8/8/8/8/8/4RK2 w - -", ws::HALF_OPEN_FILE, 0},
        // Attacks on a king's zone count against its side: White's queen on h5 reaches f7
        // beside Black's king (one square, one type); White's king has no pawn on its three
        // files, Black's has one on each.
        {new_chess_game, "4k3/3ppp2/8/7Q/8/8/8/4K3 w - -", ws::KING_ATTACK + QUEEN, 1},
        {new_chess_game, "4k3/3ppp2/8/7Q/8/8/8/4K3 w - -", ws::KING_PRESSURE, 1},
        {new_chess_game, "4k3/3ppp2/8/7Q/8/8/8/4K3 w - -", ws::KING_OPEN, -3},
        {new_chess_game, "4k3/3ppp2/8/8/8/8/8/4K2Q w - -", ws::KING_ATTACK + QUEEN, 0},
        // Safe checks: White's rook on a1 may check from a8, which Black's king does not
        // reach; from d1 its only checking square, d8, is beside the king.
        {new_chess_game, "4k3/8/8/8/8/8/8/R3K3 b - -", ws::KING_CHECK + ROOK, 1},
        {new_chess_game, "4k3/8/8/8/8/8/8/3RK3 b - -", ws::KING_CHECK + ROOK, 0},
        // Threats: a knight on a rook and a rook on a queen count, a knight on a knight does not;
        // a piece is hanging when attacked and not defended (the rook on d1 is, by its king).
        {new_chess_game, "4k3/8/8/3r4/8/4N3/8/4K3 w - -", ws::THREAT_BY_LESSER + ROOK, 1},
        {new_chess_game, "4k3/8/8/3r4/8/4N3/8/4K3 w - -", ws::HANGING + ROOK, 1},
        {new_chess_game, "4k3/8/8/3r4/8/4N3/8/4K3 w - -", ws::HANGING + KNIGHT, 0},
        {new_chess_game, "4k3/8/8/3q4/8/8/8/3RK3 w - -", ws::THREAT_BY_LESSER + QUEEN, 1},
        {new_chess_game, "4k3/8/8/3q4/8/8/8/3RK3 w - -", ws::HANGING + QUEEN, 1},
        {new_chess_game, "4k3/8/8/3q4/8/8/8/3RK3 w - -", ws::THREAT_BY_LESSER + ROOK, 0},
        {new_chess_game, "4k3/8/8/3q4/8/8/8/3RK3 w - -", ws::HANGING + ROOK, 0},
        {new_chess_game, "4k3/8/8/3n4/8/4N3/3K4/8 w - -", ws::THREAT_BY_LESSER + KNIGHT, 0},
        {new_chess_game, "4k3/8/8/3n4/8/4N3/3K4/8 w - -", ws::HANGING + KNIGHT, 1},
        // The side to move's bonus.
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w - -", ws::TEMPO, 1},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 b - -", ws::TEMPO, -1},
        // Spartan: the Hoplites are type 6 and read their own table.
        {new_spartan_game, "lgkcckwl/hhhhhhhh/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ -", ws::VALUE + HOPLITE, -8},
        {new_spartan_game, "lgkcckwl/hhhhhhhh/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ -", ws::VALUE + SKING, -2},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        eval_trace_t trace;
        evaluate_traced(game, &trace);
        EXPECT_EQ(trace.coef[c.slot], c.expected) << c.fen << " slot " << c.slot;
    }
}

// The phase runs from phase_full with every officer of normal chess on the board (more
// officers count no more) to 0 with none; pawn-type and royal pieces do not count. With the
// ending's weights apart from the opening's, the blend moves the score between the two.
TEST_F(EvalTraceTest, PhaseBlendsTheOpeningAndTheEnding)
{
    struct {
        game_factory_t factory;
        const char* fen;
        int phase;  // -1: phase_full
    } cases[] = {
        {new_chess_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", -1},
        {new_chess_game, "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - -", 0},
        {new_chess_game, "4k3/8/8/8/8/8/8/1N2K1n1 w - -", 2 * piece_weight[KNIGHT]},
        {new_chess_game, "3qk3/8/8/8/8/8/8/3QK3 w - -", 2 * piece_weight[QUEEN]},
        {new_spartan_game, "lgkcckwl/hhhhhhhh/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ -", -1},
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[HEhe] w KQBCDFGkqbcdfg - 0 1", -1},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        eval_trace_t trace;
        evaluate_traced(game, &trace);
        EXPECT_EQ(trace.phase, c.phase < 0 ? phase_full : c.phase) << c.fen;
    }

    // A White pawn on a2 with every officer on the board counts by the opening's table alone,
    // in a pawn ending by the ending's alone.
    struct {
        const char* fen;
        int opening_gain, ending_gain;
    } blends[] = {
        {"rnbqkbnr/8/8/8/8/8/P7/RNBQKBNR w - -", 50, 0},
        {"4k3/7p/8/8/8/8/P7/4K3 w - -", 0, 50},
    };
    for (const auto& c : blends) {
        start(new_chess_game, c.fen);
        const int plain = evaluate(game, white);
        for (int slot : {ws::pst(PAWN, A2), ws::pst_ending(PAWN, A2)}) {
            eval_weights_t w = tuned_weights[0];
            w[slot] += 50;
            eval_init(w);
            eval_trace_t trace;
            bool linear = false;
            const int moved = traced_score(w, trace, linear);
            eval_init(tuned_weights[0]);
            EXPECT_EQ(moved - plain, slot == ws::pst(PAWN, A2) ? c.opening_gain : c.ending_gain) << c.fen;
        }
    }
}

// Pieces in reserve count by their gating share, each on its own; none held, none counted.
TEST_F(EvalTraceTest, ReserveSharesFollowTheGatingPieces)
{
    struct {
        const char* fen;
        int colour, type, share;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[HEhe] w KQBCDFGkqbcdfg - 0 1", white, WARLORD, 8},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[HEhe] w KQBCDFGkqbcdfg - 0 1", black, ROOK_KNIGHT, 8},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[Ehe] w KQkq - 0 1", white, WARLORD, -1},
        {"4k3/8/8/8/8/8/8/R3K3[H] w Q - 0 1", white, WARLORD, 1},
    };
    for (const auto& c : cases) {
        start(new_seirawan_game, c.fen);
        eval_trace_t trace;
        bool linear = false;
        traced_score(tuned_weights[2], trace, linear);
        EXPECT_EQ(trace.reserve_share[c.colour][c.type], c.share) << c.fen;
    }
}

// Game lines as datagen writes them, and lines cut short or garbled, which the tuner skips.
TEST(GameRecord, ReadsWhatDatagenWritesAndRefusesTheRest)
{
    struct {
        const char* line;
        bool ok;
        double result;
        size_t moves, quiet;
    } cases[] = {
        {"result 1-0 | fen 8/8/8/8/8/8/8/K1k5 w - - | moves a1a2 c1c2 | quiet 0:15 2:-7", true, 1.0, 2, 2},
        {"result 1/2-1/2 | fen x | moves  | quiet", true, 0.5, 0, 0},
        {"result 0-1 | fen x | moves e2e4 | quiet 1:-30", true, 0.0, 1, 1},
        {"result 0-1 | fen x | moves e2e4 | quiet 2:-30", false, 0, 0, 0},   // a ply past the moves
        {"result 0-1 | fen x | moves e2e4 | quiet 1:", false, 0, 0, 0},      // cut short
        {"result 2-0 | fen x | moves e2e4 | quiet", false, 0, 0, 0},         // no such result
        {"result 1-0 | moves e2e4 | fen x | quiet", false, 0, 0, 0},         // fields out of order
        {"", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        game_record_t g;
        ASSERT_EQ(parse_game_record(c.line, g), c.ok) << c.line;
        if (!c.ok) continue;
        EXPECT_EQ(g.result, c.result) << c.line;
        EXPECT_EQ(g.moves.size(), c.moves) << c.line;
        EXPECT_EQ(g.quiet.size(), c.quiet) << c.line;
    }
    game_record_t g;
    ASSERT_TRUE(parse_game_record("result 1-0 | fen 8/8/8/8/8/8/8/K1k5 w - - | moves a1a2 c1c2 | quiet 0:15 2:-7", g));
    EXPECT_EQ(g.fen, "8/8/8/8/8/8/8/K1k5 w - -");
    EXPECT_EQ(g.moves[1], "c1c2");
    EXPECT_EQ(g.quiet[1], std::make_pair(2, -7));
}

}  // namespace
