// Compiled unit files through the v02c executable: the bytes of a small unit's file, units
// that import each other through their files, the order of transitive imports, the three
// places a unit file is looked for and where it is written, the letter-case fallback, the
// system unit, and every diagnostic of unit files with its line and exit status. Damaged
// unit files must end in a diagnostic, never in a crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "tests/acceptance/sandbox.h"

namespace acceptance {
namespace {

const std::vector<std::string> Plain = {"-q", "-y", "-x"};

// Compiles `source` (a path in the sandbox) with the switches, from `directory`.
TRun Compile(const TSandbox& box, const std::string& source, std::vector<std::string> switches = Plain,
             const std::string& directory = ".") {
  switches.push_back(source);
  return box.Run(switches, directory);
}

// Writes the unit's source and compiles it; the compilation must succeed silently.
void MakeUnit(const TSandbox& box, const std::string& source, const std::string& text) {
  box.Write(source, text);
  TRun run = Compile(box, source);
  ASSERT_EQ(run.ExitCode, 0) << source << ": " << run.Output;
  ASSERT_EQ(run.Output, "") << source;
}

// The names of the constants in a -d listing, in list order (imported ones included).
std::vector<std::string> ListedConstants(const std::string& listing) {
  std::vector<std::string> names;
  std::string constants = listing.substr(0, listing.find("// Procedures"));
  std::regex line("Constant = \"Identifier '([A-Za-z0-9_]+)'");
  for (auto it = std::sregex_iterator(constants.begin(), constants.end(), line); it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

// The constants that `main.v02` sees after its imports: it is compiled with -d.
std::vector<std::string> ConstantsSeenBy(const TSandbox& box, const std::string& imports) {
  box.Write("main.v02", imports + "\nconst mc = 0\n");
  TRun run = Compile(box, "main.v02", {"-q", "-y", "-x", "-d"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  return ListedConstants(run.Output);
}

using TNames = std::vector<std::string>;

// The record of an empty list head: tag, twelve zero fields (token, Category, Scope, Flags,
// Type, ExternalName, Parent, Subdef1 flag, Subdef2 flag), the Next flag and the end tag.
std::string EmptyHead(std::uint32_t next) {
  std::string record = Int32(0x94094DD4u);
  for (int field = 0; field < 12; ++field) record += Int32(0);
  return record + Int32(next) + Int32(0x6BF6B22Cu);
}

std::string TextRecord(const std::string& text) {
  return Int32(0x731F1266u) + Int32(static_cast<std::uint32_t>(text.size())) + text;
}

TEST(UnitFileBytes, SingleConstantUnit) {
  TSandbox box;
  box.Write("prog.v02", "const a = 1\n");
  TRun run = Compile(box, "prog.v02", {"-q", "-y", "-x"});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  std::string literal = Int32(0x8BF0A7AAu)  // tree tag
                        + Int32(1) + Int32(11)  // Line, Position of "1"
                        + Int32(1) + Int32(1)   // Kind tkInteger, Value 1
                        + Int32(2) + Int32(0) + Int32(2)  // Category value, SymType 0, Type int
                        + Int32(0) + Int32(0) + Int32(0);  // no Left, Right, Middle
  std::string constant = Int32(0x94094DD4u)  // definition tag
                         + Int32(1) + Int32(7)  // Line, Position of "a"
                         + Int32(6) + TextRecord("a")  // Kind tkIdentifier, its name
                         + Int32(5) + Int32(2) + Int32(0) + Int32(2)  // constant, public, flags 0, int
                         + Int32(0) + Int32(0)  // no ExternalName, no Parent
                         + literal              // Code
                         + Int32(0) + Int32(0) + Int32(0)  // no Subdef1, Subdef2, Next
                         + Int32(0x6BF6B22Cu);
  std::string constantsSection = EmptyHead(1);
  // The head's end tag follows the nested record of a.
  constantsSection.resize(constantsSection.size() - 4);
  constantsSection += constant + Int32(0x6BF6B22Cu);
  std::string expected = std::string("Vorlan/02 Symbol Table\x1A", 23) + EmptyHead(0) + constantsSection +
                         EmptyHead(0) + EmptyHead(0);
  EXPECT_EQ(box.Read("prog.vsm"), expected);
}

// A unit whose lists hold only imported definitions after their heads: the heads announce
// a successor (field 16 is 1) and nothing follows; the imported unit is listed by name.
TEST(UnitFileBytes, ImportedDefinitionsAreSkipped) {
  TSandbox box;
  MakeUnit(box, "a.v02", "const k = 5\nproc q = null\nclass A = ( int x )\n");
  box.Write("b.v02", "import a\nproc p = null\n");
  TRun run = Compile(box, "b.v02");
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  auto withSuccessor = [](const std::string& record) {
    std::string head = EmptyHead(1);
    return head.substr(0, head.size() - 4) + record + Int32(0x6BF6B22Cu);
  };
  std::string unit = Int32(0x94094DD4u) + Int32(0xFFFFFFFFu) + Int32(0xFFFFFFFFu)  // Line, Position -1
                     + Int32(6) + TextRecord("a")                                    // the unit's name
                     + Int32(9) + Int32(2) + Int32(0) + Int32(0)                     // unit, public, flags, type
                     + Int32(0) + Int32(0)                                           // no ExternalName, Parent
                     + Int32(0) + Int32(0) + Int32(0) + Int32(0x6BF6B22Cu);         // no Subdef1, Subdef2, Next
  std::string procedure = Int32(0x94094DD4u) + Int32(2) + Int32(6)  // Line, Position of "p"
                          + Int32(6) + TextRecord("p")              // its name
                          + Int32(7) + Int32(0) + Int32(3) + Int32(0)  // procedure, scope 0, cdecl, no type
                          + Int32(0) + Int32(0)                      // no ExternalName, Parent
                          + Int32(0) + Int32(0)                      // no arguments; no Subdef2 field; no Next
                          + Int32(0x6BF6B22Cu);
  std::string expected = std::string("Vorlan/02 Symbol Table\x1A", 23) + withSuccessor(unit) + EmptyHead(1) +
                         withSuccessor(procedure) + EmptyHead(1);
  EXPECT_EQ(box.Read("b.vsm"), expected);
}

TEST(UnitFileRoundTrip, ConstantsProceduresAndClassesOfAUnitServeTheNext) {
  TSandbox box;
  MakeUnit(box, "a.v02",
           "const k = 5 s = \"text\"\n"
           "proc Twice(int n) ret int = ret n * 2\n"
           "class TBox = (\n"
           "  protect int W\n"
           "  public (\n"
           "    create(int w) = W = w\n"
           "    proc Area ret int virtual = ret W * W\n"
           "  )\n"
           ")\n");
  box.Write("b.v02",
            "import a\n"
            "const m = k * 2\n"
            "proc Use ret int = (\n"
            "  TBox b = new(m)\n"
            "  int r = Twice(b.Area)\n"
            "  del b\n"
            "  ret r\n"
            ")\n"
            "class TBig super TBox = (\n"
            "  public proc Area ret int virtual = ret W + 1\n"
            ")\n");
  TRun run = Compile(box, "b.v02", {"-q", "-y", "-x", "-d"});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  // The imported constant is flagged imported (8); the own one is folded with its value.
  EXPECT_TRUE(std::regex_search(run.Output, std::regex("Constant = \"Identifier 'k'[^\r]*flags: 0x8,")));
  EXPECT_TRUE(std::regex_search(run.Output, std::regex("Constant = \"Identifier 'm'[^\r]*flags: 0x0,")));
  EXPECT_TRUE(std::regex_search(run.Output, std::regex("Procedure = \"Identifier 'Twice'[^\r]*flags: 0xB,")));
  EXPECT_TRUE(std::regex_search(run.Output, std::regex("Class = \"Identifier 'TBox'[^\r]*flags: 0x8,")));
  EXPECT_NE(run.Output.find("Value = \"Integer 10, type = #2\""), std::string::npos);
  EXPECT_EQ(ListedConstants(run.Output), (TNames{"k", "s", "m"}));

  // Without a's file, b cannot be compiled: its names come only from there.
  std::string saved = box.Read("a.vsm");
  box.Remove("a.vsm");
  EXPECT_EQ(Compile(box, "b.v02").Output, "b.v02(1,8): Fatal: can't open compiled unit\r\n");
  box.Write("a.vsm", saved);
  ASSERT_EQ(Compile(box, "b.v02").ExitCode, 0);

  // c imports only b; a comes along as b's used unit, and b's file holds none of a's
  // definitions again, so k is there once.
  box.Write("c.v02",
            "import b\n"
            "const z = k + m\n"
            "proc Q ret str = ret s\n"
            "class TBigger super TBig = (\n"
            "  public proc Area ret int virtual = ret Twice(W)\n"
            ")\n");
  run = Compile(box, "c.v02", {"-q", "-y", "-x", "-d"});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(ListedConstants(run.Output), (TNames{"k", "s", "m", "z"}));
  EXPECT_NE(run.Output.find("Value = \"Integer 15, type = #2\""), std::string::npos);
}

// The flags of the procedures named Main in a -d listing, in list order.
std::vector<std::string> MainProcedureFlags(const std::string& listing) {
  std::vector<std::string> flags;
  std::regex line("Procedure = \"Identifier 'Main'[^\r]*flags: (0x[0-9A-F]+),");
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), line); it != std::sregex_iterator(); ++it) {
    flags.push_back((*it)[1]);
  }
  return flags;
}

// The generated startup procedure is written to the unit file like any other; a unit that
// imports it has an argument-less Main already and gets none of its own.
TEST(UnitFileRoundTrip, GeneratedMainTravelsWithTheUnit) {
  TSandbox box;
  box.Write("a.v02", "class App = ( public proc Main = null )\n");
  TRun run = Compile(box, "a.v02", {"-q", "-y", "-d"});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  // The method App.Main, then the generated procedure.
  EXPECT_EQ(MainProcedureFlags(run.Output), (TNames{"0x3", "0x3"}));
  box.Write("b.v02", "import a\nclass B = ( public proc Main = null )\n");
  run = Compile(box, "b.v02", {"-q", "-y", "-d"});
  ASSERT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(MainProcedureFlags(run.Output), (TNames{"0xB", "0xB", "0x3"}));
}

TEST(UnitFileImports, TransitiveCyclicAndRepeated) {
  TSandbox box;
  MakeUnit(box, "b.v02", "const bc = 2\n");
  MakeUnit(box, "c.v02", "const cc = 3\n");
  MakeUnit(box, "a.v02", "import b, c\nconst ac = 1\n");
  // a's file lists b and c: the last used unit comes first, both before a's constants.
  EXPECT_EQ(ConstantsSeenBy(box, "import a"), (TNames{"cc", "bc", "ac", "mc"}));
  // A unit imported explicitly is not imported again as a used unit, but a unit named
  // twice in the import list is read twice.
  EXPECT_EQ(ConstantsSeenBy(box, "import b, a"), (TNames{"bc", "cc", "ac", "mc"}));
  EXPECT_EQ(ConstantsSeenBy(box, "import a, b"), (TNames{"cc", "bc", "ac", "bc", "mc"}));
  EXPECT_EQ(ConstantsSeenBy(box, "import b, b"), (TNames{"bc", "bc", "mc"}));

  // Two units that use each other: x is compiled once alone so that y can import it,
  // then again importing y (which brings the first x along, hence another name).
  MakeUnit(box, "x.v02", "const xboot = 0\n");
  MakeUnit(box, "y.v02", "import x\nconst yc = 2\n");
  MakeUnit(box, "x.v02", "import y\nconst xc = 1\n");
  EXPECT_EQ(ConstantsSeenBy(box, "import x"), (TNames{"yc", "xc", "mc"}));
  EXPECT_EQ(ConstantsSeenBy(box, "import y"), (TNames{"xc", "yc", "mc"}));
}

TEST(UnitFilePlaces, IntermediatePathThenSourceDirectoryThenCurrentDirectory) {
  TSandbox box;
  // Three versions of unit lib, told apart by the name of their constant.
  struct TPlace {
    const char* Directory;
    const char* Constant;
  };
  const TPlace places[] = {{"work/tmp/", "in_tmp"}, {"work/src/", "in_src"}, {"work/", "in_work"}};
  for (const TPlace& place : places) {
    MakeUnit(box, "stage/lib.v02", std::string("const ") + place.Constant + " = 1\n");
    box.Write(std::string(place.Directory) + "lib.vsm", box.Read("stage/lib.vsm"));
  }
  // Run from work/, the source in work/src/ given as src/main.v02, -i tmp meaning work/tmp/.
  box.Write("work/src/main.v02", "import lib\nconst mc = 0\n");
  auto seen = [&]() {
    TRun run = box.Run({"-q", "-y", "-x", "-d", "-i", "tmp", "src/main.v02"}, "work");
    return run.ExitCode == 0 ? ListedConstants(run.Output) : TNames{run.Output};
  };
  EXPECT_EQ(seen(), (TNames{"in_tmp", "mc"}));
  box.Remove("work/tmp/lib.vsm");
  EXPECT_EQ(seen(), (TNames{"in_src", "mc"}));
  box.Remove("work/src/lib.vsm");
  EXPECT_EQ(seen(), (TNames{"in_work", "mc"}));
  box.Remove("work/lib.vsm");
  TRun run = box.Run({"-q", "-y", "-x", "-i", "tmp", "src/main.v02"}, "work");
  EXPECT_EQ(run.Output, "src/main.v02(1,8): Fatal: can't open compiled unit\r\n");
  EXPECT_EQ(run.ExitCode, FatalExit(62));
}

TEST(UnitFilePlaces, WhereTheUnitFileIsWritten) {
  struct TCase {
    std::vector<std::string> Switches;
    const char* UnitFile;
    const char* AssemblyFile;
  };
  const TCase cases[] = {
      {{}, "src/prog.vsm", "src/prog.asm"},
      {{"-i", "tmp"}, "tmp/prog.vsm", "src/prog.asm"},
      {{"-n", "out"}, "out/prog.vsm", "out/prog.asm"},
      {{"-n", "out", "-i", "tmp"}, "tmp/prog.vsm", "out/prog.asm"},
      {{"-i", "tmp", "-n", "out"}, "tmp/prog.vsm", "out/prog.asm"},
  };
  for (const TCase& c : cases) {
    TSandbox box;
    box.Write("src/prog.v02", "const a = 1\n");
    fs::create_directories(box.Path("tmp"));
    fs::create_directories(box.Path("out"));
    std::vector<std::string> switches = Plain;
    switches.insert(switches.end(), c.Switches.begin(), c.Switches.end());
    TRun run = Compile(box, "src/prog.v02", switches);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    for (const char* file : {"src/prog.vsm", "tmp/prog.vsm", "out/prog.vsm", "src/prog.asm", "out/prog.asm"}) {
      bool expected = std::string(file) == c.UnitFile || std::string(file) == c.AssemblyFile;
      EXPECT_EQ(box.Exists(file), expected) << file << " after switches " << testing::PrintToString(c.Switches);
    }
  }
}

TEST(UnitFilePlaces, LetterCaseOfTheFileNameDoesNotMatter) {
  TSandbox box;
  MakeUnit(box, "Lib.v02", "const fromLib = 1\n");
  ASSERT_TRUE(box.Exists("Lib.vsm"));
  EXPECT_EQ(ConstantsSeenBy(box, "import lib"), (TNames{"fromLib", "mc"}));
  EXPECT_EQ(ConstantsSeenBy(box, "import LIB"), (TNames{"fromLib", "mc"}));
  // mid records its used unit as lib; top, importing mid, opens lib.vsm and finds Lib.vsm.
  MakeUnit(box, "mid.v02", "import Lib\nconst fromMid = 2\n");
  EXPECT_EQ(ConstantsSeenBy(box, "import mid"), (TNames{"fromLib", "fromMid", "mc"}));
  // The fallback applies place by place: a case variant in the intermediate path comes
  // before the exact name in the source directory.
  MakeUnit(box, "stage/lib.v02", "const inTmp = 1\n");
  box.Write("tmp/LIB.vsm", box.Read("stage/lib.vsm"));
  box.Write("src/main.v02", "import lib\nconst m = inTmp\n");
  box.Write("src/lib.vsm", box.Read("Lib.vsm"));
  TRun fallback = Compile(box, "src/main.v02", {"-q", "-y", "-x", "-i", "tmp"});
  EXPECT_EQ(fallback.Output, "");
  EXPECT_EQ(fallback.ExitCode, 0);
  // And the other way round: a file in lower case for an import in capitals.
  MakeUnit(box, "other/util.v02", "const fromUtil = 3\n");
  box.Write("Util.v02", "import Util\nconst x = fromUtil\n");
  box.Write("util.vsm", box.Read("other/util.vsm"));
  TRun run = Compile(box, "Util.v02", {"-q", "-y", "-x", "-i", "other"});
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
}

TEST(UnitFileImports, LongNamesAreTakenWhole) {
  TSandbox box;
  std::string name = "L" + std::string(199, 'o') + "ng";
  MakeUnit(box, name + ".v02", "const fromLong = 1\n");
  EXPECT_EQ(ConstantsSeenBy(box, "import " + name), (TNames{"fromLong", "mc"}));
  // A used unit of that name, found again through the unit that imported it.
  MakeUnit(box, "mid.v02", "import " + name + "\nconst fromMid = 2\n");
  EXPECT_EQ(ConstantsSeenBy(box, "import mid"), (TNames{"fromLong", "fromMid", "mc"}));
}

TEST(SystemUnit, NeededUnlessY) {
  TSandbox box;
  // A translator in a directory without system.vsm: the fourth place holds none either.
  fs::create_directories(box.Path("bin"));
  fs::copy_file(V02C_EXE, box.Path("bin/v02c"));
  box.Program = box.Path("bin/v02c").string();
  box.Write("prog.v02", "\n\n// a comment first\nconst a = 1\n");
  // Without -y and without system.vsm anywhere: at the start of the source.
  TRun run = Compile(box, "prog.v02", {"-q"});
  EXPECT_EQ(run.Output, "prog.v02(1,1): Fatal: can't open compiled unit\r\n");
  EXPECT_EQ(run.ExitCode, FatalExit(62));
  EXPECT_FALSE(box.Exists("prog.vsm"));
  EXPECT_FALSE(box.Exists("prog.asm"));
  // With -y no unit file is needed.
  run = Compile(box, "prog.v02", {"-q", "-y"});
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.ExitCode, 0);
  // A system unit in the current directory is imported, and its constants are usable.
  MakeUnit(box, "rtl/system.v02", "const SystemConstant = 7\n");
  box.Write("system.vsm", box.Read("rtl/system.vsm"));
  box.Write("prog.v02", "const a = SystemConstant\n");
  run = Compile(box, "prog.v02", {"-q"});
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.ExitCode, 0);
  // A damaged one cannot be imported.
  box.Write("system.vsm", "Vorlan/02 Symbol Table\x1A");
  run = Compile(box, "prog.v02", {"-q"});
  EXPECT_EQ(run.Output, "prog.v02(1,1): Fatal: can't import System unit\r\n");
  EXPECT_EQ(run.ExitCode, FatalExit(65));
}

TEST(UnitFileDiagnostics, EachAtItsPlace) {
  TSandbox box;
  MakeUnit(box, "good.v02", "const g = 1\n");
  box.Write("bad.vsm", "Vorlan/02 Symbol Table\x1A" + Int32(0x12345678u));
  box.Write("magic.vsm", "vorlan/02 Symbol Table\x1A" + box.Read("good.vsm").substr(23));
  // Parent class missing after a successful read: base changed after mid was compiled.
  MakeUnit(box, "base.v02", "class A = ( int x )\n");
  MakeUnit(box, "mid.v02", "import base\n\nclass  B super A = ( int y )\n");
  MakeUnit(box, "base.v02", "class Other = ( int z )\n");
  // The unit file's name is taken by a directory.
  fs::create_directories(box.Path("taken/main.vsm"));
  struct TCase {
    const char* Source;
    std::vector<std::string> Switches;
    const char* Line;
    int Message;
  };
  const TCase cases[] = {
      {"import good, nowhere\nconst a = 1\n", Plain, "main.v02(1,14): Fatal: can't open compiled unit\r\n", 62},
      {"import good,\n  bad\nconst a = 1\n", Plain, "main.v02(2,3): Fatal: wrong compiled unit format\r\n", 63},
      {"import magic\nconst a = 1\n", Plain, "main.v02(1,8): Fatal: wrong compiled unit format\r\n", 63},
      {"import mid\nconst a = 1\n", Plain,
       "main.v02(3,8): Fatal: error in imported unit: parent class not found\r\n", 66},
      {"const a = 1\n", {"-q", "-y", "-x", "-i", "missing"}, "main.v02(2,1): Fatal: can't write compiled unit\r\n",
       64},
      {"const a = 1\n", {"-q", "-y", "-x", "-i", "taken"}, "main.v02(2,1): Fatal: can't write compiled unit\r\n",
       64},
  };
  for (const TCase& c : cases) {
    box.Write("main.v02", c.Source);
    TRun run = Compile(box, "main.v02", c.Switches);
    EXPECT_EQ(run.Output, c.Line) << c.Source;
    EXPECT_EQ(run.ExitCode, FatalExit(c.Message)) << c.Source;
    EXPECT_FALSE(box.Exists("main.vsm")) << c.Source;
    EXPECT_FALSE(box.Exists("main.asm")) << c.Source;
  }
}

// A unit file with every kind of definition and tree, for the damage tests.
const char* RichUnit =
    "const k = 5 s = \"text\" c = 'x'\n"
    "proc Twice(int n) ret int = ret n * 2\n"
    "proc Print(str s) stdcall extern \"puts\"\n"
    "class TBox = (\n"
    "  protect int W\n"
    "  public (\n"
    "    create(int w) = W = w\n"
    "    proc Area ret int virtual = ret W * W\n"
    "  )\n"
    ")\n"
    "class TBig super TBox = ( public proc Area ret int virtual = ret 1 )\n";

// What a run over a damaged unit may print: warnings, then at most one fatal line, the
// last; every line ends in CR LF.
bool IsDiagnosticOutput(const std::string& output) {
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find("\r\n", start);
    if (end == std::string::npos) return false;
    std::string line = output.substr(start, end - start);
    start = end + 2;
    bool last = start == output.size();
    bool fatal = line.find(": Fatal: ") != std::string::npos;
    if (!(fatal && last) && line.find(": Warning: ") == std::string::npos) return false;
  }
  return true;
}

