#!/usr/bin/env python3
# Measures how the translation of one unit grows with the units it imports.
#
# Two shapes of program, written into a temporary directory beside a copy of system.vsm:
#   chain    U0 .. U<N-1>, each unit `import U<k-1>` with one procedure calling the previous
#            unit's; every unit is translated in order, and the last unit of a chain of each
#            requested length is timed (the shorter chains are the first units of the longest).
#   imports  W1 .. W<N>, each with one procedure, and a unit M<n> importing W1 to W<n> in one
#            import list, timed for each requested n.
# Each timed translation runs `v02c -q -i dir -n dir` pinned to one core, several times, the
# sizes taking turns round after round. The script prints the median wall and CPU time (user
# + sys, from the child's rusage), the ratio of each size to the one before, and whether the
# targets are met: the last unit of a 600-unit chain within 2.5 times the 300-unit one and
# under 100 ms, and the import list growing linearly (each step within 1.25 times the growth
# of the number of units).
#
#   python3 bench/imports.py                                  # chains 100,300,600; imports 250,500,1000
#   python3 bench/imports.py --chain 300,600,1000 --imports 1000 --runs 7 --core 2 --keep
#
# The exit code is 0 whether or not the targets are met; it is non-zero when a command fails.

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class CommandFailed(Exception):
    pass


def sizes(text):
    return sorted({int(s) for s in text.split(",") if s.strip()})


def translate(v02c, folder, unit):
    """Translates folder/unit.v02 into folder; returns (wall seconds, CPU seconds)."""
    cmd = [v02c, "-q", "-i", folder, "-n", folder, os.path.join(folder, unit + ".v02")]
    start = time.perf_counter()
    p = subprocess.Popen(cmd, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT)
    output = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    p.stdout.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise CommandFailed("exit code %d from: %s\n%s" % (os.waitstatus_to_exitcode(status),
                                                           " ".join(cmd),
                                                           output[-4000:].decode("utf-8", "replace")))
    return wall, usage.ru_utime + usage.ru_stime


def timed(v02c, folder, units, runs):
    """Median wall and CPU milliseconds of `runs` translations of each unit, {unit: (wall, cpu)}.

    The units take turns, round after round, so that a change in the machine's load during the
    measurement weighs on every size alike.
    """
    results = {unit: [] for unit in units}
    for _ in range(runs):
        for unit in units:
            results[unit].append(translate(v02c, folder, unit))
    return {unit: (1000 * statistics.median(r[0] for r in runs_of),
                   1000 * statistics.median(r[1] for r in runs_of))
            for unit, runs_of in results.items()}


def write(folder, unit, text):
    with open(os.path.join(folder, unit + ".v02"), "w") as f:
        f.write(text)


def run_chain(v02c, folder, lengths, runs):
    """{length: (wall ms, cpu ms)} of the last unit of each chain length."""
    for k in range(max(lengths)):
        if k == 0:
            write(folder, "U0", "proc P0 ret int = ret 0\n")
        else:
            write(folder, "U%d" % k, "import U%d\nproc P%d ret int = ret P%d + 1\n" % (k - 1, k, k - 1))
        translate(v02c, folder, "U%d" % k)
    found = timed(v02c, folder, ["U%d" % (n - 1) for n in lengths], runs)
    return {n: found["U%d" % (n - 1)] for n in lengths}


def run_imports(v02c, folder, counts, runs):
    """{count: (wall ms, cpu ms)} of a unit importing that many units in one list."""
    for k in range(1, max(counts) + 1):
        write(folder, "W%d" % k, "proc Q%d ret int = ret %d\n" % (k, k))
        translate(v02c, folder, "W%d" % k)
    for n in counts:
        names = ", ".join("W%d" % k for k in range(1, n + 1))
        write(folder, "M%d" % n, "import %s\nproc R ret int = ret Q1 + Q%d\n" % (names, n))
    found = timed(v02c, folder, ["M%d" % n for n in counts], runs)
    return {n: found["M%d" % n] for n in counts}


def log(msg):
    sys.stderr.write(msg + "\n")
    sys.stderr.flush()


def report(title, found):
    print(title)
    print("  %7s %10s %10s %8s" % ("units", "wall ms", "cpu ms", "ratio"))
    previous = None
    for n in sorted(found):
        wall, cpu = found[n]
        ratio = "" if previous is None else "%.2f" % (wall / found[previous][0])
        print("  %7d %10.1f %10.1f %8s" % (n, wall, cpu, ratio))
        previous = n


def main():
    parser = argparse.ArgumentParser(description="How translating one unit grows with its imports.")
    parser.add_argument("--v02c", default=os.path.join(REPO, "build", "v02c"))
    parser.add_argument("--system", help="system.vsm (default: the one beside v02c)")
    parser.add_argument("--chain", default="100,300,600", help="chain lengths, or empty")
    parser.add_argument("--imports", default="250,500,1000", help="import-list lengths, or empty")
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--core", type=int, help="core to run on (default: the last allowed)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary directory")
    opts = parser.parse_args()

    v02c = os.path.abspath(opts.v02c)
    system = opts.system or os.path.join(os.path.dirname(v02c), "system.vsm")
    core = opts.core if opts.core is not None else max(os.sched_getaffinity(0))
    # Every child inherits the affinity.
    os.sched_setaffinity(0, {core})
    tmp = tempfile.mkdtemp(prefix="v02c_imports_")
    log("working in %s on core %d" % (tmp, core))
    try:
        chain = imports = {}
        if sizes(opts.chain):
            folder = os.path.join(tmp, "chain")
            os.mkdir(folder)
            shutil.copyfile(system, os.path.join(folder, "system.vsm"))
            chain = run_chain(v02c, folder, sizes(opts.chain), opts.runs)
        if sizes(opts.imports):
            folder = os.path.join(tmp, "imports")
            os.mkdir(folder)
            shutil.copyfile(system, os.path.join(folder, "system.vsm"))
            imports = run_imports(v02c, folder, sizes(opts.imports), opts.runs)
    except CommandFailed as e:
        log(str(e))
        return 1
    finally:
        if opts.keep:
            log("kept %s" % tmp)
        else:
            shutil.rmtree(tmp, ignore_errors=True)

    print("medians of %d runs on core %d, %s" % (opts.runs, core, v02c))
    if chain:
        report("last unit of a chain (import U<k-1>)", chain)
    if imports:
        report("one unit importing n units in one list", imports)
    print("targets")
    if 300 in chain and 600 in chain:
        ratio = chain[600][0] / chain[300][0]
        print("  chain 600/300 = %.2f (at most 2.5): %s" % (ratio, "met" if ratio <= 2.5 else "NOT met"))
        print("  chain 600 = %.1f ms (under 100): %s" % (chain[600][0], "met" if chain[600][0] < 100 else "NOT met"))
    counts = sorted(imports)
    for a, b in zip(counts, counts[1:]):
        limit = 1.25 * b / a
        ratio = imports[b][0] / imports[a][0]
        print("  imports %d/%d = %.2f (at most %.2f): %s" % (b, a, ratio, limit, "met" if ratio <= limit else "NOT met"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
