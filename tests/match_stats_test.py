#!/usr/bin/env python3
"""The match runner's statistics and bookkeeping: Elo, its error, the SPRT's LLR and bounds,
the pentanomial count of a game pair, and the time-control forms.

The expected Elo, error and LLR figures were computed apart from the runner's code, with bc -l
from the definitions (pair score as a fraction of 2 points; mean m and variance v over the
pairs; Elo -400 log10(1/m - 1); 95 % interval m +- 1.959964 sqrt(v/n) mapped to Elo, half its
width; LLR n (s1 - s0)(2m - s0 - s1) / 2v with s = 1 / (1 + 10^(-elo/400)))."""
import math
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import sprt  # noqa: E402
from match import Tally  # noqa: E402
from uci_games import Game, TimeControl  # noqa: E402

# pentanomial counts, Elo, error, LLR for (elo0, elo1) = (0, 5), LLR for (-3, 1)
KNOWN = [
    ([10, 20, 40, 20, 10], 0.0, 37.442059735, -0.034512800, 0.011045011),
    ([5, 15, 40, 30, 10], 43.657787770, 34.489806182, 0.686676264, 0.596343453),
    ([3, 10, 25, 12, 0], -13.904842504, 39.756002511, -0.201646359, -0.126892246),
    ([0, 4, 30, 50, 16], 143.073986097, 30.472919549, 3.854881268, 3.165212859),
    ([1, 1, 1, 1, 1], 0.0, 251.776910289, -0.001035384, 0.000331350),
]


class Statistics(unittest.TestCase):
    def test_known_counts(self):
        for penta, elo, error, llr_0_5, llr_m3_1 in KNOWN:
            with self.subTest(penta=penta):
                value, err = sprt.elo(penta)
                self.assertAlmostEqual(value, elo, places=6)
                self.assertAlmostEqual(err, error, places=6)
                self.assertAlmostEqual(sprt.llr(penta, 0, 5), llr_0_5, places=6)
                self.assertAlmostEqual(sprt.llr(penta, -3, 1), llr_m3_1, places=6)

    def test_engines_swapped_mirror_the_elo(self):
        for penta, *_ in KNOWN:
            with self.subTest(penta=penta):
                self.assertAlmostEqual(sprt.elo(penta[::-1])[0], -sprt.elo(penta)[0], places=9)
                self.assertAlmostEqual(sprt.elo(penta[::-1])[1], sprt.elo(penta)[1], places=9)

    def test_pairs_not_games_carry_the_variance(self):
        # Both are 20 wins and 20 losses in 20 pairs: won or lost 2-0 in the first, 1-1 in every
        # pair of the second, where the openings' share of the result cancels out.
        spread, even = [10, 0, 0, 0, 10], [0, 0, 20, 0, 0]
        self.assertAlmostEqual(sprt.mean_and_variance(spread)[1], 0.25)
        self.assertEqual(sprt.mean_and_variance(even)[1], 0.0)
        self.assertEqual(sprt.elo(even), (0.0, math.inf))  # no spread: the error is unknown
        self.assertEqual(sprt.llr(even, 0, 5), 0.0)

    def test_degenerate_counts(self):
        cases = [([0, 0, 0, 0, 0], 0.0, math.inf), ([0, 0, 0, 0, 7], math.inf, math.inf),
                 ([7, 0, 0, 0, 0], -math.inf, math.inf)]
        for penta, elo, error in cases:
            with self.subTest(penta=penta):
                self.assertEqual(sprt.elo(penta), (elo, error))
                self.assertEqual(sprt.llr(penta, 0, 5), 0.0)

    def test_bounds_and_decisions(self):
        lower, upper = sprt.bounds(0.05, 0.05)
        self.assertAlmostEqual(lower, -2.944438979166, places=9)
        self.assertAlmostEqual(upper, 2.944438979166, places=9)
        for value, verdict in [(2.95, "H1"), (2.94, None), (0.0, None), (-2.94, None), (-2.95, "H0")]:
            with self.subTest(llr=value):
                self.assertEqual(sprt.decision(value), verdict)
        # a clear gain passes and a clear loss fails within a few hundred pairs
        self.assertEqual(sprt.decision(sprt.llr([0, 8, 60, 100, 32], 0, 5)), "H1")
        self.assertEqual(sprt.decision(sprt.llr([16, 50, 30, 4, 0], 0, 5)), "H0")


def game(result):
    return Game(result, "checkmate", [])


class PairBookkeeping(unittest.TestCase):
    def test_pentanomial_index_from_engine1s_points(self):
        # (result with engine1 White, result with engine1 Black) -> pentanomial slot, W/D/L
        cases = [
            (("1-0", "0-1"), 4, [2, 0, 0]),
            (("1-0", "1-0"), 2, [1, 0, 1]),
            (("0-1", "0-1"), 2, [1, 0, 1]),
            (("1/2-1/2", "0-1"), 3, [1, 1, 0]),
            (("1/2-1/2", "1/2-1/2"), 2, [0, 2, 0]),
            (("0-1", "1/2-1/2"), 1, [0, 1, 1]),
            (("0-1", "1-0"), 0, [0, 0, 2]),
        ]
        for (first, second), slot, wdl in cases:
            with self.subTest(games=(first, second)):
                t = Tally(["new", "old"])
                t.add_pair([(game(first), True), (game(second), False)])
                expected = [0] * 5
                expected[slot] = 1
                self.assertEqual(t.penta, expected)
                self.assertEqual(t.wdl, wdl)

    def test_faults_and_lowest_clock_go_to_the_engine_that_had_them(self):
        t = Tally(["new", "old"])
        lost = Game("1-0", "fault", [], "time loss", "old: lost on time", "old")
        lost.lowest_clock = [1.5, -0.2]   # new White, old Black
        other = game("1/2-1/2")
        other.lowest_clock = [0.9, 2.0]   # old White, new Black
        t.add_pair([(lost, True), (other, False)])
        self.assertEqual(t.faults["old"]["time loss"], 1)
        self.assertEqual(sum(t.faults["new"].values()), 0)
        self.assertEqual(t.lowest_clock, {"new": 1.5, "old": -0.2})


class TimeControls(unittest.TestCase):
    def test_forms(self):
        for text, moves, base, inc in [("10+0.1", 0, 10.0, 0.1), ("60", 0, 60.0, 0.0), ("40/60", 40, 60.0, 0.0),
                                       ("40/60+0.5", 40, 60.0, 0.5), ("0.5+0.01", 0, 0.5, 0.01)]:
            with self.subTest(tc=text):
                tc = TimeControl(text)
                self.assertEqual((tc.moves, tc.base, tc.inc), (moves, base, inc))
        for text in ["", "0+1", "10+", "x+1", "-5+1", "10+-1", "/60"]:
            with self.subTest(tc=text):
                with self.assertRaises(ValueError):
                    TimeControl(text)


if __name__ == "__main__":
    unittest.main()
