// TCompilerStream construction: the whole source is read into one zero-terminated buffer,
// either from a named file (opened, read and closed here) or from another stream that the
// caller keeps. A source that cannot be read leaves a non-zero status, size 0 and no buffer.
#include "lexer/compiler_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "support/pool.h"
#include "support/services.h"

namespace {
// A text from this size on goes into large blocks: reading it into small pages would make
// the read fault once for every 4 KB.
constexpr std::size_t LargeText = Pool::HugeBlock / 2;
// Its pages are touched on this many threads at most before the read fills them.
constexpr std::int32_t ReadThreads = 4;
}  // namespace

TCompilerStream::TCompilerStream(const char* fileName) {
  TFileStream file(fileName ? fileName : "");
  Status = file.Status;
  if (Status == 0) LoadFrom(&file);
}

TCompilerStream::TCompilerStream(const TString* fileName) {
  TString empty;
  TFileStream file(fileName ? fileName : &empty);
  Status = file.Status;
  if (Status == 0) LoadFrom(&file);
}

TCompilerStream::TCompilerStream(TStream* source) {
  if (!source) {
    Status = StatusNoStream;
    return;
  }
  Status = source->Status;
  LoadFrom(source);
}

TCompilerStream::TCompilerStream(const TCompilerStream& text, TBorrowText)
    : Buffer(text.Buffer), OwnsBuffer(false) {
  Status = text.Status;
  Size = text.Size;
  Position = 0;
}

TCompilerStream::~TCompilerStream() {
  if (!OwnsBuffer) return;
  if (BlockBytes != 0) {
    Pool::ReleaseBlock(Buffer, BlockBytes);
  } else {
    delete[] Buffer;
  }
}

// Room for `bytes`: large blocks for a large text, else the heap.
void TCompilerStream::AllocateBuffer(std::size_t bytes) {
  if (bytes >= LargeText) {
    std::size_t rounded = (bytes + Pool::HugeBlock - 1) / Pool::HugeBlock * Pool::HugeBlock;
    Buffer = static_cast<unsigned char*>(Pool::AllocateBlock(rounded));
    if (Buffer != nullptr) {
      BlockBytes = rounded;
      Pool::TouchPages(Buffer, bytes, std::min(ProcessorCount(), ReadThreads));
      return;
    }
  }
  Buffer = new unsigned char[bytes];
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
  // Not cleared: the read fills the text and the padding is cleared below.
  AllocateBuffer(static_cast<std::size_t>(size) + Padding);
  std::int32_t got = size > 0 ? source->Read(Buffer, size) : 0;
  if (got < 0) got = 0;
  if (got > size) got = size;
  // A short read may have left bytes behind the part it reports.
  std::memset(Buffer + got, 0, Padding);
  Size = got;
  Position = 0;
}
