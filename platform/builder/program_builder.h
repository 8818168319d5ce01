// TProgramBuilder: builds an executable from a program's main unit. It translates the units
// with v02c (dependencies first, each only when its outputs are out of date), turns every
// module into GNU as source with v02as, assembles it with as and links the objects with the
// run-time using ld. All intermediate files live in the build directory; the user's source
// directories are only read.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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
  TSmartMode SmartMode = TSmartMode::Split;
  // NAME or NAME=value for conditional assembly of every module.
  std::vector<std::string> Defines;
  // Show every command on standard error before it runs.
  bool Verbose = false;
};

class TProgramBuilder {
 public:
  explicit TProgramBuilder(TBuildSettings settings);

  // Builds the executable; false with a one-line message in Error otherwise (a tool that
  // fails has already printed its own diagnostics).
  bool Build();
  const std::string& Error() const { return ErrorText; }
  const std::filesystem::path& Output() const { return Settings.Output; }

 private:
  bool CheckTools();
  bool PrepareBuildDirectory();
  bool TranslateUnit(const TProgramUnit& unit);
  bool TranslationIsCurrent(const TProgramUnit& unit, const std::string& command);
  bool AssembleModule(const std::string& name, std::vector<std::filesystem::path>& linkInputs);
  bool AssembleObject(const std::filesystem::path& module, const std::vector<std::string>& defines,
                      const std::filesystem::path& object);
  bool Link(const std::vector<std::filesystem::path>& linkInputs);
  // Runs the command with RunCommand, or with `run` when one is given.
  bool Run(const std::vector<std::string>& words, const std::string& what,
           int (*run)(const std::vector<std::string>&) = nullptr);
  bool Fail(const std::string& message);

  // An executable of the platform from Tools, any other of its files from Library.
  std::filesystem::path Tool(const char* name) const {
    bool library = IsLibraryFile(name) && !Settings.Library.empty();
    return (library ? Settings.Library : Settings.Tools) / name;
  }
  std::filesystem::path InBuild(const std::string& name) const { return Settings.BuildDirectory / name; }

  TBuildSettings Settings;
  std::vector<TProgramUnit> Units;
  std::string ErrorText;
};

}  // namespace v02build
