// Pieces the unit tests share: the process-wide tables and games set up in a position,
// squares and square sets by name, finding generated moves, comparing positions,
// capturing what a call prints, and standard input replaced by a pipe.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "win32.h"
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "bitboard.h"
#include "board.h"
#include "evaluate.h"
#include "game.h"
#include "hashkey.h"
#include "hashtable.h"
#include "move.h"
#include "movegen.h"
#include "square.h"
#include "variants.h"
#include "movetext.h"
#include "xboard.h"

#include "perft_file.h"

namespace test_support {

// ---------------------------------------------------------------------------
// Tables and games

// Builds the process-wide tables: attacks with orthodox white pawns and Spartan black
// ones, names of the 8x8 squares, evaluation tables and Zobrist keys.
inline void build_tables()
{
    attack_init(pawn_orthodox, pawn_hoplite);
    init_square_names(8, 8);
    eval_init();
    zobrist_init();
}

// A game of the variant `factory` sets up, with a table of `table_entries` entries, reset
// and then put in the position `fen` (the variant's start when null); null when the game
// could not be made.
inline game_t* set_up_game(game_factory_t factory, const char* fen = nullptr, uint64_t table_entries = 1024)
{
    game_t* game = game_create(factory, table_entries);
    if (game && fen) fen_read(game, fen);
    return game;
}

// A game as set_up_game makes it (tables built first), with no output, no clock, no input
// hook and no node limit: searches on it run to their depth.
inline game_t* quiet_game(game_factory_t factory, const char* fen = nullptr, uint64_t table_entries = 1 << 16)
{
    build_tables();
    game_t* game = set_up_game(factory, fen, table_entries);
    if (!game) return nullptr;
    game->out_print = game->out_thinking = nullptr;
    game->time_up_check = nullptr;
    game->input_hook = nullptr;
    game->node_limit = 0;
    return game;
}

// The entry a search finds for the key (a copy, valid until the next call), or null.
inline const tt_entry_t* table_entry(tt_t* tt, uint64_t key)
{
    static tt_entry_t found;
    return tt_probe(tt, key, &found);
}

// A test that works on one game at a time: the tables are built before it, its game is
// freed after it.
class GameFixture : public ::testing::Test {
protected:
    game_t* game = nullptr;

    void SetUp() override { build_tables(); }
    void TearDown() override { game_free(game); }

