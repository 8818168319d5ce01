// TExpressionParser, the core shared by the whole parser chain: construction and release
// of the tokenizer and the four list heads, the one-token lookahead and the accept
// operations from which every grammar rule is written, the nesting counter, and the error
// and warning wrappers that print the "-d" listing before the tokenizer's diagnostic line.
#include "parser/expression_parser.h"

#include "support/services.h"

TExpressionParser::TExpressionParser(const TString* sourceName) {
  TArenaScope unit(&UnitArena);
  Tokens = new TTokenStream(sourceName);
  SourceFile = new TString(*sourceName);
  ExtractName(SourceFile);
  SourceDirectory = new TString(*sourceName);
  ExtractPath(SourceDirectory);
  IntermediatePath = new TString();
  Constants = new TDefinition();
  Procedures = new TDefinition();
  Classes = new TDefinition();
  Units = new TDefinition();
  ConstantIndex = new TListIndex(Constants);
  ProcedureIndex = new TListIndex(Procedures);
  ClassIndex = new TListIndex(Classes);
  UnitIndex = new TListIndex(Units);
  TokenTaken = 1;
}

TExpressionParser::~TExpressionParser() {
  delete UnitIndex;
  delete ClassIndex;
  delete ProcedureIndex;
  delete ConstantIndex;
  delete Tokens;
  delete IntermediatePath;
  delete SourceDirectory;
  delete SourceFile;
}

// The expression parser knows no type names; TCompiler supplies them.
std::int32_t TExpressionParser::ParseTypeName() { return 0; }

// Without overload resolution the node keeps what name resolution gave it.
TDefinition* TExpressionParser::FindOverload(TSyntaxTree* node, TDefinition*, std::int32_t,
                                             std::int32_t) {
  return node ? node->Definition : nullptr;
}

TListIndex* TExpressionParser::IndexOf(const TDefinition* first) const {
  if (first == nullptr) return nullptr;
  if (first == Constants) return ConstantIndex;
  if (first == Procedures) return ProcedureIndex;
  if (first == Classes) return ClassIndex;
  if (first == Units) return UnitIndex;
  return nullptr;
}

// The limit guards the stack of the compile thread: each nested construct costs a few
// frames of recursive descent here, in the statement parser and in the code generator.
void TExpressionParser::EnterNesting() {
  if (++NestingDepth <= NestingLimit) return;
  PeekToken();
  Error(msgNestingTooDeep);
}

std::int32_t TExpressionParser::UnreadToken() {
  if (TokenTaken || Token == nullptr) return 0;
  Tokens->PushBack(Token);
  TokenTaken = 1;
  return 1;
}

std::int32_t TExpressionParser::AcceptAnySymbol() {
  PeekToken();
  if (Token == nullptr || Token->Kind != tkSymbol) return 0;
  std::int32_t index = Token->Number();
  TakeToken();
  return index;
}

TTokenValue TExpressionParser::AcceptIdentifier() {
  PeekToken();
  if (Token == nullptr || Token->Kind != tkIdentifier) return 0;
  TTokenValue name = Token->Value;
  TakeToken();
  return name;
}

std::int32_t TExpressionParser::ParseIdentifier() {
  if (!AcceptIdentifier()) return 0;
  Tree = new TSyntaxTree(ctValue, Token);
  return 1;
}

// literal: integer | character | string
std::int32_t TExpressionParser::ParseLiteral() {
  PeekToken();
  if (Token == nullptr) return 0;
  std::int32_t type;
  switch (Token->Kind) {
    case tkInteger: type = tyInt; break;
    case tkCharacter: type = tyChar; break;
    case tkString: type = tyStr; break;
    default: return 0;
  }
  TakeToken();
  Tree = new TSyntaxTree(ctValue, Token);
  Tree->Type = type;
  return 1;
}

