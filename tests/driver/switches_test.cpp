// Reading the switches from a given word list into TMain's settings, and the output-name
// placement and statistics that the run uses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/tmain.h"
#include "support/services.h"

namespace {

// TMain over the words, the program word added first; the console output of reading the
// switches is captured into *printed.
std::unique_ptr<TMain> MainOf(std::vector<const char*> words, std::string* printed = nullptr) {
  // TMain takes its words in the form of argv, where index 0 is the program. The vector is a copy,
  // so the caller's case is left unchanged.
  words.insert(words.begin(), "v02c");
  testing::internal::CaptureStdout();
  auto main = std::make_unique<TMain>(static_cast<int>(words.size()), words.data());
  // Must come before the capture ends, so that text Console still holds lands in this capture and
  // not in later output.
  Console::Flush();
  std::string out = testing::internal::GetCapturedStdout();
  if (printed) *printed = out;
  return main;
}

// One command line without its program word, and the settings expected from it. Printed is the
// whole console output, so an empty string also demands that no warning appears.
struct TSwitchCase {
  std::vector<const char*> Words;
  const char* Source;
  const char* Output;
  const char* Intermediate;
  const char* Directory;
  // Flags in order: help, quiet, no startup code, no system unit, smart linking, tables.
  std::vector<int> Flags;
  const char* Printed;
};

class Switches : public testing::TestWithParam<TSwitchCase> {};

TEST_P(Switches, Settings) {
  const TSwitchCase& c = GetParam();
  std::string printed;
  auto main = MainOf(c.Words, &printed);
  // The source name gets .v02 unless it has an extension that counts as one: prog.txt stays as it
  // is, while prog.long becomes prog.long.v02.
  EXPECT_EQ(main->SourceName->View(), c.Source);
  // The output directory is not part of this name yet: "-n out prog" still gives prog.asm here,
  // and PlaceOutputName joins the two later.
  EXPECT_EQ(main->OutputName->View(), c.Output);
  // Blanks around the path and slashes of either kind at its end are dropped, then one slash is
  // added. Without -i the path given by -n serves here too, and an -i wins whether it stands
  // before or after the -n.
  EXPECT_EQ(main->IntermediatePath->View(), c.Intermediate);
  // -n and -i take the next word whatever it looks like: in "-n -q p" the directory is -q/ and
  // quiet stays off. As the last word, -n changes nothing.
  EXPECT_EQ(main->OutputDirectory->View(), c.Directory);
  // The order must be that of the Flags column. Comparing them as one vector shows all six values
  // when a case fails.
  std::vector<int> flags = {main->ShowHelp,     main->Quiet,        main->NoStartupCode,
                            main->NoSystemUnit, main->SmartLinking, main->DisplayTables};
  EXPECT_EQ(flags, c.Flags);
  EXPECT_EQ(printed, c.Printed);
}

// Serves both -zap and -Zap, since the warning shows the word in lower case and without its
// leading dash.
const char* const Zap = "Warning: unknown switch 'zap' is ignored\r\n";
const char* const Z = "Warning: unknown switch 'z' is ignored\r\n";
const char* const Empty = "Warning: unknown switch '' is ignored\r\n";

// clang-format off
// Columns: words; source; output; intermediate path; output directory; flags (help, quiet,
// no startup code, no system unit, smart linking, tables); console output.
INSTANTIATE_TEST_SUITE_P(Driver, Switches, testing::Values(
    TSwitchCase{{}, "", "", "", "", {1, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"prog"}, "prog.v02", "prog.asm", "", "", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"prog.txt"}, "prog.txt", "prog.asm", "", "", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"prog.long"}, "prog.long.v02", "prog.long.asm", "", "", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"-D", "-Q", "prog"}, "prog.v02", "prog.asm", "", "", {0, 1, 0, 0, 0, 1}, ""},
    TSwitchCase{{"/d", "/q"}, "", "", "", "", {1, 1, 0, 0, 0, 1}, ""},
    TSwitchCase{{"-quiet", "prog"}, "prog.v02", "prog.asm", "", "", {0, 1, 0, 0, 0, 0}, ""},
    TSwitchCase{{"-x", "-y", "-s", "p"}, "p.v02", "p.asm", "", "", {0, 0, 1, 1, 1, 0}, ""},
    TSwitchCase{{"-h", "p"}, "p.v02", "p.asm", "", "", {1, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"/?", "p"}, "p.v02", "p.asm", "", "", {1, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"-zap", "prog"}, "prog.v02", "prog.asm", "", "", {0, 0, 0, 0, 0, 0}, Zap},
    TSwitchCase{{"-Zap", "prog"}, "prog.v02", "prog.asm", "", "", {0, 0, 0, 0, 0, 0}, Zap},
    TSwitchCase{{"-", "p"}, "p.v02", "p.asm", "", "", {0, 0, 0, 0, 0, 0}, Empty},
    TSwitchCase{{"/z", "p"}, "p.v02", "p.asm", "", "", {0, 0, 0, 0, 0, 0}, Z},
    // A longer word beginning with a slash is an absolute path, not a switch.
    TSwitchCase{{"-q", "/tmp/x/prog"}, "/tmp/x/prog.v02", "/tmp/x/prog.asm", "", "", {0, 1, 0, 0, 0, 0}, ""},
    TSwitchCase{{"/home/u/Prog.V02"}, "/home/u/Prog.V02", "/home/u/Prog.asm", "", "", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"-i", "tmp\\/\\", "p"}, "p.v02", "p.asm", "tmp/", "", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"-i", "/", "p"}, "p.v02", "p.asm", "", "", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"-i", " Tmp \t", "p"}, "p.v02", "p.asm", "Tmp/", "", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"-n", "out", "prog"}, "prog.v02", "prog.asm", "out/", "out/", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"-n", "out", "-i", "tmp", "p"}, "p.v02", "p.asm", "tmp/", "out/", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"-i", "tmp", "-n", "out", "p"}, "p.v02", "p.asm", "tmp/", "out/", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"-i", "a", "-i", "b", "p"}, "p.v02", "p.asm", "b/", "", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"-n", "-q", "p"}, "p.v02", "p.asm", "-q/", "-q/", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"-i", "prog"}, "", "", "prog/", "", {1, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"p", "-n"}, "p.v02", "p.asm", "", "", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"a", "b"}, "b.v02", "b.asm", "", "", {0, 0, 0, 0, 0, 0}, ""},
    TSwitchCase{{"my prog"}, "my prog.v02", "my prog.asm", "", "", {0, 0, 0, 0, 0, 0}, ""},
    // The assembly file never takes the source's own name.
    TSwitchCase{{"prog.asm"}, "prog.asm", "prog.asm.asm", "", "", {0, 0, 0, 0, 0, 0}, ""}));
