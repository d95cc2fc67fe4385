// UCI sessions end to end: the handshake and options, position set-up with bad input, every
// go form, stop, ponderhit, bestmove exactly once, perft against the reference divide
// counts, and the end of a session from every state.
#include <chrono>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "engine_process.h"

using namespace engine_process;

namespace {

const char* const kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char* const mate_in_one = "6k1/5ppp/8/8/8/8/8/4R1K1 w - - 0 1";      // Re8#
const char* const mated_in_one = "7k/8/6K1/1p6/8/8/8/R7 b - - 0 1";       // Kg8 or b4, then Ra8#
const char* const stalemate = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
const char* const checkmated = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1";
const char* const single_move = "k7/2Q5/7p/8/8/8/8/7K b - - 0 1";         // h6h5 only

// Starts a UCI session and returns its handshake lines up to uciok.
lines_t start_uci(engine_t& e)
{
    e.send("uci");
    return e.until_line("uciok");
}

// Lines up to the answer of an isready sent now.
lines_t ready(engine_t& e)
{
    e.send("isready");
    lines_t lines = e.until_line("readyok");
    lines.pop_back();
    return lines;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

int count_starting(const lines_t& lines, const std::string& prefix)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return starts_with(l, prefix); }));
}

bool any_contains(const lines_t& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Sends a line that is answered by nothing, or by one info string holding message.
void expect_reply(engine_t& e, const std::string& line, const std::string& message)
{
    SCOPED_TRACE(line);
    e.send(line);
    lines_t lines = ready(e);
    if (message.empty()) {
        EXPECT_TRUE(lines.empty()) << joined(lines);
        return;
    }
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_TRUE(starts_with(lines[0], "info string ")) << lines[0];
    EXPECT_NE(lines[0].find(message), std::string::npos) << lines[0];
}

// The total of a "go perft N" in the current position.
uint64_t perft_total(engine_t& e, int depth, std::map<std::string, uint64_t>* per_move = nullptr)
{
    e.send("go perft " + std::to_string(depth));
    lines_t lines = e.until([](const std::string& l) { return starts_with(l, "Nodes searched: "); }, "the perft total");
    uint64_t sum = 0;
    for (const std::string& l : lines) {
        size_t colon = l.find(": ");
        if (colon == std::string::npos || starts_with(l, "Nodes") || starts_with(l, "info")) continue;
        uint64_t n = std::stoull(l.substr(colon + 2));
        if (per_move) (*per_move)[l.substr(0, colon)] = n;
        sum += n;
    }
    uint64_t total = std::stoull(lines.back().substr(16));
    EXPECT_EQ(e.line(), "") << "a blank line ends the perft output";
    EXPECT_EQ(sum, total) << "the per-move counts add up to the total";
    return total;
}

// Checks an info line of search output: the fields in order, and a principal variation
// of legal moves from the position the tracker holds.
void check_info_line(engine_t& e, const std::string& l, game_factory_t factory, const char* fen)
{
    static const std::regex form(
        "info depth (\\d+) seldepth (\\d+) score (cp -?\\d+|mate -?[1-9]\\d*) nodes (\\d+) nps (\\d+) time (\\d+) "
        "hashfull (\\d+) pv( [a-h][1-8][a-h][1-8][a-z]?)+");
    std::smatch m;
    if (!std::regex_match(l, m, form)) e.fail("not an info line of the expected form: " + l);
    EXPECT_LE(std::stoi(m[7]), 1000);
    tracker_t tracker(factory, fen);
    std::istringstream pv(l.substr(l.find(" pv ") + 4));
    for (std::string move; pv >> move;)
        if (!tracker.play(move)) e.fail("an illegal move in the line: " + move + " of " + l);
}

// Reads to the bestmove of the current go; checks that it is legal (or 0000 when nothing
// is) and that the info lines are well formed. Returns the move.
std::string take_best_move(engine_t& e, game_factory_t factory, const char* fen, lines_t* seen = nullptr)
{
    lines_t lines = e.until([](const std::string& l) { return starts_with(l, "bestmove"); }, "bestmove");
    if (seen) *seen = lines;
    for (const std::string& l : lines)
        if (starts_with(l, "info ") && !starts_with(l, "info string")) check_info_line(e, l, factory, fen);
    std::istringstream words(lines.back());
    std::string word, best, ponder_word, reply;
    words >> word >> best >> ponder_word >> reply;
    tracker_t tracker(factory, fen);
    if (tracker.legal_moves().empty()) {
        EXPECT_EQ(best, "0000");
        return best;
    }
    if (!tracker.play(best)) e.fail("bestmove is not legal: " + lines.back());
    if (!ponder_word.empty()) {
        EXPECT_EQ(ponder_word, "ponder");
        if (!tracker.play(reply)) e.fail("the ponder move is not legal after the best move: " + lines.back());
    }
    // Exactly once: nothing but the answer follows.
    EXPECT_EQ(count_starting(ready(e), "bestmove"), 0) << "a second bestmove";
    return best;
}

// ---------------------------------------------------------------------------

TEST(UciHandshake, FirstLineUciSelectsTheProtocolWithIdentityAndOptions)
{
    engine_t e;
    lines_t lines = start_uci(e);
    // The start-up prompt's line is ended first, as for "xboard".
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "");
    EXPECT_TRUE(starts_with(lines[1], "id name Tarnwick"));
    EXPECT_TRUE(starts_with(lines[2], "id author "));
    const lines_t options = {
        "option name UCI_Variant type combo default chess var chess var spartan var seirawan var berolina",
        "option name Hash type spin default 24 min 1 max 2147483647",
        "option name Clear Hash type button",
        "option name Ponder type check default false",
        "option name Threads type spin default 1 min 1 max 64",
        "option name UCI_LimitStrength type check default false",
        "option name UCI_Elo type spin default 1600 min 600 max 2800",
        "option name MultiPV type spin default 1 min 1 max 256",
        "option name Move Overhead type spin default 0 min 0 max 5000",
        "option name UCI_ShowWDL type check default false",
    };
    for (const std::string& o : options)
        EXPECT_NE(std::find(lines.begin(), lines.end(), o), lines.end()) << o;
    EXPECT_EQ(count_starting(lines, "option "), 10);
    // A second "uci" repeats the handshake; isready is answered at once.
    EXPECT_EQ(start_uci(e).size(), lines.size() - 1);
    EXPECT_TRUE(ready(e).empty());
    e.send("quit");
    EXPECT_EQ(e.exit_status(), 0);
}

