// TTasmBridge, module level: the two runs, files and INCLUDE, conditional assembly, and
// the directives (segments, model, PUBLIC/EXTRN, equates, data, labels, STRUC, PROC with
// ARG and LOCAL). Instructions are in tasm_instructions.cpp, expressions in
// tasm_expression.cpp.
//
// Names: every symbol is matched in lower case (TASM without /ml). A name that is PUBLIC
// or EXTRN while a language is in force (.MODEL FLAT, C or STDCALL) gets the leading
// underscore of the C naming convention in the object file; names declared before any
// .MODEL line (the run-time routines of V02RTL.INC) keep their plain lower-case spelling.
// @@ names after LOCALS belong to the enclosing PROC and become assembler-local labels.
#include "platform/bridge/tasm_bridge.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace v02as {

namespace {

// Translates one module to GNU as text by reading it twice through the same path: RunPass,
// ProcessFile, ProcessLine, then conditionals, then statements. The first run collects symbols and
// naming decisions; the second repeats the walk with the first run's symbols as FinalSymbols, so
// forward references resolve, and only then does Emit keep text. Both runs must therefore make the
// same scope and label decisions, which is why RunPass resets the state they depend on. Errors
// travel up as false from Error, and the first one ends the translation.
constexpr int kMaxIncludeDepth = 16;

// Binary mode keeps carriage returns in the text, so ProcessFile strips them itself and a file
// reads the same on each platform.
bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

// The slash stays on the result so that a file name can be appended directly: "src/a.asm" gives
// "src/", and "a.asm" gives "", which leaves a name relative to the working directory.
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Size in bytes of a type word (BYTE, WORD, DWORD); 0 for anything else.
int TypeSize(const TasmToken& token) {
  if (IsWord(token, "byte")) return 1;
  if (IsWord(token, "word")) return 2;
  if (IsWord(token, "dword")) return 4;
  return 0;
}

}  // namespace

TTasmBridge::TTasmBridge(TBridgeOptions options) : Options(std::move(options)) {}

// The second run starts only when the first succeeded, since it relies on a complete FinalSymbols.
// output is left untouched on failure, but errors is filled in either case: %OUT messages are
// collected there too, so a non-empty errors does not mean failure. The returned flag decides.
bool TTasmBridge::Translate(const std::string& path, std::string& output, std::string& errors) {
  bool ok = RunPass(1, path);
  if (ok) {
    FinalSymbols = Symbols;
    ok = RunPass(2, path);
  }
  errors = Errors;
  if (ok) output = Output;
  return ok;
}

bool TTasmBridge::RunPass(int pass, const std::string& path) {
  Pass = pass;
  Output.clear();
  Symbols.clear();
  LabelsThisPass.clear();
  // Decorated and Publics survive into the second run. A name may be used before its PUBLIC line,
  // and its underscore must already be known when that earlier use is written.
  if (pass == 1) {
    Decorated.clear();
    Publics.clear();
  }
  Procedures.clear();
  Conditions.clear();
  CurrentSegment = Segment::None;
  CurrentModel = Model::None;
  LocalsEnabled = false;
  // The scope numbers become part of the keys of @@ names, so both runs must count from zero.
  // Otherwise a forward jump to an @@ label would look for a key that the first run never stored.
  LocalScope = ScopeCounter = 0;
  InProc = BodyStarted = InStruc = false;
  Ended = false;
  Debug.Reset(Options.Target);
  LeavePending = false;
  // Defines enter as EQU symbols, again in each run because Symbols was cleared. The module may
  // repeat such a name with EQU and the same value; another value, or "=", is rejected by
  // DefineEquate.
  for (const auto& [name, value] : Options.Defines) {
    TSymbol symbol;
    symbol.Kind = SymKind::Equate;
    symbol.Value = value;
    Symbols[Lower(name)] = symbol;
  }
  // TASM defines ??version itself; the module's assembler check relies on it.
  TSymbol version;
  version.Kind = SymKind::Equate;
  version.Value = 0x500;
  Symbols["??version"] = version;

  if (pass == 2) {
    Emit("# GNU as source for i386, translated from " + path + " by v02as.\n");
    // This may leave the assembler in the note section. CurrentSegment is still None, so the first
    // .CODE or .DATA always writes its own section line before anything is placed.
    Emit(StackNoteLine(Options.Target));
  }
  if (!ProcessFile(path, 0)) return false;
  CurrentFile = path;
  CurrentLine = 0;
  // Conditions is shared by all files of a run, so an IF may be closed in another file than the
  // one that opened it, and the balance is checked only here. An END inside an active IF also
  // arrives here with the IF still open, because its ENDIF is never read.
  if (!Conditions.empty()) {
    CurrentFile = Conditions.back().File;
    CurrentLine = Conditions.back().Line;
    return Error("IF without ENDIF");
  }
  if (InProc) return Error("PROC " + ProcName + " without ENDP at the end of the module");
  if (InStruc) return Error("STRUC " + StrucName + " without ENDS at the end of the module");
  if (pass == 2) {
    for (const auto& [key, where] : Publics) {
      if (!IsDefinedHere(key)) {
        // The position moves back to the place where the name was first declared PUBLIC, so that
        // the message points there and not at the end of the module.
        CurrentFile = where.first;
        CurrentLine = where.second;
        return Error("PUBLIC symbol " + key + " is not defined in this module");
      }
      Emit("\t.globl " + Quote(OutputName(key)) + "\n");
    }
    // The table leaves the assembler in the read-only section. EndModule may follow it because its
    // text begins by switching back to .text.
    if (Options.ProcedureTable) EmitProcedureTable();
    Emit(Debug.EndModule());
  }
  return true;
}

