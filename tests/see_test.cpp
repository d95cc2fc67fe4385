// Static exchange evaluation.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>

#include "bitboard.h"
#include "board.h"
#include "evaluate.h"
#include "game.h"
#include "hashkey.h"
#include "hashtable.h"
#include "move.h"
#include "movegen.h"
#include "see.h"
#include "square.h"
#include "variants.h"

#include "test_support.h"

namespace {

using namespace test_support;

struct see_case_t {
    const char* note;
    game_factory_t factory;
    const char* fen;
    int from, to;
    int gated;  // type gated from the holdings, -1 for a plain move
    int32_t expected;
    int promoted = -1;  // type a promotion puts on the board
};

const see_case_t see_cases[] = {
    // A capture that wins more than the capturer is worth stops at once.
    {"pawn takes undefended knight", new_chess_game, "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", E4, D5, -1, 300},
    {"pawn takes defended knight", new_chess_game, "4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", E4, D5, -1, 300},
    {"promotion capture", new_chess_game, "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", E7, D8, -1, 500 + 950 - 100, QUEEN},
    {"under-promotion capture", new_chess_game, "3rk3/4P3/8/8/8/8/8/4K3 w - - 0 1", E7, D8, -1, 500 + 300 - 100,
     KNIGHT},
    {"knight takes undefended pawn", new_chess_game, "4k3/8/8/3p4/8/4N3/8/4K3 w - - 0 1", E3, D5, -1, 100},
    {"knight takes pawn defended by pawn", new_chess_game, "4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", E3, D5, -1, -200},
    {"queen takes pawn defended by pawn", new_chess_game, "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", D1, D5, -1, -850},
    {"rook takes rook defended by queen", new_chess_game, "r2q3k/8/8/8/8/8/R7/7K w - - 0 1", A2, A8, -1, 0},
    // The second rook, uncovered by the capture, makes the queen's recapture lose.
    {"rook takes rook, second rook behind", new_chess_game, "r2q3k/8/8/8/8/8/R7/R6K w - - 0 1", A2, A8, -1, 500},
    // The black queen behind the defending rook is uncovered only by a recapture: not counted.
    {"x-ray behind a recapture is ignored", new_chess_game, "4q2k/4r3/8/4p3/8/8/4R3/4R2K w - - 0 1", E2, E5, -1, 100},
    // Kings recapture last and are not asked whether the square is safe.
    {"king recaptures onto a defended square", new_chess_game, "4k3/3p4/1N6/8/8/8/8/3RK3 w - - 0 1", D1, D7, -1, 75},
    {"en passant, defended", new_chess_game, "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", E5, D6, -1, 0},
    {"en passant, undefended", new_chess_game, "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", E5, D6, -1, 100},
    {"black captures", new_chess_game, "4k3/8/8/3p4/4N3/5P2/8/4K3 b - - 0 1", D5, E4, -1, 300},
    // Berolina pawns defend the square straight ahead, orthodox pawns do not.
    {"Berolina pawn defends straight ahead", new_berolina_game, "4k3/8/3p4/3p4/8/4N3/8/4K3 w - - 0 1", E3, D5, -1,
     -200},
    {"orthodox pawn does not", new_chess_game, "4k3/8/3p4/3p4/8/4N3/8/4K3 w - - 0 1", E3, D5, -1, 100},
    {"Berolina pawns on both sides", new_berolina_game, "4k3/8/3p4/R2n4/3P4/8/8/4K3 w - - 0 1", A5, D5, -1, -100},
    {"orthodox pawns on neither side", new_chess_game, "4k3/8/3p4/R2n4/3P4/8/8/4K3 w - - 0 1", A5, D5, -1, 300},
    {"Hoplite defends straight ahead", new_spartan_game, "4k3/8/4h3/4h3/8/5N2/8/4K3 w - - 0 1", F3, E5, -1, -200},
    {"Hoplite takes a defended pawn", new_spartan_game, "4k3/8/8/3h4/3P4/2P5/8/4K3 b - - 0 1", D5, D4, -1, 0},
    {"Lieutenant backs up the Hoplite", new_spartan_game, "4k3/8/1l6/3h4/3P4/2P5/8/4K3 b - - 0 1", D5, D4, -1, 100},
    {"Lieutenant takes a pawn a pawn defends", new_spartan_game, "4k3/8/8/3l4/4P3/3P4/8/4K3 b - - 0 1", D5, E4, -1,
     -200},
    // Gating: the gated piece counts in the first gain and may recapture itself.
    {"gating Hawk recaptures", new_seirawan_game, "4k3/8/6p1/7p/8/8/8/3QK3[H] w D - 0 1", D1, H5, WARLORD, 75},
    {"plain move of the same capture", new_seirawan_game, "4k3/8/6p1/7p/8/8/8/3QK3[H] w D - 0 1", D1, H5, -1, -850},
    {"gating Elephant wins at once", new_seirawan_game, "4k3/8/6p1/7p/8/8/8/3QK3[E] w D - 0 1", D1, H5, ROOK_KNIGHT,
     100 + 900},
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const see_case_t& c, std::ostream* os) { *os << c.note; }

class StaticExchangeTest : public ::testing::TestWithParam<see_case_t> {
protected:
    void SetUp() override { build_tables(); }
    void TearDown() override { game_free(game); }
    game_t* game = nullptr;
};

TEST_P(StaticExchangeTest, ScoresTheExchange)
{
    const see_case_t& c = GetParam();
    game = set_up_game(c.factory, c.fen);
    ASSERT_NE(game, nullptr);

    move_t m = generated_move(game, c.from, c.to, c.promoted, c.gated);
    ASSERT_NE(m, 0u) << "no move " << square_name(c.from) << "-" << square_name(c.to);
    ASSERT_TRUE(is_capture(m));

    board_t before = game->board;
    EXPECT_EQ(static_exchange(game, m), c.expected);
    EXPECT_EQ(std::memcmp(&before, &game->board, sizeof before), 0) << "the game's board changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, StaticExchangeTest, ::testing::ValuesIn(see_cases),
                         [](const ::testing::TestParamInfo<see_case_t>& param_info) {
                             std::string name = param_info.param.note;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
