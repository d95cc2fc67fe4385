"""Statistics of game pairs: Elo with its error, and the sequential probability ratio test.

A game pair is one opening played twice with colours swapped. Its score for engine1 is 0, 1/2,
1, 3/2 or 2 points; the pentanomial counts N[0..4] say how many pairs scored 0, 1/2, ... 2.
Counting pairs rather than games takes in that the two games of a pair share their opening, so
the variance (and with it the error and the test) is that of the pairs.

Elo is the logistic one: a score s (a fraction of the points) is -400 log10(1/s - 1) Elo.

The test is the generalized SPRT of the distributed testers with logistic Elo bounds: the
hypotheses are expected pair scores s0 = L(elo0) and s1 = L(elo1), and the log-likelihood
ratio of n pairs with mean score m and variance v (per pair, points as a fraction of 2) is
    LLR = n (s1 - s0) (2 m - s0 - s1) / (2 v).
It stops when the LLR leaves [ln(beta / (1 - alpha)), ln((1 - beta) / alpha)]: H1 accepted
above, H0 below.
"""
import math

PAIR_SCORES = (0.0, 0.25, 0.5, 0.75, 1.0)  # a pair's points as a fraction of its 2 points
Z95 = 1.959963984540054  # two-sided 95 % quantile of the normal distribution


def score_to_elo(s):
    return -400.0 * math.log10(1.0 / s - 1.0) + 0.0  # + 0.0: no "-0.0" for an even score


def elo_to_score(elo):
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


def mean_and_variance(penta):
    """Mean and variance of a pair's score (a fraction of 2 points) over the pairs."""
    n = sum(penta)
    if n == 0:
        return 0.5, 0.0
    mean = sum(c * s for c, s in zip(penta, PAIR_SCORES)) / n
    var = sum(c * (s - mean) ** 2 for c, s in zip(penta, PAIR_SCORES)) / n
    return mean, var


def elo(penta):
    """(Elo, half-width of its 95 % interval) of engine1; infinite when a side scored everything."""
    n = sum(penta)
    mean, var = mean_and_variance(penta)
    if n == 0:
        return 0.0, math.inf
    if mean <= 0.0:
        return -math.inf, math.inf
    if mean >= 1.0:
        return math.inf, math.inf
    if n < 2 or var <= 0.0:
        return score_to_elo(mean), math.inf  # no spread measured yet
    se = math.sqrt(var / n)
    lo, hi = mean - Z95 * se, mean + Z95 * se
    if lo <= 0.0 or hi >= 1.0:
        return score_to_elo(mean), math.inf
    return score_to_elo(mean), (score_to_elo(hi) - score_to_elo(lo)) / 2.0


def llr(penta, elo0, elo1):
    """The log-likelihood ratio of H1 (elo1) against H0 (elo0) for the pentanomial counts."""
    n = sum(penta)
    mean, var = mean_and_variance(penta)
    if n == 0 or var <= 0.0:
        return 0.0
    s0, s1 = elo_to_score(elo0), elo_to_score(elo1)
    return n * (s1 - s0) * (2.0 * mean - s0 - s1) / (2.0 * var)


def bounds(alpha=0.05, beta=0.05):
    """(lower, upper) LLR bounds: below the lower one H0 is accepted, above the upper one H1."""
    return math.log(beta / (1.0 - alpha)), math.log((1.0 - beta) / alpha)


def decision(value, alpha=0.05, beta=0.05):
    """'H1' (the change passed), 'H0' (it failed) or None (go on playing)."""
    lower, upper = bounds(alpha, beta)
    if value >= upper:
        return "H1"
    if value <= lower:
        return "H0"
    return None

