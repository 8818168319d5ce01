// Text routines, number conversion and the buffered console. The console collects standard
// output in one buffer and hands it to the system when the buffer fills, on Flush, before
// ExitWith ends the process and when the process ends normally. The translator has one
// thread, so the buffer takes no lock.
#include "support/services.h"

#include <cstring>

namespace {

// Three-way result of comparing two bytes, lowered first when case is ignored.
inline std::int32_t CompareBytes(unsigned char a, unsigned char b, std::int32_t caseSensitive) {
  // Only A to Z are lowered, which also moves letters against the signs between the two cases: 'A'
  // (65) sorts before '_' (95) with case, but after it without, as 97.
  if (!caseSensitive) {
    a = LowerChar(a);
    b = LowerChar(b);
  }
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The standard-output buffer. Its destructor flushes what is left when the process ends
// normally.
class TConsoleBuffer {
 public:
  static constexpr std::size_t Capacity = 1 << 16;
  ~TConsoleBuffer() { Flush(); }

  void Put(const char* text, std::size_t n) {
    if (Muted) return;
    // Text as large as the whole buffer skips it. The flush comes first so that earlier output
    // stays ahead of it.
    if (n >= Capacity) {
      Flush();
      WriteAll(text, n);
      return;
    }
    // n is below Capacity here, so the text fits once the buffer is empty: with Used 65000 and n
    // 1000 the sum passes 65536, the 65000 bytes go out and the text lands at 0.
    if (Used + n > Capacity) Flush();
    std::memcpy(Bytes + Used, text, n);
    Used += n;
  }

  // While set, Put drops what it is given.
  bool Muted = false;

  void Flush() {
    if (Used == 0) return;
    WriteAll(Bytes, Used);
    // Reset even when WriteAll gave up: output the system refuses is dropped, not tried again, so
    // a failed write cannot leave the buffer full.
    Used = 0;
  }

 private:
  static void WriteAll(const char* text, std::size_t n) {
    while (n > 0) {
      // WriteBytes takes a signed 32-bit count, so longer text goes out in pieces of at most 1
      // GiB. A short write goes on from where it stopped; 0 or less ends the loop.
      std::int32_t chunk = n > 0x40000000u ? 0x40000000 : static_cast<std::int32_t>(n);
      std::int32_t written = WriteBytes(StandardOutput(), text, chunk);
      if (written <= 0) return;
      text += written;
      n -= static_cast<std::size_t>(written);
    }
  }

  char Bytes[Capacity];
  std::size_t Used = 0;
};

// Built on first use, so a write from another static object's constructor already finds the buffer
// ready.
TConsoleBuffer& Buffer() {
  static TConsoleBuffer buffer;
  return buffer;
}

}  // namespace

std::int32_t CompareText(const char* a, const char* b, std::int32_t caseSensitive) {
  if (a == nullptr) return b == nullptr ? 0 : -1;
  if (b == nullptr) return 1;
  for (std::size_t i = 0;; ++i) {
    auto ca = static_cast<unsigned char>(a[i]);
    auto cb = static_cast<unsigned char>(b[i]);
    std::int32_t order = CompareBytes(ca, cb, caseSensitive);
    // Equal bytes with ca zero mean both texts ended. The end of a shorter text is itself a
    // smaller byte, so "ab" against "abc" gives -1 without a length test.
    if (order != 0 || ca == 0) return order;
  }
}

std::int32_t CompareText(std::string_view a, std::string_view b, std::int32_t caseSensitive) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::int32_t order = CompareBytes(static_cast<unsigned char>(a[i]),
                                      static_cast<unsigned char>(b[i]), caseSensitive);
    if (order != 0) return order;
  }
  // One text is a prefix of the other here, so the length decides.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::int32_t CopyText(char* destination, const char* text) {
  if (text == nullptr) return 0;
  std::size_t n = std::strlen(text);
  // The terminator is copied too but not counted in the result, so the destination needs one byte
  // more than is returned.
  std::memcpy(destination, text, n + 1);
  return static_cast<std::int32_t>(n);
}

