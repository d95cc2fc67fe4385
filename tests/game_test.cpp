// Game records, FEN reading, check detection, and making and unmaking moves (single moves
// with their side effects, every move of a position, and games longer than the initial
// history).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "evaluate.h"
#include "game.h"
#include "movegen.h"
#include "variants.h"

#include "test_support.h"

namespace {

using namespace test_support;

int quiet_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
int other_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The invariants of a position; returns the first one broken, or an empty text.
std::string broken_invariant(const board_t* b, const uint16_t start_holdings[2])
{
    if (b->colour_bb[white] & b->colour_bb[black]) return "colour sets overlap";
    if ((b->colour_bb[white] | b->colour_bb[black]) != b->occupied) return "occupied is not the union of the colours";
    bitboard_t all = 0;
    for (int t = 0; t < PIECE_TYPES; t++) {
        if (all & b->piece_bb[t]) return "type sets overlap";
        all |= b->piece_bb[t];
    }
    if (all != b->occupied) return "occupied is not the union of the types";
    for (bitboard_t o = b->occupied; o;) {
        int s = pop_lowest(o);
        if (!(b->piece_bb[b->piece_on[s]] & square_bit[s])) return "piece_on wrong on " + std::to_string(s);
    }
    if (b->hash_key != key_from_scratch(b, start_holdings)) return "hash key differs from the key from scratch";
    if (b->in_check != side_in_check(b, b->side_to_move)) return "in_check is stale";
    if (b->unmoved & ~b->occupied) return "unmoved holds an empty square";
    return "";
}

class Game : public GameFixture {
protected:
    uint16_t start_holdings[2] = {0, 0};

    void start(game_factory_t factory, const char* fen = nullptr)
    {
        GameFixture::start(factory, fen);
        if (game) note_holdings();
    }
    void set(const char* fen)
    {
        fen_read(game, fen);
        note_holdings();
    }
    void note_holdings()
    {
        start_holdings[0] = game->board.holdings[0];
        start_holdings[1] = game->board.holdings[1];
    }
    const board_t& board() const { return game->board; }

    // The generated move from one square to another, optionally gating a held type;
    // 0 when there is none.
    move_t find(const char* from, const char* to, int gate = NO_GATING)
    {
        return generated_move(game, sq(from), sq(to), NO_PROMOTION, gate);
    }
    // Makes the generated move or fails the test.
    void play(const char* from, const char* to, int gate = NO_GATING)
    {
        move_t m = find(from, to, gate);
        ASSERT_NE(m, 0u) << from << to;
        ASSERT_TRUE(game_reserve_history(game));
        make_move(game, m);
        ASSERT_EQ(broken_invariant(&game->board, start_holdings), "") << "after " << from << to;
    }
    int repetitions() const { return game->repetition_counts[repetition_slot(game->board.hash_key)]; }
};

// ---------------------------------------------------------------------------
// Game records

TEST_F(Game, NewGameIsTheSpartanStart)
{
    reset_piece_tables();  // the start-up letters, as no variant set-up has run
    game = game_new();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->tt_size, 1048576u);
    EXPECT_STREQ(game->start_fen, "lgkcckwl/hhhhhhhh/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ -");
    EXPECT_EQ(game->fixed_move_time, 100);
    EXPECT_EQ(game->variant_name, nullptr);
    EXPECT_EQ(game->move_history, nullptr);
    EXPECT_EQ(game->tt, nullptr);
    game->tt_size = 1024;
    ASSERT_TRUE(game_reset(game));
    EXPECT_EQ(popcount(board().colour_bb[white]), 16);
    EXPECT_EQ(popcount(board().colour_bb[black]), 16);
    EXPECT_EQ(popcount(board().piece_bb[HOPLITE] & board().colour_bb[black]), 8);
    EXPECT_EQ(board().side_to_move, white);
    EXPECT_EQ(game->ply, 0u);
    EXPECT_EQ(repetitions(), 1);
    EXPECT_EQ(game->history_capacity, 1000u);
    EXPECT_EQ(board().in_check, 0);
    EXPECT_NE(game->tt, nullptr);

    // Through the Spartan set-up black's kings are the type that never castles.
    start(new_spartan_game);
    EXPECT_EQ(board().piece_bb[SKING], squares({"c8", "f8"}));
    EXPECT_EQ(board().piece_bb[KING], squares({"e1"}));
    EXPECT_EQ(popcount(board().colour_bb[black]), 16);
}

TEST_F(Game, FreeOfAbsentGameDoesNothing) { game_free(nullptr); }

TEST_F(Game, ResetAfterMovesReturnsToTheStart)
{
    start(new_chess_game);
    board_t initial = board();
    play("e2", "e4");
    play("e7", "e5");
    play("g1", "f3");
    game->killer_primary[3] = 12345;
    game->history[2][5] = 77;
    game->pv[1][1] = 99;
    char* fen_before = game->start_fen;
    ASSERT_TRUE(game_reset(game));
    EXPECT_EQ(game->ply, 0u);
    EXPECT_EQ(board_difference(initial, game->board), "");
    EXPECT_EQ(repetitions(), 1);
    EXPECT_EQ(game->start_fen, fen_before);
    EXPECT_STREQ(game->start_fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(game->tt_size, 1024u);
    EXPECT_EQ(game->killer_primary[3], 12345u);
    EXPECT_EQ(game->history[2][5], 77);
    EXPECT_EQ(game->pv[1][1], 99u);
    EXPECT_STREQ(game->variant_name, "Chess");
}

int quiet_print(const char*, ...) { return 0; }
int other_print(const char*, ...) { return 1; }

// A reset copies the process-wide output defaults; games reset earlier keep theirs.
TEST_F(Game, ResetCopiesTheOutputDefaults)
{
    start(new_chess_game);
    int marker = 0;
    set_print_hook(quiet_print);
    set_thinking_hook(other_print);
    set_printf_hook(quiet_print);
    set_output_user_data(&marker);
    ASSERT_TRUE(game_reset(game));
    EXPECT_EQ(game->out_print, quiet_print);
    EXPECT_EQ(game->out_thinking, other_print);
    EXPECT_EQ(game->out_printf, quiet_print);
    EXPECT_EQ(game->out_user_data, &marker);
    set_print_hook(other_print);
    EXPECT_EQ(game->out_print, quiet_print);
    set_default_output();
    set_printf_hook(game_printf);
    ASSERT_TRUE(game_reset(game));
    EXPECT_NE(game->out_print, nullptr);
    EXPECT_NE(game->out_print, other_print);
    EXPECT_EQ(game->out_user_data, nullptr);
    EXPECT_EQ(game->out_printf, game_printf);
}

// The message hook formats into its own buffer and writes to standard error, cutting a
// message longer than the buffer.
TEST_F(Game, MessageHookWritesToStandardError)
{
    ::testing::internal::CaptureStderr();
    int n = game_printf("telluser %s %d\n", "hello", 42);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "telluser hello 42\n");
    EXPECT_EQ(n, 18);
    std::string long_text(100000, 'x');
    ::testing::internal::CaptureStderr();
    game_printf("%s", long_text.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr().size(), 65535u);
}

