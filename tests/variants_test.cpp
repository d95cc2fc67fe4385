// The four variant set-ups: their tables, start positions, pawn moves, and the board print.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "evaluate.h"
#include "game.h"
#include "movegen.h"
#include "variants.h"

#include "test_support.h"

namespace {

using namespace test_support;

// Starts one variant at a time and compares what the engine then holds, generates and prints with
// literal expected values. The letter, name, pawn-kind and promotion tables are globals, not
// members of the game, so they describe the variant started last and a test has to call start
// before it reads them. The two helpers turn a move list and the board print into strings, which
// lets most checks be a plain text comparison.
class Variants : public GameFixture {
protected:
    // Destinations of the moves of the side to move from a square (no gating variants),
    // in square order; captures marked with 'x'.
    std::string targets(const char* from)
    {
        // The outer loop walks the squares and the inner one the moves, so the text does not
        // depend on the generator's order. Lower ranks come first, which is why a black pawn's
        // double steps "c5 g5" are listed before its single steps "d6 f6".
        movelist_t list;
        generate_moves(&list, game, game->board.side_to_move);
        std::string quiet, captures;
        for (int s = 0; s < 64; s++)
            for (int i = 0; i < list.count; i++) {
                move_t m = list.moves[i];
                if (move_origin(m) != sq(from) || move_from_holdings(m) || move_destination(m) != s) continue;
                std::string& text = is_capture(m) ? captures : quiet;
                text += text.empty() ? "" : " ";
                text += square_name(s);
            }
        // One 'x' stands before the whole group of captures, not before each: quiet moves to c3
        // and e3 with captures on b4 and d4 would give "c3 e3 xb4 d4".
        if (!captures.empty()) quiet += (quiet.empty() ? "x" : " x") + captures;
        return quiet;
    }

