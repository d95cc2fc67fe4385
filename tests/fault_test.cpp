// Fault tests on the engine binary over real pipes: the end of input and "quit" in every
// state of play, the board after analysis and pondering, games of thousands of plies, the
// largest table request, a thousand games in a row, and junk bytes between commands.
//
// Where the outcome matters the engine is ended by "quit" or the end of input, so that a
// sanitized engine also runs its leak check at exit; the harness fails a test on any
// sanitizer report of the child.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine_process.h"
#include "platform.h"

namespace {

using namespace engine_process;

// A position as a fresh game reaches it: the variant, the FEN set up ("" = the variant's
// start position) and the moves played since.
struct line_of_play_t {
    const char* variant;  // the name "variant" takes
    game_factory_t factory;
    std::string fen;
    lines_t moves;
};

std::unique_ptr<tracker_t> tracker_of(const line_of_play_t& p)
{
    auto tracker = std::make_unique<tracker_t>(p.factory, p.fen.empty() ? nullptr : p.fen.c_str());
    for (const std::string& m : p.moves)
        if (!tracker->play(m)) throw std::runtime_error("tracker: illegal move " + m);
    return tracker;
}

// Whether the thinking line's moves are legal one after the other from the position of p.
bool line_is_legal(const std::string& text, const line_of_play_t& p)
{
    thinking_t t;
    if (!parse_thinking(text, &t) || t.pv.empty()) return false;
    auto tracker = tracker_of(p);
    for (const std::string& word : t.pv) {
        std::string m = tracker->coordinates_of_text(word);
        if (m.empty() || !tracker->play(m)) return false;
    }
    return true;
}

// What the engine tells about its position: the prompt, the move listing, the board print
// and the static evaluation. Thinking lines of a ponder search in between are left out.
struct position_report_t {
    std::string prompt;
    lines_t moves, board, eval;
};

position_report_t report_of(engine_t& e)
{
    position_report_t r;
    r.prompt = e.prompt_now();
    e.send("moves");
    r.moves = without_thinking(e.sync());
    e.send("board");
    r.board = without_thinking(e.sync());
    e.send("eval");
    r.eval = without_thinking(e.sync());
    return r;
}

// Compares the engine's position with the one a fresh game of the reference engine reaches
// with the same moves in force mode, and with the tracker's move listing.
void expect_position_of(engine_t& e, engine_t& reference, const line_of_play_t& p)
{
    position_report_t seen = report_of(e);
    reference.send(std::string("variant ") + p.variant);
    lines_t announced = reference.sync();
    if (announced != variant_replies(p.variant))
        reference.fail("unexpected replies to the variant:\n" + joined(announced));
    reference.send("force");
    if (!p.fen.empty()) reference.send("setboard " + p.fen);
    for (const std::string& m : p.moves) reference.send(m);
    lines_t replies = reference.sync();
    if (!replies.empty()) reference.fail("the reference game did not take the moves:\n" + joined(replies));
    position_report_t fresh = report_of(reference);
    EXPECT_EQ(seen.prompt, fresh.prompt);
    EXPECT_EQ(seen.moves, fresh.moves);
    EXPECT_EQ(seen.board, fresh.board) << "engine:\n" << joined(seen.board) << "fresh game:\n" << joined(fresh.board);
    EXPECT_EQ(seen.eval, fresh.eval);
    EXPECT_EQ(seen.moves, tracker_of(p)->moves_listing());
}

// ---------------------------------------------------------------------------
// The end of input and "quit" in every state of play

enum class stage_e { thinking, pondering, analysing, paused };

// Brings the engine into a state of play; the tracker follows the moves played. The
// engine's own searches are long (30 seconds per move): only a line or the end of input
// ends them within the harness's hang guard.
void enter_stage(engine_t& e, tracker_t& tracker, stage_e stage)
{
    e.start_xboard();
    e.send("new");
    switch (stage) {
        case stage_e::thinking:
            e.send("st 30");
            e.send("go");
            e.until(is_thinking, "the first thinking line");
            break;
        case stage_e::pondering: {
            e.send("hard");
            e.send("sd 3");
            tracker.play("e2e4");
            e.send("e2e4");
            take_engine_move(e, tracker);
            e.send("hint");
            lines_t reply = without_thinking(e.sync());
            if (reply.size() != 1 || !begins_with(reply[0], "Hint: ")) e.fail("no expected reply to ponder on");
            e.until(is_thinking, "a thinking line of the ponder search");
            break;
        }
        case stage_e::analysing:
            e.send("analyze");
            e.until(is_thinking, "the first analysis line");
            break;
        case stage_e::paused:
            e.send("st 30");
            e.send("go");
            e.until(is_thinking, "the first thinking line");
            e.send("pause");
            // "lift" is served in the pause: once it is answered the search is suspended.
            e.send("lift e2");
            e.until([](const std::string& l) { return begins_with(l, "highlight "); }, "the highlight");
            break;
    }
}

// What the engine wrote after the end of its input or "quit": whole lines only, each a
// thinking line (of the search before it noticed) or one of the pongs expected; no move.
void expect_well_formed_tail(const std::string& rest, lines_t pongs = {})
{
    if (!rest.empty()) {
        EXPECT_EQ(rest.back(), '\n') << "the output ends inside a line: " << shorten(rest);
    }
    std::istringstream in(rest);
    for (std::string l; std::getline(in, l);) {
        thinking_t t;
        if (parse_thinking(l, &t) && !t.pv.empty()) continue;
        if (!pongs.empty() && l == pongs.front()) {
            pongs.erase(pongs.begin());
            continue;
        }
        ADD_FAILURE() << "unexpected line at the end: [" << shorten(l) << "]";
    }
    EXPECT_EQ(pongs, lines_t{}) << "not answered";
}

struct stage_case_t {
    const char* name;
    stage_e stage;
    bool ping_answered;  // a ping in the stage is answered at once (in the engine's own think,
                         // paused or not, only after its move, which the end of input forgoes)
};

const stage_case_t stage_cases[] = {
    {"thinking", stage_e::thinking, false},
    {"pondering", stage_e::pondering, true},
    {"analysing", stage_e::analysing, true},
    {"paused", stage_e::paused, false},
};

TEST(FaultEndOfInput, EveryStateOfPlayEndsWithStatusZero)
{
    for (const stage_case_t& c : stage_cases)
        for (bool last_line_open : {false, true}) {
            // The input may also end inside a line, which is then still read.
            SCOPED_TRACE(std::string(c.name) + (last_line_open ? ", the input ends after \"ping 7\"" : ""));
            engine_t e;
            tracker_t tracker;
            enter_stage(e, tracker, c.stage);
            if (last_line_open) e.send_bytes("ping 7");
            e.close_input();
            EXPECT_EQ(e.exit_status(), 0);
            lines_t pongs = last_line_open && c.ping_answered ? lines_t{"pong 7"} : lines_t{};
            expect_well_formed_tail(e.rest(), pongs);
        }
}

TEST(FaultEndOfInput, QuitInEveryStateOfPlayEndsWithStatusZero)
{
    for (const stage_case_t& c : stage_cases) {
        SCOPED_TRACE(c.name);
        engine_t e;
        tracker_t tracker;
        enter_stage(e, tracker, c.stage);
        e.send("quit");
        EXPECT_EQ(e.exit_status(), 0);
        expect_well_formed_tail(e.rest());
    }
}

// ---------------------------------------------------------------------------
// The board after analysis and pondering

// Applies a line sent during analysis (or, once it has ended, in force mode) to the line of
// play: the position changes with a legal move, "undo", "setboard" with a FEN and "new";
// "exit" and "new" end the analysis, "analyze" starts it again. Returns the reply expected.
lines_t apply_line(line_of_play_t& p, bool& analysing, const std::string& line)
{
    if (line == "undo") {
        if (!p.moves.empty()) p.moves.pop_back();
    } else if (line == "new") {
        p.fen.clear();
        p.moves.clear();
        analysing = false;
    } else if (line == "exit") {
        analysing = false;
    } else if (line == "analyze") {
        analysing = true;
    } else if (begins_with(line, "setboard")) {
        size_t blank = line.find(' ');
        if (blank != std::string::npos) {
            p.fen = trimmed(line.substr(blank));
            p.moves.clear();
        }
    } else if (!(analysing && (line == "." || line == "hint" || line == "bk"))) {
        if (!tracker_of(p)->play(line)) return {"Illegal move: " + line};
        p.moves.push_back(line);
    }
    return {};
}

TEST(FaultBoards, AnalysisLeavesTheBoardOfAFreshGameWithTheSameMoves)
{
    const std::string castling_fen = "r3k2r/pppq1ppp/2np1n2/2b1p1B1/2B1P1b1/2NP1N2/PPPQ1PPP/R3K2R w KQkq - 4 8";
    struct case_t {
        const char* variant;
        game_factory_t factory;
        lines_t lines;  // sent after "analyze", one at a time
    };
    const case_t cases[] = {
        {"normal", new_chess_game, {"e2e4", "e7e5", "g1f3"}},
        {"normal", new_chess_game, {"e2e4", "undo", "d2d4", "d7d5"}},
        {"normal", new_chess_game, {"undo", "e2e4", "undo", "undo"}},  // nothing to take back
        {"normal", new_chess_game, {"e2e4", "e7e5", "setboard " + castling_fen, "e1g1", "e8c8", "undo"}},
        {"normal", new_chess_game, {"e2e4", "setboard", "e7e5"}},  // no FEN: the position stays
        {"normal", new_chess_game, {".", "hint", "bk", "e2e4", ".", "e7e5"}},
        {"normal", new_chess_game, {"e2e4", "e2e4", "e7e5x", "e7e6"}},  // two illegal moves
        {"normal", new_chess_game, {"e2e4", "e7e5", "new", "d2d4"}},    // then force mode: a move is only recorded
        {"normal", new_chess_game, {"e2e4", "exit"}},
        {"normal", new_chess_game, {"e2e4", "exit", "e7e5", "analyze", "g1f3", "undo"}},
        {"spartan", new_spartan_game, {"e2e4", "e7d6", "undo", "new"}},
        {"spartan", new_spartan_game, {"d2d4", "c7d6", "g1f3"}},
        {"seirawan", new_seirawan_game, {"b1c3h", "g8f6e", "undo", "e7e5"}},
        {"berolina", new_berolina_game, {"e2d3", "d7e6", "undo"}},
    };
    engine_t reference;
    reference.start_xboard();
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + "\n" + joined(c.lines));
        engine_t e;
        e.start_xboard();
        e.send(std::string("variant ") + c.variant);
        EXPECT_EQ(e.sync(), variant_replies(c.variant));
        e.send("force");
        e.send("analyze");
        line_of_play_t p = {c.variant, c.factory, "", {}};
        bool analysing = true;
        std::string first = e.line();
        EXPECT_TRUE(line_is_legal(first, p)) << first;
        for (const std::string& l : c.lines) {
            SCOPED_TRACE(l);
            line_of_play_t before = p;
            bool was_analysing = analysing;
            lines_t reply = apply_line(p, analysing, l);
            e.send(l);
            // The ping is answered by the analysis or, once it has ended, by the command loop.
            lines_t seen = e.sync();
            EXPECT_EQ(without_thinking(seen), reply);
            // Lines read before the pong may still belong to the position before the line.
            for (const std::string& t : seen)
                if (is_thinking(t)) {
                    EXPECT_TRUE(was_analysing || analysing) << "analysis output outside the analysis: " << t;
                    EXPECT_TRUE(line_is_legal(t, before) || line_is_legal(t, p)) << t;
                }
            if (analysing) {
                std::string next = e.line("the analysis of the new position");
                EXPECT_TRUE(line_is_legal(next, p)) << next;
            }
        }
        if (analysing) {
            e.send("exit");
            for (const std::string& t : e.sync()) EXPECT_TRUE(line_is_legal(t, p)) << t;
        }
        expect_position_of(e, reference, p);
        e.send("quit");
        EXPECT_EQ(e.exit_status(), 0);
    }
}

