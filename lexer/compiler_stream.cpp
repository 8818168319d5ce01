// TCompilerStream construction: the whole source lies in one zero-padded buffer, either a
// named file mapped into memory (opened, mapped and closed here; read in a single read when
// it cannot be mapped) or what is read from another stream that the caller keeps. A source
// that cannot be read leaves a non-zero status, size 0 and no buffer. The front of the text
// can be given back while it is compiled.
#include "lexer/compiler_stream.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "lexer/token_stream.h"
#include "support/services.h"

TCompilerStream::TCompilerStream(const char* fileName) {
  TFileStream file(fileName ? fileName : "");
  Status = file.Status;
  if (Status == 0 && !MapFrom(&file, fileName ? fileName : "")) LoadFrom(&file);
}

TCompilerStream::TCompilerStream(const TString* fileName) {
  TString empty;
  TFileStream file(fileName ? fileName : &empty);
  Status = file.Status;
  if (Status == 0 && !MapFrom(&file, fileName ? fileName->View() : std::string_view())) LoadFrom(&file);
}

TCompilerStream::TCompilerStream(TStream* source) {
  if (!source) {
    Status = StatusNoStream;
    return;
  }
  Status = source->Status;
  LoadFrom(source);
}

// A named file is mapped rather than read: its pages are the system's cached ones, with no
// copy and no fresh memory to clear. False (nothing done) when it cannot be mapped. A file
// that another process cuts short meanwhile ends the run with "source file changed while
// read", as a fatal error without position does.
bool TCompilerStream::MapFrom(TFileStream* file, std::string_view name) {
  if (file->Size <= 0 || file->Size == INT32_MAX || file->GetPosition() != 0) return false;
  std::size_t bytes = 0;
  auto* memory = static_cast<unsigned char*>(
      MapFilePages(file->Handle, static_cast<std::size_t>(file->Size), Padding, &bytes));
  if (memory == nullptr) return false;
  Buffer = std::unique_ptr<unsigned char[], TPages>(memory, TPages{bytes});
  Size = file->Size;
  Position = 0;
  std::string line(name);
  line.append(": Fatal: ").append(MessageText(msgSourceChanged)).append("\r\n");
  WatchMappedPages(memory, bytes, line, -msgSourceChanged);
  return true;
}

// Reads the rest of the source stream. Size is the number of bytes actually read, so a short
// or failed read never leaves the scanner believing in bytes that are not there.
void TCompilerStream::LoadFrom(TStream* source) {
  std::int32_t size = source->Size - source->GetPosition();
  if (size < 0) size = 0;
  // A stream's size stops at the largest 32-bit value: such a source may hold more.
  if (source->Size == INT32_MAX) {
    Status = StatusTooLarge;
    size = 0;
  }
  // The buffer comes from the system, cleared.
  std::size_t bytes = static_cast<std::size_t>(size) + Padding;
  auto* memory = static_cast<unsigned char*>(AllocatePages(bytes));
  while (memory == nullptr) {
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
    memory = static_cast<unsigned char*>(AllocatePages(bytes));
  }
  Buffer = std::unique_ptr<unsigned char[], TPages>(memory, TPages{bytes});
  std::int32_t got = size > 0 ? source->Read(Buffer.get(), size) : 0;
  if (got < 0) got = 0;
  if (got > size) got = size;
  // A short read may have left bytes behind the part it reports.
  std::memset(Buffer.get() + got, 0, Padding);
  Size = got;
  Position = 0;
}

void TCompilerStream::ReleaseBefore(std::int32_t position) {
  constexpr std::int32_t Step = 4 << 20;
  if (!Buffer || position > Size) return;
  if (position - ReleasedUpTo < Step) return;
  ReleasePages(Buffer.get() + ReleasedUpTo, static_cast<std::size_t>(position - ReleasedUpTo));
  ReleasedUpTo = position;
}

void TCompilerStream::TPages::operator()(unsigned char* memory) const {
  WatchMappedPages(nullptr, 0, {}, 0);
  FreePages(memory, Bytes);
}