// One entry of 8 bytes per procedure in the section v02_procedures: its address and its name
// as the source wrote it. The linker puts the sections of every object it takes one after
// the other, so a procedure that smart linking leaves out has no entry, and the run-time
// finds the table between bounds that the linker gives (object_format.h).
void TTasmBridge::EmitProcedureTable() {
  if (Procedures.empty()) return;
  Emit("\n" + ProcedureTableSectionLine(Options.Target) + "\t.balign 4\n");
  for (std::size_t i = 0; i < Procedures.size(); ++i) {
    Emit("\t.long " + Quote(Procedures[i].first) + ", .Lv02_procedure_" + std::to_string(i) + "\n");
  }
  Emit(ReadOnlySectionLine(Options.Target));
  for (std::size_t i = 0; i < Procedures.size(); ++i) {
    std::string text;
    for (char c : DemangleProcedure(Procedures[i].second)) {
      // A quote or backslash would end or alter the .asciz string, so each gets a backslash in
      // front.
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    Emit(".Lv02_procedure_" + std::to_string(i) + ":\t.asciz \"" + text + "\"\n");
  }
}

// A name without "$" is returned unchanged. Otherwise a "?" before the first "$" splits off the
// owner: "TShape?Area$i$" gives "TShape.Area", "TShape?$Create$" gives "TShape.create", and a
// remainder that starts with any other "$" gives "TShape.destroy". The "$Create$" test must come
// first, since that name starts with "$" as well. The debug information uses the same function, so
// gdb and the procedure table show the same names.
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
  } else if (!rest.empty() && rest[0] == '$') {
    name = "destroy";
  } else {
    name = rest.substr(0, rest.find('$'));
  }
  return owner.empty() ? name : owner + "." + name;
}

// Reads the whole file and feeds it line by line; the last line needs no newline. Ended is shared,
// so an END in an included file stops the files that include it as well. The caller's position is
// restored only on success.
bool TTasmBridge::ProcessFile(const std::string& path, int depth) {
  // The module itself has depth 0, so 16 nested includes are accepted and the seventeenth fails.
  // This also stops a file that includes itself.
  if (depth > kMaxIncludeDepth) return Error("INCLUDE nested too deeply");
  std::string text;
  if (!ReadWholeFile(path, text)) return Error("cannot read file " + path);
  std::string savedFile = CurrentFile;
  int savedLine = CurrentLine;
  CurrentFile = path;
  CurrentLine = 0;
  std::size_t pos = 0;
  bool ok = true;
  IncludeDepth = depth;
  while (ok && !Ended && pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos = end + 1;
    ++CurrentLine;
    ok = ProcessLine(line);
  }
  if (ok) {
    CurrentFile = savedFile;
    CurrentLine = savedLine;
  }
  return ok;
}

// Returns false so that a caller can report and fail in one statement. The position comes from
// CurrentFile and CurrentLine: "a.asm:12: error: ..." on a line, "a.asm: error: ..." when the line
// is 0, and "v02as: error: ..." before any file is open.
bool TTasmBridge::Error(const std::string& message) {
  Errors.append(CurrentFile.empty() ? std::string("v02as") : CurrentFile);
  if (CurrentLine > 0) {
    Errors.push_back(':');
    Errors.append(std::to_string(CurrentLine));
  }
  Errors.append(": error: ");
  Errors.append(message);
  Errors.push_back('\n');
  return false;
}

// Text is dropped in the first run, so callers emit without asking which run it is. Their
// arguments are still evaluated: calls such as Debug.Line inside an Emit change state in both
// runs.
void TTasmBridge::Emit(const std::string& text) {
  if (Pass == 2) Output += text;
}

// ---------------------------------------------------------------------------------
// Lines and conditional assembly

bool TTasmBridge::ProcessLine(const std::string& line) {
  std::vector<TasmToken> t;
  std::string error;
  bool active = Conditions.empty() || Conditions.back().Active;
  if (active && ProcessMarker(line)) return true;
  if (!TokenizeLine(line, t, error)) {
    // Inside a skipped branch TASM reads only the conditional directives.
    if (!active) return true;
    return Error(error);
  }
  if (t.empty()) return true;
  bool handled = false;
  if (!ProcessConditional(t, handled)) return false;
  if (handled) return true;
  if (!(Conditions.empty() || Conditions.back().Active)) return true;
  return ProcessStatement(t);
}

// ';@file' turns the debug information on (the first one counts); ';@line' lines count
// only then. Both are comments, so the line is done.
bool TTasmBridge::ProcessMarker(const std::string& line) {
  std::string file;
  std::int32_t number = 0;
  switch (TDebugInfo::ReadMarker(line, file, number)) {
    case TDebugInfo::TMarker::File: {
      std::error_code ec;
      std::string directory = std::filesystem::current_path(ec).string();
      // The start of the code is marked in .text; the segment the module is in goes on.
      Emit(Debug.BeginModule(file, directory) + SegmentLine(CurrentSegment));
      return true;
    }
    case TDebugInfo::TMarker::Line:
      if (!Debug.Enabled()) return true;
      if (InProc && !BodyStarted) {
        BodyLine = number;
      } else {
        // A label for the run-time's table is wanted only where the marker stands in code. In
        // .DATA or inside a STRUC it would record an address that belongs to no instruction.
        Emit(Debug.Line(number, CurrentSegment == Segment::Code && !InStruc));
      }
      return true;
    case TDebugInfo::TMarker::None:
      break;
  }
  return false;
}