TEST(FaultBoards, PonderingLeavesTheBoardOfAFreshGameWithTheSameMoves)
{
    // "expected" plays the reply the engine ponders on, "unexpected" another one; the other
    // lines are sent as they are.
    const lines_t script = {"e2e4",       "expected",  "unexpected", "easy",   "expected",   "hard",     "unexpected",
                            "ponder off", "ponder on", "expected",   "remove", "unexpected", "expected", "unexpected"};
    engine_t reference;
    reference.start_xboard();
    engine_t e;
    e.start_xboard();
    e.send("hard");
    e.send("new");
    e.send("sd 3");
    line_of_play_t p = {"normal", new_chess_game, "", {}};
    bool pondering = true;
    int expected_played = 0;
    for (const std::string& step : script) {
        SCOPED_TRACE(step + " after " + std::to_string(p.moves.size()) + " plies");
        if (step == "easy" || step == "hard" || step == "ponder off" || step == "ponder on") {
            pondering = step == "hard" || step == "ponder on";
            e.send(step);
            EXPECT_EQ(without_thinking(e.sync()), lines_t{});
        } else if (step == "remove") {
            p.moves.resize(p.moves.size() - 2);
            e.send(step);
            EXPECT_EQ(without_thinking(e.sync()), lines_t{});
        } else {
            auto tracker = tracker_of(p);
            std::string mine = step;
            if (step == "expected" || step == "unexpected") {
                e.send("hint");
                lines_t seen = e.sync();
                lines_t reply = without_thinking(seen);
                std::string expected;
                if (!reply.empty()) {
                    ASSERT_EQ(reply.size(), 1u) << joined(reply);
                    ASSERT_TRUE(begins_with(reply[0], "Hint: ")) << reply[0];
                    expected = tracker->coordinates_of_text(reply[0].substr(6));
                    ASSERT_FALSE(expected.empty()) << "the hint is no legal move: " << reply[0];
                }
                // Thinking lines now come from the ponder search: each starts with the
                // expected reply and is legal from the position the interface shows.
                for (const std::string& t : seen)
                    if (is_thinking(t)) {
                        EXPECT_TRUE(pondering && !expected.empty()) << "thinking without pondering: " << t;
                        if (!expected.empty()) {
                            EXPECT_TRUE(line_is_legal(t, p)) << t;
                            thinking_t line;
                            parse_thinking(t, &line);
                            EXPECT_EQ(tracker->coordinates_of_text(line.pv.at(0)), expected) << t;
                        }
                    }
                mine = step == "expected" ? expected : other_legal_move(*tracker, expected);
                ASSERT_FALSE(mine.empty()) << "no reply known to play";
                if (step == "expected") expected_played++;
            }
            ASSERT_TRUE(tracker->play(mine)) << mine;
            p.moves.push_back(mine);
            e.send(mine);
            lines_t seen = e.until([](const std::string& l) { return is_move_line(l) || is_claim(l); }, "a move");
            ASSERT_TRUE(is_move_line(seen.back())) << joined(seen);
            std::string move = move_of(seen.back());
            ASSERT_TRUE(tracker->play(move)) << "illegal engine move " << seen.back();
            p.moves.push_back(move);
        }
        expect_position_of(e, reference, p);
    }
    EXPECT_EQ(expected_played, 4);
    e.send("quit");
    EXPECT_EQ(e.exit_status(), 0);
}

