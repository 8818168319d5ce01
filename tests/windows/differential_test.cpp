// v02c.exe under wine against v02c of this build, input for input: every source of the
// tests, examples and the system unit, with several switch sets (the hyphen and the slash
// forms among them), and generated units of 100,000 lines. Each case is a folder of sources
// copied once for each side; the sources are translated one after the other, units before
// the sources that import them, and the two sides must leave the same console text, exit
// statuses and files, byte for byte.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>

#include "tests/windows/runs.h"

namespace windows_tests {
namespace {

const fs::path SourceRoot = V02C_SOURCE_DIR;

fs::path Scratch() { return fs::path(V02C_BUILD_DIR) / "windows-differential"; }

bool WineRunReady(std::string* why) {
  if (!fs::exists(V02C_WINE_RUN)) {
    *why = std::string("no ") + V02C_WINE_RUN;
    return false;
  }
  return true;
}

// A folder of sources and the order in which they are translated, each with its own
// switches (from its "// args:" line).
struct TFolderCase {
  std::string Name;
  fs::path Folder;
  std::vector<std::string> Sources;
  std::map<std::string, std::vector<std::string>> OwnArguments;
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The value of a "// key:" line among the leading comment lines of a source.
std::string Setting(const std::string& source, const std::string& key) {
  std::istringstream lines(source);
  std::string prefix = "// " + key + ":";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("//", 0) != 0) break;
    if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
  }
  return {};
}

// The units a source needs first: those of its "// units:" line and of its import lines.
std::vector<std::string> NeededUnits(const std::string& source) {
  std::vector<std::string> units = Words(Setting(source, "units"));
  std::istringstream lines(source);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line.substr(0, line.find("//")));
    std::string first;
    if (!(words >> first) || first != "import") continue;
    for (std::string unit; words >> unit;) units.push_back(unit);
  }
  return units;
}

// Every folder holding .v02 files, its sources ordered so that a unit comes before the
// sources that import it (file names matched without regard to letter case).
std::vector<TFolderCase> FolderCases() {
  std::vector<TFolderCase> cases;
  std::set<fs::path> folders;
  for (const char* top : {"tests", "examples", "rtl"}) {
    for (const auto& entry : fs::recursive_directory_iterator(SourceRoot / top)) {
      if (entry.path().extension() == ".v02") folders.insert(entry.path().parent_path());
    }
  }
  for (const fs::path& folder : folders) {
    TFolderCase folderCase;
    folderCase.Folder = folder;
    folderCase.Name = fs::relative(folder, SourceRoot).generic_string();
    std::map<std::string, std::string> byLowered;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".v02") byLowered[Lowered(entry.path().stem().string())] = entry.path().filename().string();
    }
    std::set<std::string> placed;
    std::function<void(const std::string&)> place = [&](const std::string& file) {
      if (!placed.insert(file).second) return;
      std::string text = ReadFile(folder / file);
      for (const std::string& unit : NeededUnits(text)) {
        auto found = byLowered.find(Lowered(unit));
        if (found != byLowered.end()) place(found->second);
      }
      folderCase.Sources.push_back(file);
      folderCase.OwnArguments[file] = Words(Setting(text, "args"));
    };
    for (const auto& [lowered, file] : byLowered) place(file);
    cases.push_back(folderCase);
  }
  return cases;
}

// The slash form of every switch: on both systems a slash and one letter is a switch.
std::vector<std::string> SlashForms(std::vector<std::string> words) {
  for (std::string& word : words) {
    if (word.size() == 2 && word[0] == '-') word[0] = '/';
  }
  return words;
}

// One side of a case: the folder copied into its own directory and the runs in it.
struct TSide {
  fs::path Root;
  std::vector<TJob> Jobs;
  TOutcome Outcome;
};

struct TPairedCase {
  std::string Name;
  TSide Linux;
  TSide Windows;
};

void PrepareSide(TSide* side, const fs::path& root, const std::string& program,
                 const std::map<std::string, std::string>& inputs,
                 const std::vector<std::vector<std::string>>& runs) {
  side->Root = root;
  fs::remove_all(root);
  for (const auto& [name, bytes] : inputs) WriteFile(root / "work" / name, bytes);
  fs::create_directories(root / "work");
  for (std::size_t i = 0; i < runs.size(); ++i) {
    TJob job;
    job.Program = program;
    job.Arguments = runs[i];
    job.Directory = root / "work";
    job.Console = root / ("run" + std::to_string(i) + ".out");
    job.Errors = root / ("run" + std::to_string(i) + ".err");
    side->Jobs.push_back(job);
  }
}

TPairedCase PairedCase(const std::string& name, const std::map<std::string, std::string>& inputs,
                       const std::vector<std::vector<std::string>>& runs) {
  TPairedCase paired;
  paired.Name = name;
  fs::path root = Scratch() / name;
  PrepareSide(&paired.Linux, root / "linux", V02C_EXE, inputs, runs);
  PrepareSide(&paired.Windows, root / "wine", V02C_WINE_RUN, inputs, runs);
  return paired;
}

