#!/usr/bin/env python3
# Compares v02c with tcc on one processor core.
#
# The script writes equivalent programs in v02 and in C with gen.py (from the shared bench
# directory), then translates each v02 program with `v02c -q -y -x` and compiles its C twin
# with `tcc -c`, in interleaved pairs, each run pinned to one core; every round runs one pair
# of each configuration. It measures the CPU time (user + sys) and the peak resident memory
# of every run from the child's own rusage and prints medians, lines per second, the
# v02c/tcc ratios (the median of the ratios of the pairs), how time per line and memory
# grow, how many threads v02c starts, and whether each target is met. tcc (and strace, for
# the thread count) are installed with apt-get when missing.
#
#   python3 bench/compare.py                                  # every configuration, 5 runs
#   python3 bench/compare.py --v02c build/v02c --configs 10k,1m --runs 3 --core 2
#
# The exit code is 0 whether or not the targets are met; it is non-zero when a command fails.

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Configurations in the order they run: name -> (generator arguments, forward, extra v02c switches,
# configuration whose programs are reused instead of generating new ones).
SIZE_1M = ["--lines", "1000000", "--classes", "2000"]
CONFIGS = {
    "10k": (["--lines", "10000", "--classes", "20"], False, [], None),
    "1m": (SIZE_1M, False, [], None),
    "1m-forward": (SIZE_1M, True, [], None),
    "1m-smart": (SIZE_1M, False, ["-s"], "1m"),
    "10m": (["--lines", "10000000", "--classes", "500"], False, [], None),
}

MIB = 1024 * 1024


class CommandFailed(Exception):
    pass


def log(msg):
    sys.stderr.write(msg + "\n")
    sys.stderr.flush()


# ---------------------------------------------------------------- tools

def apt_install(package):
    """Installs a Debian package without asking; returns True on success."""
    prefix = [] if os.geteuid() == 0 else ["sudo", "-n"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    # sudo may drop the environment, so the variable is also passed through env(1).
    apt = prefix + ["env", "DEBIAN_FRONTEND=noninteractive", "apt-get"]
    install = apt + ["install", "-y", "--no-install-recommends", package]

    def run(cmd):
        log("+ " + " ".join(cmd))
        try:
            # apt-get's progress goes to standard error, away from the report.
            return subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL,
                                  stdout=sys.stderr).returncode == 0
        except OSError as e:
            log("cannot run %s: %s" % (cmd[0], e))
            return False

    if run(install):
        return True
    return run(apt + ["update"]) and run(install)


def ensure_tool(name, package, required):
    path = shutil.which(name)
    if path:
        return path
    log("%s is not on PATH; installing the Debian package %s" % (name, package))
    if apt_install(package):
        path = shutil.which(name)
        if path:
            return path
    if required:
        raise CommandFailed("%s is missing and could not be installed" % name)
    log("warning: %s could not be installed" % name)
    return None


# ---------------------------------------------------------------- runs

class Run:
    def __init__(self, cpu, user, sys_, maxrss_kib, wall):
        self.cpu = cpu
        self.user = user
        self.sys = sys_
        self.maxrss_kib = maxrss_kib
        self.wall = wall


def measured_run(cmd, cwd, core, log_path):
    """Runs cmd directly as our child, pinned to one core, and returns its own rusage.

    The child pins itself between fork and exec, so no wrapper process sits between us and the
    measured program. Output goes to a file so that no pipe can fill up.
    """
    def pin():
        os.sched_setaffinity(0, {core})

    with open(log_path, "wb") as out:
        start = time.monotonic()
        try:
            p = subprocess.Popen(cmd, cwd=cwd, stdin=subprocess.DEVNULL, stdout=out,
                                 stderr=subprocess.STDOUT, preexec_fn=pin)
        except OSError as e:
            raise CommandFailed("cannot start %s: %s" % (cmd[0], e))
        _, status, ru = os.wait4(p.pid, 0)
        wall = time.monotonic() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        with open(log_path, "rb") as f:
            tail = f.read()[-4000:].decode("utf-8", "replace")
        raise CommandFailed("exit code %d from: %s\n%s" % (p.returncode, " ".join(cmd), tail))
    return Run(ru.ru_utime + ru.ru_stime, ru.ru_utime, ru.ru_stime, ru.ru_maxrss, wall)


def count_lines(path):
    n = 0
    with open(path, "rb") as f:
        while True:
            block = f.read(1 << 20)
            if not block:
                return n
            n += block.count(b"\n")


def remove(paths):
    for p in paths:
        try:
            os.remove(p)
        except FileNotFoundError:
            pass


def generate(gen, lang, args, forward, out, tmp):
    """Writes one program; returns whether it was generated with --forward."""
    cmd = [sys.executable, gen, "--lang", lang] + args + (["--forward"] if forward else [])
    cmd += ["-o", out]
    log("+ " + " ".join(cmd))
    r = subprocess.run(cmd, cwd=tmp, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
    if r.returncode == 0:
        return forward
    if forward and lang == "c":
        # A generator that knows --forward for v02 only: the C twin is the same program
        # without the early heading.
        log("gen.py rejects --forward for C; the C twin is generated without it")
        return generate(gen, lang, args, False, out, tmp)
    raise CommandFailed("gen.py failed (exit code %d):\n%s" % (r.returncode, r.stderr))


class Result:
    def __init__(self, name):
        self.name = name
        self.v02_lines = 0
        self.c_lines = 0
        self.v02 = []
        self.tcc = []
        self.note = ""

    @staticmethod
    def med(runs, attr):
        return statistics.median(getattr(r, attr) for r in runs)

    def cpu(self, which):
        return self.med(getattr(self, which), "cpu")

    def peak_mib(self, which):
        return self.med(getattr(self, which), "maxrss_kib") / 1024.0

    def peak_bytes(self, which):
        return self.med(getattr(self, which), "maxrss_kib") * 1024.0

    def pair_ratio(self, attr):
        """The median over the rounds of v02c's figure over tcc's in the same round: each
        pair ran side by side, so a change of the machine's speed between rounds cancels."""
        pairs = [getattr(v, attr) / getattr(t, attr)
                 for v, t in zip(self.v02, self.tcc) if getattr(t, attr) > 0]
        return statistics.median(pairs) if pairs else float("inf")

    def per_line(self, which):
        lines = self.v02_lines if which == "v02" else self.c_lines
        return self.cpu(which) / lines


class Config:
    """One configuration's programs, commands and results."""

    def __init__(self, name, opts, tmp, files, v02c, tcc):
        args, forward, switches, reuse = CONFIGS[name]
        base = reuse or name
        stem = base.replace("-", "_")
        v02_src, c_src = stem + ".v02", stem + ".c"
        self.name = name
        self.result = Result(name)
        if base not in files:
            generate(opts.gen, "v02", args, forward, v02_src, tmp)
            c_forward = generate(opts.gen, "c", args, forward, c_src, tmp)
            if forward and not c_forward:
                self.result.note = "C twin without --forward"
            files[base] = (v02_src, c_src, self.result.note)
        else:
            self.result.note = files[base][2]
        self.result.v02_lines = count_lines(os.path.join(tmp, v02_src))
        self.result.c_lines = count_lines(os.path.join(tmp, c_src))
        self.produced = {"v02": [os.path.join(tmp, stem + ext) for ext in (".asm", ".vsm")],
                         "tcc": [os.path.join(tmp, stem + ".o")]}
        self.commands = (("v02", [v02c, "-q", "-y", "-x"] + switches + [v02_src]),
                         ("tcc", [tcc, "-c", c_src, "-o", stem + ".o"]))

    def run_pair(self, i, opts, tmp):
        """Round i: the translation, then the C compilation."""
        log_path = os.path.join(tmp, "run.log")
        for which, cmd in self.commands:
            # Every run writes its outputs afresh instead of overwriting the last run's, and
            # no write-back of earlier files is left to overlap with it.
            remove(self.produced[which])
            os.sync()
            r = measured_run(cmd, tmp, opts.core, log_path)
            getattr(self.result, which).append(r)
            log("  %-10s run %d/%d %-4s cpu %8.3f s (user %.3f sys %.3f)  peak %8.1f MiB" % (
                self.name, i + 1, opts.runs, which, r.cpu, r.user, r.sys, r.maxrss_kib / 1024.0))

    def remove_outputs(self):
        remove(self.produced["v02"] + self.produced["tcc"])


def count_threads(strace, v02c, tmp, files, core, keep):
    """Counts the clone and clone3 calls of a translation of the 1m program, or None."""
    v02_src = files["1m"][0]
    # The traced run writes into a directory of its own, beside the measured runs' outputs.
    where = os.path.join(tmp, "trace")
    os.makedirs(where, exist_ok=True)
    trace = os.path.join(where, "clone.trace")
    cmd = [strace, "-f", "-e", "trace=clone,clone3", "-o", trace,
           v02c, "-q", "-y", "-x", "-n", where, v02_src]
    try:
        measured_run(cmd, tmp, core, os.path.join(where, "strace.log"))
    except CommandFailed as e:
        log("warning: the thread count failed: %s" % e)
        return None
    calls = threads = 0
    with open(trace, errors="replace") as f:
        for line in f:
            # With -f a call that another thread interrupts is split into an "unfinished" and
            # a "resumed" line; only the first one counts.
            if "resumed>" in line or not re.search(r"\bclone3?\(", line):
                continue
            calls += 1
            if "CLONE_THREAD" in line:
                threads += 1
    if not keep:
        shutil.rmtree(where, ignore_errors=True)
    return calls, threads


def launch_floor(core, tmp):
    """Peak memory that a run shows for a program that uses next to nothing.

    A child forked from this script starts with a copy of the script's resident pages, and the
    peak reported for the child includes them; figures at this level say nothing about the
    measured program itself.
    """
    true = shutil.which("true") or "/bin/true"
    runs = [measured_run([true], tmp, core, os.path.join(tmp, "run.log")) for _ in range(3)]
    return min(r.maxrss_kib for r in runs) / 1024.0


# ---------------------------------------------------------------- report

def fmt_ratio(x):
    return "%.2f" % x if x is not None else "-"


def print_report(results, floor_mib, thread_count, opts):
    out = sys.stdout
    out.write("\nv02c: %s\ncore: %d, runs per program: %d (medians)\n" % (
        opts.v02c, opts.core, opts.runs))
    out.write("launch floor of the peak memory: %.1f MiB (a run cannot show less)\n\n" % floor_mib)

    hdr = "%-11s %10s %10s %9s %9s %11s %11s %9s %9s %11s %11s  %s\n"
    out.write(hdr % ("config", "v02 lines", "C lines", "v02c s", "tcc s", "v02c MiB",
                     "tcc MiB", "cpu v/t", "mem v/t", "v02c l/s", "tcc l/s", ""))
    at_floor = False
    for r in results:
        vc, tc = r.cpu("v02"), r.cpu("tcc")
        vm, tm = r.peak_mib("v02"), r.peak_mib("tcc")
        notes = [r.note] if r.note else []
        if min(vm, tm) <= floor_mib * 1.1:
            notes.append("peak near the floor*")
            at_floor = True
        out.write("%-11s %10d %10d %9.3f %9.3f %11.1f %11.1f %9.2f %9.2f %11.0f %11.0f  %s\n" % (
            r.name, r.v02_lines, r.c_lines, vc, tc, vm, tm,
            r.pair_ratio("cpu"), r.pair_ratio("maxrss_kib"),
            r.v02_lines / vc if vc > 0 else float("inf"),
            r.c_lines / tc if tc > 0 else float("inf"), "; ".join(notes)))
    if at_floor:
        out.write("* a peak within 10% of the launch floor measures the floor, not the program\n")

    by = {r.name: r for r in results}

    def per_line_ratio(big, small, which):
        if big in by and small in by:
            return by[big].per_line(which) / by[small].per_line(which)
        return None

    def peak_ratio(name):
        if name in by and "1m" in by:
            return by[name].peak_bytes("v02") / by["1m"].peak_bytes("v02")
        return None

    pl_1m_10k = per_line_ratio("1m", "10k", "v02")
    pl_10m_1m = per_line_ratio("10m", "1m", "v02")
    fwd = peak_ratio("1m-forward")
    smart = peak_ratio("1m-smart")
    peak_10m = by["10m"].peak_bytes("v02") / 1e6 if "10m" in by else None

    out.write("\nderived figures (v02c)\n")
    out.write("  time per line, 1m against 10k:   %s   (tcc %s)\n" % (
        fmt_ratio(pl_1m_10k), fmt_ratio(per_line_ratio("1m", "10k", "tcc"))))
    out.write("  time per line, 10m against 1m:   %s   (tcc %s)\n" % (
        fmt_ratio(pl_10m_1m), fmt_ratio(per_line_ratio("10m", "1m", "tcc"))))
    out.write("  peak, 1m-forward against 1m:     %s\n" % fmt_ratio(fwd))
    out.write("  peak, 1m-smart against 1m:       %s\n" % fmt_ratio(smart))
    out.write("  peak at 10m:                     %s\n" % (
        "%.1f MB (%.1f MiB)" % (peak_10m, peak_10m * 1e6 / MIB) if peak_10m is not None else "-"))
    if thread_count is None:
        out.write("  clone/clone3 calls on 1m:        -   (not measured)\n")
    else:
        out.write("  clone/clone3 calls on 1m:        %d   (%d with CLONE_THREAD)\n" % thread_count)

    def target(label, value, limit, shown):
        if value is None:
            verdict = "not measured"
        else:
            verdict = "met" if value <= limit else "not met"
        out.write("  %-36s %-16s %s\n" % (label, shown if value is not None else "-", verdict))

    out.write("\ntargets\n")
    for name in ("1m", "10m"):
        v = None
        if name in by:
            v = by[name].pair_ratio("cpu")
        target("CPU v02c/tcc at %s <= 1.00" % name, v, 1.00, fmt_ratio(v))
    target("time per line 1m -> 10m <= 1.15", pl_10m_1m, 1.15, fmt_ratio(pl_10m_1m))
    target("peak at 10m <= 400 MB", peak_10m, 400.0,
           "%.1f MB" % peak_10m if peak_10m is not None else "-")
    target("peak 1m-forward <= 1.25 x 1m", fwd, 1.25, fmt_ratio(fwd))
    target("peak 1m-smart <= 1.25 x 1m", smart, 1.25, fmt_ratio(smart))
    threads = thread_count[0] if thread_count is not None else None
    target("threads started on 1m <= 1", threads, 1, str(threads))
    out.flush()


# ---------------------------------------------------------------- driver

def parse_args(argv):
    ap = argparse.ArgumentParser(description="Compare v02c with tcc on one core.")
    ap.add_argument("--configs", default=",".join(CONFIGS),
                    help="comma list of configurations (default: %(default)s)")
    ap.add_argument("--runs", type=int, default=5, help="runs of each program (default 5)")
    ap.add_argument("--core", type=int, default=1, help="core to pin the runs to (default 1)")
    ap.add_argument("--v02c", default=os.path.join(REPO, "build", "v02c"),
                    help="v02c binary (default: build/v02c of this repository)")
    ap.add_argument("--gen", default=os.path.join(REPO, "..", "shared", "bench", "gen.py"),
                    help="program generator (default: ../shared/bench/gen.py beside the repository)")
    ap.add_argument("--keep", action="store_true", help="keep the temporary directory")
    opts = ap.parse_args(argv)
    names = [c.strip() for c in opts.configs.split(",") if c.strip()]
    unknown = [c for c in names if c not in CONFIGS]
    if unknown or not names:
        ap.error("unknown configuration %s (choose from %s)" % (
            ", ".join(unknown) or "(none)", ", ".join(CONFIGS)))
    opts.configs = [c for c in CONFIGS if c in names]
    if opts.runs < 1:
        ap.error("--runs must be at least 1")
    if opts.core not in os.sched_getaffinity(0):
        ap.error("core %d is not available to this process" % opts.core)
    opts.v02c = os.path.abspath(opts.v02c)
    opts.gen = os.path.abspath(opts.gen)
    if not os.access(opts.v02c, os.X_OK):
        ap.error("no executable v02c at %s" % opts.v02c)
    if not os.path.isfile(opts.gen):
        ap.error("no generator at %s" % opts.gen)
    return opts


def main(argv):
    opts = parse_args(argv)
    tmp = tempfile.mkdtemp(prefix="v02c-compare-")
    log("temporary directory: %s" % tmp)
    try:
        tcc = ensure_tool("tcc", "tcc", required=True)
        want_threads = "1m" in opts.configs or "1m-smart" in opts.configs
        strace = ensure_tool("strace", "strace", required=False) if want_threads else None
        floor = launch_floor(opts.core, tmp)
        files = {}
        configs = []
        for name in opts.configs:
            log("configuration %s" % name)
            configs.append(Config(name, opts, tmp, files, opts.v02c, tcc))
        thread_count = None
        if strace and "1m" in files:
            thread_count = count_threads(strace, opts.v02c, tmp, files, opts.core, opts.keep)
        # The configurations take turns within each round, so that every one of them meets
        # the machine in the same states (its speed drifts by a factor of two over minutes),
        # and the growth from 1M to 10M lines compares runs of the same rounds.
        for i in range(opts.runs):
            for config in configs:
                config.run_pair(i, opts, tmp)
        if not opts.keep:
            for config in configs:
                config.remove_outputs()
            for v, c, _ in files.values():
                remove([os.path.join(tmp, v), os.path.join(tmp, c)])
        results = [config.result for config in configs]
        print_report(results, floor, thread_count, opts)
        return 0
    except CommandFailed as e:
        log("error: %s" % e)
        return 1
    finally:
        if opts.keep:
            log("kept %s" % tmp)
        else:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
