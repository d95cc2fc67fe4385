// The search's tunable numbers, all in one table. A normal build compiles them in as
// constants; a tuning build (cmake -DTARNWICK_TUNE=ON) keeps them in variables that the
// UCI driver offers as spin options, so that a tuner can set each one by name.
#pragma once

// X(name, default, lowest, highest): the name is also the option's name in a tuning build.
#define TARNWICK_SEARCH_PARAMS(X)                                                                    \
    /* Late-move reductions: base + log(depth) * log(move number) / divisor, in hundredths. */       \
    X(lmr_base, 80, 0, 200)                                                                         \
    X(lmr_divisor, 230, 120, 400)                                                                   \
    /* History (main + continuation) that moves a reduction by one ply. */                         \
    X(lmr_history_divisor, 8192, 2048, 32768)                                                       \
    /* Null move: reduction base, depth divisor, eval margin per extra ply. */                      \
    X(null_base, 3, 1, 6)                                                                           \
    X(null_depth_divisor, 3, 2, 8)                                                                  \
    X(null_eval_divisor, 200, 50, 600)                                                              \
    /* Aspiration windows: first half width, growth in percent on each fail. */                    \
    X(aspiration_delta, 20, 5, 100)                                                                 \
    X(aspiration_growth, 150, 110, 300)                                                             \
    /* Reverse futility: margin per ply, deepest depth. */                                          \
    X(rfp_margin, 80, 30, 200)                                                                      \
    X(rfp_depth, 7, 2, 12)                                                                          \
    /* Razoring: margin = base + per-ply * depth. */                                                \
    X(razor_base, 200, 0, 600)                                                                      \
    X(razor_per_ply, 50, 0, 300)                                                                    \
    /* History bonus of a move that cut: min(per_ply * depth - offset, cap). */                     \
    X(history_bonus_per_ply, 170, 50, 400)                                                          \
    X(history_bonus_offset, 120, 0, 400)                                                            \
    X(history_bonus_cap, 1500, 500, 4000)                                                           \
    /* Late-move pruning: quiet moves after (base + depth^2) / (2 - improving), to this depth. */  \
    X(lmp_base, 3, 0, 10)                                                                           \
    X(lmp_depth, 8, 1, 16)                                                                          \
    /* Futility of quiet moves: margin = base + per-ply * depth, to this depth. */                 \
    X(futility_base, 100, 0, 400)                                                                   \
    X(futility_per_ply, 80, 20, 300)                                                                \
    X(futility_depth, 8, 1, 16)                                                                     \
    /* History pruning: quiet moves whose history is below -margin * depth, to this depth. */      \
    X(history_prune_depth, 4, 0, 12)                                                                \
    X(history_prune_margin, 4000, 500, 16000)                                                       \
    /* Exchange pruning: quiet moves losing more than quiet * depth^2, captures capture * depth. */ \
    X(see_quiet_margin, 25, 0, 200)                                                                 \
    X(see_capture_margin, 90, 0, 400)                                                               \
    X(see_depth, 8, 1, 16)                                                                          \
    /* Singular extensions: from this depth, with the table entry this much shallower at most, */ \
    /* the hash move singular when the others fail below its score - margin * depth / 16.      */ \
    X(singular_depth, 7, 4, 14)                                                                     \
    X(singular_entry_slack, 3, 1, 6)                                                                \
    X(singular_margin, 32, 8, 128)                                                                  \
    /* Internal iterative reduction: a node without a hash move from this depth loses a ply. */    \
    X(iir_depth, 4, 2, 10)                                                                          \
    /* Correction history: weight of a new error (out of 256) per ply, its cap, the largest */     \
    /* correction in centipawns.                                                               */ \
    X(correction_weight_per_ply, 16, 1, 64)                                                         \
    X(correction_weight_cap, 128, 16, 256)                                                          \
    X(correction_max, 64, 8, 256)

namespace search_params {
#ifdef TARNWICK_TUNE
inline constexpr bool tuning_build = true;
#else
inline constexpr bool tuning_build = false;
#endif

#ifdef TARNWICK_TUNE
#define TARNWICK_PARAM_DECLARE(name, value, lowest, highest) extern int name;
#else
#define TARNWICK_PARAM_DECLARE(name, value, lowest, highest) inline constexpr int name = value;
#endif
TARNWICK_SEARCH_PARAMS(TARNWICK_PARAM_DECLARE)
#undef TARNWICK_PARAM_DECLARE

// One entry of the table as the option driver sees it.
struct param_info_t {
    const char* name;
    int value;  // the default
    int lowest;
    int highest;
};
extern const param_info_t table[];
extern const int count;

// Sets a parameter by name (a tuning build only; false when the name is unknown, the build
// is not a tuning build, or the value is out of range) and rebuilds the derived tables.
bool set(const char* name, int value);
// The current value of a parameter (its default outside a tuning build).
int get(int index);
}  // namespace search_params

// Builds the tables derived from the parameters (the reduction table). Called once at start
// and after every change of a parameter.
void search_init();
