// Helpers for the unit compiler tests: compiling a source text held in a temporary file,
// a compact spelling of syntax trees and definitions for table tests, and a runner that
// performs a compilation that must fail in a child process, returning what it printed
// and its exit status.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "compiler/compiler.h"
#include "tests/common/child_run.h"

struct TCompileSettings {
  int NoSystemUnit = 1;
  int NoStartupCode = 1;
  int DisplayTables = 0;
  // Runs on the fresh compiler before Compile (to plant imported definitions, say).
  std::function<void(TCompiler&)> Before;
};

// Writes the text to a fresh file in the test's temporary folder; returns its path.
std::string WriteSource(std::string_view name, std::string_view text);

// A compiler over the text (file name "unit.v02" unless given), with the settings applied;
// Compile has run on a thread with a large stack. A fatal error ends the process, so use
// RunCompile for sources that must fail.
std::unique_ptr<TCompiler> CompileText(std::string_view text, TCompileSettings settings = {},
                                       std::string_view name = "unit.v02");

// Compiles the text in a child (file "unit.v02" in the temporary folder, named in the
// diagnostics as "unit.v02").
TChildRun RunCompile(std::string_view text, TCompileSettings settings = {});
// The exit status of a fatal error with that message number.
constexpr int FatalStatus(int message) { return 256 - message; }

// A tree in one line: a node is its token ("a", "12", "'c'", "\"s\"", "+", "if"), prefixed
// with "#" for a Statement and "%" for a Substatement; a node with subtrees is followed by
// "(Left Middle Right)" with "-" for a missing one.
std::string Dump(const TSyntaxTree* tree);
// The name of a definition: identifier text or the reserved word.
std::string NameOf(const TToken* token);
// A procedure or method: "name(type name, ...) flags=3 type=2 locals=[Result]".
std::string DescribeProcedure(const TDefinition* procedure);
// Names of a chain of definitions, separated by blanks.
std::string NamesOf(const TDefinition* first);
// The definition of that name in the chain, skipping list heads; the nth (from 0) of them.
TDefinition* Named(TDefinition* first, std::string_view name, int nth = 0);
// An imported definition (flag dfImported added) named `name`, appended to the unit list
// whose head is `list`, as a unit file would leave it.
TDefinition* PlantImported(TCompiler& compiler, TDefinition* list, std::int32_t category,
                           const char* name, std::int32_t flags);
// The identifier entry of the name, entered when absent.
TTokenValue Identifier(TCompiler& compiler, const char* name);