bool TTasmBridge::ProcessConditional(const std::vector<TasmToken>& t, bool& handled) {
  handled = true;
  bool outerActive = Conditions.empty() || Conditions.back().Active;
  const TasmToken& w = t[0];
  if (IsWord(w, "if") || IsWord(w, "ife") || IsWord(w, "ifdef") || IsWord(w, "ifndef") || IsWord(w, "if1") ||
      IsWord(w, "if2")) {
    TCondition condition;
    bool value = false;
    // The operand of an IF nested in a skipped branch is not evaluated, so it may use symbols that
    // do not exist there. The IF is still pushed, so that its ENDIF closes it and not the outer
    // one.
    if (outerActive) {
      if (IsWord(w, "ifdef") || IsWord(w, "ifndef")) {
        if (t.size() != 2 || t[1].Kind != TokKind::Name) return Error("IFDEF and IFNDEF take one symbol name");
        // Symbols is asked directly and not FindSymbol, which would also find names from the first
        // run. A name defined only further down thus counts as undefined in both runs, and both
        // take the same branch.
        value = Symbols.count(KeyOf(t[1].Text)) != 0;
        if (IsWord(w, "ifndef")) value = !value;
      } else if (IsWord(w, "if1") || IsWord(w, "if2")) {
        if (t.size() != 1) return Error("IF1 and IF2 take no operand");
        value = IsWord(w, "if1") ? Pass == 1 : Pass == 2;
      } else {
        std::int64_t number = 0;
        if (t.size() < 2) return Error("IF needs an expression");
        if (!ParseConstant(t, 1, number)) return false;
        value = IsWord(w, "if") ? number != 0 : number == 0;
      }
    }
    condition.Active = outerActive && value;
    condition.File = CurrentFile;
    condition.Line = CurrentLine;
    condition.Taken = condition.Active;
    Conditions.push_back(condition);
    return true;
  }
  if (IsWord(w, "else")) {
    if (Conditions.empty()) return Error("ELSE without IF");
    if (t.size() != 1) return Error("ELSE takes no operand");
    TCondition& c = Conditions.back();
    if (c.SeenElse) return Error("second ELSE in one IF");
    c.SeenElse = true;
    bool parentActive = Conditions.size() < 2 || Conditions[Conditions.size() - 2].Active;
    // ELSE is active only when the enclosing branch is and no branch of this IF was taken. After
    // "IF 1" Taken is true and ELSE is skipped; after "IF 0" it is active; inside a skipped outer
    // branch parentActive is false, so neither part is read.
    c.Active = parentActive && !c.Taken;
    c.Taken = true;
    return true;
  }
  if (IsWord(w, "endif")) {
    if (Conditions.empty()) return Error("ENDIF without IF");
    if (t.size() != 1) return Error("ENDIF takes no operand");
    Conditions.pop_back();
    return true;
  }
  if (IsWord(w, "elseif") || IsWord(w, "elseifdef") || IsWord(w, "elseifndef")) {
    // When the whole IF lies inside a skipped branch, its ELSEIF is passed over. Anywhere else it
    // is an error, because ignoring it would choose the wrong lines.
    if (!outerActive && Conditions.size() > 1 && !Conditions[Conditions.size() - 2].Active) return true;
    return Error("ELSEIF is outside the supported subset");
  }
  handled = false;
  return true;
}

// ---------------------------------------------------------------------------------
// Statements: labels, named directives, directives, instructions

bool TTasmBridge::ProcessStatement(std::vector<TasmToken>& t) {
  // "name:" is a code label, possibly followed by an instruction.
  if (t.size() >= 2 && t[0].Kind == TokKind::Name && t[1].Kind == TokKind::Punct && t[1].Text == ":") {
    if (InStruc) return Error("label inside STRUC");
    // The entry sequence has to precede the label. If it came after, a jump back to a label at the
    // top of the body would push EBP and reserve the locals again.
    if (!StartBody()) return false;
    if (!DefineLabel(t[0].Text, true, 0)) return false;
    if (t.size() == 2) return true;
    return ProcessInstruction(t, 2);
  }
  if (t.size() >= 2 && t[0].Kind == TokKind::Name) {
    const TasmToken& second = t[1];
    bool named = IsWord(second, "equ") || (second.Kind == TokKind::Punct && second.Text == "=") ||
                 IsWord(second, "proc") || IsWord(second, "endp") || IsWord(second, "struc") ||
                 IsWord(second, "ends") || IsWord(second, "label") || IsWord(second, "db") ||
                 IsWord(second, "dw") || IsWord(second, "dd");
    if (named) return ProcessNamedDirective(t);
  }
  bool handled = false;
  if (!ProcessDirective(t, handled)) return false;
  if (handled) return true;
  if (t[0].Kind != TokKind::Name) return Error("instruction or directive expected");
  if (InStruc) return Error("instruction inside STRUC");
  return ProcessInstruction(t, 0);
}

