// The systems v02build makes programs for: Linux i386 (ELF, linked with ld against the
// run-time v02rtl.o alone) and 32-bit Windows (a PE32 console executable, made with the
// mingw-w64 binutils and linked against the run-time v02rtl_win32.o and kernel32 only). The
// translation is the same for both; the bridge's --target, the assembler, the archiver,
// the link line, the run-time and the executable's name differ, and they are all here.
#pragma once

#include <string>
#include <vector>

namespace v02build {

enum class TTargetSystem { Linux, Win32 };

struct TTargetTools {
  // The name of --target, also the bridge's.
  const char* Name;
  const char* Assembler;
  // Options of the assembler before "-o".
  std::vector<std::string> AssemblerOptions;
  const char* Archiver;
  // The run-time object in the library directory.
  const char* Runtime;
  // Added to the main unit's name for the default executable.
  const char* ExecutableSuffix;
};

const TTargetTools& ToolsOf(TTargetSystem target);

// "linux" or "win32"; false for any other name.
bool ParseTargetSystem(const std::string& name, TTargetSystem& target);

// The link command of an executable: the run-time first, then the objects and archives as
// one group, so that units may refer to each other in any order.
std::vector<std::string> LinkCommand(TTargetSystem target, const std::string& output, const std::string& runtime,
                                     const std::vector<std::string>& inputs);

// The command that runs a built program with its arguments: the executable itself, or
// under wine for Windows.
std::vector<std::string> ProgramCommand(TTargetSystem target, const std::string& executable,
                                        const std::vector<std::string>& arguments);

}  // namespace v02build
