// The expression, operator and statement code driven with hand-made trees: the internal
// errors for trees the parser never builds (reported, never a crash), and lists long enough
// that a walk with one stack frame per element would overflow the test's stack.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codegen/code_generator.h"

namespace fs = std::filesystem;

namespace {

struct TFatal {
  std::int32_t Message;
};

[[noreturn]] void ThrowFatal(std::int32_t message) { throw TFatal{message}; }

// A generator that gathers its text before handing it to Body is asked to complete Body.
template <class TGenerator>
void CompleteBody(TGenerator& generator) {
  if constexpr (requires { generator.FlushBody(); }) generator.FlushBody();
}

// A compiler over an empty source (only for its name tables and diagnostics) and a generator
// over it; trees are built by hand and owned by the fixture.
class CodeTest : public ::testing::Test {
 public:
  void SetUp() override {
    Source =
        fs::temp_directory_path() / ("v02c_codegen_code_" + std::to_string(::getpid()) + ".v02");
    std::FILE* file = std::fopen(Source.c_str(), "wb");
    std::fclose(file);
    TString name(Source.c_str());
    Compiler = std::make_unique<TCompiler>(&name);
    Generator = std::make_unique<TCodeGenerator>(Compiler.get());
    SavedHandler = SetFatalHandler(ThrowFatal);
  }
  void TearDown() override {
    SetFatalHandler(SavedHandler);
    for (TSyntaxTree* tree : Trees) delete tree;
    for (TDefinition* definition : Definitions) delete definition;
    Generator.reset();
    Compiler.reset();
    fs::remove(Source);
  }

  TTokenValue Name(const char* text) {
    TTree* names = Compiler->Tokens->Identifiers;
    names->AllowDuplicates = 0;
    return TToken::EntryValue(names->Insert(text));
  }
  TSyntaxTree* Node(std::int32_t category, std::int32_t kind, TTokenValue value,
                    std::int32_t symType = stNone, TDefinition* definition = nullptr) {
    return new TSyntaxTree(category, kind, value, 1, 1, symType, definition);
  }
  TSyntaxTree* Symbol(std::int32_t symbol, TSyntaxTree* left, TSyntaxTree* right) {
    TSyntaxTree* node = Node(ctOperation, tkSymbol, symbol);
    node->Left = left;
    node->Right = right;
    return node;
  }
  TSyntaxTree* Number(std::int32_t value) {
    TSyntaxTree* node = Node(ctValue, tkInteger, value);
    node->Type = tyInt;
    return node;
  }
  // An "int" local variable x of no particular procedure.
  TSyntaxTree* Local() {
    if (Variable == nullptr) {
      Variable = new TDefinition(ctVariable, 2, tkIdentifier, Name("x"), 1, 1);
      Variable->Type = tyInt;
      Definitions.push_back(Variable);
    }
    TSyntaxTree* node = Node(ctValue, tkIdentifier, Variable->Value, stLocal, Variable);
    node->Type = tyInt;
    return node;
  }
  TDefinition* Procedure(std::int32_t convention) {
    auto* procedure = new TDefinition(ctProcedure, 2, tkIdentifier, Name("f"), 1, 1);
    procedure->Flags = convention;
    Definitions.push_back(procedure);
    return procedure;
  }
  void NewGenerator() { Generator = std::make_unique<TCodeGenerator>(Compiler.get()); }
  // Runs the emission and returns the fatal message number, or 0 when it completed.
  template <class F>
  std::int32_t MessageOf(F&& emit) {
    try {
      emit();
    } catch (const TFatal& fatal) {
      return fatal.Message;
    }
    return 0;
  }
  std::string Body() {
    CompleteBody(*Generator);
    TMemoryStream* body = Generator->Body;
    std::string text(static_cast<std::size_t>(body->GetSize()), '\0');
    body->SetPosition(0);
    body->Read(text.data(), body->GetSize());
    return text;
  }
  static std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + 1)) {
      ++count;
    }
    return count;
  }

  fs::path Source;
  std::unique_ptr<TCompiler> Compiler;
  std::unique_ptr<TCodeGenerator> Generator;
  TFatalHandler SavedHandler = nullptr;
  TDefinition* Variable = nullptr;
  std::vector<TSyntaxTree*> Trees;
  std::vector<TDefinition*> Definitions;
};

