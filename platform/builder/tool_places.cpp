// The tools directory and its library directory.
#include "platform/builder/tool_places.h"

#include <system_error>

namespace fs = std::filesystem;

namespace v02build {

fs::path OwnDirectory() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path(".") : self.parent_path();
}

fs::path LibraryDirectoryFor(const fs::path& tools) {
  std::error_code ec;
  if (tools.empty()) return tools;
  fs::path installed = tools / ".." / "lib" / "v02c";
  if (!fs::is_directory(installed, ec)) return tools;
  // Resolved as the system resolves "..", through symbolic links, for shorter messages.
  fs::path resolved = fs::canonical(installed, ec);
  return ec ? installed : resolved;
}

bool IsLibraryFile(std::string_view name) { return name != "v02c" && name != "v02as"; }

}  // namespace v02build
