// Fuzz target: FEN text of any content, read in every variant. After reading, the
// position must be consistent, and every generated move must make and unmake cleanly.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "evaluate.h"
#include "game.h"
#include "movegen.h"
#include "variants.h"
#include "xboard.h"

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void check_consistent(const board_t* b)
{
    bitboard_t all = 0;
    for (int t = 0; t < PIECE_TYPES; t++) {
        check(!(all & b->piece_bb[t]));
        all |= b->piece_bb[t];
    }
    check(all == b->occupied);
    check(!(b->colour_bb[white] & b->colour_bb[black]));
    check((b->colour_bb[white] | b->colour_bb[black]) == b->occupied);
    for (bitboard_t set = b->occupied; set;) {
        int s = pop_lowest(set);
        check(b->piece_on[s] < PIECE_TYPES && (b->piece_bb[b->piece_on[s]] & square_bit[s]));
    }
}

game_t* games[VARIANT_COUNT];

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    protocol_start();
    for (int i = 0; i < VARIANT_COUNT; i++)
        games[i] = game_create(variant_records[i].set_up, 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 70000)
        return 0;
    // The first byte picks the variant; the rest is the text.
    int variant = data[0] % VARIANT_COUNT;
    char* text = static_cast<char*>(std::malloc(size));
    std::memcpy(text, data + 1, size - 1);
    text[size - 1] = 0;

    game_t* scratch = variant_records[variant].set_up();  // installs the variant's tables
    game_free(scratch);
    game_t* game = games[variant];
    fen_read(game, text);
    std::free(text);

    const board_t before = game->board;
    check_consistent(&before);
    check(before.hash_key == (board_piece_key(&before)));
    check(before.in_check == side_in_check(&before, before.side_to_move));
    evaluate(game, white);

    movelist_t list;
    generate_moves(&list, game, before.side_to_move);
    for (int i = 0; i < list.count; i++) {
        make_move(game, list.moves[i]);
        check_consistent(&game->board);
        evaluate(game, game->board.side_to_move);
        unmake_move(game);
        check(game->board.hash_key == before.hash_key && game->board.occupied == before.occupied);
    }
    generate_tactical(&list, game, before.side_to_move);
    return 0;
}