TEST(FaultBoards, PonderingThatEndsByItselfLeavesTheBoard)
{
    // The engine plays Black and then ponders on the reply its last thinking line expects.
    struct case_t {
        const char* fen;
        const char* answer;  // to the expected reply: "" = a move, else the claim
    };
    const case_t cases[] = {
        {"k7/8/1K6/8/7p/8/8/6R1 b - - 0 1", "1-0 {White mates}"},              // the reply mates the engine
        {"7k/8/8/8/8/8/8/R6K b - - 98 80", "1/2-1/2 {Draw by 50 move rule}"},  // it is the hundredth quiet ply
        {"6k1/8/6K1/8/8/8/8/R7 b - - 0 1", ""},  // after it the ponder search finds the mate and stops
    };
    engine_t reference;
    reference.start_xboard();
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.fen);
        engine_t e;
        e.start_xboard();
        e.send("prompt on");
        e.send("hard");
        e.send("new");
        e.send("force");
        e.send(std::string("setboard ") + c.fen);
        e.send("sd 3");
        e.send("go");
        line_of_play_t p = {"normal", new_chess_game, c.fen, {}};
        auto tracker = tracker_of(p);
        lines_t seen;
        p.moves.push_back(take_engine_move(e, *tracker, &seen));
        // One prompt before the pass that ponders instead of reading, one before the read
        // that waits: the ponder search is over, and the expected reply is forgotten.
        for (int i = 0; i < 2; i++) {
            std::string raw = e.raw_until(">");
            std::istringstream before(raw.substr(0, raw.rfind('\n') + 1));  // thinking lines of the ponder search
            for (std::string l; std::getline(before, l);) EXPECT_TRUE(is_thinking(l)) << l;
            EXPECT_TRUE(begins_with(raw.substr(raw.rfind('\n') + 1), "#[Chess] ")) << shorten(raw);
        }
        e.send("hint");
        EXPECT_EQ(e.sync(), lines_t{});
        std::vector<thinking_t> lines = thinking_of(seen);
        ASSERT_FALSE(lines.empty());
        ASSERT_GE(lines.back().pv.size(), 2u) << joined(seen);
        std::string expected = tracker->coordinates_of_text(lines.back().pv[1]);
        ASSERT_FALSE(expected.empty()) << joined(seen);
        expect_position_of(e, reference, p);

        ASSERT_TRUE(tracker->play(expected));
        p.moves.push_back(expected);
        e.send(expected);
        if (*c.answer) {
            EXPECT_EQ(e.until([](const std::string& l) { return is_move_line(l) || is_claim(l); }, "the claim").back(),
                      c.answer);
            e.send("force");  // else every later line repeats the claim
            EXPECT_EQ(e.sync(), lines_t{});
        } else {
            p.moves.push_back(take_engine_move(e, *tracker));
        }
        expect_position_of(e, reference, p);
        e.send("quit");
        EXPECT_EQ(e.exit_status(), 0);
    }
}

