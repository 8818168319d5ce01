// Byte streams: TStream (size, position, status and the typed 32-bit operations),
// TFileStream over file handles, TMemoryStream over 4096-byte blocks and TBufferStream over
// bytes held whole.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "support/object.h"

class TString;

class TStream : public TObject {
 public:
  const char* ClassName() const override { return "TStream"; }

  std::int32_t Size = 0;
  std::int32_t Position = 0;
  std::int32_t Status = 0;

  virtual std::int32_t GetPosition() { return Position; }
  virtual std::int32_t Truncate();
  virtual std::int32_t SetSize(std::int32_t n);
  // Returns the number of bytes read or written, or -1 on failure.
  virtual std::int32_t Read(void* buffer, std::int32_t count);
  virtual std::int32_t Write(const void* buffer, std::int32_t count);
  virtual std::int32_t WriteText(const char* text);
  virtual std::int32_t Seek(std::int32_t offset, std::int32_t origin);
  virtual std::int32_t Eof() { return Position == Size ? 1 : 0; }
  // The Size bytes of a stream that holds them whole in memory and whose reads change
  // neither Size nor Status, for readers that take many small fields; null for any other
  // stream.
  virtual const char* Bytes() const { return nullptr; }

  std::int32_t GetSize() const { return Size; }
  std::int32_t Skip(std::int32_t n);
  std::int32_t SetPosition(std::int32_t p);
  void WriteInt32(std::int32_t value);
  std::int32_t ReadInt32();
  std::int32_t ExpectInt32(std::int32_t value);
  std::int32_t ExpectText(const char* text, std::int32_t exact);
  void CopyFrom(TStream* source, std::int32_t count);
};

// Status after each operation: 0 success, 1 opening the file failed, 2 no file is open,
// 3 reading is not allowed by Mode, 4 writing is not allowed by Mode, 5 the system took fewer
// bytes than given (a full disk) or refused a seek or a truncation.
class TFileStream : public TStream {
 public:
  TFileStream(const char* name, std::int32_t mode = 0x8000);
  TFileStream(const TString* name, std::int32_t mode = 0x8000);
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  ~TFileStream() override;
  const char* ClassName() const override { return "TFileStream"; }

  std::int32_t Handle = -1;
  std::int32_t Mode = 0;
  // Borrowed view of OwnedName while open; null otherwise.
  const char* FileName = nullptr;
  // Owned copy of the name when opened from a TString.
  char* OwnedName = nullptr;

  void Open(const char* name, std::int32_t mode);
  void Open(const TString* name, std::int32_t mode);
  void Close();
  std::int32_t Truncate() override;
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int32_t WriteText(const char* text) override;
  std::int32_t Seek(std::int32_t offset, std::int32_t origin) override;

 private:
  bool ReadyFor(bool allowed, std::int32_t refusedStatus);
};

// TFileWriter: the one writer of the translator's output files (the assembly module and the
// compiled unit file). Text goes through a buffer of 1 MB; a piece of at least half that
// goes to the file straight after what is buffered. Borrows the handle; keeps the first
// failed write (a full disk, a file limit) and drops everything after it.
class TFileWriter {
 public:
  static constexpr std::size_t BufferSize = std::size_t{1} << 20;
  // What of the file stays in the system's cache once written: all of it (a file read again
  // soon, a unit file), or its first CachedFront bytes only (an output of unbounded size:
  // past that, a module of gigabytes would fill the cache with pages that nothing reads
  // soon, each one taken from fresh memory that the system first has to clear).
  enum TCaching { fcKeepAll, fcKeepFront };
  static constexpr std::int64_t CachedFront = std::int64_t{64} << 20;
  explicit TFileWriter(std::int32_t handle, TCaching caching = fcKeepAll);
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;

  void Put(const char* bytes, std::size_t length);
  // Appends `count` bytes of the file `from` at `offset`, in the system where it can.
  void PutFileBytes(std::int32_t from, std::int64_t offset, std::int64_t count);
  // Hands the buffer to the file; false once any write failed.
  bool Flush();
  bool Failed() const { return WriteFailed; }
  // Bytes given so far, the dropped ones included.
  std::int64_t Size() const { return Written; }
  // Ends the file at what was written (room reserved ahead is given back), after Flush.
  bool Finish();

 private:
  // Room on disk is reserved this far ahead of the writing.
  static constexpr std::int64_t ReserveAhead = std::int64_t{64} << 20;
  std::int64_t Reserved = 0;
  // Bytes handed to the file so far.
  std::int64_t InFile = 0;
  void Write(const char* bytes, std::int32_t length);
  std::int32_t Handle;
  TCaching Caching;
  std::unique_ptr<char[]> Buffer;
  std::size_t Used = 0;
  std::int64_t Written = 0;
  bool WriteFailed = false;
};

// A memory stream in blocks of 4096 bytes that never move once written. The blocks are kept
// in an index so that any position is reached in constant time.
class TMemoryStream : public TStream {
 public:
  static constexpr std::int32_t BlockSize = 4096;
  TMemoryStream();
  ~TMemoryStream() override;
  const char* ClassName() const override { return "TMemoryStream"; }

  std::int32_t Truncate() override;
  std::int32_t Read(void* buffer, std::int32_t count) override;
  std::int32_t Write(const void* buffer, std::int32_t count) override;
  std::int32_t WriteText(const char* text) override;
  std::int32_t Seek(std::int32_t offset, std::int32_t origin) override;

  // Number of blocks currently held.
  std::int32_t BlockCount() const { return static_cast<std::int32_t>(Blocks.size()); }

 private:
  // Blocks are carved out of slabs that double in size up to MaxSlabBlocks blocks, so a
  // large stream costs few heap requests; a block dropped by Truncate is kept in Spare for
  // the next growth. Bytes beyond Size are never read, so blocks are not cleared.
  static constexpr std::size_t MaxSlabBlocks = 512;
  struct TSlab {
    char* Bytes;
    std::size_t Size;
  };
  std::vector<char*> Blocks;
  std::vector<char*> Spare;
  std::vector<TSlab> Slabs;
  std::size_t SlabBlocks = 0;
  std::size_t SlabUsed = 0;
  char* NewBlock();
};

// A read-only stream over bytes held whole in memory (a compiled unit file while it is
// read); owns them. Its reads change no Status, so readers of records take their fields
// from Bytes directly.
class TBufferStream final : public TStream {
 public:
  TBufferStream(std::unique_ptr<char[]> bytes, std::int32_t size);
  const char* ClassName() const override { return "TBufferStream"; }
  const char* Bytes() const override { return Held.get(); }
  std::int32_t Read(void* buffer, std::int32_t count) override;

 private:
  std::unique_ptr<char[]> Held;
};
