// The assembly writer's own primitives, driven directly without a compiled unit: the DB lines
// of texts, the symbols of procedures and variables, label numbering, and the writing of the
// file (complete, or nothing at all and the fatal line when the file cannot be written),
// written after generating or streamed while the module is generated.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codegen/code_generator.h"
#include "support/services.h"

namespace fs = std::filesystem;

namespace {

std::string BodyText(TCodeGenerator& generator) {
  generator.FlushBody();
  TMemoryStream* body = generator.Body;
  std::string text(static_cast<std::size_t>(body->GetSize()), '\0');
  body->SetPosition(0);
  body->Read(text.data(), body->GetSize());
  return text;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct TStringDataCase {
  std::string Text;
  std::string Lines;
};

class StringDataTest : public ::testing::TestWithParam<TStringDataCase> {};

TEST_P(StringDataTest, BuildsDbLines) {
  TCodeGenerator generator(nullptr);
  TString text(std::string_view(GetParam().Text));
  TString* lines = generator.EmitStringData(&text);
  EXPECT_EQ(std::string(lines->View()), GetParam().Lines);
  delete lines;
}

const std::string Fifty(50, 'a');

INSTANTIATE_TEST_SUITE_P(
    Texts, StringDataTest,
    ::testing::Values(
        TStringDataCase{"Hello", "\t\tDB\t\"Hello\", 0\r\n"}, TStringDataCase{"", "\t\tDB\t0\r\n"},
        TStringDataCase{"a\n", "\t\tDB\t\"a\", 10, 0\r\n"},
        TStringDataCase{"x\"y", "\t\tDB\t\"x\", 34, \"y\", 0\r\n"},
        TStringDataCase{"\n\tz", "\t\tDB\t10, 9, \"z\", 0\r\n"},
        // Bytes from 240 on are numbers too; 239 is the last one in quotes.
        TStringDataCase{"\xEF\xF0\xFFk", "\t\tDB\t\"\xEF\", 240, 255, \"k\", 0\r\n"},
        // The line passes 50 characters when the 50th quoted character is appended.
        TStringDataCase{Fifty, "\t\tDB\t\"" + Fifty + "\"\r\n\t\tDB\t0\r\n"},
        TStringDataCase{std::string(49, 'b'), "\t\tDB\t\"" + std::string(49, 'b') + "\", 0\r\n"},
        TStringDataCase{std::string(120, 'c'), "\t\tDB\t\"" + std::string(50, 'c') +
                                                   "\"\r\n\t\tDB\t\"" + std::string(50, 'c') +
                                                   "\"\r\n\t\tDB\t\"" + std::string(20, 'c') +
                                                   "\", 0\r\n"},
        // Numbers also break the line once it is longer than 50 characters.
        TStringDataCase{std::string(15, '\n'),
                        "\t\tDB\t10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10\r\n"
                        "\t\tDB\t10, 0\r\n"}));

// Hand-made definitions over a name table, as the compiler would leave them.
class SymbolTest : public ::testing::Test {
 protected:
  TTree Names{"Result"};
  TTree Texts{""};
  TCodeGenerator Generator{nullptr};

  TTokenValue Name(std::string_view text) {
    Names.AllowDuplicates = 0;
    return TToken::EntryValue(Names.Insert(text));
  }

  TDefinition* Variable(std::string_view name, std::int32_t type, TTokenValue typeName = 0) {
    auto* variable = new TDefinition(ctVariable, tkIdentifier, Name(name), 1, 1);
    variable->Type = type;
    variable->TypeName = typeName;
    return variable;
  }

  std::string Symbol(const TDefinition* procedure) {
    std::size_t before = BodyText(Generator).size();
    Generator.EmitProcedureName(procedure);
    return BodyText(Generator).substr(before);
  }

  std::string VariableSymbol(const TDefinition* variable) {
    std::size_t before = BodyText(Generator).size();
    Generator.EmitVariableName(variable);
    return BodyText(Generator).substr(before);
  }
};

TEST_F(SymbolTest, ProceduresCarryClassNameAndTypeLetters) {
  TDefinition list(ctClass, tkIdentifier, Name("TList"), 1, 1);
  TDefinition print(ctProcedure, tkIdentifier, Name("Print"), 1, 1);
  print.Subdef1 = Variable("s", tyStr);
  EXPECT_EQ(Symbol(&print), "Print$u$$s");

  TDefinition add(ctProcedure, tkIdentifier, Name("Add"), 1, 1);
  add.Parent = &list;
  add.Type = tyInt;
  add.Subdef1 = Variable("x", tyInt);
  EXPECT_EQ(Symbol(&add), "TList?Add$i$$i");

  TDefinition create(ctProcedure, tkReservedWord, rwCreate, 1, 1);
  create.Parent = &list;
  EXPECT_EQ(Symbol(&create), "TList?$Create$u$");
  TDefinition destroy(ctProcedure, tkReservedWord, rwDestroy, 1, 1);
  destroy.Parent = &list;
  EXPECT_EQ(Symbol(&destroy), "TList?$u$");

  TDefinition all(ctProcedure, tkIdentifier, Name("f"), 1, 1);
  all.Type = tyObject | tyArray;
  all.TypeName = Name("TList");
  all.Subdef1 = Variable("a", tyChar);
  all.Subdef1->Next = Variable("b", tyChar | tyArray);
  all.Subdef1->Next->Next = Variable("c", tyFloat);
  all.Subdef1->Next->Next->Next = Variable("d", tyObject, Name("TList"));
  EXPECT_EQ(Symbol(&all), "f$axTList$$c$ac$f$xTList");
}

TEST_F(SymbolTest, ExternalNameIsTheWholeSymbol) {
  TDefinition list(ctClass, tkIdentifier, Name("TList"), 1, 1);
  TDefinition box(ctProcedure, tkIdentifier, Name("Box"), 1, 1);
  Texts.AllowDuplicates = 0;
  box.ExternalName = TToken::EntryValue(Texts.Insert("MessageBoxA"));
  box.Parent = &list;
  box.Subdef1 = Variable("a", tyInt);
  EXPECT_EQ(Symbol(&box), "MessageBoxA");
}

// Symbols longer than the emit buffer (1 MiB) are written whole and in order.
TEST_F(SymbolTest, SymbolsLongerThanTheBufferAreWrittenWhole) {
  std::string className(3 << 20, 'C');
  std::string name((1 << 20) + 5, 'n');
  TDefinition owner(ctClass, tkIdentifier, Name(className), 1, 1);
  TDefinition* field = Variable(name, tyObject | tyArray, Name(className));
  field->Parent = &owner;
  Generator.Emit("before ");
  EXPECT_TRUE(VariableSymbol(field) == className + "?" + name + "$ax" + className);
  TDefinition method(ctProcedure, tkIdentifier, Name(name), 1, 1);
  method.Parent = &owner;
  method.Subdef1 = Variable("a", tyObject, Name(className));
  EXPECT_TRUE(Symbol(&method) == className + "?" + name + "$u$$x" + className);
  Generator.Emit(" after");
  std::string body = BodyText(Generator);
  EXPECT_EQ(body.rfind("before C", 0), 0u);
  EXPECT_EQ(body.substr(body.size() - 7), "C after");
  delete field;
}

TEST_F(SymbolTest, VariablesCarryTheirClassOnlyWhenItIsAClass) {
  TDefinition item(ctClass, tkIdentifier, Name("TItem"), 1, 1);
  TDefinition* field = Variable("Name", tyStr);
  field->Parent = &item;
  EXPECT_EQ(VariableSymbol(field), "TItem?Name$s");
  TDefinition stub(ctNone, tkIdentifier, Name("TItem"), 1, 1);
  field->Parent = &stub;
  EXPECT_EQ(VariableSymbol(field), "Name$s");
  delete field;
  TDefinition* count = Variable("count", tyInt);
  EXPECT_EQ(VariableSymbol(count), "count$i");
  EXPECT_EQ(VariableSymbol(nullptr), "");
  delete count;
}

// Text reaches Body in order whether it fits the emit buffer, fills it up or is larger.
TEST(EmitTest, KeepsOrderAcrossBufferBoundaries) {
  TCodeGenerator generator(nullptr);
  std::string expected;
  std::string large(100000, 'L');
  for (int i = 0; i < 3000; ++i) {
    std::string piece = std::to_string(i) + std::string(static_cast<std::size_t>(i % 57), 'p');
    generator.Emit(piece);
    expected += piece;
    if (i % 1000 == 999) {
      generator.Emit(large);
      expected += large;
    }
  }
  EXPECT_TRUE(BodyText(generator) == expected);
  EXPECT_EQ(generator.BodyWritten, 1);
}

// Every digit count of both signs, at its lower and upper end, and the extremes.
TEST(EmitTest, NumbersAreWrittenInDecimal) {
  std::vector<std::int32_t> values = {0, -1, 1, INT32_MAX, INT32_MIN, INT32_MIN + 1};
  for (std::int64_t power = 10; power <= INT32_MAX; power *= 10) {
    for (std::int64_t value : {power - 1, power, power + 1}) {
      values.push_back(static_cast<std::int32_t>(value));
      values.push_back(static_cast<std::int32_t>(-value));
    }
  }
  TCodeGenerator generator(nullptr);
  std::string expected;
  for (std::int32_t value : values) {
    generator.EmitNumber(value);
    generator.Emit(",");
    expected += std::to_string(value) + ",";
  }
  EXPECT_EQ(BodyText(generator), expected);
}

// A number that does not fit the room left in the buffer goes after what came before it.
TEST(EmitTest, NumbersKeepOrderAtTheBufferEnd) {
  TCodeGenerator generator(nullptr);
  std::string filler((1 << 20) - 5, 'f');
  generator.Emit(filler);
  generator.EmitNumber(INT32_MIN);
  generator.EmitNumber(42);
  EXPECT_TRUE(BodyText(generator) == filler + "-214748364842");
}

TEST(LabelTest, CodeAndDataLabelsShareOneCounter) {
  TCodeGenerator generator(nullptr);
  TString* first = generator.NewDataLabel();
  TString* second = generator.NewLabel();
  TString* third = generator.NewDataLabel();
  EXPECT_EQ(first->View(), "VAR1");
  EXPECT_EQ(second->View(), "LBL2");
  EXPECT_EQ(third->View(), "VAR3");
  delete first;
  delete second;
  delete third;
}

TEST(SmartLinkTest, FramesAreNumberedAndAbsentWithoutTheSwitch) {
  TCodeGenerator plain(nullptr);
  plain.SmartLinkBegin();
  plain.SmartLinkEnd();
  EXPECT_EQ(BodyText(plain), "");
  EXPECT_EQ(plain.SymbolCount, 0);

  TCodeGenerator smart(nullptr);
  smart.SmartLinking = 1;
  smart.SmartLinkBegin();
  smart.SmartLinkEnd();
  smart.SmartLinkBegin();
  EXPECT_EQ(
      BodyText(smart),
      "\r\n; init smart linking\r\nEMIT_BODY = 0\r\nifdef SMART_LINKING\r\n  ifdef SYMBOL_1\r\n"
      "    EMIT_BODY = 1\r\n  endif\r\nelse\r\n  EMIT_BODY = 1\r\nendif\r\n\r\nif EMIT_BODY\r\n"
      "\r\n; done smart linking\r\nendif\r\n"
      "\r\n; init smart linking\r\nEMIT_BODY = 0\r\nifdef SMART_LINKING\r\n  ifdef SYMBOL_2\r\n"
      "    EMIT_BODY = 1\r\n  endif\r\nelse\r\n  EMIT_BODY = 1\r\nendif\r\n\r\nif EMIT_BODY\r\n");
  EXPECT_EQ(smart.SymbolCount, 2);
}

class WriteFileTest : public ::testing::Test {
 protected:
  // One directory per test, so that tests run in parallel processes do not meet.
  fs::path Directory = fs::path(V02C_BUILD_DIR) / "codegen_write_test" /
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
  void SetUp() override {
    fs::remove_all(Directory);
    fs::create_directories(Directory);
  }
  void TearDown() override { fs::remove_all(Directory); }
};

TEST_F(WriteFileTest, WritesHeaderBodyAndFooterAndNothingElse) {
  TCodeGenerator generator(nullptr);
  generator.SmartLinking = 1;
  generator.SmartLinkBegin();
  generator.Emit("BODY\r\n");
  TString name((Directory / "out.asm").string());
  generator.WriteToFile(&name);
  std::string text = ReadFile(Directory / "out.asm");
  EXPECT_EQ(text.rfind("\r\n; ----", 0), 0u);
  EXPECT_NE(text.find("\r\nSYMBOL_COUNT equ 1\r\n;NOWARN MCP\r\n"), std::string::npos);
  EXPECT_NE(text.find("if EMIT_BODY\r\nBODY\r\nENDIF\r\n\t\tEND\r\n"), std::string::npos);
  std::size_t files = 0;
  for (auto& entry : fs::directory_iterator(Directory)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST_F(WriteFileTest, NothingIsWrittenWithoutBodyOrName) {
  TCodeGenerator generator(nullptr);
  TString name((Directory / "empty.asm").string());
  generator.WriteToFile(&name);
  EXPECT_FALSE(fs::exists(Directory / "empty.asm"));
  generator.Emit("x");
  TString noName;
  generator.WriteToFile(&noName);
  EXPECT_TRUE(fs::is_empty(Directory));
}

TEST_F(WriteFileTest, MissingDirectoryIsFatal) {
  TCodeGenerator generator(nullptr);
  generator.Emit("x");
  TString name((Directory / "missing" / "out.asm").string());
  std::string expected = name.Data;
  expected += ": Fatal: can't write assembly file\r\n";
  // The diagnostic goes to standard output, which the child sends to a file.
  fs::path log = Directory / "log.txt";
  EXPECT_EXIT(
      {
        Console::Flush();
        std::freopen(log.c_str(), "w", stdout);
        generator.WriteToFile(&name);
      },
      ::testing::ExitedWithCode(256 - 70), "");
  EXPECT_EQ(ReadFile(log), expected);
  EXPECT_FALSE(fs::exists(Directory / "missing"));
}

// A file size limit makes the write fail half way, as a full disk would.
void WriteBeyondFileSizeLimit(const fs::path& log, const TString* name) {
  Console::Flush();
  std::freopen(log.c_str(), "w", stdout);
  std::signal(SIGXFSZ, SIG_IGN);
  TCodeGenerator generator(nullptr);
  std::string line(100, 'x');
  line += "\r\n";
  for (int i = 0; i < 40000; ++i) generator.Emit(line);
  rlimit limit{1 << 20, 1 << 20};
  setrlimit(RLIMIT_FSIZE, &limit);
  generator.WriteToFile(name);
}

TEST_F(WriteFileTest, FailedWriteLeavesNoFileBehind) {
  fs::path log = Directory / "log.txt";
  TString name((Directory / "big.asm").string());
  EXPECT_EXIT(WriteBeyondFileSizeLimit(log, &name), ::testing::ExitedWithCode(256 - 70), "");
  EXPECT_EQ(ReadFile(log), std::string(name.Data) + ": Fatal: can't write assembly file\r\n");
  EXPECT_FALSE(fs::exists(Directory / "big.asm"));
  std::size_t files = 0;
  for (auto& entry : fs::directory_iterator(Directory)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u) << "only the log may remain";
}

// Several megabytes of lines, with a text longer than the generator's buffer among them, as a
// module would be emitted.
void EmitLargeModule(TCodeGenerator& generator) {
  for (int i = 0; i < 60000; ++i) generator.EmitWithNumber("\t\tmov\teax, ", i, "\r\n");
  generator.Emit(std::string(3 << 20, ';') + "\r\n");
  for (int i = 0; i < 200000; ++i) generator.EmitWithNumber("LBL", i, ":\r\n\t\tnop\r\n");
}

// The streamed file must be the file written after generating, byte for byte, with no
// temporary file left beside either.
TEST_F(WriteFileTest, StreamedModuleEqualsModuleWrittenAfterwards) {
  TString streamedName((Directory / "streamed.asm").string());
  TString writtenName((Directory / "written.asm").string());
  TCodeGenerator streamed(nullptr);
  streamed.BeginOutput(&streamedName);
  EmitLargeModule(streamed);
  streamed.WriteToFile(&streamedName);
  TCodeGenerator written(nullptr);
  EmitLargeModule(written);
  written.WriteToFile(&writtenName);
  std::string text = ReadFile(Directory / "written.asm");
  EXPECT_GT(text.size(), std::size_t{4} << 20);
  EXPECT_TRUE(ReadFile(Directory / "streamed.asm") == text) << "the streamed module differs";
  std::size_t files = 0;
  for (auto& entry : fs::directory_iterator(Directory)) files += entry.is_regular_file();
  EXPECT_EQ(files, 2u);
}

// A module given up while it streams (a fatal diagnostic follows) leaves nothing behind.
TEST_F(WriteFileTest, DiscardedStreamLeavesNoFile) {
  TString name((Directory / "discarded.asm").string());
  TCodeGenerator generator(nullptr);
  generator.BeginOutput(&name);
  EmitLargeModule(generator);
  generator.DiscardOutput();
  EXPECT_TRUE(fs::is_empty(Directory));
}

// The write fails on the way, while the generator still emits; it is reported once, when the
// module is finished.
void StreamBeyondFileSizeLimit(const fs::path& log, const TString* name) {
  Console::Flush();
  std::freopen(log.c_str(), "w", stdout);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{1 << 20, 1 << 20};
  setrlimit(RLIMIT_FSIZE, &limit);
  TCodeGenerator generator(nullptr);
  generator.BeginOutput(name);
  EmitLargeModule(generator);
  generator.WriteToFile(name);
}

TEST_F(WriteFileTest, FailedStreamLeavesNoFileBehind) {
  fs::path log = Directory / "log.txt";
  TString name((Directory / "big.asm").string());
  EXPECT_EXIT(StreamBeyondFileSizeLimit(log, &name), ::testing::ExitedWithCode(256 - 70), "");
  EXPECT_EQ(ReadFile(log), std::string(name.Data) + ": Fatal: can't write assembly file\r\n");
  std::size_t files = 0;
  for (auto& entry : fs::directory_iterator(Directory)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u) << "only the log may remain";
}

}  // namespace
