// The tuner (see tuner.h). Each position of the data is replayed from its game, evaluated
// with a trace, and kept as the weights' coefficients plus a fixed part. The weights the
// variants share are one parameter; the others one per variant, where Black's pawns of a
// symmetric variant are White's pawns seen from the other side.
#include "tuner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "eval_weights.h"
#include "evaluate.h"
#include "game.h"
#include "game_record.h"
#include "trace_model.h"
#include "variants.h"
#include "movetext.h"

namespace {

namespace ws = weight_slot;

// A weight that has a coefficient in fewer positions than this keeps its value: too few
// to learn it from.
constexpr int MIN_POSITIONS = 100;
// Every tenth game is held out to measure the loss on games the fit did not see.
constexpr int VALIDATION_EVERY = 10;

struct entry_t {
    int32_t param;
    float coef;
};

struct position_t {
    uint32_t first, count;  // entries
    float constant;         // the fixed part and the weights kept as they are
    float result;           // 1, 0.5, 0 for White
    float score;            // the search's score, White's view
    int16_t eval;           // the engine's evaluation
    uint8_t variant;
    bool held_out;
};

struct model_t {
    std::vector<entry_t> entries;
    std::vector<position_t> positions;
    // param_of[v][slot]: the parameter a weight of variant v reads, or -1 when it is kept.
    int param_of[EVAL_VARIANTS][ws::COUNT];
    // A piece-square weight is its starting value plus a term of its rank and one of its
    // file (the files mirrored): twelve parameters a piece type and table (the opening's and
    // the ending's), which the data can fill.
    int pst_rank[2][EVAL_VARIANTS][PIECE_TYPES][8], pst_file[2][EVAL_VARIANTS][PIECE_TYPES][4];
    std::vector<double> params;
    std::vector<int> uses;  // positions with a coefficient of each parameter
    uint64_t games = 0, mismatches = 0, nonlinear = 0;
    uint64_t per_variant_positions[EVAL_VARIANTS] = {}, per_variant_games[EVAL_VARIANTS] = {};
};

bool symmetric(int v) { return variant_records[v].set_up != new_spartan_game; }

// The piece-square table a slot is in: 0 the opening's, 1 the ending's, -1 none.
int pst_table(int slot)
{
    if (slot >= ws::PST && slot < ws::pst(PIECE_TYPES, 0)) return 0;
    if (slot >= ws::PST_ENDING && slot < ws::pst_ending(PIECE_TYPES, 0)) return 1;
    return -1;
}
int pst_first(int table) { return table == 0 ? ws::PST : ws::PST_ENDING; }

// The slot of variant v whose parameter the slot shares, for Black's pawns of a symmetric
// variant; the slot itself otherwise.
int own_slot(int v, int slot)
{
    if (!symmetric(v)) return slot;
    if (slot == ws::VALUE + HOPLITE) return ws::VALUE + PAWN;
    if (slot == ws::VALUE_ENDING + HOPLITE) return ws::VALUE_ENDING + PAWN;
    if (slot == ws::RESERVE + HOPLITE) return ws::RESERVE + PAWN;
    if (slot >= ws::pst(HOPLITE, 0) && slot < ws::pst(HOPLITE, 64)) return slot - 64 * (HOPLITE - PAWN);
    if (slot >= ws::pst_ending(HOPLITE, 0) && slot < ws::pst_ending(HOPLITE, 64)) return slot - 64 * (HOPLITE - PAWN);
    if (slot >= ws::passed(1, 0) && slot < ws::passed(1, 8)) return slot - 8;
    if (slot >= ws::passed_ending(1, 0) && slot < ws::passed_ending(1, 8)) return slot - 8;
    if (slot == ws::DOUBLED + 1 || slot == ws::ISOLATED + 1) return slot - 1;
    if (slot == ws::HANGING + HOPLITE) return ws::HANGING + PAWN;
    for (int first : {ws::PAWN_SUPPORTED, ws::PAWN_PHALANX, ws::PASSER_BLOCKED, ws::PASSER_UNSAFE})
        if (slot == first + 1) return first;
    return slot;
}

bool kept(int slot)
{
    if (slot == ws::HOPLITE_STRUCTURE) return true;
    // The kings are always there: their value is a constant.
    if (slot == ws::VALUE + KING || slot == ws::VALUE + SKING) return true;
    if (slot == ws::VALUE_ENDING + KING || slot == ws::VALUE_ENDING + SKING) return true;
    // The pawns' threats count officers only.
    for (int t : {PAWN, HOPLITE, KING, SKING})
        if (slot == ws::PAWN_THREAT + t || slot == ws::KING_ATTACK + t || slot == ws::KING_CHECK + t ||
            slot == ws::THREAT_BY_LESSER + t)
            return true;
    // Royal pieces are never counted as hanging.
    if (slot == ws::HANGING + KING || slot == ws::HANGING + SKING) return true;
    // Pawns attack where they stand; their mobility says little.
    if (slot == ws::MOBILITY + PAWN || slot == ws::MOBILITY + HOPLITE) return true;
    return false;
}

bool shared(int slot)
{
    return (slot >= ws::MOBILITY && slot < ws::MOBILITY + PIECE_TYPES) || slot == ws::OPEN_FILE ||
           slot == ws::BISHOP_PAIR;
}

void build_parameters(model_t& m)
{
    int shared_param[ws::COUNT];
    for (int& p : shared_param) p = -1;
    for (int v = 0; v < EVAL_VARIANTS; v++) {
        const eval_weights_t& w = tuned_weights[v];
        for (int slot = 0; slot < ws::COUNT; slot++) {
            int& p = m.param_of[v][slot];
            p = -1;
            if (kept(slot)) continue;
            const int own = own_slot(v, slot);
            if (own != slot) {
                p = m.param_of[v][own];  // own < slot: already assigned
                continue;
            }
            if (pst_table(slot) >= 0) continue;  // by rank and file
            if (shared(slot) && shared_param[slot] >= 0) {
                p = shared_param[slot];
                continue;
            }
            p = static_cast<int>(m.params.size());
            m.params.push_back(w[slot]);
            if (shared(slot)) shared_param[slot] = p;
        }
    }
    // The n parameters of a row: those of the row shared (a symmetric variant's Black pawns
    // read White's), else new ones starting at 0.
    auto assign = [&m](int* row, const int* shared_row, int n) {
        for (int i = 0; i < n; i++) {
            if (shared_row) {
                row[i] = shared_row[i];
                continue;
            }
            row[i] = static_cast<int>(m.params.size());
            m.params.push_back(0);
        }
    };
    for (int table = 0; table < 2; table++)
        for (int v = 0; v < EVAL_VARIANTS; v++)
            for (int t = 0; t < PIECE_TYPES; t++) {
                const int own = own_slot(v, ws::pst(t, 0)) == ws::pst(t, 0) ? t : PAWN;
                const bool shares = own != t;
                assign(m.pst_rank[table][v][t], shares ? m.pst_rank[table][v][own] : nullptr, 8);
                assign(m.pst_file[table][v][t], shares ? m.pst_file[table][v][own] : nullptr, 4);
            }
    m.uses.assign(m.params.size(), 0);
}

// The piece-square weight of variant v on the slot from the fitted parameters.
double pst_value(const model_t& m, int v, int slot)
{
    const int table = pst_table(slot), first = pst_first(table);
    const int t = (slot - first) / 64, s = (slot - first) % 64, f = s & 7;
    return tuned_weights[v][own_slot(v, slot)] + m.params[m.pst_rank[table][v][t][s >> 3]] +
           m.params[m.pst_file[table][v][t][f < 4 ? f : 7 - f]];
}

double sigmoid(double k, double score) { return 1.0 / (1.0 + std::pow(10.0, -k * score / 400.0)); }

// Reads datagen's lines for variant v and adds their quiet positions to the model.
bool load(model_t& m, int v, const char* path)
{
    FILE* f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    game_t* game = game_create(variant_records[v].set_up, 1);
    if (!game) return false;
    game->out_print = game->out_thinking = nullptr;
    std::vector<char> buf(1 << 20);
    const eval_weights_t& w = tuned_weights[v];
    std::vector<int> coef_param;
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), f)) {
        std::string line(buf.data());
        if (line.empty() || line.back() != '\n') continue;  // cut short (a run still writing)
        line.pop_back();
        game_record_t record;
        if (!parse_game_record(line, record)) continue;
        const float r = static_cast<float>(record.result);
        const std::vector<std::string>& moves = record.moves;
        const std::vector<std::pair<int, int>>& samples = record.quiet;
        game_reset(game);
        game->out_print = game->out_thinking = nullptr;
        fen_read(game, record.fen.c_str());
        size_t next = 0;
        bool ok = true;
        for (int ply = 0; ok && next < samples.size(); ply++) {
            if (samples[next].first == ply) {
                eval_trace_t trace;
                const int eval = evaluate_traced(game, &trace);
                if (trace.linear) {
                    if (trace_score(trace, w) != eval) m.mismatches++;
                    position_t pos{};
                    pos.first = static_cast<uint32_t>(m.entries.size());
                    pos.result = r;
                    pos.score = static_cast<float>(samples[next].second);
                    pos.eval = static_cast<int16_t>(eval);
                    pos.variant = static_cast<uint8_t>(v);
                    pos.held_out = m.games % VALIDATION_EVERY == 0;
                    double constant = trace.fixed;
                    // Two slots of one parameter (a symmetric variant's pawns) add up.
                    auto add = [&](int p, double c) {
                        for (uint32_t e = pos.first; e < m.entries.size(); e++)
                            if (m.entries[e].param == p) {
                                m.entries[e].coef += static_cast<float>(c);
                                return;
                            }
                        m.entries.push_back({p, static_cast<float>(c)});
                    };
                    trace_coefficients(trace, [&](int slot, double c) {
                        if (const int table = pst_table(slot); table >= 0) {
                            const int first = pst_first(table);
                            const int t = (slot - first) / 64, s = (slot - first) % 64, file = s & 7;
                            constant += c * w[slot];
                            add(m.pst_rank[table][v][t][s >> 3], c);
                            add(m.pst_file[table][v][t][file < 4 ? file : 7 - file], c);
                            return;
                        }
                        const int p = m.param_of[v][slot];
                        if (p < 0) {
                            constant += c * w[slot];
                            return;
                        }
                        add(p, c);
                    });
                    pos.count = static_cast<uint32_t>(m.entries.size()) - pos.first;
                    pos.constant = static_cast<float>(constant);
                    for (uint32_t e = pos.first; e < m.entries.size(); e++)
                        if (m.entries[e].coef != 0) m.uses[m.entries[e].param]++;
                    m.positions.push_back(pos);
                    m.per_variant_positions[v]++;
                } else {
                    m.nonlinear++;
                }
                next++;
            }
            if (ply < static_cast<int>(moves.size())) {
                game_reserve_history(game);
                ok = parse_user_move(game, moves[ply].c_str());
            } else {
                ok = false;
            }
        }
        if (!ok && next < samples.size()) std::fprintf(stderr, "%s: a game does not replay\n", path);
        m.games++;
        m.per_variant_games[v]++;
    }
    std::fclose(f);
    game_free(game);
    return true;
}

