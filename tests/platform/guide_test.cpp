// Every example of the guide (docs/language.md) and of the README is translated, and run
// where the text says what it prints. The examples are the fenced blocks of the Markdown:
//
//   ```v02          a unit; its first line may be "// file: Name.v02", which names its file
//                   (other blocks can import it); otherwise it is named after its place
//   ```input        (optional, after a v02 block) the program's standard input
//   ```output ...   after a v02 block: the program is built with v02build and run; this is
//                   its standard output and error together. Words after "output":
//                   exit=N (its exit code, 0 otherwise), args=a,b (its arguments)
//   ```error        after a v02 block: v02build refuses it and prints this (the translator's
//                   line, the source line and the caret); the file is named as its first
//                   line says
//
// A v02 block with neither is translated alone with v02c. Addresses (0x...) in outputs
// match any address.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/test_files.h"

namespace fs = std::filesystem;

namespace {

using namespace platform_test;

struct TBlock {
  std::string Info;
  std::string Text;
  int Line = 0;
};

std::vector<TBlock> FencedBlocks(const std::string& markdown) {
  std::vector<TBlock> blocks;
  std::istringstream in(markdown);
  std::string line;
  int number = 0;
  TBlock* open = nullptr;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("```", 0) == 0) {
      if (open == nullptr) {
        blocks.push_back(TBlock{line.substr(3), "", number});
        open = &blocks.back();
      } else {
        open = nullptr;
      }
    } else if (open != nullptr) {
      open->Text += line + "\n";
    }
  }
  return blocks;
}

std::string FirstWord(const std::string& info) { return info.substr(0, info.find(' ')); }

struct TExample {
  std::string Document;
  int Line = 0;
  std::string Name;
  std::string Source;
  // "run", "error" or "translate".
  std::string Kind;
  std::string Input;
  std::string Expected;
  int ExitCode = 0;
  std::vector<std::string> Arguments;
  // Every block of the document that names its file, written beside each example.
  std::vector<std::pair<std::string, std::string>> Units;
};

// The name given by "// file: Name.v02" on the first line, or empty.
std::string FileComment(const std::string& source) {
  static const std::regex comment(R"(^// file: ([A-Za-z][A-Za-z0-9_]*\.v02)\s*\n)");
  std::smatch match;
  return std::regex_search(source, match, comment) ? match[1].str() : std::string();
}

std::vector<TExample> ExamplesOf(const std::string& document) {
  std::vector<TBlock> blocks = FencedBlocks(ReadFile(kSource / document));
  std::vector<std::pair<std::string, std::string>> units;
  for (const TBlock& block : blocks) {
    std::string name = FirstWord(block.Info) == "v02" ? FileComment(block.Text) : "";
    if (!name.empty()) units.emplace_back(name, block.Text);
  }
  std::vector<TExample> examples;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (FirstWord(blocks[i].Info) != "v02") continue;
    TExample example;
    example.Document = document;
    example.Line = blocks[i].Line;
    example.Source = blocks[i].Text;
    example.Units = units;
    example.Kind = "translate";
    std::size_t next = i + 1;
    if (next < blocks.size() && FirstWord(blocks[next].Info) == "input")
      example.Input = blocks[next++].Text;
    if (next < blocks.size() && FirstWord(blocks[next].Info) == "output") {
      example.Kind = "run";
      example.Expected = blocks[next].Text;
      std::istringstream words(blocks[next].Info);
      std::string word;
      while (words >> word) {
        if (word.rfind("exit=", 0) == 0) example.ExitCode = std::stoi(word.substr(5));
        if (word.rfind("args=", 0) == 0) {
          std::istringstream list(word.substr(5));
          std::string argument;
          while (std::getline(list, argument, ',')) example.Arguments.push_back(argument);
        }
      }
    } else if (next < blocks.size() && FirstWord(blocks[next].Info) == "error") {
      example.Kind = "error";
      example.Expected = blocks[next].Text;
      example.Name = example.Expected.substr(0, example.Expected.find('('));
    }
    if (example.Name.empty()) example.Name = FileComment(example.Source);
    if (example.Name.empty()) example.Name = "example" + std::to_string(example.Line) + ".v02";
    examples.push_back(example);
  }
  return examples;
}

std::vector<TExample> AllExamples() {
  std::vector<TExample> all = ExamplesOf("docs/language.md");
  for (const TExample& example : ExamplesOf("README.md")) all.push_back(example);
  return all;
}

// Lines without CR, addresses made alike.
std::string Normal(const std::string& text) {
  std::string plain;
  for (char c : text) {
    if (c != '\r') plain += c;
  }
  return std::regex_replace(plain, std::regex("0x[0-9A-Fa-f]+"), "0x...");
}

// The output without the lines v02build writes about itself ("v02build: ... failed").
std::string WithoutBuilderLines(const std::string& text) {
  std::istringstream lines(text);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("v02build: ", 0) != 0) kept += line + "\n";
  }
  return kept;
}

class GuideExample : public ::testing::TestWithParam<TExample> {};

TEST_P(GuideExample, TranslatesAndDoesWhatTheTextSays) {
  const TExample& example = GetParam();
  SCOPED_TRACE(example.Document + ":" + std::to_string(example.Line));
  fs::path scratch = fs::temp_directory_path() / ("v02_guide_" + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  for (const auto& [name, text] : example.Units) WriteFile(scratch / name, text);
  WriteFile(scratch / example.Name, example.Source);
  WriteFile(scratch / "input.txt", example.Input);
  const std::string builder = Q((kBuild / "v02build").string()) + " -b build ";
  if (example.Kind == "translate") {
    fs::create_directories(scratch / "build");
    TShellRun run =
        Shell(Q((kBuild / "v02c").string()) + " -q -n build -i build " + Q(example.Name), scratch);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(run.Output, "");
  } else if (example.Kind == "error") {
    // The translator's diagnostic and its place, without the builder's own line after them;
    // the build ends with the translator's exit code.
    TShellRun run = Shell(builder + Q(example.Name) + " 2>&1", scratch);
    EXPECT_NE(run.ExitCode, 0);
    EXPECT_EQ(Normal(WithoutBuilderLines(run.Output)), Normal(example.Expected));
  } else {
    std::string command = builder + "--run " + Q(example.Name);
    if (!example.Arguments.empty()) command += " --";
    for (const std::string& argument : example.Arguments) command += " " + Q(argument);
    TShellRun run = Shell(command + " < input.txt 2>&1", scratch);
    EXPECT_EQ(run.ExitCode, example.ExitCode) << run.Output;
    EXPECT_EQ(Normal(run.Output), Normal(example.Expected));
  }
  fs::remove_all(scratch);
}

std::string ExampleName(const ::testing::TestParamInfo<TExample>& info) {
  std::string name = info.param.Document + "_line" + std::to_string(info.param.Line);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Guide, GuideExample, ::testing::ValuesIn(AllExamples()), ExampleName);

}  // namespace
