// TStream and its stores. TFileStream reads and writes a disk file through the file
// handles of the run-time services; TMemoryStream keeps its bytes in 4096-byte blocks held
// in an index, so that any position is one lookup away and appending copies block by block;
// TBufferStream reads bytes held in one piece.
#include "support/streams.h"

#include <cstring>
#include <limits>
#include <utility>

#include "support/services.h"
#include "support/tstring.h"

namespace {

// TFileStream status codes. IoFailed: the system took fewer bytes than given (a full disk).
constexpr std::int32_t StatusOpenFailed = 1;
constexpr std::int32_t StatusNotOpen = 2;
constexpr std::int32_t StatusReadRefused = 3;
constexpr std::int32_t StatusWriteRefused = 4;
constexpr std::int32_t StatusIoFailed = 5;

constexpr std::int32_t CopyChunk = 4194304;

// The mode is compared whole, not bit by bit: one that carries any further bit counts as neither
// readable nor writable.
bool CanRead(std::int32_t mode) { return mode == ModeRead || mode == (ModeRead | ModeWrite); }
bool CanWrite(std::int32_t mode) { return mode == ModeWrite || mode == (ModeRead | ModeWrite); }

// Stream positions and sizes are 32-bit: a file of 3000000000 bytes shows as 2147483647, and a
// negative result of a failed call as 0.
std::int32_t ClampToInt32(std::int64_t value) {
  if (value < 0) return 0;
  constexpr std::int64_t top = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value > top ? top : value);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TStream

std::int32_t TStream::Truncate() {
  Size = Position;
  return Size;
}

// The stream is cut (a file possibly extended) at n and keeps its position when that still
// lies inside.
std::int32_t TStream::SetSize(std::int32_t n) {
  std::int32_t p = Position;
  // Truncate cuts at the current position, so the stream moves to n first. With n 40, an old
  // position of 10 is restored afterwards, while one of 60 ends at 40.
  SetPosition(n);
  Position = Truncate();
  if (Position > 0 && p < Position) {
    SetPosition(p);
  } else {
    SetPosition(n);
  }
  return n;
}

// The base class moves no bytes and reports the full count; the stores supply the real transfer.
std::int32_t TStream::Read(void*, std::int32_t count) { return count; }

std::int32_t TStream::Write(const void*, std::int32_t count) { return count; }

std::int32_t TStream::WriteText(const char* text) {
  return text ? static_cast<std::int32_t>(std::strlen(text)) : 0;
}

std::int32_t TStream::Seek(std::int32_t offset, std::int32_t origin) {
  // The sum is made in 64 bits so that it cannot overflow before it is limited to 0 to Size:
  // position 90 of 100 moved by 50 gives 140, then 100. An origin other than 0, 1 or 2 keeps the
  // position.
  std::int64_t at = Position;
  if (origin == 0) at = offset;
  if (origin == 1) at = std::int64_t{Position} + offset;
  if (origin == 2) at = std::int64_t{Size} + offset;
  if (at < 0) at = 0;
  if (at > Size) at = Size;
  Position = static_cast<std::int32_t>(at);
  return Position;
}

std::int32_t TStream::Skip(std::int32_t n) { return Seek(n, 1); }

std::int32_t TStream::SetPosition(std::int32_t p) {
  if (p == Position) return Position;
  return Seek(p, 0);
}

void TStream::WriteInt32(std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  // The low byte goes first whatever the machine's own byte order: 0x01020304 is stored as 04 03
  // 02 01.
  unsigned char bytes[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                            static_cast<unsigned char>(bits >> 16),
                            static_cast<unsigned char>(bits >> 24)};
  std::int32_t start = GetPosition();
  // After a short write the position goes back, so the next write covers the partial number.
  if (Write(bytes, 4) != 4) SetPosition(start);
}

std::int32_t TStream::ReadInt32() {
  unsigned char bytes[4] = {};
  std::int32_t start = GetPosition();
  if (Read(bytes, 4) != 4) {
    // A failed read consumes nothing. Its result of 0 looks the same as a stored 0, so a caller
    // that must tell them apart needs the position or ExpectInt32.
    SetPosition(start);
    return 0;
  }
  return static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                   std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
}

std::int32_t TStream::ExpectInt32(std::int32_t value) {
  unsigned char bytes[4] = {};
  std::int32_t start = GetPosition();
  if (Read(bytes, 4) == 4) {
    auto read =
        static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                  std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
    // Only a match moves the stream on; a different value or a short read falls through to the
    // restore below, so the caller can try something else at the same place.
    if (read == value) return 1;
  }
  SetPosition(start);
  return 0;
}

std::int32_t TStream::ExpectText(const char* text, std::int32_t exact) {
  if (text == nullptr) return 1;
  std::int32_t start = GetPosition();
  std::int32_t n = static_cast<std::int32_t>(std::strlen(text));
  char chunk[256];
  for (std::int32_t done = 0; done < n;) {
    // The text is compared in pieces, so its length has no limit from the buffer: 600 bytes go as
    // 256, 256 and 88. The terminator is not expected in the stream.
    std::int32_t want = n - done < 256 ? n - done : 256;
    bool same = Read(chunk, want) == want;
    for (std::int32_t i = 0; same && i < want; ++i) {
      auto a = static_cast<unsigned char>(chunk[i]);
      auto b = static_cast<unsigned char>(text[done + i]);
      same = exact ? a == b : LowerChar(a) == LowerChar(b);
    }
    if (!same) {
      // Back to the start of the whole text, not of the piece that differed.
      SetPosition(start);
      return 0;
    }
    done += want;
  }
  return 1;
}

// A count of 0 copies the whole source from its start. A failing read ends the copy.
void TStream::CopyFrom(TStream* source, std::int32_t count) {
  if (source == nullptr) return;
  // Only a count of 0 rewinds the source; a positive one copies from where the source stands.
  if (count == 0) {
    source->SetPosition(0);
    count = source->GetSize();
  }
  if (count <= 0) return;
  std::int32_t chunk = count < CopyChunk ? count : CopyChunk;
  auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(chunk) + 1);
  while (count > 0) {
    std::int32_t got = source->Read(buffer.get(), chunk);
    if (got <= 0) break;
    Write(buffer.get(), got);
    count -= chunk;
    if (chunk > count) chunk = count;
  }
}

