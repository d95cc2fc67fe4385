#include "game.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "timer.h"

print_hook_t default_print_hook = nullptr;
void* default_user_data = nullptr;
print_hook_t default_thinking_hook = nullptr;
print_hook_t default_printf_hook = game_printf;

namespace {

char printf_buffer[65536];

const char SPARTAN_START[] = "lgkcckwl/hhhhhhhh/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ -";

void free_history(game_t* game)
{
    std::free(game->move_history);
    std::free(game->fifty_history);
    std::free(game->ep_history);
    std::free(game->ep_victim_history);
    std::free(game->key_history);
    std::free(game->unmoved_history);
    std::free(game->check_history);
    game->move_history = nullptr;
    game->fifty_history = game->ep_history = game->ep_victim_history = game->check_history = nullptr;
    game->key_history = nullptr;
    game->unmoved_history = nullptr;
    game->history_capacity = 0;
}

// Resizes one history array to n entries, zero-filling the new part.
template <typename T>
bool grow_array(T*& array, uint64_t old_n, uint64_t n)
{
    void* p = std::realloc(array, n * sizeof(T));
    if (!p)
        return false;
    array = static_cast<T*>(p);
    std::memset(array + old_n, 0, (n - old_n) * sizeof(T));
    return true;
}

bool resize_history(game_t* game, uint64_t n)
{
    uint64_t old_n = game->history_capacity;
    bool ok = grow_array(game->move_history, old_n, n) && grow_array(game->fifty_history, old_n, n) &&
              grow_array(game->ep_history, old_n, n) && grow_array(game->ep_victim_history, old_n, n) &&
              grow_array(game->key_history, old_n, n) && grow_array(game->unmoved_history, old_n, n) &&
              grow_array(game->check_history, old_n, n);
    if (!ok) {
        // Arrays that did grow keep working at the old length.
        return false;
    }
    game->history_capacity = n;
    return true;
}

int print_to_stdout(const char* format, ...) __attribute__((format(printf, 1, 2)));
int print_to_stdout(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = std::vprintf(format, ap);
    va_end(ap);
    return n;
}

}  // namespace

