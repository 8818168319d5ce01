// Writing and importing compiled unit files through TCompiler: the file's bytes, round
// trips, the order of transitive imports, cycles, repeated imports, the three places with
// their letter-case rule, and every failure with its outcome. Unit files are built by
// compilers whose lists are filled by hand, so the tests need no parsing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "tests/symbols/stack_guard.h"

namespace {

namespace fs = std::filesystem;

struct TFatal {
  std::int32_t Message;
};

[[noreturn]] void ThrowFatal(std::int32_t message) { throw TFatal{message}; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Le(std::uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}

class UnitFiles : public ::testing::Test {
 protected:
  fs::path Dir;
  fs::path SavedDirectory;
  TFatalHandler SavedHandler = nullptr;

  void SetUp() override {
    char name[] = "/tmp/v02c_units_XXXXXX";
    Dir = mkdtemp(name);
    fs::create_directories(Dir / "src");
    fs::create_directories(Dir / "tmp");
    fs::create_directories(Dir / "cwd");
    SavedDirectory = fs::current_path();
    fs::current_path(Dir / "cwd");
    SavedHandler = SetFatalHandler(ThrowFatal);
  }
  void TearDown() override {
    SetFatalHandler(SavedHandler);
    fs::current_path(SavedDirectory);
    fs::remove_all(Dir);
  }

  // A compiler for <Dir>/src/<unit>.v02; the source file need not exist.
  std::unique_ptr<TCompiler> Compiler(const std::string& unit, const std::string& intermediate = "") {
    TString source((Dir / "src" / (unit + ".v02")).string());
    auto compiler = std::make_unique<TCompiler>(&source);
    compiler->IntermediatePath->Assign(intermediate);
    return compiler;
  }

  static TTokenValue Name(TCompiler& compiler, std::string_view text) {
    return TToken::EntryValue(compiler.Tokens->Identifiers->Insert(text));
  }
  static TDefinition* AddConstant(TCompiler& compiler, std::string_view name, std::int32_t value) {
    auto* constant = new TDefinition(ctConstant, 2, tkIdentifier, Name(compiler, name), 1, 7);
    constant->Type = tyInt;
    constant->Code = new TSyntaxTree(ctValue, tkInteger, value, 1, 11);
    constant->Code->Type = tyInt;
    return compiler.Constants->Append(constant);
  }
  static void AddUsedUnit(TCompiler& compiler, std::string_view name) {
    compiler.Units->Append(new TDefinition(ctUnit, 2, tkIdentifier, Name(compiler, name), -1, -1));
  }
  // Writes <unit>.vsm into src/ with the given constants and used units.
  void MakeUnit(const std::string& unit, std::vector<std::string> constants,
                std::vector<std::string> used = {}) {
    auto compiler = Compiler(unit);
    for (const std::string& name : used) AddUsedUnit(*compiler, name);
    for (std::size_t i = 0; i < constants.size(); ++i) AddConstant(*compiler, constants[i], static_cast<std::int32_t>(i));
    ASSERT_EQ(compiler->WriteUnit(), 1);
  }
  // Writes <unit>.vsm into src/ with the used units and the classes given as {name, parent,
  // scope} (parent "" for none): each public class has a data member, and a method in
  // Procedures, both with the class as parent. The n-th class is placed at line 10 * (n + 1),
  // its member at the next line, its method at the line after.
  struct TClassEntry {
    std::string Name;
    std::string Parent;
    std::int32_t Scope = 2;
  };
  void MakeClassUnit(const std::string& unit, const std::vector<TClassEntry>& classes,
                     const std::vector<std::string>& used = {}) {
    auto compiler = Compiler(unit);
    for (const std::string& name : used) AddUsedUnit(*compiler, name);
    std::vector<std::unique_ptr<TDefinition>> parents;
    for (std::size_t i = 0; i < classes.size(); ++i) {
      const TClassEntry& entry = classes[i];
      auto line = static_cast<std::int32_t>(10 * (i + 1));
      auto* c = compiler->Classes->Append(
          new TDefinition(ctClass, entry.Scope, tkIdentifier, Name(*compiler, entry.Name), line, 7));
      if (!entry.Parent.empty()) {
        parents.push_back(std::make_unique<TDefinition>(ctClass, 2, tkIdentifier,
                                                        Name(*compiler, entry.Parent), 0, 0));
        c->Parent = parents.back().get();
      }
      if (entry.Scope < 2) continue;
      c->Subdef1 = new TDefinition(ctVariable, 2, tkIdentifier, Name(*compiler, "f" + entry.Name),
                                   line + 1, 5);
      c->Subdef1->Parent = c;
      auto* method = compiler->Procedures->Append(new TDefinition(
          ctProcedure, 2, tkIdentifier, Name(*compiler, "m" + entry.Name), line + 2, 6));
      method->Parent = c;
    }
    ASSERT_EQ(compiler->WriteUnit(), 1);
    for (TDefinition* c = compiler->Classes->Next; c; c = c->Next) c->Parent = nullptr;
  }
  // What the walks from the heads of the lists answer: every unit name is found in Units
  // through the index as by the walk, and the walk over Procedures and Classes (and the
  // members of classes) would find every parent resolved already, to the class that its
  // lookup answers (the first class of the name, which must be public).
  static void ExpectAnswersOfTheWalks(TCompiler& compiler, const char* when) {
    for (const TDefinition* unit = compiler.Units; unit; unit = unit->Next) {
      for (std::int32_t scope = 0; scope <= 3; ++scope) {
        EXPECT_EQ(compiler.UnitIndex->Find(unit->Value, scope),
                  compiler.Units->Find(unit->Value, scope))
            << when << ", unit " << (unit->Value ? TTokenStream::EntryText(unit->Value) : "(head)");
      }
    }
    TTokenValue absent = Name(compiler, "absent");
    EXPECT_EQ(compiler.UnitIndex->Find(absent, 2), nullptr) << when;
    auto expectResolved = [&](const TDefinition* d) {
      if (d->Parent == nullptr) return;
      EXPECT_NE(d->Parent->Category, ctNone) << when << ", " << TTokenStream::EntryText(d->Value);
      EXPECT_EQ(d->Parent, compiler.Classes->FindPublic(d->Parent->Value))
          << when << ", " << TTokenStream::EntryText(d->Value);
    };
    for (const TDefinition* list : {compiler.Procedures, compiler.Classes}) {
      for (const TDefinition* d = list; d; d = d->Next) {
        expectResolved(d);
        if (d->Category != ctClass) continue;
        for (const TDefinition* m = d->Subdef1; m; m = m->Next) expectResolved(m);
        for (const TDefinition* m = d->Subdef2; m; m = m->Next) expectResolved(m);
      }
    }
  }
  // The nth (from 0) definition of that name in the chain.
  static TDefinition* Named(TDefinition* head, std::string_view name, int nth = 0) {
    for (TDefinition* d = head; d; d = d->Next) {
      if (d->Value != 0 && d->Kind == tkIdentifier && TTokenStream::EntryText(d->Value) == name &&
          nth-- == 0)
        return d;
    }
    return nullptr;
  }
  static std::vector<std::string> Names(const TDefinition* head, std::int32_t category) {
    std::vector<std::string> names;
    for (const TDefinition* d = head; d; d = d->Next) {
      if (d->Category == category) names.emplace_back(TTokenStream::EntryText(d->Value));
    }
    return names;
  }
  static std::int32_t FatalOf(const std::function<void()>& work) {
    try {
      work();
    } catch (const TFatal& fatal) {
      return fatal.Message;
    }
    return 0;
  }
};

TEST_F(UnitFiles, SingleConstantUnitFile) {
  auto compiler = Compiler("single");
  AddConstant(*compiler, "a", 1);
  ASSERT_EQ(compiler->WriteUnit(), 1);
  std::string head = Le(0x94094DD4u) + std::string(48, '\0');
  std::string end = Le(0x6BF6B22Cu);
  std::string expected = std::string("Vorlan/02 Symbol Table\x1A", 23) + head + Le(0) + end + head + Le(1) +
                         Le(0x94094DD4u) + Le(1) + Le(7) + Le(6) + Le(0x731F1266u) + Le(1) + "a" + Le(5) +
                         Le(2) + Le(0) + Le(2) + Le(0) + Le(0) + Le(0x8BF0A7AAu) + Le(1) + Le(11) + Le(1) +
                         Le(1) + Le(2) + Le(0) + Le(2) + Le(0) + Le(0) + Le(0) + Le(0) + Le(0) + Le(0) + end +
                         end + head + Le(0) + end + head + Le(0) + end;
  EXPECT_EQ(ReadFile(Dir / "src" / "single.vsm"), expected);
  // With an intermediate path the file goes there instead.
  auto other = Compiler("elsewhere", (Dir / "tmp").string() + "/");
  ASSERT_EQ(other->WriteUnit(), 1);
  EXPECT_TRUE(fs::exists(Dir / "tmp" / "elsewhere.vsm"));
  EXPECT_FALSE(fs::exists(Dir / "src" / "elsewhere.vsm"));
}

TEST_F(UnitFiles, RoundTripResolvesParentsAndFlagsImported) {
  {
    auto writer = Compiler("shapes");
    AddConstant(*writer, "size", 3);
    auto* base = writer->Classes->Append(new TDefinition(ctClass, 2, tkIdentifier, Name(*writer, "Shape"), 2, 7));
    auto* derived = writer->Classes->Append(new TDefinition(ctClass, 2, tkIdentifier, Name(*writer, "Box"), 5, 7));
    derived->Parent = base;
    derived->Subdef1 = new TDefinition(ctVariable, 1, tkIdentifier, Name(*writer, "w"), 6, 5);
    derived->Subdef1->Parent = derived;
    derived->Subdef2 = new TDefinition(ctProcedure, 2, tkIdentifier, Name(*writer, "Area"), 7, 5);
    derived->Subdef2->Parent = base;
    derived->Subdef2->Subdef2 = new TDefinition(ctVariable, 2, tkIdentifier, Name(*writer, "Result"), 7, 5);
    auto* method = writer->Procedures->Append(new TDefinition(ctProcedure, 2, tkIdentifier, Name(*writer, "Area"), 9, 6));
    method->Parent = derived;
    writer->Procedures->Append(new TDefinition(ctProcedure, 0, tkIdentifier, Name(*writer, "helper"), 12, 6));
    ASSERT_EQ(writer->WriteUnit(), 1);
  }
  auto reader = Compiler("user");
  ASSERT_EQ(reader->ImportUnit("shapes"), 1);
  EXPECT_EQ(Names(reader->Units, ctUnit), std::vector<std::string>{"shapes"});
  EXPECT_EQ(Names(reader->Constants, ctConstant), std::vector<std::string>{"size"});
  EXPECT_EQ(Names(reader->Procedures, ctProcedure), (std::vector<std::string>{"Area", "helper"}));
  ASSERT_EQ(Names(reader->Classes, ctClass), (std::vector<std::string>{"Shape", "Box"}));
  TDefinition* shape = reader->Classes->FindPublic(Name(*reader, "Shape"));
  TDefinition* box = reader->Classes->FindPublic(Name(*reader, "Box"));
  EXPECT_EQ(box->Parent, shape);
  EXPECT_EQ(box->Subdef1->Parent, box);
  EXPECT_EQ(box->Subdef2->Parent, shape);
  EXPECT_EQ(box->Subdef2->Subdef2, nullptr);
  EXPECT_EQ(reader->Procedures->FindPublic(Name(*reader, "Area"))->Parent, box);
  for (const TDefinition* list : {reader->Constants, reader->Procedures, reader->Classes}) {
    for (const TDefinition* d = list->Next; d; d = d->Next) EXPECT_TRUE(d->Flags & dfImported);
  }
  // Written again, the imported definitions are skipped: the classes come once, through
  // the used unit, not a second time from the file that imported them.
  ASSERT_EQ(reader->WriteUnit(), 1);
  auto again = Compiler("again");
  ASSERT_EQ(again->ImportUnit("user"), 1);
  EXPECT_EQ(Names(again->Units, ctUnit), (std::vector<std::string>{"user", "shapes"}));
  EXPECT_EQ(Names(again->Classes, ctClass), (std::vector<std::string>{"Shape", "Box"}));
  EXPECT_EQ(Names(again->Constants, ctConstant), std::vector<std::string>{"size"});
}

TEST_F(UnitFiles, UsedUnitsLastFirstOnceEachAndRepeatedImports) {
  MakeUnit("b", {"bc"});
  MakeUnit("c", {"cc"});
  MakeUnit("a", {"ac"}, {"b", "c"});
  auto compiler = Compiler("main");
  ASSERT_EQ(compiler->ImportUnit("a"), 1);
  EXPECT_EQ(Names(compiler->Units, ctUnit), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(Names(compiler->Constants, ctConstant), (std::vector<std::string>{"cc", "bc", "ac"}));
  // An explicit second import reads the unit again.
  ASSERT_EQ(compiler->ImportUnit("b"), 1);
  EXPECT_EQ(Names(compiler->Constants, ctConstant), (std::vector<std::string>{"cc", "bc", "ac", "bc"}));
  // Units that use each other are each imported once.
  MakeUnit("x", {"xc"}, {"y"});
  MakeUnit("y", {"yc"}, {"x"});
  auto cycle = Compiler("main2");
  ASSERT_EQ(cycle->ImportUnit("x"), 1);
  EXPECT_EQ(Names(cycle->Units, ctUnit), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(Names(cycle->Constants, ctConstant), (std::vector<std::string>{"yc", "xc"}));
  // Units are recorded in lower case, and a used unit named with capitals matches them.
  MakeUnit("self", {"sc"}, {"SELF", "Y"});
  auto self = Compiler("main3");
  ASSERT_EQ(self->ImportUnit("Self"), 1);
  EXPECT_EQ(Names(self->Units, ctUnit), (std::vector<std::string>{"self", "y", "x"}));
  // The import list's name is taken whole, however long.
  std::string longName = "L" + std::string(199, 'o');
  MakeUnit(longName, {"lc"});
  auto named = Compiler("main4");
  ASSERT_EQ(named->ImportNamedUnit(Name(*named, longName)), 1);
  EXPECT_EQ(Names(named->Units, ctUnit).at(0).size(), 200u);
}

// Used units are known by their names in lower case, also past the first eight bytes,
// where names that share those eight bytes differ.
TEST_F(UnitFiles, UsedUnitNamesComparedWhole) {
  MakeUnit("longname_a", {"la"});
  MakeUnit("longname_b", {"lb"}, {"LONGNAME_A"});
  MakeUnit("longname", {"l"}, {"Longname_B"});
  MakeUnit("top", {"t"}, {"longname", "longname_b", "Longname_A", "longname_a"});
  auto compiler = Compiler("main");
  ASSERT_EQ(compiler->ImportUnit("top"), 1);
  EXPECT_EQ(Names(compiler->Units, ctUnit),
            (std::vector<std::string>{"top", "longname_a", "longname_b", "longname"}));
  EXPECT_EQ(Names(compiler->Constants, ctConstant), (std::vector<std::string>{"la", "lb", "l", "t"}));
  ExpectAnswersOfTheWalks(*compiler, "after top");
}

// Imports resolve parents through the class index and only where the last walk ended, and
// find units through the unit index; after every import the walks from the heads must have
// nothing left to do and agree. Class names repeat across units: a parent named Shape is
// the first Shape of the list, whichever unit declared the class that names it.
TEST_F(UnitFiles, IndexesAnswerAsTheWalksWithRepeatedNames) {
  MakeClassUnit("a", {{"Shape", ""}, {"Box", "Shape"}});
  MakeClassUnit("b", {{"Shape", ""}, {"Circle", "Shape"}});
  MakeClassUnit("c", {{"Ring", "Circle"}, {"Cube", "Box"}}, {"a", "b"});
  MakeClassUnit("d", {{"Box", "Cube"}, {"Shape", "Ring"}}, {"C"});
  auto compiler = Compiler("main");
  ASSERT_EQ(compiler->ImportUnit("d"), 1);
  ExpectAnswersOfTheWalks(*compiler, "after d");
  EXPECT_EQ(Names(compiler->Units, ctUnit), (std::vector<std::string>{"d", "c", "b", "a"}));
  EXPECT_EQ(Names(compiler->Classes, ctClass),
            (std::vector<std::string>{"Shape", "Circle", "Shape", "Box", "Ring", "Cube", "Box",
                                      "Shape"}));
  TDefinition* firstShape = Named(compiler->Classes, "Shape", 0);
  TDefinition* firstBox = Named(compiler->Classes, "Box", 0);
  EXPECT_EQ(Named(compiler->Classes, "Circle", 0)->Parent, firstShape);
  EXPECT_EQ(firstBox->Parent, firstShape);
  EXPECT_EQ(Named(compiler->Classes, "Cube", 0)->Parent, firstBox);
  EXPECT_EQ(Named(compiler->Classes, "Box", 1)->Parent, Named(compiler->Classes, "Cube", 0));
  EXPECT_EQ(Named(compiler->Classes, "Shape", 2)->Parent, Named(compiler->Classes, "Ring", 0));
  // A method's class is found by its name as well: d's method of Box belongs to a's Box.
  EXPECT_EQ(Named(compiler->Procedures, "mBox", 1)->Parent, firstBox);
  // Explicit imports read a unit again; its classes come after the first ones of their names.
  for (const char* unit : {"a", "c", "b", "d"}) {
    ASSERT_EQ(compiler->ImportUnit(unit), 1) << unit;
    ExpectAnswersOfTheWalks(*compiler, unit);
  }
  EXPECT_EQ(Names(compiler->Units, ctUnit),
            (std::vector<std::string>{"d", "c", "b", "a", "a", "c", "b", "d"}));
  EXPECT_EQ(Named(compiler->Classes, "Box", 2)->Parent, firstShape);
  EXPECT_EQ(Named(compiler->Classes, "Box", 3)->Parent, Named(compiler->Classes, "Cube", 0));
}

// The first class of a name decides, even when it is not public and a public one follows:
// the first parent the walk meets (the method of open's Base) finds none.
TEST_F(UnitFiles, FirstClassOfTheNameDecidesTheParent) {
  MakeClassUnit("hidden", {{"Base", "", 0}});
  MakeClassUnit("open", {{"Base", ""}, {"Sub", "Base"}});
  auto compiler = Compiler("main");
  ASSERT_EQ(compiler->ImportUnit("hidden"), 1);
  std::string text =
      CaptureConsole([&] { EXPECT_EQ(FatalOf([&] { compiler->ImportUnit("open"); }), 66); });
  EXPECT_EQ(text, (Dir / "src" / "main.v02").string() +
                      "(12,6): Fatal: error in imported unit: parent class not found\r\n");
}

// An import that fails after its procedures were appended leaves their parents unresolved;
// the next import that succeeds resolves them, as its walk from the head of the list would,
// whether their class came later or never came.
TEST_F(UnitFiles, ParentsLeftByAFailedImportAreResolvedByTheNext) {
  MakeClassUnit("first", {{"Early", ""}});
  MakeClassUnit("half", {{"Late", ""}});
  std::string half = ReadFile(Dir / "src" / "half.vsm");
  // Without its last end tag the classes section cannot be read: half's method, whose
  // parent names Late, stays in Procedures with its name stub.
  WriteFile(Dir / "src" / "half.vsm", half.substr(0, half.size() - 4));
  MakeClassUnit("late", {{"Late", "Early"}});
  MakeClassUnit("plain", {{"Other", ""}});
  auto compiler = Compiler("main");
  ASSERT_EQ(compiler->ImportUnit("first"), 1);
  ASSERT_EQ(compiler->ImportUnit("half"), 0);
  TDefinition* method = Named(compiler->Procedures, "mLate", 0);
  ASSERT_NE(method, nullptr);
  EXPECT_TRUE(method->HasStubParent());
  ASSERT_EQ(compiler->ImportUnit("late"), 1);
  ExpectAnswersOfTheWalks(*compiler, "after late");
  EXPECT_EQ(method->Parent, Named(compiler->Classes, "Late", 0));

  auto never = Compiler("main");
  ASSERT_EQ(never->ImportUnit("first"), 1);
  ASSERT_EQ(never->ImportUnit("half"), 0);
  std::string text =
      CaptureConsole([&] { EXPECT_EQ(FatalOf([&] { never->ImportUnit("plain"); }), 66); });
  EXPECT_EQ(text, (Dir / "src" / "main.v02").string() +
                      "(12,6): Fatal: error in imported unit: parent class not found\r\n");
}

// A parent may name a definition of category 0 (a file can hold one among the classes);
// every walk from the head takes it for a stub again and repeats the lookup and the check
// for a circle. Here the circle closes only after the first walk: the class Y has the
// parent Z, whose own parent (resolved after Y's check) is Y. The next import finds it.
TEST_F(UnitFiles, ParentsOfCategoryZeroAreResolvedAgainByEveryImport) {
  {
    auto writer = Compiler("odd");
    auto* y = writer->Classes->Append(
        new TDefinition(ctClass, 2, tkIdentifier, Name(*writer, "Y"), 3, 7));
    auto* z =
        writer->Classes->Append(new TDefinition(ctNone, 2, tkIdentifier, Name(*writer, "Z"), 4, 7));
    y->Parent = z;
    z->Parent = y;
    ASSERT_EQ(writer->WriteUnit(), 1);
    y->Parent = z->Parent = nullptr;
  }
  MakeClassUnit("plain", {{"Other", ""}});
  auto compiler = Compiler("main");
  ASSERT_EQ(compiler->ImportUnit("odd"), 1);
  TDefinition* y = Named(compiler->Classes, "Y", 0);
  ASSERT_NE(y->Parent, nullptr);
  EXPECT_EQ(y->Parent->Category, ctNone);
  EXPECT_EQ(y->Parent->Parent, y);
  std::string text =
      CaptureConsole([&] { EXPECT_EQ(FatalOf([&] { compiler->ImportUnit("plain"); }), 66); });
  EXPECT_EQ(text, (Dir / "src" / "main.v02").string() +
                      "(3,7): Fatal: error in imported unit: parent class not found\r\n");
}

TEST_F(UnitFiles, ThreePlacesAndLetterCase) {
  struct TCase {
    fs::path file;
    std::string unit;
  };
  const TCase cases[] = {
      {Dir / "tmp" / "first.vsm", "first"},
      {Dir / "src" / "second.vsm", "second"},
      {Dir / "cwd" / "third.vsm", "third"},
      {Dir / "src" / "Mixed.vsm", "mixed"},
      {Dir / "cwd" / "lower.vsm", "LOWER"},
  };
  MakeUnit("template", {"k"});
  std::string bytes = ReadFile(Dir / "src" / "template.vsm");
  for (const TCase& c : cases) {
    WriteFile(c.file, bytes);
    auto compiler = Compiler("main", (Dir / "tmp").string() + "/");
    EXPECT_EQ(compiler->ImportUnit(c.unit), 1) << c.unit;
    EXPECT_EQ(Names(compiler->Constants, ctConstant), std::vector<std::string>{"k"}) << c.unit;
  }
  // The intermediate path comes first; of several case variants the first in byte order wins.
  MakeUnit("one", {"fromSource"});
  auto intermediate = Compiler("one", (Dir / "tmp").string() + "/");
  AddConstant(*intermediate, "fromTmp", 1);
  ASSERT_EQ(intermediate->WriteUnit(), 1);
  fs::rename(Dir / "src" / "one.vsm", Dir / "src" / "ONE.vsm");
  fs::rename(Dir / "tmp" / "one.vsm", Dir / "tmp" / "One.vsm");
  WriteFile(Dir / "tmp" / "oNE.vsm", "not a unit");
  auto compiler = Compiler("main", (Dir / "tmp").string() + "/");
  ASSERT_EQ(compiler->ImportUnit("one"), 1);
  EXPECT_EQ(Names(compiler->Constants, ctConstant), std::vector<std::string>{"fromTmp"});
}

TEST_F(UnitFiles, BadFilesFailWithoutCrashing) {
  MakeUnit("good", {"k"}, {"zz"});
  MakeUnit("zz", {});
  std::string good = ReadFile(Dir / "src" / "good.vsm");
  std::string lowered = good;
  lowered[0] = 'v';
  struct TCase {
    std::string name;
    std::string bytes;
  };
  std::vector<TCase> cases = {
      {"empty", ""},
      {"magiccase", lowered},
      {"magiconly", good.substr(0, 23)},
      {"huge", good.substr(0, 23) + Le(0x94094DD4u) + Le(0) + Le(0) + Le(6) + Le(0x731F1266u) + Le(0x7FFFFFF0u)},
  };
  for (std::size_t cut = 24; cut < good.size(); cut += 7) cases.push_back({"cut" + std::to_string(cut), good.substr(0, cut)});
  for (const TCase& c : cases) {
    WriteFile(Dir / "src" / (c.name + ".vsm"), c.bytes);
    auto compiler = Compiler("main");
    EXPECT_EQ(compiler->ImportUnit(c.name), 0) << c.name;
  }
  // Only names an import list could write become file names.
  for (std::string name : {"../good", "good.vsm", "9lives", "", "a b"}) {
    auto compiler = Compiler("main");
    EXPECT_EQ(compiler->ImportUnit(name), 0) << name;
    EXPECT_EQ(compiler->Units->Next, nullptr);
  }
  // A used unit of such a name is passed over; the import itself succeeds.
  MakeUnit("escape", {"e"}, {"zz"});
  std::string escape = ReadFile(Dir / "src" / "escape.vsm");
  std::size_t at = escape.find(std::string("\x02\x00\x00\x00zz", 6));
  ASSERT_NE(at, std::string::npos);
  escape.replace(at + 4, 2, "..");
  WriteFile(Dir / "src" / "escape.vsm", escape);
  auto compiler = Compiler("main");
  EXPECT_EQ(compiler->ImportUnit("escape"), 1);
  EXPECT_EQ(Names(compiler->Units, ctUnit), std::vector<std::string>{"escape"});
}

TEST_F(UnitFiles, FatalOutcomes) {
  auto missing = Compiler("main");
  std::string source = (Dir / "src" / "main.v02").string();
  std::string line = CaptureConsole([&] { EXPECT_EQ(FatalOf([&] { missing->ImportUnit("nowhere"); }), 62); });
  EXPECT_EQ(line, source + ": Fatal: can't open compiled unit\r\n");
  EXPECT_EXIT(
      {
        SetFatalHandler(nullptr);
        missing->ImportUnit("nowhere");
      },
      ::testing::ExitedWithCode(256 - 62), "");
  // A parent name that names no class, and classes whose parents run in a circle.
  for (bool circle : {false, true}) {
    auto writer = Compiler("broken");
    auto* a = writer->Classes->Append(new TDefinition(ctClass, 2, tkIdentifier, Name(*writer, "A"), 3, 7));
    auto* b = writer->Classes->Append(new TDefinition(ctClass, 2, tkIdentifier, Name(*writer, "B"), 4, 7));
    TDefinition ghost(ctClass, 2, tkIdentifier, Name(*writer, "Ghost"), 0, 0);
    a->Parent = circle ? b : &ghost;
    b->Parent = a;
    ASSERT_EQ(writer->WriteUnit(), 1);
    auto reader = Compiler("main");
    std::string text = CaptureConsole([&] { EXPECT_EQ(FatalOf([&] { reader->ImportUnit("broken"); }), 66); });
    EXPECT_EQ(text, source + (circle ? "(4,7)" : "(3,7)") + ": Fatal: error in imported unit: parent class not found\r\n");
  }
  // A file that cannot be created.
  auto unwritable = Compiler("main", (Dir / "no" / "such").string() + "/");
  EXPECT_EQ(FatalOf([&] { unwritable->WriteUnit(); }), 64);
}

}  // namespace
