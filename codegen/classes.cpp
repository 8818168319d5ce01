// TCodeGenerator, classes: for every class of the unit's list the object layout as a STRUC,
// the offset equates of its virtual methods, its virtual table (or, for a class another unit
// defines, an EXTRN of that unit's table) and then its own methods through EmitProcedures.
// The field and method lists carry the inherited entries first, in the parent's order, so a
// class and its descendants agree on every offset.
#include "codegen/code_generator.h"

namespace {

bool IsVirtualEntry(const TDefinition* method) {
  return method->Value != 0 && (method->Flags & dfVirtual) != 0;
}

}  // namespace

void TCodeGenerator::EmitClasses(TDefinition* first) {
  for (TDefinition* classDefinition = first; classDefinition;
       classDefinition = classDefinition->Next) {
    EmitClass(classDefinition);
  }
}

void TCodeGenerator::EmitClass(TDefinition* classDefinition) {
  if (classDefinition->Value == 0) return;
  Emit("\r\n; Class definition\r\n");
  CurrentClass = classDefinition;
  std::string_view name = NameText(classDefinition->Value);
  Emit(name);
  Emit(" STRUC\r\n");
  Emit("\t\t; fields\r\n");
  if (classDefinition->Subdef1) EmitFields(classDefinition->Subdef1);
  Emit("\t\t; the last item of the structure\r\n");
  Emit("\t\t");
  Emit(name);
  Emit("?$SIZE DB ?\r\n");
  Emit("\t\tENDS\r\n");
  EmitVirtualTable(classDefinition);
  if (classDefinition->Subdef2) EmitProcedures(classDefinition->Subdef2);
  CurrentClass = nullptr;
}

// One DD per field whatever its type; an inherited field keeps its declaring class's name.
void TCodeGenerator::EmitFields(TDefinition* first) {
  for (const TDefinition* field = first; field != nullptr; field = field->Next) {
    if (field->Value == 0) continue;
    EmitWithVariable("\t\t", field, " DD ?\r\n");
  }
}

// Offset 0 of a table is the parent's table; the virtual methods follow at 4, 8, ... in the
// order of the method list, where an override holds the place of the method it overrides.
void TCodeGenerator::EmitVirtualTable(TDefinition* classDefinition) {
  Emit("\r\n; Virtual methods table: offset equates\r\n");
  std::int32_t offset = 0;
  for (const TDefinition* method = classDefinition->Subdef2; method; method = method->Next) {
    if (!IsVirtualEntry(method)) continue;
    offset += 4;
    EmitWithProcedure("\t\t?", method, " = ");
    EmitWithNumber("", offset, "\r\n");
  }
  SmartLinkBegin();
  std::string_view name = NameText(classDefinition->Value);
  if (classDefinition->Flags & dfImported) {
    Emit("\r\n; Virtual methods table is external\r\nEXTRN ");
    Emit(name);
    Emit("?$VMT: DWORD\r\n");
    SmartLinkEnd();
    return;
  }
  Emit("\r\n; Virtual methods table: initialized data\r\nPUBLIC ");
  Emit(name);
  Emit("?$VMT\r\n");
  Emit(name);
  Emit("?$VMT LABEL byte\r\n");
  Emit("\t\t; parent class VMT\r\n");
  if (const TDefinition* parent = classDefinition->Parent) {
    std::string_view parentName = NameText(parent->Value);
    ExternTableIfSmart(parentName);
    Emit("\t\tDD ");
    EmitTableName(parentName);
    Emit("\r\n");
  } else {
    Emit("\t\tDD 0\r\n");
  }
  Emit("\t\t; virtual methods\r\n");
  for (const TDefinition* method = classDefinition->Subdef2; method; method = method->Next) {
    if (!IsVirtualEntry(method)) continue;
    ExternIfSmart(method);
    EmitWithProcedure("\t\tDD ", method, "\r\n");
  }
  SmartLinkEnd();
}
