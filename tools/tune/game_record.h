// One line of datagen's output: a self-play game with its quiet positions.
//   result <1-0|1/2-1/2|0-1> | fen <start> | moves <m1 m2 ...> | quiet <ply>:<score> ...
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

struct game_record_t {
    double result = 0.5;  // White's points
    std::string fen;
    std::vector<std::string> moves;
    std::vector<std::pair<int, int>> quiet;  // ply (moves played from the start), search score for White
};

// Reads a line without its line end; false when it is not a game record.
inline bool parse_game_record(const std::string& line, game_record_t& g)
{
    const size_t fen_at = line.find(" | fen "), moves_at = line.find(" | moves "), quiet_at = line.find(" | quiet");
    if (line.compare(0, 7, "result ") || fen_at == std::string::npos || moves_at == std::string::npos ||
        quiet_at == std::string::npos || !(fen_at < moves_at && moves_at < quiet_at))
        return false;
    const std::string result = line.substr(7, fen_at - 7);
    if (result != "1-0" && result != "0-1" && result != "1/2-1/2") return false;
    g.result = result == "1-0" ? 1.0 : result == "0-1" ? 0.0 : 0.5;
    g.fen = line.substr(fen_at + 7, moves_at - fen_at - 7);
    g.moves.clear();
    for (size_t i = moves_at + 9; i < quiet_at;) {
        size_t j = line.find(' ', i);
        if (j == std::string::npos || j > quiet_at) j = quiet_at;
        if (j > i) g.moves.push_back(line.substr(i, j - i));
        i = j + 1;
    }
    g.quiet.clear();
    for (const char* p = line.c_str() + quiet_at + 8; *p;) {
        char* end;
        const long ply = std::strtol(p, &end, 10);
        if (end == p || *end != ':') return false;
        const char* score_at = end + 1;
        const long score = std::strtol(score_at, &end, 10);
        if (end == score_at || ply < 0 || ply > static_cast<long>(g.moves.size())) return false;
        g.quiet.push_back({static_cast<int>(ply), static_cast<int>(score)});
        p = end;
    }
    return true;
}