std::int32_t CopyTextMax(char* destination, const char* text, std::int32_t n) {
  if (text == nullptr || n <= 0) return 0;
  std::int32_t i = 0;
  while (i < n && text[i] != 0) {
    destination[i] = text[i];
    ++i;
  }
  // The destination needs n + 1 bytes: "hello" with n 3 stores "hel" and a zero at index 3, and
  // returns 3. A null text or an n of 0 or less leaves the destination untouched.
  destination[i] = 0;
  return i;
}

std::int32_t IndexOfChar(unsigned char c, const char* text) {
  if (text == nullptr) return -1;
  for (std::int32_t i = 0; text[i] != 0; ++i) {
    if (static_cast<unsigned char>(text[i]) == c) return i;
  }
  return -1;
}

std::string_view IntToText(std::int32_t value) {
  static char buffer[16];
  char* end = buffer + sizeof buffer;
  char* p = end;
  // Negating as unsigned keeps the lowest value defined: -2147483648 gives 2147483648. With its
  // sign that is 11 characters, within the 16 of the buffer.
  std::uint32_t magnitude =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  return {p, static_cast<std::size_t>(end - p)};
}

namespace Console {

void Write(std::string_view text) { Buffer().Put(text.data(), text.size()); }

void Write(const char* text) {
  if (text == nullptr) text = "(null)";
  Buffer().Put(text, std::strlen(text));
}

void WriteChar(unsigned char c) {
  if (c == 0) return;
  char byte = static_cast<char>(c);
  Buffer().Put(&byte, 1);
}

void WriteNewLine() { Buffer().Put("\r\n", 2); }

void WriteLine(std::string_view text) {
  Write(text);
  WriteNewLine();
}

void WriteInt(std::int32_t value) { Write(IntToText(value)); }

void WriteIntLine(std::int32_t value) {
  WriteInt(value);
  WriteNewLine();
}

void WriteHex(std::uint32_t value) {
  // A 32-bit value has at most 8 hexadecimal digits. They are filled in from the right, so 0x1A3
  // stores 3, A, 1 and reads "1A3".
  char digits[8];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = "0123456789ABCDEF"[value & 15u];
    value >>= 4;
  } while (value != 0);
  Write(std::string_view(p, static_cast<std::size_t>(end - p)));
}

void Flush() { Buffer().Flush(); }

void SetMuted(bool muted) { Buffer().Muted = muted; }

}  // namespace Console

// ---------------------------------------------------------------------------------------
// The cleanup that ExitWith runs

namespace {

struct TExitCleanup {
  void (*Work)(void*) = nullptr;
  void* Argument = nullptr;
};

TExitCleanup ExitCleanup;

}  // namespace

void SetExitCleanup(void (*work)(void*), void* argument) {
  ExitCleanup = TExitCleanup{work, work ? argument : nullptr};
}

void RunExitCleanup() {
  if (ExitCleanup.Work) ExitCleanup.Work(ExitCleanup.Argument);
}

TExitCleanupScope::TExitCleanupScope(void (*work)(void*), void* argument)
    : Work(work), Argument(argument), PreviousWork(ExitCleanup.Work),
      PreviousArgument(ExitCleanup.Argument) {
  // The previous pair was saved by the initialisers above, before this call replaces it. The
  // scope's own address is registered, so scopes must end in the reverse order of their start.
  SetExitCleanup(Run, this);
}

TExitCleanupScope::~TExitCleanupScope() { SetExitCleanup(PreviousWork, PreviousArgument); }

void TExitCleanupScope::Run(void* self) {
  auto* scope = static_cast<TExitCleanupScope*>(self);
  // When the previous work is the Run of an outer scope, this call chain walks from the innermost
  // scope outwards.
  if (scope->Work) scope->Work(scope->Argument);
  if (scope->PreviousWork) scope->PreviousWork(scope->PreviousArgument);
}
