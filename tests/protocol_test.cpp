// End-to-end protocol tests: the engine binary runs as a child process on three pipes and
// its replies are held against the expected text. Moves the engine sends are replayed on a
// position tracker built from the engine's own modules, so every reply is checked for
// legality and the engine's board can be compared with the tracker's ("moves" listing).
//
// The deadline of every wait is a hang guard only; no test depends on how fast the engine
// is. A "ping" answered with "pong" marks the end of the replies to the lines before it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_process.h"
#include "test_support.h"

namespace {

using namespace engine_process;
using test_support::note_name;

const char* const lone_kings_fen = "k7/8/8/8/8/8/8/K7 w - - 0 1";

// The version of the project, the day of the build and the build kind, as in
// "1.1 [2026-12-25] (x86_64 portable)".
bool is_build_text(const std::string& text)
{
    std::string version = TARNWICK_VERSION;
    if (text.compare(0, version.size() + 2, version + " [") != 0) return false;
    static const std::regex rest("20[0-9]{2}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])\\] \\(x86_64 portable\\)");
    return std::regex_match(text.substr(version.size() + 2), rest);
}

// ---------------------------------------------------------------------------
// Start-up and the prompt

TEST(ProtocolStartup, PromptIsWrittenBeforeTheFirstLine)
{
    engine_t e;
    EXPECT_EQ(e.raw_until(">"), "#[-]>");
    e.close_input();
    EXPECT_EQ(e.exit_status(), 0);
    EXPECT_EQ(e.rest(), "");
}

TEST(ProtocolStartup, EmptyInputPrintsOnlyThePromptAndExitsWithZero)
{
    engine_t e;
    e.close_input();
    EXPECT_EQ(e.exit_status(), 0);
    EXPECT_EQ(e.rest(), "#[-]>");
    EXPECT_EQ(e.take_stderr(), "");
}

TEST(ProtocolStartup, PromptShowsVariantPlySideAndCheck)
{
    struct case_t {
        lines_t input;
        const char* prompt;  // the prompt printed before the read that meets the end of input
    };
    const case_t cases[] = {
        {{}, "#[-]>"},
        {{"new"}, "#[Chess] 0w>"},
        {{"new", "force", "e2e4"}, "#[Chess] 1b>"},
        {{"new", "force", "e2e4", "e7e5", "undo"}, "#[Chess] 1b>"},
        {{"new", "force", "e2e4", "e7e5", "remove"}, "#[Chess] 0w>"},
        {{"new", "force", "undo"}, "#[Chess] 0w>"},            // nothing to take back
        {{"new", "force", "e2e4", "remove"}, "#[Chess] 0w>"},  // takes back what there is
        {{"force", "setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1", "h1h8"}, "#[Chess] 1b+>"},
        {{"variant spartan"}, "#[Spartan chess] 0w>"},
        {{"variant seirawan", "force", "b1c3h"}, "#[Seirawan chess] 1b>"},
        {{"xboard", "prompt on", "new"}, "#[Chess] 0w>"},
        {{"new", "force", "e2e4", "setboard"}, "#[Chess] 1b>"},  // no FEN: the position stays
        {{"undo", "remove", "go", "board"}, "#[-]>"},            // commands that need a game do nothing
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.input));
        engine_t e;
        for (const std::string& l : c.input) e.send(l);
        e.close_input();
        EXPECT_EQ(e.exit_status(), 0);
        std::string out = e.rest();
        size_t last = out.rfind("#[");
        ASSERT_NE(last, std::string::npos) << shorten(out);
        EXPECT_EQ(out.substr(last), c.prompt) << shorten(out);
    }
}

TEST(ProtocolStartup, XboardIsRecognisedOnlyAsTheWholeLine)
{
    struct case_t {
        const char* line;
        const char* output;  // everything the engine writes until the end of input
    };
    const case_t cases[] = {
        {"xboard", "#[-]>\n"},
        {"  xboard \t", "#[-]>\n"},
        {"xboard x", "#[-]>Error (unknown command): xboard\n#[-]>"},
        {"xboardx", "#[-]>Error (unknown command): xboardx\n#[-]>"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.line);
        engine_t e;
        e.send(c.line);
        e.close_input();
        EXPECT_EQ(e.exit_status(), 0);
        EXPECT_EQ(e.rest(), c.output);
    }
}

TEST(ProtocolStartup, PromptAndMemoryCommandsActOnlyAtTheStartOfTheLine)
{
    engine_t e;
    e.start_xboard();
    for (const char* line : {"xprompt on", "xmemory 4", "the prompt on"}) {
        SCOPED_TRACE(line);
        e.send(line);
        std::string word(line, std::strcspn(line, " "));
        EXPECT_EQ(e.sync(), lines_t{"Error (unknown command): " + word});
        EXPECT_EQ(e.last_prompt(), "");  // the prompt stays off
    }
    e.send("prompt on");
    e.sync();
    EXPECT_EQ(e.last_prompt(), "#[-]>");
}

// Arguments: help and version answer at once; anything unknown is refused with the usage on
// standard error; none starts the protocol.
TEST(ProtocolStartup, CommandLineOptions)
{
    struct case_t {
        std::vector<std::string> args;
        int status;
        bool usage_on_stdout, usage_on_stderr;
    };
    const case_t cases[] = {
        {{"--help"}, 0, true, false},          {{"-h"}, 0, true, false},
        {{"--version"}, 0, false, false},      {{"--bogus"}, 2, false, true},
        {{"-x"}, 2, false, true},              {{"xboard"}, 2, false, true},
        {{"--help", "perft"}, 2, false, true}, {{"--version", "x"}, 2, false, true},
        {{"--HELP"}, 2, false, true},          {{""}, 2, false, true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.args));
        engine_t e(c.args);
        EXPECT_EQ(e.exit_status(), c.status);
        std::string out = e.rest(), err = e.take_stderr();
        const std::string usage = "Usage: tarnwick";
        EXPECT_EQ(out.rfind(usage, 0) == 0, c.usage_on_stdout) << out;
        EXPECT_EQ(err.find(usage) != std::string::npos, c.usage_on_stderr) << err;
        if (c.usage_on_stdout || c.usage_on_stderr) {
            const std::string& text = c.usage_on_stdout ? out : err;
            for (const char* word :
                 {"perft DEPTH", "bench [DEPTH [THREADS]]", "standard input", "man 6 tarnwick", "GPL-3.0-or-later"})
                EXPECT_NE(text.find(word), std::string::npos) << word;
        }
        if (c.status == 2) {
            EXPECT_EQ(out, "");  // nothing of the protocol, not even the prompt
            EXPECT_EQ(err.rfind("tarnwick: unknown argument: " + c.args.back() + "\n", 0), 0u) << err;
        }
        if (c.args == std::vector<std::string>{"--version"}) {
            ASSERT_EQ(out.rfind("Tarnwick ", 0), 0u) << out;
            EXPECT_TRUE(is_build_text(out.substr(9, out.size() - 10))) << out;
            EXPECT_EQ(out.back(), '\n');
        }
    }
}

// ---------------------------------------------------------------------------
// Handshake and variants

TEST(ProtocolHandshake, ProtoverAnswersWithTheFeatureAndOptionLines)
{
    engine_t e;
    e.start_xboard();
    e.send("protover 2");
    lines_t lines = e.sync();
    ASSERT_EQ(lines.size(), 9u) << joined(lines);
    const std::string head =
        "feature setboard=1 time=1 sigint=0 colors=0 highlight=1 analyze=1 ping=1 memory=1 pause=1 nps=1 smp=1 "
        "exclude=1 myname=\"Tarnwick " TARNWICK_VERSION "\" myversion=\"";
    ASSERT_EQ(lines[0].substr(0, head.size()), head);
    std::string version = lines[0].substr(head.size());
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(version.back(), '"');
    version.pop_back();
    EXPECT_TRUE(is_build_text(version)) << version;
    EXPECT_EQ(lines[1], "feature variants=\"normal,spartan,seirawan,berolina\"");
    // The options of the Engine Settings dialog, then the end of the features.
    const lines_t options = {
        "feature option=\"UCI_LimitStrength -check 0\"", "feature option=\"UCI_Elo -spin 1600 600 2800\"",
        "feature option=\"MultiPV -spin 1 1 256\"",       "feature option=\"Move Overhead -spin 0 0 5000\"",
        "feature option=\"Ponder -check 0\"",             "feature option=\"Clear Hash -button\"",
    };
    EXPECT_EQ(lines_t(lines.begin() + 2, lines.end() - 1), options);
    EXPECT_EQ(lines[8], "feature done=1");

    // --version prints the same build text.
    engine_t v({"--version"});
    EXPECT_EQ(v.exit_status(), 0);
    EXPECT_EQ(v.rest(), "Tarnwick " + version + "\n");
}

TEST(ProtocolHandshake, VariantsAreListedOnePerLine)
{
    engine_t e;
    e.start_xboard();
    e.send("variants");
    EXPECT_EQ(e.sync(), (lines_t{"normal", "spartan", "seirawan", "berolina"}));
}

TEST(ProtocolHandshake, NegotiationRepliesAreIgnored)
{
    engine_t e;
    e.start_xboard();
    for (const char* line : {"accepted variants", "accepted setboard", "rejected nps", "accepted option"}) {
        SCOPED_TRACE(line);
        e.send(line);
        EXPECT_EQ(e.sync(), lines_t{});
    }
    EXPECT_EQ(e.prompt_now(), "#[-]>");  // "accepted variants" did not select a variant
}

// Every "variant" line that starts a Berolina game tells the interface how its pawns move;
// no other variant sends anything.
TEST(ProtocolHandshake, VariantCommandStartsANewGameOfTheNamedVariant)
{
    const std::string pawn = "piece P& fmFfceWifmnA";
    struct case_t {
        lines_t input;
        const char* prompt;
        lines_t replies;
    };
    const case_t cases[] = {
        {{"variant berolina"}, "#[Berolina chess] 0w>", {pawn}},
        {{"variant seirawan"}, "#[Seirawan chess] 0w>", {}},
        {{"variant spartan", "variant fischerandom"}, "#[Spartan chess] 0w>", {}},
        {{"variant spartan", "force", "e2e4", "variant fischerandom"}, "#[Spartan chess] 0w>", {}},
        {{"variant berolina", "variant pocketknight"}, "#[Berolina chess] 0w>", {pawn, pawn}},
        {{"variant berolina", "new", "force", "e2d3", "variant berolina"}, "#[Berolina chess] 0w>", {pawn, pawn}},
        {{"variant berolina", "variant normal"}, "#[Chess] 0w>", {pawn}},
        {{"variant spartan", "variant xiangqi"}, "#[Spartan chess] 0w>", {}},
        {{"variant spartan", "variant normal"}, "#[Chess] 0w>", {}},
        {{"variant fischerandom"}, "#[Chess] 0w>", {}},
        // A text naming several variants: the names are tested in a fixed order, the first
        // found chooses (one the engine does not play keeps the variant).
        {{"variant seirawan berolina"}, "#[Berolina chess] 0w>", {pawn}},
        {{"variant seirawan", "variant berolina fischerandom"}, "#[Seirawan chess] 0w>", {}},
        {{"variant spartan seirawan pocketknight"}, "#[Chess] 0w>", {}},
        {{"variant spartan", "new"}, "#[Spartan chess] 0w>", {}},
        {{"variant spartan", "force", "setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 1"}, "#[Spartan chess] 0w>", {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.input));
        engine_t e;
        e.start_xboard();
        for (const std::string& l : c.input) e.send(l);
        EXPECT_EQ(e.sync(), c.replies);
        EXPECT_EQ(e.prompt_now(), c.prompt);
    }
}

