// The jobs of a build: each is a small sequence of phases, the first deciding from hashes
// whether anything must run, the last recording the hashes of what was made.
#include "platform/builder/build_steps.h"

#include <memory>
#include <system_error>
#include <utility>

#include "platform/builder/commands.h"
#include "platform/builder/diagnostic_place.h"

namespace fs = std::filesystem;

namespace v02build {

namespace {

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

std::string ModuleName(const TBuildContext& context, std::size_t module) {
  return module == 0 ? std::string("system") : context.Units[module - 1].Name;
}

// The words of a command without the program, whose content is hashed instead of its name.
void AddArguments(TKeyHasher& key, const std::vector<std::string>& words) {
  key.Add(static_cast<std::uint64_t>(words.size()));
  for (std::size_t i = 1; i < words.size(); ++i) key.Add(words[i]);
}

// Records the hashes of a step's outputs after its commands have run; false with a message
// when one of them was not written.
bool RecordOutputs(TBuildContext& context, const std::string& step, std::uint64_t inputs,
                   const std::vector<fs::path>& outputs, const std::string& what, std::string& error) {
  TStepRecord record;
  record.Inputs = inputs;
  for (const fs::path& output : outputs) {
    std::uint64_t hash = 0;
    if (!context.Files.Rehash(output, hash)) {
      error = what + " wrote no " + output.string();
      return false;
    }
    record.Outputs.emplace_back(output.string(), hash);
  }
  context.State.Set(step, std::move(record));
  return true;
}

// Before a step's commands run: its record goes, and what it writes is hashed again after.
void Invalidate(TBuildContext& context, const std::string& step, const std::vector<fs::path>& outputs) {
  context.State.Erase(step);
  for (const fs::path& output : outputs) context.Files.Forget(output);
}

class TTranslationJob : public TJob {
 public:
  TTranslationJob(TBuildContext& context, std::size_t unit) : Context(context), Unit(unit) {}

  // A diagnostic line is followed by its source line and a caret under the column.
  void Ended(const TCommand&, int, std::string& output) override { output = WithPlaces(output); }

  bool Next(std::vector<TCommand>& batch, std::string& error) override {
    const TProgramUnit& unit = Context.Units[Unit];
    if (Started) return RecordOutputs(Context, TranslationStep(unit), Inputs, Outputs(), What(), error) && Done();
    Started = true;
    // Units other than the main one get no startup procedure: only the program has an entry.
    std::vector<std::string> words = {Context.Tool("v02c").string(), "-q"};
    if (Context.Settings.SmartLinking) words.push_back("-s");
    if (Context.Settings.DebugInfo) words.push_back("-g");
    if (!unit.IsMain) words.push_back("-x");
    std::string directory = Context.Settings.BuildDirectory.string();
    words.insert(words.end(), {"-n", directory, "-i", directory, unit.Source.string()});

    TKeyHasher key;
    key.Add("translation 1").Add(Context.Tools.Translator);
    AddArguments(key, words);
    std::uint64_t hash = 0;
    if (!Context.Files.Get(unit.Source, hash)) {
      error = "cannot read " + unit.Source.string();
      return false;
    }
    key.Add(hash);
    fs::path system = Context.InBuild("system.vsm");
    if (!Context.Files.Get(system, hash)) {
      error = "cannot read " + system.string();
      return false;
    }
    key.Add(hash);
    for (std::size_t other : Context.ReadUnits[Unit]) key.Add(Context.Units[other].Name).Add(Context.UnitFileHashes[other]);
    Inputs = key.Finish();
    if (StepIsCurrent(Context.State.Find(TranslationStep(unit)), Inputs, Context.Files)) return Done();
    Invalidate(Context, TranslationStep(unit), Outputs());
    batch.push_back({std::move(words), What()});
    return true;
  }

 private:
  std::string What() const { return "translating " + Context.Units[Unit].Source.filename().string(); }
  // The unit file's hash (just checked or taken), for the units that read it.
  bool Done() { return Context.Files.Get(Outputs().back(), Context.UnitFileHashes[Unit]); }
  std::vector<fs::path> Outputs() const {
    const std::string& name = Context.Units[Unit].Name;
    return {Context.InBuild(name + ".asm"), Context.InBuild(name + ".vsm")};
  }

