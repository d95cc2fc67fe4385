#include "move.h"

#include <cstdio>

#include "board.h"
#include "square.h"

namespace {

char shared_buffer[256];

// The first lift record of the same colour as the first put record, or -1.
int mover_record_index(move_t m)
{
    int colour = record_colour(put_record(m, 0));
    for (int i = 0; i < move_n_lift(m); i++)
        if (record_colour(lift_record(m, i)) == colour)
            return i;
    return -1;
}

char type_letter(int type) { return type < PIECE_TYPES ? notation_letters[type] : '?'; }

// Writes the common parts of both forms; returns false when the text is complete.
int write_special(move_t m, char* buf, int n, bool* done)
{
    *done = true;
    if (is_castling(m)) {
        bool kingside = record_square(lift_record(m, 0)) < move_destination(m);
        return std::snprintf(buf, n, "%s", kingside ? "O-O" : "O-O-O");
    }
    if (move_n_lift(m) == 0 && move_n_put(m) == 1) {
        unsigned p = put_record(m, 0);
        return std::snprintf(buf, n, "%c@%s", type_letter(record_type(p)), square_name(record_square(p)));
    }
    *done = false;
    return 0;
}

void append_gating(move_t m, char* buf, int len)
{
    if (!move_from_holdings(m) || len >= 255)
        return;
    unsigned g = last_put_record(m);
    std::snprintf(buf + len, 256 - len, "/%c%s", type_letter(record_type(g)), square_name(record_square(g)));
}

// Writes either text form: the protocol form ("Ng1-f3", " e7xd8Q") or the short form
// ("Nf3", "exd8Q"); castling, drops and the gating suffix are the same in both.
const char* write_move(move_t m, char* buf, bool short_form)
{
    if (!buf)
        buf = shared_buffer;
    buf[0] = 0;
    if (m == 0 && short_form)
        return std::snprintf(buf, 256, "(null)"), buf;
    if (move_n_put(m) == 0)
        return buf;
    bool done;
    int len = write_special(m, buf, 256, &done);
    if (!done) {
        int i = mover_record_index(m);
        if (i < 0)
            return buf;
        unsigned mover = lift_record(m, i);
        char letter = type_letter(record_type(mover));
        const char* to = square_name(move_destination(m));
        if (short_form) {
            if (letter == ' ' && is_capture(m))
                letter = static_cast<char>('a' + square_file(record_square(mover)));
            len = std::snprintf(buf, 256, "%c%s%s", letter, is_capture(m) ? "x" : "", to);
        } else {
            len = std::snprintf(buf, 256, "%c%s%c%s", letter, square_name(record_square(mover)),
                                is_capture(m) ? 'x' : '-', to);
        }
        if (is_promotion(m))
            buf[len++] = type_letter(record_type(put_record(m, 0))), buf[len] = 0;
    }
    append_gating(m, buf, len);
    return buf;
}

}  // namespace

const char* move_to_text(move_t m, char* buf) { return write_move(m, buf, false); }

const char* move_to_san(move_t m, char* buf) { return write_move(m, buf, true); }
