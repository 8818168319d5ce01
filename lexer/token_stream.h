// TTokenStream: turns the source text into tokens one at a time. Interns identifiers and
// string constants in the two name tables and knows reserved words and symbols by their
// table numbers. Owns the source stream, both constant tables and both name tables; every
// malformed input ends in the diagnostics of this folder (Fatal, FatalAt, Warning, WarningAt).
#pragma once

#include <cstdint>
#include <string_view>

#include "lexer/compiler_stream.h"
#include "lexer/token.h"
#include "support/containers.h"
#include "support/tstring.h"

// Reserved words by number, counted from 1 (keep in step with the table in tables.h).
// clang-format off
enum TReservedWord : std::int32_t {
  rwArgs = 1, rwAsm, rwCase, rwCdecl, rwChar, rwClass, rwConst, rwCreate, rwDel, rwDestroy,
  rwDownto, rwDo, rwEach, rwElse, rwElsif, rwEmit, rwExcept, rwExtern, rwFinal, rwFloat,
  rwFor, rwIf, rwImport, rwIn, rwInit, rwInline, rwInt, rwInter, rwLast, rwName,
  rwNew, rwNext, rwNull, rwOther, rwPascal, rwPragma, rwPrivate, rwProc, rwProtect, rwPublic,
  rwRegister, rwRet, rwRule, rwSizeof, rwStdcall, rwStr, rwSuper, rwThis, rwTo, rwUnless,
  rwUntil, rwVar, rwVirtual, rwWhen, rwWhile,
};
// clang-format on

// Symbols by number, counted from 1 (keep in step with the table in tables.h).
// clang-format off
enum TSymbol : std::int32_t {
  syShlAssign = 1, syShrAssign, syAndAssign, syOrAssign, syAddAssign, sySubAssign,
  syMulAssign, syDivAssign, syModAssign, syBitAndAssign, syBitOrAssign, syXorAssign,
  syIncrement, syDecrement, syLogicalAnd, syLogicalOr, syShl, syShr, syRange, syEqual,
  syNotEqual, syGreaterEqual, syLessEqual, syGreater, syLess, syPlus, syMinus, syStar,
  sySlash, syPercent, syAmpersand, syBar, syCaret, syTilde, syExclamation, syAssign,
  syLeftBracket, syRightBracket, syLeftParen, syRightParen, sySemicolon, syComma, syDot,
  syAt, syColon, syHash, syQuestion, syBackslash, syGrave,
};
// clang-format on

// Message numbers, the index into the message table (keep in step with messages.cpp).
enum TMessage : std::int32_t {
  msgOk = 1, msgUnknownError, msgFileNotFound, msgFeatureNotImplemented, msgCommentNotClosed,
  msgStringNotClosed, msgHexExpected, msgCharacterTooLong, msgUnknownCharacter,
  msgConstantOutOfRange, msgEndOfFileExpected, msgIdentifierExpected, msgAssignExpected,
  msgLeftParenExpected, msgRightParenExpected, msgStatementExpected, msgTypeNameExpected,
  msgExpressionError, msgToOrDowntoExpected, msgWhileExpected, msgClassBodyExpected,
  msgMemberExpected, msgRightBracketExpected, msgElseExpected, msgMemberReferenceExpected,
  msgNeverExecuted, msgColonExpected, msgAsmError, msgDeclarationExpected, msgStringExpected,
  msgParentNotDefined, msgUnknownIdentifier, msgNoTypecastArgument, msgObjectTypeExpected,
  msgArrayTypeExpected, msgIntegerTypeExpected, msgClassNotDefined, msgLvalueRequired,
  msgConstantRequired, msgLoopVariableNotInt, msgOperatorNotApplicable, msgTypeMismatch,
  msgNoReturnValue, msgNoOverload, msgHeadingMismatch, msgVirtualMismatch, msgAlreadyDefined,
  msgArgumentNames, msgClassAlreadyDefined, msgUsedForArgument, msgAlreadyUsed, msgInvalidThis,
  msgInvalidSuper, msgInvalidNew, msgInvalidInitList, msgLastOutsideLoop, msgNextOutsideLoop,
  msgOneArgumentOnly, msgSuperNotFound, msgNoConstructor, msgPointerTypeRequired,
  msgCantOpenUnit, msgWrongUnitFormat, msgCantWriteUnit, msgCantImportSystem,
  msgParentNotFound, msgPrivateMember, msgDivisionByZero, msgInternalError,
  msgCantWriteAssembly, msgNestingTooDeep, msgSourceTooLarge, msgOutOfMemory, msgSourceChanged,
};
static_assert(msgInternalError == 69 && msgNestingTooDeep == 71 && msgSourceTooLarge == 72 &&
              msgOutOfMemory == 73 && msgSourceChanged == 74);

// Exact-match lookups in the constant tables: the same numbers as a linear search from entry 0
// with letter case respected; -1 when the text is in no entry (the empty text is entry 0).
std::int32_t ReservedWordNumber(std::string_view text);
std::int32_t SymbolNumber(std::string_view text);
// The text of a reserved word or symbol by number; an empty view outside 1 to 55 (1 to 49).
std::string_view ReservedWordText(std::int32_t number);
std::string_view SymbolText(std::int32_t number);

