// The options dialog end to end, in both protocols: option lines and bad values, several
// lines in analysis and in a think (all four variants), XBoard's excluded moves, the Ponder
// option, the win/draw/loss figures, and the variety of a limited level and random mode.
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "engine_process.h"

using namespace engine_process;

namespace {

const char* const variants[] = {"normal", "spartan", "seirawan", "berolina"};
const char* const uci_variants[] = {"chess", "spartan", "seirawan", "berolina"};

game_factory_t factory_of_variant(const std::string& name)
{
    const variant_record_t* v = variant_by_name(name.c_str());
    return v ? v->set_up : new_chess_game;
}

// The XBoard thinking lines of one search, by depth, read until a line of stop_depth comes
// (that depth is left out: it may be incomplete). Each line's first move in coordinates.
std::map<int, std::vector<std::pair<int, std::string>>> lines_by_depth(engine_t& e, const tracker_t& tracker,
                                                                       int stop_depth)
{
    std::map<int, std::vector<std::pair<int, std::string>>> by_depth;
    for (;;) {
        thinking_t t;
        std::string l = e.line("a thinking line");
        if (!parse_thinking(l, &t)) continue;
        if (t.depth >= stop_depth) return by_depth;
        std::string first = t.pv.empty() ? "" : tracker.coordinates_of_text(t.pv[0]);
        if (first.empty()) e.fail("a line that does not start with a legal move: " + l);
        by_depth[t.depth].push_back({t.score, first});
    }
}

// Checks one depth's lines: count lines, distinct first moves, best score first.
void expect_ranked(const std::vector<std::pair<int, std::string>>& lines, size_t count, const std::string& where)
{
    EXPECT_EQ(lines.size(), count) << where;
    std::set<std::string> firsts;
    for (size_t k = 0; k < lines.size(); k++) {
        firsts.insert(lines[k].second);
        if (k > 0) {
            EXPECT_GE(lines[k - 1].first, lines[k].first) << where << ": line " << k + 1;
        }
    }
    EXPECT_EQ(firsts.size(), lines.size()) << where << ": each line starts with its own move";
}

// ---------------------------------------------------------------------------
// XBoard: option NAME=VALUE

TEST(DialogXboard, OptionCommandsAndTheirErrors)
{
    struct {
        const char* line;
        const char* reply;  // a prefix of the one reply line; "" for none
    } cases[] = {
        {"option MultiPV=3", ""},
        {"option MultiPV=abc", "Error (MultiPV must be a whole number from 1 to 256, not \"abc\"; unchanged): "},
        {"option MultiPV=0", "Error (MultiPV must be"},
        {"option MultiPV", "Error (MultiPV must be"},
        {"option Bogus=1", "Error (unknown option): option Bogus=1"},
        {"option UCI_Elo=5000", "Error (UCI_Elo must be a whole number from 600 to 2800"},
        {"option UCI_Elo=1400", ""},
        {"option UCI_LimitStrength=2", "Error (UCI_LimitStrength must be true or false"},
        {"option UCI_LimitStrength=1", ""},
        {"option Move Overhead=-1", "Error (Move Overhead must be"},
        {"option Move Overhead=120", ""},
        {"option Ponder=yes", "Error (Ponder must be"},
        {"option Clear Hash", ""},
        {"option Clear Hash=1", "Error (Clear Hash is a button"},
        {"option UCI_ShowWDL=1", "Error (unknown option)"},  // UCI only
    };
    engine_t e;
    e.start_xboard();
    e.send("new");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        e.send(c.line);
        lines_t reply = e.sync();
        if (!*c.reply) {
            EXPECT_EQ(reply, lines_t{});
        } else {
            ASSERT_EQ(reply.size(), 1u) << joined(reply);
            EXPECT_TRUE(begins_with(reply[0], c.reply)) << reply[0];
        }
    }
    // The refused values changed nothing: the option lines give the values now in force.
    e.send("protover 2");
    lines_t features = e.sync();
    for (const char* expected : {"feature option=\"UCI_LimitStrength -check 1\"",
                                 "feature option=\"UCI_Elo -spin 1400 600 2800\"",
                                 "feature option=\"MultiPV -spin 3 1 256\"",
                                 "feature option=\"Move Overhead -spin 120 0 5000\"",
                                 "feature option=\"Ponder -check 0\""})
        EXPECT_NE(std::find(features.begin(), features.end(), expected), features.end()) << expected;
}

