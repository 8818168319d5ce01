// v02build: command line of the program builder.
//   v02build [-b dir] [-o file] [-s] [-g] [--smart off|all|split] [-D NAME[=value]]...
//            [-j N] [--target linux|win32] [--tools dir] [-v] [--run] main.v02 [-- arguments...]
// Exit code 0 after a build; when a command of the build fails, its exit code (with its
// output and "v02build: ..." on standard error); 1 when the program cannot be built for
// another reason; 2 for a wrong command line; with --run, the program's own exit code (a
// Windows program runs under wine).
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/builder/commands.h"
#include "platform/builder/job_runner.h"
#include "platform/builder/program_builder.h"
#include "platform/builder/tool_places.h"

namespace fs = std::filesystem;

namespace {

// The caller picks the stream: a request for help prints to standard output and ends with 0, while
// a wrong command line prints the same text to standard error and ends with 2.
void Usage(std::ostream& out) {
  out << "usage: v02build [-b dir] [-o file] [-s] [-g] [--smart off|all|split] [-D NAME[=value]]...\n"
         "                [-j N] [--target linux|win32] [--tools dir] [-v] [--run] main.v02\n"
         "                [-- arguments...]\n"
         "  -b dir        build directory (default: .v02build beside main.v02)\n"
         "  -o file       executable to write (default: the main unit's name in the build directory)\n"
         "  -s            translate with smart-linking sections\n"
         "  -g            debug information: source lines for gdb and in run-time errors\n"
         "  --smart mode  assemble sections: off (all, plain), all (one object), split (default)\n"
         "  -D NAME       define NAME for conditional assembly of every module\n"
         "  -j N          run up to N commands at once (default: the processors it may use)\n"
         "  --target sys  linux (default): an i386 ELF executable; win32: a PE32 console\n"
         "                executable (name.exe) made with the i686-w64-mingw32 tools\n"
         "  --tools dir   where v02c and v02as are (default: beside v02build); the run-time and\n"
         "                the system unit are in dir/../lib/v02c when it exists, else in dir\n"
         "  -v            show every command line\n"
         "  --run         run the program after building it, with the arguments after --\n";
}

// Accepts plain decimal digits only, so a sign, a blank or an empty text is refused before
// std::stoul could throw on it. The limit of four digits keeps the value at 9999 or less, so the
// cast cannot lose anything. The count is stored before its range is checked: "0" returns false
// but leaves 0 in count, so a caller must not use it after a failure.
bool ReadJobCount(const std::string& text, unsigned& count) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  count = static_cast<unsigned>(std::stoul(text));
  return count >= 1 && count <= v02build::kMaxJobs;
}

// What ReadCommand collects: Settings goes to the builder, while the other two fields matter only
// to main once the build has succeeded.
struct TCommand {
  v02build::TBuildSettings Settings;
  bool RunAfterBuild = false;
  std::vector<std::string> ProgramArguments;
};

