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

// Reserved words by number, counted from 1 (keep in step with the table in token_stream.cpp).
enum TReservedWord : std::int32_t {
  rwArgs = 1, rwAsm, rwCase, rwCdecl, rwChar, rwClass, rwConst, rwCreate, rwDel, rwDestroy,
  rwDownto, rwDo, rwEach, rwElse, rwElsif, rwEmit, rwExcept, rwExtern, rwFinal, rwFloat,
  rwFor, rwIf, rwImport, rwIn, rwInit, rwInline, rwInt, rwInter, rwLast, rwName,
  rwNew, rwNext, rwNull, rwOther, rwPascal, rwPragma, rwPrivate, rwProc, rwProtect, rwPublic,
  rwRegister, rwRet, rwRule, rwSizeof, rwStdcall, rwStr, rwSuper, rwThis, rwTo, rwUnless,
  rwUntil, rwVar, rwVirtual, rwWhen, rwWhile,
};

// Symbols by number, counted from 1.
enum TSymbol : std::int32_t {
  syShlAssign = 1, syShrAssign, syAndAssign, syOrAssign, syAddAssign, sySubAssign,
  syMulAssign, syDivAssign, syModAssign, syBitAndAssign, syBitOrAssign, syXorAssign,
  syIncrement, syDecrement, syLogicalAnd, syLogicalOr, syShl, syShr, syRange, syEqual,
  syNotEqual, syGreaterEqual, syLessEqual, syGreater, syLess, syPlus, syMinus, syStar,
  sySlash, syPercent, syAmpersand, syBar, syCaret, syTilde, syExclamation, syAssign,
  syLeftBracket, syRightBracket, syLeftParen, syRightParen, sySemicolon, syComma, syDot,
  syAt, syColon, syHash, syQuestion, syBackslash, syGrave,
};

// Message numbers that later code names explicitly; the full table is in messages.cpp.
enum TMessage : std::int32_t {
  msgFileNotFound = 3,
  msgCantWriteAssembly = 70,
  msgNestingTooDeep = 71,
};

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

class TTokenStream : public TObject {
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
  TString* Text = nullptr;
  std::int32_t Number = 0;
  std::int32_t StartLine = 0;
  std::int32_t StartPosition = 0;

  TCompilerStream* Open(const TString* fileName);
  bool IsOpen() const;
  // The next token, or null at the end of the text. The same object every time.
  TToken* NextToken();
  void PushBack(const TToken* token);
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
};

// The text of a message number, or "(null)" outside the table.
std::string_view MessageText(std::int32_t message);
