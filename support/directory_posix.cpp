// ListDirectory over POSIX directory streams.
#include <dirent.h>

#include "support/directory.h"

// Copies the directory text to get the terminator opendir needs, then adds names in stream order;
// a failed open leaves the list empty.
bool ListDirectory(std::string_view directory, std::vector<std::string>* names) {
  names->clear();
  std::string path = directory.empty() ? std::string(".") : std::string(directory);
  DIR* stream = opendir(path.c_str());
  if (stream == nullptr) return false;
  while (dirent* entry = readdir(stream)) names->emplace_back(entry->d_name);
  closedir(stream);
  return true;
}
