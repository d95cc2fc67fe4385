// tarnwick-tune: the evaluation's tuner and the self-play data it learns from.
//   tarnwick-tune datagen --variant V [--openings FILE] [--games N] [--nodes N]
//                         [--random-plies N] [--seed N] [--out FILE]
//   tarnwick-tune fit --data VARIANT=FILE ... [--keep VARIANT ...] [--epochs N] [--batch N]
//                     [--rate X] [--lambda X] [--l2 X] [--seed N] [--out FILE]
//   tarnwick-tune check --data VARIANT=FILE ...   (the trace against evaluate, and the loss)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bitboard.h"
#include "datagen.h"
#include "evaluate.h"
#include "game.h"
#include "hashkey.h"
#include "square.h"
#include "tuner.h"
#include "xboard.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: tarnwick-tune datagen --variant V [--openings FILE] [--games N] [--nodes N]\n"
                 "                             [--random-plies N] [--seed N] [--out FILE]\n"
                 "       tarnwick-tune fit --data VARIANT=FILE ... [--keep VARIANT ...] [--epochs N] [--batch N]\n"
                 "                         [--rate X] [--lambda X] [--l2 X] [--seed N] [--out FILE]\n"
                 "       tarnwick-tune check --data VARIANT=FILE ...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    attack_init(pawn_orthodox, pawn_orthodox);
    init_square_names(8, 8);
    eval_init();
    zobrist_init();
    set_default_output();
    set_print_hook(nullptr);
    set_thinking_hook(nullptr);
    set_printf_hook(nullptr);

    const char* command = argv[1];
    if (!std::strcmp(command, "datagen")) {
        datagen_options_t o;
        for (int i = 2; i < argc; i++) {
            const char* a = argv[i];
            const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
            if (!value) return usage();
            if (!std::strcmp(a, "--variant")) o.variant = value;
            else if (!std::strcmp(a, "--openings")) o.openings = value;
            else if (!std::strcmp(a, "--out")) o.out = value;
            else if (!std::strcmp(a, "--games")) o.games = std::atoi(value);
            else if (!std::strcmp(a, "--nodes")) o.nodes = std::strtoull(value, nullptr, 10);
            else if (!std::strcmp(a, "--random-plies")) o.random_plies = std::atoi(value);
            else if (!std::strcmp(a, "--max-plies")) o.max_plies = std::atoi(value);
            else if (!std::strcmp(a, "--seed")) o.seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
            else return usage();
            i++;
        }
        return datagen_run(o);
    }
    if (!std::strcmp(command, "fit") || !std::strcmp(command, "check")) {
        tuner_options_t o;
        o.check_only = !std::strcmp(command, "check");
        for (int i = 2; i < argc; i++) {
            const char* a = argv[i];
            const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
            if (!value) return usage();
            if (!std::strcmp(a, "--data")) o.data.push_back(value);
            else if (!std::strcmp(a, "--keep")) o.keep.push_back(value);
            else if (!std::strcmp(a, "--epochs")) o.epochs = std::atoi(value);
            else if (!std::strcmp(a, "--batch")) o.batch = std::atoi(value);
            else if (!std::strcmp(a, "--rate")) o.rate = std::atof(value);
            else if (!std::strcmp(a, "--lambda")) o.lambda = std::atof(value);
            else if (!std::strcmp(a, "--l2")) o.l2 = std::atof(value);
            else if (!std::strcmp(a, "--seed")) o.seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
            else if (!std::strcmp(a, "--out")) o.out = value;
            else return usage();
            i++;
        }
        return tuner_run(o);
    }
    return usage();
}