bool TTasmBridge::ProcessNamedDirective(const std::vector<TasmToken>& t) {
  const std::string& name = t[0].Text;
  const TasmToken& word = t[1];
  if (IsWord(word, "equ")) return DefineEquate(name, t, 2, false);
  if (word.Kind == TokKind::Punct && word.Text == "=") return DefineEquate(name, t, 2, true);
  if (IsWord(word, "proc")) {
    if (t.size() > 2 && !(t.size() == 3 && IsWord(t[2], "near"))) return Error("PROC options are outside the subset");
    return BeginProc(name);
  }
  if (IsWord(word, "endp")) {
    if (t.size() != 2) return Error("ENDP takes no operand");
    if (InProc && KeyOf(name) != KeyOf(ProcName)) return Error("ENDP " + name + " does not close PROC " + ProcName);
    return EndProc();
  }
  if (IsWord(word, "struc")) {
    if (t.size() != 2) return Error("STRUC takes no operand");
    if (InStruc || InProc) return Error("STRUC inside STRUC or PROC");
    std::string key = KeyOf(name);
    const TSymbol* old = FindSymbol(key);
    // A structure may be declared again, for instance by a file included twice; DefineData then
    // checks that each member keeps its offset and size. The test of Symbols limits the conflict
    // to this run, as FindSymbol also returns entries of the first one.
    if (old && Symbols.count(key) && old->Kind != SymKind::Struct) return Error("symbol " + name + " already defined");
    TSymbol symbol;
    symbol.Kind = SymKind::Struct;
    Symbols[key] = symbol;
    InStruc = true;
    StrucName = name;
    StrucOffset = 0;
    if (Debug.Enabled()) Debug.BeginStructure(name);
    return true;
  }
  if (IsWord(word, "ends")) {
    if (t.size() != 2) return Error("ENDS takes no operand");
    if (!InStruc) return Error("ENDS without STRUC");
    if (KeyOf(name) != KeyOf(StrucName)) return Error("ENDS " + name + " does not close STRUC " + StrucName);
    InStruc = false;
    if (Debug.Enabled()) Debug.EndStructure(StrucOffset);
    return true;
  }
  if (IsWord(word, "label")) {
    if (t.size() != 3) return Error("LABEL needs one type");
    if (InStruc) return Error("LABEL inside STRUC");
    int size = TypeSize(t[2]);
    bool code = IsWord(t[2], "near") || IsWord(t[2], "proc");
    if (size == 0 && !code) return Error("LABEL type must be BYTE, WORD, DWORD or NEAR");
    if (!StartBody()) return false;
    return DefineLabel(name, code, size);
  }
  int unit = IsWord(word, "db") ? 1 : IsWord(word, "dw") ? 2 : 4;
  return DefineData(&name, unit, t, 2);
}

bool TTasmBridge::ProcessDirective(const std::vector<TasmToken>& t, bool& handled) {
  handled = true;
  const TasmToken& w = t[0];
  if (IsWord(w, ".386p") || IsWord(w, ".386") || IsWord(w, ".486") || IsWord(w, ".486p") || IsWord(w, ".586") ||
      IsWord(w, ".586p")) {
    if (t.size() != 1) return Error("processor directive takes no operand");
    return true;
  }
  if (IsWord(w, "locals")) {
    if (t.size() > 2 || (t.size() == 2 && !IsWord(t[1], "@@"))) return Error("LOCALS supports only the prefix @@");
    LocalsEnabled = true;
    return true;
  }
  if (IsWord(w, "nolocals")) {
    LocalsEnabled = false;
    return true;
  }
  if (IsWord(w, "include")) return Include(t);
  if (IsWord(w, ".model")) return SetModel(t);
  if (IsWord(w, ".code") || IsWord(w, ".data")) {
    if (t.size() != 1) return Error("segment directive takes no operand");
    if (InStruc) return Error("segment directive inside STRUC");
    // A PROC may leave the code segment before its first instruction. The entry sequence is
    // written now, while .text is still the current section.
    if (InProc && !StartBody()) return false;
    return SwitchSegment(IsWord(w, ".code") ? Segment::Code : Segment::Data);
  }
  if (IsWord(w, "public")) return DeclarePublic(t);
  if (IsWord(w, "extrn") || IsWord(w, "extern")) return DeclareExtern(t);
  if (IsWord(w, "arg")) return DeclareFrameSlots(t, true);
  if (IsWord(w, "local")) return DeclareFrameSlots(t, false);
  if (IsWord(w, "endp")) {
    if (t.size() != 1) return Error("ENDP takes no operand");
    return EndProc();
  }
  if (IsWord(w, "ends")) {
    if (t.size() != 1) return Error("ENDS takes no operand");
    if (!InStruc) return Error("ENDS without STRUC");
    InStruc = false;
    if (Debug.Enabled()) Debug.EndStructure(StrucOffset);
    return true;
  }
  if (IsWord(w, "end")) {
    if (t.size() != 1) return Error("END with a start address is outside the subset");
    if (InProc) return Error("END inside PROC " + ProcName);
    Ended = true;
    return true;
  }
  if (IsWord(w, "db") || IsWord(w, "dw") || IsWord(w, "dd")) {
    int unit = IsWord(w, "db") ? 1 : IsWord(w, "dw") ? 2 : 4;
    return DefineData(nullptr, unit, t, 1);
  }
  if (IsWord(w, "%out")) {
    // Written in the first run only, so that the message appears once. It joins Errors without
    // making the translation fail.
    if (Pass == 1) {
      std::string text;
      for (std::size_t i = 1; i < t.size(); ++i) text += (i > 1 ? " " : "") + t[i].Text;
      Errors += CurrentFile + ":" + std::to_string(CurrentLine) + ": message: " + text + "\n";
    }
    return true;
  }
  if (IsWord(w, ".err")) return Error("forced error (.ERR)");
  if (IsWord(w, "align")) {
    std::int64_t n = 0;
    if (!ParseConstant(t, 1, n)) return false;
    // A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4 and is
    // rejected.
    if (n <= 0 || (n & (n - 1)) != 0 || n > 4096) return Error("ALIGN needs a power of two");
    if (CurrentSegment == Segment::None) return Error("ALIGN outside a segment");
    if (!StartBody()) return false;
    Emit("\t.balign " + std::to_string(n) + "\n");
    return true;
  }
  handled = false;
  return true;
}

