// TList and TCommandLine: the word list and the splitting of a command line into words.
#include "driver/command_line.h"

#include "support/services.h"

// ---------------------------------------------------------------------------------------
// TList

TList::TList(const TString* text) : Item(new TString()) {
  Item->Assign(text);
  Elements.push_back(this);
}

// Releases the rest of the list one element at a time, never one stack frame per element.
TList::~TList() {
  TList* element = Next;
  Next = nullptr;
  while (element != nullptr) {
    TList* following = element->Next;
    element->Next = nullptr;
    delete element;
    element = following;
  }
  delete Item;
}

std::int32_t TList::Add(const TString* text) {
  if (!AllowDuplicates) {
    for (std::size_t i = 0; i < Elements.size(); ++i) {
      if (Elements[i]->Item->Compare(text, CaseSensitive) == 0) {
        return static_cast<std::int32_t>(i);
      }
    }
  }
  auto* element = new TList(text);
  element->Elements.clear();
  element->AllowDuplicates = AllowDuplicates;
  element->CaseSensitive = CaseSensitive;
  Elements.back()->Next = element;
  Elements.push_back(element);
  return static_cast<std::int32_t>(Elements.size() - 1);
}

TString* TList::ItemAt(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= Elements.size()) return nullptr;
  return Elements[static_cast<std::size_t>(index)]->Item;
}

// ---------------------------------------------------------------------------------------
// TCommandLine

TCommandLine::TCommandLine(int argc, const char* const* argv)
    : ProgramFile(new TString(ProgramPath())) {
  TString word;
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
    if (i > 0) AppendChar(' ');
    Append(argv[i]);
    word.Assign(argv[i]);
    AddWord(&word);
  }
}

TCommandLine::TCommandLine(std::string_view text)
    : TString(text), ProgramFile(new TString(ProgramPath())) {
  TString word;
  for (std::int32_t p = FirstWord(&word); p != 0; p = NextWord(&word, p)) AddWord(&word);
}

TCommandLine::~TCommandLine() {
  delete Words;
  delete ProgramFile;
}

void TCommandLine::AddWord(const TString* word) {
  if (Words == nullptr) {
    Words = new TList(word);
  } else {
    Words->Add(word);
    ++ArgumentCount;
  }
}

// A word is bare (ended by a blank, or before a quote or tab that starts the next word) or
// quoted by ' or " (ended by the same quote, which is consumed; an unclosed quote runs to
// the end of the text).
std::int32_t TCommandLine::NextWord(TString* word, std::int32_t p) const {
  word->Assign(nullptr, 0);
  if (p < 0 || p >= Length) return 0;
  while (p < Length && (Data[p] == ' ' || Data[p] == '\t')) ++p;
  if (p >= Length) return 0;
  char close = ' ';
  bool quoted = Data[p] == '\'' || Data[p] == '"';
  if (quoted) close = Data[p];
  std::int32_t start = quoted ? p + 1 : p;
  std::int32_t end = start;
  if (!quoted) ++end;
  while (end < Length && Data[end] != close) {
    if (!quoted && (Data[end] == '\'' || Data[end] == '"' || Data[end] == '\t')) break;
    ++end;
  }
  word->Assign(Data + start, end - start);
  if (end >= Length) return Length;
  return Data[end] == close ? end + 1 : end;
}

TString* TCommandLine::Word(std::int32_t index) const {
  return Words != nullptr ? Words->ItemAt(index) : nullptr;
}
