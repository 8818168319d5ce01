// TCommandLine: the words of the process command line, the program word first, and the
// path of the running program. Words the system hands over already split (argv) are taken
// as they are; a command line given as one text is split by the quoting rules of NextWord.
// TList is the word list: a singly linked list whose list object is its first element.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "support/object.h"
#include "support/tstring.h"

class TList : public TObject {
 public:
  explicit TList(const TString* text);
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  ~TList() override;
  const char* ClassName() const override { return "TList"; }

  // Owned: this element's value.
  TString* Item = nullptr;
  // Owned: the next element, or null.
  TList* Next = nullptr;
  std::int32_t AllowDuplicates = 1;
  std::int32_t CaseSensitive = 1;

  // Appends a copy of the text and returns its index (the list object is index 0); with
  // AllowDuplicates 0 an equal item's index is returned instead.
  std::int32_t Add(const TString* text);
  // The stored value at the index (not a copy), or null past the end.
  TString* ItemAt(std::int32_t index) const;

 private:
  // Only in the list object: every element in order (itself first), borrowed, so that
  // appending and indexing take constant time.
  std::vector<TList*> Elements;
};

class TCommandLine : public TString {
 public:
  // The words as the system hands them over: argv[0] is the program word.
  TCommandLine(int argc, const char* const* argv);
  // A command line as one text, split into words by NextWord.
  explicit TCommandLine(std::string_view text);
  TCommandLine(const TCommandLine&) = delete;
  TCommandLine& operator=(const TCommandLine&) = delete;
  ~TCommandLine() override;
  const char* ClassName() const override { return "TCommandLine"; }

  // Number of words after the program word.
  std::int32_t ArgumentCount = 0;
  // Owned: path of the running program file.
  TString* ProgramFile = nullptr;
  // Owned: every word in order, the program word at index 0; null when there is none.
  TList* Words = nullptr;

  // Reads into word the word that begins at or after position p; returns the position the
  // next search starts from, or 0 when no word is left.
  std::int32_t NextWord(TString* word, std::int32_t p) const;
  std::int32_t FirstWord(TString* word) const { return NextWord(word, 0); }
  // The stored word at the index (0 is the program word), or null.
  TString* Word(std::int32_t index) const;

 private:
  void AddWord(const TString* word);
};
