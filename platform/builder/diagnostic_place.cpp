// Finding the place of a translator diagnostic in its source and showing it under the line.
#include "platform/builder/diagnostic_place.h"

#include "platform/builder/commands.h"

namespace v02build {

namespace {

bool IsBreak(unsigned char c) { return c == '\r' || c == '\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number that ends just before `end` and starts after `start`, as in
// "(12,", backwards; -1 when there are no digits or too many.
int NumberBefore(std::string_view text, std::size_t end, std::size_t& start) {
  std::size_t first = end;
  while (first > 0 && IsDigit(text[first - 1])) --first;
  if (first == end || end - first > 9) return -1;
  int value = 0;
  for (std::size_t i = first; i < end; ++i) value = value * 10 + (text[i] - '0');
  start = first;
  return value;
}

}  // namespace

bool ParseDiagnosticPlace(std::string_view line, TDiagnosticPlace& place) {
  while (!line.empty() && IsBreak(static_cast<unsigned char>(line.back()))) line.remove_suffix(1);
  // The first "): Fatal: " or "): Warning: " after "(line,column" ends the file name; a
  // file name may hold parentheses itself.
  for (std::size_t at = line.find("): "); at != std::string_view::npos;
       at = line.find("): ", at + 1)) {
    std::string_view rest = line.substr(at + 3);
    if (rest.substr(0, 7) != "Fatal: " && rest.substr(0, 9) != "Warning: ") continue;
    std::size_t columnStart = 0, lineStart = 0;
    int column = NumberBefore(line, at, columnStart);
    if (column < 0 || columnStart == 0 || line[columnStart - 1] != ',') continue;
    int number = NumberBefore(line, columnStart - 1, lineStart);
    if (number < 0 || lineStart < 2 || line[lineStart - 1] != '(') continue;
    place.File = std::string(line.substr(0, lineStart - 1));
    place.Line = number;
    place.Column = column;
    return true;
  }
  return false;
}

// The translator's rule (TCompilerStream): a break character pairs with the one before it
// when they differ (CR LF, LF CR); a second one that does not pair ends a blank line; the
// first byte after breaks that is no break starts the next line.
bool SourceLine(std::string_view source, int line, std::string& text) {
  text.clear();
  if (line < 1) return false;
  int current = 1;
  unsigned char last = 0, before = 0;
  for (char byte : source) {
    auto c = static_cast<unsigned char>(byte);
    if (IsBreak(c)) {
      const unsigned char other = c ^ 7;
      if (last == c || (last == other && before == c)) {
        ++current;
        before = 0;
      } else {
        before = last;
      }
    } else {
      if (IsBreak(last)) ++current;
      before = last;
      if (current == line) text += byte;
    }
    last = c;
    // The line is complete once a later one has begun.
    if (current > line) return true;
  }
  // The end of a text that ends with a line end is at the start of one more line, where
  // the translator places an error at the end.
  if (IsBreak(last)) ++current;
  return current >= line;
}

std::string ShowPlace(int line, int column, std::string_view text) {
  std::string number = std::to_string(line);
  std::size_t width = number.size() + 1 < 5 ? 5 : number.size() + 1;
  std::string shown = std::string(width - number.size(), ' ') + number + " | ";
  shown.append(text);
  shown += '\n';
  shown += std::string(width, ' ') + " | ";
  std::size_t before = column > 1 ? static_cast<std::size_t>(column - 1) : 0;
  for (std::size_t i = 0; i < before; ++i) {
    auto c = i < text.size() ? static_cast<unsigned char>(text[i]) : ' ';
    if (c == '\t')
      shown += '\t';
    else if ((c & 0xC0) != 0x80)
      shown += ' ';
  }
  shown += "^\n";
  return shown;
}

std::string PlaceAfter(std::string_view diagnostic) {
  TDiagnosticPlace place;
  if (!ParseDiagnosticPlace(diagnostic, place)) return std::string();
  std::string source, text;
  if (!ReadText(place.File, source) || !SourceLine(source, place.Line, text)) return std::string();
  return ShowPlace(place.Line, place.Column, text);
}

std::string WithPlaces(std::string_view output) {
  std::string shown;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    end = end == std::string_view::npos ? output.size() : end + 1;
    std::string_view line = output.substr(start, end - start);
    shown.append(line);
    std::string place = PlaceAfter(line);
    if (!place.empty() && shown.back() != '\n') shown += '\n';
    shown += place;
    start = end;
  }
  return shown;
}

}  // namespace v02build