// ---------------------------------------------------------------------------
// FEN reading

TEST_F(Game, FenNormalStart)
{
    start(new_chess_game);
    EXPECT_EQ(board().piece_bb[PAWN], rank_mask(1));
    EXPECT_EQ(board().piece_bb[HOPLITE], rank_mask(6));
    EXPECT_EQ(board().colour_bb[white] & board().piece_bb[PAWN], rank_mask(1));
    EXPECT_EQ(board().colour_bb[black] & board().piece_bb[HOPLITE], rank_mask(6));
    EXPECT_EQ(board().piece_bb[KING], squares({"e1", "e8"}));
    EXPECT_EQ(board().unmoved, RANK_1_BB | RANK_8_BB);
    EXPECT_EQ(board().fifty_counter, 0);
    EXPECT_EQ(game->fifty_history[0], 0);
    EXPECT_EQ(board().side_to_move, white);
    EXPECT_EQ(board().ep_square, 0);
    EXPECT_EQ(board().holdings[white] | board().holdings[black], 0);
    EXPECT_EQ(game->ply, 0u);
    EXPECT_EQ(repetitions(), 1);
    EXPECT_EQ(broken_invariant(&game->board, start_holdings), "");
}

// Which back-rank pieces stay unmoved, by the castling field (and the Seirawan file letters).
TEST_F(Game, FenCastlingFieldDecidesUnmoved)
{
    struct {
        game_factory_t factory;
        const char* fen;
        bitboard_t unmoved;
    } cases[] = {
        {new_chess_game, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", squares({"a1", "e1", "h1", "a8", "e8", "h8"})},
        {new_chess_game, "r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1", squares({"e1", "h1"})},
        {new_chess_game, "r3k2r/8/8/8/8/8/8/R3K2R w Q - 0 1", squares({"a1", "e1"})},
        {new_chess_game, "r3k2r/8/8/8/8/8/8/R3K2R b kq - 0 1", squares({"a8", "e8", "h8"})},
        {new_chess_game, "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", squares({"e1", "h1", "a8", "e8"})},
        {new_chess_game, "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0},
        // No castling or en-passant field: everything stays unmoved, kings included.
        {new_chess_game, "4k3/8/8/8/8/8/8/R3K2R w 0 1", squares({"a1", "e1", "h1", "e8"})},
        // The text ends after the side: the kings leave, other pieces stay.
        {new_chess_game, "4k3/8/8/8/8/8/8/R3K2R w", squares({"a1", "h1"})},
        {new_chess_game, "4k3/8/8/8/8/8/8/R3K2R", squares({"a1", "h1"})},
        // Letters name squares; pieces absent from them do not appear.
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", squares({"e1", "e8"})},
        // Only ranks 1 and 8 keep the mark.
        {new_chess_game, "4k3/8/8/8/8/8/4P3/4K3 w 0 1", squares({"e1", "e8"})},
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR [HEhe] w KQkq -", RANK_1_BB | RANK_8_BB},
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[EHeh] w KQBCDFGkqbcdfg - 0 1",
         RANK_1_BB | RANK_8_BB},
        // A side that lists file letters keeps only the back-rank pieces it names.
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[EHeh] w KQBkqc - 0 1",
         squares({"a1", "b1", "e1", "h1", "a8", "c8", "e8", "h8"})},
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[EHeh] w Hh - 0 1", squares({"h1", "h8"})},
        // A side with no letter keeps no right, not even to gate.
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[EHeh] b - - 0 1", 0},
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/EHeh w HGFEDCBA - 0 1", RANK_1_BB},
        // K or Q without file letters keeps the side's other unmoved pieces (older texts).
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[EHeh] w k - 0 1",
         squares({"b8", "c8", "d8", "e8", "f8", "g8", "h8"})},
        // A file letter may name the king's square.
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[EHeh] w Ee - 0 1", squares({"e1", "e8"})},
        {new_seirawan_game, "r1bqk1nr/1pp1b3/p2p4/3pn2p/3QpBpP/2N5/PPP2PP1/R3KB1R[EHeh] w KQFkqcdg - 0 15",
         squares({"a1", "e1", "f1", "h1", "a8", "c8", "d8", "e8", "g8", "h8"})},
        {new_seirawan_game, "rnbekb1r/pp3pp1/1q2pn2/2pp2Bp/8/2PP1NP1/PP2PPBP/RN1Q1RK1[EHh] b ABDkqbcf - 2 7",
         squares({"a1", "b1", "d1", "a8", "b8", "c8", "e8", "f8", "h8"})},
        {new_seirawan_game, "rnbqkbn1/pppppp2/8/6p1/8/4PN2/PPPP1PP1/RNBQKB1r[EHeh] w QBCDFqbcdfg - 0 5",
         squares({"a1", "b1", "c1", "d1", "e1", "f1", "a8", "b8", "c8", "d8", "e8", "f8", "g8"})},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        EXPECT_EQ(set_text(board().unmoved), set_text(c.unmoved)) << c.fen;
        EXPECT_EQ(broken_invariant(&game->board, start_holdings), "") << c.fen;
    }
}

