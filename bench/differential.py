#!/usr/bin/env python3
"""Differential run of two v02c builds: an old (reference) and a new (candidate) translator.

Every case is translated by both binaries, each in a fresh scratch directory of its own with
its own copy of the inputs (and of system.vsm beside the source when a run imports the system
unit; the scratch directory is the current directory). Then the two sides are compared: exit
codes, standard output and standard error of every run, the .asm and .vsm files (present or
absent, and their bytes) and every other file; a file other than the inputs, the assembly
files and compiled unit files (a left-over temporary such as *.part) is a difference too.

The statistics line of a run without -q ("N lines, M milliseconds, K lines per second") has
its milliseconds and lines per second masked, and the object addresses printed by -d
listings ("#140063778275392") are masked as well, since they change from run to run.

Cases:
  sources    every .v02 under tests/, the programs under examples/ and rtl/system.v02, each
             with several switch sets (and the switches of its own "// args:" line); units it
             imports (or lists in "// units:") are translated first in the same directory
  generated  units written by gen.py --lang v02 (1k, 10k, 100k and 1M lines; plain,
             --forward, --classes 50, --pad, and --classes 2000 at 1M) with -q -y -x,
             -q -y -x -s and, with the system unit, -q
  mutants    seeded random mutants of the small sources (deleted spans, duplicated and
             swapped lines, inserted keywords, changed numbers, copied proc headings), each
             run with two random switch sets

Usage (from the top of the source tree):
  python3 bench/differential.py --reference OLD --candidate NEW [--system-unit FILE] [--quick]
      [--seed S] [--mutants N] [--jobs J] [--failures DIR] [--scratch DIR] [--only GROUPS]

Without --system-unit each binary uses the system.vsm beside it (the candidate falls back to
the reference's). --quick leaves out the 1M-line units and makes 300 mutants (unless
--mutants says otherwise). It prints one line per difference and a summary, saves every
differing case under --failures (default /work/diff-failures/<n>/, with a README holding the
commands that reproduce it) and exits with 1 when there was any difference.
"""

import argparse
import filecmp
import multiprocessing
import os
import random
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

SOURCE_SWITCHES = [
    ["-q", "-y", "-x"],
    ["-q"],
    ["-q", "-s"],
    ["-s", "-y", "-x"],
    [],
    ["-d", "-q", "-y", "-x"],
]
GENERATED_SWITCHES = [
    ["-q", "-y", "-x"],
    ["-q", "-y", "-x", "-s"],
    ["-q"],
]
MUTANT_SWITCHES = [
    ["-q", "-y", "-x"],
    ["-q", "-y"],
    ["-q", "-s", "-y", "-x"],
    ["-q"],
    ["-q", "-s"],
]
KEYWORDS = [
    "proc", "class", "ret", "int", "str", "char", "if", "else", "while", "for", "to",
    "downto", "do", "case", "other", "last", "next", "new", "del", "null", "asm", "import",
    "extern", "virtual", "super", "this", "public", "private", "protect", "create",
    "destroy", "stdcall", "pascal", "register", "cdecl", "=", "(", ")", "[", "]", ",", ".",
]
NUMBERS = [
    "0", "1", "-1", "2", "7", "127", "128", "255", "256", "32767", "65535", "65536",
    "2147483647", "2147483648", "-2147483648", "4294967295", "4294967296",
    "99999999999999999999", "00", "0x10", "1e3",
]

SOURCE_TIMEOUT = 60
MUTANT_TIMEOUT = 10
GENERATED_TIMEOUT = 120
SMALL_SOURCE = 20 * 1024

