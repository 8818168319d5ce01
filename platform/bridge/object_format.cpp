// The sections of each object-file format that the bridge writes.
#include "platform/bridge/object_format.h"

namespace v02as {

// Turns a target's name into a TTarget, then maps that value to the spelling GNU as needs for it.
// Each of the other functions is a plain choice on its arguments, with no state, and its text can
// be appended to the output directly; SectionOffsetDirective alone leaves its line open for the
// caller's label.
bool ParseTarget(const std::string& name, TTarget& target) {
  if (name == "linux") {
    target = TTarget::Linux;
    return true;
  }
  if (name == "win32") {
    target = TTarget::Win32;
    return true;
  }
  // target keeps its earlier value here, and the match is exact: "Linux" fails.
  return false;
}

std::string StackNoteLine(TTarget target) {
  return target == TTarget::Linux ? "\t.section .note.GNU-stack,\"\",@progbits\n" : "";
}

std::string ProcedureTableSectionLine(TTarget target) {
  return target == TTarget::Linux ? "\t.section v02_procedures,\"a\"\n" : "\t.section v02_procedures$b,\"dr\"\n";
}

std::string ReadOnlySectionLine(TTarget target) {
  return target == TTarget::Linux ? "\t.section .rodata\n" : "\t.section .rdata,\"dr\"\n";
}

std::string LineTableSectionLine(TTarget target) {
  return target == TTarget::Linux ? "\t.section v02_lines,\"a\"\n" : "\t.section v02_lines$b,\"dr\"\n";
}

std::string DebugSectionLine(TTarget target, const std::string& name) {
  return "\t.section " + name + (target == TTarget::Linux ? ",\"\",@progbits\n" : ",\"dr\"\n");
}

std::string SectionOffsetDirective(TTarget target) {
  return target == TTarget::Linux ? "\t.long " : "\t.secrel32 ";
}

}  // namespace v02as
