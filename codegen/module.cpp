// TCodeGenerator, the module as a whole: construction over a compiled unit, Generate (units
// section, procedures, classes), the write primitives every other topic emits through, label
// numbering, the smart-linking frames, the naming of procedure and variable symbols, the
// diagnostics at a node, and WriteToFile, which puts the header (composed last, because it
// counts the smart-linking sections) before the body and the footer after it. After
// BeginOutput the body goes into a file as it is generated instead (see TModuleText).
#include "codegen/code_generator.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "support/services.h"

namespace {

// The version text is built from the same three pieces the banner prints.
constexpr std::string_view VersionName = "0.02 beta";
constexpr std::string_view VersionBuild = ", build ";
constexpr std::string_view VersionDate = "150 (2003/07/06 21:42:48)";

// The rule lines of header and footer carry exactly 65 dashes after "; ".
constexpr std::string_view HeaderStart =
    "\r\n; -----------------------------------------------------------------\r\n"
    "; Vorlan/02 code generator version 0.02 beta by Tesk [09-07-02]\r\n; ";
constexpr std::string_view HeaderRest =
    "\r\n; Generated automatically, do not modify.\r\n\r\nIFNDEF ??version\r\n IF1\r\n"
    "  %out *** Error(1): assemble with TASM /m3\r\n ENDIF\r\n .ERR\r\nELSE\r\n\r\n.386p\r\n"
    "LOCALS\r\nINCLUDE V02RTL.INC\r\n$VMT EQU -4\r\n\r\n.MODEL FLAT, C\r\n";
constexpr std::string_view Footer =
    "ENDIF\r\n\t\tEND\r\n\r\n; End of file.\r\n"
    "; -----------------------------------------------------------------\r\n";

// The pieces of the type code in a symbol (see EmitTypeCode); the letters are indexed by
// the base type, every kind of object being "x" followed by its class name.
constexpr char TypeLetters[] = "ucifsxxx";

std::string_view TypeClassName(std::int32_t type, TTokenValue className) {
  if ((type & tyBaseMask) < tyObject) return {};
  return TTokenStream::EntryText(className);
}

std::size_t TypeCodeSize(std::int32_t type, TTokenValue className) {
  return ((type & tyArray) ? 2 : 1) + TypeClassName(type, className).size();
}

char* PutTypeCode(char* out, std::int32_t type, TTokenValue className) {
  if (type & tyArray) *out++ = 'a';
  *out++ = TypeLetters[type & tyBaseMask];
  if ((type & tyBaseMask) < tyObject) return out;
  return TCodeGenerator::CopyText(out, TypeClassName(type, className));
}

// A variable's symbol: "class?" for a member of a class, the name, "$" and the type code.
class TVariableSymbol {
 public:
  explicit TVariableSymbol(const TDefinition* variable)
      : Variable(variable), Name(TTokenStream::EntryText(variable->Value)) {
    const TDefinition* owner = variable->Parent;
    if (owner != nullptr && owner->Category == ctClass && owner->Value != 0) {
      Member = true;
      ClassName = TTokenStream::EntryText(owner->Value);
    }
  }
  std::size_t Size() const {
    return (Member ? ClassName.size() + 1 : 0) + Name.size() + 1 +
           TypeCodeSize(Variable->Type, Variable->TypeName);
  }
  char* Put(char* out) const {
    if (Member) {
      out = TCodeGenerator::CopyText(out, ClassName);
      *out++ = '?';
    }
    out = TCodeGenerator::CopyText(out, Name);
    *out++ = '$';
    return PutTypeCode(out, Variable->Type, Variable->TypeName);
  }

