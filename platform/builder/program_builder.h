// TProgramBuilder: builds an executable from a program's main unit. It translates the units
// with v02c (a unit once the units it imports are done), turns every module into GNU as
// source with v02as, assembles it with as and links the objects with the run-time using ld;
// up to Jobs commands run at once (job_runner.h), and a step whose inputs are unchanged since
// the last build runs no command (build_steps.h, build_state.h). All intermediate files live
// in the build directory; the user's source directories are only read.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/builder/target_system.h"
#include "platform/builder/tool_places.h"
#include "platform/builder/unit_graph.h"

namespace v02build {

// How modules translated with smart-linking sections are assembled.
enum class TSmartMode {
  // Every section, without SMART_LINKING.
  Off,
  // SMART_LINKING with every SYMBOL_n, in one object.
  All,
  // One object per section, in an archive from which the linker takes what is used.
  Split,
};

struct TBuildSettings {
  std::filesystem::path MainSource;
  // Where v02c and v02as are; by default the directory of v02build itself.
  std::filesystem::path Tools;
  // Where the run-time and the system unit are (see tool_places.h); Tools when empty.
  std::filesystem::path Library;
  // By default .v02build beside the main unit.
  std::filesystem::path BuildDirectory;
  // By default the main unit's name in the build directory.
  std::filesystem::path Output;
  // Translate with smart-linking sections (v02c -s).
  bool SmartLinking = false;
  // Translate with source positions (v02c -g): the modules then carry debug information and
  // the run-time's line table, which the link keeps.
  bool DebugInfo = false;
  TSmartMode SmartMode = TSmartMode::Split;
  // NAME or NAME=value for conditional assembly of every module.
  std::vector<std::string> Defines;
  // Show every command line on standard error, before the command's output.
  bool Verbose = false;
  // How many commands run at once; 0 for the number of processors this process may use.
  unsigned Jobs = 0;
  // Where the self-rewriting progress line goes (a terminal), -1 for none.
  int ProgressFd = -1;
  // The system the executable is for.
  TTargetSystem Target = TTargetSystem::Linux;
};

// The build state's file in the build directory.
inline constexpr const char* kStateFileName = "v02build.state";

// A file of the platform: an executable from Tools, any other of its files from Library.
inline std::filesystem::path PlatformFile(const TBuildSettings& settings, std::string_view name) {
  bool library = IsLibraryFile(name) && !settings.Library.empty();
  return (library ? settings.Library : settings.Tools) / name;
}

class TProgramBuilder {
 public:
  explicit TProgramBuilder(TBuildSettings settings);

  // Builds the executable; false with a one-line message in Error otherwise (a tool that
  // fails has already had its own diagnostics shown).
  bool Build();
  const std::string& Error() const { return ErrorText; }
  // After a failed build: the failed command's exit code, or 1.
  int ExitCode() const { return FailureCode; }
  // How many commands the last Build ran.
  std::size_t CommandsRun() const { return Commands; }
  const std::filesystem::path& Output() const { return Settings.Output; }

 private:
  bool CheckTools();
  bool PrepareBuildDirectory();
  bool Fail(const std::string& message, int code = 1);

  std::filesystem::path Tool(const char* name) const { return PlatformFile(Settings, name); }
  std::filesystem::path InBuild(const std::string& name) const { return Settings.BuildDirectory / name; }

  TBuildSettings Settings;
  std::vector<TProgramUnit> Units;
  std::string ErrorText;
  int FailureCode = 0;
  std::size_t Commands = 0;
};

}  // namespace v02build