TEST(DamagedUnitFiles, TruncatedFilesAreWrongFormat) {
  TSandbox box;
  MakeUnit(box, "stage/rich.v02", RichUnit);
  std::string good = box.Read("stage/rich.vsm");
  ASSERT_GT(good.size(), 200u);
  box.Write("main.v02", "import rich\nconst a = 1\n");
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    box.Write("rich.vsm", good.substr(0, cut));
    TRun run = Compile(box, "main.v02");
    ASSERT_EQ(run.Output, "main.v02(1,8): Fatal: wrong compiled unit format\r\n") << "cut at " << cut;
    ASSERT_EQ(run.ExitCode, FatalExit(63)) << "cut at " << cut;
  }
  box.Write("rich.vsm", good);
  EXPECT_EQ(Compile(box, "main.v02").ExitCode, 0);
  // The same files as the system unit.
  box.Write("prog.v02", "const a = 1\n");
  for (std::size_t cut = 0; cut < good.size(); cut += 5) {
    box.Write("system.vsm", good.substr(0, cut));
    TRun run = Compile(box, "prog.v02", {"-q", "-x"});
    ASSERT_EQ(run.Output, "prog.v02(1,1): Fatal: can't import System unit\r\n") << "cut at " << cut;
    ASSERT_EQ(run.ExitCode, FatalExit(65)) << "cut at " << cut;
  }
}

