// Zobrist keys: the fixed key tables, and the incremental key against one computed from
// scratch after set-up and along random lines of moves.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "evaluate.h"
#include "game.h"
#include "genrand.h"
#include "hashkey.h"
#include "movegen.h"
#include "variants.h"

#include "test_support.h"

namespace {

using namespace test_support;

class HashKey : public GameFixture {};

// The tables come from seed 337825365 in a fixed order: piece keys with the square running
// fastest, 64 discarded draws, holdings keys, then the side key.
TEST_F(HashKey, TablesFollowTheFixedDrawingOrder)
{
    random_seed(337825365);
    for (int t = 0; t < 16; t++)
        for (int c = 0; c < 2; c++)
            for (int s = 0; s < 64; s++) ASSERT_EQ(piece_keys[t][c][s], random_u64()) << t << " " << c << " " << s;
    for (int i = 0; i < 64; i++) random_u64();
    for (int c = 0; c < 2; c++)
        for (int t = 0; t < 16; t++) ASSERT_EQ(holdings_keys[c][t], random_u64()) << c << " " << t;
    EXPECT_EQ(side_key, random_u64());

    // Building again, after the generator has been reseeded elsewhere, gives the same keys.
    uint64_t first = piece_keys[0][0][0], last = side_key;
    random_seed(99);
    zobrist_init();
    EXPECT_EQ(piece_keys[0][0][0], first);
    EXPECT_EQ(side_key, last);

    std::set<uint64_t> distinct;
    for (int t = 0; t < 13; t++)
        for (int c = 0; c < 2; c++)
            for (int s = 0; s < 64; s++) distinct.insert(piece_keys[t][c][s]);
    EXPECT_EQ(distinct.size(), 13u * 2 * 64);
}

TEST_F(HashKey, SetUpKeyEqualsKeyFromScratch)
{
    struct {
        game_factory_t factory;
        const char* fen;
    } cases[] = {
        {new_chess_game, nullptr},
        {new_chess_game, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 1 16"},
        {new_chess_game, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 2"},
        {new_spartan_game, nullptr},
        {new_seirawan_game, nullptr},
        {new_seirawan_game, "rnbekb1r/pp3pp1/1q2pn2/2pp2Bp/8/2PP1NP1/PP2PPBP/RN1Q1RK1[EHh] b ABDkqbcf - 2 7"},
        {new_berolina_game, nullptr},
    };
    for (const auto& c : cases) {
        start(c.factory);
        if (c.fen) fen_read(game, c.fen);
        const uint16_t none[2] = {0, 0};
        EXPECT_EQ(game->board.hash_key, key_from_scratch(&game->board, none)) << (c.fen ? c.fen : game->start_fen);
        EXPECT_NE(game->board.hash_key, 0u);
    }
}

// Holdings present at set-up do not enter the key; neither do castling rights, the
// en-passant squares or the halfmove clock.
TEST_F(HashKey, KeyIgnoresHoldingsRightsAndEnPassantAtSetUp)
{
    start(new_seirawan_game);
    const char* same[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR [HEhe] w KQkq -",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[H] w - - 17 9",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQBCDFGkqbcdfg",
    };
    fen_read(game, same[0]);
    uint64_t key = game->board.hash_key;
    for (const char* fen : same) {
        fen_read(game, fen);
        EXPECT_EQ(game->board.hash_key, key) << fen;
    }
    fen_read(game, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR [HEhe] b KQkq -");
    EXPECT_EQ(game->board.hash_key, key ^ side_key);

    start(new_chess_game);
    fen_read(game, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2");
    key = game->board.hash_key;
    fen_read(game, "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w - - 0 2");
    EXPECT_EQ(game->board.hash_key, key);
}

// Random lines of moves, with moves taken back on the way: after every make and unmake the
// incremental key equals the key from scratch, and unmaking returns the earlier key.
TEST_F(HashKey, IncrementalKeyAlongRandomLines)
{
    struct {
        game_factory_t factory;
        const char* fen;
    } cases[] = {
        {new_chess_game, nullptr},
        {new_chess_game, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 1 16"},
        {new_chess_game, "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"},
        {new_spartan_game, nullptr},
        {new_seirawan_game, nullptr},
        {new_seirawan_game, "r1bqke1r/ppp3pp/2nNpn2/3p1p2/3P4/3BPN2/PPP2PPP/R1BQERK1[Hh] b ACDkqcd - 0 8"},
        {new_berolina_game, nullptr},
        {new_berolina_game, "r1bqkb1r/1pp1ppp1/1pn2np1/4Pp2/5B2/2N5/PPPQPPPP/R3KBNR w KQkq f5e6 0 6"},
    };
    uint32_t rng = 12345;
    for (const auto& c : cases) {
        start(c.factory);
        if (c.fen) fen_read(game, c.fen);
        const uint16_t start_holdings[2] = {game->board.holdings[0], game->board.holdings[1]};
        const uint64_t start_key = game->board.hash_key;
        movelist_t list;
        for (int step = 0; step < 600; step++) {
            rng = rng * 1103515245u + 12345u;
            bool back = game->ply > 0 && ((rng >> 16) % 4 == 0);
            if (!back) {
                legal_moves(game, &list);
                if (list.count == 0) back = game->ply > 0;
                if (!back && list.count == 0) break;
            }
            if (back) {
                uint64_t expected = game->key_history[game->ply - 1];
                unmake_move(game);
                ASSERT_EQ(game->board.hash_key, expected) << "unmake at step " << step;
            } else {
                ASSERT_TRUE(game_reserve_history(game));
                move_t m = list.moves[(rng >> 8) % static_cast<uint32_t>(list.count)];
                make_move(game, m);
            }
            ASSERT_EQ(game->board.hash_key, key_from_scratch(&game->board, start_holdings))
                << "step " << step << " after "
                << move_to_text(game->move_history[game->ply ? game->ply - 1 : 0], nullptr) << " in "
                << (c.fen ? c.fen : game->start_fen);
        }
        while (game->ply > 0) unmake_move(game);
        EXPECT_EQ(game->board.hash_key, start_key);
    }
}

// Gating changes the key by the holdings key of the gated type, and only by it.
TEST_F(HashKey, GatingTogglesTheHoldingsKey)
{
    start(new_seirawan_game);
    movelist_t list;
    legal_moves(game, &list);
    int gating = 0;
    for (int i = 0; i < list.count; i++) {
        move_t m = list.moves[i];
        if (!move_from_holdings(m)) continue;
        gating++;
        // The same move without its gated piece.
        move_t plain = 0;
        for (int j = 0; j < list.count; j++)
            if (!move_from_holdings(list.moves[j]) && move_origin(list.moves[j]) == move_origin(m) &&
                move_destination(list.moves[j]) == move_destination(m))
                plain = list.moves[j];
        ASSERT_NE(plain, 0u);
        unsigned g = last_put_record(m);
        make_move(game, plain);
        uint64_t plain_key = game->board.hash_key;
        unmake_move(game);
        make_move(game, m);
        EXPECT_EQ(game->board.hash_key, plain_key ^ piece_keys[record_type(g)][white][record_square(g)] ^
                                            holdings_keys[white][record_type(g)])
            << move_to_text(m, nullptr);
        unmake_move(game);
    }
    EXPECT_EQ(gating, 8);  // two knights, each to two squares, gating a Hawk or an Elephant
}

}  // namespace
