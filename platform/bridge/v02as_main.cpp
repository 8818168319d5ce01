// v02as: command line of the assembler bridge. Reads one module in the TASM subset of
// v02c's output and writes GNU as source for i386 (assemble it with `as --32`, or for
// --target win32 with `i686-w64-mingw32-as`).
//   v02as [-D NAME[=value]]... [-I dir]... [--procedures] [--target linux|win32]
//         [-o output.s] input.asm
// Exit code 0 on success; 1 with "file:line: error: ..." lines on standard error otherwise.
// Nothing is written when the module has an error.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/bridge/tasm_bridge.h"

namespace {

void Usage() {
  std::cerr << "usage: v02as [-D NAME[=value]]... [-I dir]... [--procedures] [--target linux|win32]\n"
               "             [-o output.s] input.asm\n";
}

bool AddDefine(v02as::TBridgeOptions& options, const std::string& text) {
  std::size_t eq = text.find('=');
  std::string name = text.substr(0, eq);
  if (name.empty()) return false;
  std::int64_t value = 0;
  if (eq != std::string::npos) {
    try {
      value = std::stoll(text.substr(eq + 1), nullptr, 0);
    } catch (...) {
      return false;
    }
  }
  options.Defines[name] = value;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  v02as::TBridgeOptions options;
  std::string input, output;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const std::string& flag) -> std::string {
      if (arg.size() > flag.size()) return arg.substr(flag.size());
      if (i + 1 < argc) return argv[++i];
      return "";
    };
    if (arg.rfind("-D", 0) == 0 || arg.rfind("/d", 0) == 0) {
      if (!AddDefine(options, value(arg.substr(0, 2)))) {
        std::cerr << "v02as: invalid define '" << arg << "'\n";
        return 2;
      }
    } else if (arg.rfind("-I", 0) == 0) {
      options.IncludeDirs.push_back(value("-I"));
    } else if (arg == "-o") {
      if (i + 1 >= argc) {
        Usage();
        return 2;
      }
      output = argv[++i];
    } else if (arg == "--procedures") {
      options.ProcedureTable = true;
    } else if (arg == "--target") {
      if (i + 1 >= argc || !v02as::ParseTarget(argv[i + 1], options.Target)) {
        std::cerr << "v02as: --target needs linux or win32\n";
        return 2;
      }
      ++i;
    } else if (arg == "-h" || arg == "--help") {
      Usage();
      return 0;
    } else if (!arg.empty() && arg[0] == '-') {
      std::cerr << "v02as: unknown option '" << arg << "'\n";
      Usage();
      return 2;
    } else if (input.empty()) {
      input = arg;
    } else {
      std::cerr << "v02as: only one input file is allowed\n";
      return 2;
    }
  }
  if (input.empty()) {
    Usage();
    return 2;
  }
  if (output.empty()) {
    output = input;
    std::size_t dot = output.find_last_of('.');
    std::size_t slash = output.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) output.erase(dot);
    output += ".s";
  }
  // The directory of the bridge itself holds V02RTL.INC; it is searched last.
  std::string self = argv[0];
  std::size_t slash = self.find_last_of('/');
  if (slash != std::string::npos) options.IncludeDirs.push_back(self.substr(0, slash + 1));

  v02as::TTasmBridge bridge(options);
  std::string text, errors;
  bool ok = bridge.Translate(input, text, errors);
  std::cerr << errors;
  if (!ok) return 1;
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "v02as: cannot write " << output << "\n";
    std::remove(output.c_str());
    return 1;
  }
  return 0;
}
