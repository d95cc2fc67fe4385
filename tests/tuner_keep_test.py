#!/usr/bin/env python3
"""tarnwick-tune fit --keep: a kept variant's own weights come out as they went in, while the
weights all variants share and the other variants' own weights are fitted.

    tuner_keep_test.py TARNWICK_TUNE SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

SHARED_GROUPS = {"MOBILITY", "OPEN_FILE", "BISHOP_PAIR"}
VARIANTS = ("normal", "spartan", "seirawan", "berolina")


def groups(path):
    """{variant: {group: [numbers]}} from a weight table's source."""
    table, variant, group = {}, None, None
    for line in open(path):
        m = re.match(r"    // (normal|spartan|seirawan|berolina)\b", line)
        if m:
            variant, group = m.group(1), None
            table[variant] = {}
            continue
        m = re.match(r"\s+// ([A-Z_]+)", line)
        if m and variant:
            group = m.group(1)
            table[variant][group] = []
            continue
        if variant and group:
            table[variant][group] += [int(x) for x in re.findall(r"-?\d+", line.split("//")[0])]
    return table


def main():
    tune, source = sys.argv[1], sys.argv[2]
    sample = os.path.join(source, "tests", "data", "tune")
    data = [a for v in VARIANTS for a in ("--data", f"{v}={os.path.join(sample, v + '.games')}")]
    failures = []

    def fit(out, *keep):
        run = subprocess.run([tune, "fit", *data, *keep, "--epochs", "2", "--batch", "256", "--rate", "0.1",
                              "--out", out], capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit(f"fit failed ({run.returncode}): {run.stderr}")
        learnt = int(re.search(r"(\d+) of \d+ parameters learnt", run.stdout).group(1))
        epoch = int(re.search(r"kept epoch (\d+)", run.stdout).group(1))
        return learnt, epoch

    with tempfile.TemporaryDirectory() as tmp:
        free_out, kept_out = os.path.join(tmp, "free.cpp"), os.path.join(tmp, "kept.cpp")
        free_learnt, _ = fit(free_out)
        kept_learnt, epoch = fit(kept_out, "--keep", "spartan", "--keep", "berolina")
        # The kept variants' own parameters are not learnt: fewer parameters move.
        if kept_learnt >= free_learnt:
            failures.append(f"--keep learns {kept_learnt} parameters, without it {free_learnt}")
        before, after = groups(os.path.join(source, "src", "eval_weights.cpp")), groups(kept_out)
        for v in ("spartan", "berolina"):
            for g, values in before[v].items():
                if g not in SHARED_GROUPS and after[v][g] != values:
                    failures.append(f"kept variant {v}: group {g} changed")
        # Whether the fit moves a weight depends on the held-out loss of these few games; when
        # an epoch was kept, a variant not kept has moved.
        if epoch > 0 and all(after["normal"][g] == before["normal"][g] for g in before["normal"]
                             if g not in SHARED_GROUPS):
            failures.append("normal, not kept, came out unchanged after a kept epoch")
        bad = subprocess.run([tune, "fit", *data, "--keep", "chaturanga", "--epochs", "1"], capture_output=True,
                             text=True)
        if bad.returncode != 2 or "--keep" not in bad.stderr:
            failures.append(f"an unknown variant to keep: exit {bad.returncode}, {bad.stderr.strip()!r}")
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
