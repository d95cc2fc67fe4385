// The move generator: generation order, promotions, castling, Berolina pawns, Seirawan
// gating, check evasions, find_move, and make/unmake over whole move trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "evaluate.h"
#include "game.h"
#include "movegen.h"
#include "variants.h"
#include "movetext.h"
#include "xboard.h"

#include "test_support.h"

namespace {

using namespace test_support;

// Coordinates of the moves of the list, in list order; only those from `from` when given.
std::vector<std::string> texts(const movelist_t& list, const char* from = nullptr)
{
    std::vector<std::string> out;
    // Walks the list up to count. Without `from` every move passes, and gating copies appear as
    // separate entries with their extra letter.
    for (int i = 0; i < list.count; i++)
        if (!from || move_origin(list.moves[i]) == sq(from)) out.push_back(coordinates(list.moves[i]));
    return out;
}

// Pawn moves of the list from `from` as origin, destination and the letter of the type put
// down ("e7d8r"), whatever the move's classification as a promotion.
std::vector<std::string> pawn_move_texts(const movelist_t& list, const char* from)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.count; i++) {
        move_t m = list.moves[i];
        // Moves of other pieces are dropped by origin square, so the result keeps the generator's
        // order for this one pawn.
        if (move_origin(m) != sq(from)) continue;
        std::string t = std::string(square_name(move_origin(m))) + square_name(move_destination(m));
        // Put 0 is the piece that lands on the destination. Comparing its type with the mover's
        // finds a promotion without asking is_promotion, so a misclassified move would still show
        // its letter.
        int type = record_type(put_record(m, 0));
        // For a pawn on e7 that takes on d8 and becomes a rook, the types differ and 'R' is
        // lowered to 'r', giving "e7d8r". The cast to unsigned char is needed because tolower is
        // undefined for negative values.
        if (type != move_mover_type(m))
            t += static_cast<char>(std::tolower(static_cast<unsigned char>(notation_letters[type])));
        out.push_back(t);
    }
    return out;
}

std::string joined(const std::vector<std::string>& v)
{
    // A blank follows each text, the last one included, so literals compared with the result must
    // end in a blank too.
    std::string text;
    for (const std::string& s : v) text += s + " ";
    return text;
}

// Fixture that turns the current position into move lists. The helpers read the side to move from
// the board, so they follow whatever start or make_move has set up, and they return the list by
// value, which lets a test keep an earlier list while the game moves on.
class MoveGen : public GameFixture {
protected:
    movelist_t moves() const
    {
        movelist_t list;
        generate_moves(&list, game, game->board.side_to_move);
        return list;
    }
    movelist_t tactical() const
    {
        movelist_t list;
        generate_tactical(&list, game, game->board.side_to_move);
        return list;
    }
    // The generated move with these coordinates, or 0.
    move_t find(const std::string& text) const
    {
        // The first match wins. A missing move gives 0, which is the null move's word, so callers
        // assert that the result is not 0 before they make it.
        movelist_t list = moves();
        for (int i = 0; i < list.count; i++)
            if (coordinates(list.moves[i]) == text) return list.moves[i];
        return 0;
    }

    // Makes and unmakes every move down to `depth` plies; each unmake must restore the
    // whole position. Returns the first failure, or "".
    std::string walk(int depth, const std::string& line)
    {
        // The recursion ends here. An empty string means success all the way up.
        if (depth == 0) return "";
        movelist_t list = moves();
        // A full copy of the board, taken before the first move. Every move of this level is
        // compared with the same copy, so damage that builds up over several moves shows as well.
        const board_t before = game->board;
        const uint64_t ply = game->ply;
        for (int i = 0; i < list.count; i++) {
            move_t m = list.moves[i];
            make_move(game, m);
            // The line grows with a leading blank per move, which is why the messages below put
            // "after" directly in front of it.
            std::string next = line + " " + coordinates(m);
            std::string failure = walk(depth - 1, next);
            // The unmake comes before the failure from below is looked at, so the game is taken
            // back one ply per level even when the walk is being abandoned.
            unmake_move(game);
            // The checks run only while no failure is known. The deepest one is therefore
            // reported, with the line of moves that led to it, and not a later effect of it
            // further up.
            if (failure.empty() && game->ply != ply) failure = "ply not restored after" + next;
            if (failure.empty() && !board_difference(before, game->board).empty())
                failure = board_difference(before, game->board) + " not restored after" + next;
            if (!failure.empty()) return failure;
        }
        return "";
    }
};