TEST(ProtocolHandshake, BerolinaPawnsMoveDiagonally)
{
    engine_t e;
    e.start_xboard();
    e.send("variant berolina");
    EXPECT_EQ(e.sync(), lines_t{"piece P& fmFfceWifmnA"});
    e.send("force");
    e.send("lift e2");
    EXPECT_EQ(e.sync(), lines_t{"highlight 8/8/8/8/2Y3Y1/3Y1Y2/8/8"});
    e.send("e2e4");
    EXPECT_EQ(e.sync(), lines_t{"Illegal move: e2e4"});
    e.send("e2d3");
    EXPECT_EQ(e.sync(), lines_t{});
    tracker_t tracker(new_berolina_game);
    ASSERT_TRUE(tracker.play("e2d3"));
    e.send("moves");
    EXPECT_EQ(e.sync(), tracker.moves_listing());
    EXPECT_EQ(e.prompt_now(), "#[Berolina chess] 1b>");
}

// ---------------------------------------------------------------------------
// Settings

TEST(ProtocolSettings, ThinkingOutputFollowsPostAndNopostAtOnce)
{
    struct case_t {
        lines_t input;
        bool thinking;
    };
    const case_t cases[] = {
        {{"nopost", "new"}, false},        {{"nopost", "post", "new"}, true}, {{"new", "nopost"}, false},
        {{"nopost", "new", "post"}, true}, {{"new"}, true},                   {{"new", "post", "nopost"}, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.input));
        engine_t e;
        e.start_xboard();
        for (const std::string& l : c.input) e.send(l);
        e.send("sd 3");
        e.send("go");
        tracker_t tracker;
        lines_t seen;
        take_engine_move(e, tracker, &seen);
        EXPECT_EQ(!thinking_of(seen).empty(), c.thinking) << joined(seen);
        EXPECT_EQ(without_thinking(seen).size(), 1u) << joined(seen);
    }
}

TEST(ProtocolSettings, DepthLimitIsReadOnlyFromALineStartingWithSd)
{
    struct case_t {
        lines_t input;
        int depth;  // the deepest thinking line; 0 = none
    };
    const case_t cases[] = {
        // With a limit of 1 the engine plays the first move of its initial ordering at once.
        {{"sd 1"}, 0},           {{"sd 2"}, 2},           {{"sd 3"}, 3},         {{"sd 4", "xsd 2"}, 4},
        {{"sd 4", "resd 2"}, 4}, {{"sd 4", "  sd 2"}, 2}, {{"sd 3", "sd x"}, 3},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.input));
        engine_t e;
        e.start_xboard();
        e.send("new");
        e.send("st 30");
        for (const std::string& l : c.input) e.send(l);
        EXPECT_EQ(e.sync(), lines_t{});
        e.send("go");
        tracker_t tracker;
        lines_t seen;
        take_engine_move(e, tracker, &seen);
        std::vector<thinking_t> lines = thinking_of(seen);
        int deepest = 0;
        for (size_t i = 0; i < lines.size(); i++) {
            EXPECT_EQ(lines[i].depth, static_cast<int>(i) + 2) << joined(seen);
            deepest = lines[i].depth;
        }
        EXPECT_EQ(deepest, c.depth) << joined(seen);
    }
}

TEST(ProtocolSettings, NewForgetsTheDepthLimit)
{
    engine_t e;
    e.start_xboard();
    e.send("st 30");  // kept by "new"
    e.send("sd 2");
    e.send("new");
    e.send("maxnodes 3000");  // ends the search instead of the depth limit
    e.send("go");
    tracker_t tracker;
    lines_t seen;
    take_engine_move(e, tracker, &seen);
    std::vector<thinking_t> lines = thinking_of(seen);
    ASSERT_FALSE(lines.empty());
    EXPECT_GT(lines.back().depth, 2) << joined(seen);
}

TEST(ProtocolSettings, ClockCommandsKeepTheEnginePlaying)
{
    // The clock fields cannot be read from outside without timing the engine; these lines
    // must at least put it in a mode in which it still answers with a legal move.
    const lines_t cases[] = {
        {"time 150"},
        {"time 20"},
        {"time 15"},
        {"time 9"},
        {"time 0"},
        {"time -50"},
        {"time"},
        {"level 40 5 0"},
        {"level 40 0:30 0"},
        {"level 0 2 12"},
        {"level 40 5 0", "time 29980", "otim 30000"},
        {"level"},
        {"level 40"},
        {"st 1"},
        {"maxnodes 500"},
        {"st 2", "nps 1000"},
    };
    for (const lines_t& input : cases) {
        SCOPED_TRACE(joined(input));
        engine_t e;
        e.start_xboard();
        e.send("new");
        for (const std::string& l : input) e.send(l);
        EXPECT_EQ(e.sync(), lines_t{});
        e.send("sd 3");
        e.send("go");
        tracker_t tracker;
        take_engine_move(e, tracker);
        EXPECT_EQ(without_thinking(e.sync()), lines_t{});
    }
}

// "st" takes seconds with decimals: with "nps" the search may make rate x seconds moves. The
// budgets are below the cost of the first iteration, so the budget stops the search in the
// think's first line, which shows the count (a later stop may repeat the line before it,
// and a repeat is not shown).
TEST(ProtocolSettings, DecimalSecondsPerMoveSetTheBudgetOfNps)
{
    struct case_t {
        lines_t input;
        long long budget;
    };
    const case_t cases[] = {
        {{"nps 10", "st 0.5"}, 5},
        {{"st 1.25", "nps 10"}, 12},
        {{"st 2", "nps 10"}, 20},
        {{"st 2", "st 1e9", "nps 10"}, 10},  // the number ends before the exponent
        {{"st 2", "st -1", "nps 10"}, 20},   // out of range: the time stays
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.input));
        engine_t e;
        e.start_xboard();
        e.send("new");
        for (const std::string& l : c.input) e.send(l);
        e.send("go");
        tracker_t tracker;
        lines_t seen;
        take_engine_move(e, tracker, &seen);
        long long most = 0;
        for (const std::string& l : seen) {
            int depth, score;
            long long cs, searched;
            if (std::sscanf(l.c_str(), "%d %d %lld %lld", &depth, &score, &cs, &searched) == 4 && searched > most)
                most = searched;
        }
        // The stop test runs at the next node, so a move or two more may be counted.
        EXPECT_GE(most, c.budget) << joined(seen);
        EXPECT_LE(most, c.budget + 2) << joined(seen);
    }
}

TEST(ProtocolSettings, NpsWithoutFixedTimeWarnsBeforeEachMove)
{
    const std::string warning = "telluser Warning: specifying NPS without fixed time per move is not implemented";
    struct case_t {
        lines_t input;
        bool warns;
    };
    const case_t cases[] = {
        {{"new", "nps 1000"}, true},
        {{"new", "st 2", "nps 1000"}, false},
        {{"nps 1000", "new"}, false},  // "new" forgets the rate
        {{"new"}, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.input));
        engine_t e;
        e.start_xboard();
        for (const std::string& l : c.input) e.send(l);
        e.send("sd 3");
        e.send("go");
        tracker_t tracker;
        lines_t seen;
        take_engine_move(e, tracker, &seen);
        lines_t expected = c.warns ? lines_t{warning, seen.back()} : lines_t{seen.back()};
        EXPECT_EQ(without_thinking(seen), expected);
        if (c.warns) {
            EXPECT_EQ(seen.front(), warning);  // before the thinking lines
            // And again before the engine's next move.
            std::string reply = other_legal_move(tracker, "");
            ASSERT_TRUE(tracker.play(reply));
            e.send(reply);
            take_engine_move(e, tracker, &seen);
            EXPECT_EQ(seen.front(), warning);
        }
    }
}

// ---------------------------------------------------------------------------
// Queries

TEST(ProtocolQueries, PingIsAnsweredWithTheRestOfTheLine)
{
    struct case_t {
        const char* line;
        const char* reply;
    };
    const case_t cases[] = {
        {"ping 7", "pong 7"},      {"ping", "pong "},        {"ping 1 2 3", "pong 1 2 3"},
        {"   ping 42", "pong 42"}, {"ping 8 \t ", "pong 8"},
    };
    for (bool with_game : {false, true}) {
        engine_t e;
        e.start_xboard();
        if (with_game) e.send("new");
        for (const case_t& c : cases) {
            SCOPED_TRACE(c.line);
            e.send(c.line);
            EXPECT_EQ(e.line(), c.reply);
        }
    }
}

TEST(ProtocolQueries, HintNamesTheExpectedReplyWhenThereIsOne)
{
    engine_t e;
    e.start_xboard();
    e.send("hint");
    EXPECT_EQ(e.sync(), lines_t{});  // no game
    e.send("new");
    e.send("hint");
    EXPECT_EQ(e.sync(), lines_t{});  // no ponder move yet
    e.send("sd 3");
    e.send("e2e4");
    tracker_t tracker;
    ASSERT_TRUE(tracker.play("e2e4"));
    lines_t seen;
    take_engine_move(e, tracker, &seen);
    std::vector<thinking_t> lines = thinking_of(seen);
    ASSERT_FALSE(lines.empty());
    const lines_t& pv = lines.back().pv;
    e.send("hint");
    lines_t reply = e.sync();
    if (pv.size() >= 2) {
        ASSERT_EQ(reply.size(), 1u) << joined(reply);
        EXPECT_EQ(reply[0].compare(0, 6, "Hint: "), 0) << reply[0];
        EXPECT_EQ(trimmed(reply[0].substr(6)), pv[1]);
    } else {
        EXPECT_EQ(reply, lines_t{});
    }
    e.send("force");
    e.send(std::string("setboard ") + start_fen);
    e.send("hint");
    EXPECT_EQ(e.sync(), lines_t{});  // a new position forgets the expected reply
}