// ---------------------------------------------------------------------------------
// Directive helpers

bool TTasmBridge::Include(const std::vector<TasmToken>& t) {
  if (t.size() < 2) return Error("INCLUDE needs a file name");
  std::string name;
  if (t.size() == 2 && t[1].Kind == TokKind::String) {
    name = t[1].Text;
  } else {
    // The file name is written bare: glue the tokens back together.
    for (std::size_t i = 1; i < t.size(); ++i) name += t[i].Text;
  }
  std::vector<std::string> dirs;
  dirs.push_back(DirectoryOf(CurrentFile));
  for (const std::string& dir : Options.IncludeDirs) dirs.push_back(dir.empty() || dir.back() == '/' ? dir : dir + "/");
  for (const std::string& dir : dirs) {
    for (const std::string& candidate : {name, Lower(name)}) {
      std::string path = dir + candidate;
      std::ifstream probe(path);
      if (probe) {
        int depth = IncludeDepth;
        bool ok = ProcessFile(path, depth + 1);
        // ProcessFile sets IncludeDepth to its own depth, so it is put back for the rest of this
        // file. Otherwise includes that merely follow one another would count as nested.
        IncludeDepth = depth;
        return ok;
      }
    }
  }
  return Error("include file " + name + " not found");
}

bool TTasmBridge::SetModel(const std::vector<TasmToken>& t) {
  if (t.size() < 2 || !IsWord(t[1], "flat")) return Error(".MODEL supports only FLAT");
  if (t.size() == 2) {
    // Without a language the names declared from here on get no underscore, just as before the
    // first .MODEL line.
    CurrentModel = Model::None;
    return true;
  }
  if (t.size() != 4 || t[2].Text != ",") return Error(".MODEL FLAT takes one language: C or STDCALL");
  if (IsWord(t[3], "c")) {
    CurrentModel = Model::C;
  } else if (IsWord(t[3], "stdcall")) {
    CurrentModel = Model::Stdcall;
  } else {
    return Error("language " + t[3].Text + " is outside the subset (C or STDCALL)");
  }
  return true;
}

// The directive that enters a segment; none before the first.
std::string TTasmBridge::SegmentLine(Segment segment) {
  switch (segment) {
    case Segment::Code:
      return "\t.text\n";
    case Segment::Data:
      return "\t.data\n";
    case Segment::None:
      break;
  }
  return "";
}

// Writes the section line only on a change. Code that moves the assembler to another section by
// itself must therefore write SegmentLine(CurrentSegment) afterwards, as ProcessMarker and EndProc
// do.
bool TTasmBridge::SwitchSegment(Segment segment) {
  if (segment != CurrentSegment) Emit(SegmentLine(segment));
  CurrentSegment = segment;
  return true;
}

// After a name of a PUBLIC or EXTRN list: the end of the line, or "," and another name.
bool TTasmBridge::AcceptNameSeparator(const std::vector<TasmToken>& t, std::size_t& i,
                                      const char* directive) {
  if (i >= t.size()) return true;
  if (t[i].Text != ",") return Error(std::string("',' expected between ") + directive + " names");
  ++i;
  if (i >= t.size()) return Error("name expected after ','");
  return true;
}

bool TTasmBridge::DeclarePublic(const std::vector<TasmToken>& t) {
  std::size_t i = 1;
  if (i >= t.size()) return Error("PUBLIC needs a name");
  while (i < t.size()) {
    if (t[i].Kind != TokKind::Name) return Error("name expected after PUBLIC");
    std::string key = KeyOf(t[i].Text);
    // Keys are in lower case except for the ".L" that KeyOf puts before an @@ name, so a capital
    // ".L" at the start identifies one.
    if (key.rfind(".L", 0) == 0) return Error("a local @@ name cannot be PUBLIC");
    // emplace keeps the first declaration's position when a name is made PUBLIC twice.
    Publics.emplace(key, std::make_pair(CurrentFile, CurrentLine));
    if (Pass == 1) Decorated[key] = CurrentModel != Model::None;
    ++i;
    if (!AcceptNameSeparator(t, i, "PUBLIC")) return false;
  }
  return true;
}