// Castling follows from the rights read.
TEST_F(Game, FenCastlingRightsReachTheGenerator)
{
    struct {
        const char* fen;
        int kingside, queenside;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w 0 1", 1, 1},  {"4k3/8/8/8/8/8/8/R3K2R w - -", 0, 0},
        {"4k3/8/8/8/8/8/8/R3K2R w K -", 1, 0},  {"4k3/8/8/8/8/8/8/R3K2R w Q -", 0, 1},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ -", 1, 1}, {"4k3/8/8/8/8/8/8/R3K2R w kq -", 0, 0},
    };
    for (const auto& c : cases) {
        start(new_chess_game, c.fen);
        movelist_t list;
        generate_moves(&list, game, white);
        int kingside = 0, queenside = 0;
        for (int i = 0; i < list.count; i++)
            if (is_castling(list.moves[i])) (move_destination(list.moves[i]) == G1 ? kingside : queenside)++;
        EXPECT_EQ(kingside, c.kingside) << c.fen;
        EXPECT_EQ(queenside, c.queenside) << c.fen;
    }
}

TEST_F(Game, FenEnPassantField)
{
    struct {
        game_factory_t factory;
        const char* fen;
        int ep, victim;  // 0 0: none
    } cases[] = {
        {new_chess_game, "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", E3, E4},
        {new_chess_game, "4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1", D6, D5},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w - e3f4 0 1", E3, F4},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 b - e3f4 0 1", E3, F4},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w", 0, 0},
        // Fields that name no square, or whose victim would be off the board, are ignored.
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w - i3 0 1", 0, 0},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w - e9 0 1", 0, 0},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w - zz 0 1", 0, 0},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 b - h8 0 1", 0, 0},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w - a1 0 1", 0, 0},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w - e3z9 0 1", 0, 0},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w - e", 0, 0},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w - e3x", E3, E2},
        // Berolina: the two squares in either order; the victim is the just-moved pawn.
        {new_berolina_game, "4k3/8/8/4p3/8/8/8/4K3 w - e5f6 0 1", F6, E5},
        {new_berolina_game, "4k3/8/8/4p3/8/8/8/4K3 w - f6e5 0 1", F6, E5},
        {new_berolina_game, "4k3/8/8/8/5P2/8/8/4K3 b - e3f4 0 1", E3, F4},
        {new_berolina_game, "4k3/8/8/8/5P2/8/8/4K3 b - f4e3 0 1", E3, F4},
        {new_berolina_game, "r1bqkb1r/1pp1ppp1/1pn2np1/4Pp2/5B2/2N5/PPPQPPPP/R3KBNR w KQkq f5e6 0 6", E6, F5},
        {new_berolina_game, "3k1br1/1bp1p1pp/2p1pn2/rnP3Pp/7R/PPP1BN2/P1N2PP1/R3KB2 w Q h5g6 0 16", G6, H5},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        EXPECT_EQ(board().ep_square, c.ep) << c.fen;
        EXPECT_EQ(board().ep_victim_square, c.victim) << c.fen;
    }
}

// A Berolina en-passant square read in the pawn-first order can be captured on.
TEST_F(Game, FenBerolinaEnPassantIsPlayable)
{
    start(new_berolina_game, "r1bqkb1r/1pp1ppp1/1pn2np1/4Pp2/5B2/2N5/PPPQPPPP/R3KBNR w KQkq f5e6 0 6");
    move_t m = find("e5", "e6");
    ASSERT_NE(m, 0u);
    EXPECT_TRUE(is_en_passant(m));
    make_move(game, m);
    EXPECT_FALSE(board().occupied & square_bit[F5]);
    EXPECT_TRUE(board().colour_bb[white] & board().piece_bb[PAWN] & square_bit[E6]);
    EXPECT_EQ(broken_invariant(&game->board, start_holdings), "");
}