double position_eval(const model_t& m, const position_t& p)
{
    double e = p.constant;
    for (uint32_t i = p.first; i < p.first + p.count; i++) e += m.entries[i].coef * m.params[m.entries[i].param];
    return e;
}

double target(const position_t& p, double k, double lambda)
{
    return lambda * p.result + (1 - lambda) * sigmoid(k, p.score);
}

// Mean squared error over the training or the held-out positions; with engine set, of the
// engine's own evaluation instead of the model's.
double loss(const model_t& m, double k, double lambda, bool validation, bool engine = false)
{
    double sum = 0;
    uint64_t n = 0;
    for (size_t i = 0; i < m.positions.size(); i++) {
        const position_t& p = m.positions[i];
        if (p.held_out != validation) continue;
        const double e = engine ? p.eval : position_eval(m, p);
        const double d = target(p, k, lambda) - sigmoid(k, e);
        sum += d * d;
        n++;
    }
    return n ? sum / n : 0;
}

// The scaling constant that fits the engine's own evaluation best (golden-section search).
double fit_k(const model_t& m, double lambda)
{
    double a = 0.05, b = 4.0;
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 60; i++) {
        double c = b - g * (b - a), d = a + g * (b - a);
        if (loss(m, c, lambda, false, true) < loss(m, d, lambda, false, true))
            b = d;
        else
            a = c;
    }
    return (a + b) / 2;
}

