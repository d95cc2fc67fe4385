// The reader of the perft reference file (tests/data/perft.txt): one record per position
// with its variant, the moves that reach it, its FEN, its leaf counts and its note. Needs
// only the standard library, so that benchmarks read the file the same way as the tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct reference_t {
    int line;                        // line number in the file
    std::string variant;             // normal, spartan, seirawan or berolina
    std::vector<std::string> moves;  // from the variant's start position
    std::string fen;
    std::vector<std::pair<int, uint64_t>> counts;  // depth, leaf count
    std::string note;
    bool fen_only;  // the note says the moves do not reach the position
};

// Shown by GoogleTest for a failing position instead of the record's bytes.
inline void PrintTo(const reference_t& r, std::ostream* os) { *os << r.variant << " line " << r.line << ": " << r.fen; }

inline std::string trim_blanks(const std::string& s)
{
    size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// One line of the file, fields separated by " ; ": the variant first, then "moves ...",
// "fen ...", "D<depth> <count>" and "note ..." in any order. A field it does not know
// is left out.
inline reference_t parse_reference_line(const std::string& line, int number)
{
    reference_t r{number, "", {}, "", {}, "", false};
    size_t pos = 0;
    for (int field = 0; pos != std::string::npos; field++) {
        size_t bar = line.find(" ; ", pos);
        std::string f = trim_blanks(line.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos));
        pos = bar == std::string::npos ? bar : bar + 3;
        if (field == 0) {
            r.variant = f;
        } else if (f.rfind("moves ", 0) == 0) {
            std::istringstream words(f.substr(6));
            for (std::string w; words >> w;)
                if (w != "-") r.moves.push_back(w);
        } else if (f.rfind("fen ", 0) == 0) {
            r.fen = f.substr(4);
        } else if (f.size() > 1 && f[0] == 'D' && f[1] >= '0' && f[1] <= '9') {
            std::istringstream words(f.substr(1));
            int depth = 0;
            uint64_t count = 0;
            if (words >> depth >> count) r.counts.push_back({depth, count});
        } else if (f.rfind("note ", 0) == 0) {
            r.note = f.substr(5);
            r.fen_only = r.note.find("fen-only") != std::string::npos;
        }
    }
    return r;
}

// Every position of the file at `path`, blank and '#' lines skipped; an unreadable line
// becomes a record without counts (or without a FEN), which its user reports. Empty when
// the file cannot be opened.
inline std::vector<reference_t> read_reference_file(const std::string& path)
{
    std::vector<reference_t> refs;
    std::ifstream in(path);
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        if (trim_blanks(line).empty() || line[0] == '#') continue;
        refs.push_back(parse_reference_line(line, number));
    }
    return refs;
}

}  // namespace test_support