// ---------------------------------------------------------------------------
// Games of thousands of plies

TEST(FaultLongGame, ThousandsOfPliesInForceModeThenASearch)
{
    const lines_t knights = {"g1f3", "g8f6", "f3g1", "f6g8"};
    const lines_t pawn_pairs[] = {{"a2a3", "a7a6"}, {"b2b3", "b7b6"}, {"c2c3", "c7c6"}, {"d2d3", "d7d6"}};
    struct case_t {
        const char* name;
        bool pawn_moves;    // a pair of pawn moves after every 130 rounds of the knights
        int rounds_after;   // rounds of the knights after the last pair
        const char* claim;  // "" = the engine moves
    };
    const case_t cases[] = {
        {"the position stood once before", true, 1, ""},
        {"the position stands for the third time", true, 2, "1/2-1/2 {Draw by repetition rule}"},
        {"no pawn move in 2080 plies", false, 0, "1/2-1/2 {Draw by 50 move rule}"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        lines_t moves;
        for (int part = 0; part < 4; part++) {
            for (int round = 0; round < 130; round++) moves.insert(moves.end(), knights.begin(), knights.end());
            if (c.pawn_moves) moves.insert(moves.end(), pawn_pairs[part].begin(), pawn_pairs[part].end());
        }
        for (int round = 0; round < c.rounds_after; round++) moves.insert(moves.end(), knights.begin(), knights.end());
        line_of_play_t p = {"normal", new_chess_game, "", moves};
        auto tracker = tracker_of(p);

        engine_t e;
        e.start_xboard();
        e.send("new");
        e.send("force");
        for (const std::string& m : moves) e.send(m);
        EXPECT_EQ(e.sync(), lines_t{});
        EXPECT_EQ(e.prompt_now(), "#[Chess] " + std::to_string(moves.size()) + "w>");
        e.send("moves");
        EXPECT_EQ(e.sync(), tracker->moves_listing());
        e.send("sd 4");
        e.send("go");
        if (*c.claim) {
            EXPECT_EQ(e.line(), c.claim);
        } else {
            take_engine_move(e, *tracker);
        }
        e.send("quit");
        EXPECT_EQ(e.exit_status(), 0);
    }
}

// ---------------------------------------------------------------------------
// Table size

TEST(FaultMemory, LargestTableRequestStillLeavesAWorkingEngine)
{
    struct case_t {
        lines_t before;  // sent before "new"
        lines_t after;   // sent after it
        bool reduced;    // more than half of the machine's memory: the table is cut
    };
    const case_t cases[] = {
        {{"memory 4294967295"}, {}, true},
        {{}, {"memory 4294967295"}, true},  // resizes the table of the game at once
        {{"memory 0"}, {}, false},
    };
    const uint64_t memory = physical_memory_bytes();
    ASSERT_GT(memory, 0u);
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.before) + "new\n" + joined(c.after));
        engine_t e;
        e.start_xboard();
        lines_t input = c.before;
        input.push_back("new");
        input.insert(input.end(), c.after.begin(), c.after.end());
        int told_count = 0;
        for (const std::string& l : input) {
            e.send(l);
            // At most a message that the table came out smaller: a power of two of entries
            // that take at most half of physical memory.
            for (const std::string& reply : e.sync()) {
                unsigned long long entries = 0;
                char end = 0;
                bool told =
                    std::sscanf(reply.c_str(), "telluser Hash table reduced to %llu entries%c", &entries, &end) == 1;
                EXPECT_TRUE(told && entries > 0 && (entries & (entries - 1)) == 0) << reply;
                EXPECT_LE((entries + 3) * sizeof(tt_entry_t), memory / 2) << reply;
                told_count++;
            }
        }
        EXPECT_EQ(told_count, c.reduced ? 1 : 0);
        e.send("sd 4");
        e.send("go");
        tracker_t tracker;
        take_engine_move(e, tracker);
        e.send("moves");
        EXPECT_EQ(e.sync(), tracker.moves_listing());
        e.send("quit");
        EXPECT_EQ(e.exit_status(), 0);
    }
}