// ---------------------------------------------------------------------------
// XBoard: several lines

TEST(DialogXboard, MultiPvAnalysisInEveryVariant)
{
    for (const char* v : variants) {
        SCOPED_TRACE(v);
        engine_t e;
        e.start_xboard();
        e.send("protover 2");
        e.sync();
        e.send("option MultiPV=3");
        e.send("new");
        e.send(std::string("variant ") + v);
        e.send("post");
        e.sync();
        tracker_t tracker(factory_of_variant(v));
        e.send("analyze");
        auto by_depth = lines_by_depth(e, tracker, 6);
        for (int d = 2; d <= 5; d++) expect_ranked(by_depth[d], 3, std::string(v) + " depth " + std::to_string(d));
        e.send("exit");
        e.sync();
    }
}

// More lines asked for than there are moves: one line per legal move.
TEST(DialogXboard, MultiPvShowsEveryMoveWhenThereAreFewer)
{
    engine_t e;
    e.start_xboard();
    e.send("new");
    e.send("force");
    e.send("setboard 7k/8/8/8/8/8/6PP/7K w - - 0 1");  // g3 g4 h3 h4 Kg1
    e.send("option MultiPV=64");
    e.send("post");
    e.sync();
    tracker_t tracker(new_chess_game, "7k/8/8/8/8/8/6PP/7K w - - 0 1");
    e.send("analyze");
    auto by_depth = lines_by_depth(e, tracker, 5);
    for (int d = 2; d <= 4; d++) expect_ranked(by_depth[d], 5, "depth " + std::to_string(d));
    e.send("exit");
}

// In a think the engine plays the best line's first move.
TEST(DialogXboard, MultiPvThinkPlaysTheBestLine)
{
    engine_t e;
    e.start_xboard();
    e.send("new");
    e.send("option MultiPV=4");
    e.send("post");
    e.send("sd 5");
    tracker_t tracker;
    ASSERT_TRUE(tracker.play("e2e4"));
    e.send("e2e4");
    lines_t seen;
    const std::string move = take_engine_move(e, tracker, &seen);
    std::vector<thinking_t> lines = thinking_of(seen);
    ASSERT_FALSE(lines.empty());
    int last_depth = lines.back().depth;
    const thinking_t* first_of_last = nullptr;
    int count = 0;
    for (const thinking_t& t : lines)
        if (t.depth == last_depth) {
            if (!first_of_last) first_of_last = &t;
            count++;
        }
    EXPECT_EQ(count, 4);
    tracker_t before;
    ASSERT_TRUE(before.play("e2e4"));
    EXPECT_EQ(before.coordinates_of_text(first_of_last->pv.at(0)), move) << joined(seen);
}

// ---------------------------------------------------------------------------
// XBoard: exclude and include

// The first moves of the analysis lines of one whole depth after the lines sent have been
// served.
std::set<std::string> analysed_moves(engine_t& e, const tracker_t& tracker, const std::vector<std::string>& lines)
{
    for (const std::string& l : lines) e.send(l);
    const lines_t before = e.sync();  // the pong comes from the analysis searching the new set
    // The first iterations may be over before the pong (they take a few hundred nodes), and
    // the first depth read may be the end of one: the depth after it is whole.
    auto by_depth = lines_by_depth(e, tracker, 8);
    std::set<std::string> firsts;
    if (by_depth.size() >= 2) {
        for (const auto& line : std::next(by_depth.begin())->second) firsts.insert(line.second);
        return firsts;
    }
    // A set of one move is searched past the stop depth before the pong comes: its lines are
    // the ones that came before the pong.
    for (const std::string& l : before) {
        thinking_t t;
        if (parse_thinking(l, &t) && !t.pv.empty()) firsts.insert(tracker.coordinates_of_text(t.pv[0]));
    }
    return firsts;
}