TEST_F(Game, FenHalfmoveClock)
{
    struct {
        const char* fen;
        int fifty;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", 0},        {"4k3/8/8/8/8/8/8/4K3 w - - 12 40", 12},
        {"4k3/8/8/8/8/8/8/4K3 w - - 300 1", 44}, {"4k3/8/8/8/8/8/8/4K3 w 7 1", 7},
        {"4k3/8/8/8/8/8/8/4K3 w - e3 255", 255}, {"4k3/8/8/8/8/8/8/4K3 w - - x5", 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 256", 0},
    };
    for (const auto& c : cases) {
        start(new_chess_game, c.fen);
        EXPECT_EQ(board().fifty_counter, c.fifty) << c.fen;
        EXPECT_EQ(game->fifty_history[0], c.fifty) << c.fen;
    }
    // A long number is kept modulo 256: 10^23 - 1 = 255 (mod 256).
    start(new_chess_game, "4k3/8/8/8/8/8/8/4K3 w - - 99999999999999999999999");
    EXPECT_EQ(board().fifty_counter, 255);
}

TEST_F(Game, FenPlacementDigitsAndBounds)
{
    struct {
        const char* fen;
        bitboard_t white_set, black_set;
    } cases[] = {
        {"k7/8/8/8/8/8/8/4K3 w - -", squares({"e1"}), squares({"a8"})},
        // "10" counts ten empty squares, "12" twelve, "0" none.
        {"k7/8/8/8/8/8/10K/8 w - -", squares({"c3"}), squares({"a8"})},
        {"k7/8/8/8/8/8/8/12K w - -", squares({"e2"}), squares({"a8"})},
        {"k7/8/8/8/8/8/8/0K7 w - -", squares({"a1"}), squares({"a8"})},
        {"k7/8/8/8/8/8/8/00K7 w - -", squares({"a1"}), squares({"a8"})},
        // An overfilled last rank skips the pieces beyond h8.
        {"kkkkkkkkkkkk w - -", 0, RANK_8_BB},
        {"rnbqkbnrrrr w - -", 0, RANK_8_BB},
        {"9k w - -", 0, 0},
        // A rank that runs over continues on the next square; pieces never stack on one square.
        {"8/8/8/8/8/PP6/KKKKKKKKKK/8 w - -", rank_mask(1) | squares({"a3", "b3"}), 0},
        {"8/8/8/8/8/8/8/KKKKKKKKKKKKKKKKK/ w - -", RANK_1_BB | rank_mask(1) | squares({"a3"}), 0},
        // The pointer below a1 ends the placement.
        {"8/8/8/8/8/8/8/8/8/8/K w - -", 0, 0},
        {"8/8/8/8/8/8/8/8/K/k w - -", 0, 0},
        // Unknown letters are skipped without advancing.
        {"xk7/8/8/8/8/8/8/4K2? w - -", squares({"e1"}), squares({"a8"})},
        // No placement at all.
        {" w - -", 0, 0},
        {"", 0, 0},
        {"[HEhe] w", 0, 0},
    };
    for (const auto& c : cases) {
        start(new_chess_game, c.fen);
        EXPECT_EQ(set_text(board().colour_bb[white]), set_text(c.white_set)) << c.fen;
        EXPECT_EQ(set_text(board().colour_bb[black]), set_text(c.black_set)) << c.fen;
        EXPECT_EQ(broken_invariant(&game->board, start_holdings), "") << c.fen;
    }
}

TEST_F(Game, FenHoldingsAndSide)
{
    struct {
        game_factory_t factory;
        const char* fen;
        uint16_t white_held, black_held;
        int side;
    } cases[] = {
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR [HEhe] w KQkq -", 0x1400, 0x1400, white},
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[h] b KQkq -", 0, 0x400, black},
        // Letters of no type are skipped; Q is a white letter of Seirawan chess.
        {new_seirawan_game, "4k3/8/8/8/8/8/8/4K3 [HXz?Qe] w - -", 0x0410, 0x1000, white},
        // An unterminated list runs to the end of the text.
        {new_seirawan_game, "4k3/8/8/8/8/8/8/4K3 [Hh", 0x400, 0x400, white},
        // After an eighth slash, up to the blank; an empty list holds nothing.
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/heHE w KQHGFEDCBAkqhgfedcba - 0 1", 0x1400,
         0x1400, white},
        {new_seirawan_game, "4k3/8/8/8/8/8/8/4K3/e b - - 0 1", 0, 0x1000, black},
        {new_seirawan_game, "4k3/8/8/8/8/8/8/4K3/ b - - 0 1", 0, 0, black},
        // What follows the eighth slash is never placed on the board.
        {new_seirawan_game, "4k3/8/8/8/8/8/8/4K3/8 b - - 0 1", 0, 0, black},
        {new_seirawan_game, "4k3/8/8/8/8/8/8/4K3 [] b", 0, 0, black},
        // Normal chess has no letters for them.
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 [HEhe] w - -", 0, 0, white},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 x - -", 0, 0, white},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        EXPECT_EQ(board().holdings[white], c.white_held) << c.fen;
        EXPECT_EQ(board().holdings[black], c.black_held) << c.fen;
        EXPECT_EQ(board().side_to_move, c.side) << c.fen;
        EXPECT_EQ(broken_invariant(&game->board, start_holdings), "") << c.fen;
    }
}

// The forms interfaces write (holdings after an eighth slash, gating rights as file letters)
// mean what fairy-stockfish reads in them: the same position as the FEN it prints back, with
// its perft 2 count (tests/data/fen-forms.txt, checked against it by
// scripts/fen-forms-check.py).
TEST_F(Game, FenFormsReadAsFairyStockfishReadsThem)
{
    std::ifstream in(std::string(TARNWICK_REFERENCE_DIR) + "/fen-forms.txt");
    ASSERT_TRUE(in) << "fen-forms.txt";
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        size_t fen_at = line.find(" ; fen "), d2_at = line.find(" ; D2 ");
        ASSERT_NE(fen_at, std::string::npos) << line;
        ASSERT_NE(d2_at, std::string::npos) << line;
        const std::string form = line.substr(0, fen_at), shown = line.substr(fen_at + 7, d2_at - fen_at - 7);
        const uint64_t d2 = std::stoull(line.substr(d2_at + 6));
        SCOPED_TRACE(form);
        start(new_seirawan_game, shown.c_str());
        EXPECT_TRUE(fen_is_readable(form.c_str()));
        EXPECT_TRUE(fen_is_readable(shown.c_str()));
        const board_t theirs = board();
        set(form.c_str());
        EXPECT_EQ(board().occupied, theirs.occupied);
        EXPECT_EQ(board().colour_bb[white], theirs.colour_bb[white]);
        for (int t = 0; t < PIECE_TYPES; t++) EXPECT_EQ(board().piece_bb[t], theirs.piece_bb[t]) << "type " << t;
        EXPECT_EQ(board().holdings[white], theirs.holdings[white]);
        EXPECT_EQ(board().holdings[black], theirs.holdings[black]);
        // Fairy-Stockfish leaves the file letters out for a side with nothing in hand: there
        // only the castling rights (kings and corners) are compared.
        bitboard_t compared = 0;
        for (int c = 0; c < 2; c++) {
            const bitboard_t back = c == white ? RANK_1_BB : RANK_8_BB;
            compared |= theirs.holdings[c] ? back : back & squares({"a1", "e1", "h1", "a8", "e8", "h8"});
        }
        EXPECT_EQ(set_text(board().unmoved & compared), set_text(theirs.unmoved & compared));
        EXPECT_EQ(board().side_to_move, theirs.side_to_move);
        EXPECT_EQ(board().ep_square, theirs.ep_square);
        EXPECT_EQ(board().hash_key, theirs.hash_key);
        EXPECT_EQ(broken_invariant(&game->board, start_holdings), "");
        ASSERT_TRUE(game_reserve_history(game));
        EXPECT_EQ(perft(game, 2), d2);
        rows++;
    }
    EXPECT_GE(rows, 20);
}

