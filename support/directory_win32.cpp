// ListDirectory over the find-file services of kernel32.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "support/directory.h"

// Walks the matches of a search pattern built from the directory; a search that cannot start
// leaves the list empty.
bool ListDirectory(std::string_view directory, std::vector<std::string>* names) {
  names->clear();
  std::string pattern = directory.empty() ? std::string(".") : std::string(directory);
  if (pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
  // No match means a readable but empty directory.
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    names->emplace_back(entry.cFileName);
  } while (FindNextFileA(search, &entry));
  FindClose(search);
  return true;
}