    // Replaces the game by a new one of the variant, in `fen` or at the variant's start.
    void start(game_factory_t factory, const char* fen = nullptr)
    {
        game_free(game);
        game = set_up_game(factory, fen);
        ASSERT_NE(game, nullptr);
    }
};

// The set-up of the variant of that protocol name, or null.
inline game_factory_t factory_of(const std::string& name)
{
    const variant_record_t* v = variant_by_name(name.c_str());
    return v ? v->set_up : nullptr;
}

// ---------------------------------------------------------------------------
// Squares

// Square from its name ("e4").
inline int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

inline bitboard_t squares(std::initializer_list<const char*> names)
{
    bitboard_t set = 0;
    for (const char* n : names) set |= 1ull << sq(n);
    return set;
}

// The names of the squares of the set in square order ("e1 e8"), or "{}".
inline std::string set_text(bitboard_t set)
{
    std::string text;
    for (int s = 0; s < 64; s++)
        if (set & (1ull << s)) {
            if (!text.empty()) text += ' ';
            text += static_cast<char>('a' + (s & 7));
            text += static_cast<char>('1' + (s >> 3));
        }
    return text.empty() ? "{}" : text;
}

// ---------------------------------------------------------------------------
// Moves

// The move in the interface's coordinate form ("e2e4", "e7e8q", "b1c3h").
inline std::string coordinates(move_t m)
{
    char buf[16];
    return move_to_coordinates(m, buf);
}

inline constexpr int NO_PROMOTION = -1;
inline constexpr int NO_GATING = -1;

// The generated move of the side to move from `from` to `to` that puts down `promotion`
// (NO_PROMOTION: the mover keeps its type) and places `gated` from the holdings
// (NO_GATING: nothing); 0 when there is none.
inline move_t generated_move(const game_t* game, int from, int to, int promotion = NO_PROMOTION, int gated = NO_GATING)
{
    movelist_t list;
    generate_moves(&list, game, game->board.side_to_move);
    for (int i = 0; i < list.count; i++) {
        move_t m = list.moves[i];
        if (move_origin(m) != from || move_destination(m) != to) continue;
        int put = record_type(put_record(m, 0));
        if (put != (promotion < 0 ? move_mover_type(m) : promotion)) continue;
        bool gating = move_from_holdings(m);
        if (gated < 0 ? gating : (!gating || record_type(last_put_record(m)) != gated)) continue;
        return m;
    }
    return 0;
}

// Makes the generated move from `from` to `to` that neither promotes nor gates; false when
// there is none.
inline bool play_move(game_t* game, int from, int to)
{
    move_t m = generated_move(game, from, to);
    if (!m) return false;
    make_move(game, m);
    return true;
}

// The last move played, or 0.
inline move_t last_move(const game_t* game) { return game->ply ? game->move_history[game->ply - 1] : 0; }

// The legal moves of the side to move (the generator lists only legal ones when in check).
inline void legal_moves(const game_t* game, movelist_t* list)
{
    generate_moves(list, game, game->board.side_to_move);
    if (game->board.in_check) return;
    int n = 0;
    for (int i = 0; i < list->count; i++)
        if (move_is_legal(&game->board, list->moves[i])) list->moves[n++] = list->moves[i];
    list->count = n;
}

// ---------------------------------------------------------------------------
// Positions

// Key from scratch: pieces and side (board_piece_key), and every type that has left a
// side's holdings since `start_holdings`.
inline uint64_t key_from_scratch(const board_t* b, const uint16_t start_holdings[2])
{
    uint64_t key = board_piece_key(b);
    for (int c = 0; c < 2; c++)
        for (int t = 0; t < 16; t++)
            if ((start_holdings[c] & ~b->holdings[c]) & (1u << t)) key ^= holdings_keys[c][t];
    return key;
}

// The first field in which two positions differ (piece_on compared on occupied squares
// only), or "".
inline std::string board_difference(const board_t& a, const board_t& b)
{
    for (int t = 0; t < PIECE_TYPES; t++)
        if (a.piece_bb[t] != b.piece_bb[t]) return "piece_bb[" + std::to_string(t) + "]";
    if (a.colour_bb[0] != b.colour_bb[0] || a.colour_bb[1] != b.colour_bb[1]) return "colour_bb";
    if (a.occupied != b.occupied) return "occupied";
    if (a.unmoved != b.unmoved) return "unmoved " + set_text(a.unmoved) + " / " + set_text(b.unmoved);
    for (int s = 0; s < 64; s++)
        if ((a.occupied & square_bit[s]) && a.piece_on[s] != b.piece_on[s])
            return "piece_on[" + std::to_string(s) + "]";
    if (a.hash_key != b.hash_key) return "hash_key";
    if (a.side_to_move != b.side_to_move) return "side_to_move";
    if (a.ep_square != b.ep_square || a.ep_victim_square != b.ep_victim_square) return "en passant squares";
    if (a.fifty_counter != b.fifty_counter) return "fifty_counter";
    if (a.in_check != b.in_check) return "in_check";
    if (a.holdings[0] != b.holdings[0] || a.holdings[1] != b.holdings[1]) return "holdings";
    return "";
}

// ---------------------------------------------------------------------------
// Texts and output

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); i++)
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

inline bool contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

struct output_t {
    std::string out, err;  // what went to standard output and to standard error
};

