// Perft counts of the reference positions, reached both from their FEN and by playing their
// move lists from the variant's start; the per-root-move counts and move texts; and the check
// evasions of those positions and of every position up to two plies from them, compared with
// the legal moves found by brute force.
//
// Depths whose count exceeds TARNWICK_PERFT_MAX (default 5000000) are skipped; `make perft-full`
// raises the bound so that every listed depth runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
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

const std::vector<reference_t>& references()
{
    static const std::vector<reference_t> refs = read_reference_file(TARNWICK_REFERENCE_DIR "/perft.txt");
    return refs;
}

// Per-root-move counts of perft-divide.txt: the block of a variant and FEN, as move text
// and count, with its depth; depth 0 when the file has no block for the position.
struct divide_t {
    int depth = 0;
    std::map<std::string, uint64_t> counts;
};

divide_t load_divide(const std::string& variant, const std::string& fen)
{
    divide_t d;
    std::ifstream in(TARNWICK_REFERENCE_DIR "/perft-divide.txt");
    const std::string head = variant + " ; ", fen_field = " ; fen " + fen + " ; divide D";
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.find(" ; divide D") != std::string::npos) {
            if (inside) break;
            size_t at = line.find(fen_field);
            inside = line.rfind(head, 0) == 0 && at != std::string::npos;
            if (inside) d.depth = std::atoi(line.c_str() + at + fen_field.size());
            continue;
        }
        if (inside) {
            std::istringstream words(line);
            std::string move;
            uint64_t count = 0;
            if (words >> move >> count) d.counts[move] = count;
        }
    }
    return d;
}

uint64_t perft_limit()
{
    const char* text = std::getenv("TARNWICK_PERFT_MAX");
    if (!text || !*text) return 5000000;
    return std::strtoull(text, nullptr, 10);
}

std::string test_name(const ::testing::TestParamInfo<reference_t>& info)
{
    return info.param.variant + "_line" + std::to_string(info.param.line);
}

class ReferenceTest : public ::testing::TestWithParam<reference_t> {
protected:
    game_t* game = nullptr;

    void SetUp() override
    {
        build_tables();
        const reference_t& r = GetParam();
        ASSERT_NE(factory_of(r.variant), nullptr) << "unknown variant " << r.variant;
        ASSERT_FALSE(r.fen.empty()) << "line " << r.line << " has no FEN";
        ASSERT_FALSE(r.counts.empty()) << "line " << r.line << " has no counts";
    }
    void TearDown() override { game_free(game); }

    void start()
    {
        game_free(game);
        game = set_up_game(factory_of(GetParam().variant));
        ASSERT_NE(game, nullptr);
    }
    void start_from_fen()
    {
        start();
        fen_read(game, GetParam().fen.c_str());
    }
    // Plays the move list from the start position with the interface's move reader.
    void start_from_moves()
    {
        start();
        const reference_t& r = GetParam();
        for (size_t i = 0; i < r.moves.size(); i++) {
            ASSERT_TRUE(game_reserve_history(game));
            ASSERT_TRUE(parse_user_move(game, r.moves[i].c_str()))
                << "move " << i + 1 << " (" << r.moves[i] << ") not accepted";
        }
        ASSERT_TRUE(game_reserve_history(game));
    }
    void expect_counts(const char* how)
    {
        const reference_t& r = GetParam();
        const uint64_t limit = perft_limit(), ply = game->ply;
        for (const auto& [depth, count] : r.counts) {
            if (count > limit) continue;
            EXPECT_EQ(perft(game, depth), count) << how << ", depth " << depth << ": " << r.fen;
            ASSERT_EQ(game->ply, ply) << "perft left moves on the board";
        }
    }
};

// The position reached by the moves is the one the FEN describes, and both give the counts.
TEST_P(ReferenceTest, PerftCountsFromFenAndMoveList)
{
    const reference_t& r = GetParam();
    start_from_fen();
    const board_t from_fen = game->board;
    expect_counts("FEN");
    if (r.fen_only) return;

    start_from_moves();
    if (HasFatalFailure()) return;
    const board_t& b = game->board;
    for (int t = 0; t < PIECE_TYPES; t++)
        EXPECT_EQ(b.piece_bb[t], from_fen.piece_bb[t]) << "type " << t << " differs from the FEN";
    EXPECT_EQ(b.colour_bb[white], from_fen.colour_bb[white]);
    EXPECT_EQ(b.colour_bb[black], from_fen.colour_bb[black]);
    EXPECT_EQ(b.side_to_move, from_fen.side_to_move);
    EXPECT_EQ(b.holdings[white], from_fen.holdings[white]);
    EXPECT_EQ(b.holdings[black], from_fen.holdings[black]);
    EXPECT_EQ(b.in_check, from_fen.in_check);
    expect_counts("Moves");
}