char* copy_text(const char* text)
{
    size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

int game_printf(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(printf_buffer, sizeof printf_buffer, format, ap);
    va_end(ap);
    std::fputs(printf_buffer, stderr);
    return n;
}

void set_default_output()
{
    default_print_hook = print_to_stdout;
    default_user_data = nullptr;
}
void set_print_hook(print_hook_t hook) { default_print_hook = hook; }
void set_output_user_data(void* data) { default_user_data = data; }
void set_thinking_hook(print_hook_t hook) { default_thinking_hook = hook; }
void set_printf_hook(print_hook_t hook) { default_printf_hook = hook; }

game_t* game_new()
{
    game_t* game = static_cast<game_t*>(std::calloc(1, sizeof(game_t)));
    if (!game)
        return nullptr;
    game->tt_size = TT_DEFAULT_ENTRIES;
    game->start_fen = copy_text(SPARTAN_START);
    if (!game->start_fen) {
        std::free(game);
        return nullptr;
    }
    set_fixed_time(game, 100);
    return game;
}

game_t* game_new_record()
{
    game_t* record = static_cast<game_t*>(std::calloc(1, sizeof(game_t)));
    if (record && !resize_history(record, RECORD_HISTORY + HISTORY_RESERVE)) {
        game_free_record(record);
        return nullptr;
    }
    return record;
}

void game_free_record(game_t* record)
{
    if (!record)
        return;
    free_history(record);
    std::free(record);
}

void game_copy_root(game_t* record, const game_t* game)
{
    // The repetition scan stops at the last irreversible move, fifty_history plies back:
    // the record keeps that move and every position after it, renumbered from 0.
    uint64_t keep = game->fifty_history[game->ply] + uint64_t{1};
    if (keep > game->ply)
        keep = game->ply;
    if (keep > RECORD_HISTORY)
        keep = RECORD_HISTORY;
    const uint64_t from = game->ply - keep, n = keep + 1;
    std::memcpy(record->move_history, game->move_history + from, n * sizeof *record->move_history);
    std::memcpy(record->fifty_history, game->fifty_history + from, n * sizeof *record->fifty_history);
    std::memcpy(record->ep_history, game->ep_history + from, n * sizeof *record->ep_history);
    std::memcpy(record->ep_victim_history, game->ep_victim_history + from, n * sizeof *record->ep_victim_history);
    std::memcpy(record->key_history, game->key_history + from, n * sizeof *record->key_history);
    std::memcpy(record->unmoved_history, game->unmoved_history + from, n * sizeof *record->unmoved_history);
    std::memcpy(record->check_history, game->check_history + from, n * sizeof *record->check_history);
    record->ply = keep;
    record->board = game->board;
    std::memcpy(record->repetition_counts, game->repetition_counts, sizeof record->repetition_counts);
    std::memcpy(record->killer_primary, game->killer_primary, sizeof record->killer_primary);
    std::memcpy(record->killer_secondary, game->killer_secondary, sizeof record->killer_secondary);
    std::memcpy(record->mate_killer, game->mate_killer, sizeof record->mate_killer);
    std::memcpy(record->history, game->history, sizeof record->history);
    record->tt = game->tt;
    record->tt_size = game->tt_size;
}

bool game_reserve_history(game_t* game)
{
    if (game->history_capacity >= game->ply + HISTORY_RESERVE)
        return true;
    uint64_t n = game->history_capacity ? game->history_capacity : 1000;
    while (n < game->ply + HISTORY_RESERVE)
        n *= 2;
    return resize_history(game, n);
}

bool game_reset(game_t* game)
{
    free_history(game);
    tt_free(game->tt);
    game->tt = nullptr;
    bool ok = resize_history(game, 1000);
    if (!ok)
        free_history(game);
    board_clear(&game->board);
    game->ply = 0;
    if (ok && game->start_fen)
        fen_read(game, game->start_fen);
    if (game->tt_size == 0)
        game->tt_size = TT_DEFAULT_ENTRIES;
    game->tt = tt_new(game->tt_size);
    game->tt_size = game->tt ? game->tt->size : game->tt_size;
    game->analyse_mode = 0;
    game->infinite_search = 0;
    game->ponder_move = 0;
    game->random_mode = 0;
    game->out_print = default_print_hook;
    game->out_user_data = default_user_data;
    game->out_thinking = default_thinking_hook;
    game->out_printf = default_printf_hook;
    return ok && game->tt;
}

void game_free(game_t* game)
{
    if (!game)
        return;
    tt_free(game->tt);
    std::free(game->start_fen);
    std::free(game->setup_text);
    std::free(game->variant_name);
    free_history(game);
    std::free(game);
}

// ---------------------------------------------------------------------------
// FEN reading

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Index of c in a letter table, or -1 (never matches a blank or the terminator).
int letter_type(const char* letters, char c)
{
    if (c == 0 || c == ' ')
        return -1;
    const char* p = std::strchr(letters, c);
    return p ? static_cast<int>(p - letters) : -1;
}

void put_piece(board_t* b, int type, int colour, int s)
{
    bitboard_t bit = square_bit[s];
    if (b->occupied & bit)
        return;  // an overfilled rank never stacks two pieces on one square
    toggle_piece(b, type, colour, s);
    b->unmoved |= bit;
    b->piece_on[s] = static_cast<uint8_t>(type);
    b->hash_key ^= piece_keys[type][colour][s];
}

bool has_pawn_of(const board_t* b, int s, int colour)
{
    return (b->colour_bb[colour] & (b->piece_bb[PAWN] | b->piece_bb[HOPLITE]) & square_bit[s]) != 0;
}

// Reads the piece placement, rank 8 first, up to the first blank, holdings bracket or
// eighth slash (after which the holdings may follow, as some interfaces write them).
// Unknown letters are skipped; a rank with too many squares spills into the next one and
// squares past the board are dropped. "10" after a '1' stands for ten empty squares.
void read_placement(board_t* b, const char*& p)
{
    if (!*p || *p == ' ' || *p == '[')
        return;
    int s = 56, slashes = 0;
    for (; *p && *p != ' ' && *p != '['; p++) {
        char c = *p;
        if (c == '/') {
            if (++slashes == 8)
                return;
            s -= 16;
        } else if (s < 0) {
            // Past the board: nothing more is placed, whatever the digits add.
        } else if (is_digit(c)) {
            if (c == '1' && is_digit(p[1]))
                s += 10;
            else
                s += c - '0';
        } else {
            int type = letter_type(white_piece_letters, c);
            int colour = white;
            if (type < 0) {
                type = letter_type(black_piece_letters, c);
                colour = black;
            }
            if (type >= 0) {
                if (s < 64)
                    put_piece(b, type, colour, s);
                s++;
            }
        }
    }
}

// Adds a held piece for each letter of the variant from p up to (not including) a
// character of `ends` or the end of the text; other characters are skipped.
void read_held_letters(board_t* b, const char*& p, const char* ends)
{
    for (; *p && !std::strchr(ends, *p); p++) {
        int type = letter_type(white_piece_letters, *p);
        if (type >= 0) {
            b->holdings[white] |= static_cast<uint16_t>(1u << type);
            continue;
        }
        type = letter_type(black_piece_letters, *p);
        if (type >= 0)
            b->holdings[black] |= static_cast<uint16_t>(1u << type);
    }
}

// Reads the pieces in reserve, if there are any, written in brackets ("[HEhe]") or after
// an eighth slash ("/HEhe"), and the blanks around them.
void read_holdings(board_t* b, const char*& p)
{
    if (*p == '/') {
        p++;
        read_held_letters(b, p, " \t");
    } else {
        while (*p == ' ')
            p++;
        if (*p == '[') {
            p++;
            read_held_letters(b, p, "]");
            if (*p == ']')
                p++;
        }
    }
    while (*p == ' ')
        p++;
}

// Reads the side to move ('b' for Black, anything else for White) and moves on to the
// next field. Returns true when the move counters follow at once, so that the castling
// and en-passant fields are absent.
bool read_side_to_move(board_t* b, const char*& p)
{
    if (*p == 'b') {
        b->side_to_move = black;
        b->hash_key ^= side_key;
    } else {
        b->side_to_move = white;
    }
    if (!*p)
        return false;
    p++;
    while (*p == ' ')
        p++;
    return is_digit(*p);
}

// Reads the castling and gating rights: KQkq name the corners and the kings' squares,
// file letters name the back-rank pieces that may still gate (as interfaces and other
// engines write them). Kings keep no right unless a letter names them; a present field
// removes the rights of every corner it does not name, and a side that has no letter in
// it keeps no right at all (in "-" neither side has one). A side with K or Q and no file
// letter keeps its other unmoved back-rank pieces, as older texts mean "KQkq".
void read_castling(board_t* b, const char*& p)
{
    bool field_present = *p != 0;
    b->unmoved &= ~b->piece_bb[KING];
    bitboard_t marked = 0, files_named[2] = {0, 0};
    bool file_letters[2] = {false, false}, any_letter[2] = {false, false};
    for (; *p && *p != ' '; p++) {
        char c = *p;
        if (c == 'K') marked |= square_bit[E1] | square_bit[H1];
        else if (c == 'Q') marked |= square_bit[A1] | square_bit[E1];
        else if (c == 'k') marked |= square_bit[E8] | square_bit[H8];
        else if (c == 'q') marked |= square_bit[A8] | square_bit[E8];
        else if (c >= 'A' && c <= 'H') {
            files_named[white] |= square_bit[c - 'A'];
            file_letters[white] = true;
        } else if (c >= 'a' && c <= 'h') {
            files_named[black] |= square_bit[56 + (c - 'a')];
            file_letters[black] = true;
        }
        if (c == 'K' || c == 'Q' || (c >= 'A' && c <= 'H'))
            any_letter[white] = true;
        else if (c == 'k' || c == 'q' || (c >= 'a' && c <= 'h'))
            any_letter[black] = true;
    }
    if (*p)
        p++;
    if (field_present) {
        // A corner whose castling letter is absent has lost its rights.
        const bitboard_t corners = square_bit[A1] | square_bit[H1] | square_bit[A8] | square_bit[H8];
        b->unmoved &= ~(corners & ~marked);
        // With file letters a side lists exactly its back-rank pieces that may still gate;
        // with no letter it has none.
        for (int c = 0; c < 2; c++) {
            bitboard_t back = c == white ? RANK_1_BB : RANK_8_BB;
            if (!any_letter[c])
                b->unmoved &= ~back;
            if (!file_letters[c])
                continue;
            b->unmoved &= ~(back & ~(marked | files_named[c]));
            marked |= files_named[c];
        }
    }
    b->unmoved = (b->unmoved | marked) & b->occupied;
}

// Reads the en-passant field: '-', the square passed over, or that square and the square
// of the pawn to be taken, in either order. A square the board cannot use is ignored.
void read_en_passant(board_t* b, const char*& p)
{
    while (*p == ' ')
        p++;
    if (is_digit(*p))
        return;
    if (*p == '-') {
        p++;
    } else if (*p) {
        int ep = p[1] ? parse_square(p) : -1;
        if (p[1])
            p += 2;
        else
            p += 1;
        int victim = -1;
        bool second = *p && !is_space(*p) && p[1];
        if (second) {
            victim = parse_square(p);
            p += 2;
            if (ep >= 0 && victim >= 0) {
                // Two squares may come in either order: the victim holds a pawn of the side
                // that just moved.
                int mover = 1 - b->side_to_move;
                bool ep_holds = has_pawn_of(b, ep, mover), victim_holds = has_pawn_of(b, victim, mover);
                if (ep_holds && !victim_holds) {
                    int t = ep;
                    ep = victim;
                    victim = t;
                }
            }
        } else if (ep >= 0) {
            victim = b->side_to_move == black ? ep + 8 : ep - 8;
        }
        if (ep > 0 && victim >= 0 && victim < 64) {
            b->ep_square = static_cast<uint8_t>(ep);
            b->ep_victim_square = static_cast<uint8_t>(victim);
        }
        while (*p && !is_space(*p))
            p++;
    }
    while (*p == ' ')
        p++;
}

// Reads the halfmove clock; it keeps only its low eight bits, as the counter does.
uint8_t read_halfmove_clock(const char*& p)
{
    unsigned fifty = 0;
    while (is_digit(*p)) {
        fifty = (fifty * 10 + static_cast<unsigned>(*p - '0')) & 0xff;
        p++;
    }
    return static_cast<uint8_t>(fifty);
}

}  // namespace