const char* slot_group(int slot)
{
    if (slot == ws::VALUE) return "VALUE: material by piece type";
    if (slot == ws::RESERVE) return "RESERVE: a piece in reserve, before the gating share";
    if (slot == ws::MOBILITY) return "MOBILITY: eighths of a centipawn per attacked square";
    if (slot == ws::PST) return "PST: by piece type, a line per type, squares a1 b1 ... h8 from White's side";
    if (slot == ws::PASSED) return "PASSED: White's pawns by rank, then Black's by rank from Black's side";
    if (slot == ws::DOUBLED) return "DOUBLED: White's, Black's";
    if (slot == ws::ISOLATED) return "ISOLATED: White's, Black's";
    if (slot == ws::OPEN_FILE) return "OPEN_FILE";
    if (slot == ws::BISHOP_PAIR) return "BISHOP_PAIR";
    if (slot == ws::HOPLITE_STRUCTURE) return "HOPLITE_STRUCTURE: 1 on, 0 off";
    if (slot == ws::VALUE_ENDING) return "VALUE_ENDING: added to material as the officers go";
    if (slot == ws::PST_ENDING) return "PST_ENDING: as PST, with no officers on the board";
    if (slot == ws::PASSED_ENDING) return "PASSED_ENDING: as PASSED, with no officers on the board";
    if (slot == ws::PASSER_OWN_KING) return "PASSER_OWN_KING, PASSER_ENEMY_KING: per step of the king's distance and rank";
    if (slot == ws::KING_SAFETY) return "KING_SAFETY: the kings' safety in 64ths";
    if (slot == ws::PAWN_THREAT) return "PAWN_THREAT: an enemy officer a pawn-type piece attacks, by its type";
    if (slot == ws::HALF_OPEN_FILE) return "HALF_OPEN_FILE";
    if (slot == ws::TEMPO) return "TEMPO: the side to move's bonus";
    if (slot == ws::KING_ATTACK) return "KING_ATTACK: a royal piece's zone square attacked, by the attacker's type";
    if (slot == ws::KING_PRESSURE) return "KING_PRESSURE, KING_OPEN: zone squares attacked times attacking types; open files at the royal piece";
    if (slot == ws::KING_CHECK) return "KING_CHECK: a safe square to check a royal piece from, by the checker's type";
    if (slot == ws::THREAT_BY_LESSER) return "THREAT_BY_LESSER: an officer an enemy officer of lower value attacks, by its type";
    if (slot == ws::HANGING) return "HANGING: a piece the enemy attacks and its own side does not defend, by its type";
    if (slot == ws::PAWN_SUPPORTED) return "PAWN_SUPPORTED: White's, Black's pawn-type pieces one of their own defends";
    if (slot == ws::PAWN_PHALANX) return "PAWN_PHALANX: White's, Black's pawn-type pieces with one of their own beside";
    if (slot == ws::PASSER_BLOCKED) return "PASSER_BLOCKED: White's, Black's passers with a piece ahead, per rank";
    if (slot == ws::PASSER_UNSAFE) return "PASSER_UNSAFE: White's, Black's passers with the enemy's reach ahead, per rank";
    return nullptr;
}