TEST(ProtocolQueries, MovesListsTheMovesOfTheCurrentPosition)
{
    engine_t e;
    e.start_xboard();
    e.send("moves");
    EXPECT_EQ(e.sync(), lines_t{""});  // no game: only the line end

    e.send("new");
    e.send("moves");
    lines_t reply = e.sync();
    ASSERT_EQ(reply.size(), 2u) << joined(reply);
    EXPECT_EQ(reply[0], "20 moves");
    const std::set<std::string> start_moves = {"Nb1-a3", "Nb1-c3", "Ng1-f3", "Ng1-h3", "a2-a3", "a2-a4", "b2-b3",
                                               "b2-b4",  "c2-c3",  "c2-c4",  "d2-d3",  "d2-d4", "e2-e3", "e2-e4",
                                               "f2-f3",  "f2-f4",  "g2-g3",  "g2-g4",  "h2-h3", "h2-h4"};
    EXPECT_EQ(words_of(reply[1]), start_moves);
    EXPECT_EQ(reply[1].back(), ' ');  // every move text is followed by a blank

    // In check only the evasions are listed.
    e.send("force");
    e.send("setboard 4k3/8/8/8/8/8/8/4K2r w - - 0 1");
    e.send("moves");
    reply = e.sync();
    ASSERT_EQ(reply.size(), 2u) << joined(reply);
    EXPECT_EQ(reply[0], "3 moves");
    EXPECT_EQ(words_of(reply[1]), (std::set<std::string>{"Ke1-d2", "Ke1-e2", "Ke1-f2"}));

    // The list follows every command that changes the position.
    e.send("variant spartan");
    e.send("force");
    e.send("e2e4");
    e.send("moves");
    tracker_t spartan(new_spartan_game);
    ASSERT_TRUE(spartan.play("e2e4"));
    reply = e.sync();
    EXPECT_EQ(reply, spartan.moves_listing());
    EXPECT_EQ(reply[0], "32 moves");
}

TEST(ProtocolQueries, LiftHighlightsTheTargetSquares)
{
    struct case_t {
        lines_t setup;
        const char* line;
        const char* reply;  // "" = no reply
    };
    const case_t cases[] = {
        {{}, "lift e2", ""},  // no game
        {{"new"}, "lift e2", "highlight 8/8/8/8/4Y3/4Y3/8/8"},
        {{"new"}, "lift g1", "highlight 8/8/8/8/8/5Y1Y/8/8"},
        {{"new"}, "lift e4e2", "highlight 8/8/8/8/4Y3/4Y3/8/8"},  // the first square in board order
        {{"new"}, "lift e7", "highlight 8/8/8/8/8/8/8/8"},        // not the side to move
        {{"new"}, "lift e4", "highlight 8/8/8/8/8/8/8/8"},
        {{"new"}, "lift z9", ""},
        {{"new"}, "lift", ""},
        {{"new", "force", "e2e4"}, "lift e7", "highlight 8/8/4Y3/4Y3/8/8/8/8"},
        {{"force", "setboard 4k3/8/8/8/8/3p4/4P3/4K3 w - - 0 1"}, "lift e2", "highlight 8/8/8/8/4Y3/3RY3/8/8"},
        {{"variant spartan"}, "lift e2", "highlight 8/8/8/8/4Y3/4Y3/8/8"},
        {{"variant spartan", "force", "e2e4"}, "lift e7", "highlight 8/8/3Y1Y2/2Y3Y1/8/8/8/8"},
        {{"variant spartan", "force", "setboard 4k3/4h3/4P3/8/8/8/8/4K3 b - - 0 1"},
         "lift e7",
         "highlight 8/8/3YRY2/2Y3Y1/8/8/8/8"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.setup) + c.line);
        engine_t e;
        e.start_xboard();
        for (const std::string& l : c.setup) e.send(l);
        e.send(c.line);
        lines_t expected = *c.reply ? lines_t{c.reply} : lines_t{};
        EXPECT_EQ(e.sync(), expected);
    }
}

TEST(ProtocolQueries, EvalPrintsOneNumberWhenThereIsAGame)
{
    engine_t e;
    e.start_xboard();
    e.send("eval");
    EXPECT_EQ(e.sync(), lines_t{});
    for (const char* fen : {start_fen, "4k3/8/8/8/8/8/8/QQQQK3 w - - 0 1", "qqqqk3/8/8/8/8/8/8/4K3 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        e.send("force");
        e.send(std::string("setboard ") + fen);
        e.send("eval");
        lines_t reply = e.sync();
        ASSERT_EQ(reply.size(), 1u) << joined(reply);
        int score = 0, used = 0;
        EXPECT_EQ(std::sscanf(reply[0].c_str(), "%d%n", &score, &used), 1) << reply[0];
        EXPECT_EQ(static_cast<size_t>(used), reply[0].size()) << reply[0];
        if (fen[0] == '4') {
            EXPECT_GT(score, 0);  // four queens up, from the side to move's point of view
        } else if (fen[0] == 'q') {
            EXPECT_LT(score, 0);
        }
    }
}

TEST(ProtocolQueries, CommandsWithoutARepliesStayQuiet)
{
    engine_t e;
    e.start_xboard();
    e.send("new");
    for (const char* line : {"?",
                             "computer",
                             "random",
                             "easy",
                             "hard",
                             "ponder on",
                             "ponder off",
                             "put e4",
                             "otim 100",
                             "time 100",
                             "result 1-0 {White mates}",
                             "result 0-1 {White loses on time}",
                             "option Ponder=1",
                             "rejected usermove",
                             "nopost",
                             "post",
                             "st 5",
                             "sd 4",
                             "level 40 5 0",
                             "maxnodes 100",
                             "nps 1000",
                             "prompt off",
                             "undo",
                             "remove"}) {
        SCOPED_TRACE(line);
        e.send(line);
        EXPECT_EQ(e.sync(), lines_t{});
    }
    e.send("moves");
    tracker_t tracker;
    EXPECT_EQ(e.sync(), tracker.moves_listing());
}

TEST(ProtocolQueries, ReadfenAndReadepdTakeTheFirstLineOfAFile)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("tarnwick-protocol-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    const std::string fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    {
        std::ofstream out(path, std::ios::binary);
        out << fen << "\n8/8/8/8/8/8/8/8 w - - 0 1\n";
        ASSERT_TRUE(out.good());
    }
    struct case_t {
        lines_t input;  // after "force"
        const char* prompt;
        bool read;  // the file's position is on the board
    };
    const std::string file = path.string();
    const case_t cases[] = {
        {{"readfen " + file}, "#[Chess] 0b>", true},  // creates the game
        {{"readepd " + file}, "#[Chess] 0b>", true},
        {{"new", "force", "e2e4", "e7e5", "readfen " + file}, "#[Chess] 0b>", true},
        {{"variant spartan", "force", "readepd " + file}, "#[Spartan chess] 0b>", true},
        {{"new", "force", "readfen " + file + ".missing"}, "#[Chess] 0w>", false},
        {{"readfen " + file + ".missing"}, "#[-]>", false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.input));
        engine_t e;
        e.start_xboard();
        e.send("force");
        for (const std::string& l : c.input) e.send(l);
        EXPECT_EQ(e.sync(), lines_t{});
        EXPECT_EQ(e.prompt_now(), c.prompt);
        if (c.read) {
            e.send("moves");
            tracker_t tracker(
                std::string(c.prompt).find("Spartan") != std::string::npos ? new_spartan_game : new_chess_game,
                fen.c_str());
            EXPECT_EQ(e.sync(), tracker.moves_listing());
        }
    }
    std::filesystem::remove(path);
}

// ---------------------------------------------------------------------------
// Move input

