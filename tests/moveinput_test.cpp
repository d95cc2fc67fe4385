// Reading the interface's move texts: coordinate moves, promotions, Seirawan gating,
// castling words, drop texts and blank lines; failures leave the game untouched and list
// the moves on standard error only when the squares themselves fit no move.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "evaluate.h"
#include "game.h"
#include "movegen.h"
#include "variants.h"
#include "movetext.h"
#include "xboard.h"

#include "test_support.h"

namespace {

using namespace test_support;

class MoveInput : public GameFixture {
protected:
    struct outcome_t {
        bool ok;
        std::string out, err;
    };
    outcome_t read(const char* text)
    {
        bool ok = false;
        output_t output = output_of([&] { ok = parse_user_move(game, text); });
        return {ok, output.out, output.err};
    }
};

enum listing_e { NO_LISTING, LISTING };

struct input_case_t {
    game_factory_t factory;
    const char* fen;  // null: the variant's start
    const char* text;
    const char* played;  // coordinates of the move played; "" when none; null when the text is refused
    listing_e listing;   // for refused texts: whether the moves are listed on standard error
};

const char* const PROMOTE = "k7/4P3/8/8/8/8/8/4K3 w - - 0 1";
const char* const CASTLE = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* const CASTLE_QUEENSIDE = "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1";
const char* const HOPLITE_ONE_KING = "7k/8/8/8/8/8/1h6/1R2K3 b - - 0 1";
const char* const HOPLITE_TWO_KINGS = "k6k/8/8/8/8/8/1h6/1R2K3 b - - 0 1";
const char* const SEIRAWAN_CASTLE = "rnbqkbnr/pppppppp/8/8/8/5NP1/PPPPPPBP/RNBQK2R[HEhe] w KQkq - 0 1";

const input_case_t input_cases[] = {
    // Coordinate moves.
    {new_chess_game, nullptr, "e2e4", "e2e4", NO_LISTING},
    {new_chess_game, nullptr, "   e2e4", "e2e4", NO_LISTING},
    {new_chess_game, nullptr, "e2e5", nullptr, LISTING},
    {new_chess_game, nullptr, "e7e5", nullptr, LISTING},
    {new_chess_game, nullptr, "z9z9", nullptr, LISTING},
    {new_chess_game, nullptr, "e2e", nullptr, LISTING},
    {new_chess_game, nullptr, "e2", nullptr, LISTING},
    // A fifth character on a move that is neither a promotion nor a gating move.
    {new_chess_game, nullptr, "e2e4q", nullptr, NO_LISTING},
    {new_chess_game, nullptr, "g1f3n", nullptr, NO_LISTING},
    {new_chess_game, nullptr, "e2e4xyz", nullptr, NO_LISTING},
    // Empty and blank texts.
    {new_chess_game, nullptr, "", nullptr, NO_LISTING},
    {new_chess_game, nullptr, "    ", "", NO_LISTING},
    // Promotions need a letter of a type the side may promote to.
    {new_chess_game, PROMOTE, "e7e8q", "e7e8q", NO_LISTING},
    {new_chess_game, PROMOTE, "e7e8Q", "e7e8q", NO_LISTING},
    {new_chess_game, PROMOTE, "e7e8n", "e7e8n", NO_LISTING},
    {new_chess_game, PROMOTE, "e7e8", nullptr, NO_LISTING},
    {new_chess_game, PROMOTE, "e7e8k", nullptr, NO_LISTING},
    {new_chess_game, PROMOTE, "e7e8p", nullptr, NO_LISTING},
    {new_chess_game, PROMOTE, "e7e8x", nullptr, NO_LISTING},
    {new_chess_game, PROMOTE, "e7d8q", nullptr, LISTING},
    // Spartan Hoplites: k asks for a second King, allowed only while there is one.
    {new_spartan_game, HOPLITE_ONE_KING, "b2a1k", "b2a1k", NO_LISTING},
    {new_spartan_game, HOPLITE_ONE_KING, "b2b1k", "b2b1k", NO_LISTING},
    {new_spartan_game, HOPLITE_ONE_KING, "b2c1g", "b2c1g", NO_LISTING},
    {new_spartan_game, HOPLITE_ONE_KING, "b2a1", nullptr, NO_LISTING},
    {new_spartan_game, HOPLITE_ONE_KING, "b2a1q", nullptr, NO_LISTING},
    {new_spartan_game, HOPLITE_TWO_KINGS, "b2a1k", nullptr, NO_LISTING},
    {new_spartan_game, HOPLITE_TWO_KINGS, "b2a1w", "b2a1w", NO_LISTING},
    {new_spartan_game, "k2c4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8k", nullptr, NO_LISTING},
    {new_spartan_game, "k2c4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8r", "e7d8r", NO_LISTING},
    // Seirawan gating: the letter names the piece put on the origin square.
    {new_seirawan_game, nullptr, "b1c3h", "b1c3h", NO_LISTING},
    {new_seirawan_game, nullptr, "b1c3e", "b1c3e", NO_LISTING},
    {new_seirawan_game, nullptr, "b1c3", "b1c3", NO_LISTING},
    {new_seirawan_game, nullptr, "b1c3q", nullptr, NO_LISTING},
    {new_seirawan_game, nullptr, "e2e4h", nullptr, NO_LISTING},
    {new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[he] w KQkq - 0 1", "b1c3h", nullptr, NO_LISTING},
    // Seirawan castling: gating on the king's square (king squares) or the rook's (rook square first).
    {new_seirawan_game, SEIRAWAN_CASTLE, "e1g1", "e1g1", NO_LISTING},
    {new_seirawan_game, SEIRAWAN_CASTLE, "e1g1e", "e1g1e", NO_LISTING},
    {new_seirawan_game, SEIRAWAN_CASTLE, "h1e1e", "h1e1e", NO_LISTING},
    {new_seirawan_game, SEIRAWAN_CASTLE, "h1e1h", "h1e1h", NO_LISTING},
    {new_seirawan_game, SEIRAWAN_CASTLE, "O-O", "e1g1", NO_LISTING},
    {new_seirawan_game, SEIRAWAN_CASTLE, "e1g1q", nullptr, NO_LISTING},
    {new_seirawan_game, SEIRAWAN_CASTLE, "h1e1q", nullptr, NO_LISTING},
    {new_seirawan_game, SEIRAWAN_CASTLE, "h1e1", nullptr, LISTING},
    {new_seirawan_game, SEIRAWAN_CASTLE, "a1e1h", nullptr, LISTING},
    // Castling words: exactly "O-O-O" is queenside, any other text starting "O-O" kingside.
    {new_chess_game, CASTLE, "O-O", "e1g1", NO_LISTING},
    {new_chess_game, CASTLE, "O-O-O", "e1c1", NO_LISTING},
    {new_chess_game, CASTLE, "  O-O-O", "e1c1", NO_LISTING},
    {new_chess_game, CASTLE, "O-O-O-O", "e1g1", NO_LISTING},
    {new_chess_game, CASTLE, "O-O-O ", "e1g1", NO_LISTING},
    {new_chess_game, CASTLE, "O-O-Ox", "e1g1", NO_LISTING},
    {new_chess_game, CASTLE_QUEENSIDE, "O-O", nullptr, LISTING},
    {new_chess_game, CASTLE_QUEENSIDE, "O-O-O-O", nullptr, LISTING},
    {new_chess_game, CASTLE_QUEENSIDE, "O-O-O", "e1c1", NO_LISTING},
    {new_chess_game, nullptr, "O-O", nullptr, LISTING},
    // Drop texts compare only the first put record: any knight move onto the square.
    {new_chess_game, "4k3/8/8/6N1/8/2N5/8/4K3 w - - 0 1", "N@e4", "c3e4", NO_LISTING},
    {new_chess_game, "4k3/8/8/6N1/8/2N5/8/4K3 w - - 0 1", "n@e4", "c3e4", NO_LISTING},
    {new_chess_game, nullptr, "N@f3", "g1f3", NO_LISTING},
    {new_chess_game, nullptr, "N@e4", nullptr, LISTING},
    {new_chess_game, nullptr, "P@e4", nullptr, LISTING},
    {new_chess_game, nullptr, "N@", nullptr, LISTING},
    // A move that leaves the mover's royal piece attacked is refused, in check or not: a
    // pinned piece, a king stepping into an attack, en passant off a pinned rank; with two
    // Spartan kings only a move that leaves both attacked.
    {new_chess_game, "4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", nullptr, LISTING},
    {new_chess_game, "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", nullptr, LISTING},
    {new_chess_game, "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e1d1", "e1d1", NO_LISTING},
    {new_chess_game, "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1e2", nullptr, LISTING},
    {new_chess_game, "4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", "e1d2", NO_LISTING},
    {new_chess_game, "8/8/8/K2pP2r/8/8/8/4k3 w - d6 0 1", "e5d6", nullptr, LISTING},
    {new_chess_game, "8/8/8/K2pP3/8/8/8/4k3 w - d6 0 1", "e5d6", "e5d6", NO_LISTING},
    {new_chess_game, "4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", "e1g1", nullptr, LISTING},
    {new_chess_game, "4k3/8/8/8/8/8/4NP2/4K2r w - - 0 1", "e2c3", nullptr, LISTING},
    {new_spartan_game, "k6k/8/8/8/8/8/8/R5RK b - - 0 1", "h8g8", nullptr, LISTING},
    {new_spartan_game, "k6k/8/8/8/8/8/8/R5RK b - - 0 1", "h8h7", "h8h7", NO_LISTING},
    {new_spartan_game, "k6k/8/8/8/8/8/8/R5RK b - - 0 1", "a8a7", "a8a7", NO_LISTING},
    {new_spartan_game, "4g2k/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3", nullptr, LISTING},
    {new_seirawan_game, "4k3/4r3/8/8/8/8/4N3/4K3[Hh] w - - 0 1", "e2c3", nullptr, LISTING},
    {new_seirawan_game, "4k3/5r2/8/8/8/8/8/4K3[H] w E - 0 1", "e1f1h", nullptr, LISTING},
    {new_seirawan_game, "4k3/5r2/8/8/8/8/8/4K3[H] w E - 0 1", "e1d1h", "e1d1h", NO_LISTING},
    {new_berolina_game, "3k4/4r3/8/8/8/8/4P3/4K3 w - - 0 1", "e2d3", nullptr, LISTING},
    // In check only evasions fit.
    {new_chess_game, "k3r3/8/8/8/8/8/8/4K2R w K - 0 1", "h1h2", nullptr, LISTING},
    {new_chess_game, "k3r3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1", nullptr, LISTING},
    {new_chess_game, "k3r3/8/8/8/8/8/8/4K2R w K - 0 1", "e1f1", "e1f1", NO_LISTING},
    // A square off the board names no square: "i2" is not read as a3, nor "i1" as a2.
    {new_chess_game, nullptr, "a2i2", nullptr, LISTING},
    {new_chess_game, nullptr, "i1a3", nullptr, LISTING},
    {new_chess_game, nullptr, "N@i2", nullptr, LISTING},
    // Berolina pawns step diagonally.
    {new_berolina_game, nullptr, "d2f4", "d2f4", NO_LISTING},
    {new_berolina_game, nullptr, "d2d4", nullptr, LISTING},
};

TEST_F(MoveInput, TextsArePlayedOrRefusedWithoutSideEffects)
{
    for (const input_case_t& c : input_cases) {
        start(c.factory, c.fen);
        const std::string where = std::string("\"") + c.text + "\" in " + (c.fen ? c.fen : "the start position");
        const board_t before = game->board;
        const uint64_t ply = game->ply;
        outcome_t r = read(c.text);
        EXPECT_EQ(r.out, "") << where << ": nothing goes to standard output";
        if (c.played) {
            EXPECT_TRUE(r.ok) << where;
            EXPECT_EQ(r.err, "") << where;
            if (*c.played) {
                ASSERT_EQ(game->ply, ply + 1) << where;
                EXPECT_EQ(coordinates(last_move(game)), c.played) << where;
            } else {
                EXPECT_EQ(game->ply, ply) << where;
                EXPECT_EQ(board_difference(before, game->board), "") << where;
            }
            continue;
        }
        EXPECT_FALSE(r.ok) << where;
        EXPECT_EQ(game->ply, ply) << where;
        EXPECT_EQ(board_difference(before, game->board), "") << where;
        if (c.listing == LISTING) {
            EXPECT_EQ(r.err.rfind("# Legal moves: ", 0), 0u) << where << ": " << r.err;
            EXPECT_EQ(r.err.back(), '\n') << where;
        } else {
            EXPECT_EQ(r.err, "") << where;
        }
    }
}

// The listing names every generated move in its protocol form.
TEST_F(MoveInput, RefusedMoveListsTheGeneratedMoves)
{
    start(new_chess_game);
    outcome_t r = read("e2e5");
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.err,
              "# Legal moves: Nb1-a3 Nb1-c3 Ng1-f3 Ng1-h3  a2-a3  a2-a4  b2-b3  b2-b4  c2-c3  c2-c4  d2-d3  d2-d4 "
              " e2-e3  e2-e4  f2-f3  f2-f4  g2-g3  g2-g4  h2-h3  h2-h4 \n");
}

TEST_F(MoveInput, AbsentTextIsRefused)
{
    start(new_chess_game);
    EXPECT_FALSE(parse_user_move(game, nullptr));
    EXPECT_EQ(game->ply, 0u);
}

// A played move goes through make_move: history, side to move and the gated piece.
TEST_F(MoveInput, GatingAndCastlingTextsPlaceThePieces)
{
    struct {
        const char* fen;
        const char* text;
        int square, type;  // the gated piece
        uint16_t holdings_left;
    } cases[] = {
        {nullptr, "b1c3h", B1, WARLORD, 1u << ROOK_KNIGHT},
        {nullptr, "g1f3e", G1, ROOK_KNIGHT, 1u << WARLORD},
        {SEIRAWAN_CASTLE, "e1g1e", E1, ROOK_KNIGHT, 1u << WARLORD},
        {SEIRAWAN_CASTLE, "h1e1h", H1, WARLORD, 1u << ROOK_KNIGHT},
    };
    for (const auto& c : cases) {
        start(new_seirawan_game, c.fen);
        ASSERT_TRUE(read(c.text).ok) << c.text;
        const board_t& b = game->board;
        EXPECT_EQ(b.side_to_move, black) << c.text;
        EXPECT_TRUE(b.colour_bb[white] & square_bit[c.square]) << c.text;
        EXPECT_EQ(b.piece_on[c.square], c.type) << c.text;
        EXPECT_EQ(b.holdings[white], c.holdings_left) << c.text;
    }
    start(new_seirawan_game, SEIRAWAN_CASTLE);
    ASSERT_TRUE(read("h1e1e").ok);
    EXPECT_EQ(game->board.piece_on[G1], KING);
    EXPECT_EQ(game->board.piece_on[F1], ROOK);
}

// A pawn that takes a rook and becomes a rook: the letter still picks the promotion.
TEST_F(MoveInput, CapturePromotionToTheCapturedType)
{
    struct {
        game_factory_t factory;
        const char* fen;
        const char* text;
        int type;
    } cases[] = {
        {new_chess_game, "k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8r", ROOK},
        {new_chess_game, "k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8q", QUEEN},
        {new_chess_game, "k2n4/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7d8n", KNIGHT},
        {new_seirawan_game, "k2e4/4P3/8/8/8/8/8/4K3[] w - - 0 1", "e7d8e", ROOK_KNIGHT},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        outcome_t r = read(c.text);
        EXPECT_TRUE(r.ok) << c.text << " in " << c.fen;
        if (!r.ok) continue;
        move_t m = last_move(game);
        EXPECT_TRUE(is_capture(m)) << c.text;
        EXPECT_EQ(record_type(put_record(m, 0)), c.type) << c.text;
    }
}

// Moves played one after another through the reader build up the history.
TEST_F(MoveInput, GameOfTextsBuildsTheHistory)
{
    start(new_chess_game);
    const char* texts[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "O-O"};
    for (const char* t : texts) ASSERT_TRUE(read(t).ok) << t;
    EXPECT_EQ(game->ply, 7u);
    EXPECT_TRUE(is_castling(game->move_history[6]));
    EXPECT_EQ(game->board.side_to_move, black);
    EXPECT_EQ(game->board.piece_on[G1], KING);
}

}  // namespace