// ---------------------------------------------------------------------------------------
// TFileStream

TFileStream::TFileStream(const char* name, std::int32_t mode) { Open(name, mode); }

TFileStream::TFileStream(const TString* name, std::int32_t mode) { Open(name, mode); }

TFileStream::~TFileStream() { Close(); }

void TFileStream::Open(const char* name, std::int32_t mode) {
  if (Handle != InvalidHandle) Close();
  // The TString overload passes OwnedName itself, which must outlive the OpenFile call below. Any
  // other name makes the held one obsolete.
  if (name != OwnedName) {
    delete[] OwnedName;
    OwnedName = nullptr;
  }
  Mode = mode;
  Handle = OpenFile(name, mode);
  Position = 0;
  if (Handle == InvalidHandle) {
    Status = StatusOpenFailed;
    Size = 0;
    return;
  }
  Status = 0;
  Size = ClampToInt32(FileSize(Handle));
  // Null for a file opened through the const char* overload, since the caller's text is not
  // copied.
  FileName = OwnedName;
}

void TFileStream::Open(const TString* name, std::int32_t mode) {
  // Closing has to come before the new name is made: the inner Open closes a handle that is still
  // open, and Close deletes OwnedName, the very text passed to it.
  if (Handle != InvalidHandle) Close();
  delete[] OwnedName;
  OwnedName = nullptr;
  if (name != nullptr) {
    OwnedName = new char[static_cast<std::size_t>(name->Length) + 1];
    name->CopyTo(OwnedName);
  }
  Open(OwnedName, mode);
}

// Status is cleared as well, so a writer must look at it before closing. Mode stays, so a later
// transfer that it allows reports StatusNotOpen.
void TFileStream::Close() {
  if (Handle != InvalidHandle) {
    CloseFile(Handle);
    Handle = InvalidHandle;
  }
  delete[] OwnedName;
  OwnedName = nullptr;
  FileName = nullptr;
  Position = 0;
  Status = 0;
}

std::int32_t TFileStream::Truncate() {
  if (!CanWrite(Mode)) {
    Status = StatusWriteRefused;
    return -1;
  }
  if (Handle == InvalidHandle) {
    Status = StatusNotOpen;
    return -1;
  }
  std::int64_t size = TruncateFile(Handle);
  Status = size < 0 ? StatusIoFailed : 0;
  // A failed cut returns 0 here, with StatusIoFailed to tell it from an empty file; -1 is kept for
  // the two refusals above.
  return ClampToInt32(size);
}

// The checks before a transfer: the mode must allow it and the file must be open. Sets
// Status either way.
bool TFileStream::ReadyFor(bool allowed, std::int32_t refusedStatus) {
  // The mode is tested before the handle, so writing to a closed stream that was opened for
  // reading reports StatusWriteRefused, not StatusNotOpen.
  if (!allowed) {
    Status = refusedStatus;
    return false;
  }
  if (Handle == InvalidHandle) {
    Status = StatusNotOpen;
    return false;
  }
  // Each transfer starts by clearing the status of the one before, so a failure has to be noticed
  // before the next call.
  Status = 0;
  return true;
}

