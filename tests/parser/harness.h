// Test harness for the expression parser: a parser over a temporary source file whose
// lists the test fills by hand, a compact tree dump ("(+ a (* b c))"), and a forked child
// that runs a parse to its end and reports the console text and the exit status, so
// fatal diagnostics can be compared line for line.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/test_directory.h"
#include "parser/expression_parser.h"
#include "support/services.h"

namespace parsertest {

// The expression parser with the type-name rule and overload resolution of the compiler.
class TTestParser : public TExpressionParser {
 public:
  using TExpressionParser::TExpressionParser;

  std::int32_t ParseTypeName() override {
    PeekToken();
    if (Token && Token->Kind == tkReservedWord) {
      std::int32_t type = 0;
      switch (Token->Value) {
        case rwInt: type = tyInt; break;
        case rwChar: type = tyChar; break;
        case rwStr: type = tyStr; break;
        case rwFloat: type = tyFloat; break;
        default: return 0;
      }
      TakeToken();
      Tree = new TSyntaxTree(ctValue, Token);
      Tree->Type = type;
      return 1;
    }
    if (!ParseIdentifier()) return 0;
    Tree->Type = tyObject;
    Tree->TypeName = Tree->Value;
    return 1;
  }

  TDefinition* FindOverload(TSyntaxTree* node, TDefinition* candidates, std::int32_t level,
                            std::int32_t symType) override {
    return ChooseOverload(node, candidates, level, symType);
  }

  TTokenValue Name(const char* text) {
    return TToken::EntryValue(Tokens->Identifiers->Insert(text));
  }
};

// The process's scratch directory without its closing slash.
inline std::string TempDirectory() {
  const std::string& directory = TestDirectory();
  return directory.substr(0, directory.size() - 1);
}

// Writes the text to a fresh file and returns its path.
inline std::string WriteSource(const std::string& text, const char* name = "t.v02") {
  std::string path = TempDirectory() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return path;
}

// A parser over the text, with a procedure whose locals the test declares.
struct TFixture {
  explicit TFixture(const std::string& text) {
    Path = WriteSource(text);
    TString name(Path.c_str());
    Parser = new TTestParser(&name);
    Procedure = new TDefinition(ctProcedure, 2, tkIdentifier, Parser->Name("Test"), 1, 1);
    Parser->ProcedureIndex->Append(Procedure);
    Parser->CurrentProcedure = Procedure;
  }
  ~TFixture() {
    for (TSyntaxTree* t : Trees) delete t;
    delete Parser;
  }

  TDefinition* Make(std::int32_t category, const char* name, std::int32_t type,
                    const char* typeName = nullptr, std::int32_t scope = 2) {
    auto* d = new TDefinition(category, scope, tkIdentifier, Parser->Name(name), 1, 1);
    d->Type = type;
    d->TypeName = typeName ? Parser->Name(typeName) : 0;
    return d;
  }
  static void AppendTo(TDefinition** list, TDefinition* d) {
    if (*list == nullptr) {
      *list = d;
      return;
    }
    TDefinition* last = *list;
    while (last->Next) last = last->Next;
    last->Next = d;
  }
  TDefinition* Local(const char* name, std::int32_t type, const char* typeName = nullptr) {
    TDefinition* d = Make(ctVariable, name, type, typeName);
    AppendTo(&Procedure->Subdef2, d);
    return d;
  }
  TDefinition* Argument(const char* name, std::int32_t type, const char* typeName = nullptr) {
    TDefinition* d = Make(ctVariable, name, type, typeName);
    AppendTo(&Procedure->Subdef1, d);
    return d;
  }
  // A unit-level procedure with parameters of the given types (type codes, objects by name).
  TDefinition* Proc(const char* name, std::initializer_list<std::pair<int, const char*>> params,
                    std::int32_t result = 0) {
    TDefinition* p = Make(ctProcedure, name, result);
    int i = 0;
    for (auto [type, typeName] : params) {
      std::string argName = "p" + std::to_string(i++);
      AppendTo(&p->Subdef1, Make(ctVariable, argName.c_str(), type, typeName));
    }
    Parser->ProcedureIndex->Append(p);
    return p;
  }
  TDefinition* Class(const char* name, TDefinition* parent = nullptr) {
    TDefinition* c = Make(ctClass, name, 0);
    c->Parent = parent;
    Parser->ClassIndex->Append(c);
    return c;
  }
  TDefinition* Field(TDefinition* owner, const char* name, std::int32_t type,
                     std::int32_t scope = 2, const char* typeName = nullptr) {
    TDefinition* d = Make(ctVariable, name, type, typeName, scope);
    d->Parent = owner;
    AppendTo(&owner->Subdef1, d);
    return d;
  }
  TDefinition* Method(TDefinition* owner, const char* name, std::int32_t result = 0,
                      std::int32_t scope = 2) {
    TDefinition* d = Make(ctProcedure, name, result, nullptr, scope);
    d->Parent = owner;
    AppendTo(&owner->Subdef2, d);
    return d;
  }
  TDefinition* Constant(const char* name, TSyntaxTree* value) {
    TDefinition* d = Make(ctConstant, name, value->Type);
    d->Code = value;
    Parser->ConstantIndex->Append(d);
    return d;
  }