  TBuildContext& Context;
  std::size_t Unit;
  bool Started = false;
  std::uint64_t Inputs = 0;
};

// Bridges every object of the module at once, then assembles them at once, then (for
// split smart linking) archives them.
class TModuleJob : public TJob {
 public:
  TModuleJob(TBuildContext& context, std::size_t module)
      : Context(context), Module(module), Name(ModuleName(context, module)) {}

  bool Next(std::vector<TCommand>& batch, std::string& error) override {
    switch (Phase++) {
      case 0:
        return Decide(batch, error);
      case 1:
        for (const TObject& object : Objects) {
          const TTargetTools& tools = ToolsOf(Context.Settings.Target);
          std::vector<std::string> words = {tools.Assembler};
          words.insert(words.end(), tools.AssemblerOptions.begin(), tools.AssemblerOptions.end());
          words.insert(words.end(), {"-o", object.Object.string(), object.Gnu.string()});
          batch.push_back({std::move(words), "assembling " + object.Gnu.filename().string()});
        }
        return true;
      case 2:
        if (Archive.empty()) return Finish(error);
        {
          std::error_code ec;
          fs::remove(Archive, ec);
          std::vector<std::string> archiver = {ToolsOf(Context.Settings.Target).Archiver, "rcs", Archive.string()};
          for (const TObject& object : Objects) archiver.push_back(object.Object.string());
          batch.push_back({std::move(archiver), "archiving " + Archive.filename().string()});
        }
        return true;
      default:
        return Finish(error);
    }
  }

 private:
  struct TObject {
    fs::path Gnu, Object;
    std::vector<std::string> Defines;
  };

  bool Decide(std::vector<TCommand>& batch, std::string& error) {
    fs::path module = Context.InBuild(Name + ".asm");
    std::string text;
    if (!ReadText(module, text)) {
      error = "cannot read " + module.string();
      return false;
    }
    int sections = SectionCount(text);
    if (sections < 0) {
      error = "bad SYMBOL_COUNT in " + module.string();
      return false;
    }
    TSmartMode mode = Context.Settings.SmartMode;
    if (sections == 0 || mode != TSmartMode::Split) {
      TObject object{Context.InBuild(Name + ".s"), Context.InBuild(Name + ".o"), {}};
      if (sections > 0 && mode == TSmartMode::All) {
        object.Defines.push_back("SMART_LINKING");
        for (int k = 1; k <= sections; ++k) object.Defines.push_back("SYMBOL_" + std::to_string(k));
      }
      Objects.push_back(std::move(object));
      LinkInput = Objects.back().Object;
    } else {
      // One object per section; the archive lets the linker take only the sections in use.
      for (int k = 1; k <= sections; ++k) {
        std::string stem = Name + "." + std::to_string(k);
        Objects.push_back({Context.InBuild(stem + ".s"), Context.InBuild(stem + ".o"),
                           {"SMART_LINKING", "SYMBOL_" + std::to_string(k)}});
      }
      Archive = Context.InBuild(Name + ".a");
      LinkInput = Archive;
    }

    TKeyHasher key;
    key.Add("module 1").Add(Context.Tools.Bridge).Add(Context.Tools.Include).Add(Hash64(text));
    std::vector<TCommand> bridges;
    for (const TObject& object : Objects) {
      // Every module carries its part of the table of procedures for run-time errors.
      std::vector<std::string> words = {Context.Tool("v02as").string(), "--procedures"};
      if (Context.Settings.Target != TTargetSystem::Linux) {
        words.insert(words.end(), {"--target", ToolsOf(Context.Settings.Target).Name});
      }
      for (const std::string& define : Context.Settings.Defines) words.insert(words.end(), {"-D", define});
      for (const std::string& define : object.Defines) words.insert(words.end(), {"-D", define});
      // The include directory is left out of the key: V02RTL.INC is hashed by content.
      TKeyHasher part;
      AddArguments(part, words);
      key.Add(part.Finish()).Add(object.Gnu.string()).Add(object.Object.string());
      words.insert(words.end(), {"-I", Context.Tool("V02RTL.INC").parent_path().string(), "-o", object.Gnu.string(),
                                 module.string()});
      bridges.push_back({std::move(words), "bridging " + module.filename().string()});
    }
    // The objects of another system lie under the same names: switching targets rebuilds.
    key.Add(LinkInput.string()).Add(ToolsOf(Context.Settings.Target).Name);
    Inputs = key.Finish();
    if (StepIsCurrent(Context.State.Find(ModuleStep(Name)), Inputs, Context.Files)) {
      Phase = 3;
      return Finish(error);
    }
    std::vector<fs::path> outputs = {LinkInput};
    Invalidate(Context, ModuleStep(Name), outputs);
    batch = std::move(bridges);
    Ran = true;
    return true;
  }