// ---------------------------------------------------------------------------
// Generation order

TEST_F(MoveGen, StartMovesComeKnightsFirstThenPawnsInSquareOrder)
{
    start(new_chess_game);
    movelist_t list = moves();
    // Four knight moves and sixteen pawn moves, twenty in all. With single before double step for
    // each pawn, the exact order is part of the test.
    const std::vector<std::string> expected = {"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "a2a4", "b2b3",
                                               "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                                               "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4"};
    EXPECT_EQ(texts(list), expected);
    for (int i = 0; i < list.count; i++) {
        move_t m = list.moves[i];
        bool pawn = move_mover_type(m) == PAWN;
        // Squares one rank apart differ by 8, so a double step such as e2e4 differs by 16. The
        // knight moves here differ by 15 or 17 and cannot be mistaken for one.
        bool two_ranks = move_destination(m) - move_origin(m) == 16;
        EXPECT_EQ((m & MOVE_DOUBLE_STEP) != 0, pawn && two_ranks) << coordinates(m);
        // Pawn moves carry MOVE_IRREVERSIBLE even for a single step; the knight moves must not.
        EXPECT_EQ((m & MOVE_IRREVERSIBLE) != 0, pawn) << coordinates(m);
    }
}

// Promotions: pushes before captures, one move per allowed type in type order; the tactical
// list keeps only the types worth searching there.
TEST_F(MoveGen, PromotionsInTypeOrderAndTacticalSubset)
{
    // The full list has one entry per destination and type. Seirawan: 2 destinations times 6 types
    // is 12, and h and e are offered although the hand is empty. Spartan: 3 destinations times 5
    // types is 15, or times 4 is 12 once two Kings are on the board.
    struct {
        game_factory_t factory;
        const char* fen;
        const char* from;
        std::vector<std::string> all, tactical;
    } cases[] = {
        {new_chess_game,
         "k2r4/4P3/8/8/8/8/8/4K3 w - - 0 1",
         "e7",
         {"e7e8n", "e7e8b", "e7e8r", "e7e8q", "e7d8n", "e7d8b", "e7d8r", "e7d8q"},
         {"e7d8n", "e7d8q", "e7e8n", "e7e8q"}},
        {new_seirawan_game,
         "k2r4/4P3/8/8/8/8/8/4K3[] w - - 0 1",
         "e7",
         {"e7e8n", "e7e8b", "e7e8r", "e7e8q", "e7e8h", "e7e8e", "e7d8n", "e7d8b", "e7d8r", "e7d8q", "e7d8h", "e7d8e"},
         {"e7d8n", "e7d8q", "e7d8h", "e7d8e", "e7e8n", "e7e8q", "e7e8h", "e7e8e"}},
        // A lone Spartan King may be joined by a second one.
        {new_spartan_game,
         "7k/8/8/8/8/8/1h6/1R2K3 b - - 0 1",
         "b2",
         {"b2a1l", "b2a1c", "b2a1g", "b2a1w", "b2a1k", "b2c1l", "b2c1c", "b2c1g", "b2c1w", "b2c1k", "b2b1l", "b2b1c",
          "b2b1g", "b2b1w", "b2b1k"},
         {"b2b1g", "b2b1w", "b2b1k", "b2a1g", "b2a1w", "b2a1k", "b2c1g", "b2c1w", "b2c1k"}},
        // With two Kings on the board no third one.
        {new_spartan_game,
         "k6k/8/8/8/8/8/1h6/1R2K3 b - - 0 1",
         "b2",
         {"b2a1l", "b2a1c", "b2a1g", "b2a1w", "b2c1l", "b2c1c", "b2c1g", "b2c1w", "b2b1l", "b2b1c", "b2b1g", "b2b1w"},
         {"b2b1g", "b2b1w", "b2a1g", "b2a1w", "b2c1g", "b2c1w"}},
        // White's orthodox pawns in Spartan chess never become Kings or Spartan pieces.
        {new_spartan_game,
         "k2c4/4P3/8/8/8/8/8/4K3 w - - 0 1",
         "e7",
         {"e7e8n", "e7e8b", "e7e8r", "e7e8q", "e7d8n", "e7d8b", "e7d8r", "e7d8q"},
         {"e7d8n", "e7d8q", "e7e8n", "e7e8q"}},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        // In check the list would be cut down to evasions, and the expected promotions could be
        // missing for that reason.
        ASSERT_FALSE(game->board.in_check) << c.fen;
        EXPECT_EQ(pawn_move_texts(moves(), c.from), c.all) << c.fen;
        // The tactical list turns the order round, captures before pushes, and leaves out b and r,
        // or l and c in Spartan chess. The lone King's 15 promotions shrink to 9, three
        // destinations times g, w and k.
        EXPECT_EQ(pawn_move_texts(tactical(), c.from), c.tactical) << c.fen;
    }
}

// The tactical list holds captures and promotions only: no castling, no en passant, no
// ordinary pawn push, no quiet piece move.
TEST_F(MoveGen, TacticalListHoldsOnlyCapturesAndPromotions)
{
    // White could castle kingside and take on d6 en passant here, so their absence from the
    // tactical list is the generator's choice and not a lack of opportunity.
    start(new_chess_game, "r3k2r/1P6/8/3pP3/8/2n5/8/R3K2R w KQkq d6 0 2");
    movelist_t list = tactical();
    // Rook captures come first, then the capturing promotions on a8, then the pushes to b8. The
    // pawn's own captures and pushes appear with n and q alone.
    EXPECT_EQ(joined(texts(list)), "a1a8 h1h8 b7a8n b7a8q b7b8n b7b8q ");
    for (int i = 0; i < list.count; i++) {
        EXPECT_FALSE(is_castling(list.moves[i])) << coordinates(list.moves[i]);
        EXPECT_FALSE(is_en_passant(list.moves[i])) << coordinates(list.moves[i]);
    }
    EXPECT_TRUE(contains(texts(moves()), "e5d6")) << "the full list has the en-passant capture";
}

// A royal piece is captured like any other piece: white may take one of black's two Kings.
TEST_F(MoveGen, SpartanKingCanBeCaptured)
{
    start(new_spartan_game, "2k1k3/8/8/8/8/8/8/2R1K3 w - - 0 1");
    move_t m = find("c1c8");
    ASSERT_NE(m, 0u);
    EXPECT_TRUE(is_capture(m));
    // Lift 0 is the rook that moves, lift 1 the piece it takes.
    EXPECT_EQ(record_type(lift_record(m, 1)), SKING);
}

// ---------------------------------------------------------------------------
// Castling

TEST_F(MoveGen, CastlingNeedsRightsEmptySquaresAndSafeKingPath)
{
    // The king's path counts, not the rook's: from e1 to c1 the squares e1, d1 and c1 must be free
    // from attack, so a rook attacking b1 does no harm. A piece standing on b1 does prevent
    // castling, because the rook has to cross that square.
    struct {
        game_factory_t factory;
        const char* fen;
        std::vector<std::string> castlings;
        const char* why;
    } cases[] = {
        {new_chess_game,
         "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
         {"e1g1", "e1c1"},
         "both; attacked corners do not matter"},
        {new_chess_game, "1r2k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1", {"e1g1", "e1c1"}, "b1 attacked: allowed"},
        {new_chess_game, "r3kr2/8/8/8/8/8/8/R3K2R w KQq - 0 1", {"e1c1"}, "f1 attacked by a rook"},
        {new_chess_game, "r3k2r/8/8/2b5/8/8/8/R3K2R w KQkq - 0 1", {"e1c1"}, "g1 attacked by a bishop"},
        {new_chess_game, "r3k2r/8/8/8/8/2n5/8/R3K2R w KQkq - 0 1", {"e1g1"}, "d1 attacked by a knight"},
        {new_chess_game, "r3k2r/8/8/8/8/8/4p3/R3K2R w KQkq - 0 1", {}, "d1 and f1 attacked by a pawn"},
        {new_chess_game, "r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", {"e1c1"}, "g1 occupied"},
        {new_chess_game, "r3k2r/8/8/8/8/8/8/Rn2K2R w KQkq - 0 1", {"e1g1"}, "b1 occupied by an enemy"},
        {new_chess_game, "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", {"e1c1"}, "kingside right lost"},
        {new_chess_game, "r3k2r/8/8/8/8/8/8/R3K2R w kq - 0 1", {}, "both rights lost"},
        {new_chess_game, "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {"e8g8", "e8c8"}, "black"},
        {new_chess_game, "r3k2r/8/8/8/8/7B/8/R3K2R b KQkq - 0 1", {"e8g8"}, "black: c8 attacked"},
        {new_spartan_game, "lgkcckwl/hhhhhhhh/8/8/8/8/PPPPPPPP/R3K2R w KQ - 0 1", {"e1g1", "e1c1"}, "Spartan white"},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        std::vector<std::string> found;
        movelist_t list = moves();
        for (int i = 0; i < list.count; i++)
            if (is_castling(list.moves[i])) found.push_back(coordinates(list.moves[i]));
        // The vectors compare in order, so the kingside castling must be generated before the
        // queenside one.
        EXPECT_EQ(found, c.castlings) << c.why << ": " << c.fen;
        list = tactical();
        for (int i = 0; i < list.count; i++)
            EXPECT_FALSE(is_castling(list.moves[i])) << c.why << ": tactical list has " << coordinates(list.moves[i]);
    }
}

// A king in check may not castle, not even from the pseudo-legal generator.
TEST_F(MoveGen, NoCastlingOutOfCheck)
{
    start(new_chess_game, "r3k2r/8/8/4q3/8/8/8/R3K2R w KQkq - 0 1");
    ASSERT_TRUE(game->board.in_check);
    movelist_t list = moves();
    movelist_t all;
    // generate_piece_moves is called directly here, so the list must be emptied by hand first. The
    // full square masks and promo_all put no limit on the moves it yields.
    all.count = all.next = 0;
    generate_piece_moves(&all, game, ALL_SQUARES, ALL_SQUARES, white, promo_all);
    // Both lists must be free of castling: the one from moves(), made for a side in check, and the
    // pseudo-legal one, which shows that castling is refused before any legality test.
    for (const movelist_t* l : {&list, &all})
        for (int i = 0; i < l->count; i++) EXPECT_FALSE(is_castling(l->moves[i])) << coordinates(l->moves[i]);
}

// Castling moves the rook beside the king: it is one move of two lifts and two puts.
TEST_F(MoveGen, CastlingMovesBothPieces)
{
    start(new_chess_game, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    move_t m = find("e1c1");
    ASSERT_NE(m, 0u);
    make_move(game, m);
    const board_t& b = game->board;
    // Equality with one bit also proves that e1 was cleared, which a test of c1 alone would miss.
    EXPECT_EQ(b.piece_bb[KING] & b.colour_bb[white], square_bit[C1]);
    // The a1 rook has gone to d1; the h1 rook took no part and must still be there.
    EXPECT_EQ(b.piece_bb[ROOK] & b.colour_bb[white], square_bit[D1] | square_bit[H1]);
}

// ---------------------------------------------------------------------------
// Berolina pawns: diagonal steps, straight captures, the double step needs its middle square

TEST_F(MoveGen, BerolinaPawnStepsDiagonallyAndCapturesStraight)
{
    // Single steps come first, then double steps, then captures. The second row puts a white
    // knight on c3, which takes away d2c3 and also d2b4, whose middle square is c3. The third adds
    // a black bishop on d3, which the pawn may take straight ahead.
    struct {
        const char* fen;
        std::vector<std::string> from_d2;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"d2c3", "d2e3", "d2b4", "d2f4"}},
        {"rnbqkbnr/pppppppp/8/8/8/2N5/PPPPPPPP/R1BQKBNR w KQkq - 0 1", {"d2e3", "d2f4"}},
        {"rnbqkbnr/pppppppp/8/8/8/2Nb4/PPPPPPPP/R1BQKBNR w KQkq - 0 1", {"d2e3", "d2f4", "d2d3"}},
    };
    for (const auto& c : cases) {
        start(new_berolina_game, c.fen);
        EXPECT_EQ(texts(moves(), "d2"), c.from_d2) << c.fen;
    }
    // The last row's position is still on the board, and its list holds both moves looked up here.
    move_t m = find("d2f4");
    ASSERT_NE(m, 0u);
    EXPECT_NE(m & MOVE_DOUBLE_STEP, 0u);
    EXPECT_EQ(find("d2e3") & MOVE_DOUBLE_STEP, 0u);
}

// ---------------------------------------------------------------------------
// Seirawan gating

TEST_F(MoveGen, GatingCopiesMovesFromUnmovedBackRankSquares)
{
    start(new_seirawan_game);
    movelist_t list = moves();
    // Sixteen pawn moves, and four knight moves that appear three times each: plain, with Hawk and
    // with Elephant. 16 + 4 * 3 = 28.
    EXPECT_EQ(list.count, 28);
    std::vector<std::string> knight;
    // Comparing the first four characters keeps the gating copies, whose texts differ from the
    // plain one by a fifth letter.
    for (const std::string& t : texts(list, "g1"))
        if (t.compare(0, 4, "g1f3") == 0) knight.push_back(t);
    EXPECT_EQ(knight, (std::vector<std::string>{"g1f3", "g1f3h", "g1f3e"}));
    // The plain move comes first, so the interface's plain text finds it.
    int i = find_move(&list, G1, F3);
    ASSERT_GE(i, 0);
    EXPECT_FALSE(move_from_holdings(list.moves[i]));

    // Castling: plain, gating on the king's square, gating on the rook's square.
    start(new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/5NP1/PPPPPPBP/RNBQK2R[HEhe] w KQkq - 0 1");
    std::vector<std::string> castlings;
    list = moves();
    for (int k = 0; k < list.count; k++)
        if (is_castling(list.moves[k])) castlings.push_back(coordinates(list.moves[k]));
    // Just the kingside is open: one plain castling and two pieces on two squares make five.
    // Gating on the rook's square is written from the rook's square to the king's, "h1e1h", to
    // keep it apart from "e1g1h".
    EXPECT_EQ(castlings, (std::vector<std::string>{"e1g1", "e1g1h", "e1g1e", "h1e1h", "h1e1e"}));
    move_t m = find("h1e1e");
    ASSERT_NE(m, 0u);
    make_move(game, m);
    // The text h1e1e names no real destination. The king still goes to g1 and the rook to f1, and
    // the Elephant fills the vacated h1.
    EXPECT_EQ(game->board.piece_on[H1], ROOK_KNIGHT);
    EXPECT_EQ(game->board.piece_on[F1], ROOK);
    EXPECT_EQ(game->board.piece_on[G1], KING);
}

// Without gating rights, or with nothing in hand, a back-rank move has no gating copies.
TEST_F(MoveGen, NoGatingWithoutRightsOrHeldPieces)
{
    // In the start position the knights are the back-rank pieces that can move. The first position
    // lacks the letters B and G, the rights of their squares; the second leaves white's hand
    // empty. Either way the 20 plain moves remain.
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[HEhe] w KQCDFkqbcdfg - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[he] w KQkq - 0 1",
    };
    for (const char* fen : fens) {
        start(new_seirawan_game, fen);
        movelist_t list = moves();
        EXPECT_EQ(list.count, 20) << fen << ": " << joined(texts(list));
    }
}

// More than 256 moves: seven queens on an unmoved back rank, each move with two gating copies.
TEST_F(MoveGen, LongListsAreKeptWhole)
{
    start(new_seirawan_game, "k7/8/8/8/8/8/8/QQQ1KQQQ[HE] w ABCEFGH - 0 1");
    movelist_t plain;
    plain.count = plain.next = 0;
    // The plain moves serve as the yardstick and are made without gating. No black piece but the
    // distant king is there to pin or check, so legality removes none of them.
    generate_piece_moves(&plain, game, ALL_SQUARES, ALL_SQUARES, white, promo_all);
    movelist_t list = moves();
    ASSERT_GT(list.count, 256);
    // The letters ABCEFGH cover the seven occupied squares of the rank, so every move has a Hawk
    // copy and an Elephant copy beside it. To pass 256 the plain list needs at least 86 moves, as
    // 3 * 86 = 258.
    EXPECT_EQ(list.count, 3 * plain.count);
    std::vector<move_t> sorted(list.moves, list.moves + list.count);
    std::sort(sorted.begin(), sorted.end());
    // After sorting, equal words would be neighbours. Finding none shows that no move was entered
    // twice in place of a lost one.
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
}

// ---------------------------------------------------------------------------
// Making and unmaking

// Every line of three plies, made and unmade move by move, restores the whole position.
TEST_F(MoveGen, MakeUnmakeRestoresEveryPositionOfTheTree)
{
    // A null position text stands for the variant's start position. The depth comes from the row:
    // 3 plies, except for one row with 2.
    struct {
        game_factory_t factory;
        const char* fen;
        int depth;
    } cases[] = {
        {new_seirawan_game, nullptr, 3},
        {new_seirawan_game, "r1bqk1nr/1pp1b3/p2p4/3pn2p/3QpBpP/2N5/PPP2PP1/R3KB1R[EHeh] w KQFkqcdg - 0 15", 2},
        {new_seirawan_game, "r1bqke1r/ppp3pp/2nNpn2/3p1p2/3P4/3BPN2/PPP2PPP/R1BQERK1[Hh] b ACDkqcd - 0 8", 3},
        {new_spartan_game, nullptr, 3},
        {new_spartan_game, "l1kc2w1/g6P/3h1h2/7N/4P2h/2P5/Ph3RB1/RNB3K1 b - - 0 21", 3},
        {new_berolina_game, "r1bqkb1r/1pp1ppp1/1pn2np1/4Pp2/5B2/2N5/PPPQPPPP/R3KBNR w KQkq f5e6 0 6", 3},
        {new_chess_game, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        EXPECT_EQ(walk(c.depth, ""), "") << (c.fen ? c.fen : "start position");
    }
}

// ---------------------------------------------------------------------------
// Check evasions

// The legal moves by brute force: all pseudo-legal moves and their gating copies that leave
// the mover out of check.
std::vector<std::string> brute_force_legal(const game_t* game)
{
    movelist_t all;
    all.count = all.next = 0;
    int side = game->board.side_to_move;
    generate_piece_moves(&all, game, ALL_SQUARES, ALL_SQUARES, side, promo_all);
    // The copies are added before the legality filter, so each one is tested by itself and does
    // not inherit the verdict on its plain move.
    add_gating_moves(&all, game, side);
    std::vector<std::string> legal;
    for (int i = 0; i < all.count; i++)
        if (move_is_legal(&game->board, all.moves[i])) legal.push_back(coordinates(all.moves[i]));
    // Sorted because the evasion generator has its own order, and just the set of moves is to be
    // compared.
    std::sort(legal.begin(), legal.end());
    return legal;
}

TEST_F(MoveGen, EvasionsAreTheLegalMoves)
{
    // In the chess rows a check is met by king move, capture or interposition. A Spartan side with
    // two Kings is in check only while both are attacked: e5a5 removes the rook that attacks a8,
    // and the attack on h8 may stay. Likewise b2a1k ends a check by adding an unattacked King,
    // while c1, covered by the knight on d3, does not help.
    struct {
        game_factory_t factory;
        const char* fen;
        // Moves that must be listed and moves that must not. In the second row the king on e4 is
        // checked from e8: e4e3 and e4e5 stay on that file and are therefore illegal.
        std::vector<std::string> with, without;
        std::vector<std::string> exact;  // the whole list in order, when given
        const char* why;
    } cases[] = {
        {new_chess_game,
         "4r2k/8/8/8/8/3n4/8/RB2K2R w KQ - 0 1",
         {},
         {"b1d3", "e1g1"},
         {"e1d1", "e1f1", "e1d2"},
         "double check: king moves only"},
        {new_chess_game,
         "4r2k/8/8/8/4K3/8/8/8 w - - 0 1",
         {},
         {"e4e3", "e4e5"},
         {"e4d3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5"},
         "no step back along the checking ray"},
        {new_chess_game,
         "4r2k/8/8/8/1b6/8/3N2B1/4K3 w - - 0 1",
         {},
         {"d2e4"},
         {"e1d1", "e1f1", "e1f2", "g2e4"},
         "pinned knight cannot interpose"},
        {new_chess_game,
         "4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 2",
         {"e5d6", "e4d5"},
         {},
         {},
         "en passant takes the checking pawn"},
        {new_chess_game,
         "2r1k3/8/8/2PpP3/2K5/8/8/8 w - d6 0 2",
         {"e5d6"},
         {"c5d6"},
         {},
         "en passant by a pinned pawn is illegal"},
        {new_berolina_game,
         "8/8/8/5k2/4pP2/8/8/4K3 b - e3f4 0 1",
         {"e4e3"},
         {},
         {},
         "Berolina en passant takes the checking pawn"},
        {new_spartan_game,
         "k6k/8/6N1/R3g3/8/8/1B6/4K3 b - - 0 1",
         {"e5a5"},
         {},
         {},
         "a piece pinned against one King takes the checker of the other"},
        {new_spartan_game,
         "7k/8/8/8/8/4K2R/1h6/8 b - - 0 1",
         {"b2a1k", "b2c1k"},
         {"b2a1g", "b2c1w"},
         {},
         "promotion to a second King ends the check"},
        {new_spartan_game,
         "7k/8/8/8/8/3N3R/1h6/4K3 b - - 0 1",
         {"b2a1k"},
         {"b2c1k"},
         {},
         "no second King on an attacked square"},
        {new_seirawan_game,
         "4k3/8/8/8/1b6/8/8/1N2K3[HE] w B - 0 1",
         {"b1c3", "b1c3h", "b1c3e", "b1d2", "b1d2h", "b1d2e"},
         {},
         {},
         "interpositions with gating"},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        // Without a check the ordinary generator would run and the row would prove nothing about
        // evasions.
        ASSERT_TRUE(game->board.in_check) << c.fen;
        movelist_t list = moves();
        std::vector<std::string> got = texts(list);
        for (const std::string& m : c.with)
            EXPECT_TRUE(contains(got, m)) << c.why << ": " << m << " missing from " << joined(got);
        for (const std::string& m : c.without)
            EXPECT_FALSE(contains(got, m)) << c.why << ": " << m << " listed in " << joined(got);
        if (!c.exact.empty()) {
            EXPECT_EQ(got, c.exact) << c.why;
        }
        // A copy is sorted, after the order has been compared with `exact` where that is given.
        std::vector<std::string> sorted = got;
        std::sort(sorted.begin(), sorted.end());
        // The whole list must match, so an extra, missing or doubled evasion fails even when the
        // row does not name it.
        EXPECT_EQ(sorted, brute_force_legal(game)) << c.why << ": " << c.fen;
    }
}

// ---------------------------------------------------------------------------
// find_move

TEST_F(MoveGen, FindMoveReturnsMinusOneWhenNothingFits)
{
    start(new_chess_game);
    movelist_t list = moves();
    // A null list is allowed and counts as one without moves.
    EXPECT_EQ(find_move(nullptr, E2, E4), -1);
    EXPECT_EQ(find_move(&list, E2, E5), -1);
    // Origin and destination are not interchangeable: e2e4 is in the list, but asking for it
    // backwards finds nothing.
    EXPECT_EQ(find_move(&list, E4, E2), -1);
    EXPECT_EQ(find_move(&list, E3, E4), -1) << "an empty origin square";
    int i = find_move(&list, E2, E4);
    ASSERT_GE(i, 0);
    EXPECT_EQ(coordinates(list.moves[i]), "e2e4");
    // The move words are still in the array; count alone has to end the search.
    list.count = 0;
    EXPECT_EQ(find_move(&list, E2, E4), -1);
}

}  // namespace