// Returns 0 when the command line was read, otherwise the exit code to end with.
int ReadCommand(int argc, char** argv, TCommand& command) {
  v02build::TBuildSettings& settings = command.Settings;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next word as the option's value and moves i onto it, so the loop does not read it
    // again as an option. At the end of the line it returns null and leaves i alone.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* text = nullptr;
    if (arg == "--") {
      // The words after "--" are copied unread, so the program can have options spelled like those
      // of v02build. When "--" is the last word the range is empty. Leaving the loop, not the
      // function, still runs the checks and defaults below.
      command.ProgramArguments.assign(argv + i + 1, argv + argc);
      break;
    } else if (arg == "-h" || arg == "--help") {
      Usage(std::cout);
      // Negative because 0 would tell main to go on and build; main turns it into exit code 0.
      return -1;
    } else if (arg == "-s") {
      settings.SmartLinking = true;
    } else if (arg == "-g") {
      settings.DebugInfo = true;
    } else if (arg == "-v") {
      settings.Verbose = true;
    } else if (arg == "--run") {
      command.RunAfterBuild = true;
    } else if (arg == "-j" || (arg.size() > 2 && arg.compare(0, 2, "-j") == 0)) {
      // "-j8" gives "8" from the same word. For "-j 8", value() first advances i, so argv[i] is
      // then the "8". A missing number gives an empty text, which ReadJobCount refuses.
      std::string count = arg.size() > 2 ? arg.substr(2) : std::string(value() ? argv[i] : "");
      if (!ReadJobCount(count, settings.Jobs)) {
        std::cerr << "v02build: -j needs a number of commands from 1 to " << v02build::kMaxJobs << "\n";
        return 2;
      }
    } else if ((arg == "-b" || arg == "-o" || arg == "--tools" || arg == "-D" || arg == "--smart" ||
                arg == "--target") &&
               (text = value()) != nullptr) {
      // Here text is never null: an option without its value fails the condition above and falls
      // through to the "unknown or incomplete" branch. A repeated -b, -o or --tools replaces the
      // earlier value, while each -D adds to the list in order.
      if (arg == "-b") settings.BuildDirectory = text;
      if (arg == "-o") settings.Output = text;
      if (arg == "--tools") settings.Tools = text;
      if (arg == "-D") settings.Defines.push_back(text);
      if (arg == "--target" && !v02build::ParseTargetSystem(text, settings.Target)) {
        std::cerr << "v02build: unknown target '" << text << "' (linux or win32)\n";
        return 2;
      }
      if (arg == "--smart") {
        std::string mode = text;
        if (mode == "off") settings.SmartMode = v02build::TSmartMode::Off;
        else if (mode == "all") settings.SmartMode = v02build::TSmartMode::All;
        else if (mode == "split") settings.SmartMode = v02build::TSmartMode::Split;
        else {
          std::cerr << "v02build: unknown smart-linking mode '" << mode << "'\n";
          return 2;
        }
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" does not come here, since the test asks for more than one character; it is
      // taken as a main unit name.
      std::cerr << "v02build: unknown or incomplete option '" << arg << "'\n";
      Usage(std::cerr);
      return 2;
    } else if (settings.MainSource.empty()) {
      settings.MainSource = arg;
    } else {
      std::cerr << "v02build: only one main unit is allowed\n";
      return 2;
    }
  }
  if (settings.MainSource.empty()) {
    Usage(std::cerr);
    return 2;
  }
  // Only the last path component counts: "dir.x/prog" becomes "dir.x/prog.v02", while "prog.txt"
  // stays as written.
  if (!settings.MainSource.has_extension()) settings.MainSource += ".v02";
  // The default must be set before the next line, which derives the library directory from Tools.
  if (settings.Tools.empty()) settings.Tools = v02build::OwnDirectory();
  settings.Library = v02build::LibraryDirectoryFor(settings.Tools);
  // The progress line goes to a terminal only: standard error, else standard output.
  settings.ProgressFd = isatty(2) ? 2 : isatty(1) ? 1 : -1;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TCommand command;
  int code = ReadCommand(argc, argv, command);
  if (code != 0) return code < 0 ? 0 : code;
  v02build::TProgramBuilder builder(command.Settings);
  if (!builder.Build()) {
    std::cerr << "v02build: " << builder.Error() << "\n";
    // A process status keeps only its low eight bits, so a code of 256 would reach the shell as 0
    // and look like success. Codes outside 1 to 255 therefore become 1.
    return builder.ExitCode() > 0 && builder.ExitCode() < 256 ? builder.ExitCode() : 1;
  }
  if (!command.RunAfterBuild) return 0;
  // The full path names the file itself, where a bare name such as "hello" could be taken for a
  // command to look up in PATH.
  std::string program = fs::absolute(builder.Output()).string();
  std::vector<std::string> words = v02build::ProgramCommand(command.Settings.Target, program, command.ProgramArguments);
  // Text still buffered here would otherwise appear after the program's own output.
  std::cout.flush();
  return v02build::RunCommand(words);
}
