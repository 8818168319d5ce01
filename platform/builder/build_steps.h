// The steps of a build as jobs for TJobRunner: translating a unit, bridging and assembling a
// module, linking the program. Each step first hashes what goes into it; when that matches
// the build state and the files it wrote last time are unchanged, it runs no command.
//
// What goes into each step:
// - translating a unit: the translator's content, its switches and file names, the unit's
//   source, and the unit files it reads (system.vsm and every unit it imports, directly or
//   through other units, since a unit file lists the units it used). A unit translated again
//   whose unit file comes out byte-identical thus leaves its importers alone (early cutoff).
// - a module: the bridge's content and V02RTL.INC, the -D names, the smart-linking mode, the
//   target system and the module's .asm.
// - the link: the target's run-time (v02rtl.o or v02rtl_win32.o), the target system, the
//   output name and every object or archive.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/builder/build_state.h"
#include "platform/builder/job_runner.h"
#include "platform/builder/program_builder.h"
#include "platform/builder/unit_graph.h"

namespace v02build {

// Hashes of the tools' content, taken once per build.
struct TToolHashes {
  std::uint64_t Translator = 0;  // v02c
  std::uint64_t Bridge = 0;      // v02as
  std::uint64_t Include = 0;     // V02RTL.INC
  std::uint64_t Runtime = 0;     // the target's run-time object
};

// What the steps of one build share. Jobs run one at a time on the runner's thread (only
// their commands run at once), so none of this needs a lock.
struct TBuildContext {
  const TBuildSettings& Settings;
  const std::vector<TProgramUnit>& Units;
  TToolHashes Tools;
  // The state read at the start; each step that runs replaces its record.
  TBuildState State;
  TFileHashes Files;
  // For every unit: the units whose unit files its translation reads, in build order.
  std::vector<std::vector<std::size_t>> ReadUnits;
  // For every unit: the hash of its unit file, set when its translation job has succeeded.
  std::vector<std::uint64_t> UnitFileHashes;
  // For every module (the system unit first, then the units in build order): the file given
  // to the linker and its hash, set when the module's job has succeeded.
  std::vector<std::filesystem::path> LinkInputs;
  std::vector<std::uint64_t> LinkInputHashes;

  TBuildContext(const TBuildSettings& settings, const std::vector<TProgramUnit>& units);
  std::filesystem::path Tool(const std::string& name) const { return PlatformFile(Settings, name); }
  std::filesystem::path InBuild(const std::string& name) const { return Settings.BuildDirectory / name; }
};

// The name of each step in the build state.
std::string TranslationStep(const TProgramUnit& unit);
std::string ModuleStep(const std::string& module);
std::string LinkStep(const TBuildSettings& settings);

// Translates unit number unit of the context's units (v02c -q [-s] [-x] -n DIR -i DIR).
std::unique_ptr<TJob> MakeTranslationJob(TBuildContext& context, std::size_t unit);
// Bridges and assembles module number module: 0 is the system unit, k the unit k - 1.
std::unique_ptr<TJob> MakeModuleJob(TBuildContext& context, std::size_t module);
// Links the run-time and every module's object into the executable.
std::unique_ptr<TJob> MakeLinkJob(TBuildContext& context);

}  // namespace v02build
