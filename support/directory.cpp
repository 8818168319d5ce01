// FindNameIgnoringCase and TNamesIgnoringCase over the directory listing of the platform
// door.
#include "support/directory.h"

#include "support/services.h"

namespace {

// Both look-ups scan a ListDirectory result and settle ties by byte order: one compares every
// entry on each call, the other builds a map of lowered names per directory and answers from it.
std::string Lowered(std::string_view name) {
  std::string lowered(name);
  for (char& c : lowered) c = static_cast<char>(LowerChar(static_cast<unsigned char>(c)));
  return lowered;
}

}  // namespace

std::string FindNameIgnoringCase(std::string_view directory, std::string_view name) {
  std::vector<std::string> names;
  if (!ListDirectory(directory, &names)) return {};
  std::string best;
  for (const std::string& candidate : names) {
    if (CompareText(candidate, name, 0) != 0) continue;
    if (best.empty() || candidate < best) best = candidate;
  }
  return best;
}

// Two names compare equal without case exactly when their lowered forms are equal.
std::string TNamesIgnoringCase::Find(std::string_view directory, std::string_view name) {
  auto [listed, added] = Listed.try_emplace(std::string(directory));
  std::unordered_map<std::string, std::string>& byLowered = listed->second;
  if (added) {
    std::vector<std::string> names;
    // A failed listing leaves an empty map in place, so later calls for this directory return
    // empty without listing again.
    ListDirectory(directory, &names);
    for (std::string& candidate : names) {
      auto [first, fresh] = byLowered.try_emplace(Lowered(candidate), candidate);
      // Of README and Readme the first wins, 'E' (69) sorting before 'e' (101), whatever order the
      // listing has.
      if (!fresh && candidate < first->second) first->second = std::move(candidate);
    }
  }
  auto found = byLowered.find(Lowered(name));
  return found == byLowered.end() ? std::string() : found->second;
}
