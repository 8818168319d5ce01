// TDebugInfo: reading the marker lines and writing the line directives, the DWARF 4 compile
// unit (subprograms, their arguments and locals, the types) and the run-time's line table.
// Every DIE refers to a type by a label of its own in .debug_info; each type code used is
// written once, after the subprograms. Types follow the source: int and char are base types,
// str is a pointer to char, an object's class is a typedef of a pointer to the structure of
// its fields (their STRUC members), and an array is a pointer to its elements.
#include "platform/bridge/debug_info.h"

#include <cctype>

#include "platform/bridge/tasm_bridge.h"
#include "platform/bridge/tasm_lexer.h"

namespace v02as {

namespace {

// DWARF numbers used here.
enum : int {
  kTagCompileUnit = 0x11,
  kTagBaseType = 0x24,
  kTagPointerType = 0x0f,
  kTagTypedef = 0x16,
  kTagStructureType = 0x13,
  kTagMember = 0x0d,
  kTagSubprogram = 0x2e,
  kTagFormalParameter = 0x05,
  kTagVariable = 0x34,
  kAtName = 0x03,
  kAtByteSize = 0x0b,
  kAtStmtList = 0x10,
  kAtLowPc = 0x11,
  kAtHighPc = 0x12,
  kAtLanguage = 0x13,
  kAtCompDir = 0x1b,
  kAtProducer = 0x25,
  kAtEncoding = 0x3e,
  kAtType = 0x49,
  kAtDataMemberLocation = 0x38,
  kAtDeclaration = 0x3c,
  kAtFrameBase = 0x40,
  kAtExternal = 0x3f,
  kAtDeclFile = 0x3a,
  kAtDeclLine = 0x3b,
  kAtLocation = 0x02,
  kAtArtificial = 0x34,
  kFormAddr = 0x01,
  kFormData2 = 0x05,
  kFormData4 = 0x06,
  kFormData1 = 0x0b,
  kFormString = 0x08,
  kFormRef4 = 0x13,
  kFormSecOffset = 0x17,
  kFormExprloc = 0x18,
  kFormFlagPresent = 0x19,
  kAteFloat = 0x04,
  kAteSigned = 0x05,
  kAteUnsignedChar = 0x08,
  kOpBreg5 = 0x75,
  kOpFbreg = 0x91,
  // The expression language of the source is closest to C: gdb then reads s.Width through
  // a pointer and prints a char with its character.
  kLangC89 = 0x0001,
};

// The abbreviation codes of the DIEs; the table below declares them in this order.
enum : int {
  kAbbrevCompileUnit = 1,
  kAbbrevBaseType,
  kAbbrevPointer,
  kAbbrevTypedef,
  kAbbrevStructure,
  kAbbrevMember,
  kAbbrevStructureDeclaration,
  kAbbrevSubprogram,
  kAbbrevSubprogramVoid,
  kAbbrevParameter,
  kAbbrevThis,
  kAbbrevVariable,
  kAbbrevStructureEmpty,
};

struct TAbbreviation {
  int Code;
  int Tag;
  bool Children;
  std::vector<std::pair<int, int>> Attributes;
};

const std::vector<TAbbreviation>& Abbreviations() {
  static const std::vector<TAbbreviation> table = {
      {kAbbrevCompileUnit, kTagCompileUnit, true,
       {{kAtProducer, kFormString}, {kAtLanguage, kFormData2}, {kAtName, kFormString},
        {kAtCompDir, kFormString}, {kAtLowPc, kFormAddr}, {kAtHighPc, kFormData4},
        {kAtStmtList, kFormSecOffset}}},
      {kAbbrevBaseType, kTagBaseType, false,
       {{kAtName, kFormString}, {kAtEncoding, kFormData1}, {kAtByteSize, kFormData1}}},
      {kAbbrevPointer, kTagPointerType, false, {{kAtByteSize, kFormData1}, {kAtType, kFormRef4}}},
      {kAbbrevTypedef, kTagTypedef, false, {{kAtName, kFormString}, {kAtType, kFormRef4}}},
      {kAbbrevStructure, kTagStructureType, true, {{kAtName, kFormString}, {kAtByteSize, kFormData4}}},
      {kAbbrevMember, kTagMember, false,
       {{kAtName, kFormString}, {kAtType, kFormRef4}, {kAtDataMemberLocation, kFormData4}}},
      {kAbbrevStructureDeclaration, kTagStructureType, false,
       {{kAtName, kFormString}, {kAtDeclaration, kFormFlagPresent}}},
      {kAbbrevSubprogram, kTagSubprogram, true,
       {{kAtName, kFormString}, {kAtDeclFile, kFormData1}, {kAtDeclLine, kFormData4}, {kAtLowPc, kFormAddr},
        {kAtHighPc, kFormData4}, {kAtFrameBase, kFormExprloc}, {kAtExternal, kFormFlagPresent},
        {kAtType, kFormRef4}}},
      {kAbbrevSubprogramVoid, kTagSubprogram, true,
       {{kAtName, kFormString}, {kAtDeclFile, kFormData1}, {kAtDeclLine, kFormData4}, {kAtLowPc, kFormAddr},
        {kAtHighPc, kFormData4}, {kAtFrameBase, kFormExprloc}, {kAtExternal, kFormFlagPresent}}},
      {kAbbrevParameter, kTagFormalParameter, false,
       {{kAtName, kFormString}, {kAtType, kFormRef4}, {kAtLocation, kFormExprloc}}},
      {kAbbrevThis, kTagFormalParameter, false,
       {{kAtName, kFormString}, {kAtType, kFormRef4}, {kAtLocation, kFormExprloc},
        {kAtArtificial, kFormFlagPresent}}},
      {kAbbrevVariable, kTagVariable, false,
       {{kAtName, kFormString}, {kAtType, kFormRef4}, {kAtLocation, kFormExprloc}}},
      {kAbbrevStructureEmpty, kTagStructureType, false, {{kAtName, kFormString}, {kAtByteSize, kFormData4}}},
  };
  return table;
}

// A text for .asciz and .file, with quotes and backslashes escaped and control bytes octal.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c >= 127) {
      const char digits[] = "01234567";
      out += '\\';
      out += digits[(c >> 6) & 7];
      out += digits[(c >> 3) & 7];
      out += digits[c & 7];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Hex(int value) {
  const char digits[] = "0123456789abcdef";
  std::string out = "0x";
  out += digits[(value >> 4) & 15];
  out += digits[value & 15];
  return out;
}

void Byte(std::string& out, int value) { out += "\t.byte " + Hex(value & 0xff) + "\n"; }
void Text(std::string& out, const std::string& text) { out += "\t.asciz " + Quoted(text) + "\n"; }
void Reference(std::string& out, const std::string& label) {
  out += "\t.long " + label + " - .Lv02_debug_info\n";
}

// A location at an offset from the frame base (EBP): DW_OP_fbreg and the signed LEB128
// offset, as an exprloc with its length.
void FrameLocation(std::string& out, std::int64_t offset) {
  std::vector<int> bytes = {kOpFbreg};
  bool more = true;
  while (more) {
    int byte = static_cast<int>(offset & 0x7f);
    offset >>= 7;
    more = !((offset == 0 && (byte & 0x40) == 0) || (offset == -1 && (byte & 0x40) != 0));
    bytes.push_back(more ? byte | 0x80 : byte);
  }
  Byte(out, static_cast<int>(bytes.size()));
  for (int b : bytes) Byte(out, b);
}

std::string BaseNameOf(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::size_t SkipBlanks(const std::string& line, std::size_t at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  return at;
}

// The class of a type code "x..." (or "ax...") ends at a "$" or at the end.
std::string ClassOf(const std::string& code, std::size_t at) {
  std::size_t end = code.find('$', at);
  return code.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

}  // namespace

TDebugInfo::TMarker TDebugInfo::ReadMarker(const std::string& line, std::string& file, std::int32_t& number) {
  std::size_t at = SkipBlanks(line, 0);
  if (line.compare(at, 2, ";@") != 0) return TMarker::None;
  at += 2;
  if (line.compare(at, 5, "file ") == 0) {
    std::size_t open = line.find('"', at + 5);
    std::size_t close = line.find_last_of('"');
    if (open == std::string::npos || close == open) return TMarker::None;
    if (SkipBlanks(line, close + 1) != line.size()) return TMarker::None;
    file = line.substr(open + 1, close - open - 1);
    return TMarker::File;
  }
  if (line.compare(at, 5, "line ") != 0) return TMarker::None;
  at = SkipBlanks(line, at + 5);
  std::int64_t value = 0;
  std::size_t digits = at;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) && value <= 0x7fffffff) {
    value = value * 10 + (line[at] - '0');
    ++at;
  }
  if (at == digits || value > 0x7fffffff || SkipBlanks(line, at) != line.size()) return TMarker::None;
  number = static_cast<std::int32_t>(value);
  return TMarker::Line;
}

void TDebugInfo::Reset(TTarget target) {
  *this = TDebugInfo();
  Target = target;
}

std::string TDebugInfo::BeginModule(const std::string& source, const std::string& compilationDirectory) {
  if (Active) return "";
  Active = true;
  Source = source;
  BaseName = BaseNameOf(source);
  CompilationDirectory = compilationDirectory;
  return "\t.file 1 " + Quoted(source) + "\n\t.cfi_sections .debug_frame\n\t.text\n.Lv02_text_begin:\n";
}

std::string TDebugInfo::Line(std::int32_t number, bool inCode) {
  LastLine = number;
  std::string out = "\t.loc 1 " + std::to_string(number) + "\n";
  if (!inCode) return out;
  std::int32_t label = LineLabels++;
  TableLines.emplace_back(label, number);
  return out + ".Lv02_line_" + std::to_string(label) + ":\n";
}

void TDebugInfo::BeginProcedure(const std::string& outputSymbol, const std::string& written) {
  TProcedure procedure;
  procedure.Symbol = outputSymbol;
  procedure.Name = DemangleProcedure(written);
  std::size_t mark = written.find('?');
  std::size_t dollar = written.find('$');
  if (mark != std::string::npos && dollar != std::string::npos && mark < dollar) {
    procedure.Owner = written.substr(0, mark);
  }
  procedure.Result = ResultCode(written);
  procedure.Line = LastLine;
  procedure.EndLabel = ".Lv02_procedure_end_" + std::to_string(Procedures.size());
  Procedures.push_back(std::move(procedure));
  InProcedure = true;
}

void TDebugInfo::AddSlot(const std::string& written, std::int64_t offset, bool argument) {
  if (!InProcedure) return;
  TProcedure& procedure = Procedures.back();
  TSlot slot;
  slot.Offset = offset;
  slot.Argument = argument;
  if (Lower(written) == "?this") {
    slot.Name = "this";
    slot.Code = procedure.Owner.empty() ? "i" : "x" + procedure.Owner;
    slot.Artificial = true;
  } else {
    SplitVariable(written, slot.Name, slot.Code);
  }
  procedure.Slots.push_back(std::move(slot));
}

std::string TDebugInfo::EndProcedure() {
  if (!InProcedure) return "";
  InProcedure = false;
  return Procedures.back().EndLabel;
}

void TDebugInfo::BeginStructure(const std::string& written) {
  std::string key = Lower(written);
  TStructure& structure = Structures[key];
  structure = TStructure();
  structure.Name = written;
  OpenStructure = key;
}

// "TShape?Width$i" is the member Width of type i; the structure's last item "TShape?$SIZE"
// marks its size and is no member.
void TDebugInfo::AddMember(const std::string& written, std::int64_t offset) {
  auto open = Structures.find(OpenStructure);
  if (open == Structures.end()) return;
  std::size_t mark = written.find('?');
  std::string rest = mark == std::string::npos ? written : written.substr(mark + 1);
  if (Lower(rest) == "$size") {
    open->second.Size = offset;
    open->second.SizeKnown = true;
  }
  if (rest.empty() || rest[0] == '$') return;
  TMember member;
  member.Offset = offset;
  SplitVariable(rest, member.Name, member.Code);
  open->second.Members.push_back(std::move(member));
}

void TDebugInfo::EndStructure(std::int64_t size) {
  auto open = Structures.find(OpenStructure);
  if (open != Structures.end() && !open->second.SizeKnown) open->second.Size = size;
  OpenStructure.clear();
}

void TDebugInfo::SplitVariable(const std::string& written, std::string& name, std::string& code) {
  std::size_t dollar = written.find('$');
  if (dollar == std::string::npos) {
    name = written;
    code = "i";
    return;
  }
  name = written.substr(0, dollar);
  code = written.substr(dollar + 1);
  if (code.empty()) code = "i";
}

// [Owner?]Name$R$[$A]...: the constructor's name is "$Create", the destructor's empty.
std::string TDebugInfo::ResultCode(const std::string& symbol) {
  std::size_t dollar = symbol.find('$');
  if (dollar == std::string::npos) return "";
  std::size_t mark = symbol.find('?');
  std::size_t at = mark != std::string::npos && mark < dollar ? mark + 1 : 0;
  if (symbol.compare(at, 8, "$Create$") == 0) {
    at += 8;
  } else {
    std::size_t next = symbol.find('$', at);
    at = next + 1;
  }
  std::size_t end = symbol.find('$', at);
  if (end == std::string::npos) return "";
  return symbol.substr(at, end - at);
}

std::string TDebugInfo::TypeName(const std::string& code) {
  if (code.empty()) return "int";
  if (code[0] == 'a') return TypeName(code.substr(1)) + "[]";
  switch (code[0]) {
    case 'c': return "char";
    case 'f': return "float";
    case 's': return "str";
    case 'x': return ClassOf(code, 1);
    default: return "int";
  }
}

std::string TDebugInfo::TypeLabel(const std::string& code) {
  auto found = TypeLabels.find(code);
  if (found != TypeLabels.end()) return found->second;
  std::string label = ".Lv02_type_" + std::to_string(TypeOrder.size());
  TypeLabels.emplace(code, label);
  TypeOrder.push_back(code);
  return label;
}

// Codes: the type letters of the translator ("i", "c", "f", "s", "xName", "a" and an element
// code), and two of this writer's own: "*" and a code for a pointer to it, "#Name" for the
// structure of a class's fields.
void TDebugInfo::WriteType(std::string& out, const std::string& code, const std::string& label) {
  out += label + ":\n";
  auto pointerTo = [&](const std::string& target) {
    std::string targetLabel = TypeLabel(target);
    Byte(out, kAbbrevPointer);
    Byte(out, 4);
    Reference(out, targetLabel);
  };
  auto base = [&](const char* name, int encoding, int size) {
    Byte(out, kAbbrevBaseType);
    Text(out, name);
    Byte(out, encoding);
    Byte(out, size);
  };
  auto typedefOf = [&](const std::string& name, const std::string& target) {
    std::string targetLabel = TypeLabel(target);
    Byte(out, kAbbrevTypedef);
    Text(out, name);
    Reference(out, targetLabel);
  };
  if (code[0] == '*') return pointerTo(code.substr(1));
  if (code[0] == 'a') return pointerTo(code.size() > 1 ? code.substr(1) : "i");
  if (code[0] == 'c') return base("char", kAteUnsignedChar, 1);
  if (code[0] == 'f') return base("float", kAteFloat, 4);
  if (code[0] == 's') return typedefOf("str", "*c");
  if (code[0] == 'x') return typedefOf(ClassOf(code, 1), "*#" + ClassOf(code, 1));
  if (code[0] != '#') return base("int", kAteSigned, 4);
  std::string name = code.substr(1);
  auto structure = Structures.find(Lower(name));
  if (structure == Structures.end()) {
    // A class whose layout this module does not hold: gdb takes it from another unit.
    Byte(out, kAbbrevStructureDeclaration);
    Text(out, name);
    return;
  }
  std::vector<std::string> memberTypes;
  for (const TMember& member : structure->second.Members) memberTypes.push_back(TypeLabel(member.Code));
  bool empty = structure->second.Members.empty();
  Byte(out, empty ? kAbbrevStructureEmpty : kAbbrevStructure);
  Text(out, structure->second.Name);
  out += "\t.long " + std::to_string(structure->second.Size) + "\n";
  if (empty) return;
  for (std::size_t i = 0; i < structure->second.Members.size(); ++i) {
    const TMember& member = structure->second.Members[i];
    Byte(out, kAbbrevMember);
    Text(out, member.Name);
    Reference(out, memberTypes[i]);
    out += "\t.long " + std::to_string(member.Offset) + "\n";
  }
  Byte(out, 0);
}

void TDebugInfo::WriteProcedure(std::string& out, const TProcedure& procedure) {
  bool hasResult = !procedure.Result.empty() && procedure.Result != "u";
  Byte(out, hasResult ? kAbbrevSubprogram : kAbbrevSubprogramVoid);
  Text(out, procedure.Name);
  Byte(out, 1);
  out += "\t.long " + std::to_string(procedure.Line) + "\n";
  out += "\t.long " + procedure.Symbol + "\n";
  out += "\t.long " + procedure.EndLabel + " - " + procedure.Symbol + "\n";
  Byte(out, 2);
  Byte(out, kOpBreg5);
  Byte(out, 0);
  if (hasResult) Reference(out, TypeLabel(procedure.Result));
  for (const TSlot& slot : procedure.Slots) {
    Byte(out, slot.Artificial ? kAbbrevThis : slot.Argument ? kAbbrevParameter : kAbbrevVariable);
    Text(out, slot.Name);
    Reference(out, TypeLabel(slot.Code));
    FrameLocation(out, slot.Offset);
  }
  Byte(out, 0);
}

void TDebugInfo::WriteCompileUnit(std::string& out) {
  out += DebugSectionLine(Target, ".debug_info") + ".Lv02_debug_info:\n";
  out += "\t.long .Lv02_debug_info_end - .Lv02_debug_info_version\n.Lv02_debug_info_version:\n";
  out += "\t.short 4\n" + SectionOffsetDirective(Target) + ".Lv02_debug_abbrev\n";
  Byte(out, 4);
  Byte(out, kAbbrevCompileUnit);
  Text(out, "v02c -g");
  out += "\t.short " + std::to_string(kLangC89) + "\n";
  Text(out, Source);
  Text(out, CompilationDirectory);
  out += "\t.long .Lv02_text_begin\n\t.long .Lv02_text_end - .Lv02_text_begin\n";
  out += SectionOffsetDirective(Target) + ".Lv02_debug_line\n";
  for (const TProcedure& procedure : Procedures) WriteProcedure(out, procedure);
  // Writing a type may ask for further types; they join the end of TypeOrder.
  for (std::size_t i = 0; i < TypeOrder.size(); ++i) {
    std::string code = TypeOrder[i];
    WriteType(out, code, TypeLabels[code]);
  }
  Byte(out, 0);
  out += ".Lv02_debug_info_end:\n";

  out += DebugSectionLine(Target, ".debug_abbrev") + ".Lv02_debug_abbrev:\n";
  for (const TAbbreviation& abbreviation : Abbreviations()) {
    out += "\t.uleb128 " + std::to_string(abbreviation.Code) + "\n";
    out += "\t.uleb128 " + Hex(abbreviation.Tag) + "\n";
    Byte(out, abbreviation.Children ? 1 : 0);
    for (const auto& [attribute, form] : abbreviation.Attributes) {
      out += "\t.uleb128 " + Hex(attribute) + "\n\t.uleb128 " + Hex(form) + "\n";
    }
    Byte(out, 0);
    Byte(out, 0);
  }
  Byte(out, 0);
  // The assembler puts the line table that .loc builds at the start of .debug_line.
  out += DebugSectionLine(Target, ".debug_line") + ".Lv02_debug_line:\n";
}

// Entries of 12 bytes: the address of a source line's code, its file's name, the line.
// The run-time takes the last entry at or below a fault address within its procedure.
void TDebugInfo::WriteLineTable(std::string& out) const {
  if (TableLines.empty()) return;
  out += LineTableSectionLine(Target) + "\t.balign 4\n";
  for (const auto& [label, line] : TableLines) {
    out += "\t.long .Lv02_line_" + std::to_string(label) + ", .Lv02_line_file, " + std::to_string(line) + "\n";
  }
  out += ReadOnlySectionLine(Target) + ".Lv02_line_file:\t.asciz " + Quoted(BaseName) + "\n";
}

std::string TDebugInfo::EndModule() {
  if (!Active) return "";
  std::string out = "\n\t.text\n.Lv02_text_end:\n";
  WriteLineTable(out);
  WriteCompileUnit(out);
  return out;
}

}  // namespace v02as
