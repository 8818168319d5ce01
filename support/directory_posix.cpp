// FindNameIgnoringCase over POSIX directory streams.
#include <dirent.h>

#include "support/directory.h"
#include "support/services.h"

std::string FindNameIgnoringCase(std::string_view directory, std::string_view name) {
  std::string path = directory.empty() ? std::string(".") : std::string(directory);
  DIR* stream = opendir(path.c_str());
  if (stream == nullptr) return {};
  std::string best;
  while (dirent* entry = readdir(stream)) {
    std::string_view candidate(entry->d_name);
    if (CompareText(candidate, name, 0) != 0) continue;
    if (best.empty() || candidate < std::string_view(best)) best.assign(candidate);
  }
  closedir(stream);
  return best;
}