TEST(ProtocolMoveInput, MoveTextIsPlayedOrRejected)
{
    const char* const promotion_fen = "4k3/P7/8/8/8/8/8/4K3 w - - 0 1";
    const char* const castling_fen = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";
    enum answer_e { PLAYED, ILLEGAL, UNKNOWN, QUIET };
    struct case_t {
        lines_t setup;  // followed by "force"
        const char* text;
        answer_e answer;  // ILLEGAL: "Illegal move: TEXT"; UNKNOWN: "Error (unknown command): WORD"
        bool listing;     // the generated moves are listed on standard error
        const char* prompt;
    };
    const case_t cases[] = {
        {{"new"}, "e2e4", PLAYED, false, "#[Chess] 1b>"},
        {{"new"}, "  e2e4", PLAYED, false, "#[Chess] 1b>"},
        {{"new"}, "e2e5", ILLEGAL, true, "#[Chess] 0w>"},
        {{"new"}, "e2", UNKNOWN, false, "#[Chess] 0w>"},
        {{"new"}, "e2e9", UNKNOWN, false, "#[Chess] 0w>"},
        {{"new"}, "e2e4x", ILLEGAL, false, "#[Chess] 0w>"},
        {{"new"}, "e2e4q", ILLEGAL, false, "#[Chess] 0w>"},
        {{"new"}, "e2e4xy", UNKNOWN, false, "#[Chess] 0w>"},
        {{"new"}, "help", UNKNOWN, false, "#[Chess] 0w>"},
        {{"new"}, "exit", QUIET, false, "#[Chess] 0w>"},
        {{"new"}, "bk", QUIET, false, "#[Chess] 0w>"},
        {{"new"}, ".", QUIET, false, "#[Chess] 0w>"},
        {{"new"}, "hover e4", QUIET, false, "#[Chess] 0w>"},
        {{"new"}, "O-O", ILLEGAL, true, "#[Chess] 0w>"},
        {{"new"}, "N@e4", ILLEGAL, true, "#[Chess] 0w>"},
        {{"new"}, "usermove e2e4", PLAYED, false, "#[Chess] 1b>"},
        {{"new"}, "usermove e2e5", ILLEGAL, true, "#[Chess] 0w>"},
        {{std::string("setboard ") + promotion_fen}, "a7a8q", PLAYED, false, "#[Chess] 1b+>"},
        {{std::string("setboard ") + promotion_fen}, "a7a8Q", PLAYED, false, "#[Chess] 1b+>"},
        {{std::string("setboard ") + promotion_fen}, "a7a8n", PLAYED, false, "#[Chess] 1b>"},
        {{std::string("setboard ") + promotion_fen}, "a7a8", ILLEGAL, false, "#[Chess] 0w>"},
        {{std::string("setboard ") + promotion_fen}, "a7a8k", ILLEGAL, false, "#[Chess] 0w>"},
        {{std::string("setboard ") + castling_fen}, "e1g1", PLAYED, false, "#[Chess] 1b>"},
        {{std::string("setboard ") + castling_fen}, "O-O", PLAYED, false, "#[Chess] 1b>"},
        {{std::string("setboard ") + castling_fen}, "O-O-O", ILLEGAL, true, "#[Chess] 0w>"},
        {{"variant spartan", "force", "e2e4"}, "e7d6", PLAYED, false, "#[Spartan chess] 2w>"},
        {{"variant spartan", "force", "e2e4"}, "e7e6", ILLEGAL, true, "#[Spartan chess] 1b>"},
        {{"variant seirawan"}, "b1c3h", PLAYED, false, "#[Seirawan chess] 1b>"},
        {{"variant seirawan"}, "g1f3e", PLAYED, false, "#[Seirawan chess] 1b>"},
        {{"variant seirawan"}, "b1c3x", ILLEGAL, false, "#[Seirawan chess] 0w>"},
        // A move that leaves the mover's royal piece in check, in every variant.
        {{"setboard 4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1"}, "e2c3", ILLEGAL, true, "#[Chess] 0w>"},
        {{"variant spartan", "force", "setboard k6k/8/8/8/8/8/8/R5RK b - - 0 1"}, "h8g8", ILLEGAL, true,
         "#[Spartan chess] 0b>"},
        {{"variant spartan", "force", "setboard k6k/8/8/8/8/8/8/R5RK b - - 0 1"}, "h8h7", PLAYED, false,
         "#[Spartan chess] 1w>"},
        {{"variant seirawan", "force", "setboard 4k3/5r2/8/8/8/8/8/4K3[H] w E - 0 1"}, "e1f1h", ILLEGAL, true,
         "#[Seirawan chess] 0w>"},
        {{"variant berolina", "force", "setboard 3k4/4r3/8/8/8/8/4P3/4K3 w - - 0 1"}, "e2d3", ILLEGAL, true,
         "#[Berolina chess] 0w>"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.setup) + c.text);
        engine_t e;
        e.start_xboard();
        lines_t announced;  // what choosing the variant sends (Berolina's pawn)
        for (const std::string& l : c.setup) {
            e.send(l);
            if (l.rfind("variant ", 0) == 0) announced = variant_replies(l.substr(8));
        }
        e.send("force");
        EXPECT_EQ(e.sync(), announced);
        e.take_stderr();
        e.send(c.text);
        const std::string text = trimmed(c.text);
        lines_t expected;
        if (c.answer == ILLEGAL)
            expected = {"Illegal move: " + (begins_with(text, "usermove ") ? text.substr(9) : text)};
        if (c.answer == UNKNOWN) expected = {"Error (unknown command): " + text.substr(0, text.find(' '))};
        EXPECT_EQ(e.sync(), expected);
        std::string err = e.take_stderr();
        if (c.listing) {
            EXPECT_EQ(err.compare(0, 15, "# Legal moves: "), 0) << shorten(err);
            EXPECT_EQ(err.back(), '\n');
        } else {
            EXPECT_EQ(err, "");
        }
        EXPECT_EQ(e.prompt_now(), c.prompt);
    }
}

TEST(ProtocolMoveInput, RejectedMoveListsTheGeneratedMovesOnStandardError)
{
    engine_t e;
    e.start_xboard();
    e.send("new");
    e.send("e2e5");
    EXPECT_EQ(e.sync(), lines_t{"Illegal move: e2e5"});
    tracker_t tracker;
    lines_t listing = tracker.moves_listing();
    EXPECT_EQ(e.take_stderr(), "# Legal moves: " + listing[1] + "\n");
}

TEST(ProtocolMoveInput, WithoutAGameEveryOtherLineIsAnIllegalMove)
{
    struct case_t {
        const char* line;
        lines_t reply;
    };
    const case_t cases[] = {
        {"e2e4", {"Illegal move: e2e4"}},
        {"", {"Illegal move: "}},
        {"hello world", {"Error (unknown command): hello"}},
        {"exit", {}},
        // Commands that need a game do nothing.
        {"undo", {}},
        {"remove", {}},
        {"go", {}},
        {"st 5", {}},
        {"time 100", {}},
        {"otim 100", {}},
        {"nps 5", {}},
        {"maxnodes 9", {}},
        {"level 40 5 0", {}},
        {"board", {}},
        {"eval", {}},
        {"hint", {}},
        {"analyze", {}},
        {"force", {}},
        {"lift e2", {}},
        {"memory 16", {}},
        {"readfen /nonexistent/file.fen", {}},
        {"moves", {""}},
    };
    engine_t e;
    e.start_xboard();
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.line);
        e.send(c.line);
        EXPECT_EQ(e.sync(), c.reply);
    }
    EXPECT_EQ(e.prompt_now(), "#[-]>");
    EXPECT_EQ(e.take_stderr(), "");
}

// ---------------------------------------------------------------------------
// Playing a game

TEST(ProtocolGame, EngineAnswersEveryMoveWithALegalMove)
{
    engine_t e;
    e.start_xboard();
    e.send("new");
    e.send("sd 3");
    tracker_t tracker;
    const lines_t preferred = {"e2e4", "d2d4", "g1f3", "b1c3", "f1c4", "c2c3", "d1e2", "a2a3", "h2h3", "b2b3"};
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE(round);
        lines_t legal = tracker.legal_moves();
        ASSERT_FALSE(legal.empty());
        std::string mine = legal[0];
        for (const std::string& p : preferred)
            if (std::find(legal.begin(), legal.end(), p) != legal.end()) {
                mine = p;
                break;
            }
        ASSERT_TRUE(tracker.play(mine));
        e.send(mine);
        lines_t reply = e.until([](const std::string& l) { return is_move_line(l) || is_claim(l); }, "a move");
        if (is_claim(reply.back())) break;  // a finished game ends the test early
        std::string move = move_of(reply.back());
        ASSERT_FALSE(move.empty()) << reply.back();
        for (const thinking_t& t : thinking_of(reply)) {
            ASSERT_FALSE(t.pv.empty());
            EXPECT_FALSE(tracker.coordinates_of_text(t.pv[0]).empty()) << "thinking line starts with " << t.pv[0];
        }
        ASSERT_TRUE(tracker.play(move)) << "illegal engine move " << move;
        EXPECT_EQ(without_thinking(reply).size(), 1u) << joined(reply);
        if (tracker.legal_moves().empty()) {
            // The engine's move ended the game: its result line comes after the move.
            e.until([](const std::string& l) { return is_claim(l); }, "the result");
            break;
        }
    }
    e.send("moves");
    EXPECT_EQ(e.sync(), tracker.moves_listing());
}

TEST(ProtocolGame, EngineSendsPromotionsWithTheLowerCaseLetter)
{
    struct case_t {
        const char* variant;
        const char* fen;
        std::set<std::string> moves;  // any of these
    };
    const case_t cases[] = {
        {"normal", "7k/P7/8/8/8/8/8/K7 w - - 0 1", {"a7a8q"}},
        {"normal", "k7/8/8/8/8/8/p7/7K b - - 0 1", {"a2a1q"}},
        {"spartan",
         "k7/8/8/8/8/8/1h6/7K b - - 0 1",
         {"b2a1l", "b2a1c", "b2a1g", "b2a1w", "b2a1k", "b2c1l", "b2c1c", "b2c1g", "b2c1w", "b2c1k"}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.fen);
        engine_t e;
        e.start_xboard();
        e.send(std::string("variant ") + c.variant);
        e.send("force");
        e.send(std::string("setboard ") + c.fen);
        e.send("sd 4");
        e.send("go");
        tracker_t tracker(std::string(c.variant) == "spartan" ? new_spartan_game : new_chess_game, c.fen);
        std::string move = take_engine_move(e, tracker);
        EXPECT_EQ(c.moves.count(move), 1u) << move;
    }
}

// setboard reads the Seirawan forms other programs write: the holdings after an eighth slash
// and the gating rights as file letters; the position is the one they mean.
TEST(ProtocolGame, SetboardReadsTheSeirawanFormsOfOtherPrograms)
{
    const char* const forms[] = {
        "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKBHR/Eeh b KQHFEDCBAkqhgfedcba - 1 1",
        "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKBHR[Eeh] b KQBCDFkqbcdfg - 1 1",
    };
    for (const char* fen : forms) {
        SCOPED_TRACE(fen);
        engine_t e;
        e.start_xboard();
        e.send("variant seirawan");
        e.send("force");
        e.send(std::string("setboard ") + fen);
        tracker_t tracker(new_seirawan_game, fen);
        e.send("moves");
        EXPECT_EQ(e.sync(), tracker.moves_listing());
        EXPECT_EQ(tracker.legal_moves().size(), 28u);  // 20 moves, 8 of them gating either piece
        e.send("sd 3");
        e.send("go");
        take_engine_move(e, tracker);
    }
}

// Against an engine ("computer" since the last "new") the engine does not castle gating on the
// rook's square, which an interface may relay garbled; gating on the king's square stays, and
// against a person nothing changes.
TEST(ProtocolGame, AgainstAnEngineNoCastlingGatesOnTheRookSquare)
{
    // O-O gating the Elephant on h1 mates (its knight jump checks g3); so does O-O with the
    // Elephant on e1 in the second position (its jump checks f3), and only those moves.
    const std::string rook_square_mate = "setboard 8/8/8/8/8/6k1/8/3BK2R[E] w K - 0 1";
    const std::string king_square_mate = "setboard 8/8/7N/8/8/5k2/7B/4K2R[E] w K - 0 1";
    struct case_t {
        lines_t input;  // after "variant seirawan"
        const char* move;
        bool played;  // the engine plays move; otherwise any other move
    };
    const case_t cases[] = {
        {{"force", rook_square_mate}, "h1e1e", true},
        {{"computer", "force", rook_square_mate}, "h1e1e", false},
        {{"force", rook_square_mate, "computer"}, "h1e1e", false},
        {{"computer", "new", "variant seirawan", "force", rook_square_mate}, "h1e1e", true},
        {{"computer", "variant seirawan", "force", rook_square_mate}, "h1e1e", false},
        {{"force", king_square_mate}, "e1g1e", true},
        {{"computer", "force", king_square_mate}, "e1g1e", true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.input));
        engine_t e;
        e.start_xboard();
        e.send("variant seirawan");
        for (const std::string& l : c.input) e.send(l);
        e.send("sd 3");
        e.send("go");
        const std::string& fen = c.input.back() == "computer" ? c.input[c.input.size() - 2] : c.input.back();
        tracker_t tracker(new_seirawan_game, fen.c_str() + 9);
        std::string move = take_engine_move(e, tracker);
        EXPECT_EQ(move == c.move, c.played) << move;
    }
}