TEST(DamagedUnitFiles, AlteredBytesNeverCrash) {
  TSandbox box;
  MakeUnit(box, "stage/rich.v02", RichUnit);
  std::string good = box.Read("stage/rich.vsm");
  box.Write("rich.vsm", good);
  box.Write("main.v02",
            "import rich\n"
            "class TMy super TBig = ( public proc Area ret int virtual = ret W + k )\n"
            "proc f ret int = ( TMy m = new(3)  int r = m.Area + Twice(k)  del m  Print(s)  ret r )\n");
  ASSERT_EQ(Compile(box, "main.v02").ExitCode, 0);
  std::uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int trial = 0; trial < 300; ++trial) {
    std::string bytes = good;
    int changes = 1 + static_cast<int>(next() % 3);
    for (int i = 0; i < changes; ++i) {
      std::size_t at = 23 + next() % (bytes.size() - 23);
      const char values[] = {0, 1, '\x7f', '\xff', static_cast<char>(next())};
      bytes[at] = values[next() % 5];
    }
    box.Write("rich.vsm", bytes);
    TRun run = Compile(box, "main.v02");
    ASSERT_GE(run.ExitCode, 0) << "trial " << trial << " ended by a signal";
    ASSERT_TRUE(IsDiagnosticOutput(run.Output)) << "trial " << trial << ": " << run.Output.substr(0, 300);
    bool fatal = run.Output.find(": Fatal: ") != std::string::npos;
    ASSERT_EQ(fatal, run.ExitCode != 0) << "trial " << trial << ": " << run.Output;
  }
}

