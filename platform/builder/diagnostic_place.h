// The place of a translator diagnostic, shown as current compilers show it: after v02c's
// line "file(line,column): Fatal: text" (or "Warning: "), which stays as it is, the source
// line and a caret under the column:
//
//   main.v02(3,11): Fatal: unknown identifier
//       3 |   int y = zz + 1
//         |           ^
//
// Columns count bytes from 1, as the translator counts them; the caret line copies the tabs
// of the source line before the column, so the caret stays under its character wherever the
// terminal puts the tab stops, and a multi-byte UTF-8 character before it takes one place.
#pragma once

#include <string>
#include <string_view>

namespace v02build {

struct TDiagnosticPlace {
  std::string File;
  int Line = 0;
  int Column = 0;
};

// Reads the place from a diagnostic line (its line end may be there or not); false for any
// other line and for a diagnostic without position ("file: Fatal: text").
bool ParseDiagnosticPlace(std::string_view line, TDiagnosticPlace& place);

// The text of line `line` (from 1) of the source, without its line end, by the translator's
// rule of lines: a line ends at CR LF, LF CR, a lone CR or a lone LF, and the end of a text
// that ends with a line end is on one more, empty line. False when the source has no such
// line.
bool SourceLine(std::string_view source, int line, std::string& text);

// The two lines shown under the diagnostic, each ended by LF: the source line behind the
// line number, and the caret at the column.
std::string ShowPlace(int line, int column, std::string_view text);

// The lines to print after a diagnostic line: its place in the source file that the line
// names (read from the current directory), or nothing when the line is no diagnostic with a
// position or the file has no such line.
std::string PlaceAfter(std::string_view diagnostic);

// The translator's output with the place of each diagnostic line after that line.
std::string WithPlaces(std::string_view output);

}  // namespace v02build