// Reading a text names the same move that playing it plays, and leaves the game as it was.
TEST_F(MoveInput, ReadingNamesTheMoveWithoutPlayingIt)
{
    for (const input_case_t& c : input_cases) {
        start(c.factory, c.fen);
        const uint64_t ply = game->ply;
        move_t m = 0;
        output_of([&] { m = read_move_text(game, c.text); });
        EXPECT_EQ(game->ply, ply) << c.text;
        if (c.played && *c.played)
            EXPECT_EQ(m ? coordinates(m) : "", c.played) << c.text;
        else
            EXPECT_EQ(m, 0u) << c.text;
    }
}

// The forms an interface may write an expected move in: a ponder hit must see each of them.
TEST_F(MoveInput, TextsThatNameAGivenMove)
{
    struct {
        game_factory_t factory;
        const char* fen;
        const char* move;  // read in coordinates
        const char* text;
        bool names;
    } cases[] = {
        {new_chess_game, nullptr, "e2e4", "e2e4", true},
        {new_chess_game, nullptr, "e2e4", "  e2e4  ", true},
        {new_chess_game, nullptr, "e2e4", "usermove e2e4", true},
        {new_chess_game, nullptr, "e2e4", "usermove   e2e4", true},
        {new_chess_game, nullptr, "e2e4", "e2e3", false},
        {new_chess_game, nullptr, "e2e4", "e2e4q", false},
        {new_chess_game, nullptr, "e2e4", "E2E4", false},
        {new_chess_game, nullptr, "e2e4", "usermovee2e4", false},
        {new_chess_game, nullptr, "e2e4", "", false},
        {new_chess_game, PROMOTE, "e7e8q", "e7e8q", true},
        {new_chess_game, PROMOTE, "e7e8q", "e7e8Q", true},
        {new_chess_game, PROMOTE, "e7e8q", "usermove e7e8Q", true},
        {new_chess_game, PROMOTE, "e7e8q", "e7e8", false},
        {new_chess_game, PROMOTE, "e7e8q", "e7e8n", false},
        {new_chess_game, CASTLE, "e1g1", "O-O", true},
        {new_chess_game, CASTLE, "e1g1", "e1g1", true},
        {new_chess_game, CASTLE, "e1g1", "usermove O-O", true},
        {new_chess_game, CASTLE, "e1g1", "O-O-O", false},
        {new_chess_game, CASTLE, "e1c1", "O-O-O", true},
        {new_chess_game, CASTLE, "e1c1", "O-O", false},
        {new_seirawan_game, nullptr, "b1c3h", "b1c3H", true},
        {new_seirawan_game, nullptr, "b1c3h", "b1c3", false},
        {new_seirawan_game, SEIRAWAN_CASTLE, "h1e1h", "h1e1H", true},
        {new_seirawan_game, SEIRAWAN_CASTLE, "h1e1h", "O-O", false},  // the gated piece is part of the move
        {new_seirawan_game, SEIRAWAN_CASTLE, "e1g1", "O-O", true},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        move_t m = read_move_text(game, c.move);
        ASSERT_NE(m, 0u) << c.move;
        EXPECT_EQ(text_names_move(c.text, m), c.names) << '"' << c.text << "\" for " << c.move;
    }
    EXPECT_FALSE(text_names_move(nullptr, 0));
}