// A definition whose value is a plain number where a name belongs: the classes section's
// head, or a class, with a value of kind 0 or integer. Such a file does not fit the format
// (the code generator would otherwise take the number for a name).
TEST(DamagedUnitFiles, NumbersInPlaceOfNames) {
  TSandbox box;
  auto classesSection = [](std::uint32_t kind, std::uint32_t value, std::uint32_t category) {
    std::string record = Int32(0x94094DD4u) + Int32(1) + Int32(7) + Int32(kind) + Int32(value) + Int32(category) +
                         Int32(2) + Int32(0) + Int32(0) + Int32(0) + Int32(0) + Int32(0) + Int32(0) + Int32(0) +
                         Int32(0x6BF6B22Cu);
    std::string head = EmptyHead(1);
    return head.substr(0, head.size() - 4) + record + Int32(0x6BF6B22Cu);
  };
  const std::string sections[] = {
      classesSection(0, 0x00C50000u, 0),
      classesSection(1, 0x00C50000u, 8),
      classesSection(4, 7, 8),
  };
  box.Write("main.v02", "import odd\nconst a = 1\n");
  for (const std::string& classes : sections) {
    box.Write("odd.vsm", std::string("Vorlan/02 Symbol Table\x1A", 23) + EmptyHead(0) + EmptyHead(0) + EmptyHead(0) +
                             classes);
    TRun run = Compile(box, "main.v02");
    EXPECT_EQ(run.Output, "main.v02(1,8): Fatal: wrong compiled unit format\r\n");
    EXPECT_EQ(run.ExitCode, FatalExit(63));
  }
  // Only constructors and destructors are named by a reserved word: a data member named by
  // one (here the reserved word 7) does not fit either.
  MakeUnit(box, "stage/odd.v02", RichUnit);
  std::string bytes = box.Read("stage/odd.vsm");
  std::string member = Int32(6) + TextRecord("W");
  std::size_t at = bytes.find(member);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, member.size(), Int32(5) + Int32(7));
  box.Write("odd.vsm", bytes);
  box.Write("main.v02", "import odd\nproc f ret int = ( TBig b = new(1)  int r = b.Area  del b  ret r )\n");
  TRun run = Compile(box, "main.v02");
  EXPECT_EQ(run.Output, "main.v02(1,8): Fatal: wrong compiled unit format\r\n");
  EXPECT_EQ(run.ExitCode, FatalExit(63));
  box.Write("odd.vsm", box.Read("stage/odd.vsm"));
  EXPECT_EQ(Compile(box, "main.v02").ExitCode, 0);
}

