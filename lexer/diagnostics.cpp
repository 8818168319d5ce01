// TTokenStream diagnostics: Fatal, FatalAt, Warning and WarningAt. Each writes one console
// line, FileName "(" line "," column "): " then "Fatal: " or "Warning: " and the message
// text; a fatal error then ends the process with minus the message number. The position is
// that of the token waiting on the push-back stack, else of the next character, else (an
// unreadable source) only the file name is written.
#include "lexer/token_stream.h"
#include "support/services.h"

namespace {

TFatalHandler FatalHandler = nullptr;

[[noreturn]] void EndWith(std::int32_t message) {
  if (FatalHandler) FatalHandler(message);
  ExitWith(-message);
}

void WriteMessage(std::string_view severity, std::int32_t message) {
  Console::Write(severity);
  Console::WriteLine(MessageText(message));
}

}  // namespace

TFatalHandler SetFatalHandler(TFatalHandler handler) {
  TFatalHandler previous = FatalHandler;
  FatalHandler = handler;
  return previous;
}

void TTokenStream::WritePositionAt(std::int32_t line, std::int32_t column) {
  Console::Write(FileName->View());
  Console::Write("(");
  Console::WriteInt(line);
  Console::Write(",");
  Console::WriteInt(column);
  Console::Write("): ");
}

// Reading the token on top of the stack in place is the same as popping it and pushing a
// copy back; reading the next character and undoing the read leaves the stream as it was.
void TTokenStream::WritePosition() {
  if (Pushed && !Pushed->IsEmpty()) {
    const TToken* top = Pushed->Next->Token;
    WritePositionAt(top->Line, top->Position);
  } else if (Source && Source->Status == 0) {
    Source->ReadChar();
    std::int32_t line = Source->Line;
    std::int32_t column = Source->Column;
    Source->UnreadChar();
    WritePositionAt(line, column);
  } else {
    Console::Write(FileName->View());
    Console::Write(": ");
  }
}

void TTokenStream::Fatal(std::int32_t message) {
  WritePosition();
  WriteMessage("Fatal: ", message);
  EndWith(message);
}

void TTokenStream::FatalAt(std::int32_t line, std::int32_t column, std::int32_t message) {
  WritePositionAt(line, column);
  WriteMessage("Fatal: ", message);
  EndWith(message);
}

void TTokenStream::Warning(std::int32_t message) {
  WritePosition();
  WriteMessage("Warning: ", message);
}

void TTokenStream::WarningAt(std::int32_t line, std::int32_t column, std::int32_t message) {
  WritePositionAt(line, column);
  WriteMessage("Warning: ", message);
}
