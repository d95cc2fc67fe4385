// The game record: position, history, search tables, clock and hooks; making and
// unmaking moves; FEN reading; the process-wide output defaults.
#pragma once

#include <atomic>
#include <cstdint>

#include "board.h"
#include "hashkey.h"
#include "hashtable.h"
#include "move.h"

inline constexpr int MAX_PLY = 80;  // rows of the per-ply search tables

// Pieces of either colour in the history tables: colour * PIECE_TYPES + type.
inline constexpr int PIECE_SLOTS = 2 * PIECE_TYPES;
inline constexpr int CORRECTION_SLOTS = 16384;
inline constexpr int CORRECTION_GRAIN = 256;

// Positions of the current line are counted by the low 16 bits of their key: a slot above
// one says a repetition is possible, and only then is the history searched.
inline constexpr int REPETITION_SLOTS = 65536;
inline constexpr int repetition_slot(uint64_t key) { return static_cast<int>(key & (REPETITION_SLOTS - 1)); }

struct game_t;

typedef int (*print_hook_t)(const char* format, ...) __attribute__((format(printf, 1, 2)));
typedef int (*game_hook_t)(game_t* game);
// A think's report of its line (depth as reported, score): after each iteration and on
// each new best move; the line itself is in the game's principal-variation table.
typedef void (*report_hook_t)(game_t* game, int depth, int score);

struct game_t {
    board_t board;
    char* start_fen;   // owned
    char* setup_text;  // owned, optional: the variant's piece definitions for the interface; a reset keeps it

    // History: entry i describes position i of the game; ply is the current one.
    uint64_t ply;
    uint64_t history_capacity;
    move_t* move_history;       // the move played from position i
    uint8_t* fifty_history;     // fifty_counter of position i
    uint8_t* ep_history;        // ep_square of position i
    uint8_t* ep_victim_history; // ep_victim_square of position i
    uint64_t* key_history;      // hash_key of position i
    bitboard_t* unmoved_history;
    uint8_t* check_history;     // in_check of position i

    // Search tables.
    move_t killer_primary[MAX_PLY];
    move_t killer_secondary[MAX_PLY];
    move_t mate_killer[MAX_PLY];
    // Quiet moves by mover (colour * 16 + type) and destination; each entry stays within
    // +-HISTORY_LIMIT (search.cpp). The tables below, indexed by piece_slot, likewise.
    int32_t history[32][64];
    // Quiet moves by the move one or two plies before (its piece and destination) and their
    // own piece and destination.
    int16_t continuation[PIECE_SLOTS][64][PIECE_SLOTS][64];
    // Captures by piece, destination and the type taken.
    int16_t capture_history[PIECE_SLOTS][64][PIECE_TYPES];
    // The quiet move that last refuted a move (by its piece and destination).
    move_t counter_move[PIECE_SLOTS][64];
    // The static score of the side to move at each ply of the search (index ply + 2; the
    // first two stand for the plies before it), EVAL_NONE where it was in check.
    int32_t static_eval[MAX_PLY + 2];
    // The move a singular-extension search leaves out at each ply (0 = none).
    move_t excluded_move[MAX_PLY];
    // How far the search's scores have run from the static score, by side to move and pawn
    // structure (pawn_structure_slot), in 1/CORRECTION_GRAIN centipawns.
    int32_t correction[2][CORRECTION_SLOTS];
    // The same by side to move and the squares of the other pieces (officers and royals) of
    // both colours (piece_placement_slot).
    int32_t piece_correction[2][CORRECTION_SLOTS];
    move_t pv[MAX_PLY][MAX_PLY];
    int32_t pv_len[MAX_PLY];
    int32_t pv_qdepth[MAX_PLY];
    uint8_t pv_from_table[MAX_PLY];

    // Counters of the current search on this record, cleared by the thinking driver.
    uint64_t nodes_visited;
    uint64_t moves_searched;
    int32_t tt_hits;
    int32_t branches_pruned;
    // Set when the search must stop; another thread may set it to stop this record's search.
    std::atomic<bool> search_aborted;

    uint64_t tt_size;
    tt_t* tt;

    uint8_t repetition_counts[REPETITION_SLOTS];  // positions of the current line by repetition_slot