 private:
  const TDefinition* Variable;
  std::string_view Name;
  bool Member = false;
  std::string_view ClassName;
};

// A procedure's symbol: an "extern" name is the whole symbol; otherwise "class?" for a
// method, the name ("$Create" for a constructor, nothing for a destructor), "$", the result's
// type code, "$", and "$" and the type code of each argument.
class TProcedureSymbol {
 public:
  explicit TProcedureSymbol(const TDefinition* procedure) : Procedure(procedure) {
    if (procedure->ExternalName != 0) {
      External = true;
      Name = TTokenStream::EntryText(procedure->ExternalName);
      return;
    }
    const TDefinition* owner = procedure->Parent;
    if (owner != nullptr && owner->Value != 0) {
      Method = true;
      ClassName = TTokenStream::EntryText(owner->Value);
    }
    if (procedure->Kind == tkIdentifier) {
      Name = TTokenStream::EntryText(procedure->Value);
    } else if (procedure->Value == rwCreate) {
      Name = "$Create";
    }
  }
  std::size_t Size() const {
    if (External) return Name.size();
    std::size_t size = (Method ? ClassName.size() + 1 : 0) + Name.size() + 2 +
                       TypeCodeSize(Procedure->Type, Procedure->TypeName);
    for (const TDefinition* argument = Procedure->Subdef1; argument; argument = argument->Next) {
      size += 1 + TypeCodeSize(argument->Type, argument->TypeName);
    }
    return size;
  }
  char* Put(char* out) const {
    if (External) return TCodeGenerator::CopyText(out, Name);
    if (Method) {
      out = TCodeGenerator::CopyText(out, ClassName);
      *out++ = '?';
    }
    out = TCodeGenerator::CopyText(out, Name);
    *out++ = '$';
    out = PutTypeCode(out, Procedure->Type, Procedure->TypeName);
    *out++ = '$';
    for (const TDefinition* argument = Procedure->Subdef1; argument; argument = argument->Next) {
      *out++ = '$';
      out = PutTypeCode(out, argument->Type, argument->TypeName);
    }
    return out;
  }

 private:
  const TDefinition* Procedure;
  bool External = false;
  bool Method = false;
  std::string_view ClassName;
  std::string_view Name;
};

TString* LabelText(const TCodeGenerator::TLabel& label) {
  return new TString(std::string_view(label.Text, label.Length));
}

// Writes the whole of a memory stream from its beginning through the writer.
bool PutStream(TFileWriter* writer, TStream* source) {
  source->SetPosition(0);
  std::int32_t left = source->GetSize();
  char piece[1 << 16];
  while (left > 0) {
    std::int32_t part = left < static_cast<std::int32_t>(sizeof piece) ? left : static_cast<std::int32_t>(sizeof piece);
    if (source->Read(piece, part) != part) return false;
    writer->Put(piece, static_cast<std::size_t>(part));
    left -= part;
  }
  return true;
}

}  // namespace

TCodeGenerator::TCodeGenerator(TCompiler* compiler) {
  FileName = new TString();
  Version = new TString(VersionName);
  Version->Append(VersionBuild);
  Version->Append(VersionDate);
  Body = new TMemoryStream();
  Pending.reset(new char[PendingSize]);
  Cursor = Pending.get();
  Limit = Cursor + PendingSize;
  Compiler = compiler;
  if (compiler == nullptr) return;
  Procedures = compiler->Procedures;
  Classes = compiler->Classes;
  Units = compiler->Units;
  if (compiler->Tokens) {
    Identifiers = compiler->Tokens->Identifiers;
    Strings = compiler->Tokens->Strings;
  }
}

TCodeGenerator::~TCodeGenerator() {
  DiscardOutput();
  delete Body;
  delete FileName;
  delete Version;
  Body = nullptr;
  FileName = nullptr;
  Version = nullptr;
}

// The body: units section, the unit's procedures, then its classes with their methods.
// Constants produce no text; their values were copied into the trees that use them.
void TCodeGenerator::Generate() {
  auto body = [this] {
    EmitUnitsSection();
    CurrentClass = nullptr;
    EmitProcedures(Procedures);
    NewLine();
    EmitClasses(Classes);
    NewLine();
  };
  if (Module) {
    EmitInto(Module.get(), 0, body);
    return;
  }
  body();
  FlushBody();
}

void TCodeGenerator::EmitUnitsSection() {
  TString versionLine("Translator version ");
  versionLine.Append(Version);
  EmitUnitsSection(&versionLine);
}