TEST(UciHandshake, AnyOtherFirstLineKeepsTheXboardProtocol)
{
    for (const char* first : {"xboard", "new", "  uci x", "ucinewgame"}) {
        engine_t e;
        e.send(first);
        e.send("uci");
        lines_t lines = e.sync();
        EXPECT_FALSE(any_contains(lines, "uciok")) << first;
        EXPECT_FALSE(any_contains(lines, "id name")) << first;
    }
    // Blanks around the word still choose UCI.
    engine_t e;
    e.send("  uci \t");
    e.until_line("uciok");
}

TEST(UciOptions, UnknownNamesAndBadValuesAreReportedAndChangeNothing)
{
    struct option_case_t {
        const char* line;
        const char* message;  // part of the info string, or "" for a silent change
    };
    const option_case_t cases[] = {
        {"setoption name Foo value 1", "unknown option Foo"},
        {"setoption name Hash value 0", "Hash must be 1 to"},
        {"setoption name Hash value 2147483648", "Hash must be 1 to"},
        {"setoption name Hash value ten", "Hash must be 1 to"},
        {"setoption name Hash value 1", ""},
        {"setoption name hash value 2", ""},  // option names are not case sensitive
        {"setoption name Clear Hash", ""},
        {"setoption name Ponder value maybe", "Ponder must be true or false"},
        {"setoption name Ponder value true", ""},
        {"setoption name UCI_Variant value xiangqi", "unknown variant xiangqi"},
        {"setoption name Threads value 0", "Threads must be 1 to 64"},
        {"setoption name Threads value 65", "Threads must be 1 to 64"},
        {"setoption name Threads value 3", ""},
        {"setoption name Threads value 1", ""},
        {"setoption value 3", "setoption needs name"},
    };
    engine_t e;
    start_uci(e);
    for (const option_case_t& c : cases) {
        expect_reply(e, c.line, c.message);
    }
    // After all that, still normal chess from its start.
    e.send("position startpos");
    EXPECT_EQ(perft_total(e, 2), 400u);
}