// What the protocols accept as a position: eight full ranks in the variant's letters, the
// holdings in either form, the side to move, and a castling field of known letters.
TEST_F(Game, FenReadabilityOfEachField)
{
    struct {
        game_factory_t factory;
        const char* fen;
        bool readable;
    } cases[] = {
        {new_chess_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 b", true},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w 0 1", true},  // no castling or en-passant field
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w x - 0 1", false},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w K- - 0 1", false},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 w -- - 0 1", false},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3 x - - 0 1", false},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3", false},
        {new_chess_game, "4k3/8/8/8/8/8/8 w - - 0 1", false},
        {new_chess_game, "4k3/8/8/8/8/8/8/3K3 w - - 0 1", false},
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3/8 w - - 0 1", false},  // a ninth rank is no holdings list
        {new_chess_game, "4k3/8/8/8/8/8/8/4K3[HE] w - - 0 1", false},  // no such pieces in normal chess
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR [HEhe] w KQkq -", true},
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQBCDFGkqbcdfg - 0 1", true},
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/heHE w KQHGFEDCBAkqhgfedcba - 0 1", true},
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/ w KQkq - 0 1", true},
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/he/HE w KQkq - 0 1", false},
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/heHE[h] w KQkq - 0 1", false},
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[HE w KQkq - 0 1", false},
        {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/heHE w KQIkq - 0 1", false},
    };
    for (const auto& c : cases) {
        start(c.factory);
        EXPECT_EQ(fen_is_readable(c.fen), c.readable) << c.fen;
    }
}

TEST_F(Game, FenRestartsTheHistory)
{
    start(new_chess_game);
    play("e2", "e4");
    play("e7", "e5");
    fen_read(game, "4k3/8/8/8/8/8/8/4R2K b - - 3 1");
    EXPECT_EQ(game->ply, 0u);
    EXPECT_EQ(repetitions(), 1);
    int total = 0;
    for (int i = 0; i < REPETITION_SLOTS; i++) total += game->repetition_counts[i];
    EXPECT_EQ(total, 1);
    EXPECT_EQ(board().in_check, 1);
    EXPECT_EQ(game->check_history[0], 1);
    EXPECT_EQ(game->fifty_history[0], 3);
    // Absent text changes nothing.
    uint64_t key = board().hash_key;
    fen_read(game, nullptr);
    EXPECT_EQ(board().hash_key, key);
}