// Each row builds one malformed expression; the generator must report the message given.
struct TMalformedCase {
  const char* Name;
  std::int32_t Message;
  TSyntaxTree* (*Build)(CodeTest& t);
};

class MalformedTreeTest : public CodeTest, public ::testing::WithParamInterface<TMalformedCase> {};

TEST_P(MalformedTreeTest, ReportsInsteadOfCrashing) {
  TSyntaxTree* tree = GetParam().Build(*this);
  Trees.push_back(tree);
  EXPECT_EQ(MessageOf([&] { Generator->EmitExpression(tree); }), GetParam().Message);
}

TSyntaxTree* NewOfType(CodeTest& t, std::int32_t type) {
  TSyntaxTree* node = t.Node(ctValue, tkReservedWord, rwNew);
  node->Type = type;
  return node;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, MalformedTreeTest,
    ::testing::Values(
        TMalformedCase{"CallWithoutCallee", 69,
                       [](CodeTest& t) { return t.Symbol(syLeftParen, nullptr, nullptr); }},
        TMalformedCase{"CallOfUnresolvedName", 69,
                       [](CodeTest& t) {
                         TSyntaxTree* name = t.Node(ctValue, tkIdentifier, 0, stProcedure);
                         return t.Symbol(syLeftParen, name, nullptr);
                       }},
        TMalformedCase{
            "CreateWithoutConstructor", 69,
            [](CodeTest& t) { return t.Node(ctValue, tkReservedWord, rwCreate, stMethod); }},
        TMalformedCase{
            "DestroyWithoutDestructor", 69,
            [](CodeTest& t) { return t.Node(ctValue, tkReservedWord, rwDestroy, stMethod); }},
        TMalformedCase{"MethodWithoutDefinition", 69,
                       [](CodeTest& t) { return t.Node(ctValue, tkIdentifier, 0, stMethod); }},
        TMalformedCase{"ProcedureWithoutDefinition", 69,
                       [](CodeTest& t) { return t.Node(ctValue, tkIdentifier, 0, stProcedure); }},
        TMalformedCase{"SelectionWithoutMember", 69,
                       [](CodeTest& t) { return t.Symbol(syDot, t.Local(), nullptr); }},
        TMalformedCase{"SelectionOfLocal", 69,
                       [](CodeTest& t) { return t.Symbol(syDot, t.Local(), t.Local()); }},
        TMalformedCase{"SelectionOfPlainCall", 69,
                       [](CodeTest& t) {
                         TSyntaxTree* call = t.Symbol(syLeftParen, t.Local(), nullptr);
                         return t.Symbol(syDot, t.Local(), call);
                       }},
        // A text or array "new" that no call node gave a size would call the allocator with
        // nothing pushed.
        TMalformedCase{"BareNewOfText", 69, [](CodeTest& t) { return NewOfType(t, tyStr); }},
        TMalformedCase{"NewOfArrayWithoutSize", 69,
                       [](CodeTest& t) {
                         return t.Symbol(syLeftParen, NewOfType(t, tyArray | tyInt), nullptr);
                       }},
        TMalformedCase{"ObjectNewWithoutClass", 69,
                       [](CodeTest& t) { return NewOfType(t, tyObject); }},
        TMalformedCase{"UnknownUnaryOperator", 69,
                       [](CodeTest& t) { return t.Symbol(syStar, nullptr, t.Number(1)); }},
        TMalformedCase{"OperatorWithoutRightOperand", 69,
                       [](CodeTest& t) { return t.Symbol(syPlus, t.Number(1), nullptr); }},
        TMalformedCase{"IndexingWithoutArray", 69,
                       [](CodeTest& t) { return t.Symbol(syLeftBracket, nullptr, t.Number(1)); }},
        TMalformedCase{"IncrementOfNothing", 38,
                       [](CodeTest& t) { return t.Symbol(syIncrement, nullptr, nullptr); }},
        TMalformedCase{"AssignmentToLiteral", 38,
                       [](CodeTest& t) { return t.Symbol(syAddAssign, t.Number(1), t.Local()); }},
        TMalformedCase{"WellFormedAssignment", 0,
                       [](CodeTest& t) { return t.Symbol(syAssign, t.Local(), t.Number(1)); }}),
    [](const ::testing::TestParamInfo<TMalformedCase>& info) { return info.param.Name; });

