// The procedures' table for run-time error lines: names from the modules, symbols from nm.
#include "platform/builder/address_table.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <system_error>

#include "platform/builder/commands.h"

extern char** environ;

namespace fs = std::filesystem;

namespace v02build {

namespace {

// The file the table is written to: a name no unit can have (a unit name is an identifier).
constexpr const char* kTableName = "v02-procedures";

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Runs words[0] with its standard output into the file output and its standard error
// dropped (nm reports an archive member without symbols there); its exit code, or 127 when
// it could not be started.
int RunInto(const std::vector<std::string>& words, const fs::path& output) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return 127;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 127;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The global symbols defined in an object or archive, from nm's lines "value type name".
bool DefinedSymbols(const fs::path& input, const fs::path& scratch, bool verbose, std::set<std::string>& symbols,
                    std::string& error) {
  std::vector<std::string> words = {"nm", "-g", "--defined-only", input.string()};
  if (verbose) std::cerr << ShowCommand(words) << " > " << scratch.string() << "\n";
  int code = RunInto(words, scratch);
  std::string text;
  if (code != 0 || !ReadText(scratch, text)) {
    error = "listing symbols failed (" + ShowCommand(words) + ", exit code " + std::to_string(code) + ")";
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string value, type, name;
    if (fields >> value >> type >> name) symbols.insert(name);
  }
  return true;
}

// Writes text to path unless it holds it already; changed tells which.
bool WriteIfChanged(const fs::path& path, const std::string& text, bool& changed) {
  std::string old;
  changed = !(ReadText(path, old) && old == text);
  if (!changed) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace

std::string DemangleProcedure(const std::string& symbol) {
  std::size_t dollar = symbol.find('$');
  if (dollar == std::string::npos) return symbol;
  std::string owner;
  std::string rest = symbol;
  std::size_t mark = symbol.find('?');
  if (mark != std::string::npos && mark < dollar) {
    owner = symbol.substr(0, mark);
    rest = symbol.substr(mark + 1);
  }
  std::string name;
  if (rest.rfind("$Create$", 0) == 0) {
    name = "create";
  } else if (rest[0] == '$') {
    name = "destroy";
  } else {
    name = rest.substr(0, rest.find('$'));
  }
  return owner.empty() ? name : owner + "." + name;
}

std::vector<std::string> ProcedureNames(const std::string& assembly) {
  std::vector<std::string> names;
  std::istringstream lines(assembly);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string name, keyword;
    if (!(words >> name >> keyword) || name[0] == ';') continue;
    if (Lower(keyword) == "proc") names.push_back(name);
  }
  return names;
}

std::string AddressTableSource(const std::vector<std::pair<std::string, std::string>>& procedures) {
  std::string text =
      "# Written by v02build: the program's procedures for the run-time's error lines (v02_procedures,\n"
      "# see platform/rtl/v02rtl.S). Weak references: a procedure left out of the link is 0.\n"
      "\t.section .note.GNU-stack,\"\",@progbits\n"
      "\t.section .rodata\n\t.balign 4\n\t.globl v02_procedures\nv02_procedures:\n";
  text += "\t.long " + std::to_string(procedures.size()) + "\n";
  for (std::size_t i = 0; i < procedures.size(); ++i) {
    text += "\t.weak \"" + procedures[i].first + "\"\n";
    text += "\t.long \"" + procedures[i].first + "\", .Lname" + std::to_string(i) + "\n";
  }
  for (std::size_t i = 0; i < procedures.size(); ++i) {
    text += ".Lname" + std::to_string(i) + ":\t.asciz \"";
    for (char c : procedures[i].second) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += "\"\n";
  }
  return text;
}

bool AddAddressTable(const fs::path& buildDirectory, const std::vector<fs::path>& linkInputs, bool verbose,
                     std::vector<std::string>& linkWords, std::string& error) {
  std::vector<std::pair<std::string, std::string>> procedures;
  fs::path listing = buildDirectory / (std::string(kTableName) + ".nm");
  for (const fs::path& input : linkInputs) {
    fs::path module = input;
    module.replace_extension(".asm");
    std::string assembly;
    // An input without its module (none that v02build makes) adds no names.
    if (!ReadText(module, assembly)) continue;
    std::set<std::string> symbols;
    if (!DefinedSymbols(input, listing, verbose, symbols, error)) return false;
    for (const std::string& name : ProcedureNames(assembly)) {
      // The bridge writes names in lower case, with the C underscore under a language.
      std::string lower = Lower(name);
      std::string symbol = symbols.count("_" + lower) ? "_" + lower : lower;
      if (symbols.count(symbol)) procedures.emplace_back(symbol, DemangleProcedure(name));
    }
  }
  std::error_code ec;
  fs::remove(listing, ec);
  fs::path source = buildDirectory / (std::string(kTableName) + ".s");
  fs::path object = buildDirectory / (std::string(kTableName) + ".o");
  bool changed = false;
  if (!WriteIfChanged(source, AddressTableSource(procedures), changed)) {
    error = "cannot write " + source.string();
    return false;
  }
  // The same table as at the last link: its object is used again.
  if (!changed && fs::last_write_time(object, ec) >= fs::last_write_time(source, ec) && !ec) {
    linkWords.push_back(object.string());
    return true;
  }
  std::vector<std::string> words = {"as", "--32", "-o", object.string(), source.string()};
  if (verbose) std::cerr << ShowCommand(words) << "\n";
  int code = RunCommand(words);
  if (code != 0) {
    error = "assembling " + source.string() + " failed (" + ShowCommand(words) + ", exit code " +
            std::to_string(code) + ")";
    return false;
  }
  linkWords.push_back(object.string());
  return true;
}

}  // namespace v02build