// The unit's own label "$" + unit name (source file name without directory and extension),
// EXTRN lines for the labels of the imported units, and with -y the translator's version as
// data, since then no system unit supplies one.
void TCodeGenerator::EmitUnitsSection(const TString* versionLine) {
  SmartLinkBegin();
  TString symbol("$");
  if (Compiler && Compiler->SourceFile) {
    TString unitName(*Compiler->SourceFile);
    RemoveExtension(&unitName);
    symbol.Append(&unitName);
  }
  Emit("\r\n; exported and imported units\r\n.DATA\r\nPUBLIC ");
  EmitString(&symbol);
  Emit("\r\n");
  EmitString(&symbol);
  Emit(" LABEL byte\r\n");
  for (const TDefinition* unit = Units; unit != nullptr; unit = unit->Next) {
    if (unit->Value == 0) continue;
    Emit("EXTRN $");
    EmitText(NameText(unit->Value));
    Emit(": NEAR\r\n");
  }
  if (NoSystemUnit) {
    Emit("\r\n.DATA\r\nDB \"");
    EmitString(versionLine);
    Emit("\", 10, 10, 0\r\n");
  }
  SmartLinkEnd();
  Emit("\r\n.CODE\r\n");
}

// Writes the file under a temporary name beside the target, which takes its place when
// complete (see CreateOutputFile), so a reader never sees half a module; any failure
// removes the temporary file and ends the run.
void TCodeGenerator::WriteToFile(const TString* name) {
  if (name != nullptr) FileName->Assign(name);
  FlushBody();
  if (Module) {
    WriteStreamedModule();
    return;
  }
  if (FileName->Length == 0 || Body == nullptr || BodyWritten == 0) return;
  TString header;
  ComposeHeader(&header);
  bool failed = BodyOverflow != 0;
  std::int32_t handle = failed ? InvalidHandle : CreateOutputFile(FileName->Data);
  if (handle == InvalidHandle) ReportWriteFailure();
  {
    TFileWriter writer(handle, TFileWriter::fcKeepFront);
    writer.Put(header.Data, static_cast<std::size_t>(header.Length));
    failed = !PutStream(&writer, Body);
    writer.Put(Footer.data(), Footer.size());
    failed = !writer.Finish() || failed;
  }
  CompleteOrFail(handle, failed);
}

void TCodeGenerator::CompleteOrFail(std::int32_t handle, bool failed) {
  if (failed) {
    DiscardOutputFile(handle);
    ReportWriteFailure();
  }
  if (!CompleteOutputFile(handle)) ReportWriteFailure();
}

void TCodeGenerator::ReportWriteFailure() {
  Console::Write(FileName->View());
  Console::Write(": Fatal: ");
  Console::WriteLine(MessageText(msgCantWriteAssembly));
  ExitWith(-msgCantWriteAssembly);
}

// The temporary file of the output takes the header at once; with smart linking the body
// goes into a scratch file first, since the header counts its sections.
void TCodeGenerator::BeginOutput(const TString* name) {
  if (name == nullptr || name->Length == 0 || Module) return;
  FileName->Assign(name);
  OutputDirectory.Assign(name);
  ExtractPath(&OutputDirectory);
  ModuleHandle = SmartLinking ? CreateTemporaryFile(OutputDirectory.Data)
                              : CreateOutputFile(FileName->Data);
  if (ModuleHandle == InvalidHandle) return;
  // The scratch file of smart linking is read again at the end; the output is not.
  Module = std::make_unique<TModuleText>(
      ModuleHandle, SmartLinking ? TFileWriter::fcKeepAll : TFileWriter::fcKeepFront);
  Sink = Module.get();
  if (SmartLinking) return;
  TString header;
  ComposeHeader(&header);
  Module->Put(header.View());
}

// A module with no body is not written, as without a module file. The whole file must stay
// below 2 GB, as the body in memory must.
void TCodeGenerator::WriteStreamedModule() {
  if (BodyWritten == 0) {
    DiscardOutput();
    return;
  }
  bool failed = HeldTextFailed != 0;
  if (SmartLinking) {
    WriteSmartModule(failed);
    return;
  }
  Module->Put(Footer);
  failed = !Module->Finish() || Module->Size() > INT32_MAX || failed;
  Sink = nullptr;
  Module.reset();
  std::int32_t handle = ModuleHandle;
  ModuleHandle = InvalidHandle;
  CompleteOrFail(handle, failed);
}

