// TString: the growable byte string, its text record in compiled unit files, and the
// file-name utilities over it. Capacity only grows, by doubling from 32; a buffer holds
// Capacity + 2 bytes and the text is always followed by a zero byte.
#include "support/tstring.h"

#include <cstring>
#include <limits>

#include "support/services.h"
#include "support/streams.h"

namespace {

constexpr std::int32_t InitialCapacity = 32;
// Leaves room for the two extra bytes of a buffer: 2147483645 + 2 is still the largest 32-bit
// value.
constexpr std::int32_t MaximumCapacity = std::numeric_limits<std::int32_t>::max() - 2;

// The current capacity doubled until it is at least n (never beyond the largest buffer).
std::int32_t DoubledCapacity(std::int32_t capacity, std::int64_t n) {
  // Doubling runs in 64 bits, so passing 2^31 cannot overflow before the result is clamped.
  // Capacity 32 with n 100 goes 64, 128 and returns 128; an n that already fits returns the
  // capacity unchanged, which makes the following Reserve or Grow do nothing.
  std::int64_t result = capacity > 0 ? capacity : InitialCapacity;
  while (result < n) result *= 2;
  return result > MaximumCapacity ? MaximumCapacity : static_cast<std::int32_t>(result);
}

// Number of characters of text before its zero byte, at most n.
std::int32_t BoundedLength(const char* text, std::int32_t n) {
  if (text == nullptr || n <= 0) return 0;
  // The search ends at the first zero byte, so n is only an upper limit: for "ab", a zero and "cd"
  // with n 5 the result is 2.
  const void* zero = std::memchr(text, 0, static_cast<std::size_t>(n));
  return zero ? static_cast<std::int32_t>(static_cast<const char*>(zero) - text) : n;
}

std::int32_t TextLength(const char* text) {
  return text ? static_cast<std::int32_t>(std::strlen(text)) : 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ' '; }

// An extension is at most maxLength characters after the last dot, the dot not first.
bool HasExtension(const TString* s, std::int32_t maxLength) {
  // LastDot gives -1 for a null string or no dot, so the test on dot also keeps the null from
  // being dereferenced. With maxLength 3, "unit.pas" passes (8 - 4 - 1 = 3), while "a.html" and
  // ".rc" do not.
  std::int32_t dot = LastDot(s);
  return dot > 0 && s->Length - dot - 1 <= maxLength;
}

}  // namespace

// The other constructors that copy text delegate here first, so Assign starts from an allocated,
// zeroed buffer.
TString::TString() { Reserve(InitialCapacity); }

TString::TString(const char* text) : TString() { Assign(text); }

TString::TString(std::string_view text) : TString() { Assign(text); }

TString::TString(const char* text, std::int32_t count) : TString() { Assign(text, count); }

// A zero character gives an empty string, because Assign stops at the first zero byte.
TString::TString(char c) : TString() { Assign(&c, 1); }

TString::TString(const TString& other) : TObject(other), Data(nullptr), Length(0), Capacity(0) {
  Reserve(InitialCapacity);
  Assign(&other);
}

TString& TString::operator=(const TString& other) {
  if (this != &other) Assign(&other);
  return *this;
}

TString::~TString() { delete[] Data; }

// Makes room without keeping the text: a new buffer starts zeroed with Length 0, but when the
// capacity suffices both text and Length stay as they were. Callers therefore set Length and the
// closing zero themselves. Use Grow where the text must survive.
void TString::Reserve(std::int32_t n) {
  if (Data != nullptr && Capacity >= n) return;
  if (n < 0) n = 0;
  char* buffer = new char[static_cast<std::size_t>(n) + 2]();
  delete[] Data;
  Data = buffer;
  Capacity = n;
  Length = 0;
}

void TString::Grow(std::int32_t n) {
  if (Data != nullptr && Capacity >= n) return;
  if (n < 0) n = 0;
  char* buffer = new char[static_cast<std::size_t>(n) + 2]();
  // Only Length bytes are copied; the closing zero comes from the new buffer being zeroed.
  if (Data != nullptr) std::memcpy(buffer, Data, static_cast<std::size_t>(Length));
  delete[] Data;
  Data = buffer;
  Capacity = n;
}

void TString::Assign(const char* text, std::int32_t n) {
  std::int32_t count = BoundedLength(text, n);
  // Text inside this string must not reach Reserve, which could free it. No growth is needed here,
  // since the zero at Data[Length] keeps count within the current Length.
  if (text != nullptr && text >= Data && text <= Data + Length) {
    // The text is part of this string: move it down within the buffer.
    std::memmove(Data, text, static_cast<std::size_t>(count));
  } else {
    Reserve(DoubledCapacity(Capacity, count));
    if (count > 0) std::memcpy(Data, text, static_cast<std::size_t>(count));
  }
  Length = count;
  Data[Length] = 0;
}

void TString::Assign(const char* text) { Assign(text, TextLength(text)); }