// ---------------------------------------------------------------------------
// Extreme numbers

// Every number a command reads, at the edges of 32 and 64 bits and in the odd forms an
// interface or a person may send. Out of range keeps the setting, so the engine goes on with
// sound clock fields: it plays several moves (the moves to go count down, budgets and reserves
// are computed from the fields each move) and a sanitized engine finds no overflow on the way.
TEST(FaultNumbers, ExtremeNumbersLeaveAWorkingEngine)
{
    const char* const lines[] = {
        "level -2147483648 1 0", "level 2147483647 1 0", "level 2147483648 1 0", "level 0 2147483647 0",
        "level 0 9999999999 0",  "level 0 1 2147483647", "level 0 16666 0",      "level 0 0:99 1e9",
        "level 40 0:30 -0",      "level 0 -1 5",         "level 1 0 0",          "level 0 0 0.001",
        "time -2147483648",      "time 2147483647",      "time 9999999999",      "time 99999999",
        "time -99999999",        "otim -2147483648",     "st -2147483648",       "st 9999999999",
        "st 1e9",                "st 0.001",             "st -0",                "sd -2147483648",
        "sd 2147483647",         "sd 9999999999",        "sd 0",                 "nps -2147483648",
        "nps 2147483647",        "maxnodes -1",          "maxnodes 4294967296",  "maxnodes 9999999999",
        "memory 9999999999",     "memory -1",            "ping -2147483648",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        engine_t e;
        e.start_xboard();
        e.send("new");
        e.send("sd 4");  // the clocks below may be ample; a depth limit line keeps its 100 ms
        e.send(line);
        e.sync();
        e.send("go");
        tracker_t tracker;
        for (int move = 0; move < 3; move++) {
            take_engine_move(e, tracker);
            std::string reply = other_legal_move(tracker, "");
            if (reply.empty())
                break;
            ASSERT_TRUE(tracker.play(reply));
            e.send(line);
            e.send(reply);
        }
        e.send("quit");
        EXPECT_EQ(e.exit_status(), 0);
    }
}