// Every legal root move has the reference's interface text and leaf count.
TEST_P(ReferenceTest, RootMovesMatchTheDivideCounts)
{
    const reference_t& r = GetParam();
    divide_t expected = load_divide(r.variant, r.fen);
    if (expected.depth == 0) GTEST_SKIP() << "no divide block for this position";
    uint64_t total = 0;
    for (const auto& [move, count] : expected.counts) total += count;
    if (total > perft_limit()) GTEST_SKIP() << "divide count above the limit";
    start_from_fen();
    std::map<std::string, uint64_t> got;
    const uint64_t sum = perft_divide(
        game, expected.depth,
        [](move_t m, uint64_t nodes, void* context) {
            auto& counts = *static_cast<std::map<std::string, uint64_t>*>(context);
            std::string text = coordinates(m);
            EXPECT_EQ(counts.count(text), 0u) << "two root moves read " << text;
            counts[text] = nodes;
        },
        &got);
    EXPECT_EQ(sum, total) << "the total of the root moves";
    for (const auto& [move, count] : expected.counts) {
        auto it = got.find(move);
        if (it == got.end())
            ADD_FAILURE() << move << " missing (reference " << count << ")";
        else
            EXPECT_EQ(it->second, count) << move << " at divide depth " << expected.depth;
    }
    for (const auto& [move, count] : got)
        EXPECT_TRUE(expected.counts.count(move)) << move << " (" << count << ") is not in the reference";
}

// The legal moves by brute force: every pseudo-legal move with its gating variants, kept when
// the mover is not in check afterwards.
std::vector<move_t> legal_by_brute_force(const game_t* game)
{
    movelist_t all;
    all.count = all.next = 0;
    int side = game->board.side_to_move;
    generate_piece_moves(&all, game, ALL_SQUARES, ALL_SQUARES, side, promo_all);
    add_gating_moves(&all, game, side);
    std::vector<move_t> legal;
    for (int i = 0; i < all.count; i++)
        if (move_is_legal(&game->board, all.moves[i])) legal.push_back(all.moves[i]);
    std::sort(legal.begin(), legal.end());
    return legal;
}

std::string move_set_text(const std::vector<move_t>& moves)
{
    std::string text;
    for (move_t m : moves) text += coordinates(m) + " ";
    return text.empty() ? "(none)" : text;
}

// Compares the evasion list of the current position with the brute-force legal moves.
// Returns the number of positions in check examined (0 or 1).
int check_evasions(const game_t* game, const std::string& where)
{
    if (!game->board.in_check) return 0;
    movelist_t list;
    generate_evasions(&list, game, game->board.side_to_move);
    std::vector<move_t> evasions(list.moves, list.moves + list.count);
    for (move_t m : evasions)
        EXPECT_TRUE(move_is_legal(&game->board, m)) << coordinates(m) << " is offered but illegal, " << where;
    std::vector<move_t> sorted = evasions;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a move is listed twice, " << where;
    std::vector<move_t> legal = legal_by_brute_force(game), missing, extra;
    std::set_difference(legal.begin(), legal.end(), sorted.begin(), sorted.end(), std::back_inserter(missing));
    std::set_difference(sorted.begin(), sorted.end(), legal.begin(), legal.end(), std::back_inserter(extra));
    EXPECT_TRUE(missing.empty() && extra.empty())
        << where << "\n  missing: " << move_set_text(missing) << "\n  extra: " << move_set_text(extra);
    return 1;
}

// The legal moves of the current position, in generation order.
std::vector<move_t> legal_moves(game_t* game)
{
    movelist_t list;
    generate_moves(&list, game, game->board.side_to_move);
    const bool evasions = game->board.in_check;
    std::vector<move_t> legal;
    for (int i = 0; i < list.count; i++) {
        move_t m = list.moves[i];
        make_move(game, m);
        if (evasions || move_was_legal(game, m)) legal.push_back(m);
        unmake_move(game);
    }
    return legal;
}

// Every evasion is legal and no legal move is missing, in the reference position and in
// every position up to two plies from it.
TEST_P(ReferenceTest, EvasionsAreExactlyTheLegalMoves)
{
    const reference_t& r = GetParam();
    start_from_fen();
    const std::string at = r.variant + " FEN " + r.fen;
    int in_check = check_evasions(game, at);
    for (move_t m1 : legal_moves(game)) {
        make_move(game, m1);
        in_check += check_evasions(game, at + " after " + coordinates(m1));
        for (move_t m2 : legal_moves(game)) {
            make_move(game, m2);
            in_check += check_evasions(game, at + " after " + coordinates(m1) + " " + coordinates(m2));
            unmake_move(game);
        }
        unmake_move(game);
    }
    RecordProperty("positions_in_check", in_check);
}

INSTANTIATE_TEST_SUITE_P(Reference, ReferenceTest, ::testing::ValuesIn(references()), test_name);

// The file is there and every line was understood.
TEST(ReferenceFile, HoldsPositionsOfEveryVariant)
{
    const std::vector<reference_t>& refs = references();
    ASSERT_GE(refs.size(), 40u) << "perft.txt not found or truncated";
    for (const char* v : {"normal", "spartan", "seirawan", "berolina"})
        EXPECT_TRUE(std::any_of(refs.begin(), refs.end(), [&](const reference_t& r) { return r.variant == v; })) << v;
}

}  // namespace
