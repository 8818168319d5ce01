// Whole-run throughput: generated units of 10,000 and 1,000,000 source lines (procedures
// with locals, loops, conditions, calls and string constants, and classes with methods) are
// translated by the v02c executable (-q -y -x). Each size runs five times as a child
// process, since the time of one run varies widely on a shared machine; reported are the
// source lines per second of the median run, the largest peak resident memory of the five
// and the size of the .asm written, then the three targets: at least 2 million lines per
// second at the large size, time per line there at most 1.3 times that of the small size,
// and peak memory at most twice the .asm size. Four more pairs of runs compare time per line
// of a large unit with a small one: one long list of members, one of locals, many
// procedures (overloads and forward declarations) and many classes. Run by hand; it is not
// a timed test.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One block is a class with two methods followed by ten procedures; the text is counted in
// lines as the translator counts them.
class TUnitWriter {
 public:
  std::string Make(std::int64_t lines) {
    Line("proc Show(str s) = null");
    Line("proc Mix(int a, b) ret int = ret a + b");
    for (std::int64_t block = 0; Lines < lines; ++block) Block(block);
    return Out;
  }

  std::int64_t Lines = 0;

 private:
  std::string Out;

  void Line(const std::string& text) {
    Out += text;
    Out += "\r\n";
    ++Lines;
  }

  void Block(std::int64_t block) {
    std::string id = std::to_string(block);
    Line("class TItem" + id + " = (");
    Line("  int Value");
    Line("  str Name");
    Line("  public");
    Line("  proc Get ret int virtual = ret Value + 1");
    Line("  proc Add(int x) = (");
    Line("    Value = Value + x");
    Line("    if Value > 1000 Value = 0");
    Line("  )");
    Line(")");
    for (int p = 0; p < 10; ++p) Procedure(id + "_" + std::to_string(p));
  }

  void Procedure(const std::string& id) {
    Line("proc Work" + id + "(int a, b) ret int = (");
    Line("  int i, s");
    Line("  str t = \"text of procedure " + id + "\"");
    Line("  s = 0");
    Line("  for i = 1 to a (");
    Line("    if i % 3 == 0 s += b");
    Line("    else s = Mix(s, i)");
    Line("  )");
    Line("  while s > 100 s = s / 2");
    Line("  Show(t)");
    Line("  ret s");
    Line(")");
  }
};

struct TRunFigures {
  double Seconds = 0;
  std::int64_t Lines = 0;
  std::int64_t PeakBytes = 0;
  std::int64_t AsmBytes = 0;
  int ExitCode = -1;
};

std::map<std::int64_t, TRunFigures> Figures;