// The body waits in a scratch file, which goes after the header once its sections are
// counted.
void TCodeGenerator::WriteSmartModule(bool failed) {
  TString header;
  ComposeHeader(&header);
  failed = !Module->Flush() || failed;
  std::int32_t handle = CreateOutputFile(FileName->Data);
  if (handle != InvalidHandle) {
    TModuleText file(handle, TFileWriter::fcKeepFront);
    file.Put(header.View());
    file.PutFileBytes(ModuleHandle, 0, Module->Size());
    file.Put(Footer);
    failed = !file.Finish() || failed || file.Size() > INT32_MAX;
  }
  Sink = nullptr;
  Module.reset();
  CloseFile(ModuleHandle);
  ModuleHandle = InvalidHandle;
  if (handle == InvalidHandle) ReportWriteFailure();
  CompleteOrFail(handle, failed);
}

void TCodeGenerator::DiscardOutput() {
  if (!Module) return;
  FlushBody();
  Sink = nullptr;
  Held = nullptr;
  Module.reset();
  if (SmartLinking) {
    CloseFile(ModuleHandle);
  } else {
    DiscardOutputFile(ModuleHandle);
  }
  ModuleHandle = InvalidHandle;
}

void TCodeGenerator::ComposeHeader(TString* header) const {
  header->Append(HeaderStart);
  header->Append("Translator version ");
  header->Append(Version);
  header->Append(HeaderRest);
  if (SmartLinking) {
    header->Append("\r\n; smart linking technology support\r\nSYMBOL_COUNT equ ");
    header->Append(IntToText(SymbolCount));
    header->Append("\r\n;NOWARN MCP\r\n");
  }
  if (DebugInfo) {
    header->Append(";@file \"");
    if (SourcePath != nullptr) header->Append(SourcePath);
    header->Append("\"\r\n");
  }
}

void TCodeGenerator::FlushBody() {
  if (Cursor == Pending.get()) return;
  AppendToBody(Pending.get(), static_cast<std::int32_t>(Cursor - Pending.get()));
  Cursor = Pending.get();
}

void TCodeGenerator::AppendToBody(const char* text, std::int32_t length) {
  if (Sink) {
    Sink->Put(text, static_cast<std::size_t>(length));
    return;
  }
  if (Body->Write(text, length) != length) BodyOverflow = 1;
}

// A text longer than the room left: the buffer goes first, then the text or its copy.
void TCodeGenerator::EmitLargeText(std::string_view text) {
  FlushBody();
  if (text.size() >= static_cast<std::size_t>(Limit - Cursor)) {
    AppendToBody(text.data(), static_cast<std::int32_t>(text.size()));
    return;
  }
  Cursor = CopyText(Cursor, text);
}

// The buffer is empty after the flush, so a larger one replaces it without copying.
void TCodeGenerator::MakeRoom(std::size_t n) {
  FlushBody();
  if (n <= Room()) return;
  Pending.reset(new char[n]);
  Cursor = Pending.get();
  Limit = Cursor + n;
}

void TCodeGenerator::EmitString(const TString* text) {
  if (text != nullptr) EmitText(text->View());
}

// "LBL" and "VAR" labels share one counter, so no two labels of a module share a number.
TString* TCodeGenerator::NewLabel() { return LabelText(MakeLabel()); }

TString* TCodeGenerator::NewDataLabel() { return LabelText(MakeDataLabel()); }

// A section is assembled when SMART_LINKING is undefined, or when its SYMBOL_n is defined.
void TCodeGenerator::SmartLinkBegin() {
  if (!SmartLinking) return;
  Emit("\r\n; init smart linking\r\nEMIT_BODY = 0\r\nifdef SMART_LINKING\r\n  ifdef SYMBOL_");
  char* out = Reserve(Decimal::MaxLength);
  if (Held) RelocateAt(out, THeldText::nkSymbol, SymbolCount + 1);
  Commit(Decimal::Write(out, ++SymbolCount));
  Emit(
      "\r\n    EMIT_BODY = 1\r\n  endif\r\nelse\r\n  EMIT_BODY = 1\r\nendif\r\n\r\nif "
      "EMIT_BODY\r\n");
}

void TCodeGenerator::SmartLinkEnd() {
  if (SmartLinking) Emit("\r\n; done smart linking\r\nendif\r\n");
}

// A procedure's calls of itself need no EXTRN line.
void TCodeGenerator::ExternIfSmart(const TDefinition* procedure) {
  if (!SmartLinking || procedure == CurrentProcedure) return;
  EmitWithProcedure("\tifdef SMART_LINKING\r\n\t\tEXTRN ", procedure, ": NEAR\r\n\tendif\r\n");
}