  // Parses one expression; returns its tree (null when none) and leaves it owned here.
  TSyntaxTree* Parse() {
    if (!Parser->ParseExpression()) return nullptr;
    Trees.push_back(Parser->Tree);
    return Parser->Tree;
  }
  std::string Path;
  TTestParser* Parser = nullptr;
  TDefinition* Procedure = nullptr;
  std::vector<TSyntaxTree*> Trees;
};

// The text of a node's token.
inline std::string TokenText(const TSyntaxTree* n) {
  switch (n->Kind) {
    case tkInteger: return std::to_string(n->Number());
    case tkCharacter: return "'" + std::string(1, static_cast<char>(n->Value)) + "'";
    case tkString: return "\"" + std::string(TTokenStream::EntryText(n->Value)) + "\"";
    case tkSymbol: return std::string(SymbolText(n->Number()));
    case tkReservedWord: return std::string(ReservedWordText(n->Number()));
    case tkIdentifier: return std::string(TTokenStream::EntryText(n->Value));
    default: return "?";
  }
}

// "(op [middle] left right)" for operations, the token for values; "_" stands for a
// missing Left before a Right. With types, each node is followed by ":" and its type code.
inline std::string Dump(const TSyntaxTree* n, bool types = false) {
  if (n == nullptr) return "_";
  std::string suffix = types ? ":" + std::to_string(n->Type) : "";
  if (!n->Left && !n->Right && !n->Middle) {
    if (n->Category == ctOperation) return "(" + TokenText(n) + ")" + suffix;
    return TokenText(n) + suffix;
  }
  std::string s = "(" + TokenText(n);
  if (n->Middle) s += " " + Dump(n->Middle, types);
  if (n->Left || n->Right) s += " " + Dump(n->Left, types);
  if (n->Right) s += " " + Dump(n->Right, types);
  return s + ")" + suffix;
}

struct TChildResult {
  std::string Output;
  int Status = -1;
};

// Runs the work in a forked child on a large stack; the child's console text and its exit
// status (0 when the work returns) come back.
inline TChildResult RunInChild(const std::function<void()>& work) {
  TempDirectory();
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    dup2(pipeEnds[1], 1);
    close(pipeEnds[1]);
    auto run = [](void* argument) { (*static_cast<const std::function<void()>*>(argument))(); };
    RunOnLargeStack(run, const_cast<std::function<void()>*>(&work), std::size_t{1} << 30);
    ExitWith(0);
  }
  close(pipeEnds[1]);
  TChildResult result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) result.Output.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  return result;
}

}  // namespace parsertest
