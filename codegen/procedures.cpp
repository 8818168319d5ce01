// TCodeGenerator, procedures: the procedure list of the unit or of one class. A procedure
// defined here becomes PUBLIC and PROC with the ARG and LOCAL lines from which the assembler
// builds its frame, the body, the result load and the return of its calling convention; an
// imported or "extern" one becomes an EXTRN line, with the .MODEL line switched to STDCALL
// for explicitly named externals. The caller's side of a call is in expressions.cpp.
#include "codegen/code_generator.h"

namespace {

bool IsConstructor(const TDefinition* procedure) {
  return procedure->Kind == tkReservedWord && procedure->Value == rwCreate;
}

// "register" and "pascal" are pushed first argument first, so their last argument lies next
// to the object pointer and the return address; they and "stdcall" remove their arguments.
bool PushesFirstArgumentFirst(std::int32_t convention) {
  return convention == ccRegister || convention == ccPascal;
}

}  // namespace

// Walks the chain with a loop. A definition belongs here when its Parent is CurrentClass:
// unit-level procedures have none, and a class's list also holds copies of inherited methods,
// which their own class emits.
void TCodeGenerator::EmitProcedures(TDefinition* first) {
  for (TDefinition* procedure = first; procedure != nullptr; procedure = procedure->Next) {
    EmitListEntry(procedure);
  }
}

void TCodeGenerator::EmitListEntry(TDefinition* procedure) {
  if (procedure->Value == 0) return;
  if (procedure->Flags & (dfImported | dfExtern)) {
    if (procedure->Parent == CurrentClass) EmitExternalDeclaration(procedure);
    return;
  }
  if (procedure->Parent == CurrentClass) {
    CurrentProcedure = procedure;
    EmitProcedureDefinition(procedure);
  }
  CurrentProcedure = nullptr;
}

// The object pointer of a method is one more argument word.
std::int32_t TCodeGenerator::ArgumentWords(const TDefinition* procedure) {
  if (procedure == nullptr) return 0;
  std::int32_t words = procedure->Parent != nullptr ? 1 : 0;
  for (const TDefinition* argument = procedure->Subdef1; argument; argument = argument->Next) {
    ++words;
  }
  return words;
}

// Externals with an explicit name follow the STDCALL model, the others the C model; a model
// line pair is written only when the model changes.
void TCodeGenerator::EmitExternalDeclaration(const TDefinition* procedure) {
  if (procedure->ExternalName != 0) {
    SwitchModel(msStdcall, ".MODEL FLAT, STDCALL\r\n.CODE\r\n");
  } else {
    SwitchModel(msC, ".MODEL FLAT, C\r\n.CODE\r\n");
  }
  EmitWithProcedure("EXTRN ", procedure, ": NEAR\r\n");
}

void TCodeGenerator::SwitchModel(std::int32_t model, std::string_view text) {
  if (StdcallModel == model) return;
  if (StdcallModel == msUnknown) {
    Held->SetFixUp(Held->Size() + (Cursor - Pending.get()), model, text);
  } else {
    Emit(text);
  }
  StdcallModel = model;
}

// "@@end" is the target of every "ret"; LOCALS in the header keeps it local to the PROC.
void TCodeGenerator::EmitProcedureDefinition(TDefinition* procedure) {
  SwitchModel(msC, "\r\n.MODEL FLAT, C\r\n.CODE\r\n");
  SmartLinkBegin();
  if (DebugInfo) EmitLineMark(procedure->Line);
  TFrameScope frame(this);
  EmitWithProcedureTwice("\r\n; Procedure definition\r\nPUBLIC ", procedure, "\r\n",
                         " PROC\r\n\t; Arguments and local variables\r\n");
  std::int32_t frameLines = EmitFrame(procedure);
  Emit("\t; Procedure body\r\n");
  EmitStatements(procedure->Code);
  Emit("@@end:\r\n");
  EmitResultAndReturn(procedure, frameLines);
  SmartLinkEnd();
}

// The first ARG line is the word nearest the return address. Callers push the object pointer
// after all arguments, so "?This" comes first in every convention; the arguments follow in
// the order opposite to their pushing.
std::int32_t TCodeGenerator::EmitFrame(const TDefinition* procedure) {
  std::int32_t lines = 0;
  if (procedure->Parent != nullptr) {
    Emit("\tARG\t?This: DWORD\r\n");
    ++lines;
  }
  if (PushesFirstArgumentFirst(procedure->Flags & ccMask)) {
    ReversedArguments.clear();
    for (const TDefinition* argument = procedure->Subdef1; argument; argument = argument->Next) {
      ReversedArguments.push_back(argument);
    }
    for (auto at = ReversedArguments.rbegin(); at != ReversedArguments.rend(); ++at) {
      EmitDeclarationLine("\tARG\t", *at);
      ++lines;
    }
  } else {
    for (const TDefinition* argument = procedure->Subdef1; argument; argument = argument->Next) {
      EmitDeclarationLine("\tARG\t", argument);
      ++lines;
    }
  }
  for (const TDefinition* local = procedure->Subdef2; local; local = local->Next) {
    if (local->Value == 0) continue;
    EmitDeclarationLine("\tLOCAL\t", local);
    ++lines;
  }
  return lines;
}

// Every argument and local is one DWORD whatever its type; a "char" uses the low byte. Its
// symbol is kept for the body (FrameSymbols).
void TCodeGenerator::EmitDeclarationLine(std::string_view directive, const TDefinition* variable) {
  AddFrameSymbol(variable);
  EmitWithVariable(directive, variable, ": DWORD\r\n");
}

// A constructor returns its object; a procedure with a result type returns "Result", its
// first local. "cdecl" leaves the arguments to the caller and returns through the
// assembler's epilogue; the others remove them with RETN. LEAVE restores a frame only when
// the assembler built one, that is when at least one ARG or LOCAL line was written.
void TCodeGenerator::EmitResultAndReturn(const TDefinition* procedure, std::int32_t frameLines) {
  if (IsConstructor(procedure)) {
    Emit("\t\tMOV\tEAX, [?This]\r\n");
  } else if (procedure->Type != tyNone && procedure->Subdef2 != nullptr) {
    EmitWithVariable("\t\tMOV\tEAX, [", procedure->Subdef2, "]\r\n");
  }
  if ((procedure->Flags & ccMask) == ccCdecl) {
    Emit("\t\tRET\r\n\t\tENDP\r\n");
    return;
  }
  if (frameLines > 0) Emit("\t\tLEAVE\r\n");
  EmitWithNumber("\t\tRETN\t", ArgumentWords(procedure) * 4, "\r\n\t\tENDP\r\n");
}