void ReadOutcome(TSide* side) {
  for (const TJob& job : side->Jobs) {
    side->Outcome.Consoles.push_back(Masked(ReadFile(job.Console)) + ReadFile(job.Errors));
    side->Outcome.Statuses.push_back(job.Status);
  }
  side->Outcome.Files = FilesOf(side->Root / "work");
}

// Runs the n-th runs of all cases together, then the next ones, so that the runs of one
// folder keep their order; then compares the sides of every case.
void RunAndCompare(std::vector<TPairedCase>* cases) {
  std::size_t longest = 0;
  for (const TPairedCase& paired : *cases) longest = std::max(longest, paired.Linux.Jobs.size());
  for (std::size_t step = 0; step < longest; ++step) {
    std::vector<TJob*> jobs;
    for (TPairedCase& paired : *cases) {
      if (step >= paired.Linux.Jobs.size()) continue;
      jobs.push_back(&paired.Linux.Jobs[step]);
      jobs.push_back(&paired.Windows.Jobs[step]);
    }
    RunJobs(jobs);
  }
  for (TPairedCase& paired : *cases) {
    ReadOutcome(&paired.Linux);
    ReadOutcome(&paired.Windows);
    EXPECT_EQ(Difference(paired.Linux.Outcome, paired.Windows.Outcome), "") << paired.Name;
    for (const auto& [file, bytes] : paired.Windows.Outcome.Files) {
      EXPECT_EQ(file.find(".part"), std::string::npos) << paired.Name << " left " << file;
    }
  }
}

std::map<std::string, std::string> InputsOf(const TFolderCase& folderCase) {
  std::map<std::string, std::string> inputs;
  for (const std::string& source : folderCase.Sources) inputs[source] = ReadFile(folderCase.Folder / source);
  return inputs;
}

class Differential : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!WineRunReady(&why)) GTEST_SKIP() << "v02c.exe under wine is not available: " << why;
  }
};

// Each switch set is added to every source's own switches; the first set is the quiet run
// of the golden cases, the second shows the whole console, the others listings, smart
// linking and the slash forms.
TEST_F(Differential, EverySourceGivesTheSameOutputs) {
  const std::vector<std::vector<std::string>> switchSets = {
      {"-q"}, {}, {"-q", "-d"}, {"-q", "-s"}, {"/q", "/s"}};
  std::vector<TPairedCase> cases;
  for (const TFolderCase& folderCase : FolderCases()) {
    for (std::size_t set = 0; set < switchSets.size(); ++set) {
      std::vector<std::vector<std::string>> runs;
      for (const std::string& source : folderCase.Sources) {
        std::vector<std::string> words = switchSets[set];
        const std::vector<std::string>& own = folderCase.OwnArguments.at(source);
        words.insert(words.end(), own.begin(), own.end());
        if (switchSets[set].size() > 0 && switchSets[set][0][0] == '/') words = SlashForms(words);
        words.push_back(source);
        runs.push_back(words);
      }
      cases.push_back(PairedCase(folderCase.Name + "/set" + std::to_string(set), InputsOf(folderCase), runs));
    }
  }
  ASSERT_FALSE(cases.empty());
  RunAndCompare(&cases);
}

// Units of 100,000 lines from the benchmark generator: plain, with a heading declared
// before its body, and with classes; without and with smart linking, and with the system
// unit.
TEST_F(Differential, GeneratedUnitsOfAHundredThousandLines) {
  if (!fs::exists(V02C_GENERATOR)) GTEST_SKIP() << "no generator at " << V02C_GENERATOR;
  const std::vector<std::pair<std::string, std::string>> shapes = {
      {"plain", ""}, {"forward", "--forward"}, {"classes", "--classes 50"}};
  const std::vector<std::vector<std::string>> switchSets = {
      {"-q", "-y", "-x"}, {"-q", "-y", "-x", "-s"}, {"-q"}};
  std::vector<TPairedCase> cases;
  for (const auto& [shape, options] : shapes) {
    fs::path unit = Scratch() / ("generated_" + shape + ".v02");
    fs::create_directories(Scratch());
    std::string command = "python3 '" + std::string(V02C_GENERATOR) + "' --lang v02 --lines 100000 " +
                          options + " -o '" + unit.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, std::string> inputs = {{"big.v02", ReadFile(unit)}};
    for (std::size_t set = 0; set < switchSets.size(); ++set) {
      std::vector<std::string> words = switchSets[set];
      words.push_back("big.v02");
      cases.push_back(PairedCase("generated/" + shape + std::to_string(set), inputs, {words}));
    }
  }
  RunAndCompare(&cases);
  for (const TPairedCase& paired : cases) {
    EXPECT_EQ(paired.Windows.Outcome.Statuses[0], 0) << paired.Name;
    EXPECT_EQ(paired.Windows.Outcome.Files.count("big.asm"), 1u) << paired.Name;
  }
}

}  // namespace
}  // namespace windows_tests
