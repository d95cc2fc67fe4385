/*
 * Converts between moves and their texts in both directions. The protocol and short forms share
 * write_move, which gives castling and drops to write_special and adds any gating suffix last; the
 * coordinate form is built separately from the squares. Reading goes the other way: read_move_text
 * generates the legal moves and searches that list, so what it returns is an entry of the list or
 * 0, and parse_user_move plays it. Writers called with a null buffer share one static buffer, so
 * such a text lasts only until the next call of that kind.
 */
#include "movetext.h"

#include <cstdio>
#include <cstring>

#include "board.h"
#include "game.h"
#include "movegen.h"
#include "square.h"

namespace {

char shared_buffer[256];

// The first lift record of the same colour as the first put record, or -1.
int mover_record_index(move_t m)
{
    // Reads put record 0 unconditionally, so the move needs at least one put; write_move returns
    // earlier when there is none.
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
        // Square numbers rise with the file along a rank, so a destination above the first lifted
        // square, as from e1 to g1, is O-O, and one below it, as from e1 to c1, is O-O-O.
        bool kingside = record_square(lift_record(m, 0)) < move_destination(m);
        return std::snprintf(buf, n, "%s", kingside ? "O-O" : "O-O-O");
    }
    if (move_n_lift(m) == 0 && move_n_put(m) == 1) {
        unsigned p = put_record(m, 0);
        return std::snprintf(buf, n, "%c@%s", type_letter(record_type(p)), square_name(record_square(p)));
    }
    *done = false;
    // With done false, write_move builds the text itself. In the two cases above, the returned
    // length tells append_gating where to continue.
    return 0;
}

void append_gating(move_t m, char* buf, int len)
{
    // The bound of 256 is fixed here, so a buffer handed to write_move must have that size
    // whatever the text needs. At a length of 255 only the terminator fits.
    if (!move_from_holdings(m) || len >= 255)
        return;
    // The piece from the holdings is the last put record; after "Bf1-c4" (length 6) the suffix
    // "/Hf1" starts at index 6.
    unsigned g = last_put_record(m);
    std::snprintf(buf + len, 256 - len, "/%c%s", type_letter(record_type(g)), square_name(record_square(g)));
}

// Writes either text form: the protocol form ("Ng1-f3", " e7xd8Q") or the short form
// ("Nf3", "exd8Q"); castling, drops and the gating suffix are the same in both.
const char* write_move(move_t m, char* buf, bool short_form)
{
    if (!buf)
        buf = shared_buffer;
    // Every early return below then leaves a valid, empty string.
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
            // A type whose letter is a blank shows its origin file when it captures, giving
            // "exd5"; without a capture the blank stays, as in " e4".
            if (letter == ' ' && is_capture(m))
                letter = static_cast<char>('a' + square_file(record_square(mover)));
            len = std::snprintf(buf, 256, "%c%s%s", letter, is_capture(m) ? "x" : "", to);
        } else {
            len = std::snprintf(buf, 256, "%c%s%c%s", letter, square_name(record_square(mover)),
                                is_capture(m) ? 'x' : '-', to);
        }
        // The letter overwrites the terminator, so a new one follows it: " e7xd8" has length 6, Q
        // goes to index 6 and the zero to index 7. Raising len keeps a gating suffix behind the
        // letter.
        if (is_promotion(m))
            buf[len++] = type_letter(record_type(put_record(m, 0))), buf[len] = 0;
    }
    append_gating(m, buf, len);
    return buf;
}

}  // namespace

const char* move_to_text(move_t m, char* buf) { return write_move(m, buf, false); }

const char* move_to_san(move_t m, char* buf) { return write_move(m, buf, true); }

namespace {

// Type named by a piece letter: its index in notation_letters, else that of its upper-case form.
int letter_to_type(char c)
{
    // strchr also finds the terminating zero of a string, so without this test a character of 0
    // would yield the index just past the last letter.
    if (c == 0 || c == ' ')
        return -1;
    const char* p = std::strchr(notation_letters, c);
    // The exact letter is tried first, so a lower-case letter with an entry of its own keeps that
    // type; only otherwise does "q" read as "Q".
    if (!p && c >= 'a' && c <= 'z')
        p = std::strchr(notation_letters, c - 'a' + 'A');
    return p ? static_cast<int>(p - notation_letters) : -1;
}

// Each text goes through the shared buffer and is printed before the next one overwrites it. A
// text a caller still holds there is lost.
void list_moves_on_stderr(const movelist_t* list)
{
    std::fprintf(stderr, "# Legal moves: ");
    for (int i = 0; i < list->count; i++)
        std::fprintf(stderr, "%s ", move_to_text(list->moves[i], nullptr));
    std::fprintf(stderr, "\n");
}

// The move that fits a promotion letter, or -1.
int find_promotion(const movelist_t* list, int from, int to, char letter)
{
    int type = letter_to_type(letter);
    if (type < 0)
        return -1;
    // A letter that reads as KING is looked up as SKING, the type the put record must then carry.
    if (type == KING)
        type = SKING;
    for (int i = 0; i < list->count; i++) {
        move_t m = list->moves[i];
        if (move_origin(m) == from && move_destination(m) == to && record_type(put_record(m, 0)) == type &&
            is_promotion(m))
            return i;
    }
    return -1;
}

}  // namespace