class TReservedWords : public TStrVector {
 public:
  TReservedWords();
  const char* ClassName() const override { return "TReservedWords"; }
};

class TSymbols : public TStrVector {
 public:
  TSymbols();
  const char* ClassName() const override { return "TSymbols"; }
};

class TErrorMessages : public TStrVector {
 public:
  TErrorMessages();
  const char* ClassName() const override { return "TErrorMessages"; }
};

class TTokenStream final : public TObject {
 public:
  explicit TTokenStream(const TString* fileName);
  ~TTokenStream() override;
  const char* ClassName() const override { return "TTokenStream"; }

  TString* FileName = nullptr;
  std::int32_t CaseSensitive = 0;
  TCompilerStream* Source = nullptr;
  TReservedWords* ReservedWords = nullptr;
  TSymbols* Symbols = nullptr;
  TTree* Identifiers = nullptr;
  TTree* Strings = nullptr;
  TToken* CurrentToken = nullptr;
  TTokenStack* Pushed = nullptr;
  // The text of the last character or string constant or "asm" body; names, reserved
  // words, symbols and numbers leave it as it was.
  TString* Text = nullptr;
  std::int32_t Number = 0;
  std::int32_t StartLine = 0;
  std::int32_t StartPosition = 0;

  TCompilerStream* Open(const TString* fileName);
  // Like Open, with the text read from the stream (from its current position) instead of a
  // file; fileName is only what diagnostics print. The caller keeps the stream.
  TCompilerStream* OpenStream(const TString* fileName, TStream* stream);
  bool IsOpen() const;
  // The next token, or null at the end of the text. The same object every time.
  TToken* NextToken();
  void PushBack(const TToken* token) { Pushed->Push(token); }
  TToken* ReadAsmText();
  void SetCaseSensitive(std::int32_t flag);

  [[noreturn]] void Fatal(std::int32_t message);
  [[noreturn]] void FatalAt(std::int32_t line, std::int32_t column, std::int32_t message);
  void Warning(std::int32_t message);
  void WarningAt(std::int32_t line, std::int32_t column, std::int32_t message);

  // Texts of entries and table items for listings and code generation.
  static std::string_view EntryText(TTokenValue value) {
    const TString* key = TTree::KeyOf(reinterpret_cast<const TTree*>(value));
    return key ? key->View() : std::string_view();
  }

 private:
  // Characters of the last quoted text, zero bytes included (Text cannot hold them).
  std::int32_t QuotedLength = 0;

  void BeginSource(const TString* fileName);
  bool AtEnd() const { return Source == nullptr || Source->AtEnd(); }
  unsigned char Fold(std::int32_t c) const;
  void SetText(const char* text, std::int32_t length);
  void SetToken(std::int32_t kind, TTokenValue value, std::int32_t line, std::int32_t position);

  TToken* NextOtherToken();
  TToken* ReadLineBreaks(const unsigned char* p);
  TToken* TokenAfterBlanks(std::int32_t blanks, const unsigned char* start);
  TToken* PopAfterBlanks(std::int32_t blanks, const unsigned char* start);
  TCompilerStream::TPlace ReadTokenBytes(std::int32_t blanks, std::int32_t length);
  TToken* ScanWord(std::int32_t blanks, const unsigned char* start);
  std::int32_t MatchWord(std::uint64_t key, std::int32_t length) const;
  TToken* ScanSymbol(std::int32_t blanks, const unsigned char* start);
  TToken* ScanDecimal(std::int32_t blanks, const unsigned char* start);

  void SkipSpace();
  void SkipBlanks();
  bool SkipComment();
  void SkipLineComment();
  void SkipBlockComment();
  bool MatchChar(unsigned char c);
  bool MatchText(std::string_view text);
  bool ReadDigits(std::int32_t base, std::int32_t maxCount);
  bool ReadDecimal(std::int32_t maxCount) { return ReadDigits(10, maxCount); }
  bool ReadHex(std::int32_t maxCount) { return ReadDigits(16, maxCount); }
  bool ReadQuoted(unsigned char quote);
  bool ReadPlainQuoted(unsigned char quote);
  std::int32_t ReadEscape();
  bool ScanCharacter();
  bool ScanString();
  bool ScanNumber();

  void WritePosition();
  void WritePositionAt(std::int32_t line, std::int32_t column);
};

// Test and fuzzing hook: when a handler is set, Fatal and FatalAt call it with the message
// number after writing the diagnostic line, in place of ending the process. The handler must
// not return (it throws or jumps out); if it does, the process ends as usual. Returns the
// previous handler; null restores the normal exit.
using TFatalHandler = void (*)(std::int32_t message);
TFatalHandler SetFatalHandler(TFatalHandler handler);

// The text of a message number, or "(null)" outside the table.
std::string_view MessageText(std::int32_t message);