bool line_break_after(int slot)
{
    const int next = slot + 1;
    if (next >= ws::PST && next <= ws::pst(PIECE_TYPES, 0)) return (next - ws::PST) % 64 == 0 || next == ws::PST;
    if (next > ws::PASSED && next < ws::DOUBLED) return next == ws::passed(1, 0);
    if (next > ws::PST_ENDING && next <= ws::pst_ending(PIECE_TYPES, 0)) return (next - ws::PST_ENDING) % 64 == 0;
    if (next > ws::PASSED_ENDING && next < ws::PASSER_OWN_KING) return next == ws::passed_ending(1, 0);
    if (next == ws::PASSER_ENEMY_KING || next == ws::KING_OPEN) return false;
    return slot_group(next) != nullptr || next == ws::COUNT;
}

bool write_table(const model_t& m, const char* path)
{
    FILE* f = std::fopen(path, "w");
    if (!f) return false;
    std::fprintf(f,
                 "// The evaluation's tuned weights, one table per variant, slots as eval_weights.h lays them out.\n"
                 "// Written by tarnwick-tune (docs/tuning.md tells how); edit the data or the tuner, not this file.\n"
                 "#include \"eval_weights.h\"\n\n// clang-format off\n"
                 "const eval_weights_t tuned_weights[EVAL_VARIANTS] = {\n");
    for (int v = 0; v < EVAL_VARIANTS; v++) {
        std::fprintf(f, "    // %s\n    eval_weights_t{\n", variant_records[v].name);
        bool line_open = false;
        for (int slot = 0; slot < ws::COUNT; slot++) {
            if (const char* g = slot_group(slot)) std::fprintf(f, "        // %s\n", g);
            const int p = m.param_of[v][slot];
            const bool square = pst_table(slot) >= 0;
            const long value = square ? std::lround(pst_value(m, v, slot))
                               : p >= 0 ? std::lround(m.params[p])
                                        : tuned_weights[v][slot];
            std::fprintf(f, line_open ? " %ld," : "        %ld,", value);
            line_open = true;
            if (line_break_after(slot)) {
                std::fprintf(f, "\n");
                line_open = false;
            }
        }
        std::fprintf(f, "    },\n");
    }
    std::fprintf(f, "};\n// clang-format on\n");
    std::fclose(f);
    return true;
}

}  // namespace

