// Static evaluation and its tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bitboard.h"
#include "board.h"
#include "evaluate.h"
#include "game.h"
#include "hashkey.h"
#include "hashtable.h"
#include "square.h"
#include "variants.h"

#include "test_support.h"

namespace {

using namespace test_support;

class EvaluateTest : public GameFixture {
protected:
    // The worked values of these tests are those of the hand-set weights, which the tuned
    // ones replace in play.
    void start(game_factory_t factory, const char* fen = nullptr)
    {
        GameFixture::start(factory, fen);
        for (int v = 0; v < VARIANT_COUNT; v++)
            if (variant_records[v].set_up == factory) eval_init(hand_set_weights[v]);
    }

    int score(const char* fen, int side = white)
    {
        fen_read(game, fen);
        return evaluate(game, side);
    }

    // The attack sets evaluate collects, built here from the attack functions.
    void collect_attack_sets(bitboard_t sets[2][PIECE_TYPES]) const
    {
        const board_t* b = &game->board;
        for (int c = 0; c < 2; c++)
            for (int t = 0; t < PIECE_TYPES; t++) {
                sets[c][t] = 0;
                for (bitboard_t p = b->piece_bb[t] & b->colour_bb[c]; p;)
                    sets[c][t] |= attack_fn[t](pop_lowest(p), b->occupied);
            }
    }
};

// ---------------------------------------------------------------------------
// Tables

TEST_F(EvaluateTest, KingDangerFollowsTheLogisticCurve)
{
    const int expected[41] = {0,    -2,   -5,   -8,   -12,  -16,  -20,  -25,  -31,  -37,  -44,  -51,  -59,  -67,
                              -76,  -85,  -95,  -104, -114, -124, -134, -143, -152, -161, -170, -177, -185, -191,
                              -198, -203, -208, -213, -217, -220, -224, -226, -229, -231, -233, -235, -236};
    for (int n = 0; n <= 40; n++) EXPECT_EQ(king_danger[n], expected[n]) << "index " << n;
    for (int n = 56; n <= 64; n++) EXPECT_EQ(king_danger[n], -245) << "index " << n;
}

TEST_F(EvaluateTest, PieceWeightsAreTheSameInEveryVariant)
{
    const int32_t expected[PIECE_TYPES] = {1, 8, 8, 12, 24, 8, 1, 12, 16, 20, 20, 8, 20};
    for (const variant_record_t& v : variant_records) {
        start(v.set_up);
        for (int t = 0; t < PIECE_TYPES; t++) EXPECT_EQ(piece_weight[t], expected[t]) << v.name << " type " << t;
    }
}

// The phase weight of a full army is what the king-safety scaling is normalised to.
TEST_F(EvaluateTest, ArmiesWeighByTheirPieces)
{
    struct {
        game_factory_t factory;
        int colour, weight;
    } cases[] = {{new_chess_game, white, 96},
                 {new_chess_game, black, 96},
                 {new_spartan_game, white, 96},
                 {new_spartan_game, black, 120}};
    for (const auto& c : cases) {
        start(c.factory);
        const board_t* b = &game->board;
        int weight = 0;
        for (int t = 0; t < PIECE_TYPES; t++)
            weight += popcount(b->piece_bb[t] & b->colour_bb[c.colour]) * piece_weight[t];
        EXPECT_EQ(weight, c.weight) << "colour " << c.colour;
    }
}

// Worked values: the centre bonus is twice the steps to the nearer edge file plus those to
// the nearer edge rank; the centre distance six times the half-steps from the centre point.
TEST_F(EvaluateTest, SquareTablesHoldTheirWorkedValues)
{
    struct {
        int square, bonus, distance, black_view, rank;
    } cases[] = {
        {A1, 0, 84, A8, 0}, {H1, 0, 84, H8, 0}, {D4, 12, 12, D5, 3}, {E5, 12, 12, E4, 4}, {B7, 4, 60, B2, 6},
        {C2, 6, 48, C7, 1}, {G3, 6, 48, G6, 2}, {A5, 6, 48, A4, 4},  {H8, 0, 84, H1, 7},  {F6, 8, 36, F3, 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(centre_bonus[c.square], c.bonus) << square_name(c.square);
        EXPECT_EQ(centre_distance[c.square], c.distance) << square_name(c.square);
        EXPECT_EQ(relative_square[white][c.square], c.square) << square_name(c.square);
        EXPECT_EQ(relative_square[black][c.square], c.black_view) << square_name(c.square);
        EXPECT_EQ(square_rank[c.square], c.rank) << square_name(c.square);
    }
    // Both centre tables are the same seen from either side and from either wing, and
    // Black's view of Black's view is the square itself.
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(centre_bonus[s], centre_bonus[s ^ 56]) << square_name(s);
        EXPECT_EQ(centre_bonus[s], centre_bonus[s ^ 7]) << square_name(s);
        EXPECT_EQ(centre_distance[s], centre_distance[s ^ 63]) << square_name(s);
        EXPECT_EQ(relative_square[black][relative_square[black][s]], s) << square_name(s);
    }
}

TEST_F(EvaluateTest, PieceSquareBonusesFollowTheBlackPawnKind)
{
    struct {
        game_factory_t factory;
        int type, colour, square, expected;
    } cases[] = {
        // Diagonal-moving black pawn types score 6 per rank advanced, without rook-file penalty.
        {new_spartan_game, HOPLITE, black, G7, 6},
        {new_spartan_game, HOPLITE, black, H7, 6},
        {new_spartan_game, HOPLITE, black, E2, 36},
        {new_berolina_game, HOPLITE, black, H7, 6},
        {new_berolina_game, HOPLITE, black, D4, 24},
        // Orthodox black pawns share the white pawns' table.
        {new_chess_game, HOPLITE, black, G7, 4},
        {new_chess_game, HOPLITE, black, H7, 2 - 30},
        {new_seirawan_game, HOPLITE, black, G7, 4},
        {new_seirawan_game, HOPLITE, black, A4, 6 - 30},
        // White pawns lose 30 on the rook files in every variant.
        {new_chess_game, PAWN, white, A2, 2 - 30},
        {new_spartan_game, PAWN, white, H2, 2 - 30},
        {new_berolina_game, PAWN, white, H5, 6 - 30},
        {new_spartan_game, PAWN, white, E4, 12},
        // Rooks like the seventh rank; kings and the rook-knight have no table.
        {new_chess_game, ROOK, white, A7, 7},
        {new_chess_game, ROOK, black, A2, 7},
        {new_spartan_game, ROOK, white, D4, 12},
        {new_spartan_game, LIEUTENANT, black, D8, 6},
        {new_spartan_game, GENERAL, black, E5, 12},
    };
    for (const auto& c : cases) {
        start(c.factory);
        EXPECT_EQ(piece_square[c.type][relative_square[c.colour][c.square]], c.expected)
            << game->variant_name << " type " << c.type << " on " << square_name(c.square);
    }
    for (const variant_record_t& v : variant_records) {
        start(v.set_up);
        for (int s = 0; s < 64; s++) {
            EXPECT_EQ(piece_square[KING][s], 0);
            EXPECT_EQ(piece_square[SKING][s], 0);
            EXPECT_EQ(piece_square[ROOK_KNIGHT][s], 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Whole evaluations

// Every other term cancels in the start position; each black pawn has a neighbour.
TEST_F(EvaluateTest, StartPositionScoresTheBlackPawnChain)
{
    for (game_factory_t factory : {new_chess_game, new_seirawan_game}) {
        start(factory);
        EXPECT_EQ(evaluate(game, white), -8) << game->variant_name;
        EXPECT_EQ(evaluate(game, black), 8) << game->variant_name;
    }
}

TEST_F(EvaluateTest, ReferencePositionsAreSymmetricAndIgnoreTheSideToMove)
{
    const std::vector<reference_t> positions = read_reference_file(TARNWICK_REFERENCE_DIR "/perft.txt");
    ASSERT_GE(positions.size(), 40u) << "perft.txt not found or empty";
    for (const reference_t& p : positions) {
        game_factory_t factory = factory_of(p.variant);
        ASSERT_NE(factory, nullptr) << p.variant;
        start(factory);
        int w = score(p.fen.c_str(), white);
        EXPECT_EQ(evaluate(game, black), -w) << p.variant << ": " << p.fen;
        EXPECT_LT(std::abs(w), 15000) << p.variant << ": " << p.fen;

        std::string flipped = p.fen;
        size_t space = flipped.find(' ');
        ASSERT_NE(space, std::string::npos);
        flipped[space + 1] = flipped[space + 1] == 'w' ? 'b' : 'w';
        EXPECT_EQ(score(flipped.c_str(), white), w) << p.variant << ": " << flipped;
    }
}

// Whole scores of mixed positions, one group per variant: castling rights, passed and
// protected Hoplites, one and two Spartan kings, pieces in reserve, Berolina pawns. The
// values were checked against an independent calculation of every term. A file with a pawn
// anywhere on it is not open: White's rook on f1 below Black's f7 pawn (the second case),
// White's rook on h5 just below its own h6 pawn (the Spartan case before the last) and
// Black's General on e6 below its own e7 Hoplite (the last) score no open file.
TEST_F(EvaluateTest, MixedPositionsKeepTheirScores)
{
    struct {
        game_factory_t factory;
        const char* fen;
        int expected;  // White's point of view
    } cases[] = {
        {new_chess_game, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 1 16", 20},
        {new_chess_game, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 10},
        {new_chess_game, "8/8/8/2p1kP1p/2P1pP2/6KP/8/8 b - f3 0 47", 82},
        {new_chess_game, "r2k3r/1ppnnp2/4b3/pP4N1/P7/4P3/2p2PPP/bN2KB1R b K - 1 14", -891},
        {new_chess_game, "8/ppp1kbp1/n2p4/P1n5/7K/3p4/8/8 b - - 0 1", -1704},  // protected passed pawn
        {new_spartan_game, "lgkcckwl/hhhhhhhh/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1", -26},
        {new_spartan_game, "l2c4/B1k4k/8/8/8/8/4K3/1N6 b - - 0 1", -444},  // two kings count as majors
        {new_spartan_game, "1l1c1c2/1k1h4/8/h1h2h2/5hPP/3P1P2/2P5/2NR2K1 b - - 0 1", -311},
        {new_spartan_game, "1gk3k1/2hcN2h/1h1l4/6RP/hh6/2RP1h2/3B2B1/3K4 b - - 1 30", -487},
        {new_spartan_game, "8/k4Q2/1h6/8/7P/8/h7/R4K2 b - - 0 32", 1099},
        {new_spartan_game, "1k1c1kc1/1l6/2h1h1hP/1Nh1hP1R/1P6/R4h2/2P1Nh2/4KB2 b - - 1 27", -58},
        {new_spartan_game, "l1kcckwl/h1hhhh1h/4g3/1N1h4/P7/5N2/2PhBPPP/1RBQK2R w K - 0 10", -514},
        {new_seirawan_game, "r3k2r/pp6/3bb1h1/1P1Hp2B/3n4/3P2P1/PE1B2PR/R2QK3[e] b Qkq - 0 28", 1449},
        {new_seirawan_game, "rnbekb1r/pp3pp1/1q2pn2/2pp2Bp/8/2PP1NP1/PP2PPBP/RN1Q1RK1[EHh] b ABDkqbcf - 2 7", -1080},
        {new_berolina_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", -76},
        {new_berolina_game, "8/2p1kp2/2p5/4pP2/1p2K3/8/P5Pb/4R3 w - e5f6 0 30", -141},
        {new_berolina_game, "5k2/7p/1p5p/7p/5PBp/NP1P4/8/4K3 b - - 0 1", 424},
    };
    for (const auto& c : cases) {
        start(c.factory);
        EXPECT_EQ(score(c.fen), c.expected) << c.fen;
    }
}

// A held piece counts fully while five or more back-rank pieces may still gate it, 1/8
// with two, k/8 with k = 1, 3 or 4, and not at all with none. The file letters of the
// castling field name the pieces that may still gate; a side with no letter has none.
TEST_F(EvaluateTest, HeldPiecesCountByTheirGatingChances)
{
    start(new_seirawan_game);
    struct {
        const char* placement;  // without the holdings
        const char* held;
        const char* rights;
        int expected;  // difference to the same position with empty holdings
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "H", "KQkq", 825},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBN1", "H", "BCDFG", 825},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKB2", "H", "BCDF", 825 * 4 / 8},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQK3", "H", "BCD", 825 * 3 / 8},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NB1K3", "H", "BC", 825 / 8},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1N2K3", "H", "B", 825 / 8},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/4K3", "H", "-", 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "H", "-", 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NB1K3", "HE", "BC", 825 / 8 + 900 / 8},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "he", "KQkq", -825 - 900},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "he", "KQbcdfg", -(825 + 900) * 8 / 8},
        {"1n2k3/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "h", "KQb", -825 / 8},
        {"4k3/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "e", "KQ", 0},
    };
    for (const auto& c : cases) {
        std::string bare = std::string(c.placement) + "[] w " + c.rights + " - 0 1";
        std::string held = std::string(c.placement) + "[" + c.held + "] w " + c.rights + " - 0 1";
        int base = score(bare.c_str());
        EXPECT_EQ(score(held.c_str()) - base, c.expected) << held;
    }
}

// Lone kings: a side with a king and one minor piece cannot win, and the score is the
// mating term alone: centre distance of the lone king less 8 per step between the kings.
TEST_F(EvaluateTest, LoneKingAgainstAMinorPieceKeepsOnlyTheMatingTerm)
{
    start(new_chess_game);
    struct {
        const char* fen;
        int expected;
    } cases[] = {
        {"7k/8/8/8/8/8/8/1N2K3 w - - 0 1", 84 - 8 * 7},    // lone king in the corner h8
        {"4k3/8/8/8/8/8/8/n6K w - - 0 1", -(84 - 8 * 7)},  // Black has the knight
        // A negative mating term for the side with the knight is halved as well: no
        // pawns, and the other side has no major piece.
        {"8/8/8/3k4/8/8/8/1N2K3 w - - 0 1", (12 - 8 * 4) / 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(score(c.fen, white), c.expected) << c.fen;
        EXPECT_EQ(score(c.fen, black), -c.expected) << c.fen;
    }
    // Two minor pieces and a rook may win: material stays in the score.
    EXPECT_GT(score("8/8/8/8/4k3/8/8/BN2K3 b - - 0 1"), 500);
    EXPECT_GT(score("7k/8/8/8/8/8/8/1R2K3 w - - 0 1"), 400);
}

// Two adjacent Spartan kings alone: the material sum S becomes 0, but the queen and rook
// keep White's right to win, so mobility, position and king safety remain:
//   mobility (20 + 36 + 120 - 40) / 8 = 17; G = 6 (queen d1) + 10 (free files) + 5 (king
//   e1 centralised); king safety 0 - (-31 - 37) / 4 * 44^2 / 9216 = 3. Total 41.
TEST_F(EvaluateTest, AdjacentSpartanKingsZeroTheMaterial)
{
    start(new_spartan_game);
    EXPECT_EQ(score("3kk3/8/8/8/8/8/8/R2QK3 w - - 0 1"), 41);
    EXPECT_EQ(score("3kk3/8/8/8/8/8/8/R2QK3 w - - 0 1", black), -41);
    // Kings apart: material counts.
    EXPECT_GT(score("2k1k3/8/8/8/8/8/8/R2QK3 w - - 0 1"), 900);
}

// Rook against Lieutenant: S = 975 - 775 + 15 (rook) + 16 (Lieutenant) - 8 (trades) = 223,
// divided by 4 = 55; mobility (20 + 132 - 20 - 32) / 8 = 12; G = -6 + 5 + 4 = 3; king
// safety 0. Total 70, halved without pawns for a single major: 35.
TEST_F(EvaluateTest, RookAgainstLieutenantDividesTheMaterialByFour)
{
    start(new_spartan_game);
    EXPECT_EQ(score("3lk3/8/8/8/8/8/8/R3K3 w - - 0 1"), 35);
}

TEST_F(EvaluateTest, FiftyMoveCounterDampsTheScore)
{
    start(new_chess_game);
    const char* placement = "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ";
    int base = score((std::string(placement) + "0 1").c_str());
    ASSERT_GT(base, 800);
    struct {
        int counter, twentieths;
    } cases[] = {{0, 20}, {80, 20}, {81, 20}, {90, 11}, {91, 10}, {99, 2}, {100, 1}};
    for (const auto& c : cases) {
        std::string fen = std::string(placement) + std::to_string(c.counter) + " 1";
        EXPECT_EQ(score(fen.c_str()), base * c.twentieths / 20) << "counter " << c.counter;
    }
}

// ---------------------------------------------------------------------------
// King safety

TEST_F(EvaluateTest, KingDangerIndexCountsShieldAttacksAndRank)
{
    start(new_chess_game);
    struct {
        const char* fen;
        int king, side, index;
    } cases[] = {
        {"k7/8/8/8/8/8/5PPP/6K1 w - - 0 1", G1, white, 0},  // full pawn shield
        {"k7/8/8/8/8/8/5PP1/6K1 w - - 0 1", G1, white, 2},  // one front square empty
        {"k7/8/8/8/8/8/5P2/6K1 w - - 0 1", G1, white, 4},
        {"k7/8/8/8/8/8/8/6K1 w - - 0 1", G1, white, 6},
        {"k7/8/8/8/8/8/5PPN/6K1 w - - 0 1", G1, white, 1},  // a knight is no pawn shield
        {"k7/8/8/8/8/5PPP/6K1/8 w - - 0 1", G2, white, 1},  // one rank up
        {"6k1/5ppp/8/8/8/8/8/K7 w - - 0 1", G8, black, 0},  // Black's shield is below
        {"6k1/8/5ppp/8/8/8/8/K7 w - - 0 1", G8, black, 6},
        {"k7/8/8/8/8/8/5PPP/4r1K1 w - - 0 1", G1, white, 1},  // rook hits f1, which the king covers
        {"kr6/8/8/8/8/8/8/4K3 w - - 0 1", C1, white, 10},     // imagined castled king, b1 b2 open
        {"7k/8/8/8/8/8/8/K7 w - - 0 1", A1, white, 4},        // two front squares on the edge file
    };
    for (const auto& c : cases) {
        fen_read(game, c.fen);
        bitboard_t sets[2][PIECE_TYPES];
        collect_attack_sets(sets);
        EXPECT_EQ(king_danger_score(game, c.king, c.side, sets), king_danger[c.index])
            << c.fen << " king on " << square_name(c.king);
    }
    // An absent king has no square.
    bitboard_t sets[2][PIECE_TYPES];
    collect_attack_sets(sets);
    EXPECT_EQ(king_danger_score(game, 64, white, sets), 0);
}

// ---------------------------------------------------------------------------
// Positions the evaluation does not expect

// FEN text can leave out kings, or set pawns on their last rank (passed, with no square
// ahead); the score stays finite, symmetric and inside the tables (the sanitizer build checks
// the last part).
TEST_F(EvaluateTest, PositionsWithoutKingsGiveFiniteScores)
{
    const char* fens[] = {
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "8/pppppppp/8/8/8/8/PPPPPPPP/8 w - - 0 1",
        "4k3/8/8/8/8/8/8/8 w - - 0 1",
        "8/8/8/8/8/8/8/4K3 w - - 0 1",
        "3nn3/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/NN6 w - - 0 1",
        "rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w - - 0 1",
        "4K3/8/8/8/8/8/8/4k3 w - - 0 1",
        "P3k3/8/8/8/8/8/8/p3K3 w - - 0 1",
        "4k2P/8/8/8/8/8/8/4K2p b - - 0 1",
    };
    for (const variant_record_t& v : variant_records) {
        start(v.set_up);
        for (const char* fen : fens) {
            int w = score(fen, white);
            EXPECT_EQ(evaluate(game, black), -w) << v.name << ": " << fen;
            EXPECT_LT(std::abs(w), 15000) << v.name << ": " << fen;
        }
    }
    start(new_chess_game);
    EXPECT_EQ(score("8/8/8/8/8/8/8/8 w - - 0 1"), 0);
}

}  // namespace
