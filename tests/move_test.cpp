// Move words and their two text forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "evaluate.h"
#include "game.h"
#include "move.h"
#include "movetext.h"
#include "movegen.h"
#include "variants.h"

#include "test_support.h"

namespace {

using namespace test_support;

// Packs a piece type, a colour and a square name such as "g1" into one record word. The cases
// spell their lifts and puts with it, and its result can be compared directly with what
// last_put_record returns.
unsigned rec(int type, int colour, const char* square) { return make_record(type, colour, sq(square)); }

// Builds a move word by hand from its records. Order inside a list matters: the cases name the
// mover as the first lift and a captured piece as the second, and in castling the king comes
// before the rook. For Nf3xe5 the array is knight f3, hoplite e5, knight e5, with the counts 2 and
// 1.
move_t make(std::initializer_list<unsigned> lifts, std::initializer_list<unsigned> puts, move_t flags = 0)
{
    std::vector<unsigned> records(lifts);
    // The puts follow the lifts directly, since nothing but the two counts marks where one group
    // ends. A drop has no lifts, so its array holds the put alone.
    records.insert(records.end(), puts.begin(), puts.end());
    return build_move(static_cast<int>(lifts.size()), static_cast<int>(puts.size()), records.data(), flags);
}

// Fixture for tests that need a started game. move_to_text and move_to_san get a move and a buffer
// but no game, so the piece letters follow from the variant started before: WARLORD reads as H
// after new_seirawan_game and as W after new_spartan_game. Call start before asking for a text.
class MoveText : public GameFixture {
protected:
    // Texts of the generated moves of the side to move, in both forms.
    std::vector<std::string> generated(bool san)
    {
        movelist_t list;
        generate_moves(&list, game, game->board.side_to_move);
        std::vector<std::string> texts;
        // One buffer serves the whole loop, because push_back stores a std::string copy before the
        // next move overwrites it.
        char buf[256];
        for (int i = 0; i < list.count; i++)
            texts.push_back(san ? move_to_san(list.moves[i], buf) : move_to_text(list.moves[i], buf));
        return texts;
    }
};

TEST_F(MoveText, BothFormsOfEveryShape)
{
    // The moves below are not played, and many would not fit the start position; the start is
    // there for the chess letters. The long form gives origin, a dash or x, and destination, with
    // a blank where a pawn's letter would be. The short form drops the origin but keeps the file
    // of a capturing pawn, so " e4xd5" shortens to "exd5". Black's pawns are HOPLITE in chess as
    // well.
    start(new_chess_game);
    struct {
        const char* what;
        move_t move;
        const char* text;
        const char* san;
    } cases[] = {
        {"knight move", make({rec(KNIGHT, white, "g1")}, {rec(KNIGHT, white, "f3")}), "Ng1-f3", "Nf3"},
        {"pawn double step",
         make({rec(PAWN, white, "e2")}, {rec(PAWN, white, "e4")}, MOVE_IRREVERSIBLE | MOVE_DOUBLE_STEP), " e2-e4",
         " e4"},
        {"black pawn push", make({rec(HOPLITE, black, "d7")}, {rec(HOPLITE, black, "d6")}), " d7-d6", " d6"},
        {"capture", make({rec(KNIGHT, white, "f3"), rec(HOPLITE, black, "e5")}, {rec(KNIGHT, white, "e5")}), "Nf3xe5",
         "Nxe5"},
        {"pawn capture", make({rec(PAWN, white, "e4"), rec(HOPLITE, black, "d5")}, {rec(PAWN, white, "d5")}), " e4xd5",
         "exd5"},
        {"promotion", make({rec(PAWN, white, "e7")}, {rec(QUEEN, white, "e8")}, MOVE_IRREVERSIBLE), " e7-e8Q", " e8Q"},
        {"under-promotion", make({rec(HOPLITE, black, "a2")}, {rec(KNIGHT, black, "a1")}), " a2-a1N", " a1N"},
        {"capturing promotion",
         make({rec(PAWN, white, "d7"), rec(ROOK, black, "e8")}, {rec(QUEEN, white, "e8")}, MOVE_IRREVERSIBLE),
         " d7xe8Q", "dxe8Q"},
        // The new type may be the type just captured.
        {"promotion taking the same type",
         make({rec(PAWN, white, "e7"), rec(QUEEN, black, "d8")}, {rec(QUEEN, white, "d8")}, MOVE_IRREVERSIBLE),
         " e7xd8Q", "exd8Q"},
        {"under-promotion taking the same type",
         make({rec(HOPLITE, black, "b2"), rec(ROOK, white, "a1")}, {rec(ROOK, black, "a1")}, MOVE_IRREVERSIBLE),
         " b2xa1R", "bxa1R"},
        {"en passant", make({rec(PAWN, white, "e5"), rec(HOPLITE, black, "d5")}, {rec(PAWN, white, "d6")}), " e5xd6",
         "exd6"},
        {"black en passant", make({rec(HOPLITE, black, "d4"), rec(PAWN, white, "e4")}, {rec(HOPLITE, black, "e3")}),
         " d4xe3", "dxe3"},
        {"white kingside castling",
         make({rec(KING, white, "e1"), rec(ROOK, white, "h1")}, {rec(KING, white, "g1"), rec(ROOK, white, "f1")}),
         "O-O", "O-O"},
        {"white queenside castling",
         make({rec(KING, white, "e1"), rec(ROOK, white, "a1")}, {rec(KING, white, "c1"), rec(ROOK, white, "d1")}),
         "O-O-O", "O-O-O"},
        {"black queenside castling",
         make({rec(KING, black, "e8"), rec(ROOK, black, "a8")}, {rec(KING, black, "c8"), rec(ROOK, black, "d8")}),
         "O-O-O", "O-O-O"},
        {"king capture of a queen", make({rec(KING, black, "e8"), rec(QUEEN, white, "d7")}, {rec(KING, black, "d7")}),
         "Ke8xd7", "Kxd7"},
        {"null move", 0, "", "(null)"},
        // No lift of the placed piece's colour: there is no mover and the text is empty.
        {"no mover", make({rec(KNIGHT, black, "g8")}, {rec(KNIGHT, white, "f6")}), "", ""},
    };
    // A row is checked four times: long and short form, first in the caller's buffer and then with
    // a null pointer.
    for (const auto& c : cases) {
        char buf[256];
        EXPECT_STREQ(move_to_text(c.move, buf), c.text) << c.what;
        EXPECT_STREQ(move_to_san(c.move, buf), c.san) << c.what;
        // Without a buffer the process-wide one is used.
        EXPECT_STREQ(move_to_text(c.move, nullptr), c.text) << c.what;
        // Results in the shared buffer are compared at once, before another call can write over
        // them.
        EXPECT_STREQ(move_to_san(c.move, nullptr), c.san) << c.what;
    }
}

TEST_F(MoveText, SeirawanGatingSuffix)
{
    start(new_seirawan_game);
    // With MOVE_FROM_HOLDINGS set, the last put is written as a suffix of slash, letter and
    // square. Bf1-c4 with a Hawk left on f1 has one lift and two puts and reads "Bf1-c4/Hf1";
    // castling with gating has two lifts and three puts.
    const move_t gate = MOVE_FROM_HOLDINGS | MOVE_IRREVERSIBLE;
    struct {
        const char* what;
        move_t move;
        const char* text;
        const char* san;
    } cases[] = {
        {"bishop gating a Hawk",
         make({rec(BISHOP, white, "f1")}, {rec(BISHOP, white, "c4"), rec(WARLORD, white, "f1")}, gate), "Bf1-c4/Hf1",
         "Bc4/Hf1"},
        {"knight gating an Elephant",
         make({rec(KNIGHT, black, "b8")}, {rec(KNIGHT, black, "c6"), rec(ROOK_KNIGHT, black, "b8")}, gate),
         "Nb8-c6/Eb8", "Nc6/Eb8"},
        {"capture with gating",
         make({rec(ROOK, white, "a1"), rec(ROOK, black, "a8")}, {rec(ROOK, white, "a8"), rec(WARLORD, white, "a1")},
              gate),
         "Ra1xa8/Ha1", "Rxa8/Ha1"},
        {"castling gating an Elephant on h1",
         make({rec(KING, white, "e1"), rec(ROOK, white, "h1")},
              {rec(KING, white, "g1"), rec(ROOK, white, "f1"), rec(ROOK_KNIGHT, white, "h1")}, gate),
         "O-O/Eh1", "O-O/Eh1"},
        {"castling gating a Hawk on e1",
         make({rec(KING, white, "e1"), rec(ROOK, white, "a1")},
              {rec(KING, white, "c1"), rec(ROOK, white, "d1"), rec(WARLORD, white, "e1")}, gate),
         "O-O-O/He1", "O-O-O/He1"},
        {"Hawk move", make({rec(WARLORD, white, "d4")}, {rec(WARLORD, white, "e6")}), "Hd4-e6", "He6"},
        {"promotion to an Elephant", make({rec(PAWN, white, "b7")}, {rec(ROOK_KNIGHT, white, "b8")}), " b7-b8E",
         " b8E"},
        {"drop", make({}, {rec(ROOK_KNIGHT, black, "d5")}), "E@d5", "E@d5"},
    };
    // The last three rows go without the flag: the Hawk move and the promotion have a single put
    // and get no suffix, and the drop has no lift, which gives the @ form in both texts.
    for (const auto& c : cases) {
        char buf[256];
        EXPECT_STREQ(move_to_text(c.move, buf), c.text) << c.what;
        EXPECT_STREQ(move_to_san(c.move, buf), c.san) << c.what;
    }
}

TEST_F(MoveText, SpartanMoves)
{
    // Spartan letters apply from here, so SKING reads as K and GENERAL as G. Hoplites step
    // diagonally and take straight ahead: c2-b1 lifts one piece and gets a dash although the file
    // changes, while d2xd1 lifts two and gets an x.
    start(new_spartan_game);
    struct {
        const char* what;
        move_t move;
        const char* text;
        const char* san;
    } cases[] = {
        {"Hoplite capture promoting to a General",
         make({rec(HOPLITE, black, "d2"), rec(QUEEN, white, "d1")}, {rec(GENERAL, black, "d1")}, MOVE_IRREVERSIBLE),
         " d2xd1G", "dxd1G"},
        {"Hoplite promoting to a King", make({rec(HOPLITE, black, "c2")}, {rec(SKING, black, "b1")}), " c2-b1K",
         " b1K"},
        {"Hoplite jump", make({rec(HOPLITE, black, "e7")}, {rec(HOPLITE, black, "c5")}), " e7-c5", " c5"},
        {"Lieutenant sideways", make({rec(LIEUTENANT, black, "a8")}, {rec(LIEUTENANT, black, "b8")}), "La8-b8", "Lb8"},
        {"Warlord capture", make({rec(WARLORD, black, "g8"), rec(PAWN, white, "e7")}, {rec(WARLORD, black, "e7")}),
         "Wg8xe7", "Wxe7"},
        {"Spartan king", make({rec(SKING, black, "c8")}, {rec(SKING, black, "d7")}), "Kc8-d7", "Kd7"},
        {"Captain", make({rec(CAPTAIN, black, "d8")}, {rec(CAPTAIN, black, "d6")}), "Cd8-d6", "Cd6"},
    };
    for (const auto& c : cases) {
        char buf[256];
        EXPECT_STREQ(move_to_text(c.move, buf), c.text) << c.what;
        EXPECT_STREQ(move_to_san(c.move, buf), c.san) << c.what;
    }
}

// Only castlings that gate on the rook's square are picked out: not the same castling gated
// on the king's square or without gating, nor a rook move that gates on the rook's square.
TEST_F(MoveText, CastlingGatedOnTheRookSquare)
{
    for (int side : {white, black}) {
        SCOPED_TRACE(side == white ? "white" : "black");
        // Kings and rooks stand at home with empty squares between them, and both sides hold a
        // Hawk and an Elephant, so both wings can castle in every gating variation.
        start(new_seirawan_game, side == white ? "r3k2r/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/R3K2R[HEhe] w KQkq - 0 1"
                                               : "r3k2r/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/R3K2R[HEhe] b KQkq - 0 1");
        movelist_t list;
        generate_moves(&list, game, side);
        std::vector<std::string> picked;
        int castlings = 0;
        char buf[256];
        for (int i = 0; i < list.count; i++) {
            // The bool counts as 0 or 1. The total shows that the filter below had the other
            // castlings to reject as well.
            castlings += is_castling(list.moves[i]);
            if (is_castling_gated_on_rook_square(list.moves[i]))
                picked.push_back(move_to_text(list.moves[i], buf));
        }
        // Sorting makes the comparison independent of generation order. The expected list is
        // already in byte order: "O-O-O/" comes before "O-O/" because '-' sorts before '/', and E
        // comes before H.
        std::sort(picked.begin(), picked.end());
        EXPECT_EQ(castlings, 10);  // each wing plain, and gating either piece on either square
        const char* rank = side == white ? "1" : "8";
        std::vector<std::string> expected;
        for (const char* t : {"O-O-O/Ea", "O-O-O/Ha", "O-O/Eh", "O-O/Hh"})
            expected.push_back(std::string(t) + rank);
        // Four of the ten castlings remain, two wings times two pieces. Any rook move such as
        // Ra1-b1/Ha1 that slipped through would make the lists differ.
        EXPECT_EQ(picked, expected);
    }
}

// The generators' moves read as the hand-built ones above.
TEST_F(MoveText, GeneratedMovesReadAsExpected)
{
    start(new_seirawan_game, "r3k2r/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/R3K2R[HEhe] w KQkq - 0 1");
    // Both lists come from the same position; contains looks for single texts, so their order
    // plays no part.
    std::vector<std::string> texts = generated(false), sans = generated(true);
    for (const char* t : {"O-O", "O-O-O", "O-O/Eh1", "O-O/He1", "O-O-O/Ha1", "O-O-O/Ee1", "Ra1-b1/Ha1", "Ke1-e2/Ee1"})
        EXPECT_TRUE(contains(texts, t)) << t;
    for (const char* t : {"O-O/Eh1", "Rb1/Ha1", "Ke2/Ee1"}) EXPECT_TRUE(contains(sans, t)) << t;

    // The pawn on e3 opens the bishop's way to c4. The move must appear plain and once for either
    // held piece.
    start(new_seirawan_game, "rnbqkbnr/pppp1ppp/4p3/8/8/4P3/PPPP1PPP/RNBQKBNR[HEhe] w KQkq - 0 2");
    texts = generated(false);
    EXPECT_TRUE(contains(texts, "Bf1-c4/Hf1"));
    EXPECT_TRUE(contains(texts, "Bf1-c4/Ef1"));
    EXPECT_TRUE(contains(texts, "Bf1-c4"));
    EXPECT_TRUE(contains(texts, " d2-d4"));

    // The d6 in the position makes e5xd6 possible as en passant; its text names the square the
    // pawn lands on, not the one where the captured pawn stood.
    start(new_chess_game, "4k3/1P6/8/3pP3/8/8/8/4K3 w - d6 0 1");
    texts = generated(false);
    sans = generated(true);
    for (const char* t : {" b7-b8Q", " b7-b8N", " e5xd6", " e5-e6", "Ke1-d2"}) EXPECT_TRUE(contains(texts, t)) << t;
    for (const char* t : {" b8Q", " b8R", "exd6", " e6", "Kd2"}) EXPECT_TRUE(contains(sans, t)) << t;

    // Every promotion of a pawn taking a queen carries its letter, the queen's included.
    start(new_chess_game, "3qk3/4P3/8/8/8/8/8/4K3 w - - 0 1");
    texts = generated(false);
    for (const char* t : {" e7xd8Q", " e7xd8R", " e7xd8B", " e7xd8N"}) EXPECT_TRUE(contains(texts, t)) << t;
    // A promotion without its letter would read like an ordinary capture and could not be told
    // from the other three.
    EXPECT_FALSE(contains(texts, " e7xd8"));

    // Black already has Kings on c1 and e8. The Hoplite on d2 takes the queen straight ahead and
    // becomes a General.
    start(new_spartan_game, "4k3/8/8/8/8/8/3h4/2kQK3 b - - 0 1");
    texts = generated(false);
    sans = generated(true);
    EXPECT_TRUE(contains(texts, " d2xd1G"));
    EXPECT_TRUE(contains(sans, "dxd1G"));
}

// Move words: record layout and classification.
TEST(MoveWord, LayoutAndClassification)
{
    // The moves that make builds in this test carry no flags, so the classification has to come
    // from the records themselves.
    move_t quiet = make({rec(KNIGHT, white, "g1")}, {rec(KNIGHT, white, "f3")});
    EXPECT_EQ(move_n_lift(quiet), 1);
    EXPECT_EQ(move_n_put(quiet), 1);
    EXPECT_EQ(move_origin(quiet), sq("g1"));
    EXPECT_EQ(move_destination(quiet), sq("f3"));
    EXPECT_EQ(move_mover_type(quiet), KNIGHT);
    EXPECT_FALSE(is_capture(quiet) || is_castling(quiet) || is_promotion(quiet) || is_en_passant(quiet));

    move_t capture = make({rec(PAWN, white, "e4"), rec(HOPLITE, black, "d5")}, {rec(PAWN, white, "d5")});
    EXPECT_TRUE(is_capture(capture));
    // The captured pawn stood on d5, where the mover lands. In the next move the captured pawn is
    // on d5 too, but the mover lands on d6, and that makes it en passant.
    EXPECT_FALSE(is_en_passant(capture));
    EXPECT_FALSE(is_promotion(capture));

    move_t ep = make({rec(PAWN, white, "e5"), rec(HOPLITE, black, "d5")}, {rec(PAWN, white, "d6")});
    EXPECT_TRUE(is_capture(ep));
    EXPECT_TRUE(is_en_passant(ep));

    move_t castle =
        make({rec(KING, white, "e1"), rec(ROOK, white, "h1")}, {rec(KING, white, "g1"), rec(ROOK, white, "f1")});
    EXPECT_TRUE(is_castling(castle));
    // Castling has two lifts just like a capture, but the second piece is the mover's own, so the
    // number of lifts alone does not decide.
    EXPECT_FALSE(is_capture(castle));
    EXPECT_FALSE(is_promotion(castle));

    // The longest move, castling with gating, ends below bit 60.
    move_t gated = add_put_record(castle, rec(ROOK_KNIGHT, white, "h1")) | MOVE_FROM_HOLDINGS;
    // The added record raises the puts from 2 to 3 and leaves the castling recognisable.
    EXPECT_EQ(move_n_put(gated), 3);
    EXPECT_TRUE(is_castling(gated));
    EXPECT_FALSE(is_capture(gated));
    // The gated piece is appended behind king and rook, and comes back whole with type, colour and
    // square.
    EXPECT_EQ(last_put_record(gated), rec(ROOK_KNIGHT, white, "h1"));
    EXPECT_EQ(gated >> 60, 0u);

    move_t promotion = make({rec(HOPLITE, black, "b2"), rec(ROOK, white, "a1")}, {rec(QUEEN, black, "a1")});
    EXPECT_TRUE(is_promotion(promotion));
    EXPECT_TRUE(is_capture(promotion));
    // A pawn taking a queen and becoming one is a promotion as well.
    move_t same = make({rec(PAWN, white, "e7"), rec(QUEEN, black, "d8")}, {rec(QUEEN, white, "d8")});
    EXPECT_TRUE(is_promotion(same));
    EXPECT_TRUE(is_capture(same));
    // A piece that takes one of its own type is no promotion.
    move_t rook_takes_rook = make({rec(ROOK, white, "a1"), rec(ROOK, black, "a8")}, {rec(ROOK, white, "a8")});
    EXPECT_FALSE(is_promotion(rook_takes_rook));
    // The null move is the word 0, so it must read as having no records.
    EXPECT_EQ(move_n_lift(0), 0);
    EXPECT_EQ(move_n_put(0), 0);
}

}  // namespace