TEST(UciOptions, LargestHashStillLeavesAWorkingEngine)
{
    struct hash_case_t {
        lines_t lines;
        game_factory_t factory;  // the game afterwards
    };
    const hash_case_t cases[] = {
        {{"setoption name Hash value 2147483647"}, new_chess_game},
        {{"setoption name Hash value 2147483647", "setoption name Clear Hash", "ucinewgame"}, new_chess_game},
        {{"setoption name Hash value 2147483647", "setoption name UCI_Variant value spartan"}, new_spartan_game},
    };
    for (const hash_case_t& c : cases) {
        SCOPED_TRACE(joined(c.lines));
        engine_t e;
        start_uci(e);
        for (const std::string& l : c.lines) {
            e.send(l);
            // At most a message that the table came out smaller: a power of two of entries.
            for (const std::string& reply : ready(e)) {
                unsigned long long entries = 0;
                char end = 0;
                bool told =
                    std::sscanf(reply.c_str(), "info string Hash table reduced to %llu entries%c", &entries, &end) == 1;
                EXPECT_TRUE(told && entries > 0 && (entries & (entries - 1)) == 0) << reply;
            }
        }
        e.send("position startpos");
        e.send("go depth 4");
        take_best_move(e, c.factory, nullptr);
        e.send("quit");
        EXPECT_EQ(e.exit_status(), 0);
    }
}

TEST(UciOptions, VariantSelectsTheGameOfEachName)
{
    struct variant_case_t {
        const char* name;
        uint64_t d2;  // start position, depth 2
    };
    const variant_case_t cases[] = {{"spartan", 640}, {"seirawan", 28 * 28}, {"berolina", 900}, {"chess", 400}};
    engine_t e;
    start_uci(e);
    for (const variant_case_t& c : cases) {
        e.send(std::string("setoption name UCI_Variant value ") + c.name);
        e.send("position startpos");
        EXPECT_EQ(perft_total(e, 2), c.d2) << c.name;
    }
}

// ---------------------------------------------------------------------------