// A statement that is a symbol other than "=" or a reserved word that is no statement.
TEST_F(CodeTest, UnknownStatementIsNotImplemented) {
  TSyntaxTree* symbol = Node(ctStatement, tkSymbol, syPlus);
  TSyntaxTree* word = Node(ctStatement, tkReservedWord, rwClass);
  Trees.push_back(symbol);
  Trees.push_back(word);
  EXPECT_EQ(MessageOf([&] { Generator->EmitStatements(symbol); }), 4);
  EXPECT_EQ(MessageOf([&] { Generator->EmitStatements(word); }), 4);
}

// 200,000 arguments and 200,000 case labels: one frame per element would need far more than
// the 8 MiB stack of the test's main thread.
constexpr std::int32_t LongList = 200000;

TEST_F(CodeTest, LongArgumentListsArePushedInConventionOrder) {
  for (std::int32_t convention : {ccCdecl, ccPascal}) {
    TSyntaxTree* arguments = Number(LongList);
    for (std::int32_t i = LongList - 1; i >= 1; --i)
      arguments = Symbol(syComma, Number(i), arguments);
    TDefinition* callee = Procedure(convention);
    TSyntaxTree* call = Symbol(
        syLeftParen, Node(ctValue, tkIdentifier, callee->Value, stProcedure, callee), arguments);
    Trees.push_back(call);
    NewGenerator();
    Generator->EmitExpression(call);
    std::string body = Body();
    EXPECT_EQ(Count(body, "\t\tPUSH\tEAX\r\n"), static_cast<std::size_t>(LongList));
    std::size_t first = body.find("\t\tMOV\tEAX, 1\r\n");
    std::size_t last = body.find("\t\tMOV\tEAX, " + std::to_string(LongList) + "\r\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(last, std::string::npos);
    // "cdecl" pushes the last argument first, "pascal" the first.
    EXPECT_EQ(convention == ccCdecl, last < first) << "convention " << convention;
  }
}

TEST_F(CodeTest, LongCaseLabelListsAreTestedInWrittenOrder) {
  // Labels are nested to the left: ((1, 2), 3) ...
  TSyntaxTree* labels = Number(1);
  for (std::int32_t i = 2; i <= LongList; ++i) labels = Symbol(syComma, labels, Number(i));
  TSyntaxTree* branch = Node(ctSubstatement, tkInteger, 1);
  branch->Middle = labels;
  branch->Left = Node(ctStatement, tkReservedWord, rwNull);
  TSyntaxTree* statement = Node(ctStatement, tkReservedWord, rwCase);
  statement->Middle = Local();
  statement->Left = branch;
  Trees.push_back(statement);
  Generator->EmitStatements(statement);
  std::string body = Body();
  EXPECT_EQ(Count(body, "\t\tJE\tLBL2\r\n"), static_cast<std::size_t>(LongList));
  std::size_t previous = 0;
  for (std::int32_t i : {1, 2, 3, LongList / 2, LongList}) {
    std::size_t at = body.find("\t\tMOV\tEAX, " + std::to_string(i) + "\r\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(at, previous) << "label " << i;
    previous = at;
  }
}

// A procedure whose body names each of its locals once, last local first; the locals'
// symbols ("name$code") are returned in declaration order.
std::vector<std::string> BuildNamingProcedure(CodeTest& t, TDefinition* procedure, int locals) {
  const std::pair<std::int32_t, const char*> types[] = {
      {tyInt, "i"}, {tyChar, "c"}, {tyStr, "s"}, {tyArray | tyInt, "ai"}, {tyObject, "xTBox"}};
  std::vector<std::string> symbols;
  TDefinition** link = &procedure->Subdef2;
  std::vector<TDefinition*> variables;
  for (int i = 0; i < locals; ++i) {
    // Names of 2 to 21 characters, so symbols fall on both sides of 16 characters.
    std::string name = "v" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 19), 'x');
    auto [type, code] = types[i % 5];
    auto* variable = new TDefinition(ctVariable, 2, tkIdentifier, t.Name(name.c_str()), 1, 1);
    variable->Type = type;
    if (type == tyObject) variable->TypeName = t.Name("TBox");
    *link = variable;
    link = &variable->Next;
    variables.push_back(variable);
    symbols.push_back(name + "$" + code);
  }
  TSyntaxTree** statement = &procedure->Code;
  for (auto at = variables.rbegin(); at != variables.rend(); ++at) {
    *statement = t.Node(ctStatement, tkSymbol, syAssign);
    (*statement)->Left = t.Node(ctValue, tkIdentifier, (*at)->Value, stLocal, *at);
    statement = &(*statement)->Right;
  }
  return symbols;
}