// ---------------------------------------------------------------------------
// A thousand games in a row

TEST(FaultManyGames, ThousandGamesOfEveryVariantInARow)
{
    struct variant_case_t {
        const char* name;
        game_factory_t factory;
        const char* fen;
        lines_t moves;  // the last one is taken back
    };
    const variant_case_t variants[] = {
        {"normal",
         new_chess_game,
         "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
         {"f1c4", "g8f6", "e1g1"}},
        {"spartan",
         new_spartan_game,
         "lgkcckwl/hhhhhhhh/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",
         {"e2e4", "e7d6", "g1f3"}},
        {"seirawan",
         new_seirawan_game,
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR [HEhe] w KQkq - 0 1",
         {"g1f3e", "b8c6h", "e2e4"}},
        {"berolina",
         new_berolina_game,
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         {"e2d3", "d7e6", "g1f3"}},
    };
    // The listing each variant's game ends with, worked out before the engine starts.
    std::vector<lines_t> listings;
    for (const variant_case_t& v : variants) {
        line_of_play_t p = {v.name, v.factory, v.fen, v.moves};
        ASSERT_NO_THROW(tracker_of(p)) << v.name;
        p.moves.pop_back();
        listings.push_back(tracker_of(p)->moves_listing());
    }

    engine_t e;
    e.start_xboard();
    e.send("memory 1");  // small tables keep a thousand games quick
    const int games = 1000;
    lines_t announced;  // the variants' replies since the last check
    for (int i = 0; i < games; i++) {
        const variant_case_t& v = variants[i % 4];
        e.send("new");
        e.send(std::string("variant ") + v.name);
        for (const std::string& l : variant_replies(v.name)) announced.push_back(l);
        e.send("force");
        e.send(std::string("setboard ") + v.fen);
        e.send(i % 2 ? "memory 2" : "memory 1");  // a new table for the game in progress
        for (const std::string& m : v.moves) e.send(m);
        e.send("undo");
        if (i % 10 == 9 || i == games - 1) {
            SCOPED_TRACE(i);
            ASSERT_EQ(e.sync(), announced);
            announced.clear();
            e.send("moves");
            ASSERT_EQ(e.sync(), listings[static_cast<size_t>(i % 4)]);
        }
    }
    e.send("quit");
    EXPECT_EQ(e.exit_status(), 0);
    EXPECT_EQ(e.sanitizer_report(), "");
}

