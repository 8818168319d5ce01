// The table of a program's procedures that the run-time uses to name the procedure of a
// run-time error ("Runtime error 200: division by zero at 0x08049e32 in TShape.Area").
//
// For every module that is linked, its PROC names are read from its .asm file, where they
// keep the letters as the user wrote them (TShape?Area$i$), and matched with the symbols
// that nm finds in its object or archive (_tshape?area$i$: lower case, decorated by the
// bridge). The table, v02_procedures (see platform/rtl/v02rtl.S), is written as GNU as
// source with one weak reference per procedure, so the linker fills in the addresses and a
// procedure that it leaves out of an archive (smart linking) gets address 0 and is skipped.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace v02build {

// The name as the user wrote it of a procedure whose symbol the translator made:
// "Divide$i$$i$i" is Divide, "TShape?Area$i$" TShape.Area, "TShape?$Create$u$$s"
// TShape.create, "TShape?$u$" TShape.destroy. A name not in this form is kept as it is.
std::string DemangleProcedure(const std::string& symbol);

// The PROC names of a module's assembly text, in their order.
std::vector<std::string> ProcedureNames(const std::string& assembly);

// The text of the table (GNU as source) for the procedures, each a pair of the linker
// symbol and the name as the user wrote it.
std::string AddressTableSource(const std::vector<std::pair<std::string, std::string>>& procedures);

// Writes the table for the link inputs (objects NAME.o and archives NAME.a, each beside its
// module NAME.asm; an input without one adds nothing) into the build directory, assembles it and appends the object to the
// link command's words. False with a one-line message in error otherwise.
bool AddAddressTable(const std::filesystem::path& buildDirectory, const std::vector<std::filesystem::path>& linkInputs,
                     bool verbose, std::vector<std::string>& linkWords, std::string& error);

}  // namespace v02build