STATS_LINE = re.compile(rb"^(\d+ lines, )\d+( milliseconds, )\d+( lines per second)", re.M)
ADDRESS = re.compile(rb"#\d{7,}")
TOKEN = re.compile(r'//[^\n]*|"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'|\d+|[A-Za-z_]\w*|\S')
NUMBER = re.compile(r"(?<![\w.])\d+(?![\w.])")
IMPORT_LINE = re.compile(r"^\s*import\b(.*)$", re.M)
PROC_LINE = re.compile(r"^\s*proc\s+\w")


# ----------------------------------------------------------------------------------------
# Sources and their units

def setting(text, key):
    """The value of a "// key:" line among the leading comment lines of a source."""
    for line in text.splitlines():
        stripped = line.strip()
        if not stripped.startswith("//"):
            break
        body = stripped[2:].strip()
        if body.startswith(key + ":"):
            return body[len(key) + 1:].strip()
    return None


def read_text(path):
    with open(path, "r", encoding="latin-1", newline="") as f:
        return f.read()


def imports_of(text):
    names = []
    for match in IMPORT_LINE.finditer(text):
        rest = match.group(1).split("//")[0]
        names.extend(re.findall(r"[A-Za-z_][\w.]*", rest))
    return names


def has_switch(switches, letter):
    for word in switches:
        if word.startswith("-") and len(word) > 1 and word[1].lower() == letter:
            return True
        if word.startswith("/") and len(word) == 2 and word[1].lower() == letter:
            return True
    return False


def unit_plan(source):
    """Units to translate before `source`, imports first: a list of (path, own args or
    None). Units come from the "// units:" line and from import lines (transitively), and
    are looked up in the source's directory, case-insensitively."""
    folder = os.path.dirname(source)
    by_name = {}
    for entry in os.listdir(folder):
        if entry.endswith(".v02"):
            by_name[entry[:-4].lower()] = os.path.join(folder, entry)
    order = []
    seen = set()

    def visit(path, stack):
        text = read_text(path)
        wanted = []
        listed = setting(text, "units")
        if listed:
            wanted.extend(listed.split())
        wanted.extend(imports_of(text))
        for name in wanted:
            unit = by_name.get(name.lower())
            if unit is None or unit == source or unit in stack or unit in seen:
                continue
            visit(unit, stack | {unit})
            seen.add(unit)
            order.append(unit)

    visit(source, {source})
    plan = []
    for unit in order:
        own = setting(read_text(unit), "args")
        plan.append((unit, shlex.split(own) if own is not None else None))
    return plan


def case_sources(tests_root, extra):
    found = []
    for top in [tests_root] + extra:
        if os.path.isfile(top):
            found.append(os.path.abspath(top))
            continue
        for folder, dirs, files in os.walk(top):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(".v02"):
                    found.append(os.path.abspath(os.path.join(folder, name)))
    unique = []
    for path in found:
        if path not in unique:
            unique.append(path)
    return unique


def display(path):
    try:
        rel = os.path.relpath(path, ROOT)
    except ValueError:
        return path
    return path if rel.startswith("..") else rel


def source_case(source, switches, name, text=None, timeout=SOURCE_TIMEOUT, info=None):
    """A case translating `source` (or `text` under the source's file name) with `switches`
    after the units it needs; prerequisite units with an "// args:" line keep their own
    switches (plus -q), the others get the case's."""
    plan = unit_plan(source)
    files = []
    runs = []
    local_system = False
    for unit, own in plan:
        base = os.path.basename(unit)
        files.append({"name": base, "path": unit})
        unit_switches = (own + ["-q"]) if own is not None else list(switches)
        runs.append({"switches": unit_switches, "file": base})
        if base.lower() == "system.v02":
            local_system = True
    base = os.path.basename(source)
    if text is None:
        files.append({"name": base, "path": source})
    else:
        files.append({"name": base, "text": text})
    runs.append({"switches": list(switches), "file": base})
    needs_system = any(not has_switch(r["switches"], "y") for r in runs) and not local_system
    return {
        "name": name,
        "files": files,
        "runs": runs,
        "system": needs_system,
        "timeout": timeout,
        "info": info or [],
    }


# ----------------------------------------------------------------------------------------
# Mutants

def tokens(text):
    return [(m.start(), m.end()) for m in TOKEN.finditer(text)]


def heading_of(line):
    """The heading part of a proc declaration line: everything before the `=` that starts
    its body (outside parentheses), or the whole line when there is none."""
    depth = 0
    text = line.strip()
    for i, ch in enumerate(text):
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        elif ch == "=" and depth == 0:
            return text[:i].rstrip()
        elif ch == "/" and text[i:i + 2] == "//":
            return text[:i].rstrip()
    return text


def declaration_at(lines, index):
    """The lines of the top-level declaration starting at `index`."""
    end = index + 1
    while end < len(lines):
        line = lines[end]
        if line.strip() and not line[0].isspace() and not line.lstrip().startswith(")"):
            break
        end += 1
    return lines[index:end]


def mutate_once(rng, text, related):
    lines = text.split("\n")
    choice = rng.choice(["delete", "dup_line", "swap", "keyword", "number", "forward",
                         "dup_proc"])
    if choice == "delete":
        spans = tokens(text)
        if not spans:
            return text, "nothing to delete"
        i = rng.randrange(len(spans))
        k = rng.choice([1, 1, 1, 2, 3])
        j = min(len(spans), i + k) - 1
        start, end = spans[i][0], spans[j][1]
        return text[:start] + text[end:], "delete %r at offset %d" % (text[start:end][:40], start)
    if choice == "dup_line":
        i = rng.randrange(len(lines))
        lines.insert(i + 1, lines[i])
        return "\n".join(lines), "duplicate line %d" % (i + 1)
    if choice == "swap":
        if len(lines) < 2:
            return text, "nothing to swap"
        i = rng.randrange(len(lines))
        if rng.random() < 0.7:
            j = min(len(lines) - 1, max(0, i + rng.choice([-3, -2, -1, 1, 2, 3])))
        else:
            j = rng.randrange(len(lines))
        lines[i], lines[j] = lines[j], lines[i]
        return "\n".join(lines), "swap lines %d and %d" % (i + 1, j + 1)
    if choice == "keyword":
        word = rng.choice(KEYWORDS)
        spans = tokens(text)
        if spans and rng.random() < 0.8:
            start, end = rng.choice(spans)
            at = start if rng.random() < 0.5 else end
        else:
            at = rng.randrange(len(text) + 1)
        return text[:at] + " " + word + " " + text[at:], "insert %r at offset %d" % (word, at)
    if choice == "number":
        numbers = list(NUMBER.finditer(text))
        if not numbers:
            return text, "no number to change"
        m = rng.choice(numbers)
        value = rng.choice(NUMBERS) if rng.random() < 0.7 else str(rng.randrange(0, 10 ** rng.randrange(1, 12)))
        return (text[:m.start()] + value + text[m.end():],
                "number %s -> %s at offset %d" % (m.group(0), value, m.start()))
    if choice == "forward":
        candidates = [line for line in lines if PROC_LINE.match(line)]
        for other in related:
            candidates.extend(line for line in other.split("\n") if PROC_LINE.match(line))
        if not candidates:
            return text, "no proc heading"
        heading = heading_of(rng.choice(candidates))
        if rng.random() < 0.15:
            heading = re.sub(r"\s+ret\s+\w+", "", heading) if " ret " in heading else heading + " ret int"
        # At the very top, or after the leading comments and import lines.
        at = 0
        if rng.random() < 0.6:
            while at < len(lines) and (not lines[at].strip() or lines[at].lstrip().startswith("//")
                                       or IMPORT_LINE.match(lines[at])):
                at += 1
        lines.insert(at, heading)
        return "\n".join(lines), "forward heading %r at line %d" % (heading, at + 1)
    # dup_proc: a proc declaration of this unit (or of a unit it imports) again at the end.
    own = [i for i, line in enumerate(lines) if line.startswith("proc")]
    pool = [("own", i) for i in own]
    for n, other in enumerate(related):
        other_lines = other.split("\n")
        pool.extend(("unit%d" % n, i) for i, line in enumerate(other_lines) if line.startswith("proc"))
    if not pool:
        return text, "no proc declaration"
    where, i = rng.choice(pool)
    source_lines = lines if where == "own" else related[int(where[4:])].split("\n")
    if rng.random() < 0.5:
        block = declaration_at(source_lines, i)
        what = "declaration"
    else:
        block = [heading_of(source_lines[i])]
        what = "heading"
    tail = "" if text.endswith("\n") else "\n"
    return (text + tail + "\n".join(block) + "\n",
            "append %s %s of line %d (%s)" % (what, source_lines[i].strip()[:50], i + 1, where))


def make_mutants(sources, count, seed):
    rng = random.Random(seed)
    small = [s for s in sources if os.path.getsize(s) < SMALL_SOURCE]
    texts = {s: read_text(s) for s in small}
    related = {s: [read_text(u) for u, _ in unit_plan(s)] for s in small}
    cases = []
    for n in range(count):
        source = small[n % len(small)]
        text = texts[source]
        steps = []
        for _ in range(rng.choice([1, 1, 1, 1, 1, 1, 1, 2, 2, 3])):
            for _ in range(8):
                mutated, what = mutate_once(rng, text, related[source])
                if mutated != text:
                    break
            text = mutated
            steps.append(what)
        for switches in rng.sample(MUTANT_SWITCHES, 2):
            name = "mutant %d of %s [%s]" % (n, display(source), " ".join(switches))
            info = ["mutant %d (seed %d) of %s: %s" % (n, seed, display(source), "; ".join(steps))]
            cases.append(source_case(source, switches, name, text=text,
                                     timeout=MUTANT_TIMEOUT, info=info))
    return cases


# ----------------------------------------------------------------------------------------
# Generated units

def generated_configs(quick):
    shapes = [("plain", []), ("forward", ["--forward"]), ("classes50", ["--classes", "50"]),
              ("pad", ["--pad"])]
    configs = []
    for lines in [1000, 10000, 100000] + ([] if quick else [1000000]):
        for shape, extra in shapes + ([("classes2000", ["--classes", "2000"])] if lines == 1000000 else []):
            configs.append((lines, shape, extra))
    return configs


def generate(task):
    gen, lines, shape, extra, path = task
    cmd = [sys.executable, gen, "--lang", "v02", "--lines", str(lines)] + extra + ["-o", path]
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise RuntimeError("gen.py failed: %s\n%s" % (" ".join(cmd), done.stderr.decode()))
    return path


# ----------------------------------------------------------------------------------------
# Running and comparing

CONFIG = {}


def init_worker(config):
    CONFIG.update(config)
    signal.signal(signal.SIGINT, signal.SIG_IGN)


def run_binary(binary, switches, name, cwd, timeout):
    started = time.monotonic()
    proc = subprocess.Popen([binary] + switches + [name], cwd=cwd, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    timed_out = False
    try:
        out, err = proc.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        timed_out = True
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        out, err = proc.communicate()
    return {"rc": proc.returncode, "out": out, "err": err, "timeout": timed_out,
            "seconds": time.monotonic() - started}


def prepare(case, side, folder):
    os.makedirs(folder)
    for f in case["files"]:
        target = os.path.join(folder, f["name"])
        if "text" in f:
            with open(target, "w", encoding="latin-1", newline="") as out:
                out.write(f["text"])
        else:
            shutil.copyfile(f["path"], target)
    if case["system"]:
        shutil.copyfile(CONFIG["system_" + side], os.path.join(folder, "system.vsm"))


def mask(data, listing):
    data = STATS_LINE.sub(rb"\1<ms>\2<lps>\3", data)
    if listing:
        data = ADDRESS.sub(b"#<addr>", data)
    return data


def address_identity(data):
    """The addresses of a listing replaced by their order of first appearance."""
    seen = {}
    return ADDRESS.sub(lambda m: b"#a%d" % seen.setdefault(m.group(0), len(seen)), data)


def first_line_difference(a, b):
    la = a.split(b"\n")
    lb = b.split(b"\n")
    for i in range(max(len(la), len(lb))):
        x = la[i] if i < len(la) else None
        y = lb[i] if i < len(lb) else None
        if x != y:
            return i + 1, x, y
    return None


def show(line, limit=160):
    if line is None:
        return "<none>"
    text = line.rstrip(b"\r").decode("latin-1")
    return repr(text if len(text) <= limit else text[:limit] + "...")


def file_line_difference(pa, pb):
    """First differing line of two (possibly large) text files."""
    with open(pa, "rb") as fa, open(pb, "rb") as fb:
        number = 0
        while True:
            number += 1
            x = fa.readline()
            y = fb.readline()
            if x != y:
                return number, (x.rstrip(b"\n") if x else None), (y.rstrip(b"\n") if y else None)
            if not x:
                return None


def file_byte_difference(pa, pb):
    with open(pa, "rb") as fa, open(pb, "rb") as fb:
        offset = 0
        while True:
            x = fa.read(1 << 16)
            y = fb.read(1 << 16)
            if x != y:
                for i in range(min(len(x), len(y))):
                    if x[i] != y[i]:
                        return offset + i
                return offset + min(len(x), len(y))
            if not x:
                return None
            offset += len(x)


def listing_of(folder):
    found = {}
    for base, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(base, name)
            rel = os.path.relpath(path, folder)
            found[rel] = "dir" if os.path.isdir(path) and not os.path.islink(path) else "file"
    return found


def compare(case, results, folders):
    diffs = []
    notes = []
    many = len(case["runs"]) > 1
    for i, run in enumerate(case["runs"]):
        label = "%s %s" % (" ".join(run["switches"]) or "(no switches)", run["file"]) if many else ""
        prefix = ("run %d (%s): " % (i + 1, label)) if many else ""
        ref, cand = results["ref"][i], results["cand"][i]
        for side, r in (("reference", ref), ("candidate", cand)):
            if r["timeout"]:
                diffs.append("%s%s timed out after %d s" % (prefix, side, case["timeout"]))
        if ref["timeout"] or cand["timeout"]:
            continue
        if ref["rc"] != cand["rc"]:
            diffs.append("%sexit code %d (reference) vs %d (candidate)" % (prefix, ref["rc"], cand["rc"]))
        for side, r in (("reference", ref), ("candidate", cand)):
            if r["rc"] < 0:
                notes.append("%s%s killed by signal %d" % (prefix, side, -r["rc"]))
        listing = has_switch(run["switches"], "d")
        for stream in ("out", "err"):
            a = mask(ref[stream], listing)
            b = mask(cand[stream], listing)
            if a != b:
                number, x, y = first_line_difference(a, b)
                diffs.append("%sstd%s line %d: reference %s, candidate %s"
                             % (prefix, stream, number, show(x), show(y)))
            elif listing and address_identity(ref[stream]) != address_identity(cand[stream]):
                number, x, y = first_line_difference(address_identity(ref[stream]),
                                                     address_identity(cand[stream]))
                notes.append("%sstd%s: same listing, but addresses are shared differently from "
                             "line %d: %s vs %s" % (prefix, stream, number, show(x), show(y)))
    inputs = {f["name"] for f in case["files"]} | ({"system.vsm"} if case["system"] else set())
    produced = {os.path.splitext(r["file"])[0] + ".asm" for r in case["runs"]}
    lists = {side: listing_of(folders[side]) for side in ("ref", "cand")}
    for rel in sorted(set(lists["ref"]) | set(lists["cand"])):
        in_ref, in_cand = rel in lists["ref"], rel in lists["cand"]
        expected = rel in inputs or rel in produced or (os.sep not in rel and rel.endswith(".vsm"))
        for side, present in (("reference", in_ref), ("candidate", in_cand)):
            if present and not expected:
                diffs.append("%s left behind by the %s" % (rel, side))
        if in_ref != in_cand and expected:
            diffs.append("%s only %s" % (rel, "with the reference" if in_ref else "with the candidate"))
        if not (in_ref and in_cand):
            continue
        if lists["ref"][rel] != lists["cand"][rel]:
            diffs.append("%s is a %s with the reference, a %s with the candidate"
                         % (rel, lists["ref"][rel], lists["cand"][rel]))
            continue
        if lists["ref"][rel] == "dir":
            continue
        pa, pb = os.path.join(folders["ref"], rel), os.path.join(folders["cand"], rel)
        if filecmp.cmp(pa, pb, shallow=False):
            continue
        sa, sb = os.path.getsize(pa), os.path.getsize(pb)
        if rel.endswith(".vsm"):
            diffs.append("%s differs (%d vs %d bytes), first at byte %s"
                         % (rel, sa, sb, file_byte_difference(pa, pb)))
        else:
            found = file_line_difference(pa, pb)
            if found:
                diffs.append("%s differs (%d vs %d bytes), first at line %d: reference %s, candidate %s"
                             % (rel, sa, sb, found[0], show(found[1]), show(found[2])))
            else:
                diffs.append("%s differs (%d vs %d bytes)" % (rel, sa, sb))
    return diffs, notes


def folder_size(folder):
    total = 0
    for base, dirs, files in os.walk(folder):
        for name in files:
            total += os.path.getsize(os.path.join(base, name))
    return total


def save_failure(case, results, folders, diffs, notes, target):
    os.makedirs(os.path.join(target, "input"))
    for f in case["files"]:
        dest = os.path.join(target, "input", f["name"])
        if "text" in f:
            with open(dest, "w", encoding="latin-1", newline="") as out:
                out.write(f["text"])
        else:
            shutil.copyfile(f["path"], dest)
    if case["system"]:
        shutil.copyfile(CONFIG["system_ref"], os.path.join(target, "input", "system.vsm"))
        if not filecmp.cmp(CONFIG["system_ref"], CONFIG["system_cand"], shallow=False):
            shutil.copyfile(CONFIG["system_cand"], os.path.join(target, "input", "system.candidate.vsm"))
    for side in ("ref", "cand"):
        out_dir = os.path.join(target, side)
        if folder_size(folders[side]) < 20 * 1024 * 1024:
            shutil.copytree(folders[side], out_dir)
        else:
            os.makedirs(out_dir)
        for i, r in enumerate(results[side]):
            for stream in ("out", "err"):
                with open(os.path.join(out_dir, "run%d.std%s" % (i + 1, stream)), "wb") as f:
                    f.write(r[stream])
            with open(os.path.join(out_dir, "run%d.rc" % (i + 1)), "w") as f:
                f.write("%s\n" % ("timeout" if r["timeout"] else r["rc"]))
    lines = ["Case: %s" % case["name"]]
    lines.extend(case["info"])
    for side, binary in (("reference", CONFIG["reference"]), ("candidate", CONFIG["candidate"])):
        steps = "; ".join(shlex.join([binary] + r["switches"] + [r["file"]]) for r in case["runs"])
        setup = "rm -rf /tmp/v02repro && cp -r @FAILURE@/input /tmp/v02repro"
        if side == "candidate" and case["system"] and os.path.exists(
                os.path.join(target, "input", "system.candidate.vsm")):
            setup += " && mv /tmp/v02repro/system.candidate.vsm /tmp/v02repro/system.vsm"
        lines.append("Reproduce (%s): %s && cd /tmp/v02repro && %s; echo exit $?" % (side, setup, steps))
    lines.append("ref/ and cand/ hold each side's directory after the runs, runN.stdout/.stderr/.rc "
                 "the console and exit code of run N.")
    lines.append("Differences:")
    lines.extend("  " + d for d in diffs)
    if notes:
        lines.append("Notes:")
        lines.extend("  " + n for n in notes)
    with open(os.path.join(target, "README"), "w") as f:
        f.write("\n".join(lines) + "\n")


def run_case(indexed):
    index, case = indexed
    root = os.path.join(CONFIG["scratch"], "case%d" % index)
    shutil.rmtree(root, ignore_errors=True)
    folders = {"ref": os.path.join(root, "ref"), "cand": os.path.join(root, "cand")}
    results = {}
    for side in ("ref", "cand"):
        prepare(case, side, folders[side])
        binary = CONFIG["reference"] if side == "ref" else CONFIG["candidate"]
        results[side] = [run_binary(binary, r["switches"], r["file"], folders[side], case["timeout"])
                         for r in case["runs"]]
    diffs, notes = compare(case, results, folders)
    saved = None
    if diffs:
        saved = os.path.join(CONFIG["scratch"], "failed", "case%d" % index)
        shutil.rmtree(saved, ignore_errors=True)
        save_failure(case, results, folders, diffs, notes, saved)
    seconds = (sum(r["seconds"] for r in results["ref"]), sum(r["seconds"] for r in results["cand"]))
    shutil.rmtree(root, ignore_errors=True)
    return {"index": index, "name": case["name"], "diffs": diffs, "notes": notes,
            "saved": saved, "runs": len(case["runs"]), "seconds": seconds}


# ----------------------------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description="Compare two v02c builds case by case.")
    parser.add_argument("--reference", required=True, help="the old translator")
    parser.add_argument("--candidate", required=True, help="the new translator")
    parser.add_argument("--system-unit", help="system.vsm for both sides (default: the one "
                        "beside each binary, the reference's when the candidate has none)")
    parser.add_argument("--quick", action="store_true", help="no 1M-line units, 300 mutants")
    parser.add_argument("--seed", type=int, default=1, help="seed of the mutants (default 1)")
    parser.add_argument("--mutants", type=int, help="number of mutants (default 3000)")
    parser.add_argument("--jobs", type=int, default=2, help="worker processes (default 2)")
    parser.add_argument("--tests", default=os.path.join(ROOT, "tests"))
    parser.add_argument("--gen", default="/work/shared/bench/gen.py")
    parser.add_argument("--scratch", default="/tmp/v02diff")
    parser.add_argument("--failures", default="/work/diff-failures")
    parser.add_argument("--only", default="sources,generated,mutants",
                        help="comma-separated groups to run")
    args = parser.parse_args()

    reference = os.path.abspath(args.reference)
    candidate = os.path.abspath(args.candidate)
    for binary in (reference, candidate):
        if not os.access(binary, os.X_OK):
            parser.error("%s is not an executable" % binary)
    if args.system_unit:
        system_ref = system_cand = os.path.abspath(args.system_unit)
    else:
        system_ref = os.path.join(os.path.dirname(reference), "system.vsm")
        system_cand = os.path.join(os.path.dirname(candidate), "system.vsm")
        if not os.path.exists(system_cand):
            system_cand = system_ref
    if not os.path.exists(system_ref):
        parser.error("no system unit at %s (use --system-unit)" % system_ref)
    mutant_count = args.mutants if args.mutants is not None else (300 if args.quick else 3000)
    groups = set(args.only.split(","))
    scratch = os.path.abspath(args.scratch)
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(os.path.join(scratch, "gen"))

    print("reference: %s" % reference)
    print("candidate: %s" % candidate)
    same_system = filecmp.cmp(system_ref, system_cand, shallow=False)
    print("system unit: %s%s" % (system_ref, "" if system_ref == system_cand else
                                 " / %s (%s)" % (system_cand, "identical" if same_system else "DIFFERENT")))
    sys.stdout.flush()

    config = {"reference": reference, "candidate": candidate, "scratch": scratch,
              "system_ref": system_ref, "system_cand": system_cand}
    started = time.monotonic()
    pool = multiprocessing.Pool(args.jobs, initializer=init_worker, initargs=(config,))

    sources = case_sources(args.tests, [os.path.join(ROOT, "examples"),
                                        os.path.join(ROOT, "rtl", "system.v02")])
    cases = []
    counts = {}
    if "sources" in groups:
        for source in sources:
            sets = [list(s) for s in SOURCE_SWITCHES]
            own = setting(read_text(source), "args")
            if own is not None:
                own_set = shlex.split(own)
                if "-q" not in own_set:
                    own_set.append("-q")
                if all(sorted(own_set) != sorted(s) for s in sets):
                    sets.append(own_set)
            for switches in sets:
                cases.append(source_case(source, switches, "%s [%s]" % (
                    display(source), " ".join(switches) or "no switches")))
        counts["sources"] = len(cases)
    if "generated" in groups:
        configs = generated_configs(args.quick)
        tasks = [(args.gen, lines, shape, extra,
                  os.path.join(scratch, "gen", "g%d_%s.v02" % (lines, shape)))
                 for lines, shape, extra in configs]
        print("generating %d units with %s" % (len(tasks), args.gen))
        sys.stdout.flush()
        pool.map(generate, tasks)
        before = len(cases)
        for (lines, shape, extra), task in zip(configs, tasks):
            path = task[4]
            command = " ".join([args.gen, "--lang v02 --lines %d" % lines] + extra +
                               ["-o", os.path.basename(path)])
            for switches in GENERATED_SWITCHES:
                cases.append({
                    "name": "generated %d %s [%s]" % (lines, shape, " ".join(switches)),
                    "files": [{"name": os.path.basename(path), "path": path}],
                    "runs": [{"switches": list(switches), "file": os.path.basename(path)}],
                    "system": not has_switch(switches, "y"),
                    "timeout": GENERATED_TIMEOUT if lines >= 1000000 else SOURCE_TIMEOUT,
                    "info": ["source written by: python3 %s" % command],
                })
        counts["generated"] = len(cases) - before
    if "mutants" in groups:
        before = len(cases)
        cases.extend(make_mutants(sources, mutant_count, args.seed))
        counts["mutants"] = len(cases) - before

    print("%d cases (%s)" % (len(cases), ", ".join("%s %d" % kv for kv in counts.items())))
    sys.stdout.flush()

    if os.path.isdir(args.failures):
        shutil.rmtree(args.failures)
    failures = 0
    different_cases = 0
    difference_count = 0
    notes_count = 0
    runs = 0
    seconds = [0.0, 0.0]
    for result in pool.imap(run_case, list(enumerate(cases)), chunksize=1):
        runs += result["runs"]
        seconds[0] += result["seconds"][0]
        seconds[1] += result["seconds"][1]
        for note in result["notes"]:
            notes_count += 1
            print("NOTE %s: %s" % (result["name"], note))
        if result["diffs"]:
            different_cases += 1
            difference_count += len(result["diffs"])
            failures += 1
            target = os.path.join(args.failures, str(failures))
            os.makedirs(args.failures, exist_ok=True)
            shutil.move(result["saved"], target)
            readme = os.path.join(target, "README")
            with open(readme) as f:
                text = f.read().replace("@FAILURE@", target)
            with open(readme, "w") as f:
                f.write(text)
            for diff in result["diffs"]:
                print("DIFF %s: %s  [saved in %s]" % (result["name"], diff, target))
        sys.stdout.flush()
    pool.close()
    pool.join()
    shutil.rmtree(scratch, ignore_errors=True)

    elapsed = time.monotonic() - started
    print("summary: %d cases run (%s), %d runs of each binary (%.1f s reference, %.1f s candidate), "
          "%d differences in %d cases, %d notes, %.0f s in all"
          % (len(cases), ", ".join("%s %d" % kv for kv in counts.items()), runs, seconds[0],
             seconds[1], difference_count, different_cases, notes_count, elapsed))
    if different_cases:
        print("differing cases saved under %s/1..%d" % (args.failures, failures))
    return 1 if different_cases else 0


if __name__ == "__main__":
    sys.exit(main())