// ---------------------------------------------------------------------------
// Junk between commands

// Random bytes without a line feed and without lower-case letters, so that no command word
// can be formed. Plain junk has neither white space nor NUL, so that its length is kept.
std::string junk(std::mt19937& random, size_t length, bool plain)
{
    std::string text;
    while (text.size() < length) {
        unsigned char c = static_cast<unsigned char>(random() & 0xff);
        if (c == '\n' || (c >= 'a' && c <= 'z')) continue;
        if (plain && (c == 0 || c == ' ' || (c >= '\t' && c <= '\r'))) continue;
        text += static_cast<char>(c);
    }
    return text;
}

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

enum class reader_e { no_game, game, analysis };

// The replies to a line of junk. The engine reads it in pieces of at most 65535 characters,
// each taken up to its first NUL; a piece that still holds the line feed loses it and the
// white space before it, every piece its leading white space. A piece whose first word
// (up to a blank or a tab) is castling is answered "Illegal move: " and the text, any other
// "Error (unknown command): " and the word, cut so that the reply and its line end fit
// 64 KiB; an empty piece only without a game, a piece that begins with "?" (a move-now
// request between searches) or "." (a status request) not at all.
lines_t junk_replies(const std::string& line, reader_e reader)
{
    const std::string input = line + "\n";
    lines_t replies;
    for (size_t at = 0; at < input.size(); at += 65535) {
        std::string piece = input.substr(at, 65535);
        piece = piece.substr(0, piece.find('\0'));
        size_t end = piece.find('\n');
        if (end != std::string::npos) {
            while (end > 0 && is_blank(piece[end - 1])) end--;
            piece.erase(end);
        }
        size_t start = 0;
        while (start < piece.size() && is_blank(piece[start])) start++;
        std::string text = piece.substr(start);
        if (text.empty() ? reader != reader_e::no_game : (text[0] == '?' || text[0] == '.')) continue;
        std::string word = text.substr(0, text.find_first_of(" \t"));
        std::string reply = text.empty() || word == "O-O" || word == "O-O-O" ? "Illegal move: " + text
                                                                              : "Error (unknown command): " + word;
        if (reply.size() + 1 > 65535) reply.resize(65534);
        replies.push_back(reply);
    }
    return replies;
}