// The frame's symbols are made once and reused by the body, up to a limit on their number and
// length; beyond it they are made where they are used, to the same text.
TEST_F(CodeTest, BodyNamesLocalsAsTheFrameDeclaresThem) {
  TDefinition* procedure = Procedure(ccCdecl);
  std::vector<std::string> symbols = BuildNamingProcedure(*this, procedure, 40);
  Generator->EmitProcedures(procedure);
  std::string body = Body();
  std::string declarations;
  std::string references;
  for (const std::string& symbol : symbols) declarations += "\tLOCAL\t" + symbol + ": DWORD\r\n";
  for (auto at = symbols.rbegin(); at != symbols.rend(); ++at) {
    references += "\t; expression\r\n\t\tLEA\tEAX, [" + *at + "]\r\n";
  }
  EXPECT_NE(body.find(declarations), std::string::npos);
  EXPECT_NE(body.find(references), std::string::npos);
}

// A fatal error inside a body leaves no frame behind: a local used after the failure is named
// by what it is then, not by the symbol the failed procedure made for it.
TEST_F(CodeTest, FrameEndsWithAFailedProcedure) {
  TDefinition* procedure = Procedure(ccCdecl);
  BuildNamingProcedure(*this, procedure, 3);
  TSyntaxTree* last = procedure->Code;
  while (last->Right != nullptr) last = last->Right;
  last->Right = Node(ctStatement, tkReservedWord, rwClass);
  EXPECT_EQ(MessageOf([&] { Generator->EmitProcedures(procedure); }), 4);
  TDefinition* local = procedure->Subdef2;
  local->Value = Name("renamed");
  TSyntaxTree* use = Node(ctValue, tkIdentifier, local->Value, stLocal, local);
  Trees.push_back(use);
  std::size_t before = Body().size();
  Generator->EmitExpression(use);
  EXPECT_EQ(Body().substr(before), "\t\tLEA\tEAX, [renamed$i]\r\n");
}

// A long statement chain is a loop, and each statement starts with no "super" pending.
TEST_F(CodeTest, LongStatementChainsAreEmittedInOrder) {
  TSyntaxTree* first = nullptr;
  for (std::int32_t i = 0; i < LongList; ++i) {
    TSyntaxTree* statement = Node(ctStatement, tkReservedWord, rwNull);
    statement->Right = first;
    first = statement;
  }
  Trees.push_back(first);
  Generator->SuperCall = 1;
  Generator->EmitStatements(first);
  EXPECT_EQ(Count(Body(), "\t; \"null\" statement: no code generated :)\r\n"),
            static_cast<std::size_t>(LongList));
  EXPECT_EQ(Generator->SuperCall, 0);
}

}  // namespace