// Runs the translator as a child and takes its own resource usage from wait4. Every run
// starts without the outputs of the one before, as a first translation does: replacing a
// large .asm would add the system's release of the old file to the time.
TRunFigures Translate(const fs::path& directory, const std::string& name) {
  TRunFigures figures;
  fs::remove(directory / fs::path(name).replace_extension(".asm"));
  fs::remove(directory / fs::path(name).replace_extension(".vsm"));
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    if (chdir(directory.c_str()) != 0) _exit(127);
    execl(V02C_EXE, V02C_EXE, "-q", "-y", "-x", name.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  figures.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  figures.PeakBytes = static_cast<std::int64_t>(usage.ru_maxrss) * 1024;
  fs::path asmFile = directory / fs::path(name).replace_extension(".asm");
  if (fs::exists(asmFile)) figures.AsmBytes = static_cast<std::int64_t>(fs::file_size(asmFile));
  return figures;
}

constexpr int RunsPerSize = 5;

// The run of median time among RunsPerSize, with the largest peak memory among them and a
// failing exit code if any run failed.
TRunFigures MedianRun(const fs::path& directory, const std::string& name) {
  std::vector<TRunFigures> runs;
  for (int i = 0; i < RunsPerSize; ++i) runs.push_back(Translate(directory, name));
  TRunFigures median = runs[0];
  std::int64_t peak = 0;
  int failed = 0;
  for (const TRunFigures& run : runs) {
    peak = std::max(peak, run.PeakBytes);
    if (run.ExitCode != 0) failed = run.ExitCode;
  }
  std::sort(runs.begin(), runs.end(),
            [](const TRunFigures& a, const TRunFigures& b) { return a.Seconds < b.Seconds; });
  median = runs[RunsPerSize / 2];
  median.PeakBytes = peak;
  if (failed != 0) median.ExitCode = failed;
  return median;
}

void BM_Translate(benchmark::State& state) {
  std::int64_t lines = state.range(0);
  fs::path directory = fs::temp_directory_path() / ("v02c_bench_" + std::to_string(getpid()));
  fs::create_directories(directory);
  std::string name = "unit" + std::to_string(lines) + ".v02";
  TUnitWriter writer;
  {
    std::ofstream out(directory / name, std::ios::binary);
    out << writer.Make(lines);
  }
  TRunFigures figures;
  for (auto _ : state) {
    figures = MedianRun(directory, name);
    state.SetIterationTime(figures.Seconds);
  }
  figures.Lines = writer.Lines;
  fs::remove_all(directory);
  if (figures.ExitCode != 0) {
    state.SkipWithError("v02c failed");
    return;
  }
  Figures[lines] = figures;
  state.counters["lines_per_s"] = static_cast<double>(figures.Lines) / figures.Seconds;
  state.counters["peak_MB"] = static_cast<double>(figures.PeakBytes) / 1e6;
  state.counters["asm_MB"] = static_cast<double>(figures.AsmBytes) / 1e6;
}

BENCHMARK(BM_Translate)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Name lookups in long lists: one class with `count` data members each used once in a
// method, or one procedure with `count` locals each used once. Time per line must not grow
// with the length of the list.
std::string LongListUnit(bool members, std::int64_t count, std::int64_t* lines) {
  std::string out;
  auto line = [&](const std::string& text) {
    out += text;
    out += "\r\n";
    ++*lines;
  };
  std::string prefix = members ? "m" : "l";
  if (members) {
    line("class TBig = (");
    line("  public");
    for (std::int64_t i = 0; i < count; ++i) line("  int m" + std::to_string(i));
    line("  proc Use = (");
  } else {
    line("proc Use = (");
    for (std::int64_t i = 0; i < count; ++i) line("  int l" + std::to_string(i));
  }
  for (std::int64_t i = 0; i < count; ++i) {
    line("    " + prefix + std::to_string(i) + " = " + std::to_string(i % 1000));
  }
  line("  )");
  if (members) line(")");
  return out;
}

// Seconds per source line by kind of unit and size.
std::map<std::string, std::map<std::int64_t, double>> SecondsPerLine;

// A unit of `count` procedures: pairs of overloads, each first declared forward and then
// defined (heading merges), each calling the one before it (lookups and overload choice).
std::string ProcedureUnit(std::int64_t count, std::int64_t* lines) {
  std::string out;
  auto line = [&](const std::string& text) {
    out += text;
    out += "\r\n";
    ++*lines;
  };
  line("proc P0(int a) ret int = ret a");
  line("proc P0(str s) ret int = ret 0");
  for (std::int64_t i = 1; i < count / 2; ++i) {
    std::string id = std::to_string(i), before = std::to_string(i - 1);
    line("proc P" + id + "(int a) ret int");
    line("proc P" + id + "(str s) ret int = ret P" + before + "(s)");
    line("proc P" + id + "(int a) ret int = ret P" + before + "(a) + 1");
  }
  return out;
}

// A unit of `count` classes under one base class, each overriding its virtual method and
// using an object of the class before it.
std::string ClassUnit(std::int64_t count, std::int64_t* lines) {
  std::string out;
  auto line = [&](const std::string& text) {
    out += text;
    out += "\r\n";
    ++*lines;
  };
  line("class C0 = public ( int V  proc Get ret int virtual = ret V )");
  for (std::int64_t i = 1; i < count; ++i) {
    std::string id = std::to_string(i), before = std::to_string(i - 1);
    line("class C" + id + " super C0 = (");
    line("  public");
    line("  proc Get ret int virtual = ret V + " + id);
    line("  proc Use(C" + before + " c) ret int = ret c.Get + Get");
    line(")");
  }
  return out;
}

void RunUnit(benchmark::State& state, const std::string& kind, const std::string& text, std::int64_t lines) {
  std::int64_t count = state.range(0);
  fs::path directory = fs::temp_directory_path() / ("v02c_bench_names_" + std::to_string(getpid()));
  fs::create_directories(directory);
  std::string name = kind + std::to_string(count) + ".v02";
  {
    std::ofstream out(directory / name, std::ios::binary);
    out << text;
  }
  TRunFigures figures;
  for (auto _ : state) {
    figures = Translate(directory, name);
    state.SetIterationTime(figures.Seconds);
  }
  fs::remove_all(directory);
  if (figures.ExitCode != 0) {
    state.SkipWithError("v02c failed");
    return;
  }
  SecondsPerLine[kind][count] = figures.Seconds / static_cast<double>(lines);
  state.counters["us_per_line"] = 1e6 * figures.Seconds / static_cast<double>(lines);
}

void BM_LongMemberList(benchmark::State& state) {
  std::int64_t lines = 0;
  std::string text = LongListUnit(true, state.range(0), &lines);
  RunUnit(state, "members", text, lines);
}
void BM_LongLocalList(benchmark::State& state) {
  std::int64_t lines = 0;
  std::string text = LongListUnit(false, state.range(0), &lines);
  RunUnit(state, "locals", text, lines);
}
void BM_Procedures(benchmark::State& state) {
  std::int64_t lines = 0;
  std::string text = ProcedureUnit(state.range(0), &lines);
  RunUnit(state, "procedures", text, lines);
}
void BM_Classes(benchmark::State& state) {
  std::int64_t lines = 0;
  std::string text = ClassUnit(state.range(0), &lines);
  RunUnit(state, "classes", text, lines);
}

BENCHMARK(BM_LongMemberList)
    ->Arg(1'000)
    ->Arg(100'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLocalList)
    ->Arg(1'000)
    ->Arg(30'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Procedures)
    ->Arg(1'000)
    ->Arg(100'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Classes)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void Verdict(const char* what, bool met, const std::string& figure) {
  std::printf("  %-44s %-14s %s\n", what, figure.c_str(), met ? "met" : "MISSED");
}

// Time per line of the large unit of each kind against the small one.
void ReportListRatios() {
  char text[64];
  for (const auto& [kind, sizes] : SecondsPerLine) {
    if (sizes.size() < 2) continue;
    auto small = sizes.begin();
    auto large = std::prev(sizes.end());
    double ratio = large->second / small->second;
    std::snprintf(text, sizeof text, "%.2f", ratio);
    std::string what = "time per line, " + std::to_string(large->first) + " " + kind + " vs " +
                       std::to_string(small->first) + " <= 1.3x";
    Verdict(what.c_str(), ratio <= 1.3, text);
  }
}

void ReportTargets() {
  ReportListRatios();
  auto small = Figures.find(10'000);
  auto large = Figures.find(1'000'000);
  if (small == Figures.end() || large == Figures.end()) return;
  const TRunFigures& s = small->second;
  const TRunFigures& l = large->second;
  double rate = static_cast<double>(l.Lines) / l.Seconds;
  double perLineRatio =
      (l.Seconds / static_cast<double>(l.Lines)) / (s.Seconds / static_cast<double>(s.Lines));
  double memoryRatio = static_cast<double>(l.PeakBytes) / static_cast<double>(l.AsmBytes);
  char text[64];
  std::printf("\nTargets at %lld lines:\n", static_cast<long long>(l.Lines));
  std::snprintf(text, sizeof text, "%.0f", rate);
  Verdict("lines per second >= 2,000,000", rate >= 2e6, text);
  std::snprintf(text, sizeof text, "%.2f", perLineRatio);
  Verdict("time per line vs 10,000 lines <= 1.3x", perLineRatio <= 1.3, text);
  std::snprintf(text, sizeof text, "%.2f", memoryRatio);
  Verdict("peak memory / .asm size <= 2", memoryRatio <= 2.0, text);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ReportTargets();
  return 0;
}