  // After the commands (if any): the link input and its hash, and the record of the step.
  bool Finish(std::string& error) {
    if (Ran && !RecordOutputs(Context, ModuleStep(Name), Inputs, {LinkInput}, "assembling " + Name, error)) return false;
    Context.LinkInputs[Module] = LinkInput;
    if (Context.Files.Get(LinkInput, Context.LinkInputHashes[Module])) return true;
    error = "cannot read " + LinkInput.string();
    return false;
  }

  TBuildContext& Context;
  std::size_t Module;
  std::string Name;
  int Phase = 0;
  bool Ran = false;
  std::vector<TObject> Objects;
  fs::path Archive, LinkInput;
  std::uint64_t Inputs = 0;
};

// The link command is the target's (target_system.h).
class TLinkJob : public TJob {
 public:
  explicit TLinkJob(TBuildContext& context) : Context(context) {}

  bool Next(std::vector<TCommand>& batch, std::string& error) override {
    const fs::path& output = Context.Settings.Output;
    if (Started) return RecordOutputs(Context, LinkStep(Context.Settings), Inputs, {output}, "linking", error);
    Started = true;
    TTargetSystem target = Context.Settings.Target;
    std::vector<std::string> inputs;
    TKeyHasher key;
    key.Add("link 1").Add(Context.Tools.Runtime).Add(ToolsOf(target).Name).Add(output.string());
    for (std::size_t module = 0; module < Context.LinkInputs.size(); ++module) {
      inputs.push_back(Context.LinkInputs[module].string());
      key.Add(Context.LinkInputs[module].string()).Add(Context.LinkInputHashes[module]);
    }
    std::vector<std::string> words =
        LinkCommand(target, output.string(), Context.Tool(ToolsOf(target).Runtime).string(), inputs);
    Inputs = key.Finish();
    if (StepIsCurrent(Context.State.Find(LinkStep(Context.Settings)), Inputs, Context.Files)) return true;
    Invalidate(Context, LinkStep(Context.Settings), {output});
    std::error_code ec;
    if (output.has_parent_path()) fs::create_directories(output.parent_path(), ec);
    batch.push_back({std::move(words), "linking " + output.filename().string()});
    return true;
  }

 private:
  TBuildContext& Context;
  bool Started = false;
  std::uint64_t Inputs = 0;
};

}  // namespace

TBuildContext::TBuildContext(const TBuildSettings& settings, const std::vector<TProgramUnit>& units)
    : Settings(settings),
      Units(units),
      UnitFileHashes(units.size()),
      LinkInputs(units.size() + 1),
      LinkInputHashes(units.size() + 1) {
  // The unit files a translation reads: those of its imports and of the units they list.
  std::vector<char> mark(units.size());
  ReadUnits.resize(units.size());
  for (std::size_t unit = 0; unit < units.size(); ++unit) {
    std::fill(mark.begin(), mark.end(), 0);
    for (std::size_t import : units[unit].Imports) {
      mark[import] = 1;
      for (std::size_t deeper : ReadUnits[import]) mark[deeper] = 1;
    }
    for (std::size_t other = 0; other < unit; ++other) {
      if (mark[other]) ReadUnits[unit].push_back(other);
    }
  }
}

std::string TranslationStep(const TProgramUnit& unit) { return "translate " + unit.Name; }
std::string ModuleStep(const std::string& module) { return "module " + module; }
std::string LinkStep(const TBuildSettings& settings) { return "link " + settings.Output.string(); }

std::unique_ptr<TJob> MakeTranslationJob(TBuildContext& context, std::size_t unit) {
  return std::make_unique<TTranslationJob>(context, unit);
}

std::unique_ptr<TJob> MakeModuleJob(TBuildContext& context, std::size_t module) {
  return std::make_unique<TModuleJob>(context, module);
}

std::unique_ptr<TJob> MakeLinkJob(TBuildContext& context) { return std::make_unique<TLinkJob>(context); }

}  // namespace v02build
