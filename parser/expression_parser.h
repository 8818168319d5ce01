// TExpressionParser: the root of the parser chain TExpressionParser <- TStatements <-
// TCompiler. Owns the tokenizer and the four list heads of the unit (constants, procedures,
// classes, imported units); keeps the one-token lookahead, the accept operations, the error
// and warning wrappers, name resolution and expression parsing.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lexer/token_stream.h"
#include "parser/list_index.h"
#include "symbols/definition.h"
#include "symbols/syntax_tree.h"
#include "support/arena.h"
#include "support/tstring.h"

class TExpressionParser : public TObject {
 public:
  explicit TExpressionParser(const TString* sourceName);
  ~TExpressionParser() override;
  const char* ClassName() const override { return "TExpressionParser"; }

  // Owned. Every definition and node of the unit comes from UnitArena, except the trees
  // and locals of procedure bodies while a body listener takes them (see BodyArena), and is
  // released with it; the four lists are therefore not walked when the parser is released.
  TArena UnitArena;
  // Owned: the tree and locals of the body being parsed while the compiler has a listener;
  // reset once the listener has had the body (TCompiler::ReleaseBodies).
  TArena BodyArena;

  std::int32_t LineCount = 0;
  // Owned.
  TString* SourceFile = nullptr;
  // Owned.
  TString* SourceDirectory = nullptr;
  // Owned.
  TString* IntermediatePath = nullptr;
  // Owned.
  TTokenStream* Tokens = nullptr;
  // Borrowed from the tokenizer: the lookahead token, or null at end of file.
  TToken* Token = nullptr;
  std::int32_t TokenTaken = 1;
  // Borrowed: the tree of the last successful parse; the caller takes it over.
  TSyntaxTree* Tree = nullptr;
  // Borrowed: the definitions made by the last ParseLocalDeclaration.
  TDefinition* Declared = nullptr;
  // Owned list heads.
  TDefinition* Constants = nullptr;
  TDefinition* Procedures = nullptr;
  TDefinition* Classes = nullptr;
  TDefinition* CurrentProcedure = nullptr;
  TDefinition* CurrentClass = nullptr;
  std::int32_t Visibility = 0;
  TDefinition* Qualifier = nullptr;
  TDefinition* Units = nullptr;
  std::int32_t NoStartupCode = 0;
  std::int32_t NoSystemUnit = 0;
  std::int32_t DisplayTables = 0;

  // Depth of nested constructs being parsed (parentheses, conditional expressions, blocks,
  // statements inside statements); see EnterNesting.
  std::int32_t NestingDepth = 0;
  // Name indexes over Constants, Procedures, Classes and Units (owned); each answers what
  // the walk from its list's head answers.
  TListIndex* ConstantIndex = nullptr;
  TListIndex* ProcedureIndex = nullptr;
  TListIndex* ClassIndex = nullptr;
  TListIndex* UnitIndex = nullptr;

  virtual std::int32_t ParseTypeName();
  virtual TDefinition* FindOverload(TSyntaxTree* node, TDefinition* candidates,
                                    std::int32_t accessLevel, std::int32_t symType);

  // The index of a unit list when `first` is one of the four list heads, else null.
  TListIndex* IndexOf(const TDefinition* first) const;

  // Counts one more level of nesting at the lookahead token; beyond the limit the parse
  // ends with "nesting too deep". LeaveNesting undoes one EnterNesting.
  void EnterNesting();
  void LeaveNesting() { --NestingDepth; }

  // Token operations: the one-token lookahead and the accept operations (1 or 0). The
  // first four run for almost every token, so they are inline.
  void PeekToken() {
    if (!TokenTaken) return;
    Token = Tokens->NextToken();
    TokenTaken = 0;
  }
  std::int32_t TakeToken() {
    AssignTaken = (Token && Token->Kind == tkSymbol && Token->Value == syAssign) ? 1 : 0;
    TokenTaken = 1;
    return 1;
  }
  std::int32_t AcceptWord(std::int32_t index) {
    PeekToken();
    if (Token == nullptr || Token->Kind != tkReservedWord || Token->Value != index) return 0;
    return TakeToken();
  }
  std::int32_t AcceptSymbol(std::int32_t index) {
    PeekToken();
    if (Token == nullptr || Token->Kind != tkSymbol || Token->Value != index) return 0;
    return TakeToken();
  }
  std::int32_t UnreadToken();
  std::int32_t AcceptAnySymbol();
  TTokenValue AcceptIdentifier();
  std::int32_t ParseIdentifier();
  std::int32_t ParseLiteral();
  std::int32_t ParseOperator(std::int32_t group);
  // The binary level of an operator symbol: 2 multiplicative, 3 additive, 4 relational,
  // 5 assignment (the groups of ParseOperator); 0 for any other symbol number.
  static std::int32_t BinaryLevelOf(TTokenValue symbol) {
    return symbol > 0 && symbol < 64 ? Operators.Levels[symbol] : 0;
  }
  // 1 when the token is a symbol of the operator group (0 to 5), else 0 (null included).
  static std::int32_t IsOperatorOf(std::int32_t group, const TToken* token) {
    if (token == nullptr || token->Kind != tkSymbol || token->Value <= 0 || token->Value >= 64) {
      return 0;
    }
    return (Operators.Groups[token->Value] >> group) & 1;
  }
  // By symbol number: one bit per operator group the symbol belongs to, and its binary
  // level (BinaryLevelOf). Made from the groups in parser_core.cpp.
  struct TOperatorTable {
    std::uint8_t Groups[64];
    std::uint8_t Levels[64];
  };
  static const TOperatorTable Operators;
  std::int32_t AtEndOfFile();
  std::int32_t SourceOpened();