TEST(DialogXboard, ExcludeAndIncludeRestartTheAnalysisOverTheRest)
{
    engine_t e;
    e.start_xboard();
    e.send("protover 2");
    e.sync();
    e.send("new");
    e.send("option MultiPV=30");  // every move has its line: the lines show the set searched
    e.send("post");
    tracker_t tracker;
    e.send("analyze");
    const lines_t start_moves = tracker.legal_moves();
    const std::set<std::string> all(start_moves.begin(), start_moves.end());
    // The first analysis's lines are read from its start: a ping answered by it may come
    // after its third iteration, which takes a few hundred nodes.
    auto first_lines = lines_by_depth(e, tracker, 4);
    std::set<std::string> first_analysis;
    for (const auto& line : first_lines[3]) first_analysis.insert(line.second);
    EXPECT_EQ(first_analysis, all);

    std::set<std::string> rest = all;
    rest.erase("e2e4");
    rest.erase("g1f3");
    EXPECT_EQ(analysed_moves(e, tracker, {"exclude e2e4", "exclude g1f3", "exclude e2e4"}), rest);
    rest.insert("g1f3");
    EXPECT_EQ(analysed_moves(e, tracker, {"include g1f3"}), rest);
    EXPECT_EQ(analysed_moves(e, tracker, {"exclude all", "include d2d4", "include c2c4"}),
              (std::set<std::string>{"d2d4", "c2c4"}));
    EXPECT_EQ(analysed_moves(e, tracker, {"include all"}), all);

    // Every move excluded: no line at all until one is included again.
    e.send("exclude all");
    e.sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(e.sync(), lines_t{});
    EXPECT_EQ(analysed_moves(e, tracker, {"include b1c3"}), (std::set<std::string>{"b1c3"}));

    // Texts that name no legal move are refused; the set stays.
    for (const char* bad : {"exclude e7e5", "exclude zz", "include e2e5"}) {
        e.send(bad);
        lines_t reply = without_thinking(e.sync());
        ASSERT_EQ(reply.size(), 1u) << bad;
        EXPECT_EQ(reply[0], std::string("Error (not a legal move here): ") + bad);
    }
    // A new position has every move again.
    e.send("exclude all");
    ASSERT_TRUE(tracker.play("e2e4"));
    const lines_t reply_moves = tracker.legal_moves();
    const std::set<std::string> replies(reply_moves.begin(), reply_moves.end());
    EXPECT_EQ(analysed_moves(e, tracker, {"e2e4"}), replies);
    e.send("exit");
    e.sync();
}

TEST(DialogXboard, ExcludedMovesBeforeAThink)
{
    struct {
        lines_t exclusion;
        std::set<std::string> allowed;  // empty: any legal move
    } cases[] = {
        {{"exclude all", "include a2a3"}, {"a2a3"}},
        {{"exclude all", "include h2h4", "include a2a4"}, {"h2h4", "a2a4"}},
        {{"exclude all"}, {}},  // every move excluded: the engine still plays, and no claim
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(joined(c.exclusion));
        engine_t e;
        e.start_xboard();
        e.send("new");
        e.send("force");
        e.send("sd 3");
        for (const std::string& l : c.exclusion) e.send(l);
        e.send("go");
        tracker_t tracker;
        const std::string move = take_engine_move(e, tracker);
        if (!c.allowed.empty()) {
            EXPECT_TRUE(c.allowed.count(move)) << move;
        }
    }
}

// ---------------------------------------------------------------------------
// XBoard: the Ponder option for interfaces that send no hard/easy

TEST(DialogXboard, PonderOptionSwitchesPondering)
{
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "Ponder=1" : "Ponder=0");
        engine_t e;
        e.start_xboard();
        e.send("new");
        e.send("post");
        e.send(on ? "option Ponder=1" : "option Ponder=0");
        e.send("sd 3");
        tracker_t tracker;
        ASSERT_TRUE(tracker.play("e2e4"));
        e.send("e2e4");
        take_engine_move(e, tracker);
        e.send("sd 60");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        lines_t after = e.sync();
        EXPECT_EQ(!thinking_of(after).empty(), on) << joined(after);
    }
}