TEST(ProtocolGame, ClaimsTheResultWhenItIsToMoveInAFinishedGame)
{
    const lines_t knight_dance = {"g1f3", "g8f6", "f3g1", "f6g8"};
    struct case_t {
        lines_t setup;  // after "force"
        const char* claim;
    };
    std::vector<case_t> cases = {
        {{"setboard R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"}, "1-0 {White mates}"},
        {{"setboard 6k1/8/8/8/8/8/5PPP/r5K1 w - - 0 1"}, "0-1 {Black mates}"},
        {{"setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"}, "1/2-1/2 {Stalemate}"},
        {{"setboard 7k/8/8/8/8/8/8/R6K w - - 100 80"}, "1/2-1/2 {Draw by 50 move rule}"},
        {{"variant spartan", "force", "setboard 7k/8/8/8/8/8/8/R6K w - - 100 80"}, "1/2-1/2 {Draw by 50 move rule}"},
        // Mate and stalemate come before the fifty-move rule.
        {{"setboard 7k/6Q1/6K1/8/8/8/8/8 b - - 100 80"}, "1-0 {White mates}"},
        {{"setboard 7k/5Q2/6K1/8/8/8/8/8 b - - 100 80"}, "1/2-1/2 {Stalemate}"},
        {{"new", "force"}, "1/2-1/2 {Draw by repetition rule}"},
    };
    // The start position stands for the third time after two rounds of the dance.
    for (int i = 0; i < 2; i++)
        cases.back().setup.insert(cases.back().setup.end(), knight_dance.begin(), knight_dance.end());
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.setup));
        engine_t e;
        e.start_xboard();
        e.send("force");
        for (const std::string& l : c.setup) e.send(l);
        e.send("sd 3");
        EXPECT_EQ(e.sync(), lines_t{});
        e.send("go");
        EXPECT_EQ(e.line(), c.claim);
        // Every later line gives the engine its turn again, and the claim is repeated.
        e.send("ping 77");
        EXPECT_EQ(e.line(), "pong 77");
        EXPECT_EQ(e.line(), c.claim);
    }
}

TEST(ProtocolGame, PlaysOnWhenTheGameIsNotYetOver)
{
    const lines_t knight_dance = {"g1f3", "g8f6", "f3g1", "f6g8"};
    struct case_t {
        lines_t setup;
        const char* fen;
    };
    const char* const castling_fen = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    std::vector<case_t> cases = {
        {{"setboard 7k/8/8/8/8/8/8/R6K w - - 99 80"}, "7k/8/8/8/8/8/8/R6K w - - 99 80"},
        // The same pieces for the fourth time, but the castling rights of the first two
        // occurrences are gone: the position itself stands only twice.
        {{std::string("setboard ") + castling_fen, "h1g1", "h8g8", "g1h1", "g8h8", "a1b1", "a8b8", "b1a1", "b8a8",
          "e1f1", "e8f8", "f1e1", "f8e8"},
         "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w - - 12 7"},
        {{"new", "force"}, start_fen},  // the start position stands for the second time only
    };
    cases.back().setup.insert(cases.back().setup.end(), knight_dance.begin(), knight_dance.end());
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.setup));
        engine_t e;
        e.start_xboard();
        e.send("force");
        for (const std::string& l : c.setup) e.send(l);
        e.send("sd 3");
        e.send("go");
        tracker_t tracker(new_chess_game, c.fen);
        take_engine_move(e, tracker);
    }
}