void TString::Assign(std::string_view text) {
  std::int64_t n = static_cast<std::int64_t>(text.size());
  Assign(text.data(), n > MaximumCapacity ? MaximumCapacity : static_cast<std::int32_t>(n));
}

void TString::Assign(const TString* other) {
  if (other == nullptr) {
    Assign(nullptr, 0);
  } else {
    Assign(other->Data, other->Length);
  }
}

// A count past the end is cut by the closing zero: "module" from 3 with count 10 gives "ule".
void TString::AssignPart(const char* text, std::int32_t start, std::int32_t count) {
  std::int32_t length = TextLength(text);
  if (start >= 0 && start < length) {
    Assign(text + start, count);
  } else {
    Assign(nullptr, 0);
  }
}

void TString::CopyPart(const TString* other, std::int32_t start, std::int32_t count) {
  if (other == nullptr || start < 0 || start >= other->Length) {
    Assign(nullptr, 0);
    return;
  }
  // At least 1, as start was checked above. With Length 10, start 7 and count 5, three characters
  // are copied.
  std::int32_t rest = other->Length - start;
  Assign(other->Data + start, count < rest ? count : rest);
}

// The buffer must hold Length + 1 bytes; the closing zero is copied but not counted in the result.
std::int32_t TString::CopyTo(char* buffer) const {
  std::memcpy(buffer, Data, static_cast<std::size_t>(Length) + 1);
  return Length;
}

std::int32_t TString::CharAt(std::int32_t i) const {
  // The unsigned cast returns bytes above 127 as 128 to 255, never as negative numbers.
  return i >= 0 && i < Length ? static_cast<unsigned char>(Data[i]) : 0;
}

void TString::AppendChar(char c) {
  if (c == 0) return;
  if (Capacity < Length + 1) Grow(DoubledCapacity(Capacity, std::int64_t{Length} + 1));
  Data[Length++] = c;
  Data[Length] = 0;
}

std::int32_t TString::Append(const char* text, std::int32_t n) {
  std::int32_t count = BoundedLength(text, n);
  // Cuts the text to the room left below the largest capacity, which also keeps Length + count
  // from overflowing below.
  if (count > MaximumCapacity - Length) count = MaximumCapacity - Length;
  if (count == 0) return Length;
  if (Capacity < Length + count) {
    // The text may be part of this string: keep its offset across the new buffer.
    bool inside = text >= Data && text <= Data + Length;
    // Grow frees the old buffer, so a pointer into it would dangle when a string is appended to
    // itself.
    std::ptrdiff_t offset = text - Data;
    Grow(DoubledCapacity(Capacity, std::int64_t{Length} + count));
    if (inside) text = Data + offset;
  }
  std::memmove(Data + Length, text, static_cast<std::size_t>(count));
  Length += count;
  Data[Length] = 0;
  return Length;
}

std::int32_t TString::Append(const char* text) { return Append(text, TextLength(text)); }

std::int32_t TString::Append(std::string_view text) {
  std::int64_t n = static_cast<std::int64_t>(text.size());
  return Append(text.data(), n > MaximumCapacity ? MaximumCapacity : static_cast<std::int32_t>(n));
}

std::int32_t TString::Append(const TString* other) {
  return other ? Append(other->Data, other->Length) : Length;
}

std::int32_t TString::InsertChar(char c, std::int32_t p) {
  if (c == 0 || p < 0 || p > Length) return Length;
  if (Capacity < Length + 1) Grow(DoubledCapacity(Capacity, std::int64_t{Length} + 1));
  // Moves the tail without its closing zero, which is written again below. Position Length is
  // allowed and moves nothing.
  std::memmove(Data + p + 1, Data + p, static_cast<std::size_t>(Length - p));
  Data[p] = c;
  ++Length;
  Data[Length] = 0;
  return Length;
}

std::int32_t TString::Delete(std::int32_t p, std::int32_t n) {
  if (p < 0 || p >= Length || n <= 0) return Length;
  // Clips n to the end, so callers may pass the whole Length to mean "the rest": Length 8, p 4, n
  // 8 removes 4. Capacity is kept.
  std::int32_t count = n < Length - p ? n : Length - p;
  std::memmove(Data + p, Data + p + count, static_cast<std::size_t>(Length - p - count));
  Length -= count;
  Data[Length] = 0;
  return Length;
}

std::int32_t TString::DeleteChar(std::int32_t p) { return Delete(p, 1); }

std::int32_t TString::Compare(const char* text, std::int32_t caseSensitive) const {
  // Null compares as an empty text.
  if (text == nullptr) return Length != 0 ? 1 : 0;
  return CompareText(Data, text, caseSensitive);
}

std::int32_t TString::Compare(const TString* other, std::int32_t caseSensitive) const {
  return Compare(other ? other->Data : nullptr, caseSensitive);
}

void TString::TrimLeft() {
  std::int32_t n = 0;
  while (n < Length && IsBlank(Data[n])) ++n;
  // One call moves the remaining text once, however many blanks lead it; n 0 changes nothing.
  Delete(0, n);
}