bool TTasmBridge::DeclareExtern(const std::vector<TasmToken>& t) {
  std::size_t i = 1;
  if (i >= t.size()) return Error("EXTRN needs a name");
  while (i < t.size()) {
    if (t[i].Kind != TokKind::Name) return Error("name expected after EXTRN");
    std::string key = KeyOf(t[i].Text);
    if (i + 2 >= t.size() || t[i + 1].Text != ":") return Error("EXTRN " + t[i].Text + " needs ': type'");
    const TasmToken& type = t[i + 2];
    TSymbol symbol;
    symbol.Kind = SymKind::Extern;
    if (IsWord(type, "near") || IsWord(type, "proc")) {
      symbol.Code = true;
    } else if (TypeSize(type) != 0) {
      symbol.Size = TypeSize(type);
    } else {
      return Error("EXTRN type must be NEAR, PROC, BYTE, WORD or DWORD");
    }
    // Set only when nothing is recorded yet, whereas PUBLIC overwrites. For a name declared both
    // ways, PUBLIC thus decides about the underscore, whichever comes first.
    if (Pass == 1 && !Decorated.count(key)) Decorated[key] = CurrentModel != Model::None;
    // An EXTRN of a name that this module defines (several smart-linking sections
    // assembled at once) changes nothing.
    auto existing = Symbols.find(key);
    if (existing == Symbols.end()) {
      Symbols[key] = symbol;
    } else if (existing->second.Kind != SymKind::Extern && existing->second.Kind != SymKind::Label &&
               existing->second.Kind != SymKind::DataLabel) {
      return Error("EXTRN " + t[i].Text + " names a symbol that is not a label");
    }
    i += 3;
    if (!AcceptNameSeparator(t, i, "EXTRN")) return false;
  }
  return true;
}

// Serves EQU and "=". The expression is parsed before the symbol is stored, so "n = n + 1" reads
// the old n. EQU may be repeated with the same value and address, "=" may change both, and a name
// cannot pass from one kind to the other or from a label to an equate.
bool TTasmBridge::DefineEquate(const std::string& name, const std::vector<TasmToken>& t, std::size_t start,
                               bool redefinable) {
  std::string key = KeyOf(name);
  if (start >= t.size()) return Error("equate " + name + " needs a value");
  std::size_t i = start;
  TValue v;
  if (!ParseExpression(t, i, v)) return false;
  if (i != t.size()) return Error("text equates are outside the subset: '" + name + "' needs a numeric value");
  if (v.Mem || !v.Regs.empty() || v.StructName) return Error("equate " + name + " needs a numeric value");
  TSymbol symbol;
  symbol.Kind = redefinable ? SymKind::Redefinable : SymKind::Equate;
  symbol.Value = v.K;
  symbol.RelocSym = v.Sym;
  symbol.Code = v.CodeLabel;
  auto existing = Symbols.find(key);
  if (existing != Symbols.end()) {
    const TSymbol& old = existing->second;
    bool sameKind = old.Kind == symbol.Kind;
    if (!sameKind) return Error("symbol " + name + " already defined");
    if (!redefinable && (old.Value != symbol.Value || old.RelocSym != symbol.RelocSym)) {
      return Error("EQU symbol " + name + " redefined with another value");
    }
  } else if (FindSymbol(key) && Pass == 2) {
    const TSymbol* later = FindSymbol(key);
    if (later->Kind != symbol.Kind) return Error("symbol " + name + " already defined");
  }
  Symbols[key] = symbol;
  return true;
}

bool TTasmBridge::DefineLabel(const std::string& name, bool code, int size) {
  if (CurrentSegment == Segment::None) return Error("label " + name + " outside a segment");
  bool local = LocalsEnabled && name.rfind("@@", 0) == 0;
  if (code && !local && !InProc) {
    // Outside a PROC an ordinary code label starts a new stretch for @@ names.
    LocalScope = ++ScopeCounter;
  }
  std::string key = KeyOf(name);
  if (LabelsThisPass.count(key)) return Error("label " + name + " already defined");
  auto existing = Symbols.find(key);
  // An EXTRN entry may be replaced by the definition itself; any other earlier symbol of that name
  // is a conflict.
  if (existing != Symbols.end() && existing->second.Kind != SymKind::Extern) {
    return Error("symbol " + name + " already defined");
  }
  TSymbol symbol;
  symbol.Kind = code ? SymKind::Label : SymKind::DataLabel;
  symbol.Code = code;
  symbol.Size = size;
  Symbols[key] = symbol;
  LabelsThisPass.insert(key);
  Emit(Quote(OutputName(key)) + ":\n");
  return true;
}