void fen_read(game_t* game, const char* text)
{
    if (!text || !game->fifty_history)
        return;
    board_t* b = &game->board;
    const char* p = text;

    // Step 1. A fresh position and history.
    game->ply = 0;
    board_clear(b);

    // Step 2. The fields in order; a field cut short leaves the rest at their defaults.
    read_placement(b, p);
    read_holdings(b, p);
    if (!read_side_to_move(b, p)) {
        read_castling(b, p);
        read_en_passant(b, p);
    }
    b->fifty_counter = read_halfmove_clock(p);
    game->fifty_history[0] = b->fifty_counter;

    // Step 3. The new position is the only one of the line; only back-rank pieces keep
    // castling and gating rights; the check flag is computed, not read.
    std::memset(game->repetition_counts, 0, sizeof game->repetition_counts);
    game->repetition_counts[repetition_slot(b->hash_key)] = 1;
    b->unmoved &= RANK_1_BB | RANK_8_BB;
    b->in_check = side_in_check(b, b->side_to_move);
    game->check_history[0] = b->in_check;
}

namespace {

bool is_piece_letter(char c) { return c && (std::strchr(white_piece_letters, c) || std::strchr(black_piece_letters, c)); }

// The castling and gating field: '-', or the letters K, Q, k, q and the files A-H, a-h.
bool castling_field_is_readable(const char* p)
{
    if (*p == '-')
        return p[1] == 0 || p[1] == ' ';
    const char* start = p;
    for (; *p && *p != ' '; p++)
        if (!std::strchr("KQkqABCDEFGHabcdefgh", *p))
            return false;
    return p > start;
}

}  // namespace

