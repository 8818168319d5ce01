// TCodeGenerator, the module as a whole: construction over a compiled unit, Generate (units
// section, procedures, classes), the write primitives every other topic emits through, label
// numbering, the smart-linking frames, the naming of procedure and variable symbols, the
// diagnostics at a node, and WriteToFile, which puts the header (composed last, because it
// counts the smart-linking sections) before the body and the footer after it.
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

// The assembly file is written under this suffix and renamed into place when complete.
constexpr std::string_view TemporarySuffix = ".part";

// Collects the output in large pieces so that a module of any size takes few writes.
class TFileWriter {
 public:
  static constexpr std::int32_t BufferSize = 1 << 20;

  explicit TFileWriter(const TString* name) : File(name, ModeWrite), Buffer(new char[BufferSize]) {
    Failed = File.Status != 0 || File.Handle == InvalidHandle;
  }

  bool Failed = false;

  void Put(std::string_view text) {
    while (!text.empty() && !Failed) {
      std::size_t part = Room() < text.size() ? Room() : text.size();
      std::memcpy(Buffer.get() + Used, text.data(), part);
      Used += static_cast<std::int32_t>(part);
      text.remove_prefix(part);
      if (Used == BufferSize) Flush();
    }
  }

  // Copies the whole of a stream from its beginning.
  void PutStream(TStream* source) {
    source->SetPosition(0);
    std::int32_t left = source->GetSize();
    while (left > 0 && !Failed) {
      std::int32_t part =
          static_cast<std::int32_t>(Room()) < left ? static_cast<std::int32_t>(Room()) : left;
      if (source->Read(Buffer.get() + Used, part) != part) {
        Failed = true;
        return;
      }
      Used += part;
      left -= part;
      if (Used == BufferSize) Flush();
    }
  }

  void Flush() {
    if (Failed || Used == 0) return;
    if (File.Write(Buffer.get(), Used) != Used) Failed = true;
    Used = 0;
  }

  void Close() {
    Flush();
    File.Close();
  }

 private:
  std::size_t Room() const { return static_cast<std::size_t>(BufferSize - Used); }

  TFileStream File;
  std::unique_ptr<char[]> Buffer;
  std::int32_t Used = 0;
};

}  // namespace