void TCodeGenerator::ExternNameIfSmart(const TString* symbol) {
  if (!SmartLinking) return;
  Emit("\tifdef SMART_LINKING\r\n\t\tEXTRN ");
  EmitString(symbol);
  Emit(": NEAR\r\n\tendif\r\n");
}

// "a" for an array, then the base type's letter; an object adds its class name.
void TCodeGenerator::EmitTypeCode(std::int32_t type, TTokenValue className) {
  Commit(PutTypeCode(Reserve(TypeCodeSize(type, className)), type, className));
}

// Overloads and methods of different classes never share a symbol (see TProcedureSymbol).
void TCodeGenerator::EmitProcedureName(const TDefinition* procedure) {
  if (procedure == nullptr) return;
  if (Streaming && (procedure->Flags & dfImported) && procedure->Parent == nullptr) {
    ReferencedImports.insert(procedure);
  }
  TProcedureSymbol symbol(procedure);
  Commit(symbol.Put(Reserve(symbol.Size())));
}

void TCodeGenerator::EmitVariableName(const TDefinition* variable) {
  if (variable == nullptr) return;
  TVariableSymbol symbol(variable);
  Commit(symbol.Put(Reserve(symbol.Size())));
}

void TCodeGenerator::EmitWithProcedureTwice(std::string_view before, const TDefinition* procedure,
                                            std::string_view between, std::string_view after) {
  BodyWritten = 1;
  TProcedureSymbol symbol(procedure);
  std::size_t size = symbol.Size();
  char* out =
      CopyText(Reserve(before.size() + size + between.size() + size + after.size()), before);
  std::string_view text(out, size);
  out = CopyText(symbol.Put(out), between);
  Commit(CopyText(CopyText(out, text), after));
}

void TCodeGenerator::EmitWithSymbolOf(std::string_view before, const TDefinition* variable,
                                      std::string_view after) {
  BodyWritten = 1;
  if (variable == nullptr) {
    EmitText(before);
    EmitText(after);
    return;
  }
  TVariableSymbol symbol(variable);
  char* out = Reserve(before.size() + symbol.Size() + after.size());
  out = symbol.Put(CopyText(out, before));
  Commit(CopyText(out, after));
}

// The symbol is put into Text only after its length is checked against Text's size; GCC 12,
// inlining Put with the profile's guidance, loses that bound and warns of an overflow that
// cannot happen.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
void TCodeGenerator::AddFrameSymbol(const TDefinition* variable) {
  if (variable == nullptr || FrameSymbols.size() >= FrameSymbolLimit) return;
  TVariableSymbol symbol(variable);
  TFrameSymbol entry{variable, {}, symbol.Size()};
  if (entry.Length > sizeof entry.Text) return;
  symbol.Put(entry.Text);
  FrameSymbols.push_back(entry);
  std::uint8_t& slot = FrameSlots[FrameSlot(variable)];
  if (slot == 0) slot = static_cast<std::uint8_t>(FrameSymbols.size());
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void TCodeGenerator::EmitTableName(std::string_view className) {
  EmitText(className);
  EmitText("?$VMT");
}

void TCodeGenerator::ExternTableIfSmart(std::string_view className) {
  if (!SmartLinking) return;
  Emit("\tifdef SMART_LINKING\r\n\t\tEXTRN ");
  EmitTableName(className);
  Emit(": NEAR\r\n\tendif\r\n");
}

// The compiler's Tree becomes the node, so that the "-d" listing printed first shows it.
void TCodeGenerator::Error(TSyntaxTree* node, std::int32_t message) {
  if (Streaming) {
    Defer(node, message, true);
    throw TGenerationStopped();
  }
  DiscardOutput();
  if (Compiler == nullptr) ExitWith(-message);
  Compiler->Tree = node;
  if (node == nullptr) Compiler->Error(message);
  Compiler->ErrorAtNode(node, message);
}

void TCodeGenerator::Warning(TSyntaxTree* node, std::int32_t message) {
  if (Streaming) {
    Defer(node, message, false);
    return;
  }
  if (Compiler == nullptr) return;
  Compiler->Tree = node;
  if (node == nullptr) {
    Compiler->Warn(message);
    return;
  }
  Compiler->WarnAtNode(node, message);
}