    // Clock state.
    int32_t time_left[2];
    int32_t increment[2];
    int32_t fixed_move_time;
    uint64_t think_start;
    int32_t moves_to_go;
    int32_t moves_per_control;
    int32_t extra_time;
    int32_t pondered_ms;  // pondering before a ponder hit, counted against the soft limit
    int32_t clock_side;
    int32_t think_start_ply;
    uint64_t node_limit;  // moves searched; 0 = none
    // The interface's overhead, measured from its "time" reports.
    int64_t reported_clock;     // the engine's clock as the last "time" gave it, ms, before the margin
    uint8_t clock_reported;     // a "time" came since the game began
    int32_t moves_since_report; // engine moves since that "time"
    int32_t last_move_ms;       // what the last think took until its move, by the engine's clock
    int32_t interface_lag;      // ms the interface charges per engine move beyond that
    uint8_t infinite_search;
    move_t ponder_move;
    uint8_t analyse_mode;
    // The interface said the opponent is an engine ("computer"): the engine's own moves leave
    // out castling gated on the rook's square, which an interface may relay garbled.
    uint8_t engine_opponent;

    char* variant_name;

    print_hook_t out_print;
    void* out_user_data;
    print_hook_t out_thinking;
    print_hook_t out_printf;
    game_hook_t time_up_check;
    game_hook_t input_hook;
    report_hook_t out_report;  // optional, kept by game_reset

    // When root_move_count > 0, a think chooses only among these root moves.
    const move_t* root_moves;
    int32_t root_move_count;
    // Root moves the interface excluded (XBoard's "exclude"): a think leaves them out.
    const move_t* excluded_moves;
    int32_t excluded_count;
    // While a think reports one of several lines: its number (1 = the best); 0 with one line.
    int32_t report_line_number;
    // XBoard's random mode (off after "new"): the play varies among near-equal moves.
    uint8_t random_mode;
};

// Entries a search may need beyond the current position.
inline constexpr uint64_t HISTORY_RESERVE = 256;

game_t* game_new();
// Starts a new game on the record. Returns false when an allocation failed.
bool game_reset(game_t* game);
void game_free(game_t* game);

// Positions before its root that a search record keeps: every one a repetition can reach
// back to, since a root is searched only with a fifty-move counter of 99 or less.
inline constexpr uint64_t RECORD_HISTORY = 128;

// A search record for another thread: a game with history room for RECORD_HISTORY
// positions before its root and HISTORY_RESERVE after it, no table, no output, no clock.
// Null when memory ran out.
game_t* game_new_record();
// Frees a record (never the table it shares).
void game_free_record(game_t* record);
// Makes the record ready to search the game's current position: the board, the history
// since the last irreversible move, the repetition filter, the killer and history tables;
// the game's table is shared, not copied.
void game_copy_root(game_t* record, const game_t* game);

// Grows the history arrays so that at least HISTORY_RESERVE entries remain after the
// current position. Called outside the search only. Returns false when memory ran out.
bool game_reserve_history(game_t* game);

// A heap copy of a text (null when memory ran out).
char* copy_text(const char* text);

// Sets the position up from FEN text (lenient: never refuses text).
void fen_read(game_t* game, const char* text);

// Whether a FEN has the fields a position needs: eight ranks of eight squares in the
// variant's letters; optional holdings in brackets (right after the placement or after a
// blank) or after an eighth slash; the side to move; and, unless the move counters follow
// at once, a castling field of '-' or the letters K, Q, k, q and the files (which name
// the back-rank pieces that may still gate, upper case for White).
bool fen_is_readable(const char* text);

// Process-wide output defaults, copied into a game by game_reset.
int game_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void set_default_output();
void set_print_hook(print_hook_t hook);
void set_output_user_data(void* data);
void set_thinking_hook(print_hook_t hook);
void set_printf_hook(print_hook_t hook);
extern print_hook_t default_print_hook;
extern void* default_user_data;
extern print_hook_t default_thinking_hook;
extern print_hook_t default_printf_hook;

inline bool side_in_check(const game_t* game, int side) { return side_in_check(&game->board, side); }

// Toggles one record on the board and in the key.
inline void toggle_record(board_t* b, unsigned rec)
{
    int t = record_type(rec), c = record_colour(rec), s = record_square(rec);
    toggle_piece(b, t, c, s);
    b->hash_key ^= piece_keys[t][c][s];
}