TEST(UciPosition, BadMovesStopTheListAndBadFensLeaveNoPosition)
{
    struct position_case_t {
        const char* line;
        uint64_t d1;          // moves of the position afterwards; 0: no position, "go" refuses
        const char* message;  // part of the info string, or "" for none
    };
    const position_case_t cases[] = {
        {"position startpos moves e2e4 e7e5", 29, ""},
        {"position startpos moves e2e4 e7e5 zz", 29, "move zz"},
        {"position startpos moves e2e4 e7e5 e1g1 g1f3", 29, "move e1g1"},  // castling through pieces
        {"position startpos moves e2e4 e2e4", 20, "move e2e4"},            // no piece on e2 any more
        {"position startpos moves e2e4 e7e5 e2", 29, "move e2"},
        {"position startpos moves e2e4 e7e5 e7e8q", 29, "move e7e8q"},
        {"position fen 4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1 moves e2d3", 4, "move e2d3"},  // pinned bishop
        {"position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 14, ""},
        {"position fen xx w - - 0 1", 0, "unreadable FEN"},
        {"position fen 8/8/8/8 w - - 0 1", 0, "unreadable FEN"},
        {"position fen 8/8/8/8/8/8/8/8/8 w - - 0 1", 0, "unreadable FEN"},
        {"position fen 9/8/8/8/8/8/8/8 w - - 0 1", 0, "unreadable FEN"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1", 0, "unreadable FEN"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 0, "unreadable FEN"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR[xyz] w KQkq - 0 1", 0, "unreadable FEN"},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQxkq - 0 1", 0, "unreadable FEN"},
        {"position startpos", 20, ""},  // a position again after none
        {"position fen 8/8/8/8/8/8/8/8 w - - 0 1", 0, "without a king"},
        {"position fen k7/8/8/8/8/8/8/RK6 w - - 0 1", 0, "in check"},
        {"position fen", 0, "unreadable FEN"},
        {"position", 0, "startpos or fen"},
        {"position somewhere", 0, "startpos or fen"},
        {"position startpos e2e4", 20, "expected moves"},
    };
    engine_t e;
    start_uci(e);
    for (const position_case_t& c : cases) {
        expect_reply(e, c.line, c.message);
        if (c.d1) {
            EXPECT_EQ(perft_total(e, 1), c.d1) << c.line;
            continue;
        }
        // Never a move of another position: no move at all, and why.
        for (const char* go : {"go depth 3", "go perft 1", "go wtime 1000 btime 1000"}) {
            SCOPED_TRACE(go);
            e.send(go);
            lines_t lines = e.until([](const std::string& l) { return starts_with(l, "bestmove"); }, "bestmove");
            EXPECT_EQ(lines.back(), "bestmove 0000") << c.line;
            EXPECT_TRUE(any_contains(lines, "info string no position to search")) << joined(lines);
        }
    }
}

// The position pychess sends in S-Chess: the holdings after an eighth slash and the gating
// rights as file letters; the engine answers for the side to move of that position.
TEST(UciPosition, SeirawanFenFormsOfTheInterfaces)
{
    struct form_case_t {
        const char* position;
        uint64_t d1;
        const char* side_squares;  // the first characters of the best move's origin rank
    };
    const form_case_t cases[] = {
        {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/heHE w KQHGFEDCBAkqhgfedcba - 0 1 moves g1f3h", 28, "78"},
        {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/heHE w KQHGFEDCBAkqhgfedcba - 0 1", 28, "12"},
        {"fen rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKBHR[Eeh] b KQBCDFkqbcdfg - 1 1", 28, "78"},
        {"fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/EHeh b - - 0 1", 20, "78"},
    };
    engine_t e;
    start_uci(e);
    e.send("setoption name UCI_Variant value seirawan");
    for (const form_case_t& c : cases) {
        SCOPED_TRACE(c.position);
        expect_reply(e, std::string("position ") + c.position, "");
        EXPECT_EQ(perft_total(e, 1), c.d1);
        e.send("go depth 2");
        lines_t lines = e.until([](const std::string& l) { return starts_with(l, "bestmove"); }, "bestmove");
        const std::string& best = lines.back();
        ASSERT_GE(best.size(), 13u) << best;
        EXPECT_NE(std::string(c.side_squares).find(best[10]), std::string::npos) << best;
    }
}

TEST(UciPosition, OverlongLinesAreDroppedWhole)
{
    engine_t e;
    start_uci(e);
    std::string line = "position startpos moves";
    while (line.size() < 70000) line += " g1f3 g8f6 f3g1 f6g8";
    e.send(line);
    lines_t lines = ready(e);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("too long"), std::string::npos);
    EXPECT_EQ(perft_total(e, 1), 20u);
}

// The opening sets of the strength tests (tests/data/openings): enough positions in each,
// no two alike, and every one set up without complaint and with moves to play, as the
// match runner sends them.
TEST(UciPosition, EveryOpeningOfTheStrengthTestsIsReadAndPlayable)
{
    const std::pair<const char*, const char*> sets[] = {
        {"normal", "chess"}, {"spartan", "spartan"}, {"seirawan", "seirawan"}, {"berolina", "berolina"}};
    engine_t e;
    start_uci(e);
    for (const auto& [file, uci_name] : sets) {
        SCOPED_TRACE(file);
        std::ifstream in(std::string(TARNWICK_REFERENCE_DIR "/openings/") + file + ".epd");
        ASSERT_TRUE(in) << "no opening set";
        e.send(std::string("setoption name UCI_Variant value ") + uci_name);
        std::set<std::string> seen;
        int count = 0;
        for (std::string fen; std::getline(in, fen);) {
            if (fen.empty() || fen[0] == '#') continue;
            count++;
            std::istringstream words(fen);
            std::string key, field;
            for (int i = 0; i < 4 && words >> field; i++) key += field + " ";
            EXPECT_TRUE(seen.insert(key).second) << "twice: " << fen;
            expect_reply(e, "position fen " + fen, "");
            EXPECT_GT(perft_total(e, 1), 0u) << fen;
        }
        EXPECT_GE(count, 200);
    }
}

// Every reference position, set up from its FEN and from the start position with its moves:
// "go perft 1" lists exactly the reference's move texts, "go perft D" its counts per move.
TEST(UciPerft, MoveTextsAndCountsMatchTheReferenceDivide)
{
    std::ifstream in(std::string(TARNWICK_REFERENCE_DIR) + "/perft-divide.txt");
    ASSERT_TRUE(in) << "perft-divide.txt";
    const std::map<std::string, std::string> uci_names = {
        {"normal", "chess"}, {"spartan", "spartan"}, {"seirawan", "seirawan"}, {"berolina", "berolina"}};
    struct block_t {
        std::string variant, moves, fen;
        int depth = 0;
        std::map<std::string, uint64_t> counts;
    };
    std::vector<block_t> blocks;
    for (std::string l; std::getline(in, l);) {
        if (l.empty() || l[0] == '#') continue;
        if (l.find(" ; fen ") != std::string::npos) {
            block_t b;
            b.variant = l.substr(0, l.find(" ; "));
            size_t m = l.find(" ; moves ") + 9, f = l.find(" ; fen "), d = l.find(" ; divide D");
            b.moves = l.substr(m, f - m);
            b.fen = l.substr(f + 7, d - f - 7);
            b.depth = std::stoi(l.substr(d + 11));
            blocks.push_back(b);
        } else {
            ASSERT_FALSE(blocks.empty());
            size_t blank = l.find(' ');
            blocks.back().counts[l.substr(0, blank)] = std::stoull(l.substr(blank + 1));
        }
    }
    ASSERT_GE(blocks.size(), 40u);
    std::set<std::string> variants;
    engine_t e;
    start_uci(e);
    for (const block_t& b : blocks) {
        variants.insert(b.variant);
        e.send("setoption name UCI_Variant value " + uci_names.at(b.variant));
        std::vector<std::string> setups = {"position fen " + b.fen};
        if (b.moves != "-") setups.push_back("position startpos moves " + b.moves);
        for (const std::string& setup : setups) {
            e.send(setup);
            lines_t replies = ready(e);
            EXPECT_TRUE(replies.empty()) << setup << ": " << joined(replies);
            std::map<std::string, uint64_t> ones, counts;
            perft_total(e, 1, &ones);
            std::set<std::string> texts, expected;
            for (auto& [move, n] : ones) texts.insert(move);
            for (auto& [move, n] : b.counts) expected.insert(move);
            EXPECT_EQ(texts, expected) << setup;
            if (b.depth <= 3) {
                perft_total(e, b.depth, &counts);
                EXPECT_EQ(counts, b.counts) << setup;
            }
        }
    }
    EXPECT_EQ(variants.size(), 4u);
}

// ---------------------------------------------------------------------------

TEST(UciGo, EveryFormEndsWithOneLegalBestMove)
{
    struct go_case_t {
        const char* fen;  // null: the start position
        const char* go;
        const char* expect_best;  // "" for any legal move
        const char* expect_in_lines;  // part of a line before bestmove, or ""
    };
    const go_case_t cases[] = {
        {nullptr, "go depth 3", "", "info depth 3 "},
        {kiwipete, "go depth 1", "", ""},
        {nullptr, "go nodes 3000", "", ""},
        {nullptr, "go movetime 150", "", ""},
        {nullptr, "go wtime 2000 btime 2000 winc 20 binc 20 movestogo 10", "", ""},
        {nullptr, "go wtime 60 btime 60", "", ""},
        {nullptr, "go btime 1000 wtime -5", "", ""},  // a clock already run out
        {mate_in_one, "go depth 4", "e1e8", "score mate 1 "},
        {mate_in_one, "go mate 1", "e1e8", "score mate 1 "},
        {mated_in_one, "go depth 4", "", "score mate -1 "},
        {nullptr, "go depth 3 searchmoves a2a3", "a2a3", ""},
        {nullptr, "go depth 3 searchmoves zz a2a4", "a2a4", "info string searchmoves: zz"},
        {nullptr, "go depth 2 searchmoves e7e5", "", "info string searchmoves: e7e5"},  // none legal: all moves
        {nullptr, "go wtime abc depth 2", "", "info string wtime needs a number"},
        {nullptr, "go depth wtime 100", "", "info string depth needs a number"},
        {nullptr, "go sideways depth 2", "", "info string unknown go argument sideways"},
        {stalemate, "go depth 3", "0000", ""},
        {checkmated, "go wtime 1000 btime 1000", "0000", ""},
        {single_move, "go movetime 100000", "h6h5", ""},  // a single move: answered at once
    };
    engine_t e;
    start_uci(e);
    for (const go_case_t& c : cases) {
        SCOPED_TRACE(c.go);
        e.send(c.fen ? std::string("position fen ") + c.fen : "position startpos");
        e.send(c.go);
        lines_t lines;
        std::string best = take_best_move(e, new_chess_game, c.fen, &lines);
        if (*c.expect_best) {
            EXPECT_EQ(best, c.expect_best);
        }
        if (*c.expect_in_lines) {
            EXPECT_TRUE(any_contains(lines, c.expect_in_lines)) << joined(lines);
        }
    }
}

TEST(UciGo, PerftListsEachRootMoveAndTheTotal)
{
    engine_t e;
    start_uci(e);
    e.send("position startpos");
    std::map<std::string, uint64_t> counts;
    EXPECT_EQ(perft_total(e, 2, &counts), 400u);
    EXPECT_EQ(counts.size(), 20u);
    EXPECT_EQ(counts["g1f3"], 20u);
    e.send("go perft 0");
    EXPECT_TRUE(any_contains(ready(e), "info string perft depth"));
}

// ---------------------------------------------------------------------------

// Sends a go that runs until stopped, waits for its first output, then checks that isready
// is answered and nothing else is sent before the stop.
void run_until_stop(engine_t& e, const std::string& go)
{
    e.send(go);
    e.until([](const std::string& l) { return starts_with(l, "info depth"); }, "search output");
    lines_t during = ready(e);
    EXPECT_EQ(count_starting(during, "bestmove"), 0) << go;
    e.send("setoption name Hash value 1");
    during = ready(e);
    EXPECT_TRUE(any_contains(during, "not served during a search")) << joined(during);
    e.send("stop");
}

TEST(UciStop, EndsEveryKindOfSearchWithOneBestMove)
{
    const char* const forms[] = {"go infinite", "go ponder wtime 100000 btime 100000", "go depth 60",
                                 "go movetime 1000000", "go wtime 10000000 btime 10000000", "go nodes 2000000000",
                                 "go mate 20", "go"};
    engine_t e;
    start_uci(e);
    for (const char* go : forms) {
        e.send("position fen " + std::string(kiwipete));
        run_until_stop(e, go);
        take_best_move(e, new_chess_game, kiwipete);
    }
    // A stop or ponderhit with nothing searched sends nothing.
    e.send("stop");
    e.send("ponderhit");
    EXPECT_TRUE(ready(e).empty());
}

// Searches that end at once (a mate found, a single reply) still wait in infinite and
// ponder mode: no bestmove before stop or ponderhit.
TEST(UciStop, InfiniteAndPonderWaitForTheirEnd)
{
    struct wait_case_t {
        const char* fen;
        const char* go;
        const char* end;  // the line that lets the bestmove out
    };
    const wait_case_t cases[] = {
        {mate_in_one, "go infinite", "stop"},
        {mate_in_one, "go ponder wtime 1000 btime 1000", "stop"},
        {mate_in_one, "go ponder wtime 1000 btime 1000", "ponderhit"},
        {stalemate, "go infinite", "stop"},
        {checkmated, "go ponder", "ponderhit"},
        {mate_in_one, "go infinite depth 2", "stop"},
    };
    engine_t e;
    start_uci(e);
    for (const wait_case_t& c : cases) {
        SCOPED_TRACE(std::string(c.go) + " / " + c.end);
        e.send(std::string("position fen ") + c.fen);
        e.send(c.go);
        // time for a search that would end on its own
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(count_starting(ready(e), "bestmove"), 0);
        e.send(c.end);
        take_best_move(e, new_chess_game, c.fen);
    }
}

TEST(UciPonder, PonderhitTurnsThePonderSearchIntoATimedOne)
{
    engine_t e;
    start_uci(e);
    e.send("position startpos moves e2e4");
    e.send("go ponder wtime 300 btime 300");
    e.until([](const std::string& l) { return starts_with(l, "info depth"); }, "search output");
    EXPECT_EQ(count_starting(ready(e), "bestmove"), 0);
    const std::string after_e4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
    e.send("ponderhit");
    // The clock of 300 ms now runs: the bestmove comes without a stop.
    take_best_move(e, new_chess_game, after_e4.c_str());
}

// ---------------------------------------------------------------------------

// Each depth is reported once unless its line or score changes, and every best move that
// leaves the opponent a reply comes with one to ponder on, even when the reported line ends
// after the best move (the table gives the reply).
TEST(UciGo, OneLinePerDepthAndAlwaysAReplyToPonderOn)
{
    const std::string positions[] = {"startpos", "startpos moves e2e4 e7e5 g1f3", std::string("fen ") + kiwipete,
                                     "fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
    engine_t e;
    start_uci(e);
    for (const std::string& position : positions) {
        SCOPED_TRACE(position);
        e.send("position " + position);
        for (int search = 0; search < 3; search++) {  // the later ones with a warm table
            e.send("go depth 7");
            lines_t lines = e.until([](const std::string& l) { return starts_with(l, "bestmove"); }, "bestmove");
            std::set<std::string> reported;
            for (const std::string& l : lines) {
                if (!starts_with(l, "info depth ")) continue;
                // The line without its counters: depth, score and moves.
                std::string key = l.substr(0, l.find(" nodes ")) + l.substr(l.find(" pv "));
                EXPECT_TRUE(reported.insert(key).second) << "reported twice: " << l;
            }
            EXPECT_NE(lines.back().find(" ponder "), std::string::npos) << joined(lines);
        }
    }
}

TEST(UciSession, QuitAndEndOfInputEndTheProgramFromEveryState)
{
    struct end_case_t {
        const char* setup;  // lines before the end, separated by '|'
        bool quit;          // "quit", else the input is closed
    };
    const end_case_t cases[] = {
        {"", true},
        {"", false},
        {"position startpos moves e2e4", true},
        {"go infinite", true},
        {"go infinite", false},
        {"go ponder wtime 1000 btime 1000", true},
        {"go ponder wtime 1000 btime 1000", false},
        {"go depth 60", true},
        {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1|go infinite", false},  // waiting for stop
        {"setoption name UCI_Variant value seirawan|go perft 2", true},
    };
    for (const end_case_t& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + (c.quit ? " + quit" : " + end of input"));
        engine_t e;
        start_uci(e);
        std::istringstream lines(c.setup);
        for (std::string l; std::getline(lines, l, '|');) e.send(l);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (c.quit)
            e.send("quit");
        else
            e.close_input();
        EXPECT_EQ(e.exit_status(), 0);
    }
}

TEST(UciSession, UcinewgameForgetsTheGameAndUnknownCommandsAreReported)
{
    engine_t e;
    start_uci(e);
    e.send("position startpos moves e2e4 e7e5");
    e.send("ucinewgame");
    e.send("frobnicate now");
    lines_t lines = ready(e);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "info string unknown command frobnicate");
    // The game starts afresh (the position is the start again until the next "position").
    EXPECT_EQ(perft_total(e, 1), 20u);
}

}  // namespace
