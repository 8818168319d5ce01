// TProgramBuilder: finding the units, preparing the build directory, and running the build's
// steps (build_steps.h) as a graph of jobs (job_runner.h) with the state of the last build.
#include "platform/builder/program_builder.h"

#include <fstream>
#include <system_error>

#include "platform/builder/build_state.h"
#include "platform/builder/build_steps.h"
#include "platform/builder/commands.h"
#include "platform/builder/job_runner.h"

namespace fs = std::filesystem;

namespace v02build {

namespace {

// What the platform must supply beside (or in) the tools directory, with the run-time of
// the target.
constexpr const char* kToolFiles[] = {"v02c", "v02as", "V02RTL.INC", "system.vsm", "system.asm"};

bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// Copies from to to unless to already holds the same bytes, so that its time stamp only
// moves when its content does.
bool CopyIfChanged(const fs::path& from, const fs::path& to) {
  std::string text, old;
  if (!ReadText(from, text)) return false;
  if (ReadText(to, old) && old == text) return true;
  return WriteText(to, text);
}

}  // namespace

TProgramBuilder::TProgramBuilder(TBuildSettings settings) : Settings(std::move(settings)) {
  fs::path sourceDirectory = Settings.MainSource.parent_path();
  if (sourceDirectory.empty()) sourceDirectory = ".";
  if (Settings.BuildDirectory.empty()) Settings.BuildDirectory = sourceDirectory / ".v02build";
  if (Settings.Output.empty()) {
    Settings.Output = Settings.BuildDirectory / Settings.MainSource.stem();
    Settings.Output += ToolsOf(Settings.Target).ExecutableSuffix;
  }
  if (!Settings.SmartLinking) Settings.SmartMode = TSmartMode::Off;
}

bool TProgramBuilder::Fail(const std::string& message, int code) {
  ErrorText = message;
  FailureCode = code;
  return false;
}

// Translations are jobs 0 to n - 1 in build order, each after the units it imports; then the
// modules (the system unit first), each after its translation; the link comes last.
bool TProgramBuilder::Build() {
  Commands = 0;
  std::string error;
  if (!FindProgramUnits(Settings.MainSource, Units, error)) return Fail(error);
  if (!CheckTools() || !PrepareBuildDirectory()) return false;

  TBuildContext context(Settings, Units);
  const std::pair<const char*, std::uint64_t*> tools[] = {{"v02c", &context.Tools.Translator},
                                                          {"v02as", &context.Tools.Bridge},
                                                          {"V02RTL.INC", &context.Tools.Include},
                                                          {ToolsOf(Settings.Target).Runtime, &context.Tools.Runtime}};
  for (const auto& [name, hash] : tools) {
    if (!HashFile(Tool(name), *hash)) return Fail("cannot read " + Tool(name).string());
  }
  fs::path stateFile = InBuild(kStateFileName);
  context.State.Load(stateFile);

  TRunnerOptions options;
  options.Jobs = Settings.Jobs != 0 ? Settings.Jobs : UsableProcessors();
  options.Verbose = Settings.Verbose;
  options.ProgressFd = Settings.ProgressFd;
  options.ScratchDirectory = Settings.BuildDirectory;
  TJobRunner runner(options);
  for (std::size_t unit = 0; unit < Units.size(); ++unit) runner.Add(MakeTranslationJob(context, unit), Units[unit].Imports);
  std::vector<std::size_t> modules = {runner.Add(MakeModuleJob(context, 0), {})};
  for (std::size_t unit = 0; unit < Units.size(); ++unit) modules.push_back(runner.Add(MakeModuleJob(context, unit + 1), {unit}));
  runner.Add(MakeLinkJob(context), modules);
  TRunResult result = runner.Run();
  Commands = result.CommandsRun;

  // Records of steps this program does not have stay: another program may share the build
  // directory, and a record is only ever used after its outputs have been checked.
  bool saved = context.State.Save(stateFile);
  if (!result.Ok) return Fail(result.Error, result.ExitCode);
  if (!saved) return Fail("cannot write " + stateFile.string());
  return true;
}

bool TProgramBuilder::CheckTools() {
  std::error_code ec;
  for (const char* name : kToolFiles) {
    if (!fs::is_regular_file(Tool(name), ec)) return Fail(std::string(name) + " missing in " + Tool(name).parent_path().string());
  }
  const char* runtime = ToolsOf(Settings.Target).Runtime;
  if (!fs::is_regular_file(Tool(runtime), ec)) {
    return Fail(std::string(runtime) + " missing in " + Tool(runtime).parent_path().string());
  }
  return true;
}

// The system unit is copied in, so that v02c -i finds it beside the program's own units.
bool TProgramBuilder::PrepareBuildDirectory() {
  std::error_code ec;
  fs::create_directories(Settings.BuildDirectory, ec);
  if (!fs::is_directory(Settings.BuildDirectory, ec)) {
    return Fail("cannot create build directory " + Settings.BuildDirectory.string());
  }
  for (const char* name : {"system.vsm", "system.asm"}) {
    if (!CopyIfChanged(Tool(name), InBuild(name))) return Fail("cannot copy " + Tool(name).string());
  }
  return true;
}

}  // namespace v02build