bool TTasmBridge::DefineData(const std::string* name, int unit, const std::vector<TasmToken>& t, std::size_t start) {
  if (InStruc) {
    // A STRUC member: its offset is the size of the members before it.
    std::int64_t count = 0;
    std::size_t i = start;
    while (i < t.size()) {
      if (t[i].Kind == TokKind::String && unit == 1) {
        count += static_cast<std::int64_t>(t[i].Text.size());
        ++i;
      } else if (t[i].Kind == TokKind::Name && t[i].Text == "?") {
        ++count;
        ++i;
      } else {
        TValue v;
        if (!ParseExpression(t, i, v)) return false;
        ++count;
      }
      if (i < t.size()) {
        if (t[i].Text != ",") return Error("',' expected between data items");
        ++i;
        if (i >= t.size()) return Error("data item expected after ','");
      }
    }
    if (count == 0) return Error("data directive needs a value");
    if (name) {
      std::string key = KeyOf(*name);
      auto existing = Symbols.find(key);
      if (existing != Symbols.end()) {
        if (existing->second.Kind != SymKind::Member || existing->second.Value != StrucOffset ||
            existing->second.Size != unit) {
          return Error("structure member " + *name + " redefined with another offset or type");
        }
      }
      TSymbol symbol;
      symbol.Kind = SymKind::Member;
      symbol.Value = StrucOffset;
      symbol.Size = unit;
      Symbols[key] = symbol;
      if (Debug.Enabled()) Debug.AddMember(*name, StrucOffset);
    }
    // Items are counted first and scaled by the unit: DB "abc",? counts 3 + 1 and adds 4 bytes, DD
    // ?,? adds 8. There is no padding, so the offsets are exactly the sums of the sizes before
    // them.
    StrucOffset += count * unit;
    return true;
  }
  if (CurrentSegment == Segment::None) return Error("data outside a segment");
  if (!StartBody()) return false;
  if (name && !DefineLabel(*name, false, unit)) return false;
  if (start >= t.size()) return Error("data directive needs a value");
  const char* directive = unit == 1 ? "\t.byte " : unit == 2 ? "\t.short " : "\t.long ";
  std::string items;
  auto add = [&](const std::string& item) { items += (items.empty() ? "" : ", ") + item; };
  std::size_t i = start;
  while (i < t.size()) {
    // With DB each character becomes a byte. With DW or DD a string no longer than the unit goes
    // on to ParseExpression as a value, and a longer one is an error.
    if (t[i].Kind == TokKind::String && (unit == 1 || t[i].Text.size() > static_cast<std::size_t>(unit))) {
      if (unit != 1) return Error("string too long for DW or DD");
      for (unsigned char c : t[i].Text) add(std::to_string(c));
      ++i;
    } else if (t[i].Kind == TokKind::Name && t[i].Text == "?") {
      add("0");
      ++i;
    } else {
      TValue v;
      if (!ParseExpression(t, i, v)) return false;
      std::int64_t repeat = 1;
      if (i < t.size() && IsWord(t[i], "dup")) {
        if (!v.Sym.empty() || v.Mem || !v.Regs.empty()) return Error("DUP count must be a number");
        repeat = v.K;
        if (repeat < 0 || repeat > 1 << 24) return Error("DUP count out of range");
        ++i;
        if (i + 2 >= t.size() || t[i].Text != "(") return Error("'(' expected after DUP");
        ++i;
        if (t[i].Kind == TokKind::Name && t[i].Text == "?") {
          v = TValue();
          ++i;
        } else if (!ParseExpression(t, i, v)) {
          return false;
        }
        if (i >= t.size() || t[i].Text != ")") return Error("')' expected after DUP value");
        ++i;
      }
      if (!v.Regs.empty()) return Error("a register is not a data value");
      std::string item;
      if (!v.Sym.empty()) {
        if (unit != 4) return Error("an address needs DD");
        item = Quote(v.Sym);
        if (v.K != 0) item += (v.K > 0 ? "+" : "") + std::to_string(v.K);
      } else {
        // The range covers both the signed and the unsigned reading of the unit, so DB takes -128
        // to 255, and 255 and -1 give the same byte. An address skips this test, as its value is
        // known only to the linker.
        std::int64_t limit = unit == 1 ? 255 : unit == 2 ? 65535 : 0xFFFFFFFFll;
        std::int64_t low = unit == 1 ? -128 : unit == 2 ? -32768 : -2147483648ll;
        if (v.K > limit || v.K < low) return Error("value " + std::to_string(v.K) + " out of range");
        item = std::to_string(v.K);
      }
      // The repeated value is written out in full: DB 3 DUP (7) becomes ".byte 7, 7, 7". The limit
      // on the count bounds the length of this text.
      for (std::int64_t r = 0; r < repeat; ++r) add(item);
    }
    if (i < t.size()) {
      if (t[i].Text != ",") return Error("',' expected between data items");
      ++i;
      if (i >= t.size()) return Error("data item expected after ','");
    }
  }
  Emit(directive + items + "\n");
  return true;
}

// Opens the PROC but writes no entry sequence, since the ARG and LOCAL lines that fix the frame
// are still to come; StartBody does that later. ProcModel records the language in force here. The
// new scope starts after the PROC's own key is made, so @@ names inside it are separate from those
// of other PROCs.
bool TTasmBridge::BeginProc(const std::string& name) {
  if (InProc) return Error("PROC " + name + " inside PROC " + ProcName);
  if (InStruc) return Error("PROC inside STRUC");
  if (CurrentSegment != Segment::Code) return Error("PROC outside the code segment");
  InProc = true;
  BodyStarted = false;
  ProcName = name;
  FrameSlots.clear();
  ArgBytes = LocalBytes = 0;
  ProcModel = CurrentModel;
  std::string key = KeyOf(name);
  if (LabelsThisPass.count(key)) return Error("label " + name + " already defined");
  auto existing = Symbols.find(key);
  if (existing != Symbols.end() && existing->second.Kind != SymKind::Extern) {
    return Error("symbol " + name + " already defined");
  }
  TSymbol symbol;
  symbol.Kind = SymKind::Label;
  symbol.Code = true;
  Symbols[key] = symbol;
  LabelsThisPass.insert(key);
  LocalScope = ++ScopeCounter;
  Emit("\n" + Quote(OutputName(key)) + ":\n");
  if (Pass == 2) Procedures.emplace_back(OutputName(key), name);
  if (Debug.Enabled()) {
    Emit("\t.cfi_startproc\n");
    Debug.BeginProcedure(Quote(OutputName(key)), name);
  }
  LeavePending = false;
  BodyLine = -1;
  return true;
}

