#!/usr/bin/env python3
"""Output benchmark: a loop printing short lines, built with the run-time of this build and
with the run-time of an older revision (before standard output was buffered), each run
several times with its standard output into a file and into a pipe.

    python3 bench/output.py                          # 200,000 lines, 5 runs, against 2e6939e
    python3 bench/output.py --build build --lines 200000 --runs 5 --reference-rev 2e6939e
    python3 bench/output.py --reference-tools /path/to/old/build

The reference is a tools directory of its own: v02c, v02as and V02RTL.INC of this build with
the run-time (v02rtl.S, assembled with `as --32`) and the system unit (rtl/system.v02,
translated with this build's v02c -q -y -x) of the reference revision, taken with
`git show`; or, with --reference-tools, an older build directory as it is. The translator
is the same for both, so the difference is the run-time and the system unit alone.

Two programs: "text" writes WriteLn("a line of text") and "numbered" writes
Write("line ") WriteLn(i). For each, the script prints the median wall time of the runs
for both targets, the reference/candidate ratio and whether it reaches 50, and checks that
both builds print the same bytes. It exits with 0 whether or not the target is met, and
non-zero when a command fails.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOLS = ["v02c", "v02as", "V02RTL.INC"]

PROGRAMS = {
    "text": "proc Main = (\n  int i\n  for i = 1 to {lines} WriteLn(\"a line of text\")\n)\n",
    "numbered": "proc Main = (\n  int i\n  for i = 1 to {lines} ( Write(\"line \") WriteLn(i) )\n)\n",
}


def run(words, **kwargs):
    result = subprocess.run(words, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.exit("failed (%d): %s\n%s%s" % (result.returncode, " ".join(words), result.stdout, result.stderr))
    return result.stdout


def reference_tools(build, rev, work):
    """A tools directory with this build's translator and the run-time of revision rev."""
    tools = os.path.join(work, "reference-tools")
    os.makedirs(tools)
    for name in TOOLS:
        shutil.copy2(os.path.join(build, name), tools)
    source = os.path.join(tools, "v02rtl.S")
    with open(source, "w") as f:
        f.write(run(["git", "-C", ROOT, "show", rev + ":platform/rtl/v02rtl.S"]))
    run(["as", "--32", "-o", os.path.join(tools, "v02rtl.o"), source])
    system = os.path.join(work, "reference-system")
    os.makedirs(system)
    with open(os.path.join(system, "system.v02"), "w") as f:
        f.write(run(["git", "-C", ROOT, "show", rev + ":rtl/system.v02"]))
    run([os.path.join(build, "v02c"), "-q", "-y", "-x", "-i", system, os.path.join(system, "system.v02")])
    for name in ("system.vsm", "system.asm"):
        shutil.copy2(os.path.join(system, name), tools)
    return tools


def build_program(build, tools, source, out, work):
    words = [os.path.join(build, "v02build"), "-b", work, "-o", out]
    if tools:
        words += ["--tools", tools]
    run(words + [source])


def time_run(exe, target, work):
    """Wall time of one run with standard output into a file or a pipe; the bytes written."""
    if target == "file":
        path = os.path.join(work, "out.txt")
        with open(path, "wb") as f:
            start = time.perf_counter()
            code = subprocess.call([exe], stdout=f, stdin=subprocess.DEVNULL)
            elapsed = time.perf_counter() - start
        with open(path, "rb") as f:
            data = f.read()
    else:
        start = time.perf_counter()
        process = subprocess.Popen([exe], stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        data = process.stdout.read()
        code = process.wait()
        elapsed = time.perf_counter() - start
    if code != 0:
        sys.exit("%s exited with %d" % (exe, code))
    return elapsed, data


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), help="build directory (default build/)")
    parser.add_argument("--lines", type=int, default=200000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--reference-rev", default="2e6939e", help="revision of the unbuffered run-time")
    parser.add_argument("--reference-tools", help="an older build directory to use as it is instead")
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="v02_output_bench_")
    try:
        if args.reference_tools:
            reference = os.path.abspath(args.reference_tools)
            label = reference
        else:
            reference = reference_tools(build, args.reference_rev, work)
            label = "run-time of " + args.reference_rev
        print("lines: %d, runs: %d, reference: %s, candidate: %s" % (args.lines, args.runs, label, build))
        print("%-9s %-5s %12s %12s %9s  %s" % ("program", "into", "reference s", "candidate s", "ratio", "50x"))
        for name, template in PROGRAMS.items():
            source = os.path.join(work, name + ".v02")
            with open(source, "w") as f:
                f.write(template.format(lines=args.lines))
            old = os.path.join(work, name + "_reference")
            new = os.path.join(work, name + "_candidate")
            build_program(build, reference, source, old, os.path.join(work, "b_" + name + "_reference"))
            build_program(build, None, source, new, os.path.join(work, "b_" + name + "_candidate"))
            for target in ("file", "pipe"):
                times = {"reference": [], "candidate": []}
                outputs = {}
                # Interleaved, so that a change in the machine's load touches both alike.
                for _ in range(args.runs):
                    for which, exe in (("reference", old), ("candidate", new)):
                        elapsed, data = time_run(exe, target, work)
                        times[which].append(elapsed)
                        outputs[which] = data
                if outputs["reference"] != outputs["candidate"]:
                    sys.exit("%s into a %s: the outputs differ" % (name, target))
                before = statistics.median(times["reference"])
                after = statistics.median(times["candidate"])
                ratio = before / after if after > 0 else float("inf")
                print("%-9s %-5s %12.4f %12.4f %9.1f  %s" % (name, target, before, after, ratio,
                                                              "met" if ratio >= 50 else "NOT met"))
    finally:
        if args.keep:
            print("work directory:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