std::int32_t TFileStream::Read(void* buffer, std::int32_t count) {
  if (!ReadyFor(CanRead(Mode), StatusReadRefused)) return -1;
  if (count <= 0) return 0;
  std::int32_t got = ReadBytes(Handle, buffer, count);
  // A failed read returns its negative count to the caller but leaves Position as it was.
  Position = ClampToInt32(std::int64_t{Position} + (got > 0 ? got : 0));
  return got;
}

// Fewer bytes taken than given (a full disk, a failing device) is reported in Status, so a
// writer that checks Status after its writes never takes a cut file for a complete one.
std::int32_t TFileStream::Write(const void* buffer, std::int32_t count) {
  if (!ReadyFor(CanWrite(Mode), StatusWriteRefused)) return -1;
  if (count <= 0) return 0;
  std::int32_t put = WriteBytes(Handle, buffer, count);
  Position = ClampToInt32(std::int64_t{Position} + (put > 0 ? put : 0));
  // Position has moved only by what was taken: 1000 of 4096 bytes advance it by 1000 and set the
  // failure.
  if (put != count) Status = StatusIoFailed;
  return put;
}

std::int32_t TFileStream::WriteText(const char* text) {
  // A null text becomes a count of 0: Write still checks mode and handle, then returns before
  // using the pointer.
  return Write(text, text ? static_cast<std::int32_t>(std::strlen(text)) : 0);
}

std::int32_t TFileStream::Seek(std::int32_t offset, std::int32_t origin) {
  if (Handle == InvalidHandle) {
    Status = StatusNotOpen;
    return 0;
  }
  // Unlike the base Seek, this one does not limit the target to Size; the system decides. When it
  // refuses, the old position is kept and returned.
  std::int64_t at = SeekFile(Handle, offset, origin);
  if (at < 0) {
    Status = StatusIoFailed;
    return Position;
  }
  Position = ClampToInt32(at);
  Status = 0;
  return Position;
}

// ---------------------------------------------------------------------------------------
// TFileWriter

TFileWriter::TFileWriter(std::int32_t handle, TCaching caching)
    : Handle(handle), Caching(caching), Buffer(new char[BufferSize]) {}

void TFileWriter::Put(const char* bytes, std::size_t length) {
  // Counts what was given, even after a failure, so it is the length the output should have and
  // not proof of what reached the file.
  Written += static_cast<std::int64_t>(length);
  if (WriteFailed) return;
  // Large pieces go straight to the file, which saves a copy; the flush keeps them behind the
  // bytes already buffered.
  if (length >= BufferSize / 2) {
    Flush();
    while (length > 0 && !WriteFailed) {
      // Write takes a 32-bit length, so 3 GiB go out as three parts of 1 GiB.
      auto part = static_cast<std::int32_t>(length < (std::size_t{1} << 30) ? length : std::size_t{1} << 30);
      Write(bytes, part);
      bytes += part;
      length -= static_cast<std::size_t>(part);
    }
    return;
  }
  // The length is below half of BufferSize here, so it fits after a flush.
  if (Used + length > BufferSize) Flush();
  std::memcpy(Buffer.get() + Used, bytes, length);
  Used += length;
}

void TFileWriter::PutFileBytes(std::int32_t from, std::int64_t offset, std::int64_t count) {
  if (count <= 0) return;
  Written += count;
  // CopyFileBytes appends at the handle's own position, past the buffer, so the buffered bytes
  // must be in the file first.
  if (!Flush()) return;
  if (!CopyFileBytes(from, offset, Handle, count)) WriteFailed = true;
  InFile += count;
}

bool TFileWriter::Flush() {
  if (Used > 0 && !WriteFailed) Write(Buffer.get(), static_cast<std::int32_t>(Used));
  // The buffer is emptied after a failure too, so later calls still find room. WriteFailed is
  // never reset here, and one failure makes every later Flush return false.
  Used = 0;
  return !WriteFailed;
}

void TFileWriter::Write(const char* bytes, std::int32_t length) {
  if (InFile + length > Reserved) {
    // Reserving ReserveAhead beyond this write means that the following writes need no call until
    // they pass that mark.
    Reserved = InFile + length + ReserveAhead;
    ReserveFileSpace(Handle, Reserved);
  }
  // The choice goes by where the piece starts: one that begins before CachedFront is written
  // through the cache whole, even if it reaches beyond.
  bool cached = Caching == fcKeepAll || InFile < CachedFront;
  std::int32_t put =
      cached ? WriteBytes(Handle, bytes, length) : WriteBytesUncached(Handle, bytes, length);
  if (put != length) WriteFailed = true;
  InFile += length;
}

bool TFileWriter::Finish() {
  if (!Flush()) return false;
  // The position is the end of what was written, so cutting there drops the room reserved beyond
  // it. This belongs after the last Put, since later writes would reserve again.
  if (Reserved > 0 && TruncateFile(Handle) < 0) WriteFailed = true;
  return !WriteFailed;
}

