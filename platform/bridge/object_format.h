// The object-file formats that the bridge writes GNU as source for: ELF for Linux i386
// (`as --32`) and COFF for 32-bit Windows (`i686-w64-mingw32-as`). The instructions and
// the names are the same for both (the C names carry their leading underscore in either);
// only the sections that the bridge adds of its own differ, and this is where they are
// spelled. Used by TTasmBridge and v02as's command line.
#pragma once

#include <string>

namespace v02as {

enum class TTarget { Linux, Win32 };

// "linux" or "win32"; false for any other name.
bool ParseTarget(const std::string& name, TTarget& target);

// The line that marks the stack as not executable, or "" where the format has none.
std::string StackNoteLine(TTarget target);

// The section line of a module's part of the table of procedures. In ELF the linker joins
// the sections v02_procedures and marks their bounds itself; in COFF the parts go into
// v02_procedures$b, between the run-time's empty v02_procedures$a and $z, which the linker
// sorts around them.
std::string ProcedureTableSectionLine(TTarget target);

// The section line of read-only data (the names of the table of procedures).
std::string ReadOnlySectionLine(TTarget target);

// The section line of a module's part of the table of source lines (a module translated
// with -g), joined as the table of procedures is.
std::string LineTableSectionLine(TTarget target);

// The section line of a DWARF section such as ".debug_info", which is not loaded.
std::string DebugSectionLine(TTarget target, const std::string& name);

// The directive for a word that holds a label's offset in its own DWARF section: COFF
// relocates a plain word to the label's address, so it has a section-relative form.
std::string SectionOffsetDirective(TTarget target);

}  // namespace v02as