// Any text is read without reaching outside the board or the text.
TEST_F(Game, FenJunkNeverBreaksThePosition)
{
    start(new_seirawan_game);
    std::vector<std::string> texts = {
        "/",
        "[",
        "]",
        "[[[[",
        "b",
        "-",
        " ",
        "        ",
        "1",
        "19",
        "99999999",
        "////////////////",
        "8/8/8/8/8/8/8/8 b KQkq e3f",
        "8/8 w KQkqABCDEFGHabcdefgh e3e4e5 12 13 14",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR [HEhe",
        "k[",
        "K w K",
        "K w KQ e",
        "\t\n",
    };
    // Long texts of every kind of character.
    uint32_t rng = 7;
    const char alphabet[] = "pnbrqkhlcgwePNBRQKHLCGWE12345678910/[] -abcdefgh\t";
    for (int n : {100, 1000, 65535}) {
        for (int kind = 0; kind < 3; kind++) {
            std::string text;
            for (int i = 0; i < n; i++) {
                rng = rng * 1664525u + 1013904223u;
                char c;
                if (kind == 0)
                    c = alphabet[(rng >> 24) % (sizeof alphabet - 1)];
                else if (kind == 1)
                    c = static_cast<char>(1 + (rng >> 24) % 255);
                else
                    c = "K1/"[(rng >> 24) % 3];
                text += c;
            }
            texts.push_back(text);
        }
        texts.push_back(std::string(n, '1'));
        texts.push_back(std::string(n, 'K'));
        texts.push_back(std::string(n, '['));
        texts.push_back("8/8/8/8/8/8/8/8 w " + std::string(n, 'K'));
        texts.push_back("8/8/8/8/8/8/8/8 w - " + std::string(n, '9'));
    }
    for (const std::string& text : texts) {
        // A heap copy of exactly the text's length, so a read past its end is caught.
        char* copy = new char[text.size() + 1];
        std::memcpy(copy, text.c_str(), text.size() + 1);
        set(copy);
        delete[] copy;
        ASSERT_EQ(broken_invariant(&game->board, start_holdings), "") << text.substr(0, 80);
        ASSERT_LT(board().ep_square, 64);
        ASSERT_LT(board().ep_victim_square, 64);
        ASSERT_EQ(game->ply, 0u);
        ASSERT_EQ(repetitions(), 1);
    }
}

// ---------------------------------------------------------------------------
// Check detection

TEST_F(Game, CheckWithSeveralRoyalPieces)
{
    struct {
        const char* fen;
        bool check;
    } cases[] = {
        {"2k1k3/8/8/8/8/8/8/2R1K3 b - -", false},   // a rook on one king only
        {"2k1k3/3Q4/8/8/8/8/8/4K3 b - -", true},    // a queen on both
        {"2k1k3/8/8/8/8/8/8/2R1R1K1 b - -", true},  // one rook on each
        {"R1k1k3/8/8/8/8/8/8/6K1 b - -", false},    // the second king is behind the first
        {"2k1k3/8/1N6/7B/8/8/8/6K1 b - -", true},   // a knight on c8, a bishop on e8
        {"2k1k3/8/1N6/8/8/8/8/6K1 b - -", false},   // a knight on c8 only
        {"2k1k3/8/3N4/8/8/8/8/6K1 b - -", true},    // one knight on both
        {"2k5/8/8/8/8/8/8/2R1K3 b - -", true},      // a single king: attacked is check
        {"8/8/8/8/8/8/8/R3K2Q b - -", false},       // black has no royal piece
    };
    start(new_spartan_game);
    for (const auto& c : cases) {
        set(c.fen);
        EXPECT_EQ(board().in_check != 0, c.check) << c.fen;
        EXPECT_EQ(side_in_check(game, black), c.check) << c.fen;
    }
}

TEST_F(Game, SideWithoutRoyalsIsNeverInCheck)
{
    const char* fens[] = {"q7/8/8/8/8/8/8/RNB5 w - -", "8/8/8/8/8/8/8/8 w - -", "8/8/8/8/3Q4/8/8/8 b - -"};
    for (game_factory_t f : {new_chess_game, new_spartan_game}) {
        for (const char* fen : fens) {
            start(f, fen);
            EXPECT_FALSE(side_in_check(game, white)) << fen;
            EXPECT_FALSE(side_in_check(game, black)) << fen;
            EXPECT_EQ(board().in_check, 0) << fen;
        }
    }
}

TEST_F(Game, PawnChecksFollowThePawnKind)
{
    struct {
        game_factory_t factory;
        const char* fen;
        bool check;
    } cases[] = {
        {new_chess_game, "8/8/4k3/3P4/8/8/8/4K3 b - -", true},
        {new_chess_game, "8/8/3k4/3P4/8/8/8/4K3 b - -", false},
        {new_berolina_game, "8/8/4k3/3P4/8/8/8/4K3 b - -", false},
        {new_berolina_game, "8/8/3k4/3P4/8/8/8/4K3 b - -", true},
        {new_spartan_game, "2k1k3/8/8/8/8/4h3/4K3/8 w - -", true},
        {new_spartan_game, "2k1k3/8/8/8/8/3h4/4K3/8 w - -", false},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        EXPECT_EQ(board().in_check != 0, c.check) << c.fen;
    }
}

TEST_F(Game, PinnedMovesAreIllegal)
{
    // A knight between its king and a rook on the file.
    start(new_chess_game, "4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1");
    movelist_t list;
    generate_moves(&list, game, white);
    int knight_moves = 0;
    for (int i = 0; i < list.count; i++) {
        move_t m = list.moves[i];
        if (move_mover_type(m) != KNIGHT) continue;
        knight_moves++;
        EXPECT_FALSE(move_is_legal(&game->board, m));
        make_move(game, m);
        EXPECT_FALSE(move_was_legal(game, m)) << move_to_text(m, nullptr);
        unmake_move(game);
    }
    EXPECT_GT(knight_moves, 0);

    // An en-passant capture that empties the rank between king and rook.
    start(new_chess_game, "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1");
    move_t ep = find("e5", "d6");
    ASSERT_NE(ep, 0u);
    ASSERT_TRUE(is_en_passant(ep));
    EXPECT_FALSE(move_is_legal(&game->board, ep));
    make_move(game, ep);
    EXPECT_FALSE(move_was_legal(game, ep));
    unmake_move(game);
    // Without the rook the same capture is legal.
    start(new_chess_game, "8/8/8/K2pP3/8/8/8/7k w - d6 0 1");
    ep = find("e5", "d6");
    ASSERT_NE(ep, 0u);
    make_move(game, ep);
    EXPECT_TRUE(move_was_legal(game, ep));
}

// ---------------------------------------------------------------------------
// Making and unmaking moves

// Every move of the position, made and unmade, leaves it as it was.
TEST_F(Game, EveryMoveMadeAndUnmadeRestoresThePosition)
{
    struct {
        game_factory_t factory;
        const char* fen;
    } cases[] = {
        {new_seirawan_game, nullptr},
        {new_seirawan_game, "r3k2r/pppq1ppp/2n1bn2/3pp3/3PP3/2N1BN2/PPPQ1PPP/R3K2R[HEhe] w KQkq - 0 1"},
        {new_seirawan_game, "r1bqke1r/ppp3pp/2nNpn2/3p1p2/3P4/3BPN2/PPP2PPP/R1BQERK1[Hh] b ACDkqcd - 0 8"},
        {new_chess_game, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 1 16"},
        {new_chess_game, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"},
        {new_chess_game, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"},
        {new_spartan_game, nullptr},
        {new_spartan_game, "lgk1ck1l/hhh2hhh/8/3hh3/2Q5/8/PPPP1PPP/RNB1KBNR b KQ - 0 4"},
        {new_berolina_game, "r1bqkb1r/1pp1ppp1/1pn2np1/4Pp2/5B2/2N5/PPPQPPPP/R3KBNR w KQkq f5e6 0 6"},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        const board_t before = board();
        const uint64_t ply = game->ply;
        uint8_t counts_before = game->repetition_counts[repetition_slot(before.hash_key)];
        movelist_t list;
        generate_moves(&list, game, board().side_to_move);
        ASSERT_GT(list.count, 0) << c.fen;
        for (int i = 0; i < list.count; i++) {
            move_t m = list.moves[i];
            make_move(game, m);
            ASSERT_EQ(game->ply, ply + 1);
            ASSERT_EQ(broken_invariant(&game->board, start_holdings), "") << move_to_text(m, nullptr);
            ASSERT_EQ(game->key_history[ply], before.hash_key);
            ASSERT_EQ(game->move_history[ply], m);
            ASSERT_EQ(game->check_history[ply + 1], board().in_check);
            ASSERT_EQ(game->fifty_history[ply + 1], board().fifty_counter);
            unmake_move(game);
            ASSERT_EQ(game->ply, ply);
            ASSERT_EQ(board_difference(before, game->board), "")
                << move_to_text(m, nullptr) << " in " << (c.fen ? c.fen : game->start_fen);
            ASSERT_EQ(game->repetition_counts[repetition_slot(before.hash_key)], counts_before);
        }
    }
}

TEST_F(Game, DoubleStepSetsEnPassantSquares)
{
    start(new_chess_game);
    play("e2", "e4");
    EXPECT_EQ(board().ep_square, E3);
    EXPECT_EQ(board().ep_victim_square, E4);
    EXPECT_EQ(board().fifty_counter, 0);
    play("g8", "f6");
    EXPECT_EQ(board().fifty_counter, 1);
    EXPECT_EQ(board().ep_square, 0);
    EXPECT_EQ(board().ep_victim_square, 0);
    play("b1", "c3");
    EXPECT_EQ(board().fifty_counter, 2);
    play("e7", "e6");  // a single step
    EXPECT_EQ(board().fifty_counter, 0);
    EXPECT_EQ(board().ep_square, 0);
    unmake_move(game);
    EXPECT_EQ(board().fifty_counter, 2);

    start(new_berolina_game);
    play("d2", "f4");
    EXPECT_EQ(board().ep_square, E3);
    EXPECT_EQ(board().ep_victim_square, F4);
    play("g7", "e5");
    EXPECT_EQ(board().ep_square, F6);
    EXPECT_EQ(board().ep_victim_square, E5);
    unmake_move(game);
    EXPECT_EQ(board().ep_square, E3);
    EXPECT_EQ(board().ep_victim_square, F4);

    // The Hoplite's two-square jump gives no en-passant chance.
    start(new_spartan_game);
    play("e2", "e4");
    play("e7", "c5");
    EXPECT_EQ(board().ep_square, 0);
    EXPECT_EQ(board().ep_victim_square, 0);
}

TEST_F(Game, EnPassantRemovesTheVictim)
{
    start(new_chess_game, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3");
    move_t m = find("e5", "f6");
    ASSERT_NE(m, 0u);
    EXPECT_TRUE(is_en_passant(m));
    play("e5", "f6");
    EXPECT_FALSE(board().occupied & square_bit[F5]);
    EXPECT_FALSE(board().occupied & square_bit[E5]);
    EXPECT_TRUE(board().colour_bb[white] & board().piece_bb[PAWN] & square_bit[F6]);
    EXPECT_TRUE(board().colour_bb[black] & square_bit[D5]);
    EXPECT_EQ(board().fifty_counter, 0);
    unmake_move(game);
    EXPECT_TRUE(board().colour_bb[black] & board().piece_bb[HOPLITE] & square_bit[F5]);
    EXPECT_TRUE(board().colour_bb[white] & board().piece_bb[PAWN] & square_bit[E5]);
}

TEST_F(Game, CastlingAndCornerCapturesEndRights)
{
    start(new_chess_game, "r3k2r/8/8/8/4B3/8/8/R3K2R w KQkq - 0 1");
    const board_t before = board();
    play("e1", "g1");
    EXPECT_EQ(board().piece_bb[KING] & board().colour_bb[white], square_bit[G1]);
    EXPECT_EQ(board().piece_bb[ROOK] & board().colour_bb[white], squares({"a1", "f1"}));
    EXPECT_EQ(set_text(board().unmoved), set_text(squares({"a1", "a8", "e8", "h8"})));
    EXPECT_EQ(board().fifty_counter, 0);
    unmake_move(game);
    EXPECT_EQ(board_difference(before, game->board), "");
    play("e1", "c1");
    EXPECT_EQ(board().piece_bb[KING] & board().colour_bb[white], square_bit[C1]);
    EXPECT_EQ(board().piece_bb[ROOK] & board().colour_bb[white], squares({"d1", "h1"}));
    EXPECT_EQ(set_text(board().unmoved), set_text(squares({"h1", "a8", "e8", "h8"})));
    unmake_move(game);

    // Black may castle both ways until the bishop takes the rook on a8.
    EXPECT_NE(find("e1", "g1"), 0u);
    play("e4", "a8");
    EXPECT_EQ(set_text(board().unmoved), set_text(squares({"a1", "e1", "h1", "e8", "h8"})));
    EXPECT_NE(find("e8", "g8"), 0u);
    EXPECT_EQ(find("e8", "c8"), 0u);
    unmake_move(game);
    EXPECT_EQ(board_difference(before, game->board), "");
    set("r3k2r/8/8/8/4B3/8/8/R3K2R b KQkq - 0 1");
    EXPECT_NE(find("e8", "g8"), 0u);
    EXPECT_NE(find("e8", "c8"), 0u);
}

// Gating takes the type out of the holdings and into the key; undoing puts both back.
TEST_F(Game, GatingUpdatesHoldingsAndKey)
{
    start(new_seirawan_game);
    play("e2", "e3");
    play("e7", "e6");
    const board_t before = board();
    move_t m = find("f1", "c4", WARLORD);
    ASSERT_NE(m, 0u);
    make_move(game, m);
    EXPECT_EQ(board().holdings[white], 1u << ROOK_KNIGHT);
    EXPECT_EQ(board().holdings[black], (1u << WARLORD) | (1u << ROOK_KNIGHT));
    EXPECT_EQ(board().piece_on[F1], WARLORD);
    EXPECT_TRUE(board().colour_bb[white] & square_bit[F1]);
    EXPECT_EQ(board().piece_on[C4], BISHOP);
    EXPECT_FALSE(board().unmoved & square_bit[F1]);
    EXPECT_EQ(board().hash_key, key_from_scratch(&game->board, start_holdings));
    EXPECT_EQ(board().fifty_counter, 0);
    unmake_move(game);
    EXPECT_EQ(board_difference(before, game->board), "");

    // Castling with a gated Elephant on the rook's square and a Hawk on the king's.
    start(new_seirawan_game, "r3k2r/8/8/8/8/8/8/R3K2R[HEhe] w KQkq - 0 1");
    ASSERT_NE(find("e1", "g1", ROOK_KNIGHT), 0u);
    movelist_t list;
    generate_moves(&list, game, white);
    int castling_gates = 0;
    for (int i = 0; i < list.count; i++)
        if (is_castling(list.moves[i]) && move_from_holdings(list.moves[i])) castling_gates++;
    EXPECT_EQ(castling_gates, 8);  // two castlings, two squares each, two types
}

TEST_F(Game, GatedHawkGivesCheck)
{
    start(new_seirawan_game, "8/8/8/8/8/8/4k3/6RK[H] w G - 0 1");
    EXPECT_EQ(board().in_check, 0);
    move_t m = find("g1", "g5", WARLORD);
    ASSERT_NE(m, 0u);
    make_move(game, m);
    EXPECT_EQ(board().in_check, 1);
    EXPECT_EQ(game->check_history[1], 1);
    unmake_move(game);
    m = find("g1", "g5");
    make_move(game, m);
    EXPECT_EQ(board().in_check, 0);
}

// Moves that change squares besides their origin and destination can give check through
// them: the en-passant victim's square, the castling rook's square.
TEST_F(Game, ChecksThroughTheOtherSquaresOfAMove)
{
    struct {
        game_factory_t factory;
        const char* fen;
        const char* from;
        const char* to;
        int check;
    } cases[] = {
        {new_chess_game, "6k1/8/8/3pP3/8/8/B7/4K3 w - d6 0 1", "e5", "d6", 1},  // the bishop through d5
        {new_chess_game, "4k3/b7/8/8/3Pp3/8/8/6K1 b - d3 0 1", "e4", "d3", 1},  // the bishop through d4
        {new_chess_game, "5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1", "g1", 1},      // the rook on f1
        {new_chess_game, "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1", "c1", 1},      // the rook on d1
        {new_chess_game, "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1", "c1", 0},
        {new_berolina_game, "5k2/8/8/4Pp2/8/8/8/4KR2 w - f5e6 0 1", "e5", "e6", 1},  // the rook through f5
        {new_berolina_game, "6k1/8/8/4Pp2/8/8/8/R3K3 w Q f5e6 0 1", "e5", "e6", 0},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        ASSERT_EQ(board().in_check, 0) << c.fen;
        move_t m = find(c.from, c.to);
        ASSERT_NE(m, 0u) << c.fen;
        make_move(game, m);
        EXPECT_EQ(board().in_check, c.check) << c.fen;
        EXPECT_EQ(game->check_history[1], c.check) << c.fen;
        EXPECT_EQ(broken_invariant(&game->board, start_holdings), "") << c.fen;
    }
}

TEST_F(Game, RepetitionCountsFollowTheLine)
{
    start(new_chess_game);
    const uint64_t start_key = board().hash_key;
    play("g1", "f3");
    play("g8", "f6");
    play("f3", "g1");
    EXPECT_EQ(game->repetition_counts[repetition_slot(start_key)], 1);
    play("f6", "g8");
    EXPECT_EQ(board().hash_key, start_key);
    EXPECT_EQ(repetitions(), 2);
    unmake_move(game);
    EXPECT_EQ(game->repetition_counts[repetition_slot(start_key)], 1);
    unmake_move(game);
    unmake_move(game);
    unmake_move(game);
    int total = 0;
    for (int i = 0; i < REPETITION_SLOTS; i++) total += game->repetition_counts[i];
    EXPECT_EQ(total, 1);
}

TEST_F(Game, NullMoveOnlyPassesTheTurn)
{
    start(new_chess_game, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 5 2");
    const board_t before = board();
    make_move(game, 0);
    EXPECT_EQ(board().side_to_move, black);
    EXPECT_EQ(board().hash_key, before.hash_key ^ side_key);
    EXPECT_EQ(board().ep_square, 0);
    EXPECT_EQ(board().fifty_counter, 6);
    unmake_move(game);
    EXPECT_EQ(board_difference(before, game->board), "");
}

// Games far longer than the first history arrays: every position on the way in is found
// again on the way back, and the history grows as the protocol reserves it.
TEST_F(Game, LongGamesMadeAndUnmade)
{
    const game_factory_t factories[] = {new_chess_game, new_spartan_game, new_seirawan_game, new_berolina_game};
    for (game_factory_t factory : factories) {
        start(factory);
        const int plies = 1300;
        std::vector<board_t> line;
        line.reserve(plies + 1);
        line.push_back(board());
        uint32_t rng = 2024;
        movelist_t list, replies;
        for (int ply = 0; ply < plies; ply++) {
            legal_moves(game, &list);
            ASSERT_GT(list.count, 0) << game->variant_name << " ply " << ply;
            // Try moves in a pseudo-random order, mostly quiet ones first so that the board
            // keeps its pieces for long; keep the first that leaves the opponent a move.
            rng = rng * 1103515245u + 12345u;
            int first = static_cast<int>((rng >> 8) % static_cast<uint32_t>(list.count));
            bool quiet_first = (rng >> 28) != 0;
            std::vector<move_t> order;
            for (int pass = 0; pass < 2; pass++)
                for (int k = 0; k < list.count; k++) {
                    move_t m = list.moves[(first + k) % list.count];
                    bool quiet = !is_capture(m);
                    if (!quiet_first ? pass == 0 : quiet == (pass == 0)) order.push_back(m);
                }
            bool played = false;
            for (size_t k = 0; k < order.size() && !played; k++) {
                move_t m = order[k];
                ASSERT_TRUE(game_reserve_history(game));
                make_move(game, m);
                legal_moves(game, &replies);
                if (replies.count > 0)
                    played = true;
                else
                    unmake_move(game);
            }
            ASSERT_TRUE(played) << game->variant_name << " ply " << ply;
            ASSERT_EQ(broken_invariant(&game->board, start_holdings), "") << game->variant_name << " ply " << ply;
            ASSERT_GE(game->history_capacity, game->ply + 1);
            line.push_back(board());
        }
        EXPECT_GT(game->history_capacity, 1000u);
        for (int ply = plies; ply > 0; ply--) {
            ASSERT_EQ(board_difference(line[ply], game->board), "") << game->variant_name << " ply " << ply;
            unmake_move(game);
        }
        EXPECT_EQ(board_difference(line[0], game->board), "") << game->variant_name;
        EXPECT_EQ(game->ply, 0u);
        int total = 0;
        for (int i = 0; i < REPETITION_SLOTS; i++) total += game->repetition_counts[i];
        EXPECT_EQ(total, 1) << game->variant_name;
        EXPECT_EQ(repetitions(), 1) << game->variant_name;
    }
}

}  // namespace
