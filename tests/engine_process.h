// The engine binary as a child process on three pipes, for end-to-end tests: lines are
// sent to its standard input, its replies are read line by line (prompts taken off), and
// its exit status is collected. Moves the engine sends are replayed on a position tracker
// built from the engine's own modules, so every reply can be checked for legality and the
// engine's board compared with the tracker's ("moves" listing).
//
// The deadline of every wait is a hang guard only; no test depends on how fast the engine
// is. A "ping" answered with "pong" marks the end of the replies to the lines before it.
//
// In a sanitizer build the child is sanitized too. It runs with allocator_may_return_null=1
// (a huge "memory" request must fail softly, not abort) and the other defaults, leak
// checking included; a sanitizer report on its standard error fails the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

#include "bitboard.h"
#include "evaluate.h"
#include "game.h"
#include "hashkey.h"
#include "hashtable.h"
#include "movegen.h"
#include "square.h"
#include "variants.h"
#include "movetext.h"
#include "xboard.h"

namespace engine_process {

using lines_t = std::vector<std::string>;

inline constexpr int hang_guard_ms = 30000;

inline constexpr const char* start_fen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

inline std::string shorten(const std::string& text)
{
    std::string out;
    for (char c : text.substr(0, 160)) {
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    if (text.size() > 160) out += "... (" + std::to_string(text.size()) + " characters)";
    return out;
}

inline std::string joined(const lines_t& lines)
{
    std::string text;
    for (const std::string& l : lines) text += "  [" + shorten(l) + "]\n";
    return text;
}

// ---------------------------------------------------------------------------
// The engine as a child process

class engine_t {
public:
    // The engine binary started with the arguments `args` (none: the protocol).
    explicit engine_t(const std::vector<std::string>& args = {}) : child_(TARNWICK_BINARY, args) {}

    engine_t(const engine_t&) = delete;
    engine_t& operator=(const engine_t&) = delete;

    // A child still running is killed; what it wrote to standard error before is read to
    // the end, and a sanitizer report in it fails the test.
    ~engine_t()
    {
        child_.close_input();
        child_.kill();
        drain_stderr();
        if (!sanitizer_report_.empty()) ADD_FAILURE() << "sanitizer report from the engine:\n" << sanitizer_report_;
    }

    // Sends one line; the line end is added.
    void send(const std::string& line)
    {
        note("> " + line);
        write_all(line + "\n");
    }

    void send_bytes(const std::string& bytes)
    {
        note("> (bytes) " + bytes);
        write_all(bytes);
    }

    void close_input() { child_.close_input(); }

    // Sends "xboard" and takes its reply (a bare line end after the start-up prompt).
    void start_xboard()
    {
        send("xboard");
        std::string reply = line();
        if (reply != "") fail("unexpected reply to xboard: " + shorten(reply));
        last_prompt_.clear();  // the start-up prompt came before it
    }

    // The next line of standard output without its line end; prompts in front of it are
    // taken off and remembered.
    std::string line(const char* what = "a line")
    {
        auto deadline = clock_t_::now() + std::chrono::milliseconds(hang_guard_ms);
        for (;;) {
            size_t end = out_buf_.find('\n');
            if (end != std::string::npos) {
                std::string text = out_buf_.substr(0, end);
                out_buf_.erase(0, end + 1);
                text = strip_prompts(text);
                note("< " + text);
                return text;
            }
            if (child_.out_eof()) fail(std::string("end of output while waiting for ") + what);
            wait_for_output(deadline, what);
        }
    }

    // Lines up to and including the first one that satisfies the test.
    lines_t until(const std::function<bool(const std::string&)>& test, const char* what)
    {
        lines_t lines;
        for (;;) {
            lines.push_back(line(what));
            if (test(lines.back())) return lines;
        }
    }

    lines_t until_line(const std::string& text)
    {
        return until([&](const std::string& l) { return l == text; }, text.c_str());
    }

    // Sends a ping and returns the lines that come before its pong.
    lines_t sync()
    {
        std::string pong = "pong " + std::to_string(++pings_);
        send("ping " + std::to_string(pings_));
        lines_t lines = until_line(pong);
        lines.pop_back();
        return lines;
    }

    // The prompt of the current position ("#[Chess] 1b>"), shown by switching the prompt on
    // for one line. For use in xboard mode outside a search.
    std::string prompt_now()
    {
        send("prompt on");
        std::string first = "pong " + std::to_string(++pings_);
        send("ping " + std::to_string(pings_));
        send("prompt off");
        until_line(first);
        std::string prompt = last_prompt_;
        sync();
        return prompt;
    }

    // Raw standard output, up to and including the first occurrence of text.
    std::string raw_until(const std::string& text)
    {
        auto deadline = clock_t_::now() + std::chrono::milliseconds(hang_guard_ms);
        for (;;) {
            size_t at = out_buf_.find(text);
            if (at != std::string::npos) {
                std::string raw = out_buf_.substr(0, at + text.size());
                out_buf_.erase(0, at + text.size());
                return raw;
            }
            if (child_.out_eof()) fail("end of output while waiting for " + shorten(text));
            wait_for_output(deadline, text);
        }
    }

    // Reads standard output to its end and returns the exit status (128 + signal when
    // the engine was killed by a signal).
    int exit_status()
    {
        auto deadline = clock_t_::now() + std::chrono::milliseconds(hang_guard_ms);
        while (!child_.out_eof()) wait_for_output(deadline, "the end of output");
        for (;;) {
            int status = child_.exit_status();
            if (status >= 0) {
                drain_stderr();
                return status;
            }
            if (clock_t_::now() > deadline) fail("the engine did not exit");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Standard output not yet read as lines.
    std::string rest() const { return out_buf_; }

    // Everything written to standard error since the last call.
    std::string take_stderr()
    {
        for (int i = 0; i < 100 && pump(0); i++) {
        }
        std::string text;
        text.swap(err_buf_);
        return text;
    }

    const std::string& last_prompt() const { return last_prompt_; }

#ifndef _WIN32
    // The engine's process id.
    pid_t pid() const { return child_.pid(); }
#endif

    // The sanitizer report the engine wrote to standard error so far, or "".
    std::string sanitizer_report()
    {
        for (int i = 0; i < 100 && pump(0); i++) {
        }
        return sanitizer_report_;
    }

    [[noreturn]] void fail(const std::string& why) const
    {
        std::string text = why + "\nlast exchanges:\n";
        for (const std::string& l : log_) text += "  " + l + "\n";
        text += "unread output: " + shorten(out_buf_) + "\n";
        throw std::runtime_error(text);
    }

private:
    using clock_t_ = std::chrono::steady_clock;

    std::string strip_prompts(const std::string& text)
    {
        size_t at = 0;
        while (text.compare(at, 2, "#[") == 0) {
            size_t close_at = text.find(']', at);
            size_t gt = close_at == std::string::npos ? close_at : text.find('>', close_at);
            if (gt == std::string::npos) break;
            last_prompt_ = text.substr(at, gt + 1 - at);
            at = gt + 1;
        }
        return text.substr(at);
    }

    void note(const std::string& text)
    {
        log_.push_back(shorten(text));
        if (log_.size() > 40) log_.erase(log_.begin());
    }

    // Reads what the pipes hold, waiting at most timeout_ms for something; false when
    // nothing came.
    bool pump(int timeout_ms)
    {
        std::string err;
        bool got = child_.read(timeout_ms, &out_buf_, &err);
        if (!err.empty()) take_error_text(err);
        return got;
    }

    // Keeps standard error for take_stderr and looks in it for the start of a sanitizer
    // report, which is then kept, with what follows it, up to a length worth showing.
    void take_error_text(const std::string& chunk)
    {
        err_buf_ += chunk;
        if (!sanitizer_report_.empty()) {
            if (sanitizer_report_.size() < 16384) sanitizer_report_ += chunk;
            return;
        }
        std::string text = err_tail_ + chunk;
        size_t at = std::string::npos;
        for (const char* mark :
             {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "WARNING: ThreadSanitizer"})
            at = std::min(at, text.find(mark));
        if (at != std::string::npos) sanitizer_report_ = text.substr(at);
        err_tail_ = text.substr(text.size() > 32 ? text.size() - 32 : 0);
    }

    // Reads standard error (and what is left of standard output) to its end once the child
    // is gone.
    void drain_stderr()
    {
        auto deadline = clock_t_::now() + std::chrono::milliseconds(hang_guard_ms);
        while (!child_.err_eof() && clock_t_::now() < deadline) pump(100);
    }

    // Returns when more output has come or standard output has ended; fails at the deadline.
    void wait_for_output(clock_t_::time_point deadline, const std::string& what)
    {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_t_::now()).count();
            if (left <= 0) fail("no reply within the hang guard while waiting for " + shorten(what));
            if (child_.out_eof() || pump(static_cast<int>(left < 100 ? left : 100))) return;
        }
    }

    void write_all(const std::string& bytes)
    {
        if (!child_.input_open()) fail("input already closed");
        auto deadline = clock_t_::now() + std::chrono::milliseconds(hang_guard_ms);
        // The engine may have gone (the caller finds out from its output).
        if (child_.write_all(bytes, deadline, [this] { pump(5); }) == child_process::write_result_t::stuck)
            fail("the engine does not read its input");
    }

    child_process::child_t child_;
    std::string out_buf_, err_buf_, last_prompt_;
    std::string err_tail_, sanitizer_report_;
    lines_t log_;
    int pings_ = 0;
};

// ---------------------------------------------------------------------------
// Engine output

struct thinking_t {
    int depth = 0, score = 0;
    long long centiseconds = 0, nodes = 0;
    lines_t pv;
};

// A thinking line: depth, score, centiseconds, moves searched, then the line's moves.
inline bool parse_thinking(const std::string& text, thinking_t* t)
{
    int depth, score, used = 0;
    long long cs, searched;
    if (std::sscanf(text.c_str(), "%d %d %lld %lld%n", &depth, &score, &cs, &searched, &used) != 4) return false;
    if (text[static_cast<size_t>(used)] != ' ') return false;
    t->depth = depth;
    t->score = score;
    t->centiseconds = cs;
    t->nodes = searched;
    t->pv.clear();
    std::istringstream rest(text.substr(static_cast<size_t>(used)));
    for (std::string word; rest >> word;) t->pv.push_back(word);
    return true;
}

inline bool is_thinking(const std::string& text)
{
    thinking_t t;
    return parse_thinking(text, &t);
}

inline lines_t without_thinking(const lines_t& lines)
{
    lines_t rest;
    for (const std::string& l : lines)
        if (!is_thinking(l)) rest.push_back(l);
    return rest;
}

inline std::vector<thinking_t> thinking_of(const lines_t& lines)
{
    std::vector<thinking_t> all;
    for (const std::string& l : lines) {
        thinking_t t;
        if (parse_thinking(l, &t)) all.push_back(t);
    }
    return all;
}

inline bool is_move_line(const std::string& text) { return text.compare(0, 5, "move ") == 0; }

// What the engine tells the interface when a variant is chosen: XBoard's definition of the
// Berolina pawn, nothing for the other variants.
inline lines_t variant_replies(const std::string& variant)
{
    return variant == "berolina" ? lines_t{"piece P& fmFfceWifmnA"} : lines_t{};
}

inline bool is_claim(const std::string& text)
{
    return text.compare(0, 4, "1-0 ") == 0 || text.compare(0, 4, "0-1 ") == 0 || text.compare(0, 8, "1/2-1/2 ") == 0;
}

// The move of a "move" line: "e2e4" from "move e2e4 ", "a7a8q", "O-O". Empty when the line
// is not in the protocol's form: coordinates followed by a blank or a lower-case letter,
// or castling.
inline std::string move_of(const std::string& text)
{
    if (text == "move O-O" || text == "move O-O-O") return text.substr(5);
    if (text.size() != 10 || !is_move_line(text)) return "";
    for (int i = 0; i < 2; i++) {
        char f = text[5 + 2 * i], r = text[6 + 2 * i];
        if (f < 'a' || f > 'h' || r < '1' || r > '8') return "";
    }
    char last = text[9];
    if (last == ' ') return text.substr(5, 4);
    if (last >= 'a' && last <= 'z') return text.substr(5, 5);
    return "";
}

inline bool begins_with(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

inline std::string trimmed(const std::string& text)
{
    size_t a = text.find_first_not_of(' ');
    size_t b = text.find_last_not_of(' ');
    return a == std::string::npos ? "" : text.substr(a, b + 1 - a);
}

inline std::set<std::string> words_of(const std::string& text)
{
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.insert(w);
    return words;
}

// ---------------------------------------------------------------------------
// Position tracker on the engine's own modules

class tracker_t {
public:
    explicit tracker_t(game_factory_t factory = new_chess_game, const char* fen = nullptr)
    {
        attack_init(pawn_orthodox, pawn_hoplite);
        init_square_names(8, 8);
        eval_init();
        zobrist_init();
        game_ = game_create(factory, 1024);
        if (!game_) throw std::runtime_error("tracker: no game");
        if (fen) fen_read(game_, fen);
    }

    tracker_t(const tracker_t&) = delete;
    tracker_t& operator=(const tracker_t&) = delete;
    ~tracker_t() { game_free(game_); }

    int side_to_move() const { return game_->board.side_to_move; }

    // Plays a legal move given in the protocol's form ("e2e4", "a7a8q", "O-O").
    bool play(const std::string& text)
    {
        move_t m = find(text);
        if (!m) return false;
        game_reserve_history(game_);
        make_move(game_, m);
        return true;
    }

    // The legal moves in the protocol's coordinate form.
    lines_t legal_moves() const
    {
        lines_t moves;
        movelist_t list;
        generate_moves(&list, game_, side_to_move());
        for (int i = 0; i < list.count; i++)
            if (move_is_legal(&game_->board, list.moves[i])) moves.push_back(coordinates(list.moves[i]));
        return moves;
    }

    // Coordinates of the legal move whose text form (" e2-e4", "Ng1-f3") is text, or "".
    std::string coordinates_of_text(const std::string& text) const
    {
        movelist_t list;
        generate_moves(&list, game_, side_to_move());
        char buf[256];
        for (int i = 0; i < list.count; i++)
            if (trimmed(move_to_text(list.moves[i], buf)) == trimmed(text) &&
                move_is_legal(&game_->board, list.moves[i]))
                return coordinates(list.moves[i]);
        return "";
    }

    // What the engine's "moves" command prints for this position.
    lines_t moves_listing() const
    {
        movelist_t list;
        generate_legal_moves(&list, game_, side_to_move());
        std::string texts;
        char buf[256];
        for (int i = 0; i < list.count; i++) texts += std::string(move_to_text(list.moves[i], buf)) + " ";
        return {std::to_string(list.count) + " moves", texts};
    }

private:
    static std::string coordinates(move_t m)
    {
        char buf[16];
        return move_to_coordinates(m, buf);
    }

    move_t find(const std::string& text) const
    {
        movelist_t list;
        generate_moves(&list, game_, side_to_move());
        for (int i = 0; i < list.count; i++) {
            move_t m = list.moves[i];
            bool castling = is_castling(m) && !move_from_holdings(m);
            bool fits = coordinates(m) == text ||
                        (castling && text == "O-O" && square_file(move_destination(m)) >= 4) ||
                        (castling && text == "O-O-O" && square_file(move_destination(m)) <= 3);
            if (fits && move_is_legal(&game_->board, m)) return m;
        }
        return 0;
    }

    game_t* game_ = nullptr;
};

// Reads up to the engine's move and checks it: the protocol's form, legal on the tracker
// (which then plays it), and every thinking line before it starting with a legal move.
inline std::string take_engine_move(engine_t& e, tracker_t& tracker, lines_t* seen = nullptr)
{
    lines_t lines = e.until([](const std::string& l) { return is_move_line(l) || is_claim(l); }, "the engine's move");
    if (seen) *seen = lines;
    const std::string& last = lines.back();
    if (!is_move_line(last)) e.fail("the engine claimed a result instead of moving: " + last);
    for (const thinking_t& t : thinking_of(lines))
        if (t.pv.empty() || tracker.coordinates_of_text(t.pv[0]).empty())
            e.fail("a thinking line does not start with a legal move of the side to move");
    std::string move = move_of(last);
    if (move.empty()) e.fail("not a move in the protocol's form: [" + last + "]");
    if (!tracker.play(move)) e.fail("the engine played an illegal move: " + move);
    return move;
}

// A legal move other than the one given (the first such in generation order).
inline std::string other_legal_move(const tracker_t& tracker, const std::string& avoid)
{
    for (const std::string& m : tracker.legal_moves())
        if (m != avoid) return m;
    return "";
}

}  // namespace engine_process
