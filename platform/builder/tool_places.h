// Where v02build finds the platform: the executables v02c and v02as in its tools directory
// (by default its own), the run-times (v02rtl.o, v02rtl_win32.o, V02RTL.INC) and the system
// unit (system.vsm, system.asm) in the library directory that belongs to it. An install puts
// the executables into DIR/bin and the library into DIR/lib/v02c; a build tree has everything
// side by side.
#pragma once

#include <filesystem>
#include <string_view>

namespace v02build {

// The directory of the running executable; "." when the system does not tell.
std::filesystem::path OwnDirectory();

// The library directory of a tools directory: tools/../lib/v02c when that is a directory,
// else the tools directory itself.
std::filesystem::path LibraryDirectoryFor(const std::filesystem::path& tools);

// True for the files of the library directory, false for the executables.
bool IsLibraryFile(std::string_view name);

}  // namespace v02build
