// Static exchange evaluation: the capture sequence on one square played out on a copy of
// the piece sets, least valuable attacker first.
#include "see.h"

#include "board.h"
#include "evaluate.h"
#include "game.h"

namespace {

// Order in which the attackers of a colour recapture; the kings come last.
constexpr int capture_order[PIECE_TYPES] = {PAWN,    HOPLITE, KNIGHT,      BISHOP, LIEUTENANT, CAPTAIN, ROOK,
                                            GENERAL, WARLORD, ROOK_KNIGHT, QUEEN,  KING,       SKING};

// The longest exchange: every attacker of the square captures once, after the move itself.
constexpr int MAX_SWAPS = 66;

// Every piece of either colour whose attack set with occupancy occ holds target. The
// attack tables are symmetric, so the look-ups run from the target outwards.
inline bitboard_t attackers_of(const board_sets_t* b, int target, bitboard_t occ)
{
    const bitboard_t* p = b->piece_bb;
    return (knight_attacks[target] & knight_leapers(b)) | (king_attacks[target] & (p[KING] | p[SKING])) |
           (lieutenant_moves[target] & p[LIEUTENANT]) | (captain_moves[target] & p[CAPTAIN]) |
           (ferz_steps[target] & p[GENERAL]) | (pawn_attackers[target] & p[PAWN]) |
           (hoplite_attackers[target] & p[HOPLITE]) | (rook_attacks(target, occ) & orthogonal_sliders(b)) |
           (bishop_attacks(target, occ) & diagonal_sliders(b));
}

}  // namespace

int32_t static_exchange(const game_t* game, move_t m)
{
    const int n_lift = move_n_lift(m), n_put = move_n_put(m);
    if (n_lift == 0 || n_put == 0) return 0;

    // Step 2. Gain of the move itself: what it puts on the board minus what it lifts, from
    // White's point of view, then the mover's.
    int32_t gain = 0;
    for (int k = 0; k < n_lift + n_put; k++) {
        unsigned rec = move_record(m, k);
        int t = record_type(rec);
        if (t >= PIECE_TYPES) return 0;
        int v = record_colour(rec) == white ? piece_value[t] : -piece_value[t];
        gain += k < n_lift ? -v : v;
    }
    if (game->board.side_to_move == black) gain = -gain;

    // Step 4. Winning more than the capturing piece is worth needs no recaptures.
    if (gain > piece_value[record_type(lift_record(m, 0))]) return gain;

    // Steps 1 and 5. Play the move on a copy of the piece sets (the rest of the board is
    // never read): every record lifts a piece from its square or puts one on an empty one.
    board_sets_t copy = game->board;
    for (int k = 0; k < n_lift + n_put; k++) {
        unsigned rec = move_record(m, k);
        toggle_piece(&copy, record_type(rec), record_colour(rec), record_square(rec));
    }
    int side = game->board.side_to_move ^ 1;

    // Step 6. One scan for the attackers of both colours. Pieces behind an attacker that a
    // later recapture would uncover are not added.
    const int target = move_destination(m);
    const bitboard_t target_bit = square_bit[target];
    bitboard_t attackers = attackers_of(&copy, target, copy.occupied | target_bit);

    // Step 7. Recapture with the least valuable attacker while the side to move has one.
    // Only the piece on the target and the remaining attackers matter from here on.
    int32_t swap[MAX_SWAPS];
    swap[0] = gain;
    int d = 0;
    int on_target = record_type(put_record(m, 0));
    for (bitboard_t mine; (mine = attackers & copy.colour_bb[side]) && d + 1 < MAX_SWAPS; side ^= 1) {
        d++;
        swap[d] = piece_value[on_target] - swap[d - 1];
        for (int t : capture_order) {
            bitboard_t p = mine & copy.piece_bb[t];
            if (p) {
                attackers &= ~square_bit[lowest_square(p)];
                on_target = t;
                break;
            }
        }
    }

    // Step 8. Each side stops the sequence where going on would lose.
    for (int k = d; k > 0; k--)
        if (-swap[k] < swap[k - 1]) swap[k - 1] = -swap[k];
    return swap[0];
}