namespace {

constexpr std::uint64_t Bit(std::int32_t symbol) { return std::uint64_t{1} << symbol; }

// The operator groups, by group number, as sets of symbol numbers (keep in step with the
// precedence levels of ParseAssignment, ParseBinary, ParseUnary and ParsePrimary).
constexpr std::uint64_t OperatorGroups[6] = {
    Bit(syTilde) | Bit(syExclamation) | Bit(syMinus) | Bit(syPlus) | Bit(syIncrement) |
        Bit(syDecrement),
    Bit(syIncrement) | Bit(syDecrement),
    Bit(syStar) | Bit(sySlash) | Bit(syPercent) | Bit(syAmpersand) | Bit(syCaret) |
        Bit(syLogicalAnd) | Bit(syShl) | Bit(syShr),
    Bit(syPlus) | Bit(syMinus) | Bit(syBar) | Bit(syLogicalOr),
    Bit(syEqual) | Bit(syNotEqual) | Bit(syGreaterEqual) | Bit(syLessEqual) | Bit(syGreater) |
        Bit(syLess),
    Bit(syAssign) | Bit(syShlAssign) | Bit(syShrAssign) | Bit(syAndAssign) | Bit(syOrAssign) |
        Bit(syAddAssign) | Bit(sySubAssign) | Bit(syMulAssign) | Bit(syDivAssign) |
        Bit(syModAssign) | Bit(syBitAndAssign) | Bit(syBitOrAssign) | Bit(syXorAssign),
};
static_assert(syGrave < 64, "every symbol number fits the sets");

// Groups 2 to 5 share no symbol, so a symbol has at most one binary level.
static_assert((OperatorGroups[2] & OperatorGroups[3]) == 0 &&
              (OperatorGroups[2] & OperatorGroups[4]) == 0 &&
              (OperatorGroups[2] & OperatorGroups[5]) == 0 &&
              (OperatorGroups[3] & OperatorGroups[4]) == 0 &&
              (OperatorGroups[3] & OperatorGroups[5]) == 0 &&
              (OperatorGroups[4] & OperatorGroups[5]) == 0);

// Groups 2 to 5 give the binary level, the one group among them that holds the symbol.
constexpr TExpressionParser::TOperatorTable MakeOperatorTable() {
  TExpressionParser::TOperatorTable table{};
  for (std::int32_t symbol = 1; symbol < 64; ++symbol) {
    for (std::int32_t group = 0; group < 6; ++group) {
      if ((OperatorGroups[group] & Bit(symbol)) == 0) continue;
      table.Groups[symbol] = static_cast<std::uint8_t>(table.Groups[symbol] | (1 << group));
      if (group >= 2) table.Levels[symbol] = static_cast<std::uint8_t>(group);
    }
  }
  return table;
}

}  // namespace

// Every expression asks for the operator after each operand, so the groups and the level of
// a symbol are looked up, not tested group by group.
const TExpressionParser::TOperatorTable TExpressionParser::Operators = MakeOperatorTable();

std::int32_t TExpressionParser::ParseOperator(std::int32_t group) {
  PeekToken();
  if (group < 0 || group > 5) InternalError();
  if (!IsOperatorOf(group, Token)) return 0;
  TakeOperator();
  return 1;
}

TSyntaxTree* TExpressionParser::TakeOperator() {
  TakeToken();
  Tree = new TSyntaxTree(ctOperation, Token);
  return Tree;
}

std::int32_t TExpressionParser::AtEndOfFile() {
  PeekToken();
  if (Token != nullptr) return 0;
  Tree = nullptr;
  return 1;
}

std::int32_t TExpressionParser::SourceOpened() { return Tokens->IsOpen() ? 1 : 0; }

void TExpressionParser::Error(std::int32_t message) {
  UnreadToken();
  PrintTables();
  Tokens->Fatal(message);
}

void TExpressionParser::ErrorAt(std::int32_t line, std::int32_t position, std::int32_t message) {
  PrintTables();
  Tokens->FatalAt(line, position, message);
}

void TExpressionParser::ErrorAtNode(const TToken* node, std::int32_t message) {
  if (node == nullptr) Error(message);
  ErrorAt(node->Line, node->Position, message);
}

void TExpressionParser::InternalError() { Error(msgInternalError); }

void TExpressionParser::Warn(std::int32_t message) {
  UnreadToken();
  PrintTables();
  Tokens->Warning(message);
}

void TExpressionParser::WarnAt(std::int32_t line, std::int32_t position, std::int32_t message) {
  PrintTables();
  Tokens->WarningAt(line, position, message);
}

void TExpressionParser::WarnAtNode(const TToken* node, std::int32_t message) {
  if (node == nullptr) {
    Warn(message);
    return;
  }
  WarnAt(node->Line, node->Position, message);
}

// The whole-unit listing; each header line is 39 characters long.
void TExpressionParser::PrintTables() {
  if (!DisplayTables) return;
  const TTokenStream* t = Tokens;
  Console::WriteLine("// Constants ==========================");
  Constants->Print(0, t->Symbols, t->ReservedWords, t->Identifiers, t->Strings);
  Console::WriteNewLine();
  Console::WriteLine("// Procedures =========================");
  Procedures->Print(0, t->Symbols, t->ReservedWords, t->Identifiers, t->Strings);
  Console::WriteNewLine();
  Console::WriteLine("// Classes ============================");
  Classes->Print(0, t->Symbols, t->ReservedWords, t->Identifiers, t->Strings);
  if (Tree == nullptr) return;
  Console::WriteNewLine();
  Console::WriteLine("// Current code fragment ==============");
  Tree->Print(0, t->Symbols, t->ReservedWords, t->Identifiers, t->Strings);
}