// Saves what taking back the next move cannot recompute: the entries of position ply.
inline void save_position(game_t* game)
{
    const board_t* b = &game->board;
    uint64_t h = game->ply;
    game->key_history[h] = b->hash_key;
    game->unmoved_history[h] = b->unmoved;
    game->ep_history[h] = b->ep_square;
    game->ep_victim_history[h] = b->ep_victim_square;
}

// Plays a generated move for the side to move.
inline void make_move(game_t* game, move_t m)
{
    board_t* b = &game->board;
    uint64_t h = game->ply;
    save_position(game);

    int n_lift = move_n_lift(m), n_put = move_n_put(m);
    int k = 0;
    for (; k < n_lift; k++) {
        unsigned rec = move_record(m, k);
        toggle_record(b, rec);
        b->unmoved &= ~square_bit[record_square(rec)];
    }
    unsigned rec = 0;
    for (; k < n_lift + n_put; k++) {
        rec = move_record(m, k);
        toggle_record(b, rec);
        b->piece_on[record_square(rec)] = static_cast<uint8_t>(record_type(rec));
    }
    if (move_from_holdings(m)) {
        int c = record_colour(rec), t = record_type(rec);
        b->holdings[c] ^= static_cast<uint16_t>(1u << t);
        b->hash_key ^= holdings_keys[c][t];
    }

    b->hash_key ^= side_key;
    b->side_to_move ^= 1;
    game->move_history[h] = m;
    game->repetition_counts[repetition_slot(b->hash_key)]++;
    game->ply = h + 1;

    // The side now to move can only have come under attack through a square the move
    // changed, unless the move also changed other squares (castling, en passant).
    int side = b->side_to_move;
    bitboard_t royals = royal_pieces(b, side);
    bool check;
    if (n_lift + n_put == 0) {
        check = false;
    } else if ((royals & (royals - 1)) || is_castling(m) || is_en_passant(m)) {
        check = side_in_check(b, side);
    } else {
        bitboard_t near = attacker_reach[move_origin(m)] | attacker_reach[move_destination(m)];
        if (n_lift == 0)
            near = attacker_reach[move_destination(m)];
        check = (royals & near) ? side_in_check(b, side) : false;
    }
    b->in_check = check;
    game->check_history[h + 1] = check;

    uint8_t fifty;
    if ((m & MOVE_IRREVERSIBLE) || is_capture(m) || is_promotion(m))
        fifty = 0;
    else
        fifty = game->fifty_history[h] == 255 ? 255 : static_cast<uint8_t>(game->fifty_history[h] + 1);
    game->fifty_history[h + 1] = fifty;
    b->fifty_counter = fifty;

    b->ep_square = b->ep_victim_square = 0;
    if (m & MOVE_DOUBLE_STEP) {
        int to = move_destination(m);
        b->ep_victim_square = static_cast<uint8_t>(to);
        b->ep_square = static_cast<uint8_t>((move_origin(m) + to) / 2);
    }
}

// Takes back the last move of the history (the null move included).
inline void unmake_move(game_t* game)
{
    board_t* b = &game->board;
    uint64_t h = --game->ply;
    move_t m = game->move_history[h];
    game->repetition_counts[repetition_slot(b->hash_key)]--;
    b->side_to_move ^= 1;
    b->hash_key ^= side_key;
    int n_lift = move_n_lift(m), n_put = move_n_put(m);
    unsigned rec = 0;
    for (int k = n_lift; k < n_lift + n_put; k++) {
        rec = move_record(m, k);
        toggle_record(b, rec);
    }
    for (int k = 0; k < n_lift; k++) {
        unsigned lift = move_record(m, k);
        toggle_record(b, lift);
        b->piece_on[record_square(lift)] = static_cast<uint8_t>(record_type(lift));
    }
    if (move_from_holdings(m)) {
        int c = record_colour(rec), t = record_type(rec);
        b->holdings[c] ^= static_cast<uint16_t>(1u << t);
        b->hash_key ^= holdings_keys[c][t];
    }
    b->unmoved = game->unmoved_history[h];
    b->ep_square = game->ep_history[h];
    b->ep_victim_square = game->ep_victim_history[h];
    b->fifty_counter = game->fifty_history[h];
    b->in_check = game->check_history[h];
}
