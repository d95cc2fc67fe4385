// Move generation, check evasions and the legality tests.
#pragma once

#include <cstdint>

#include "bitboard.h"
#include "board.h"
#include "game.h"
#include "move.h"

// Room for every position of the four variants, with margin; appends beyond it are
// dropped rather than written past the end.
inline constexpr int MAX_MOVES = 512;

struct movelist_t {
    move_t moves[MAX_MOVES];
    int32_t score[MAX_MOVES];
    int count;
    int next;
};

inline void movelist_add(movelist_t* list, move_t m)
{
    if (list->count < MAX_MOVES)
        list->moves[list->count++] = m;
}

// Promotion masks: bit t allows type t. The variant's promotion_types narrow them further.
// Every type but the pawns and the castling king:
inline constexpr unsigned promo_all = type_set({KNIGHT, BISHOP, ROOK, QUEEN, LIEUTENANT, CAPTAIN, GENERAL, WARLORD,
                                                SKING, ROOK_KNIGHT});
static_assert(promo_all == 8094);
// The promotions worth a look in the quiescence search: the knight leapers, the queen, the
// General and the second Spartan king.
inline constexpr unsigned promo_tactical = type_set({KNIGHT, QUEEN, GENERAL, WARLORD, SKING, ROOK_KNIGHT});
static_assert(promo_tactical == 7698);

// Appends the moves of side's pieces on from_mask onto to_mask.
void generate_piece_moves(movelist_t* list, const game_t* game, bitboard_t from_mask, bitboard_t to_mask, int side,
                          unsigned promo_mask);

// All pseudo-legal moves of side (only the legal evasions when the side to move is in check).
void generate_moves(movelist_t* list, const game_t* game, int side);

// The legal moves of side (the side to move), in the order of generate_moves.
void generate_legal_moves(movelist_t* list, const game_t* game, int side);

// Captures, promotions and gating variants of them, for the quiescence search.
void generate_tactical(movelist_t* list, const game_t* game, int side);

// Seirawan gating variants of the moves already in the list.
void add_gating_moves(movelist_t* list, const game_t* game, int side);

// The legal moves that end a check of side (the side to move).
void generate_evasions(movelist_t* list, const game_t* game, int side);

// The squares of unmoved whose state the moves of the position can still depend on: king and
// corner of every castling the pieces still allow, and the back-rank pieces that may gate
// while their side holds pieces. Two positions with the same pieces have the same rights
// when these agree.
bitboard_t rights_in_force(const board_t* b, bitboard_t unmoved);

// Whether the side to move has an en-passant capture, legal or not (as the interfaces count
// it for repetitions).
bool en_passant_possible(const board_t* b);

// Index of the first move from `from` whose first put record lands on `to`, or -1.
int find_move(const movelist_t* list, int from, int to);

// Whether move m, legal or not, leaves the mover's royal pieces out of check; judged on a
// copy of the board. A gating move is judged as its plain move.
bool move_is_legal(const board_t* b, move_t m);

// Called right after make_move(game, m) from a position not in check: whether the mover
// is not in check now. A gating move is judged as its plain move.
inline bool move_was_legal(game_t* game, move_t m)
{
    board_t* b = &game->board;
    int mover = 1 - b->side_to_move;
    if (move_from_holdings(m)) {
        // Judged without the gated piece, which is taken off and put back.
        unsigned g = last_put_record(m);
        toggle_piece(b, record_type(g), mover, record_square(g));
        bool ok = !side_in_check(b, mover);
        toggle_piece(b, record_type(g), mover, record_square(g));
        return ok;
    }
    int type = move_mover_type(m);
    if (type == KING || type == SKING || is_en_passant(m))
        return !side_in_check(b, mover);
    int origin = move_origin(m);
    bitboard_t royals = royal_pieces(b, mover), enemy = b->colour_bb[1 - mover];
    if ((royals & rook_empty[origin]) && (enemy & orthogonal_sliders(b) & rook_empty[origin]))
        return !side_in_check(b, mover);
    if ((royals & bishop_empty[origin]) && (enemy & diagonal_sliders(b) & bishop_empty[origin]))
        return !side_in_check(b, mover);
    return true;
}

// Number of legal move sequences of the given length (leaf nodes).
uint64_t perft(game_t* game, int depth);

// Called with each legal root move and the leaf count below it.
typedef void (*divide_hook_t)(move_t m, uint64_t nodes, void* context);

// perft for a depth of at least 1, per root move: calls each (when given) for every legal
// move in generation order. Returns the total.
uint64_t perft_divide(game_t* game, int depth, divide_hook_t each, void* context);