  // Names and expressions.
  std::int32_t ParseName();
  std::int32_t IsDerivedClass(TTokenValue a, TTokenValue b);
  std::int32_t CountArguments(const TSyntaxTree* node);
  std::int32_t ParseExpression();
  std::int32_t ParseListOrExpression();
  std::int32_t ParseAssignment();
  std::int32_t ParseBinary(std::int32_t level);
  std::int32_t ParseUnary();
  std::int32_t ParseConditional();
  std::int32_t ParseArguments();
  std::int32_t ParseNewOrSuper();
  std::int32_t ParseSelector();
  std::int32_t ParsePrimary();

  // Typing and folding.
  void TypeTree(TSyntaxTree* node, std::int32_t topLevel);
  std::int32_t FoldConstant(TSyntaxTree* node);
  std::int32_t TypeInitList(TSyntaxTree* node);

  // Diagnostics: the listing first under "-d", then the tokenizer's line.
  [[noreturn]] void Error(std::int32_t message);
  [[noreturn]] void ErrorAt(std::int32_t line, std::int32_t position, std::int32_t message);
  [[noreturn]] void ErrorAtNode(const TToken* node, std::int32_t message);
  [[noreturn]] void InternalError();
  void Warn(std::int32_t message);
  void WarnAt(std::int32_t line, std::int32_t position, std::int32_t message);
  void WarnAtNode(const TToken* node, std::int32_t message);
  void PrintTables();

  // Nesting beyond this many levels is "nesting too deep". Each level of the parser's
  // recursion (and of the code generator's walk over the tree it builds) takes well under
  // a kilobyte of the compile thread's 1 GiB stack, so the limit leaves ample room.
  static constexpr std::int32_t NestingLimit = 50000;

 protected:
  // A unit-level list lookup through the list's index, or a linear Find over a sub-list.
  TDefinition* LookUp(TDefinition* first, TTokenValue name, std::int32_t accessLevel);
  // The first local (LookUpLocal) or argument (LookUpArgument) of CurrentProcedure with
  // the name, as a walk of its Subdef2 or Subdef1 list finds it; TStatements answers
  // through its name maps.
  virtual TDefinition* LookUpLocal(TTokenValue name);
  virtual TDefinition* LookUpArgument(TTokenValue name);
  // The first data member (list 1) or method (list 2) of the class with the name, then the
  // scope test: the answer of Find over the class's Subdef1 or Subdef2.
  TDefinition* LookUpMember(TDefinition* owner, std::int32_t list, TTokenValue name,
                            std::int32_t accessLevel);
  // The class named `name` in Classes, visible from anywhere (FindPublic).
  TDefinition* FindClass(TTokenValue name);
  // Overload resolution by argument types (the rule of TCompiler::FindOverload).
  TDefinition* ChooseOverload(TSyntaxTree* call, TDefinition* candidates,
                              std::int32_t accessLevel, std::int32_t symType);
  // ParseExpression without the check for a "new" left without a type.
  std::int32_t ParseTypedExpression();
  // A "new" without arguments whose type is still not an object cannot be generated.
  void CheckBareNew(const TSyntaxTree* node);

 private:
  // The binary level of the lookahead token, 0 when it is no binary or assignment operator.
  std::int32_t BinaryLevel() {
    PeekToken();
    if (Token == nullptr || Token->Kind != tkSymbol) return 0;
    return BinaryLevelOf(Token->Value);
  }
  // Takes the lookahead token and leaves its operation node in Tree.
  TSyntaxTree* TakeOperator();
  std::int32_t ParseOperatorsUpTo(std::int32_t level);
  std::int32_t ParseParenthesised();
  std::int32_t ParsePrefixOperation();
  std::int32_t ParseNullValue();
  std::int32_t ResolveUnqualified(TSyntaxTree* node, std::int32_t* implicitThis);
  [[gnu::noinline]] std::int32_t ResolveWord(TSyntaxTree* node, std::int32_t* implicitThis);
  std::int32_t ResolveQualified(TSyntaxTree* node);
  void ReplaceByConstant(TSyntaxTree* node, TDefinition* constant);
  void ParseCallOrCast(TSyntaxTree* node, std::int32_t accessLevel, std::int32_t* implicitThis);
  [[gnu::noinline]] void ParseTypecast();
  [[gnu::noinline]] void ParseCall(TSyntaxTree* node, std::int32_t accessLevel,
                                   std::int32_t* implicitThis);
  TSyntaxTree* WrapInThis(TSyntaxTree* tree);
  std::int32_t ParseSuper();
  void ParseConditionalPart(TSyntaxTree** slot, std::int32_t checked);
  void ParseIndexList(TSyntaxTree* bracket);
  bool NeedsRule(TSyntaxTree* node, std::int32_t topLevel);
  void TypeSubtrees(TSyntaxTree* root, std::int32_t stage, std::int32_t topLevel);
  void TypeNode(TSyntaxTree* node, std::int32_t topLevel);
  void TypeNewOnRight(TSyntaxTree* node);
  void TypeOperator(TSyntaxTree* node);
  void TypeCall(TSyntaxTree* node);
  void TypeAssignment(TSyntaxTree* node);

  // 1 when the token taken last was the symbol "=": an expression parsed right after it is
  // the initial value of a declaration, which may be a bare "new" typed later by its "=".
  std::int32_t AssignTaken = 0;
  // Work list of the typing pass: (node, stage) pairs; re-entered by TypeInitList.
  struct TTypingFrame {
    TSyntaxTree* Node;
    std::int32_t Stage;
  };
  std::vector<TTypingFrame> TypingStack;
  // Name indexes over the member lists of long classes, by class.
  struct TMemberNames {
    TFirstNames Data;
    TFirstNames Methods;
  };
  std::unordered_map<const TDefinition*, TMemberNames> MemberNames;
};