void TString::TrimRight() {
  while (Length > 0 && IsBlank(Data[Length - 1])) --Length;
  Data[Length] = 0;
}

void TString::Trim() {
  TrimRight();
  TrimLeft();
}

void TString::LowerCase() {
  for (std::int32_t i = 0; i < Length; ++i) {
    Data[i] = static_cast<char>(LowerChar(static_cast<unsigned char>(Data[i])));
  }
}

void TString::Print() const { Console::Write(View()); }

void TString::PrintLine() const { Console::WriteLine(View()); }

std::int32_t TString::Write(TStream* stream) const {
  if (stream == nullptr) return 0;
  stream->WriteInt32(static_cast<std::int32_t>(TagString));
  stream->WriteInt32(Length);
  // An empty string is stored as tag and length alone.
  if (Length > 0) stream->Write(Data, Length);
  return stream->Status == 0 ? 1 : 0;
}

// The stored length must fit in what the stream still holds; otherwise, and on a wrong tag
// or a short read, the stream goes back to where the record began and the result is 0.
std::int32_t TString::Read(TStream* stream) {
  if (stream == nullptr) return 0;
  std::int32_t start = stream->GetPosition();
  if (!stream->ExpectInt32(static_cast<std::int32_t>(TagString))) return 0;
  std::int32_t before = stream->GetPosition();
  std::int32_t length = stream->ReadInt32();
  std::int32_t rest = stream->GetSize() - stream->GetPosition();
  // A failed ReadInt32 cannot be told from its value, so the position must have moved by exactly
  // 4. Checking length before Reserve keeps a corrupt record from causing a huge allocation.
  if (stream->GetPosition() != before + 4 || length < 0 || length > rest) {
    stream->SetPosition(start);
    return 0;
  }
  Reserve(DoubledCapacity(Capacity, length));
  std::int32_t got = length > 0 ? stream->Read(Data, length) : 0;
  if (got != length) {
    // Reserve and the partial read may have overwritten the old text, so the string is left empty.
    // The earlier failures leave it untouched.
    Length = 0;
    Data[0] = 0;
    stream->SetPosition(start);
    return 0;
  }
  Length = length;
  Data[Length] = 0;
  return 1;
}

std::int32_t TString::WriteText(TStream* stream) const {
  if (stream == nullptr || Data == nullptr) return 0;
  if (Length == 0) return 0;
  return stream->Write(Data, Length);
}

std::int32_t TString::WriteLine(TStream* stream) const {
  if (stream == nullptr || Data == nullptr) return 0;
  // The line end is attempted even when this write fails; either failure makes the result -1.
  std::int32_t written = Length > 0 ? stream->Write(Data, Length) : 0;
  std::int32_t end = stream->Write("\r\n", 2);
  return written < 0 || end < 0 ? -1 : written + end;
}

void Print(const TString* s) {
  if (s != nullptr) s->Print();
}

void PrintLine(const TString* s) {
  if (s != nullptr) {
    s->PrintLine();
  } else {
    Console::WriteLine("(null)");
  }
}

std::int32_t LastDot(const TString* s) {
  if (s == nullptr) return -1;
  for (std::int32_t i = s->Length - 1; i >= 0; --i) {
    if (s->Data[i] == '.') return i;
  }
  return -1;
}

std::int32_t RemoveExtension(TString* s, std::int32_t maxLength) {
  if (s == nullptr) return 0;
  // Passing the whole Length removes everything from the dot on: "unit.pas" becomes "unit".
  if (HasExtension(s, maxLength)) s->Delete(LastDot(s), s->Length);
  return s->Length;
}

std::int32_t DefaultExtension(TString* s, const char* extension, std::int32_t maxLength) {
  if (s == nullptr) return 0;
  // A longer ending does not count as an extension: with maxLength 3, "a.html" and "pas" give
  // "a.html.pas". The extension is passed without its dot.
  if (!HasExtension(s, maxLength)) {
    s->AppendChar('.');
    s->Append(extension);
  }
  return s->Length;
}

std::int32_t ChangeExtension(TString* s, const char* extension, std::int32_t maxLength) {
  if (s == nullptr) return 0;
  RemoveExtension(s, maxLength);
  s->AppendChar('.');
  return s->Append(extension);
}

void ExtractPath(TString* s) {
  if (s == nullptr) return;
  std::int32_t n = s->Length;
  while (n > 0 && !IsSeparator(s->Data[n - 1])) --n;
  // The last separator stays: "src/a.pas" gives "src/", and a name without any separator becomes
  // empty.
  s->Delete(n, s->Length);
}

void ExtractName(TString* s) {
  if (s == nullptr) return;
  std::int32_t n = s->Length;
  while (n > 0 && !IsSeparator(s->Data[n - 1])) --n;
  // The complement of ExtractPath: "src/a.pas" gives "a.pas", and text ending in a separator
  // becomes empty. A space also separates, so "my file.pas" gives "file.pas".
  s->Delete(0, n);
}
