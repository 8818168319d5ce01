// The tools and the link line of each target system.
#include "platform/builder/target_system.h"

namespace v02build {

const TTargetTools& ToolsOf(TTargetSystem target) {
  static const TTargetTools kLinux = {"linux", "as", {"--32"}, "ar", "v02rtl.o", ""};
  static const TTargetTools kWin32 = {"win32", "i686-w64-mingw32-as", {}, "i686-w64-mingw32-ar", "v02rtl_win32.o",
                                      ".exe"};
  return target == TTargetSystem::Win32 ? kWin32 : kLinux;
}

bool ParseTargetSystem(const std::string& name, TTargetSystem& target) {
  if (name == "linux") {
    target = TTargetSystem::Linux;
    return true;
  }
  if (name == "win32") {
    target = TTargetSystem::Win32;
    return true;
  }
  return false;
}

std::vector<std::string> LinkCommand(TTargetSystem target, const std::string& output, const std::string& runtime,
                                     const std::vector<std::string>& inputs) {
  std::vector<std::string> words;
  if (target == TTargetSystem::Win32) {
    // A console program whose entry is the run-time's v02_start; ld adds no library of its
    // own, so kernel32 (from the toolchain's library directory) is all it is linked with.
    words = {"i686-w64-mingw32-ld", "-m", "i386pe", "--subsystem", "console", "-e", "v02_start"};
  } else {
    words = {"ld", "-m", "elf_i386", "-static", "-nostdlib", "-e", "_start"};
  }
  words.insert(words.end(), {"-o", output, runtime, "--start-group"});
  words.insert(words.end(), inputs.begin(), inputs.end());
  words.push_back("--end-group");
  if (target == TTargetSystem::Win32) words.push_back("-lkernel32");
  return words;
}

std::vector<std::string> ProgramCommand(TTargetSystem target, const std::string& executable,
                                        const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  if (target == TTargetSystem::Win32) words.push_back("wine");
  words.push_back(executable);
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

}  // namespace v02build
