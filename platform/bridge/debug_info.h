// TDebugInfo: the debug information of a module that v02c translated with -g. The module
// names its source in the comment line ';@file "name"' and places the code after each
// comment line ';@line n' at that source line. From these and from what the module declares
// anyway (each PROC with its ARG and LOCAL slots, each STRUC with its members, all of them
// named from their source names and type letters) it writes, as GNU as text: the .file and
// .loc directives from which the assembler builds the DWARF line table; .debug_info and
// .debug_abbrev with one compile unit holding a subprogram for every procedure (the name the
// user wrote, its address range, the frame at EBP) with its arguments and locals and their
// types; and the section v02_lines, the table from which the run-time names the source line
// of a run-time error. The bridge (tasm_bridge.cpp) calls it; it owns only what it collects.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/bridge/object_format.h"

namespace v02as {

class TDebugInfo {
 public:
  // A line of the module that is one of the two comment lines above.
  enum class TMarker { None, File, Line };
  // Reads `line` (blanks before the semicolon allowed): the name of ';@file "name"' or the
  // number of ';@line n'. A malformed marker is no marker, an ordinary comment.
  static TMarker ReadMarker(const std::string& line, std::string& file, std::int32_t& number);

  // Forgets everything: each run over the module starts afresh, for an object of the
  // target's format.
  void Reset(TTarget target);
  bool Enabled() const { return Active; }

  // The ';@file' line: the module's source. compilationDirectory is the directory that a
  // relative source name is relative to. Returns the directives to write at once.
  std::string BeginModule(const std::string& source, const std::string& compilationDirectory);
  // The ';@line' line: the .loc directive for the code that follows and, when the marker
  // stands in the code segment, a label for the run-time's line table.
  std::string Line(std::int32_t number, bool inCode);

  // A PROC opens: its symbol in the output (quoted) and its name as the module wrote it.
  void BeginProcedure(const std::string& outputSymbol, const std::string& written);
  // An ARG or LOCAL slot of the open PROC, at its offset from EBP.
  void AddSlot(const std::string& written, std::int64_t offset, bool argument);
  // ENDP: returns the label of the end of the procedure's code, to be written in the code.
  std::string EndProcedure();

  // A STRUC and its members, with their offsets; the structure's size is where its ENDS
  // leaves the offset.
  void BeginStructure(const std::string& written);
  void AddMember(const std::string& written, std::int64_t offset);
  void EndStructure(std::int64_t size);

  // The end of the module: the end of its code and the debug sections.
  std::string EndModule();

  // The name a type letter code stands for, as gdb shows it: "int", "char", "str", a class
  // name, an array as its element's name with "[]"; for the tests of the type table.
  static std::string TypeName(const std::string& code);
  // "a$i" is the variable a with the type code i; "?This" is this; "Result$i" Result.
  static void SplitVariable(const std::string& written, std::string& name, std::string& code);
  // The result type code of a procedure's symbol ("u" for none; "" when the symbol is not
  // in the translator's form).
  static std::string ResultCode(const std::string& symbol);

 private:
  struct TSlot {
    std::string Name;
    std::string Code;
    std::int64_t Offset = 0;
    bool Argument = false;
    bool Artificial = false;
  };
  struct TProcedure {
    std::string Symbol;
    std::string Name;
    std::string Owner;
    std::string Result;
    std::string EndLabel;
    std::int32_t Line = 0;
    std::vector<TSlot> Slots;
  };
  struct TMember {
    std::string Name;
    std::string Code;
    std::int64_t Offset = 0;
  };
  struct TStructure {
    std::string Name;
    std::int64_t Size = 0;
    // The size is the offset of the item "Class?$SIZE" that ends the translator's layouts.
    bool SizeKnown = false;
    std::vector<TMember> Members;
  };

  // The label of the type DIE of a code, asked for the first time: it joins the work list.
  std::string TypeLabel(const std::string& code);
  void WriteType(std::string& out, const std::string& code, const std::string& label);
  void WriteCompileUnit(std::string& out);
  void WriteProcedure(std::string& out, const TProcedure& procedure);
  void WriteLineTable(std::string& out) const;

  bool Active = false;
  TTarget Target = TTarget::Linux;
  std::string Source;
  std::string BaseName;
  std::string CompilationDirectory;
  std::int32_t LastLine = 0;
  std::int32_t LineLabels = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> TableLines;
  std::vector<TProcedure> Procedures;
  bool InProcedure = false;
  // By the structure's name in lower case (the bridge matches names without case).
  std::map<std::string, TStructure> Structures;
  std::string OpenStructure;
  // Type codes with their labels, in the order asked for (each gets its DIE in this order).
  std::map<std::string, std::string> TypeLabels;
  std::vector<std::string> TypeOrder;
};

}  // namespace v02as
