// TString: the growable byte string that holds every name, file name, label and line of
// output. Capacity grows by doubling from 32; the text is always followed by a zero byte.
// Also the text record of compiled unit files (Write/Read).
#pragma once

#include <cstdint>
#include <string_view>

#include "support/object.h"

class TStream;

class TString : public TObject {
 public:
  TString();
  explicit TString(const char* text);
  explicit TString(std::string_view text);
  TString(const char* text, std::int32_t count);
  explicit TString(char c);
  TString(const TString& other);
  // A string over `length` bytes at `text` that are followed by two zero bytes and kept by
  // the caller (in an arena): such a string is never changed, and its destructor never runs.
  struct TKeptText {};
  TString(char* text, std::int32_t length, TKeptText) : Data(text), Length(length), Capacity(length) {}
  TString& operator=(const TString& other);
  ~TString() override;
  const char* ClassName() const override { return "TString"; }

  // Owned: the characters, Data[Length] is 0. Capacity + 1 bytes at least.
  char* Data = nullptr;
  std::int32_t Length = 0;
  std::int32_t Capacity = 0;

  std::string_view View() const { return {Data, static_cast<std::size_t>(Length)}; }

  void Reserve(std::int32_t n);
  void Grow(std::int32_t n);
  void Assign(const char* text, std::int32_t n);
  void Assign(const char* text);
  void Assign(std::string_view text);
  void Assign(const TString* other);
  void AssignPart(const char* text, std::int32_t start, std::int32_t count);
  void CopyPart(const TString* other, std::int32_t start, std::int32_t count);
  std::int32_t CopyTo(char* buffer) const;
  std::int32_t CharAt(std::int32_t i) const;
  void AppendChar(char c);
  std::int32_t Append(const char* text, std::int32_t n);
  std::int32_t Append(const char* text);
  std::int32_t Append(std::string_view text);
  std::int32_t Append(const TString* other);
  std::int32_t InsertChar(char c, std::int32_t p);
  std::int32_t Delete(std::int32_t p, std::int32_t n);
  std::int32_t DeleteChar(std::int32_t p);
  std::int32_t Compare(const char* text, std::int32_t caseSensitive) const;
  std::int32_t Compare(const TString* other, std::int32_t caseSensitive) const;
  void TrimLeft();
  void TrimRight();
  void Trim();
  void LowerCase();
  void Print() const;
  void PrintLine() const;

  // The text record: tag, length, characters. Read bounds the stored length by what the
  // stream still holds and returns 0 (stream left where it was) on a wrong tag or short data.
  std::int32_t Write(TStream* stream) const;
  std::int32_t Read(TStream* stream);
  std::int32_t WriteText(TStream* stream) const;
  std::int32_t WriteLine(TStream* stream) const;
};

// File-name utilities over a TString (null operands are accepted and do nothing).
// An extension is at most maxLength characters after the last dot, the dot not first.
void Print(const TString* s);
void PrintLine(const TString* s);
std::int32_t LastDot(const TString* s);
std::int32_t RemoveExtension(TString* s, std::int32_t maxLength = 3);
std::int32_t DefaultExtension(TString* s, const char* extension, std::int32_t maxLength = 3);
std::int32_t ChangeExtension(TString* s, const char* extension, std::int32_t maxLength = 3);
void ExtractPath(TString* s);
void ExtractName(TString* s);
