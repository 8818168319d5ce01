// Decimal: the generator's own integer-to-text routine. It writes the digits straight into
// the caller's buffer (two at a time from a table), so numbers and label names reach the
// output without a temporary text or a per-digit division.
#pragma once

#include <cstdint>
#include <cstring>

namespace Decimal {

// The longest text of a 32-bit value: "-2147483648".
constexpr std::size_t MaxLength = 11;

// "00", "01", ... "99" one after the other.
inline constexpr char Pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline std::size_t DigitCount(std::uint32_t value) {
  std::size_t count = 1;
  while (value >= 10000) {
    value /= 10000;
    count += 4;
  }
  if (value >= 1000) return count + 3;
  if (value >= 100) return count + 2;
  if (value >= 10) return count + 1;
  return count;
}

// Writes the value in decimal (a "-" before a negative one) at `out`, at most MaxLength
// characters and no terminating zero; returns the end of what it wrote.
inline char* Write(char* out, std::int32_t value) {
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  char* end = out + DigitCount(magnitude);
  char* at = end;
  while (magnitude >= 100) {
    at -= 2;
    std::memcpy(at, Pairs + (magnitude % 100) * 2, 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    std::memcpy(at - 2, Pairs + magnitude * 2, 2);
  } else {
    at[-1] = static_cast<char>('0' + magnitude);
  }
  return end;
}

}  // namespace Decimal