// clang-format on

// -g asks for source line marks in the assembly file; like the others it counts by its
// first letter in either case and draws no warning.
TEST(Switches, DebugInfo) {
  struct TCase {
    std::vector<const char*> Words;
    int DebugInfo;
  };
  // The cases with the switch after p show that switches may stand on either side of the source
  // name.
  for (const TCase& c : {TCase{{"-g", "p"}, 1}, TCase{{"p", "-G"}, 1}, TCase{{"/g", "p"}, 1},
                         TCase{{"-gdwarf", "p"}, 1}, TCase{{"p"}, 0}, TCase{{"-s", "-d", "p"}, 0}}) {
    std::string printed;
    auto main = MainOf(c.Words, &printed);
    EXPECT_EQ(main->DebugInfo, c.DebugInfo) << c.Words[0];
    EXPECT_EQ(printed, "") << c.Words[0];
    EXPECT_EQ(main->SourceName->View(), "p.v02") << c.Words[0];
  }
}

TEST(Switches, StoredWordsKeepTheirCase) {
  auto main = MainOf({"-N", "Out", "Prog"});
  // Switches are matched without regard to case, but the stored word must not be folded for that:
  // directory and file names come from the same list, and their case matters on Linux.
  EXPECT_EQ(main->CommandLine->Word(1)->View(), "-N");
  EXPECT_EQ(main->OutputDirectory->View(), "Out/");
  EXPECT_EQ(main->SourceName->View(), "Prog.v02");
}