// Tries three forms in turn: a drop when the second character is '@', castling when the text
// starts with "O-O", and coordinates otherwise. Each branch either sets chosen to an index in the
// list or returns 0.
move_t read_move_text(game_t* game, const char* text)
{
    // Step 1 to 3.
    if (!text || !*text)
        return 0;
    // Only legal moves: one that leaves the mover's royal piece in check (with two Spartan
    // kings, both of them) is refused like any other text that fits no move.
    movelist_t list;
    generate_legal_moves(&list, game, game->board.side_to_move);
    while (*text == ' ')
        text++;
    if (!*text)
        return 0;

    // Step 4. Up to five characters, never read beyond the end of the text.
    size_t len = std::strlen(text);
    // The zero padding lets c[1] and c[4] be tested even when the text is shorter.
    char c[5] = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < 5 && i < len; i++)
        c[i] = text[i];
    int chosen = -1;

    if (len >= 2 && c[1] == '@') {
        // Step 5. Drop form: the first move placing that type on that square.
        if (len >= 4) {
            int type = letter_to_type(c[0]), to = parse_square(text + 2);
            for (int i = 0; i < list.count && chosen < 0; i++)
                if (record_type(put_record(list.moves[i], 0)) == type && move_destination(list.moves[i]) == to &&
                    move_n_put(list.moves[i]) > 0)
                    chosen = i;
        }
        if (chosen < 0)
            return list_moves_on_stderr(&list), 0;
    } else if (c[0] == 'O' && std::strncmp(text, "O-O", 3) == 0) {
        // Step 6. Castling.
        bool queenside = std::strcmp(text, "O-O-O") == 0;
        for (int i = 0; i < list.count && chosen < 0; i++) {
            move_t m = list.moves[i];
            // Plain castling lifts two pieces and puts two; a piece gated from the holdings makes
            // a third put.
            if (move_n_lift(m) == 2 && move_n_put(m) == (move_from_holdings(m) ? 3 : 2)) {
                int file = square_file(move_destination(m));
                // Files count from 0, so a destination on the c-file (2) is queenside and one on
                // the g-file (6) kingside.
                if (queenside ? file <= 3 : file >= 4)
                    chosen = i;
            }
        }
        if (chosen < 0)
            return list_moves_on_stderr(&list), 0;
    } else {
        // Step 7. Coordinate form.
        if (len < 4)
            return list_moves_on_stderr(&list), 0;
        int o = parse_square(text), d = parse_square(text + 2);
        int i = find_move(&list, o, d);
        if (len == 4 || c[4] == ' ') {
            if (i < 0)
                return list_moves_on_stderr(&list), 0;
            if (is_promotion(list.moves[i])) {
                // A letter of 0 names no type, so a promotion sent without its letter, such as
                // "e7e8", is refused, and without the list of moves.
                chosen = find_promotion(&list, o, d, 0);
                if (chosen < 0)
                    return 0;
            } else {
                chosen = i;
            }
        } else {
            // Kept apart from o, because the castling case below changes o to the king's square
            // while the piece still enters on the rook's.
            int gate_square = o;
            // For "h1e1h" no move runs from h1 to e1. As h1 is above e1, the king's target is h1 -
            // 1 = g1, and the search goes on with e1 to g1. For "a1e1h" it is a1 + 2 = c1.
            if (i < 0) {
                // Castling with gating on the rook square: rook square, then king square.
                int king_to = o > d ? o - 1 : o + 2;
                i = find_move(&list, d, king_to);
                if (i < 0)
                    return list_moves_on_stderr(&list), 0;
                o = d;
                d = king_to;
            }
            if (is_promotion(list.moves[i])) {
                chosen = find_promotion(&list, o, d, c[4]);
                if (chosen < 0)
                    return 0;
            } else {
                int type = letter_to_type(c[4]);
                for (int k = 0; k < list.count && chosen < 0 && type >= 0; k++) {
                    move_t m = list.moves[k];
                    if (move_from_holdings(m) && move_origin(m) == o && move_destination(m) == d) {
                        unsigned g = last_put_record(m);
                        // Origin and destination can be the same for gating on the king's square
                        // and on the rook's, so the square of the gated piece must match too. A
                        // letter that fits no gating refuses the move instead of being ignored.
                        if (record_type(g) == type && record_square(g) == gate_square)
                            chosen = k;
                    }
                }
                if (chosen < 0)
                    return 0;
            }
        }
    }

    return list.moves[chosen];
}

