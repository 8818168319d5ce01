// Directory look-up for the compiled unit files: finds a file of a directory by its name
// without regard to ASCII letter case, so that a unit recorded in lower case is found
// beside a file written with capitals. ListDirectory is part of the door to the operating
// system (support/directory_posix.cpp implements it over POSIX); the look-ups are built on
// it in support/directory.cpp.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The names of the entries of the directory (an empty directory means the current one);
// false when it cannot be read.
bool ListDirectory(std::string_view directory, std::vector<std::string>* names);

// The name of the entry of the directory (an empty directory means the current one) whose
// name equals the given one when ASCII letters are compared without case; the first in
// byte order when several do; empty when none does or the directory cannot be read.
std::string FindNameIgnoringCase(std::string_view directory, std::string_view name);

// FindNameIgnoringCase for many names: a directory is listed once, the first time a name
// is asked of it, and the answers are those of FindNameIgnoringCase while it keeps the
// entries it had then. The unit compiler asks one for every unit file that is not found
// under its exact name, so that importing many units does not read their directory once
// per unit.
class TNamesIgnoringCase {
 public:
  std::string Find(std::string_view directory, std::string_view name);

 private:
  // By directory: every entry's name with its ASCII letters lowered, mapped to the first
  // in byte order of the entries whose names lower to it.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> Listed;
};