TEST(Switches, SwitchWords) {
  struct TCase {
    const char* Word;
    bool Switch;
  };
  // A dash makes a switch at any length, even alone. A slash does so only with exactly one
  // character after it, so /d is a switch while /dd and / are not.
  for (TCase c : {TCase{"-", true}, TCase{"-anything", true}, TCase{"/d", true}, TCase{"/?", true},
                  TCase{"/", false}, TCase{"/dd", false}, TCase{"/tmp/x", false},
                  TCase{"prog", false}, TCase{"", false}}) {
    TString word(c.Word);
    EXPECT_EQ(IsSwitchWord(&word), c.Switch) << c.Word;
  }
}

TEST(OutputName, PlacedIntoTheOutputDirectory) {
  struct TCase {
    const char* Name;
    const char* Directory;
    const char* Placed;
  };
  // Everything up to the last slash or backslash is replaced by the directory, which already ends
  // in a slash. An empty directory leaves the name alone, its own path included.
  for (TCase c :
       {TCase{"src\\prog.asm", "out/", "out/prog.asm"},
        TCase{"/tmp/x/prog.asm", "out/", "out/prog.asm"}, TCase{"prog.asm", "out/", "out/prog.asm"},
        TCase{"my prog.asm", "o/", "o/prog.asm"}, TCase{"src/prog.asm", "", "src/prog.asm"}}) {
    TString name(c.Name);
    TString directory(c.Directory);
    PlaceIntoDirectory(&name, &directory);
    EXPECT_EQ(name.View(), c.Placed) << c.Name;
  }
  auto main = MainOf({"src/prog", "-n", "out"});
  main->PlaceOutputName();
  EXPECT_EQ(main->OutputName->View(), "out/prog.asm");
  // Here the source already lies in the output directory. Its output name is out/prog.asm.asm
  // before placing, and placing must keep that, or the output would take the name of the source.
  auto same = MainOf({"out/prog.asm", "-n", "out"});
  same->PlaceOutputName();
  EXPECT_EQ(same->OutputName->View(), "out/prog.asm.asm");
}

TEST(Statistics, LineShowsLinesTimeAndRate) {
  struct TCase {
    std::int32_t Lines;
    std::int32_t Start;
    std::int32_t Now;
    const char* Line;
  };
  // The time is Now minus Start plus one, so equal times give 1 and the rate never divides by
  // zero: 1000 to 1499 gives 500 milliseconds, and 250 lines give 500 per second. The clock starts
  // again at 3600000, so 3599990 to 9 is 19 plus one, 20 in all. The last case has a rate of
  // 3000000000, more than 32 signed bits hold, so the product needs a wider type.
  for (TCase c :
       {TCase{100, 5000, 5000, "100 lines, 1 milliseconds, 100000 lines per second"},
        TCase{250, 1000, 1499, "250 lines, 500 milliseconds, 500 lines per second"},
        TCase{10, 3599990, 9, "10 lines, 20 milliseconds, 500 lines per second"},
        TCase{3000000, 0, 0, "3000000 lines, 1 milliseconds, 3000000000 lines per second"}}) {
    // Built before the capture starts, because MainOf captures standard output itself and
    // GoogleTest allows only one such capture at a time.
    auto main = MainOf({"p"});
    testing::internal::CaptureStdout();
    main->ShowStatistics(c.Lines, c.Start, c.Now);
    Console::Flush();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.Line) + "\r\n\r\n");
  }
}

}  // namespace