bool fen_is_readable(const char* fen)
{
    const char* p = fen;
    int ranks = 1, files = 0;
    for (; *p && *p != ' ' && *p != '['; p++) {
        if (*p == '/') {
            if (files != 8)
                return false;
            if (ranks == 8)
                break;  // the holdings follow the eighth slash
            ranks++;
            files = 0;
        } else if (*p >= '1' && *p <= '8') {
            files += *p - '0';
        } else if (is_piece_letter(*p)) {
            files++;
        } else {
            return false;
        }
        if (files > 8)
            return false;
    }
    if (ranks != 8 || files != 8)
        return false;
    if (*p == '/') {
        for (p++; *p && *p != ' '; p++)
            if (!is_piece_letter(*p) && *p != '-')
                return false;
    } else {
        const char* holdings = p;
        while (*holdings == ' ')
            holdings++;
        if (*holdings == '[') {
            p = holdings;
            for (p++; *p && *p != ']'; p++)
                if (!is_piece_letter(*p) && *p != '-')
                    return false;
            if (*p++ != ']')
                return false;
        }
    }
    if (*p != ' ')
        return false;
    while (*p == ' ')
        p++;
    if ((p[0] != 'w' && p[0] != 'b') || (p[1] != 0 && p[1] != ' '))
        return false;
    p++;
    while (*p == ' ')
        p++;
    // The castling field may be left out when the move counters follow the side at once.
    return !*p || is_digit(*p) || castling_field_is_readable(p);
}
