// Finding the units of a program: reading import lists with the translator's rules for
// blanks, comments and names, locating each unit's source, and ordering the units so that
// every unit comes after the units it imports. The walk keeps its own stack, so a long
// chain of units does not deepen the call stack.
#include "platform/builder/unit_graph.h"

#include <algorithm>
#include <map>
#include <system_error>

#include "platform/builder/commands.h"

namespace fs = std::filesystem;

namespace v02build {

namespace {

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(unsigned char c) { return IsLetter(c) || (c >= '0' && c <= '9'); }
// Every control character, the blank and every byte from 127 up separate tokens.
bool IsBlank(unsigned char c) { return c <= 32 || c >= 127; }

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Reads tokens of an import list: names and the comma; everything else ends the list.
class TImportScanner {
 public:
  explicit TImportScanner(const std::string& text) : Text(text) {}

  // Passes blanks, line comments and block comments (which do not nest).
  void SkipSpace() {
    for (;;) {
      while (Position < Text.size() && IsBlank(static_cast<unsigned char>(Text[Position]))) ++Position;
      if (Text.compare(Position, 2, "//") == 0) {
        while (Position < Text.size() && Text[Position] != '\r' && Text[Position] != '\n') ++Position;
      } else if (Text.compare(Position, 2, "/*") == 0) {
        std::size_t end = Text.find("*/", Position + 2);
        Position = end == std::string::npos ? Text.size() : end + 2;
      } else {
        return;
      }
    }
  }

  // A whole name at the current position, or "" (consuming nothing).
  std::string ReadName() {
    SkipSpace();
    if (Position >= Text.size() || !IsLetter(static_cast<unsigned char>(Text[Position]))) return "";
    std::size_t start = Position;
    while (Position < Text.size() && IsNameChar(static_cast<unsigned char>(Text[Position]))) ++Position;
    return Text.substr(start, Position - start);
  }

  bool AcceptComma() {
    SkipSpace();
    if (Position >= Text.size() || Text[Position] != ',') return false;
    ++Position;
    return true;
  }

 private:
  const std::string& Text;
  std::size_t Position = 0;
};

// The program's units by the lower-case name that the translator records for them.
class TUnitCollector {
 public:
  std::vector<TProgramUnit> Units;
  std::string Error;

  // Adds the unit in source unless it is known; returns its index, or -1 after an error.
  long Add(const std::string& name, const fs::path& source) {
    std::string key = Lower(name);
    auto known = Index.find(key);
    if (known != Index.end()) {
      std::error_code ec;
      if (fs::equivalent(Units[known->second].Source, source, ec)) return static_cast<long>(known->second);
      Error = "two units named " + key + ": " + Units[known->second].Source.string() + " and " + source.string();
      return -1;
    }
    Index[key] = Units.size();
    Units.push_back({fs::path(source).stem().string(), source, {}, false});
    return static_cast<long>(Units.size() - 1);
  }

 private:
  std::map<std::string, std::size_t> Index;
};

// The imports of one unit, resolved to units of the collector; false after an error.
bool ResolveImports(TUnitCollector& collector, std::size_t unit, std::vector<std::string>& names) {
  std::string text;
  fs::path source = collector.Units[unit].Source;
  if (!ReadText(source, text)) {
    collector.Error = "cannot read " + source.string();
    return false;
  }
  names = ReadImportList(text);
  for (const std::string& name : names) {
    fs::path found = FindUnitSource(source.parent_path(), name);
    if (found.empty()) {
      collector.Error = "unit " + name + " imported by " + source.filename().string() + " is missing: no file " +
                        name + ".v02 in " + (source.parent_path().empty() ? fs::path(".") : source.parent_path()).string();
      return false;
    }
    long index = collector.Add(name, found);
    if (index < 0) return false;
    collector.Units[unit].Imports.push_back(static_cast<std::size_t>(index));
  }
  return true;
}

// One unit on the walk's stack: its index, the import names as written, and how many of
// its imports have been visited.
struct TVisit {
  std::size_t Unit;
  std::vector<std::string> Names;
  std::size_t Next = 0;
};

std::string DescribeCycle(const std::vector<TVisit>& stack, const std::vector<TProgramUnit>& units,
                          std::size_t again, const std::string& name) {
  std::string text = "import cycle: ";
  bool inCycle = false;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (stack[i].Unit == again) inCycle = true;
    if (!inCycle) continue;
    text += i == 0 ? units[stack[i].Unit].Name : stack[i - 1].Names[stack[i - 1].Next - 1];
    text += " -> ";
  }
  return text + name;
}

}  // namespace