int tuner_run(const tuner_options_t& o)
{
    // The variants to keep are read first, so that a wrong name fails before the data loads.
    std::vector<int> kept_variants;
    for (const std::string& name : o.keep) {
        const variant_record_t* v = variant_by_name(name.c_str());
        if (!v) {
            std::fprintf(stderr, "--keep wants a variant: %s\n", name.c_str());
            return 2;
        }
        kept_variants.push_back(static_cast<int>(v - variant_records));
    }
    static model_t m;
    build_parameters(m);
    for (const std::string& d : o.data) {
        const size_t eq = d.find('=');
        const variant_record_t* v = eq == std::string::npos ? nullptr : variant_by_name(d.substr(0, eq).c_str());
        if (!v) {
            std::fprintf(stderr, "--data wants VARIANT=FILE: %s\n", d.c_str());
            return 2;
        }
        if (!load(m, static_cast<int>(v - variant_records), d.c_str() + eq + 1)) return 2;
    }
    for (int v = 0; v < EVAL_VARIANTS; v++)
        if (m.per_variant_games[v])
            std::printf("%-9s %8llu games %9llu positions\n", variant_records[v].name,
                        static_cast<unsigned long long>(m.per_variant_games[v]),
                        static_cast<unsigned long long>(m.per_variant_positions[v]));
    std::printf("trace: %llu positions reproduce evaluate, %llu do not; %llu scaled positions left out\n",
                static_cast<unsigned long long>(m.positions.size() - m.mismatches),
                static_cast<unsigned long long>(m.mismatches), static_cast<unsigned long long>(m.nonlinear));
    if (m.mismatches) return 1;
    if (m.positions.empty()) {
        std::fprintf(stderr, "no positions\n");
        return 2;
    }

    const double k = fit_k(m, o.lambda);
    std::printf("K = %.4f  loss %.6f (training)  %.6f (held out)\n", k, loss(m, k, o.lambda, false),
                loss(m, k, o.lambda, true));
    if (o.check_only) return 0;

    // Adam over mini-batches of the training positions, in an order the seed fixes.
    std::vector<uint32_t> order;
    for (uint32_t i = 0; i < m.positions.size(); i++)
        if (!m.positions[i].held_out) order.push_back(i);
    const size_t n = m.params.size();
    std::vector<double> grad(n), mean(n, 0), var(n, 0);
    std::vector<bool> frozen(n);
    for (size_t i = 0; i < n; i++) frozen[i] = m.uses[i] < MIN_POSITIONS;
    // A kept variant's own parameters stay; the ones it shares with the others are fitted.
    for (int v : kept_variants) {
        for (int slot = 0; slot < ws::COUNT; slot++)
            if (m.param_of[v][slot] >= 0 && !shared(slot)) frozen[m.param_of[v][slot]] = true;
        for (int table = 0; table < 2; table++)
            for (int t = 0; t < PIECE_TYPES; t++) {
                for (int p : m.pst_rank[table][v][t]) frozen[p] = true;
                for (int p : m.pst_file[table][v][t]) frozen[p] = true;
            }
    }
    int learnt = 0;
    for (size_t i = 0; i < n; i++) learnt += !frozen[i];
    std::printf("%d of %zu parameters learnt (the rest have fewer than %d positions)\n", learnt, n, MIN_POSITIONS);
    // The fit pulls each parameter back towards its start (l2), and keeps the parameters of
    // the epoch with the lowest held-out loss.
    const std::vector<double> start_params = m.params;
    std::vector<double> best_params = m.params;
    double best_loss = loss(m, k, o.lambda, true);
    int best_epoch = 0;
    std::mt19937 rng(o.seed);
    const double beta1 = 0.9, beta2 = 0.999, eps = 1e-8;
    const double dsig = k * std::log(10.0) / 400.0;
    long step = 0;
    for (int epoch = 1; epoch <= o.epochs; epoch++) {
        std::shuffle(order.begin(), order.end(), rng);
        for (size_t start = 0; start < order.size(); start += o.batch) {
            const size_t end = std::min(order.size(), start + static_cast<size_t>(o.batch));
            std::fill(grad.begin(), grad.end(), 0.0);
            for (size_t j = start; j < end; j++) {
                const position_t& p = m.positions[order[j]];
                const double s = sigmoid(k, position_eval(m, p));
                const double g = 2 * (s - target(p, k, o.lambda)) * s * (1 - s) * dsig;
                for (uint32_t e = p.first; e < p.first + p.count; e++)
                    grad[m.entries[e].param] += g * m.entries[e].coef;
            }
            step++;
            const double scale = 1.0 / static_cast<double>(end - start);
            for (size_t i = 0; i < n; i++) {
                if (frozen[i]) continue;
                const double g = grad[i] * scale + o.l2 * (m.params[i] - start_params[i]);
                mean[i] = beta1 * mean[i] + (1 - beta1) * g;
                var[i] = beta2 * var[i] + (1 - beta2) * g * g;
                const double mh = mean[i] / (1 - std::pow(beta1, step));
                const double vh = var[i] / (1 - std::pow(beta2, step));
                m.params[i] -= o.rate * mh / (std::sqrt(vh) + eps);
            }
        }
        const double held_out = loss(m, k, o.lambda, true);
        std::printf("epoch %3d  loss %.6f (training)  %.6f (held out)\n", epoch, loss(m, k, o.lambda, false),
                    held_out);
        std::fflush(stdout);
        if (held_out < best_loss) {
            best_loss = held_out;
            best_params = m.params;
            best_epoch = epoch;
        }
    }
    m.params = best_params;
    std::printf("kept epoch %d\n", best_epoch);
    // The table holds whole numbers: the loss with the weights rounded (the piece-square
    // weights round as sums, so this is close to, not exactly, the table's loss).
    for (double& p : m.params) p = std::round(p);
    std::printf("rounded   loss %.6f (training)  %.6f (held out)\n", loss(m, k, o.lambda, false),
                loss(m, k, o.lambda, true));
    if (o.out) {
        if (!write_table(m, o.out)) {
            std::fprintf(stderr, "cannot write %s\n", o.out);
            return 2;
        }
        std::printf("weights written to %s\n", o.out);
    }
    return 0;
}