TEST(DamagedUnitFiles, HugeLengthsAndDeepRecords) {
  TSandbox box;
  const std::string magic("Vorlan/02 Symbol Table\x1A", 23);
  const std::string definitionTag = Int32(0x94094DD4u);
  box.Write("main.v02", "import deep\nconst a = 1\n");
  // A text record that claims almost 2 GB.
  box.Write("deep.vsm", magic + definitionTag + Int32(0) + Int32(0) + Int32(6) + Int32(0x731F1266u) +
                            Int32(0x7FFFFFF0u) + "abc");
  TRun run = Compile(box, "main.v02");
  EXPECT_EQ(run.Output, "main.v02(1,8): Fatal: wrong compiled unit format\r\n");
  EXPECT_EQ(run.ExitCode, FatalExit(63));

  // A units head nesting a million definitions through Subdef1, cut off before any end tag.
  std::string level = definitionTag;
  for (int field = 0; field < 10; ++field) level += Int32(0);
  level += Int32(1);
  std::string nested = magic;
  nested.reserve(magic.size() + level.size() * 1000000);
  for (int i = 0; i < 1000000; ++i) nested += level;
  box.Write("deep.vsm", nested);
  nested.clear();
  run = Compile(box, "main.v02");
  EXPECT_EQ(run.Output, "main.v02(1,8): Fatal: wrong compiled unit format\r\n");
  EXPECT_EQ(run.ExitCode, FatalExit(63));

  // A constants chain of a million empty definitions, complete and well formed.
  std::string link = definitionTag;
  for (int field = 0; field < 12; ++field) link += Int32(0);
  link += Int32(1);
  std::string chain = magic + EmptyHead(0);
  chain.reserve(chain.size() + (link.size() + 4) * 1000000 + 200);
  for (int i = 0; i < 1000000; ++i) chain += link;
  chain += EmptyHead(0);
  for (int i = 0; i < 1000000; ++i) chain += Int32(0x6BF6B22Cu);
  chain += EmptyHead(0) + EmptyHead(0);
  box.Write("deep.vsm", chain);
  chain.clear();
  run = Compile(box, "main.v02");
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.ExitCode, 0);
}

}  // namespace
}  // namespace acceptance
