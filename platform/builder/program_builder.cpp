// TProgramBuilder: the steps of a build, from finding the units to the linked executable.
#include "platform/builder/program_builder.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "platform/builder/commands.h"
#include "platform/builder/diagnostic_place.h"

namespace fs = std::filesystem;

namespace v02build {

namespace {

// What the platform must supply beside (or in) the tools directory.
constexpr const char* kToolFiles[] = {"v02c", "v02as", "v02rtl.o", "V02RTL.INC", "system.vsm", "system.asm"};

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

// The number of smart-linking sections of a module ("SYMBOL_COUNT equ n"), 0 without.
int SectionCount(const std::string& text) {
  static const std::string kKey = "SYMBOL_COUNT equ ";
  std::size_t at = text.find(kKey);
  if (at == std::string::npos) return 0;
  int count = 0;
  for (std::size_t i = at + kKey.size(); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (count > 1000000) return -1;
    count = count * 10 + (text[i] - '0');
  }
  return count;
}

fs::file_time_type TimeOf(const fs::path& path) {
  std::error_code ec;
  fs::file_time_type time = fs::last_write_time(path, ec);
  return ec ? fs::file_time_type::min() : time;
}

}  // namespace

TProgramBuilder::TProgramBuilder(TBuildSettings settings) : Settings(std::move(settings)) {
  fs::path sourceDirectory = Settings.MainSource.parent_path();
  if (sourceDirectory.empty()) sourceDirectory = ".";
  if (Settings.BuildDirectory.empty()) Settings.BuildDirectory = sourceDirectory / ".v02build";
  if (Settings.Output.empty()) Settings.Output = Settings.BuildDirectory / Settings.MainSource.stem();
  if (!Settings.SmartLinking) Settings.SmartMode = TSmartMode::Off;
}

bool TProgramBuilder::Fail(const std::string& message) {
  ErrorText = message;
  return false;
}

bool TProgramBuilder::Build() {
  std::string error;
  if (!FindProgramUnits(Settings.MainSource, Units, error)) return Fail(error);
  if (!CheckTools() || !PrepareBuildDirectory()) return false;
  for (const TProgramUnit& unit : Units) {
    if (!TranslateUnit(unit)) return false;
  }
  std::vector<fs::path> linkInputs;
  if (!AssembleModule("system", linkInputs)) return false;
  for (const TProgramUnit& unit : Units) {
    if (!AssembleModule(unit.Name, linkInputs)) return false;
  }
  return Link(linkInputs);
}

bool TProgramBuilder::CheckTools() {
  std::error_code ec;
  for (const char* name : kToolFiles) {
    if (!fs::is_regular_file(Tool(name), ec)) return Fail(std::string(name) + " missing in " + Tool(name).parent_path().string());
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

bool TProgramBuilder::Run(const std::vector<std::string>& words, const std::string& what,
                          int (*run)(const std::vector<std::string>&)) {
  if (Settings.Verbose) std::cerr << ShowCommand(words) << "\n";
  int code = run ? run(words) : RunCommand(words);
  if (code == 0) return true;
  return Fail(what + " failed (" + ShowCommand(words) + ", exit code " + std::to_string(code) + ")");
}

// Units other than the main one get no startup procedure: only the program has an entry.
bool TProgramBuilder::TranslateUnit(const TProgramUnit& unit) {
  std::vector<std::string> words = {Tool("v02c").string(), "-q"};
  if (Settings.SmartLinking) words.push_back("-s");
  if (!unit.IsMain) words.push_back("-x");
  std::string directory = Settings.BuildDirectory.string();
  words.insert(words.end(), {"-n", directory, "-i", directory, unit.Source.string()});
  std::string command = ShowCommand(words);
  if (TranslationIsCurrent(unit, command)) return true;
  fs::path stamp = InBuild(unit.Name + ".cmd");
  std::error_code ec;
  fs::remove(stamp, ec);
  if (!Run(words, "translating " + unit.Source.string(), RunShowingPlaces)) return false;
  if (!WriteText(stamp, command + "\n")) return Fail("cannot write " + stamp.string());
  return true;
}

// Current when both outputs exist, were made by the same command, and are newer than the
// source and than the compiled unit files they were made from.
bool TProgramBuilder::TranslationIsCurrent(const TProgramUnit& unit, const std::string& command) {
  std::string stamp;
  if (!ReadText(InBuild(unit.Name + ".cmd"), stamp) || stamp != command + "\n") return false;
  std::error_code ec;
  fs::path assembly = InBuild(unit.Name + ".asm"), compiled = InBuild(unit.Name + ".vsm");
  if (!fs::exists(assembly, ec) || !fs::exists(compiled, ec)) return false;
  fs::file_time_type made = std::min(TimeOf(assembly), TimeOf(compiled));
  if (TimeOf(unit.Source) > made || TimeOf(InBuild("system.vsm")) > made) return false;
  for (std::size_t import : unit.Imports) {
    if (TimeOf(InBuild(Units[import].Name + ".vsm")) > made) return false;
  }
  return true;
}

bool TProgramBuilder::AssembleModule(const std::string& name, std::vector<fs::path>& linkInputs) {
  fs::path module = InBuild(name + ".asm");
  std::string text;
  if (!ReadText(module, text)) return Fail("cannot read " + module.string());
  int sections = SectionCount(text);
  if (sections < 0) return Fail("bad SYMBOL_COUNT in " + module.string());
  if (sections == 0 || Settings.SmartMode != TSmartMode::Split) {
    std::vector<std::string> defines;
    if (sections > 0 && Settings.SmartMode == TSmartMode::All) {
      defines.push_back("SMART_LINKING");
      for (int k = 1; k <= sections; ++k) defines.push_back("SYMBOL_" + std::to_string(k));
    }
    fs::path object = InBuild(name + ".o");
    if (!AssembleObject(module, defines, object)) return false;
    linkInputs.push_back(object);
    return true;
  }
  // One object per section; the archive lets the linker take only the sections in use.
  fs::path archive = InBuild(name + ".a");
  std::error_code ec;
  fs::remove(archive, ec);
  std::vector<std::string> archiver = {"ar", "rcs", archive.string()};
  for (int k = 1; k <= sections; ++k) {
    fs::path object = InBuild(name + "." + std::to_string(k) + ".o");
    if (!AssembleObject(module, {"SMART_LINKING", "SYMBOL_" + std::to_string(k)}, object)) return false;
    archiver.push_back(object.string());
  }
  if (!Run(archiver, "archiving " + name)) return false;
  linkInputs.push_back(archive);
  return true;
}

bool TProgramBuilder::AssembleObject(const fs::path& module, const std::vector<std::string>& defines,
                                     const fs::path& object) {
  fs::path gnu = object;
  gnu.replace_extension(".s");
  std::vector<std::string> bridge = {Tool("v02as").string()};
  for (const std::string& define : Settings.Defines) bridge.insert(bridge.end(), {"-D", define});
  for (const std::string& define : defines) bridge.insert(bridge.end(), {"-D", define});
  std::string include = Tool("V02RTL.INC").parent_path().string();
  bridge.insert(bridge.end(), {"-I", include, "-o", gnu.string(), module.string()});
  if (!Run(bridge, "bridging " + module.string())) return false;
  return Run({"as", "--32", "-o", object.string(), gnu.string()}, "assembling " + gnu.string());
}

// The objects and archives form one group, so units may refer to each other in any order.
bool TProgramBuilder::Link(const std::vector<fs::path>& linkInputs) {
  std::vector<std::string> words = {"ld", "-m", "elf_i386", "-static", "-nostdlib", "-e", "_start",
                                    "-o", Settings.Output.string(), Tool("v02rtl.o").string(), "--start-group"};
  for (const fs::path& input : linkInputs) words.push_back(input.string());
  words.push_back("--end-group");
  std::error_code ec;
  if (Settings.Output.has_parent_path()) fs::create_directories(Settings.Output.parent_path(), ec);
  return Run(words, "linking " + Settings.Output.string());
}

}  // namespace v02build
