// What a build remembers between runs, kept in the build directory: for every step (the
// translation of a unit, the bridging and assembling of a module, the link) a hash of
// everything that went into it and the hashes of the files it wrote. A step is current when
// its inputs hash the same as last time and its outputs still hold the bytes it wrote; change
// is judged by content only, never by time stamps.
//
// The state file is text that ends in a checksum of all that comes before it. A file that is
// missing, truncated, of another version or damaged in any way reads as an empty state, so
// that everything is built again; it is written under a temporary name and renamed, so a build
// that is stopped midway leaves the previous state in place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace v02build {

// A 64-bit hash of bytes (the XXH64 function, written out here).
std::uint64_t Hash64(const void* data, std::size_t size, std::uint64_t seed = 0);
inline std::uint64_t Hash64(std::string_view text) { return Hash64(text.data(), text.size()); }

// Builds the hash of a list of values: each value goes in with its length, so that no two
// different lists give the same byte sequence.
class TKeyHasher {
 public:
  TKeyHasher& Add(std::string_view text);
  TKeyHasher& Add(std::uint64_t value);
  std::uint64_t Finish() const { return Hash64(Bytes); }

 private:
  std::string Bytes;
};

// The hash of a file's content; false when it cannot be read.
bool HashFile(const std::filesystem::path& path, std::uint64_t& hash);

// Hashes of files read during one build, so that a file is read once. A step that rewrites a
// file calls Forget (or Rehash) for it.
class TFileHashes {
 public:
  // False when the file cannot be read.
  bool Get(const std::filesystem::path& path, std::uint64_t& hash);
  bool Rehash(const std::filesystem::path& path, std::uint64_t& hash);
  void Forget(const std::filesystem::path& path) { Known.erase(path.string()); }

 private:
  std::map<std::string, std::uint64_t> Known;
};

struct TStepRecord {
  std::uint64_t Inputs = 0;
  // The files the step wrote, with the hash of each.
  std::vector<std::pair<std::string, std::uint64_t>> Outputs;
};

class TBuildState {
 public:
  // Reads the state file; any fault leaves the state empty. True when a state was read.
  bool Load(const std::filesystem::path& path);
  // Writes the state file atomically; false when it cannot be written.
  bool Save(const std::filesystem::path& path) const;

  // The record of a step, or null.
  const TStepRecord* Find(const std::string& step) const;
  void Set(const std::string& step, TStepRecord record) { Steps[step] = std::move(record); }
  void Erase(const std::string& step) { Steps.erase(step); }
  std::size_t Size() const { return Steps.size(); }

  // The text of the state file, and reading it back; Parse returns false (and leaves the
  // state empty) for any text that Format could not have written.
  std::string Format() const;
  bool Parse(std::string_view text);

 private:
  std::map<std::string, TStepRecord> Steps;
};

// True when the record's inputs are inputs and every output it names still has its hash.
bool StepIsCurrent(const TStepRecord* record, std::uint64_t inputs, TFileHashes& files);

}  // namespace v02build