// ---------------------------------------------------------------------------
// Variety

// At a limited level, and in XBoard's random mode, the same position does not always get
// the same move.
TEST(DialogVariety, LimitedLevelAndRandomModeVaryTheMove)
{
    std::set<std::string> limited, random_mode;
    for (int round = 0; round < 8; round++) {
        engine_t e;
        e.send("uci");
        e.until_line("uciok");
        e.send("setoption name UCI_LimitStrength value true");
        // A low level: at 1200 one reply to 1.e4 e5 is chosen about four times in five, so
        // eight rounds would all agree about one run in seven; at 800 no move takes a third.
        e.send("setoption name UCI_Elo value 800");
        e.send("position startpos moves e2e4 e7e5");
        e.send("go movetime 100");
        lines_t seen = e.until([](const std::string& l) { return begins_with(l, "bestmove "); }, "bestmove");
        limited.insert(seen.back());
    }
    for (int round = 0; round < 12; round++) {
        engine_t e;
        e.start_xboard();
        e.send("new");
        e.send("random");
        e.send("sd 4");
        // White's second move after 1.e4 e5, where the best moves score alike: no move takes
        // half of the rounds, so twelve all agree about one run in ten thousand (at the start
        // d2d4 leads the others by more than the noise and is chosen about four times in five).
        tracker_t tracker;
        e.send("force");
        for (const char* m : {"e2e4", "e7e5"}) {
            e.send(m);
            ASSERT_TRUE(tracker.play(m));
        }
        e.send("go");
        random_mode.insert(take_engine_move(e, tracker));
    }
    EXPECT_GE(limited.size(), 2u);
    EXPECT_GE(random_mode.size(), 2u);
}

// ---------------------------------------------------------------------------
// UCI

// The lines of one "go" by depth: (multipv number, score, first move); the bestmove.
struct uci_search_t {
    std::map<int, std::vector<std::tuple<int, int, std::string>>> by_depth;
    std::string best;
    lines_t lines;
};

uci_search_t uci_search(engine_t& e, const std::string& go)
{
    static const std::regex info("info depth (\\d+) seldepth \\d+ (multipv (\\d+) )?score (cp|mate) (-?\\d+) "
                                 "(wdl (\\d+) (\\d+) (\\d+) )?nodes .* pv ([a-z0-9]+).*");
    uci_search_t s;
    e.send(go);
    s.lines = e.until([](const std::string& l) { return begins_with(l, "bestmove "); }, "bestmove");
    for (const std::string& l : s.lines) {
        std::smatch m;
        if (!std::regex_match(l, m, info)) continue;
        int score = std::stoi(m[5]);
        if (m[4] == "mate") score = score > 0 ? 100000 - score : -100000 - score;
        s.by_depth[std::stoi(m[1])].push_back({m[3].matched ? std::stoi(m[3]) : 0, score, m[10]});
    }
    s.best = s.lines.back().substr(9, s.lines.back().find(' ', 9) - 9);
    return s;
}

TEST(DialogUci, MultiPvLinesAreNumberedAndSortedInEveryVariant)
{
    for (const char* v : uci_variants) {
        SCOPED_TRACE(v);
        engine_t e;
        e.send("uci");
        e.until_line("uciok");
        e.send(std::string("setoption name UCI_Variant value ") + v);
        e.send("setoption name MultiPV value 3");
        e.send("position startpos");
        uci_search_t s = uci_search(e, "go depth 5");
        for (int d = 2; d <= 5; d++) {
            const auto& lines = s.by_depth[d];
            ASSERT_EQ(lines.size(), 3u) << "depth " << d << "\n" << joined(s.lines);
            std::set<std::string> firsts;
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(std::get<0>(lines[k]), k + 1);
                if (k > 0) {
                    EXPECT_GE(std::get<1>(lines[k - 1]), std::get<1>(lines[k]));
                }
                firsts.insert(std::get<2>(lines[k]));
            }
            EXPECT_EQ(firsts.size(), 3u);
        }
        EXPECT_EQ(s.best, std::get<2>(s.by_depth[5][0])) << "the move played is the best line's";
    }
}

