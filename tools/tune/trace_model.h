// The evaluation as a function of its weights, from a trace: what the tuner fits and what
// the trace test holds against evaluate.
#pragma once

#include "eval_weights.h"
#include "evaluate.h"

// The score the trace gives with the weights w, White's point of view, computed as the
// engine computes it (mobility and each reserve share truncated towards zero). Meaningful
// when trace.linear is set.
inline int trace_score(const eval_trace_t& trace, const eval_weights_t& w)
{
    namespace ws = weight_slot;
    int linear = trace.fixed, mobility = 0, opening = 0, ending = 0;
    for (int slot = 0; slot < ws::COUNT; slot++) {
        if (slot >= ws::RESERVE && slot < ws::RESERVE + PIECE_TYPES) continue;
        if (slot == ws::KING_SAFETY) continue;
        if (slot >= ws::MOBILITY && slot < ws::MOBILITY + PIECE_TYPES)
            mobility += trace.coef[slot] * w[slot];
        else if (ws::opening_tapered(slot))
            opening += trace.coef[slot] * w[slot];
        else if (ws::ending_tapered(slot))
            ending += trace.coef[slot] * w[slot];
        else
            linear += trace.coef[slot] * w[slot];
    }
    linear += (opening * trace.phase + ending * (phase_full - trace.phase)) / phase_full;
    linear += trace.king_safety * w[ws::KING_SAFETY] / 64;
    for (int c = 0; c < 2; c++)
        for (int t = 0; t < PIECE_TYPES; t++) {
            if (trace.reserve_share[c][t] < 0) continue;
            const int amount = w[ws::RESERVE + t] * trace.reserve_share[c][t] / 8;
            linear += c == 0 ? amount : -amount;
        }
    return linear + mobility / 8;
}

// The derivative of trace_score by each weight, without the truncations: what the
// gradient descent follows. Calls each(slot, coefficient) for every weight that counts.
template <typename Each>
inline void trace_coefficients(const eval_trace_t& trace, Each each)
{
    namespace ws = weight_slot;
    const double opening_share = static_cast<double>(trace.phase) / phase_full;
    for (int slot = 0; slot < ws::COUNT; slot++) {
        if (!trace.coef[slot]) continue;
        const bool mobility = slot >= ws::MOBILITY && slot < ws::MOBILITY + PIECE_TYPES;
        double c = mobility ? trace.coef[slot] / 8.0 : static_cast<double>(trace.coef[slot]);
        if (ws::opening_tapered(slot))
            c *= opening_share;
        else if (ws::ending_tapered(slot))
            c *= 1 - opening_share;
        if (c != 0) each(slot, c);
    }
    if (trace.king_safety) each(ws::KING_SAFETY, trace.king_safety / 64.0);
    for (int c = 0; c < 2; c++)
        for (int t = 0; t < PIECE_TYPES; t++)
            if (trace.reserve_share[c][t] > 0)
                each(ws::RESERVE + t, (c == 0 ? 1 : -1) * trace.reserve_share[c][t] / 8.0);
}