// Runs the call and returns what it wrote to standard output and standard error.
template <typename Call>
output_t output_of(Call&& call)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    call();
    output_t output;
    output.out = ::testing::internal::GetCapturedStdout();
    output.err = ::testing::internal::GetCapturedStderr();
    return output;
}

// Standard input replaced by the read end of a fresh pipe for the life of the object. The
// write end stays open until close_writer(), so before that the pipe is empty and silent or
// holds what was written, but is never at its end. On Windows the pipe becomes both the C
// run-time's descriptor 0 and the process's standard input handle.
class stdin_pipe_t {
public:
#ifdef _WIN32
    stdin_pipe_t()
    {
        saved_ = _dup(0);  // -1 when standard input is closed
        HANDLE reader, writer;
        if (!CreatePipe(&reader, &writer, nullptr, 0)) return;
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(reader), _O_RDONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(reader);
            CloseHandle(writer);
            return;
        }
        writer_ = writer;
        ok_ = fd == 0 || _dup2(fd, 0) == 0;
        if (fd != 0) _close(fd);
        SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(0)));
    }
    ~stdin_pipe_t()
    {
        close_writer();
        if (saved_ >= 0) {
            _dup2(saved_, 0);
            _close(saved_);
            SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(0)));
        } else {
            close_standard_input();
        }
    }
    bool write_text(const char* text)
    {
        const DWORD n = static_cast<DWORD>(std::strlen(text));
        DWORD written = 0;
        return writer_ && WriteFile(writer_, text, n, &written, nullptr) && written == n;
    }
    void close_writer()
    {
        if (writer_) CloseHandle(writer_);
        writer_ = nullptr;
    }
#else
    stdin_pipe_t()
    {
        saved_ = dup(STDIN_FILENO);  // -1 when standard input is closed
        int fds[2];
        if (pipe(fds) != 0) return;
        reader_ = fds[0];
        writer_ = fds[1];
        ok_ = reader_ == STDIN_FILENO || dup2(reader_, STDIN_FILENO) == STDIN_FILENO;
    }
    ~stdin_pipe_t()
    {
        close_writer();
        if (saved_ >= 0) {
            dup2(saved_, STDIN_FILENO);
            close(saved_);
        } else {
            close(STDIN_FILENO);
        }
        if (reader_ >= 0 && reader_ != STDIN_FILENO) close(reader_);
    }
    bool write_text(const char* text)
    {
        const size_t n = std::strlen(text);
        return writer_ >= 0 && write(writer_, text, n) == static_cast<ssize_t>(n);
    }
    // Ends the input: what was written can still be read, then the end.
    void close_writer()
    {
        if (writer_ >= 0) close(writer_);
        writer_ = -1;
    }
#endif
    stdin_pipe_t(const stdin_pipe_t&) = delete;
    stdin_pipe_t& operator=(const stdin_pipe_t&) = delete;

    bool ok() const { return ok_; }

    // Reads up to n bytes of standard input as the engine's line reader does (descriptor 0):
    // the count, 0 at the end.
    static int read_standard_input(char* buf, int n)
    {
#ifdef _WIN32
        return _read(0, buf, static_cast<unsigned>(n));
#else
        return static_cast<int>(read(STDIN_FILENO, buf, static_cast<size_t>(n)));
#endif
    }

    // Closes standard input altogether, descriptor and handle.
    static void close_standard_input()
    {
#ifdef _WIN32
        _close(0);
        SetStdHandle(STD_INPUT_HANDLE, nullptr);
#else
        close(STDIN_FILENO);
#endif
    }

private:
    int saved_ = -1;
#ifdef _WIN32
    HANDLE writer_ = nullptr;
#else
    int reader_ = -1;
    int writer_ = -1;
#endif
    bool ok_ = false;
};

// Names parameterised cases after their `note` field.
struct note_name {
    template <typename T>
    std::string operator()(const ::testing::TestParamInfo<T>& p) const
    {
        return p.param.note;
    }
};

}  // namespace test_support