TEST(DialogUci, MultiPvOfMoreLinesThanMoves)
{
    engine_t e;
    e.send("uci");
    e.until_line("uciok");
    e.send("setoption name MultiPV value 64");
    e.send("position fen 7k/8/8/8/8/8/6PP/7K w - - 0 1");
    uci_search_t s = uci_search(e, "go depth 4");
    for (int d = 2; d <= 4; d++) EXPECT_EQ(s.by_depth[d].size(), 5u) << d;
}

// The figures add up to 1000 and lean the way the score does; a won mate is all wins.
TEST(DialogUci, ShowWdlGivesFiguresThatFitTheScore)
{
    engine_t e;
    e.send("uci");
    e.until_line("uciok");
    e.send("setoption name UCI_ShowWDL value true");
    static const std::regex wdl("info .*score (cp|mate) (-?\\d+) wdl (\\d+) (\\d+) (\\d+) nodes .*");
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "4k3/8/8/8/8/8/2QQ4/4K3 w - - 0 1", "4k3/2qq4/8/8/8/8/8/4K3 w - - 0 1",
                            "6k1/5ppp/8/8/8/8/8/4R1K1 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        e.send(std::string("position fen ") + fen);
        e.send("go depth 4");
        lines_t lines = e.until([](const std::string& l) { return begins_with(l, "bestmove "); }, "bestmove");
        int checked = 0;
        for (const std::string& l : lines) {
            std::smatch m;
            if (!std::regex_match(l, m, wdl)) continue;
            checked++;
            int w = std::stoi(m[3]), d = std::stoi(m[4]), lo = std::stoi(m[5]), score = std::stoi(m[2]);
            EXPECT_EQ(w + d + lo, 1000) << l;
            if (m[1] == "mate") {
                EXPECT_EQ(score > 0 ? w : lo, 1000) << l;
            } else if (score > 100) {
                EXPECT_GT(w, lo) << l;
            } else if (score < -100) {
                EXPECT_LT(w, lo) << l;
            }
        }
        EXPECT_GT(checked, 0) << joined(lines);
    }
}

TEST(DialogUci, BadOptionValuesGetAnErrorAndChangeNothing)
{
    struct {
        const char* line;
        const char* message;  // part of the one info string; "" for none
    } cases[] = {
        {"setoption name MultiPV value 0", "MultiPV must be a whole number from 1 to 256"},
        {"setoption name MultiPV value two", "MultiPV must be"},
        {"setoption name MultiPV value 2", ""},
        {"setoption name UCI_Elo value 599", "UCI_Elo must be a whole number from 600 to 2800"},
        {"setoption name UCI_Elo value 1234", ""},
        {"setoption name UCI_LimitStrength value maybe", "UCI_LimitStrength must be true or false"},
        {"setoption name UCI_ShowWDL value", "UCI_ShowWDL must be true or false"},
        {"setoption name Move Overhead value 9999", "Move Overhead must be"},
        {"setoption name move overhead value 30", ""},
        {"setoption name MultiPVs value 2", "unknown option MultiPVs"},
    };
    engine_t e;
    e.send("uci");
    e.until_line("uciok");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        e.send(c.line);
        e.send("isready");
        lines_t lines = e.until_line("readyok");
        lines.pop_back();
        if (!*c.message) {
            EXPECT_EQ(lines, lines_t{});
        } else {
            ASSERT_EQ(lines.size(), 1u) << joined(lines);
            EXPECT_TRUE(begins_with(lines[0], "info string ")) << lines[0];
            EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
        }
    }
    // MultiPV stayed at the 2 set: two numbered lines per depth.
    e.send("position startpos");
    uci_search_t s = uci_search(e, "go depth 3");
    EXPECT_EQ(s.by_depth[3].size(), 2u) << joined(s.lines);
}

}  // namespace