bool parse_user_move(game_t* game, const char* text)
{
    if (!text || !*text)
        return false;
    const char* p = text;
    while (*p == ' ')
        p++;
    // Checked here because read_move_text returns 0 both for blanks and for a text that fits no
    // move, and only the first counts as success.
    if (!*p)
        return true;
    move_t m = read_move_text(game, text);
    if (!m)
        return false;
    make_move(game, m);
    return true;
}

const char* move_to_coordinates(move_t m, char* buf)
{
    buf[0] = 0;
    if (move_n_put(m) == 0)
        return buf;
    char letter = 0;
    int from = move_origin(m), to = move_destination(m);
    // Gating is tested before promotion, so a move with a piece from the holdings carries that
    // piece's letter.
    if (move_from_holdings(m)) {
        letter = notation_letters[record_type(last_put_record(m))];
        // The squares become the rook's and then the king's, as in "h1e1h", the form
        // read_move_text resolves back to the castling.
        if (is_castling_gated_on_rook_square(m))
            rook_square_castling_text(m, &from, &to);
    } else if (is_promotion(m)) {
        letter = notation_letters[record_type(put_record(m, 0))];
    }
    if (letter >= 'A' && letter <= 'Z')
        letter = static_cast<char>(letter - 'A' + 'a');
    std::snprintf(buf, 16, "%s%s", square_name(from), square_name(to));
    // Index 4 follows two square names of two characters each; a blank letter is left out.
    if (letter && letter != ' ')
        buf[4] = letter, buf[5] = 0;
    return buf;
}

const char* move_to_engine_text(move_t m, char* buf)
{
    int n_lift = move_n_lift(m), n_put = move_n_put(m);
    // Moves with a piece from the holdings stay in coordinates, where the gated piece is a single
    // letter and not a "/Hf1" suffix.
    if (!move_from_holdings(m) && ((n_lift == 0 && n_put == 1) || (n_lift == 2 && n_put == 2)))
        return move_to_text(m, buf);
    move_to_coordinates(m, buf);
    // A move without a letter keeps the blank the letter's place has always had.
    if (buf[0] && !buf[4])
        buf[4] = ' ', buf[5] = 0;
    return buf;
}

bool looks_like_move(const char* text)
{
    auto is_square = [](const char* p) { return parse_square(p) >= 0; };
    auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    size_t n = std::strcspn(text, " \t");
    // The word length limits the comparison, so one literal serves both castlings: 3 characters
    // match "O-O" and 5 the whole.
    if (n == 3 || n == 5)
        if (std::strncmp(text, "O-O-O", n) == 0)
            return true;
    if (n != 4 && n != 5)
        return false;
    if (n == 5 && !is_letter(text[4]))
        return false;
    // In "e2e4" and "N@e4" alike the target square starts at the third character, so that test is
    // shared.
    return is_square(text + 2) && (is_square(text) || (is_letter(text[0]) && text[1] == '@'));
}

bool text_names_move(const char* text, move_t m)
{
    if (!text || !m)
        return false;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (blank(*text))
        text++;
    // The word is skipped only when a blank follows it. Eight matching characters also guarantee
    // that text[8] can be read.
    if (std::strncmp(text, "usermove", 8) == 0 && blank(text[8])) {
        text += 8;
        while (blank(*text))
            text++;
    }
    size_t n = std::strlen(text);
    while (n > 0 && blank(text[n - 1]))
        n--;
    // Castling with gating is left out, since "O-O" alone would not tell which piece is gated.
    // Plain castling that does not match here may still match as "e1g1" below.
    if (is_castling(m) && !move_from_holdings(m)) {
        char castle[8];
        bool done;
        write_special(m, castle, sizeof castle, &done);
        if (n == std::strlen(castle) && std::strncmp(text, castle, n) == 0)
            return true;
    }
    char coordinates[16];
    move_to_coordinates(m, coordinates);
    // Equal length is required, so "e7e8" does not name the promotion "e7e8q".
    if (n != std::strlen(coordinates))
        return false;
    for (size_t i = 0; i < n; i++) {
        char c = text[i];
        // The promotion or gating letter in either case; the squares as written.
        if (i == 4 && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != coordinates[i])
            return false;
    }
    return true;
}
