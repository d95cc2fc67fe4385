// Moves as one 64-bit word of lift and put records (their texts are in movetext.h).
#pragma once

#include <cstdint>

// Bits 0-1: number of lift records; bits 2-3: number of put records; bit 4: the last
// put record places a piece from the mover's holdings; from bit 5: the lift records and
// then the put records, 11 bits each (type 0-3, colour 4, square 5-10); bit 61:
// irreversible; bit 63: pawn double step. 0 is the null move.
typedef uint64_t move_t;

inline constexpr move_t MOVE_FROM_HOLDINGS = 1ull << 4;
inline constexpr move_t MOVE_IRREVERSIBLE = 1ull << 61;
inline constexpr move_t MOVE_DOUBLE_STEP = 1ull << 63;
inline constexpr int RECORD_BITS = 11;

inline constexpr unsigned make_record(int type, int colour, int square)
{
    return static_cast<unsigned>(type | (colour << 4) | (square << 5));
}
inline constexpr int record_type(unsigned r) { return r & 15; }
inline constexpr int record_colour(unsigned r) { return (r >> 4) & 1; }
inline constexpr int record_square(unsigned r) { return (r >> 5) & 63; }

inline constexpr int move_n_lift(move_t m) { return m & 3; }
inline constexpr int move_n_put(move_t m) { return (m >> 2) & 3; }
inline constexpr bool move_from_holdings(move_t m) { return (m & MOVE_FROM_HOLDINGS) != 0; }

// Record k of the move (lifts first, then puts).
inline constexpr unsigned move_record(move_t m, int k) { return (m >> (5 + RECORD_BITS * k)) & 0x7ff; }
inline constexpr unsigned lift_record(move_t m, int i) { return move_record(m, i); }
inline constexpr unsigned put_record(move_t m, int i) { return move_record(m, move_n_lift(m) + i); }
inline constexpr unsigned last_put_record(move_t m) { return move_record(m, move_n_lift(m) + move_n_put(m) - 1); }

// Origin: square of the first lift record; destination: square of the first put record.
inline constexpr int move_origin(move_t m) { return (m >> 10) & 63; }
inline constexpr int move_destination(move_t m) { return record_square(put_record(m, 0)); }
inline constexpr int move_mover_type(move_t m) { return record_type(lift_record(m, 0)); }

// Builds a move from its records.
inline constexpr move_t build_move(int n_lift, int n_put, const unsigned* records, move_t flags)
{
    move_t m = static_cast<move_t>(n_lift) | (static_cast<move_t>(n_put) << 2) | flags;
    for (int k = 0; k < n_lift + n_put; k++)
        m |= static_cast<move_t>(records[k]) << (5 + RECORD_BITS * k);
    return m;
}

// Appends one more put record (a gated piece) to a move.
inline constexpr move_t add_put_record(move_t m, unsigned record)
{
    int k = move_n_lift(m) + move_n_put(m);
    return (m + (1ull << 2)) | (static_cast<move_t>(record) << (5 + RECORD_BITS * k));
}

inline constexpr bool is_capture(move_t m)
{
    return move_n_lift(m) == 2 && move_n_put(m) == static_cast<int>(move_from_holdings(m)) + 1;
}
inline constexpr bool is_castling(move_t m)
{
    return move_n_lift(m) == 2 && move_n_put(m) == static_cast<int>(move_from_holdings(m)) + 2;
}
// Castling that gates a piece from the holdings on the rook's square, not on the king's.
inline constexpr bool is_castling_gated_on_rook_square(move_t m)
{
    return is_castling(m) && move_from_holdings(m) && record_square(last_put_record(m)) != move_origin(m);
}
// Such a castling is written as a move from the rook's square onto the king's square: the
// two squares of that text.
inline void rook_square_castling_text(move_t m, int* rook_square, int* king_square)
{
    const int from = move_origin(m), to = move_destination(m);
    *rook_square = from >= to ? to - 2 : to + 1;
    *king_square = from >= to ? to + 2 : to - 2;
}
// A promotion places one piece of another type than the mover's (the first lift record of
// the placed piece's colour), whatever it captured: exd8Q taking a queen is one.
inline constexpr bool is_promotion(move_t m)
{
    if (move_n_put(m) > 1 || move_n_lift(m) < 1)
        return false;
    unsigned put = put_record(m, 0);
    for (int i = 0; i < move_n_lift(m); i++) {
        unsigned lift = lift_record(m, i);
        if (record_colour(lift) == record_colour(put))
            return record_type(lift) != record_type(put);
    }
    return false;
}
inline constexpr bool is_en_passant(move_t m)
{
    return is_capture(m) && record_square(lift_record(m, 1)) != move_destination(m);
}
