// The units of a program, found from the import lists of their sources before anything is
// translated: a unit Name is the file Name.v02 beside the unit that imports it (letter case
// of the file name aside). The system unit is supplied by the platform and never looked for
// as a source. Errors (a missing unit, a cycle, a file name that cannot be a unit) are
// reported as one line naming the units involved.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace v02build {

struct TProgramUnit {
  // The name as the file gives it (the stem of Source).
  std::string Name;
  std::filesystem::path Source;
  // Indexes into the program's unit list of the units this one imports, in list order.
  std::vector<std::size_t> Imports;
  bool IsMain = false;
};

// The names of a source's import list, in order; empty when the source has none. The list
// can only stand at the very beginning, after blanks and comments.
std::vector<std::string> ReadImportList(const std::string& text);

// True for a name an import list could write: a letter or "_", then letters, digits, "_".
bool IsUnitName(const std::string& name);

// The file Name.v02 in directory: the exact name first, else the first entry in sorted
// order whose name matches without regard to ASCII letter case; empty when there is none.
std::filesystem::path FindUnitSource(const std::filesystem::path& directory, const std::string& name);

// Every unit of the program whose main unit is mainSource, dependencies first (each unit
// after all the units it imports), the main unit last. Returns false with a one-line message
// in error when the program cannot be built.
bool FindProgramUnits(const std::filesystem::path& mainSource, std::vector<TProgramUnit>& units,
                      std::string& error);

}  // namespace v02build