// The result follows the engine's own mating move at once, so that an interface that does
// not adjudicate ends the game; a move that leaves the opponent a reply claims nothing.
TEST(ProtocolGame, ClaimsTheResultRightAfterItsOwnMatingMove)
{
    engine_t e;
    e.start_xboard();
    e.send("force");
    e.send("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    e.send("sd 3");
    e.send("go");
    lines_t seen = e.until(is_move_line, "the mating move");
    EXPECT_EQ(seen.back(), "move a1a8 ");
    std::vector<thinking_t> lines = thinking_of(seen);
    ASSERT_FALSE(lines.empty());
    EXPECT_GT(lines.back().score, 15000);  // a mate score
    EXPECT_EQ(without_thinking(e.sync()), lines_t{"1-0 {White mates}"});
    e.send("go");  // the engine takes over the mated side: the claim again
    EXPECT_EQ(e.line(), "1-0 {White mates}");

    // Black mates: the claim names Black; a move that leaves a reply claims nothing.
    e.send("new");
    e.send("force");
    e.send("setboard r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1");
    e.send("sd 3");
    e.send("go");
    EXPECT_EQ(e.until(is_move_line, "the mating move").back(), "move a8a1 ");
    EXPECT_EQ(without_thinking(e.sync()), lines_t{"0-1 {Black mates}"});
    e.send("force");
    e.send("setboard 7k/8/8/8/8/8/5PPP/6K1 w - - 0 1");
    e.send("go");
    e.until(is_move_line, "a move");
    EXPECT_EQ(without_thinking(e.sync()), lines_t{});
}

// ---------------------------------------------------------------------------
// Commands while the engine thinks on its own move

// Starts a search from the start position that only a command can end soon.
void start_long_search(engine_t& e)
{
    e.start_xboard();
    e.send("new");
    e.send("st 1000");
    e.send("go");
    e.until(is_thinking, "the first thinking line");
}

TEST(ProtocolThinking, MoveNowPlaysTheBestMoveFoundSoFar)
{
    engine_t e;
    start_long_search(e);
    e.send("?");
    tracker_t tracker;
    lines_t seen;
    std::string move = take_engine_move(e, tracker, &seen);
    std::vector<thinking_t> lines = thinking_of(seen);
    if (!lines.empty()) {
        tracker_t start;
        EXPECT_EQ(start.coordinates_of_text(lines.back().pv[0]), move);
    }
    EXPECT_EQ(without_thinking(e.sync()), lines_t{});
}

// What a line sent while the engine thinks on its own move does.
enum class during_think_e {
    abandons,   // the search stops and sends nothing more; then the line is served
    moves_now,  // the search stops and its move is sent; then the line is served
    kept,       // the search goes on; the line is served right after the move
    at_once,    // served while the search goes on
};

struct think_line_case_t {
    const char* note;
    const char* line;
    during_think_e effect;
    lines_t replies;            // the engine's replies to the line
    const char* fen_after;      // abandons: the position then ("" = the start, null = the game so far)
    bool engine_plays = true;   // afterwards the engine answers the interface's moves
    bool interface_move = false;  // the line is a move of the interface, played after the engine's
    bool thinking = true;         // the next think prints thinking lines
};

void PrintTo(const think_line_case_t& c, std::ostream* os) { *os << c.note; }

class LineDuringThinkTest : public ::testing::TestWithParam<think_line_case_t> {};

bool has_illegal_move(const lines_t& lines)
{
    for (const std::string& l : lines)
        if (begins_with(l, "Illegal move")) return true;
    return false;
}

// Each line 0.3 s into a six-second think of the engine (Black, after e2e4). Afterwards the
// interface plays on as it would, and its board and the engine's must agree.
TEST_P(LineDuringThinkTest, HasItsEffectAndTheBoardsAgree)
{
    using enum during_think_e;
    const think_line_case_t& c = GetParam();
    engine_t e;
    e.start_xboard();
    e.send("new");
    e.send("st 6");
    e.send("e2e4");
    auto tracker = std::make_unique<tracker_t>();
    ASSERT_TRUE(tracker->play("e2e4"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    e.send(c.line);
    lines_t before, after, all;  // the engine's lines before its move (or the stop) and after
    if (c.effect == abandons) {
        before = e.sync();
        for (const std::string& l : before) EXPECT_FALSE(is_move_line(l)) << "a move of the abandoned search: " << l;
        if (c.fen_after) tracker = std::make_unique<tracker_t>(new_chess_game, *c.fen_after ? c.fen_after : nullptr);
    } else {
        if (c.effect != moves_now) e.send("?");
        take_engine_move(e, *tracker, &before);
        before.pop_back();
        if (c.interface_move) {
            ASSERT_TRUE(tracker->play(trimmed(std::string(c.line)).substr(std::string(c.line).rfind(' ') + 1)));
            e.send("?");
            lines_t second;
            take_engine_move(e, *tracker, &second);
            all.insert(all.end(), second.begin(), second.end());
        }
        after = without_thinking(e.sync());
    }
    all.insert(all.end(), before.begin(), before.end());
    all.insert(all.end(), after.begin(), after.end());
    lines_t replies = c.effect == at_once ? without_thinking(before) : c.effect == abandons ? lines_t{} : after;
    lines_t quiet = c.effect == at_once ? after : without_thinking(before);
    if (c.effect != abandons) {
        EXPECT_EQ(replies, c.replies);
        EXPECT_EQ(quiet, lines_t{});
    } else {
        EXPECT_EQ(without_thinking(before), c.replies);
    }
    e.send("moves");
    EXPECT_EQ(without_thinking(e.sync()), tracker->moves_listing());

    // The interface's next move is taken, and the engine answers it while it plays.
    std::string mine = tracker->legal_moves().at(0);
    ASSERT_TRUE(tracker->play(mine));
    e.send(mine);
    if (c.engine_plays) {
        e.send("?");
        lines_t seen;
        take_engine_move(e, *tracker, &seen);
        EXPECT_EQ(!thinking_of(seen).empty(), c.thinking) << joined(seen);
        all.insert(all.end(), seen.begin(), seen.end());
    }
    lines_t rest = e.sync();
    all.insert(all.end(), rest.begin(), rest.end());
    EXPECT_FALSE(has_illegal_move(all)) << joined(all);
    e.send("moves");
    EXPECT_EQ(without_thinking(e.sync()), tracker->moves_listing());
}

const char* const rook_ending_fen = "4k3/8/8/8/8/8/8/4K2R w K - 0 1";

using enum during_think_e;
const think_line_case_t think_line_cases[] = {
    {"force", "force", abandons, {}, nullptr, false},
    {"new", "new", abandons, {}, ""},
    {"result", "result 1-0 {Black resigns}", abandons, {}, nullptr, false},
    {"setboard", "setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1", abandons, {}, rook_ending_fen},
    {"undo", "undo", abandons, {}, ""},
    {"remove", "remove", abandons, {}, ""},
    {"variant", "variant normal", abandons, {}, ""},
    {"move_now", "?", moves_now, {}, nullptr},
    {"exit", "exit", moves_now, {}, nullptr},
    {"edit", "edit", moves_now, {"Error (unknown command): edit"}, nullptr},
    {"move", "d2d4", moves_now, {}, nullptr, true, true},
    {"usermove", "usermove d2d4", moves_now, {}, nullptr, true, true},
    {"ping", "ping 7", kept, {"pong 7"}, nullptr},
    {"time", "time 6000", kept, {}, nullptr},
    {"otim", "otim 6000", kept, {}, nullptr},
    {"level", "level 40 5 0", kept, {}, nullptr},
    {"st", "st 1", kept, {}, nullptr},
    {"sd", "sd 2", kept, {}, nullptr},
    {"memory", "memory 1", kept, {}, nullptr},
    {"bk", "bk", kept, {}, nullptr},
    {"unknown", "help me", kept, {"Error (unknown command): help"}, nullptr},
    {"lift", "lift e7", at_once, {"highlight 8/8/4Y3/4Y3/8/8/8/8"}, nullptr},
    {"put", "put e5", at_once, {}, nullptr},
    {"hover", "hover e5", at_once, {}, nullptr},
    {"random", "random", at_once, {}, nullptr},
    {"easy", "easy", at_once, {}, nullptr},
    {"nopost", "nopost", at_once, {}, nullptr, true, false, false},
};

INSTANTIATE_TEST_SUITE_P(Lines, LineDuringThinkTest, ::testing::ValuesIn(think_line_cases), note_name());

TEST(ProtocolThinking, PingIsAnsweredRightAfterTheMove)
{
    engine_t e;
    start_long_search(e);
    e.send("ping 9");
    e.send("?");
    e.send("ping 10");
    tracker_t tracker;
    lines_t seen;
    take_engine_move(e, tracker, &seen);
    EXPECT_EQ(without_thinking(seen).size(), 1u) << joined(seen);  // the move, no pong before it
    EXPECT_EQ(e.line(), "pong 9");
    EXPECT_EQ(e.line(), "pong 10");
}

TEST(ProtocolThinking, EndOfInputEndsTheThinkWithoutAMove)
{
    for (const char* last : {"", "ping 3"}) {
        SCOPED_TRACE(last);
        engine_t e;
        start_long_search(e);  // a thousand seconds: only the end of input ends it in time
        if (*last) e.send(last);
        e.close_input();
        EXPECT_EQ(e.exit_status(), 0);
        std::istringstream rest(e.rest());
        for (std::string l; std::getline(rest, l);) EXPECT_TRUE(is_thinking(l)) << l;
    }
}

TEST(ProtocolThinking, PauseSuspendsTheThinkUntilResume)
{
    engine_t e;
    e.start_xboard();
    e.send("new");
    e.send("st 1");
    e.send("go");
    e.until(is_thinking, "the first thinking line");
    e.send("pause");
    e.send("ping 3");        // kept while paused: the engine is on move
    e.send("lift e2");       // served in the pause
    EXPECT_EQ(e.until([](const std::string& l) { return !is_thinking(l); }, "the highlight").back(),
              "highlight 8/8/8/8/4Y3/4Y3/8/8");
    // Suspended: no thinking and no move, although its second has passed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    e.send("lift g1");
    EXPECT_EQ(e.line(), "highlight 8/8/8/8/8/5Y1Y/8/8");
    e.send("resume");
    tracker_t tracker;
    lines_t seen;
    take_engine_move(e, tracker, &seen);
    EXPECT_EQ(without_thinking(seen).size(), 1u) << joined(seen);
    EXPECT_EQ(e.line(), "pong 3");
}

TEST(ProtocolThinking, PauseBetweenSearchesHoldsTheNextOne)
{
    engine_t e;
    e.start_xboard();
    e.send("new");
    e.send("sd 3");
    e.send("pause");
    EXPECT_EQ(e.sync(), lines_t{});
    e.send("e2e4");
    EXPECT_EQ(e.sync(), lines_t{}) << "the engine thought while paused";
    e.send("resume");
    tracker_t tracker;
    ASSERT_TRUE(tracker.play("e2e4"));
    take_engine_move(e, tracker);
    e.send("moves");
    EXPECT_EQ(e.sync(), tracker.moves_listing());
}

TEST(ProtocolThinking, QuitEndsTheProgramDuringTheSearch)
{
    engine_t e;
    start_long_search(e);
    e.send("quit");
    EXPECT_EQ(e.exit_status(), 0);
    std::istringstream rest(e.rest());
    for (std::string l; std::getline(rest, l);) EXPECT_TRUE(is_thinking(l)) << l;
}

// ---------------------------------------------------------------------------
// Analysis

// Reads thinking lines until one of at least the given depth, and checks that the lines
// start with a legal move of the tracker's side to move.
thinking_t analysis_line(engine_t& e, const tracker_t& tracker, int min_depth)
{
    for (;;) {
        std::string l = e.line();
        thinking_t t;
        if (!parse_thinking(l, &t)) e.fail("not a thinking line during analysis: " + shorten(l));
        if (t.depth >= min_depth) {
            if (t.pv.empty() || tracker.coordinates_of_text(t.pv[0]).empty())
                e.fail("analysis line without a legal move of the side to move: " + shorten(l));
            return t;
        }
    }
}

// After a command that changed the position during analysis: reads the rest of the old
// search (lines for the old position, and possibly a restart on it for a line read before)
// up to the first line for the new position, which must open a new search (depth 2, or 1
// with a single legal move). When old and now are the same position, the first line of
// depth 2 or less is taken as the new search.
void analysis_restarted(engine_t& e, const tracker_t& old, const tracker_t& now)
{
    for (;;) {
        std::string l = e.line();
        thinking_t t;
        if (!parse_thinking(l, &t) || t.pv.empty()) e.fail("not a thinking line during analysis: " + shorten(l));
        bool for_old = !old.coordinates_of_text(t.pv[0]).empty();
        bool for_now = !now.coordinates_of_text(t.pv[0]).empty();
        if (!for_old && !for_now) e.fail("analysis line without a legal move of the side to move: " + shorten(l));
        if (&old == &now ? t.depth <= 2 : !for_old) {
            if (t.depth > 2) e.fail("the analysis of the new position does not start afresh: " + shorten(l));
            return;
        }
    }
}

// After the line that ends analysis: the analysis driver may serve one more line, so pings
// are sent until one is answered by the command loop.
void leave_analysis(engine_t& e)
{
    for (int attempt = 1; attempt <= 5; attempt++) {
        std::string id = std::to_string(1000 + attempt);
        e.send("ping " + id);
        lines_t lines = e.until(
            [&](const std::string& l) { return l == "pong " + id || l == "Illegal move: ping " + id; }, "a pong");
        if (lines.back() == "pong " + id) return;
    }
    e.fail("analysis did not end");
}

TEST(ProtocolAnalysis, MoveAndUndoRestartTheAnalysis)
{
    engine_t e;
    e.start_xboard();
    e.send("new");
    e.send("analyze");
    tracker_t tracker;
    analysis_line(e, tracker, 3);

    e.send("e2e4");
    tracker_t start;
    ASSERT_TRUE(tracker.play("e2e4"));
    analysis_restarted(e, start, tracker);  // Black's moves now
    analysis_line(e, tracker, 3);

    e.send("undo");
    analysis_restarted(e, tracker, start);
    analysis_line(e, start, 3);

    e.send("undo");  // nothing left to take back
    analysis_restarted(e, start, start);

    e.send("quit");
    EXPECT_EQ(e.exit_status(), 0);
}

TEST(ProtocolAnalysis, StatusBookAndIllegalMovesLeaveThePositionAlone)
{
    // Served without ending the search (it may still restart when the search notices the
    // waiting line first); only the illegal move is answered.
    struct case_t {
        const char* line;
        const char* reply;  // "" = none
    };
    const case_t cases[] = {{".", ""}, {"bk", ""}, {"hint", ""}, {"e2e5", "Illegal move: e2e5"}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.line);
        engine_t e;
        e.start_xboard();
        e.send("new");
        e.send("analyze");
        tracker_t start;
        analysis_line(e, start, 3);
        e.send(c.line);
        if (*c.reply) {
            lines_t seen = e.until([](const std::string& l) { return !is_thinking(l); }, "the reply");
            EXPECT_EQ(seen.back(), c.reply);
        }
        // The analysis goes on for White; a move then restarts it for Black.
        analysis_line(e, start, 1);
        e.send("e2e4");
        tracker_t after(new_chess_game, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
        analysis_restarted(e, start, after);
        e.send("quit");
        EXPECT_EQ(e.exit_status(), 0);
    }
}

TEST(ProtocolAnalysis, SetboardRestartsTheAnalysisOnTheNewPosition)
{
    const char* fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    engine_t e;
    e.start_xboard();
    e.send("new");
    e.send("analyze");
    tracker_t start;
    analysis_line(e, start, 3);
    e.send(std::string("setboard ") + fen);
    tracker_t tracker(new_chess_game, fen);
    analysis_restarted(e, start, tracker);
    analysis_line(e, tracker, 3);
    e.send("quit");
    EXPECT_EQ(e.exit_status(), 0);
}

TEST(ProtocolAnalysis, ExitReturnsToForceModeWithThePositionUnchanged)
{
    // With two lone kings every iteration is tiny, so the line is nearly always read at the
    // end of an iteration rather than by the search's input check.
    for (const char* fen : {start_fen, lone_kings_fen}) {
        SCOPED_TRACE(fen);
        engine_t e;
        e.start_xboard();
        e.send("force");
        e.send(std::string("setboard ") + fen);
        e.send("analyze");
        tracker_t tracker(new_chess_game, fen);
        analysis_line(e, tracker, 3);
        e.send("exit");
        leave_analysis(e);
        e.send("moves");
        EXPECT_EQ(without_thinking(e.sync()), tracker.moves_listing());
        // Force mode: a move is recorded and not answered.
        std::string mine = tracker.legal_moves().at(0);
        ASSERT_TRUE(tracker.play(mine));
        e.send(mine);
        EXPECT_EQ(without_thinking(e.sync()), lines_t{});
        e.send("moves");
        EXPECT_EQ(e.sync(), tracker.moves_listing());
    }
}

TEST(ProtocolAnalysis, NewEndsTheAnalysisAndKeepsTheVariant)
{
    struct case_t {
        const char* variant;
        lines_t setup;  // after "force"
        game_factory_t factory;
        const char* prompt;
    };
    const case_t cases[] = {
        {"normal", {"e2e4"}, new_chess_game, "#[Chess] 0w>"},
        {"spartan", {"e2e4"}, new_spartan_game, "#[Spartan chess] 0w>"},
        {"normal", {std::string("setboard ") + lone_kings_fen}, new_chess_game, "#[Chess] 0w>"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(joined(c.setup));
        engine_t e;
        e.start_xboard();
        e.send(std::string("variant ") + c.variant);
        e.send("force");
        for (const std::string& l : c.setup) e.send(l);
        e.send("analyze");
        e.until(is_thinking, "analysis");
        e.send("new");
        leave_analysis(e);
        tracker_t tracker(c.factory);
        e.send("moves");
        EXPECT_EQ(without_thinking(e.sync()), tracker.moves_listing());
        EXPECT_EQ(e.prompt_now(), c.prompt);
    }
}

TEST(ProtocolAnalysis, QuitAndEndOfInputEndTheProgramWithZero)
{
    for (bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "end of input");
        engine_t e;
        e.start_xboard();
        e.send("new");
        e.send("analyze");
        e.until(is_thinking, "analysis");
        if (quit)
            e.send("quit");
        else
            e.close_input();
        EXPECT_EQ(e.exit_status(), 0);
    }
}

// ---------------------------------------------------------------------------
// Pondering

TEST(ProtocolPonder, ExpectedAndUnexpectedRepliesAreAnsweredWithLegalMoves)
{
    engine_t e;
    e.start_xboard();
    e.send("hard");
    e.send("new");
    e.send("sd 3");
    tracker_t tracker;
    ASSERT_TRUE(tracker.play("e2e4"));
    e.send("e2e4");
    take_engine_move(e, tracker);
    int expected_played = 0, other_played = 0;
    for (int round = 0; round < 8; round++) {
        SCOPED_TRACE(round);
        // The engine ponders now; "hint" tells on which reply.
        e.send("hint");
        lines_t reply = without_thinking(e.sync());
        // The engine's last move ended the game (its claim comes after the move): no more rounds.
        if (!reply.empty() && is_claim(reply[0]))
            break;
        std::string expected;
        if (reply.size() == 1 && reply[0].compare(0, 6, "Hint: ") == 0)
            expected = tracker.coordinates_of_text(reply[0].substr(6));
        else
            EXPECT_EQ(reply, lines_t{});
        // The board is as before the pondering.
        e.send("moves");
        EXPECT_EQ(without_thinking(e.sync()), tracker.moves_listing());
        std::string mine = (round % 2 == 0 && !expected.empty()) ? expected : other_legal_move(tracker, expected);
        if (mine.empty()) break;
        (mine == expected ? expected_played : other_played)++;
        ASSERT_TRUE(tracker.play(mine));
        e.send(mine);
        lines_t seen = e.until([](const std::string& l) { return is_move_line(l) || is_claim(l); }, "a move");
        if (is_claim(seen.back())) break;
        std::string move = move_of(seen.back());
        ASSERT_TRUE(tracker.play(move)) << "illegal engine move " << seen.back();
    }
    EXPECT_GT(expected_played, 0);
    EXPECT_GT(other_played, 0);
    e.send("moves");
    EXPECT_EQ(without_thinking(e.sync()), tracker.moves_listing());
}

// The engine (Black) has answered e2e4 at sd 3 and now ponders. Reads the ponder search's
// lines (each starts with the reply it ponders on) up to one of at least min_depth; returns
// that reply in coordinates and in the lines' text form, and the depth reached.
struct pondering_seen_t {
    std::string reply, text;
    int depth = 0;
};

pondering_seen_t start_pondering(engine_t& e, tracker_t& tracker, int min_depth)
{
    e.start_xboard();
    e.send("hard");
    e.send("new");
    e.send("st 1");
    e.send("sd 3");
    if (!tracker.play("e2e4")) e.fail("e2e4");
    e.send("e2e4");
    take_engine_move(e, tracker);
    e.send("sd 60");  // served at once: the think after a hit searches as deep as the ponder search
    pondering_seen_t seen;
    for (;;) {
        thinking_t t;
        std::string l = e.line();
        if (!parse_thinking(l, &t) || t.pv.empty()) e.fail("not a ponder line: " + l);
        std::string reply = tracker.coordinates_of_text(t.pv[0]);
        if (reply.empty()) e.fail("a ponder line that does not start with a legal reply: " + l);
        if (!seen.reply.empty() && reply != seen.reply) e.fail("the ponder lines start with different replies");
        seen = {reply, t.pv[0], t.depth};
        if (t.depth >= min_depth) return seen;
    }
}

// "hint" while the engine ponders names the reply the ponder search assumes (the search's
// start had cleared the move kept for the hint, so nothing was printed).
TEST(ProtocolPonder, HintDuringThePonderSearchNamesTheReplyItAssumes)
{
    engine_t e;
    tracker_t tracker;
    const pondering_seen_t pondering = start_pondering(e, tracker, 3);
    e.send("hint");
    lines_t reply;
    for (const std::string& l : e.sync())
        if (!is_thinking(l)) reply.push_back(l);
    ASSERT_EQ(reply.size(), 1u) << joined(reply);
    ASSERT_EQ(reply[0].compare(0, 6, "Hint: "), 0) << reply[0];
    EXPECT_EQ(tracker.coordinates_of_text(reply[0].substr(6)), pondering.reply) << reply[0];
}

TEST(ProtocolPonder, ExpectedReplyTurnsThePonderSearchIntoTheThink)
{
    // The expected reply with and without "usermove" (the other forms: TextsThatNameAGivenMove).
    for (int form : {0, 1, 2}) {
        const bool hit = form != 2;
        SCOPED_TRACE(hit ? (form ? "the expected reply after usermove" : "the expected reply") : "another reply");
        engine_t e;
        tracker_t tracker;
        const pondering_seen_t pondering = start_pondering(e, tracker, 5);
        std::string mine = hit ? pondering.reply : other_legal_move(tracker, pondering.reply);
        ASSERT_TRUE(tracker.play(mine));
        // As XBoard sends a move: the clocks first (under "st" the second per move stays).
        e.send("time 6000");
        e.send("otim 6000");
        e.send(form == 1 ? "usermove " + mine : mine);
        lines_t seen = e.until(is_move_line, "the engine's move");
        ASSERT_TRUE(tracker.play(move_of(seen.back()))) << seen.back();
        // Lines of the ponder search still in flight start with the pondered reply. The
        // engine's think goes on from the ponder search's depth after a hit; otherwise it
        // starts afresh at depth 2.
        int first_depth = 0;
        for (const thinking_t& t : thinking_of(seen))
            if (t.pv.at(0) != pondering.text) {
                first_depth = t.depth;
                break;
            }
        if (hit) {
            EXPECT_GE(first_depth, pondering.depth) << joined(seen);
        } else {
            EXPECT_EQ(first_depth, 2) << joined(seen);
        }
        e.send("moves");
        EXPECT_EQ(without_thinking(e.sync()), tracker.moves_listing());
    }
}

// At a ponder hit the thinking line's time restarts with the engine's move clock: so do its
// nodes. Moving at once after a hit shows a line of the few nodes searched since, never the
// count of the whole ponder search.
TEST(ProtocolPonder, NodesAfterAHitCountFromTheHitAsTheTimeDoes)
{
    engine_t e;
    tracker_t tracker;
    const pondering_seen_t pondering = start_pondering(e, tracker, 8);
    long long ponder_nodes = 0;
    for (;;) {  // a ponder line with a large count
        thinking_t t;
        ASSERT_TRUE(parse_thinking(e.line(), &t));
        ponder_nodes = t.nodes;
        if (ponder_nodes > 200000) break;
    }
    ASSERT_TRUE(tracker.play(pondering.reply));
    e.send(pondering.reply);
    e.send("?");
    lines_t seen = e.until(is_move_line, "the engine's move");
    ASSERT_TRUE(tracker.play(move_of(seen.back()))) << seen.back();
    std::vector<thinking_t> after;
    for (const thinking_t& t : thinking_of(seen))
        if (t.pv.at(0) != pondering.text) after.push_back(t);
    for (const thinking_t& t : after) EXPECT_LT(t.nodes, ponder_nodes) << joined(seen);
}

// Plays a game in which the interface always plays the reply the engine expects; fails
// when an engine move leaves no expected reply (but where a ponder search ended by itself)
// or two consecutive thinking lines show the same score, time and moves.
void play_expected_replies(bool random_mode)
{
    engine_t e;
    e.start_xboard();
    e.send("hard");
    e.send("post");
    e.send("new");
    if (random_mode) e.send("random");
    e.send("st 0.2");
    tracker_t tracker;
    ASSERT_TRUE(tracker.play("e2e4"));
    e.send("e2e4");
    lines_t all;
    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE(round);
        lines_t seen = e.until([](const std::string& l) { return is_move_line(l) || is_claim(l); }, "a move");
        all.insert(all.end(), seen.begin(), seen.end());
        if (is_claim(seen.back())) break;
        ASSERT_TRUE(tracker.play(move_of(seen.back()))) << seen.back();
        if (tracker.legal_moves().empty()) break;
        e.send("hint");
        lines_t reply;
        for (const std::string& l : e.sync()) (is_thinking(l) ? all : reply).push_back(l);
        if (reply.empty()) {
            // A ponder search that ended by itself forgets its reply: the reply ends the game
            // (a third repetition) or leaves a mate the search found at once. The engine's
            // last line showed that: a draw or a mate score.
            std::vector<thinking_t> think = thinking_of(seen);
            ASSERT_FALSE(think.empty()) << "no expected reply after " << seen.back();
            const int score = think.back().score;
            EXPECT_TRUE(score == 0 || score >= 100000 || score <= -100000)
                << "no expected reply after " << seen.back() << "\n" << joined(seen);
            break;
        }
        ASSERT_EQ(reply.size(), 1u) << "no expected reply after " << seen.back() << "\n" << joined(seen);
        ASSERT_EQ(reply[0].compare(0, 6, "Hint: "), 0) << reply[0];
        std::string mine = tracker.coordinates_of_text(reply[0].substr(6));
        ASSERT_FALSE(mine.empty()) << reply[0];
        ASSERT_TRUE(tracker.play(mine));
        e.send(mine);
    }
    // Only the last line of a think that ended by itself (right before its move) may repeat
    // the one before it but for its depth.
    thinking_t a, b;
    bool have_a = false;
    for (size_t i = 0; i < all.size(); i++) {
        if (!parse_thinking(all[i], &b)) continue;
        const bool last_of_think = i + 1 < all.size() && is_move_line(all[i + 1]);
        if (have_a && !last_of_think) {
            EXPECT_FALSE(a.score == b.score && a.centiseconds == b.centiseconds && a.pv == b.pv)
                << "depth " << a.depth << " and " << b.depth << " show the same line\n" << joined(all);
        }
        a = b;
        have_a = true;
    }
}

// A game of ponder hits: after every move the engine has a reply to ponder on, even when its
// line ends after its own move (the table gives the reply), and its thinking never repeats a
// line; also in random mode, which XBoard sets after "new" (the engine then chooses among
// near-equal lines).
TEST(ProtocolPonder, EveryMoveLeavesAnExpectedReplyAndNoLineRepeats)
{
    for (bool random_mode : {false, true}) {
        SCOPED_TRACE(random_mode ? "random mode" : "plain");
        play_expected_replies(random_mode);
    }
}

// ---------------------------------------------------------------------------
// lift, put, hover, pause, resume and unknown words in every state

struct state_case_t {
    const char* note;
    lines_t setup;        // after "xboard"; the tracker plays the moves among them
    const char* lift;     // a square of the side to move and the highlight the engine answers
    const char* highlight;
    bool thinking;        // the engine thinks on its own move (its replies wait for its move)
    bool searching;       // a ponder or analysis search runs
};

void PrintTo(const state_case_t& c, std::ostream* os) { *os << c.note; }

class StateLinesTest : public ::testing::TestWithParam<state_case_t> {};

TEST_P(StateLinesTest, AreServedWithoutChangingThePosition)
{
    const state_case_t& c = GetParam();
    engine_t e;
    e.start_xboard();
    tracker_t tracker;
    for (const std::string& l : c.setup) {
        e.send(l);
        if (l == "e2e4") {
            ASSERT_TRUE(tracker.play(l));
            if (!c.thinking) take_engine_move(e, tracker);  // and the engine ponders now
        }
    }
    if (c.thinking || c.searching) e.until(is_thinking, "a thinking line");
    const lines_t lines = {std::string("lift ") + c.lift, "put e4", "hover e4", "pause", "resume", "frobnicate x"};
    for (const std::string& l : lines) e.send(l);
    const lines_t expected = {std::string("highlight ") + c.highlight, "Error (unknown command): frobnicate"};
    lines_t replies;
    if (c.thinking) {
        // lift is answered during the think, the unknown word after the move.
        e.send("?");
        lines_t seen;
        take_engine_move(e, tracker, &seen);
        seen.pop_back();
        replies = without_thinking(seen);
        lines_t after = without_thinking(e.sync());
        replies.insert(replies.end(), after.begin(), after.end());
    } else {
        replies = without_thinking(e.sync());
    }
    EXPECT_EQ(replies, expected);
    if (c.searching) {
        // The search goes on: a pause holds it (no line while paused), resume continues it.
        e.send("pause");
        e.send(std::string("lift ") + c.lift);
        EXPECT_EQ(e.until([](const std::string& l) { return !is_thinking(l); }, "the highlight").back(),
                  std::string("highlight ") + c.highlight);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(e.sync(), lines_t{}) << "thinking while paused";
        e.send("resume");
        e.until(is_thinking, "the search going on");
    }
    e.send("moves");
    EXPECT_EQ(without_thinking(e.sync()), tracker.moves_listing());
}

const state_case_t state_cases[] = {
    {"force", {"new", "force"}, "g1", "8/8/8/8/8/5Y1Y/8/8", false, false},
    {"waiting", {"new"}, "g1", "8/8/8/8/8/5Y1Y/8/8", false, false},
    {"thinking", {"new", "st 1000", "e2e4"}, "g8", "8/8/5Y1Y/8/8/8/8/8", true, false},
    {"pondering", {"hard", "new", "sd 3", "e2e4"}, "g1", "8/8/8/8/8/5Y1Y/4Y3/8", false, true},
    {"analysing", {"new", "analyze"}, "g1", "8/8/8/8/8/5Y1Y/8/8", false, true},
};

INSTANTIATE_TEST_SUITE_P(States, StateLinesTest, ::testing::ValuesIn(state_cases), note_name());

// "moves" and "lift" show legal moves only: no move of a pinned piece, no king step into an
// attack, no castling through one.
TEST(ProtocolLegalMoves, ListingAndHighlightsLeaveOutIllegalMoves)
{
    struct {
        const char* fen;
        const char* lift;
        const char* highlight;
    } cases[] = {
        {"4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1", "e2", "8/8/8/8/8/8/8/8"},           // pinned knight
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1", "8/8/8/8/8/8/3R4/5Y2"},         // no step into the rook's lines
        {"4k3/8/8/8/8/8/5r2/4K2R w K - 0 1", "e1", "8/8/8/8/8/8/5R2/3Y4"},        // no castling across f1
        {"8/8/8/K2pP2r/8/8/8/4k3 w - d6 0 1", "e5", "8/8/4Y3/8/8/8/8/8"},         // en passant off a pinned rank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        engine_t e;
        e.start_xboard();
        e.send("new");
        e.send("force");
        e.send(std::string("setboard ") + c.fen);
        e.send(std::string("lift ") + c.lift);
        EXPECT_EQ(e.sync(), lines_t{std::string("highlight ") + c.highlight});
        tracker_t tracker(new_chess_game, c.fen);
        e.send("moves");
        EXPECT_EQ(e.sync(), tracker.moves_listing());
    }
}

// ---------------------------------------------------------------------------
// Robustness

TEST(ProtocolRobustness, LongLineIsReadInPiecesOf65535Characters)
{
    engine_t e;
    e.start_xboard();
    // The first piece asks for the variant list; the rest of the line is a ping of its own.
    std::string piece = "variants" + std::string(65535 - 8, 'z');
    e.send(piece + "ping 5");
    EXPECT_EQ(e.until_line("pong 5"), (lines_t{"normal", "spartan", "seirawan", "berolina", "pong 5"}));
}

TEST(ProtocolRobustness, SeventyThousandCharactersGiveTwoReplies)
{
    for (bool with_game : {false, true}) {
        SCOPED_TRACE(with_game ? "with a game" : "without a game");
        engine_t e;
        e.start_xboard();
        if (with_game) e.send("new");
        // An illegal move with a long tail, then a piece that is one long word.
        e.send("e2e5 " + std::string(70000 - 5, 'z'));
        lines_t reply = e.sync();
        // The reply to the first piece is cut to the 64 KiB output buffer but still ends its line.
        const std::string first = "Illegal move: e2e5 " + std::string(65535 - 20, 'z');
        const std::string second = "Error (unknown command): " + std::string(70000 - 65535, 'z');
        EXPECT_EQ(reply, (lines_t{first, second}));
        if (with_game) {
            std::string err = e.take_stderr();
            size_t listings = 0;
            for (size_t at = err.find("# Legal moves: "); at != std::string::npos;
                 at = err.find("# Legal moves: ", at + 1))
                listings++;
            EXPECT_EQ(listings, 1u);
            e.send("moves");
            tracker_t tracker;
            EXPECT_EQ(e.sync(), tracker.moves_listing());
        }
    }
}

TEST(ProtocolRobustness, ControlCharactersAndOtherBytesBetweenCommands)
{
    struct case_t {
        std::string bytes;  // sent as one line
        lines_t reply;
    };
    const case_t cases[] = {
        {"\x01\x02\x03", {"Error (unknown command): \x01\x02\x03"}},
        {"\x7f", {"Error (unknown command): \x7f"}},
        {"\xff\xfe\xfd\xfc\xfb", {"Error (unknown command): \xff\xfe\xfd\xfc\xfb"}},
        {"caf\xc3\xa9", {"Error (unknown command): caf\xc3\xa9"}},
        {"\x1b[2J\x1b[H", {"Error (unknown command): \x1b[2J\x1b[H"}},
        {"e2e4\x01", {"Error (unknown command): e2e4\x01"}},
        {"e2e4\x01 x", {"Error (unknown command): e2e4\x01"}},
        {"\xe2\x80\x8b"
         "e2e4",
         {"Error (unknown command): \xe2\x80\x8b"
          "e2e4"}},
        {"\x1a", {"Error (unknown command): \x1a"}},  // no end of input: the streams are binary
        {"ping 1\r", {"pong 1"}},
        {"\tping 2", {"pong 2"}},
        {"\x0b\x0c ping 3", {"pong 3"}},
        {std::string("ping 4\0junk", 11), {"pong 4"}},
        {std::string("\0", 1), {}},
        {std::string("\0e2e4", 5), {}},
        {"\r", {}},
        {" \t ", {}},
    };
    engine_t e;
    e.start_xboard();
    e.send("new");
    e.send("force");
    for (const case_t& c : cases) {
        SCOPED_TRACE(shorten(c.bytes));
        e.send(c.bytes);
        EXPECT_EQ(e.sync(), c.reply);
    }
    // A line in several writes is still one line.
    e.send_bytes("pi");
    e.send_bytes("ng 6");
    e.send_bytes("\n");
    EXPECT_EQ(e.line(), "pong 6");
    e.send("moves");
    tracker_t tracker;
    EXPECT_EQ(e.sync(), tracker.moves_listing());  // nothing was played
}

TEST(ProtocolRobustness, OddPositionsStillGetAnAnswer)
{
    const char* const fens[] = {
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "zzzz",
        "kkkkkkkk/8/8/8/8/8/8/KKKKKKKK w - - 0 1",
        "QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQQ/QQQQQQQk w - - 0 1",
        "Q1Q1Q1Q1/1Q1Q1Q1Q/Q1Q1Q1Q1/1Q1Q1Q1Q/Q1Q1Q1Q1/1Q1Q1Q1Q/Q1Q1Q1Q1/1Q1Q1Q1k w - - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",
        "4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1",
        "4k3/8/8/8/8/8/8/4K3 w - - 300 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8/8/8/8 w KQkq - 0 1",
        "8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8/8 w",
        "99999999999999999999/8/8/8/8/8/8/8 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3 [HEHEHEHEHEHEHEHE] w - - 0 1",
    };
    for (const char* variant : {"normal", "spartan", "seirawan", "berolina"})
        for (const char* fen : fens) {
            SCOPED_TRACE(std::string(variant) + " " + fen);
            engine_t e;
            e.start_xboard();
            e.send(std::string("variant ") + variant);
            e.sync();  // the interface's piece definitions, if any
            e.send("force");
            e.send(std::string("setboard ") + fen);
            e.send("moves");
            lines_t listing = e.sync();
            ASSERT_EQ(listing.size(), 2u) << joined(listing);
            e.send("sd 3");
            e.send("go");
            lines_t seen =
                e.until([](const std::string& l) { return is_move_line(l) || is_claim(l); }, "a move or a claim");
            lines_t rest = without_thinking(e.sync());
            if (is_move_line(seen.back())) {
                EXPECT_FALSE(move_of(seen.back()).empty()) << seen.back();
                // A move that mates or stalemates is followed by its result.
                if (rest.size() == 1 && is_claim(rest[0])) rest.clear();
            }
            EXPECT_EQ(rest, lines_t{});
            e.send("quit");
            EXPECT_EQ(e.exit_status(), 0);
        }
}

}  // namespace