    std::string printed_board()
    {
        return output_of([&] { board_print(&game->board); }).out;
    }
};

TEST_F(Variants, TablesOfEachVariant)
{
    struct {
        game_factory_t factory;
        const char* name;
        const char* start_fen;
        int white_kind, black_kind;
        // The position in the string is the piece type. In " nbrqkp" the blank at 0 means black
        // has no type 0 piece, and 'p' at 6 is black's pawn; Seirawan chess puts 'H' at 10 and 'E'
        // at 12.
        const char* white_letters;
        const char* black_letters;
        const char* notation;
        const char *type10, *type12;
        // Bit sets by piece type. 30 is 2+4+8+16, types 1 to 4, knight to queen. 5150 adds 1024
        // and 4096, types 10 and 12. 3968 is bits 7 to 11, the Spartan letters l, c, g, w and k,
        // so the king is among them.
        unsigned white_promotions, black_promotions;
    } cases[] = {
        {new_chess_game, "Chess", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", pawn_orthodox, pawn_orthodox,
         "PNBRQK", " nbrqkp", " NBRQK LCGWKM", "Warlord", "R+N", 30, 30},
        {new_seirawan_game, "Seirawan chess", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR [HEhe] w KQkq -",
         pawn_orthodox, pawn_orthodox, "PNBRQK    H E", " nbrqkp   h e", " NBRQK LCGHKE", "Hawk", "Elephant", 5150,
         5150},
        {new_berolina_game, "Berolina chess", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", pawn_berolina,
         pawn_berolina, "PNBRQK", " nbrqkp", " NBRQK LCGWKM", "Warlord", "R+N", 30, 30},
        {new_spartan_game, "Spartan chess", "lgkcckwl/hhhhhhhh/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ -", pawn_orthodox,
         pawn_hoplite, "PNBRQK", "      hlcgwk", " NBRQK LCGWKM", "Warlord", "R+N", 30, 3968},
    };
    for (const auto& c : cases) {
        start(c.factory);
        EXPECT_STREQ(game->variant_name, c.name);
        EXPECT_STREQ(game->start_fen, c.start_fen);
        EXPECT_EQ(white_pawn_kind, c.white_kind) << c.name;
        EXPECT_EQ(black_pawn_kind, c.black_kind) << c.name;
        // Letter tables: the listed letters at their type's index, blanks elsewhere.
        for (int t = 0; t < PIECE_TYPES; t++) {
            // A string shorter than the table counts as padded with blanks, and the length test
            // keeps the index from running past its end: "PNBRQK" expects ' ' from type 6 on.
            char w = t < static_cast<int>(std::strlen(c.white_letters)) ? c.white_letters[t] : ' ';
            char b = t < static_cast<int>(std::strlen(c.black_letters)) ? c.black_letters[t] : ' ';
            EXPECT_EQ(white_piece_letters[t], w) << c.name << " type " << t;
            EXPECT_EQ(black_piece_letters[t], b) << c.name << " type " << t;
        }
        // The tables have one element more than there are piece types, a zero that ends them as C
        // strings.
        EXPECT_EQ(white_piece_letters[PIECE_TYPES], 0);
        EXPECT_EQ(black_piece_letters[PIECE_TYPES], 0);
        EXPECT_STREQ(notation_letters, c.notation);
        EXPECT_STREQ(piece_names[WARLORD], c.type10);
        EXPECT_STREQ(piece_names[ROOK_KNIGHT], c.type12);
        EXPECT_STREQ(piece_names[HOPLITE], "Hoplite");
        EXPECT_EQ(promotion_types[white], c.white_promotions) << c.name;
        EXPECT_EQ(promotion_types[black], c.black_promotions) << c.name;
        EXPECT_EQ(popcount(game->board.occupied), 32) << c.name;
        // The key kept in the board must equal the one computed afresh from it.
        EXPECT_EQ(game->board.hash_key, board_piece_key(&game->board)) << c.name;
    }
}

TEST_F(Variants, SeirawanStartHoldsHawkAndElephant)
{
    start(new_seirawan_game);
    // Holdings are bit sets by piece type too. Hawk and Elephant share the type numbers of the
    // Warlord and the R+N, so those constants select them here.
    const unsigned both = (1u << WARLORD) | (1u << ROOK_KNIGHT);
    EXPECT_EQ(game->board.holdings[white], both);
    EXPECT_EQ(game->board.holdings[black], both);
    // Pawns are not tracked as unmoved: only the two back ranks are set.
    EXPECT_EQ(game->board.unmoved, RANK_1_BB | RANK_8_BB);
}

TEST_F(Variants, PawnMovesOfEachVariant)
{
    struct {
        game_factory_t factory;
        // Null stands for the variant's own start position.
        const char* fen;
        const char* from;
        const char* targets;
    } cases[] = {
        // Normal chess: black's pawns are type 6 and move down.
        {new_chess_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", "e7", "e5 e6"},
        {new_chess_game, nullptr, "e2", "e3 e4"},
        // Berolina: diagonal steps, the double step only over an empty square, straight captures.
        {new_berolina_game, nullptr, "d2", "c3 e3 b4 f4"},
        {new_berolina_game, "rnbqkbnr/pppppppp/8/8/8/2N5/PPPPPPPP/R1BQKBNR w KQkq -", "d2", "e3 f4"},
        {new_berolina_game, "rnbqkbnr/pppppppp/8/8/8/4N3/PPPPPPPP/RNBQKB1R w KQkq -", "d2", "c3 b4"},
        {new_berolina_game, "rnbqkbnr/pppppppp/8/8/8/3b4/PPPPPPPP/RNBQKBNR w KQkq -", "d2", "c3 e3 b4 f4 xd3"},
        {new_berolina_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", "e7", "c5 g5 d6 f6"},
        // Spartan: the Hoplite's diagonal jump from its start rank ignores what stands between.
        {new_spartan_game, "lgkcckwl/hhhhhhhh/8/8/8/8/PPPPPPPP/RNBQKBNR b KQ -", "e7", "c5 g5 d6 f6"},
        {new_spartan_game, "lgkcckwl/hhhhhhhh/3c1c2/8/8/8/PPPPPPPP/RNBQKBNR b KQ -", "e7", "c5 g5"},
        {new_spartan_game, "lgkcckwl/hhhhhhhh/3P1P2/8/8/8/PPPPPPPP/RNBQKBNR b KQ -", "e7", "c5 g5"},
        {new_spartan_game, "lgkcckwl/hhhhhhhh/4N3/8/8/8/PPPPPPPP/RNBQKBNR b KQ -", "e7", "c5 g5 d6 f6 xe6"},
        {new_spartan_game, "lgkcckwl/hhhhhhhh/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ -", "e2", "e3 e4"},
    };
    for (const auto& c : cases) {
        start(c.factory, c.fen);
        EXPECT_EQ(targets(c.from), c.targets)
            << game->variant_name << " " << (c.fen ? c.fen : "start") << " " << c.from;
    }
}

// Seirawan chess, then Spartan chess: the Spartan letters and names are back.
TEST_F(Variants, SpartanAfterSeirawanUsesWarlord)
{
    // Seirawan chess goes first so that its names are in the shared tables when the Spartan set-up
    // has to replace them.
    start(new_seirawan_game);
    EXPECT_STREQ(piece_names[WARLORD], "Hawk");
    start(new_spartan_game, "4k3/8/8/8/3w4/8/8/4K3 b - - 0 1");
    movelist_t list;
    generate_moves(&list, game, black);
    int warlord_moves = 0;
    for (int i = 0; i < list.count; i++) {
        if (move_origin(list.moves[i]) != sq("d4")) continue;
        warlord_moves++;
        // Only the move is handed over, no game, so the letter has to come from the move and the
        // global tables.
        EXPECT_EQ(move_to_text(list.moves[i], nullptr)[0], 'W');
        EXPECT_EQ(move_to_san(list.moves[i], nullptr)[0], 'W');
    }
    // From d4 on this open board the Warlord has 13 bishop moves (3, 4, 3 and 3 along the
    // diagonals) and 8 knight moves.
    EXPECT_EQ(warlord_moves, 13 + 8);
    std::string printed = printed_board();
    EXPECT_NE(printed.find("Warlord"), std::string::npos);
    EXPECT_NE(printed.find("R+N"), std::string::npos);
    EXPECT_EQ(printed.find("Hawk"), std::string::npos);
    EXPECT_EQ(printed.find("Elephant"), std::string::npos);

    // And back: Seirawan chess names and letters again.
    start(new_seirawan_game, "4k3/8/8/8/3H4/8/8/4K3 w - - 0 1");
    generate_moves(&list, game, white);
    for (int i = 0; i < list.count; i++) {
        if (move_origin(list.moves[i]) == sq("d4")) {
            EXPECT_EQ(move_to_text(list.moves[i], nullptr)[0], 'H');
        }
    }
    printed = printed_board();
    EXPECT_NE(printed.find("Hawk"), std::string::npos);
    EXPECT_NE(printed.find("Elephant"), std::string::npos);
    // A Spartan Lieutenant letter means nothing in Seirawan chess.
    fen_read(game, "4k3/llll8/8/8/8/8/8/4K3 w - - 0 1");  // skipped without advancing
    // Just the two kings remain; four accepted Lieutenants would make it 6.
    EXPECT_EQ(popcount(game->board.occupied), 2);
}

TEST_F(Variants, BoardPrintLayout)
{
    start(new_chess_game);
    std::vector<std::string> lines = lines_of(printed_board());
    // Ten lines for the first block, then three blocks of a blank line, a line of names and eight
    // ranks. The assertion stops the test before the indexing below could leave the vector.
    ASSERT_GE(lines.size(), 10u + 3 * 10);
    EXPECT_EQ(lines[0], "White to move");
    EXPECT_EQ(lines[1], "White pieces\tBlack pieces\tUnmoved pieces\tRoyal\t\tep");
    EXPECT_EQ(lines[2], "........\t11111111\t11111111\t....1...\t........");
    EXPECT_EQ(lines[3], "........\t11111111\t........\t........\t........");
    EXPECT_EQ(lines[8], "11111111\t........\t........\t........\t........");
    EXPECT_EQ(lines[9], "11111111\t........\t11111111\t....1...\t........");
    EXPECT_EQ(lines[10], "");
    // Each name is padded to ten characters, the width of a board and its gap.
    EXPECT_EQ(lines[11], "Pawn      Knight    Bishop    Rook      Queen     King      ");
    EXPECT_EQ(lines[12], "........  .1....1.  ..1..1..  1......1  ...1....  ....1...  ");
    EXPECT_EQ(lines[13], "........  ........  ........  ........  ........  ........  ");
    EXPECT_EQ(lines[18], "11111111  ........  ........  ........  ........  ........  ");
    EXPECT_EQ(lines[20], "");
    EXPECT_EQ(lines[21], "Hoplite   LieutenantCaptain   General   Warlord   King      ");
    EXPECT_EQ(lines[23], "11111111  ........  ........  ........  ........  ........  ");
    EXPECT_EQ(lines[31], "R+N       ");
    EXPECT_EQ(lines.size(), 40u);  // no holdings line

    // Black to move after a double step shows the en-passant square.
    fen_read(game, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    lines = lines_of(printed_board());
    EXPECT_EQ(lines[0], "Black to move");
    EXPECT_EQ(lines[7], "........\t........\t........\t........\t....1...");
}

TEST_F(Variants, BoardPrintEndsWithTheHoldings)
{
    struct {
        const char* fen;
        // The print has a fixed order whatever the FEN's: white's letters before black's, and H
        // before E, so "[eHh]" comes back as "[Hhe]".
        const char* last_line;
    } cases[] = {
        {nullptr, "[HEhe]"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[he] w KQkq - 0 1", "[he]"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[E] w KQkq - 0 1", "[E]"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[eHh] w KQkq - 0 1", "[Hhe]"},
    };
    for (const auto& c : cases) {
        start(new_seirawan_game, c.fen);
        std::string printed = printed_board();
        std::vector<std::string> lines = lines_of(printed);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last_line) << (c.fen ? c.fen : "start");
        EXPECT_EQ(printed.back(), '\n');
    }
    start(new_seirawan_game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[] w KQkq - 0 1");
    // With both holdings empty the line is left out altogether, not printed as "[]".
    EXPECT_EQ(printed_board().find('['), std::string::npos);
}

}  // namespace