bool TTasmBridge::EndProc() {
  if (!InProc) return Error("ENDP without PROC");
  // A PROC without any instruction still gets its entry sequence if it has a frame.
  if (!StartBody()) return false;
  if (Debug.Enabled()) {
    // The end label must be in .text even when the PROC ends in another segment, because the debug
    // information subtracts the PROC's start from it to get the code's length. The segment line
    // then returns to where the module was.
    Emit("\t.text\n" + Debug.EndProcedure() + ":\n\t.cfi_endproc\n" + SegmentLine(CurrentSegment));
  }
  InProc = false;
  FrameSlots.clear();
  LocalScope = ++ScopeCounter;
  return true;
}

bool TTasmBridge::DeclareFrameSlots(const std::vector<TasmToken>& t, bool isArg) {
  const char* what = isArg ? "ARG" : "LOCAL";
  if (!InProc) return Error(std::string(what) + " outside PROC");
  // Once the entry sequence is written, its size for the locals is fixed, so no further slot can
  // be added.
  if (BodyStarted) return Error(std::string(what) + " after the first instruction of the PROC");
  std::size_t i = 1;
  if (i >= t.size()) return Error(std::string(what) + " needs a name");
  while (i < t.size()) {
    if (t[i].Kind != TokKind::Name) return Error(std::string("name expected after ") + what);
    std::string name = t[i].Text;
    int size = 4;
    ++i;
    if (i < t.size() && t[i].Text == ":") {
      if (i + 1 >= t.size()) return Error("type expected after ':'");
      size = TypeSize(t[i + 1]);
      if (size == 0) return Error(std::string(what) + " type must be BYTE, WORD or DWORD");
      i += 2;
    }
    std::string key = Lower(name);
    if (FrameSlots.count(key)) return Error(std::string(what) + " " + name + " declared twice in one PROC");
    TFrameSlot slot;
    slot.Size = size;
    if (isArg) {
      // At EBP lie the saved EBP and, 4 bytes up, the return address, so arguments start at 8.
      // Each slot takes 4 bytes whatever its type: two ARGs get 8 and 12, two LOCALs get -4 and
      // -8. Several ARG or LOCAL lines continue the same count.
      slot.Offset = 8 + ArgBytes;
      ArgBytes += 4;
    } else {
      LocalBytes += 4;
      slot.Offset = -LocalBytes;
    }
    FrameSlots[key] = slot;
    if (Debug.Enabled()) Debug.AddSlot(name, slot.Offset, isArg);
    if (i < t.size()) {
      if (t[i].Text != ",") return Error(std::string("',' expected between ") + what + " names");
      ++i;
      if (i >= t.size()) return Error("name expected after ','");
    }
  }
  return true;
}

// The first line of a PROC's body gets the entry sequence when the PROC has a frame.
bool TTasmBridge::StartBody() {
  if (!InProc || BodyStarted) return true;
  BodyStarted = true;
  if (!HasFrame()) return true;
  if (CurrentSegment != Segment::Code) return Error("PROC body outside the code segment");
  if (Debug.Enabled()) {
    // The unwind notes follow each step. After the push the caller's frame address is ESP + 8 and
    // the old EBP is saved 8 below it; once EBP holds ESP the same address is EBP + 8 and stays
    // valid while ESP moves. Each note must stay directly behind its instruction.
    Emit("\tpushl %ebp\n\t.cfi_def_cfa_offset 8\n\t.cfi_offset %ebp, -8\n\tmovl %esp, %ebp\n"
         "\t.cfi_def_cfa_register %ebp\n");
  } else {
    Emit("\tpushl %ebp\n\tmovl %esp, %ebp\n");
  }
  if (LocalBytes != 0) Emit("\tsubl $" + std::to_string(LocalBytes) + ", %esp\n");
  if (BodyLine >= 0) Emit(Debug.Line(BodyLine, true));
  BodyLine = -1;
  return true;
}

// ---------------------------------------------------------------------------------
// Names

std::string TTasmBridge::KeyOf(const std::string& spelling) const {
  std::string key = Lower(spelling);
  if (LocalsEnabled && key.rfind("@@", 0) == 0) return ".L" + key + "." + std::to_string(LocalScope);
  return key;
}

std::string TTasmBridge::OutputName(const std::string& key) const {
  auto decorated = Decorated.find(key);
  if (decorated != Decorated.end() && decorated->second) return "_" + key;
  return key;
}

// Names such as "TShape?Area$i" contain "?" and "$", which GNU as could read as something other
// than part of a symbol; in quotes the name is taken whole.
std::string TTasmBridge::Quote(const std::string& name) { return "\"" + name + "\""; }

// This run's entry comes first, so a "=" symbol has the value it was last given. Only in the
// second run, for a name not yet reached, is the first run's final entry used; in the first run
// such a name gives null, and callers must allow for that. The pointer is into the map and is not
// owned by the caller.
const TTasmBridge::TSymbol* TTasmBridge::FindSymbol(const std::string& key) const {
  auto here = Symbols.find(key);
  if (here != Symbols.end()) return &here->second;
  if (Pass == 2) {
    auto later = FinalSymbols.find(key);
    if (later != FinalSymbols.end()) return &later->second;
  }
  return nullptr;
}

bool TTasmBridge::IsDefinedHere(const std::string& key) const {
  auto it = FinalSymbols.find(key);
  if (it == FinalSymbols.end()) return false;
  // Only labels count, so a name that is merely an equate, a structure or an EXTRN does not
  // satisfy a PUBLIC line.
  return it->second.Kind == SymKind::Label || it->second.Kind == SymKind::DataLabel;
}

}  // namespace v02as