TEST(FaultJunk, EngineKeepsServingThroughJunkLines)
{
    std::mt19937 random(20240611);
    engine_t e;
    e.start_xboard();
    struct phase_t {
        const char* name;
        lines_t enter;
        reader_e reader;
    };
    const phase_t phases[] = {
        {"without a game", {}, reader_e::no_game},
        {"in force mode", {"new", "force"}, reader_e::game},
        {"during analysis", {"analyze"}, reader_e::analysis},
        {"waiting for White's move", {"exit", "new"}, reader_e::game},
    };
    for (const phase_t& phase : phases) {
        SCOPED_TRACE(phase.name);
        for (const std::string& l : phase.enter) e.send(l);
        e.sync();
        std::vector<std::string> lines;
        for (int i = 0; i < 40; i++) lines.push_back(junk(random, 1 + random() % 300, false));
        for (size_t length : {70000u, 131070u, 65535u}) lines.push_back(junk(random, length, false));
        // At the edges of the reply buffer and of a piece.
        for (size_t length : {65520u, 65521u, 65534u, 65535u, 65536u}) lines.push_back(junk(random, length, true));
        lines.push_back(std::string("\0\xff\r", 3));
        lines.push_back("\r\r\r");
        lines.push_back(std::string(1000, '\0'));
        for (const std::string& l : lines) {
            SCOPED_TRACE(shorten(l));
            e.send(l);
            EXPECT_EQ(without_thinking(e.sync()), junk_replies(l, phase.reader));
        }
        if (phase.reader == reader_e::game) {  // (during analysis "moves" is no command)
            e.send("moves");
            tracker_t tracker;
            EXPECT_EQ(without_thinking(e.sync()), tracker.moves_listing());
        }
    }
    e.send("sd 4");
    e.send("go");
    tracker_t tracker;
    take_engine_move(e, tracker);
    e.send("quit");
    EXPECT_EQ(e.exit_status(), 0);
}

}  // namespace
