/*
 * Builds the version texts at compile time and answers the command lines that need no engine.
 * xboard_main calls serve_info_options before protocol_start, so nothing here may rely on the
 * game, the output buffer or the protocol's print functions; text goes straight to stdio. The
 * usage text takes its variant names from variant_records, so a new row there shows up in the help
 * without a change here.
 */
#include "version.h"

#include <cstdio>
#include <cstring>

#include "build_date.h"
#include "variants.h"

#ifndef TARNWICK_VERSION
#error "TARNWICK_VERSION comes from the project's version in CMakeLists.txt"
#endif

// Each engine binary names its own kind; other programs built from the sources say which
// population count they were compiled with.
#ifndef TARNWICK_BUILD_KIND
#ifdef TARNWICK_POPCNT
#define TARNWICK_BUILD_KIND "popcnt"
#else
#define TARNWICK_BUILD_KIND "portable"
#endif
#endif

const char* const engine_version = TARNWICK_VERSION;
// Adjacent literals are joined by the compiler, so each macro used here must expand to a string
// literal.
const char* const engine_build_text = TARNWICK_VERSION " [" TARNWICK_BUILD_DATE "] (x86_64 " TARNWICK_BUILD_KIND ")";

namespace {

// The protocol names of the variants, with the separator between them.
void print_variant_names(FILE* out, const char* separator)
{
    for (int i = 0; i < VARIANT_COUNT; i++)
        std::fprintf(out, "%s%s", i ? separator : "", variant_records[i].name);
}

void print_usage(FILE* out, const char* program)
{
    // Printed in pieces because the variant list falls in the middle; each call passes program
    // once per %s in its own piece.
    std::fprintf(out,
                 "Usage: %s\n"
                 "         Plays over the XBoard/WinBoard protocol (version 2) on standard input and\n"
                 "         standard output; a chess interface such as XBoard starts it. When the first\n"
                 "         line it reads is \"uci\", it speaks the UCI protocol instead.\n"
                 "       %s perft DEPTH [--variant ",
                 program, program);
    print_variant_names(out, "|");
    std::fprintf(out,
                 "]\n"
                 "                [--fen FEN] [--moves \"e2e4 e7e5\"] [--divide]\n"
                 "         Counts the legal move sequences of DEPTH plies (per root move with --divide).\n"
                 "       %s bench [DEPTH [THREADS]]\n"
                 "         Searches a fixed set of positions; prints the node count and the speed.\n"
                 "       %s --help | -h | --version\n"
                 "Variants: ",
                 program, program);
    print_variant_names(out, ", ");
    std::fprintf(out,
                 ". Manual page: man 6 tarnwick\n"
                 "Tarnwick %s is free software under the GNU General Public License, version 3 or\n"
                 "later (GPL-3.0-or-later), and comes with no warranty; see the file LICENSE.\n",
                 engine_version);
}

// Static storage, since program still points here after the block that fills it has ended.
char program_name[256];

bool is_option(const char* text, const char* name) { return std::strcmp(text, name) == 0; }

}  // namespace

int serve_info_options(int argc, char** argv)
{
    if (argc < 2)
        return -1;
    const char* program = "tarnwick";
    if (argv[0] && *argv[0]) {
        // The file name without its folders (either separator) and without ".exe".
        program = argv[0];
        for (const char* p = argv[0]; *p; p++)
            if (*p == '/' || *p == '\\')
                program = p + 1;
        size_t n = std::strlen(program);
        // With "C:\bin\tarnwick.exe" the loop leaves "tarnwick.exe", n is 12 and the first 8
        // characters are kept. A name that is just ".exe" stays whole, so it never becomes empty.
        if (n > 4 && std::strcmp(program + n - 4, ".exe") == 0) {
            std::snprintf(program_name, sizeof program_name, "%.*s", static_cast<int>(n - 4), program);
            program = program_name;
        }
    }
    const char* first = argv[1];
    // Only the first argument decides, so "perft --help" goes to the subcommand too.
    if (is_option(first, "perft") || is_option(first, "bench"))
        return -1;
    const bool help = is_option(first, "--help") || is_option(first, "-h");
    const bool version = is_option(first, "--version");
    if (argc == 2 && help) {
        print_usage(stdout, program);
        return 0;
    }
    if (argc == 2 && version) {
        std::printf("Tarnwick %s\n", engine_build_text);
        return 0;
    }
    // With help or version set, argc is above 2 here, so argv[2] exists: "--help foo" reports
    // "foo", while "foo" alone reports itself.
    std::fprintf(stderr, "%s: unknown argument: %s\n", program, help || version ? argv[2] : first);
    print_usage(stderr, program);
    return 2;
}