TCodeGenerator::TCodeGenerator(TCompiler* compiler) {
  FileName = new TString();
  Version = new TString(VersionName);
  Version->Append(VersionBuild);
  Version->Append(VersionDate);
  Body = new TMemoryStream();
  Pending = std::make_unique<char[]>(PendingSize);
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
  TString versionLine("Translator version ");
  versionLine.Append(Version);
  EmitUnitsSection(&versionLine);
  CurrentClass = nullptr;
  EmitProcedures(Procedures);
  NewLine();
  EmitClasses(Classes);
  NewLine();
  FlushBody();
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

// Writes the file under a temporary name beside the target and renames it into place, so a
// reader never sees half a module; any failure removes the temporary file and ends the run.
void TCodeGenerator::WriteToFile(const TString* name) {
  if (name != nullptr) FileName->Assign(name);
  FlushBody();
  if (Output) {
    FinishOutput();
    return;
  }
  if (FileName->Length == 0 || Body == nullptr || BodyWritten == 0) return;
  TString header;
  ComposeHeader(&header);
  TString temporary(*FileName);
  temporary.Append(TemporarySuffix);
  bool failed = BodyOverflow != 0;
  if (!failed) {
    TFileWriter writer(&temporary);
    writer.Put(header.View());
    writer.PutStream(Body);
    writer.Put(Footer);
    writer.Close();
    failed = writer.Failed;
  }
  if (!failed && RenameFile(temporary.Data, FileName->Data)) return;
  DeleteFile(temporary.Data);
  ReportWriteFailure();
}

void TCodeGenerator::ReportWriteFailure() {
  Console::Write(FileName->View());
  Console::Write(": Fatal: ");
  Console::WriteLine(MessageText(msgCantWriteAssembly));
  ExitWith(-msgCantWriteAssembly);
}

void TCodeGenerator::BeginOutput(const TString* name) {
  if (SmartLinking || name == nullptr || name->Length == 0 || Output) return;
  FileName->Assign(name);
  OutputTemporary.Assign(name);
  OutputTemporary.Append(TemporarySuffix);
  auto file = std::make_unique<TFileStream>(&OutputTemporary, ModeWrite);
  if (file->Status != 0 || file->Handle == InvalidHandle) return;
  Output = std::move(file);
  TString header;
  ComposeHeader(&header);
  PutOutput(header.View());
}

void TCodeGenerator::PutOutput(std::string_view text) {
  if (OutputFailed || text.empty()) return;
  OutputBytes += static_cast<std::int64_t>(text.size());
  if (OutputBytes > INT32_MAX) {
    OutputFailed = 1;
    return;
  }
  auto length = static_cast<std::int32_t>(text.size());
  if (Output->Write(text.data(), length) != length) OutputFailed = 1;
}

// A module with no body is not written, as without streaming.
void TCodeGenerator::FinishOutput() {
  if (BodyWritten == 0) {
    DiscardOutput();
    return;
  }
  PutOutput(Footer);
  bool failed = OutputFailed != 0;
  Output->Close();
  Output.reset();
  if (!failed && RenameFile(OutputTemporary.Data, FileName->Data)) return;
  DeleteFile(OutputTemporary.Data);
  ReportWriteFailure();
}

void TCodeGenerator::DiscardOutput() {
  if (!Output) return;
  Output->Close();
  Output.reset();
  DeleteFile(OutputTemporary.Data);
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
}

void TCodeGenerator::FlushBody() {
  if (PendingLength == 0) return;
  AppendToBody(Pending.get(), PendingLength);
  PendingLength = 0;
}

void TCodeGenerator::AppendToBody(const char* text, std::int32_t length) {
  if (Output) {
    PutOutput(std::string_view(text, static_cast<std::size_t>(length)));
    return;
  }
  if (Body->Write(text, length) != length) BodyOverflow = 1;
}

// A text longer than the room left: the buffer goes first, then the text or its copy.
void TCodeGenerator::EmitLargeText(std::string_view text) {
  FlushBody();
  if (text.size() >= static_cast<std::size_t>(PendingSize)) {
    AppendToBody(text.data(), static_cast<std::int32_t>(text.size()));
    return;
  }
  std::memcpy(Pending.get(), text.data(), text.size());
  PendingLength = static_cast<std::int32_t>(text.size());
}

void TCodeGenerator::EmitString(const TString* text) {
  if (text != nullptr) EmitText(text->View());
}

void TCodeGenerator::EmitNumber(std::int32_t value) { EmitText(IntToText(value)); }

// "LBL" and "VAR" labels share one counter, so no two labels of a module share a number.
TString* TCodeGenerator::NewLabel() {
  auto* label = new TString("LBL");
  label->Append(IntToText(++LabelCount));
  return label;
}

TString* TCodeGenerator::NewDataLabel() {
  auto* label = new TString("VAR");
  label->Append(IntToText(++LabelCount));
  return label;
}

// A section is assembled when SMART_LINKING is undefined, or when its SYMBOL_n is defined.
void TCodeGenerator::SmartLinkBegin() {
  if (!SmartLinking) return;
  Emit("\r\n; init smart linking\r\nEMIT_BODY = 0\r\nifdef SMART_LINKING\r\n  ifdef SYMBOL_");
  EmitNumber(++SymbolCount);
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
  Emit("\tifdef SMART_LINKING\r\n\t\tEXTRN ");
  EmitProcedureName(procedure);
  Emit(": NEAR\r\n\tendif\r\n");
}

void TCodeGenerator::ExternNameIfSmart(const TString* symbol) {
  if (!SmartLinking) return;
  Emit("\tifdef SMART_LINKING\r\n\t\tEXTRN ");
  EmitString(symbol);
  Emit(": NEAR\r\n\tendif\r\n");
}

// "a" for an array, then the base type's letter; an object adds its class name.
void TCodeGenerator::EmitTypeCode(std::int32_t type, TTokenValue className) {
  if (type & tyArray) EmitText("a");
  switch (type & tyBaseMask) {
    case tyNone:
      EmitText("u");
      break;
    case tyChar:
      EmitText("c");
      break;
    case tyInt:
      EmitText("i");
      break;
    case tyFloat:
      EmitText("f");
      break;
    case tyStr:
      EmitText("s");
      break;
    default:
      EmitText("x");
      EmitText(NameText(className));
      break;
  }
}

// An "extern" name is the whole symbol; otherwise class prefix, name, result type and the
// types of the arguments, so overloads and methods of different classes never clash.
void TCodeGenerator::EmitProcedureName(const TDefinition* procedure) {
  if (procedure == nullptr) return;
  if (procedure->ExternalName != 0) {
    EmitText(NameText(procedure->ExternalName));
    return;
  }
  if (procedure->Parent != nullptr && procedure->Parent->Value != 0) {
    EmitText(NameText(procedure->Parent->Value));
    EmitText("?");
  }
  if (procedure->Kind == tkIdentifier) {
    EmitText(NameText(procedure->Value));
  } else if (procedure->Value == rwCreate) {
    EmitText("$Create");
  }
  EmitText("$");
  EmitTypeCode(procedure->Type, procedure->TypeName);
  EmitText("$");
  for (const TDefinition* argument = procedure->Subdef1; argument; argument = argument->Next) {
    EmitText("$");
    EmitTypeCode(argument->Type, argument->TypeName);
  }
}

void TCodeGenerator::EmitVariableName(const TDefinition* variable) {
  if (variable == nullptr) return;
  const TDefinition* owner = variable->Parent;
  if (owner != nullptr && owner->Category == ctClass && owner->Value != 0) {
    EmitText(NameText(owner->Value));
    EmitText("?");
  }
  EmitText(NameText(variable->Value));
  EmitText("$");
  EmitTypeCode(variable->Type, variable->TypeName);
}

// The compiler's Tree becomes the node, so that the "-d" listing printed first shows it.
void TCodeGenerator::Error(TSyntaxTree* node, std::int32_t message) {
  DiscardOutput();
  if (Compiler == nullptr) ExitWith(-message);
  Compiler->Tree = node;
  if (node == nullptr) Compiler->Error(message);
  Compiler->ErrorAtNode(node, message);
}

void TCodeGenerator::Warning(TSyntaxTree* node, std::int32_t message) {
  if (Compiler == nullptr) return;
  Compiler->Tree = node;
  if (node == nullptr) {
    Compiler->Warn(message);
    return;
  }
  Compiler->WarnAtNode(node, message);
}