std::vector<std::string> ReadImportList(const std::string& text) {
  std::vector<std::string> names;
  TImportScanner scanner(text);
  if (Lower(scanner.ReadName()) != "import") return names;
  do {
    std::string name = scanner.ReadName();
    if (name.empty()) break;
    // The system unit comes with the platform; naming it again imports the same file.
    if (Lower(name) != "system") names.push_back(name);
  } while (scanner.AcceptComma());
  return names;
}

bool IsUnitName(const std::string& name) {
  if (name.empty() || !IsLetter(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return IsNameChar(static_cast<unsigned char>(c)); });
}

fs::path FindUnitSource(const fs::path& directory, const std::string& name) {
  fs::path dir = directory.empty() ? fs::path(".") : directory;
  std::string wanted = name + ".v02";
  std::error_code ec;
  if (fs::is_regular_file(dir / wanted, ec)) return directory / wanted;
  std::vector<std::string> matches;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string file = entry.path().filename().string();
    if (Lower(file) == Lower(wanted) && entry.is_regular_file(ec)) matches.push_back(file);
  }
  if (matches.empty()) return {};
  std::sort(matches.begin(), matches.end());
  return directory / matches.front();
}

bool FindProgramUnits(const fs::path& mainSource, std::vector<TProgramUnit>& units, std::string& error) {
  std::string mainName = mainSource.stem().string();
  if (!IsUnitName(mainName)) {
    error = "unit file name " + mainSource.filename().string() + " is not an identifier";
    return false;
  }
  if (Lower(mainName) == "system") {
    error = "the main unit cannot be named " + mainName + ": that is the system unit";
    return false;
  }
  TUnitCollector collector;
  collector.Add(mainName, mainSource);
  collector.Units[0].IsMain = true;

  // Depth first with an explicit stack; a unit is placed after all of its imports.
  enum TState { sNew, sOnStack, sDone };
  std::vector<TState> state(1, sNew);
  std::vector<std::size_t> order;
  std::vector<TVisit> stack;
  stack.push_back({0, {}});
  state[0] = sOnStack;
  if (!ResolveImports(collector, 0, stack.back().Names)) {
    error = collector.Error;
    return false;
  }
  while (!stack.empty()) {
    TVisit& top = stack.back();
    const TProgramUnit& unit = collector.Units[top.Unit];
    if (top.Next == unit.Imports.size()) {
      state[top.Unit] = sDone;
      order.push_back(top.Unit);
      stack.pop_back();
      continue;
    }
    std::size_t next = unit.Imports[top.Next++];
    state.resize(collector.Units.size(), sNew);
    if (state[next] == sDone) continue;
    if (state[next] == sOnStack) {
      error = DescribeCycle(stack, collector.Units, next, top.Names[top.Next - 1]);
      return false;
    }
    if (!IsUnitName(collector.Units[next].Name)) {
      error = "unit file name " + collector.Units[next].Source.filename().string() + " is not an identifier";
      return false;
    }
    state[next] = sOnStack;
    stack.push_back({next, {}});
    if (!ResolveImports(collector, next, stack.back().Names)) {
      error = collector.Error;
      return false;
    }
  }
  units.clear();
  // Indexes of Imports refer to collection order; renumber them for the build order.
  std::vector<std::size_t> position(collector.Units.size());
  for (std::size_t i = 0; i < order.size(); ++i) position[order[i]] = i;
  for (std::size_t index : order) {
    TProgramUnit unit = collector.Units[index];
    for (std::size_t& import : unit.Imports) import = position[import];
    units.push_back(std::move(unit));
  }
  return true;
}

}  // namespace v02build