// ---------------------------------------------------------------------------------------
// TMemoryStream

TMemoryStream::TMemoryStream() { Blocks.push_back(NewBlock()); }

char* TMemoryStream::NewBlock() {
  // Blocks given back by Truncate are used before new memory is taken.
  if (!Spare.empty()) {
    char* block = Spare.back();
    Spare.pop_back();
    return block;
  }
  if (Slabs.empty() || SlabUsed == SlabBlocks) {
    // Slabs hold 1, 2, 4 and so on blocks up to MaxSlabBlocks, so a small stream stays small and a
    // large one makes few heap requests. A new slab starts only when the last is used up, so
    // SlabUsed need only describe the last.
    SlabBlocks = SlabBlocks == 0 ? 1 : SlabBlocks * 2 > MaxSlabBlocks ? MaxSlabBlocks : SlabBlocks * 2;
    std::size_t size = SlabBlocks * BlockSize;
    Slabs.push_back(TSlab{new char[size], size});
    SlabUsed = 0;
  }
  return Slabs.back().Bytes + BlockSize * SlabUsed++;
}

TMemoryStream::~TMemoryStream() {
  // Blocks and Spare only point into the slabs, so the slabs alone are deleted.
  for (const TSlab& slab : Slabs) delete[] slab.Bytes;
}

// Keeps the blocks that hold the bytes before Position (the first block always stays).
std::int32_t TMemoryStream::Truncate() {
  // Rounded up to whole blocks: position 4096 needs one, 4097 two. Surplus blocks go to Spare, and
  // their memory is held until the stream ends.
  std::size_t needed = (static_cast<std::size_t>(Position) + BlockSize - 1) / BlockSize;
  if (needed < 1) needed = 1;
  while (Blocks.size() > needed) {
    Spare.push_back(Blocks.back());
    Blocks.pop_back();
  }
  Size = Position;
  return Size;
}

std::int32_t TMemoryStream::Read(void* buffer, std::int32_t count) {
  std::int32_t available = Size - Position;
  std::int32_t c = count < available ? count : available;
  if (c <= 0) return 0;
  auto* out = static_cast<char*>(buffer);
  std::int32_t at = Position;
  for (std::int32_t done = 0; done < c;) {
    std::int32_t offset = at % BlockSize;
    // A part ends at the block's edge or at the end of the request: 200 bytes from position 4000
    // are 96 from block 0 and 104 from the start of block 1.
    std::int32_t part = BlockSize - offset < c - done ? BlockSize - offset : c - done;
    std::memcpy(out + done, Blocks[static_cast<std::size_t>(at / BlockSize)] + offset,
                static_cast<std::size_t>(part));
    done += part;
    at += part;
  }
  Position = at;
  return c;
}

// Writing at the end appends; writing inside overwrites. Blocks are made as bytes reach them.
std::int32_t TMemoryStream::Write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  // Position must stay within 32 bits, so a write that would pass the limit is shortened and the
  // smaller count returned.
  std::int32_t room = std::numeric_limits<std::int32_t>::max() - Position;
  std::int32_t n = count < room ? count : room;
  const auto* in = static_cast<const char*>(buffer);
  std::int32_t at = Position;
  for (std::int32_t done = 0; done < n;) {
    // Seek keeps Position within Size, so a write starts at or before the end and leaves no gap of
    // unset bytes.
    auto block = static_cast<std::size_t>(at / BlockSize);
    std::int32_t offset = at % BlockSize;
    std::int32_t part = BlockSize - offset < n - done ? BlockSize - offset : n - done;
    while (Blocks.size() <= block) Blocks.push_back(NewBlock());
    std::memcpy(Blocks[block] + offset, in + done, static_cast<std::size_t>(part));
    done += part;
    at += part;
  }
  Position = at;
  // Overwriting inside the stream leaves Size alone; only Truncate shortens it.
  if (Position > Size) Size = Position;
  return n;
}

std::int32_t TMemoryStream::WriteText(const char* text) {
  return text ? Write(text, static_cast<std::int32_t>(std::strlen(text))) : 0;
}

std::int32_t TMemoryStream::Seek(std::int32_t offset, std::int32_t origin) {
  return TStream::Seek(offset, origin);
}

TBufferStream::TBufferStream(std::unique_ptr<char[]> bytes, std::int32_t size)
    : Held(std::move(bytes)) {
  // Without bytes the size is 0 whatever was passed, so Read returns before it reaches the null
  // pointer.
  Size = Held ? size : 0;
}

std::int32_t TBufferStream::Read(void* buffer, std::int32_t count) {
  std::int32_t available = Size - Position;
  std::int32_t n = count < available ? count : available;
  if (n <= 0) return 0;
  std::memcpy(buffer, Held.get() + Position, static_cast<std::size_t>(n));
  Position += n;
  return n;
}
