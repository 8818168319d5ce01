// Hashing and the state file of a build directory.
//
// The state file, version 1:
//   v02build-state 1
//   S <length>:<step name> <inputs, 16 hex digits> <number of outputs>
//   O <length>:<file> <hash, 16 hex digits>        (once per output of the step above)
//   ...
//   E <hash of every byte before this line, 16 hex digits>
// Names carry their length, so they may hold any byte (a blank, a line end).
#include "platform/builder/build_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/builder/commands.h"

namespace fs = std::filesystem;

namespace v02build {

namespace {

// Hashes bytes and files, and keeps the step records that tell whether a step must run again.
// StepIsCurrent compares a record with the present input hash and, through TFileHashes, with the
// output files as they are now. TBuildState turns the records into checksummed text and back;
// Parse walks that text with TStateReader and keeps all of it or nothing. Stored files depend on
// the hash function, so a change to it makes them fail their checksum.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

// bits must lie between 1 and 63: at 0 the right shift would be by 64, which is undefined.
std::uint64_t Rotate(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

std::uint64_t Read64(const unsigned char* p) {
  std::uint64_t value;
  // Copying works at any address; reading through a 64-bit pointer would need p to be aligned.
  std::memcpy(&value, p, 8);
  return value;  // little-endian machine (i386 and x86-64 hosts)
}

std::uint32_t Read32(const unsigned char* p) {
  std::uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

std::uint64_t Round(std::uint64_t acc, std::uint64_t input) {
  acc += input * kPrime2;
  acc = Rotate(acc, 31);
  return acc * kPrime1;
}

std::uint64_t MergeRound(std::uint64_t acc, std::uint64_t value) {
  acc ^= Round(0, value);
  return acc * kPrime1 + kPrime4;
}

const char kHeader[] = "v02build-state 1\n";

std::string Hex(std::uint64_t value) {
  static const char kDigits[] = "0123456789abcdef";
  // Filled from the right with leading zeros kept: 255 gives 00000000000000ff. HexValue counts on
  // exactly 16 digits.
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return text;
}

void AppendName(std::string& text, const std::string& name) {
  text += std::to_string(name.size());
  text += ':';
  text += name;
}

// Reads the state file's tokens from a text; every method returns false on a mismatch.
class TStateReader {
 public:
  explicit TStateReader(std::string_view text) : Text(text) {}

  bool Literal(std::string_view word) {
    // A mismatch leaves Position where it was, so Parse can try for another step and then read the
    // closing line from the same place.
    if (Text.substr(Position, word.size()) != word) return false;
    Position += word.size();
    return true;
  }

  bool Number(std::size_t& value, std::size_t limit) {
    std::size_t start = Position;
    value = 0;
    while (Position < Text.size() && Text[Position] >= '0' && Text[Position] <= '9') {
      value = value * 10 + static_cast<std::size_t>(Text[Position++] - '0');
      // Testing after each digit stops a long number before it can overflow, as the limit is the
      // size of the text.
      if (value > limit) return false;
    }
    return Position > start && Position - start <= 12;
  }

  bool HexValue(std::uint64_t& value) {
    if (Text.size() - Position < 16) return false;
    value = 0;
    for (int i = 0; i < 16; ++i) {
      char c = Text[Position++];
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
      value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return true;
  }

  bool Name(std::string& name) {
    std::size_t length = 0;
    // The length is checked against the bytes left, then the name is taken by count, so blanks and
    // line ends in it do not end it.
    if (!Number(length, Text.size()) || !Literal(":") || Text.size() - Position < length) return false;
    name.assign(Text.substr(Position, length));
    Position += length;
    return true;
  }

  std::size_t Where() const { return Position; }
  bool AtEnd() const { return Position == Text.size(); }

 private:
  std::string_view Text;
  std::size_t Position = 0;
};

}  // namespace

std::uint64_t Hash64(const void* data, std::size_t size, std::uint64_t seed) {
  const auto* p = static_cast<const unsigned char*>(data);
  const unsigned char* end = p + size;
  std::uint64_t hash;
  if (size >= 32) {
    std::uint64_t v1 = seed + kPrime1 + kPrime2, v2 = seed + kPrime2, v3 = seed, v4 = seed - kPrime1;
    // The last place where a whole 32-byte block fits. With 79 bytes it is 47, so blocks start at
    // 0 and 32, and the 15 bytes left are taken below as one group of 8, one of 4 and three single
    // bytes.
    const unsigned char* limit = end - 32;
    do {
      v1 = Round(v1, Read64(p));
      v2 = Round(v2, Read64(p + 8));
      v3 = Round(v3, Read64(p + 16));
      v4 = Round(v4, Read64(p + 24));
      p += 32;
    } while (p <= limit);
    hash = Rotate(v1, 1) + Rotate(v2, 7) + Rotate(v3, 12) + Rotate(v4, 18);
    hash = MergeRound(hash, v1);
    hash = MergeRound(hash, v2);
    hash = MergeRound(hash, v3);
    hash = MergeRound(hash, v4);
  } else {
    hash = seed + kPrime5;
  }
  hash += static_cast<std::uint64_t>(size);
  for (; end - p >= 8; p += 8) {
    hash ^= Round(0, Read64(p));
    hash = Rotate(hash, 27) * kPrime1 + kPrime4;
  }
  if (end - p >= 4) {
    hash ^= static_cast<std::uint64_t>(Read32(p)) * kPrime1;
    hash = Rotate(hash, 23) * kPrime2 + kPrime3;
    p += 4;
  }
  for (; p < end; ++p) {
    hash ^= *p * kPrime5;
    hash = Rotate(hash, 11) * kPrime1;
  }
  hash ^= hash >> 33;
  hash *= kPrime2;
  hash ^= hash >> 29;
  hash *= kPrime3;
  hash ^= hash >> 32;
  return hash;
}

TKeyHasher& TKeyHasher::Add(std::string_view text) {
  // The lists "ab", "c" and "a", "bc" become 2:ab1:c and 1:a2:bc; joined bare, both would be abc.
  Bytes += std::to_string(text.size());
  Bytes += ':';
  Bytes += text;
  return *this;
}

TKeyHasher& TKeyHasher::Add(std::uint64_t value) { return Add(Hex(value)); }

bool HashFile(const fs::path& path, std::uint64_t& hash) {
  std::string text;
  if (!ReadText(path, text)) return false;
  hash = Hash64(text);
  return true;
}

bool TFileHashes::Get(const fs::path& path, std::uint64_t& hash) {
  // A known hash is returned without looking at the file, so a file rewritten since needs Rehash
  // or Forget first. The key is the path as spelled: a.o and ./a.o are separate entries.
  auto known = Known.find(path.string());
  if (known != Known.end()) {
    hash = known->second;
    return true;
  }
  return Rehash(path, hash);
}

bool TFileHashes::Rehash(const fs::path& path, std::uint64_t& hash) {
  if (!HashFile(path, hash)) {
    // Without this, a later Get would still return the hash from before the file became
    // unreadable.
    Known.erase(path.string());
    return false;
  }
  Known[path.string()] = hash;
  return true;
}

const TStepRecord* TBuildState::Find(const std::string& step) const {
  auto found = Steps.find(step);
  // The pointer leads into the map and is valid until the step is erased or a state is read again.
  return found == Steps.end() ? nullptr : &found->second;
}

std::string TBuildState::Format() const {
  std::string text = kHeader;
  for (const auto& [name, record] : Steps) {
    text += "S ";
    AppendName(text, name);
    text += ' ' + Hex(record.Inputs) + ' ' + std::to_string(record.Outputs.size()) + '\n';
    for (const auto& [file, hash] : record.Outputs) {
      text += "O ";
      AppendName(text, file);
      text += ' ' + Hex(hash) + '\n';
    }
  }
  // The hash is taken before the line is appended, so it covers the text up to but not including
  // the E.
  text += "E " + Hex(Hash64(text)) + '\n';
  return text;
}

bool TBuildState::Parse(std::string_view text) {
  Steps.clear();
  TStateReader reader(text);
  bool ok = reader.Literal(kHeader);
  while (ok && reader.Literal("S ")) {
    std::string name;
    TStepRecord record;
    std::size_t count = 0;
    ok = reader.Name(name) && reader.Literal(" ") && reader.HexValue(record.Inputs) && reader.Literal(" ") &&
         reader.Number(count, text.size()) && reader.Literal("\n");
    for (std::size_t i = 0; ok && i < count; ++i) {
      std::string file;
      std::uint64_t hash = 0;
      ok = reader.Literal("O ") && reader.Name(file) && reader.Literal(" ") && reader.HexValue(hash) &&
           reader.Literal("\n");
      record.Outputs.emplace_back(std::move(file), hash);
    }
    // A record is stored only when all its output lines were read; the first fault ends both
    // loops.
    if (ok) Steps[name] = std::move(record);
  }
  // The reader now stands at the start of the closing line, so this is the number of bytes the
  // checksum covers.
  std::size_t body = reader.Where();
  std::uint64_t sum = 0;
  ok = ok && reader.Literal("E ") && reader.HexValue(sum) && reader.Literal("\n") && reader.AtEnd() &&
       sum == Hash64(text.substr(0, body));
  if (!ok) Steps.clear();
  return ok;
}

bool TBuildState::Load(const fs::path& path) {
  std::string text;
  if (!ReadText(path, text)) {
    Steps.clear();
    return false;
  }
  return Parse(text);
}

bool TBuildState::Save(const fs::path& path) const {
  fs::path temporary = path;
  // The temporary file lies beside the target, so the rename stays within one directory; the
  // process id keeps builds running at once from sharing it.
  temporary += ".tmp" + std::to_string(getpid());
  std::string text = Format();
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    // An interrupted write is tried again, and a partial one goes on from done.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  // close comes first in the test so that the descriptor is released even after a short write.
  bool ok = close(fd) == 0 && done == text.size();
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

bool StepIsCurrent(const TStepRecord* record, std::uint64_t inputs, TFileHashes& files) {
  // No record means the step has to run. A record without outputs is judged by its inputs alone,
  // and an output that cannot be read counts as changed.
  if (record == nullptr || record->Inputs != inputs) return false;
  for (const auto& [file, hash] : record->Outputs) {
    std::uint64_t now = 0;
    if (!files.Get(file, now) || now != hash) return false;
  }
  return true;
}

}  // namespace v02build
