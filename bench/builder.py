#!/usr/bin/env python3
# Measures the program builder v02build on a program of many small units.
#
# The script writes a program of 400 units (a main unit importing W1 to W400, each of which
# imports one unit Base) and measures:
#   - a full build (empty build directory) with one command at a time (-j 1) and with eight
#     (-j 8), and the ratio; target: -j 8 at least 4 times faster;
#   - a rebuild with nothing changed; target: under 0.3 s, no command run;
#   - a rebuild after a change inside one procedure body of W7 (its unit file comes out the
#     same); target: one translation, one bridging and one assembly, one link.
# Commands are counted from the -v output (one line per command). Each figure is the median
# of --runs runs; the full builds of -j 1 and -j 8 are interleaved. The program's output is
# checked after every build.
#
#   python3 bench/builder.py                       # v02build from build/, 3 runs
#   python3 bench/builder.py --build build --units 400 --runs 5 --keep
#
# The exit code is 0 whether or not the targets are met; it is non-zero when a build fails.

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write(path, text):
    with open(path, "w") as f:
        f.write(text)


def unit_text(k, factor):
    return ("import Base\n"
            f"proc W{k}Value(int n) ret int = (\n"
            "  int r = BaseValue(n)\n"
            f"  r = r * {factor}\n"
            "  ret r\n"
            ")\n")


def generate(directory, units):
    write(os.path.join(directory, "Base.v02"), "// Base: imported by every W unit\nproc BaseValue(int n) ret int = ret n + 1\n")
    for k in range(1, units + 1):
        write(os.path.join(directory, f"W{k}.v02"), unit_text(k, k))
    calls = "".join(f"  total += W{k}Value({k})\n" for k in range(1, units + 1))
    imports = ", ".join(f"W{k}" for k in range(1, units + 1))
    write(os.path.join(directory, "main.v02"),
          f"import {imports}\nproc Main = (\n  int total = 0\n{calls}  WriteLn(total)\n)\n")


def expected_output(units, w7_factor):
    total = sum((k + 1) * (w7_factor if k == 7 else k) for k in range(1, units + 1))
    return f"{total}\n"


class Bench:
    def __init__(self, builder, directory, units):
        self.builder = builder
        self.directory = directory
        self.units = units
        self.build_dir = os.path.join(directory, "b")
        self.tools = os.path.dirname(builder)

    def build(self, jobs=None, verbose=False):
        """Runs one build; returns (seconds, counts of commands by kind)."""
        words = [self.builder, "-b", self.build_dir]
        if jobs is not None:
            words += ["-j", str(jobs)]
        if verbose:
            words.append("-v")
        words.append(os.path.join(self.directory, "main.v02"))
        start = time.perf_counter()
        done = subprocess.run(words, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        seconds = time.perf_counter() - start
        if done.returncode != 0:
            sys.stderr.write(done.stdout)
            raise SystemExit(f"build failed with exit code {done.returncode}: {' '.join(words)}")
        return seconds, self.count(done.stdout)

    def count(self, output):
        kinds = {"translate": 0, "bridge": 0, "assemble": 0, "archive": 0, "link": 0, "other": 0}
        v02c = os.path.join(self.tools, "v02c") + " "
        v02as = os.path.join(self.tools, "v02as") + " "
        for line in output.splitlines():
            if line.startswith(v02c):
                kinds["translate"] += 1
            elif line.startswith(v02as):
                kinds["bridge"] += 1
            elif line.startswith("as "):
                kinds["assemble"] += 1
            elif line.startswith("ar "):
                kinds["archive"] += 1
            elif line.startswith("ld "):
                kinds["link"] += 1
            elif line.strip():
                kinds["other"] += 1
        return kinds

    def check(self, w7_factor):
        program = os.path.join(self.build_dir, "main")
        out = subprocess.run([program], stdout=subprocess.PIPE, text=True).stdout
        if out != expected_output(self.units, w7_factor):
            raise SystemExit(f"the program wrote {out!r}, expected {expected_output(self.units, w7_factor)!r}")

    def clean(self):
        shutil.rmtree(self.build_dir, ignore_errors=True)


def show_counts(kinds):
    return ", ".join(f"{n} {kind}" for kind, n in kinds.items() if n) or "no command"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(REPO, "build"), help="directory holding v02build and its tools")
    parser.add_argument("--units", type=int, default=400)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--jobs", type=int, default=8, help="the parallel build's -j (default 8)")
    parser.add_argument("--keep", action="store_true", help="keep the generated program")
    args = parser.parse_args()

    builder = os.path.abspath(os.path.join(args.build, "v02build"))
    if not os.access(builder, os.X_OK):
        raise SystemExit(f"no v02build in {args.build}: build the project first")
    processors = len(os.sched_getaffinity(0))
    directory = tempfile.mkdtemp(prefix="v02_bench_builder_")
    try:
        generate(directory, args.units)
        bench = Bench(builder, directory, args.units)
        print(f"program: main + Base + {args.units} units W1..W{args.units}; {processors} processors usable; "
              f"{args.runs} runs, medians")

        serial, parallel = [], []
        counts = None
        for _ in range(args.runs):
            bench.clean()
            seconds, counts = bench.build(jobs=1, verbose=True)
            serial.append(seconds)
            bench.check(7)
            bench.clean()
            seconds, _ = bench.build(jobs=args.jobs, verbose=True)
            parallel.append(seconds)
            bench.check(7)
        s, p = statistics.median(serial), statistics.median(parallel)
        print(f"full build -j 1:      {s:7.3f} s  ({show_counts(counts)})")
        print(f"full build -j {args.jobs}:      {p:7.3f} s  ({s / p:.2f}x faster; target >= 4x)")
        if processors < args.jobs:
            print(f"  note: only {processors} processors are usable here")

        nothing = []
        nothing_counts = []
        for _ in range(args.runs):
            seconds, counts = bench.build(verbose=True)
            nothing.append(seconds)
            nothing_counts.append(counts)
            if sum(counts.values()) != 0:
                print(f"  a rebuild with nothing changed ran commands: {show_counts(counts)}")
        n = statistics.median(nothing)
        print(f"rebuild, no change:   {n:7.3f} s  ({show_counts(counts)}; target < 0.3 s, no command)")

        body = []
        body_counts = []
        w7 = os.path.join(directory, "W7.v02")
        factor = 7
        for run in range(args.runs):
            factor = 8 if factor == 7 else 7
            write(w7, unit_text(7, factor))
            seconds, counts = bench.build(verbose=True)
            body.append(seconds)
            body_counts.append(counts)
            bench.check(factor)
        b = statistics.median(body)
        print(f"W7 body changed:      {b:7.3f} s  ({show_counts(body_counts[-1])}; "
              "target: 1 translate, 1 bridge, 1 assemble, 1 link)")

        wanted = {"translate": 1, "bridge": 1, "assemble": 1, "archive": 0, "link": 1, "other": 0}
        print("targets:")
        print(f"  -j {args.jobs} at least 4x faster than -j 1:  {'met' if s / p >= 4 else 'NOT met'}")
        print(f"  no-change rebuild < 0.3 s, no command:  "
              f"{'met' if n < 0.3 and all(sum(c.values()) == 0 for c in nothing_counts) else 'NOT met'}")
        print(f"  body change runs 1+1+1+1 commands:      "
              f"{'met' if all(c == wanted for c in body_counts) else 'NOT met'}")
    finally:
        if args.keep:
            print(f"program kept in {directory}")
        else:
            shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    main()
