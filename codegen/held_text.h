// The places generated text goes to: TModuleText, the module's own text in the file being
// written (or in a scratch file while the header still waits for its figures), and
// THeldText, text that cannot go there yet because text before it in the module is not
// generated yet. Held text numbers its labels and smart-linking sections from its own
// start and records where each number stands; when it is spliced behind the text before
// it, every number is moved by the count before it, as a linker relocates code. Both keep
// a few megabytes in memory at most; more goes to a scratch file beside the output.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/streams.h"
#include "support/tstring.h"

// Which model line is in force after some text: the header's C model, STDCALL, or not yet
// known (text generated without knowing what comes before it).
enum TModelState : std::int32_t { msC = 0, msStdcall = 1, msUnknown = 2 };

// What a text sink counts of the text in it: labels and smart-linking sections handed
// out (numbers from 1), and the model in force at its end.
struct TTextCounts {
  std::int32_t Labels = 0;
  std::int32_t Symbols = 0;
  std::int32_t Model = msC;
};

class THeldText;

class TTextSink {
 public:
  virtual ~TTextSink() = default;
  virtual void Put(const char* text, std::size_t length) = 0;
  void Put(std::string_view text) { Put(text.data(), text.size()); }
  // Bytes put so far.
  std::int64_t Size() const { return Written; }
  // This sink when it holds text with relative numbers, else null.
  virtual THeldText* AsHeld() { return nullptr; }
  TTextCounts Counts;

 protected:
  std::int64_t Written = 0;
};

class THeldText;

// The module text with absolute numbers, written to a file handle through the output
// files' writer.
class TModuleText final : public TTextSink {
 public:
  // Borrows the handle; the caller closes it.
  explicit TModuleText(std::int32_t handle, TFileWriter::TCaching caching = TFileWriter::fcKeepAll)
      : File(handle, caching) {}

  using TTextSink::Put;
  void Put(const char* text, std::size_t length) override {
    Written += static_cast<std::int64_t>(length);
    File.Put(text, length);
  }
  // Appends `count` bytes of the file `from` at `offset`, in the system where it can.
  void PutFileBytes(std::int32_t from, std::int64_t offset, std::int64_t count) {
    Written += count > 0 ? count : 0;
    File.PutFileBytes(from, offset, count);
  }
  // Hands the buffer to the file; false once any write failed.
  bool Flush() { return File.Flush(); }
  // Flush, and the file ends at what was written.
  bool Finish() { return File.Finish(); }

 private:
  TFileWriter File;
};

// Text with relative numbers. Counts.Model starts unknown; the first text whose form
// depends on the model in force before it is not written but kept as a fix-up (what to
// insert at which offset unless the model before it is the one it needs).
class THeldText final : public TTextSink {
 public:
  // Text beyond memoryLimit bytes, and relocations beyond relocationLimit entries, go to
  // scratch files in the directory.
  static constexpr std::size_t DefaultMemoryLimit = std::size_t{4} << 20;
  static constexpr std::size_t DefaultRelocationLimit = std::size_t{1} << 16;
  explicit THeldText(const TString* scratchDirectory,
                     std::size_t memoryLimit = DefaultMemoryLimit,
                     std::size_t relocationLimit = DefaultRelocationLimit);
  ~THeldText() override;
  THeldText(const THeldText&) = delete;
  THeldText& operator=(const THeldText&) = delete;

  using TTextSink::Put;
  void Put(const char* text, std::size_t length) override;
  THeldText* AsHeld() override { return this; }

  enum TNumberKind : std::int32_t { nkLabel = 0, nkSymbol = 1 };
  // The decimal `value` (counted from this text's start) is written at `offset`.
  void Relocate(std::int64_t offset, TNumberKind kind, std::int32_t value);
  // `text` belongs at `offset` unless the model in force there is `model`.
  void SetFixUp(std::int64_t offset, std::int32_t model, std::string_view text);

  // Appends this text to `to`, numbers moved by the counts of `to` and the fix-up decided
  // by its model (or handed on to held text whose model is not known either); adds the
  // counts. In held text the moved numbers stay relocatable.
  void SpliceInto(TModuleText* to);
  void SpliceInto(THeldText* to);
  // False when a scratch file could not be written or read back.
  bool Failed() const { return ScratchFailed; }

 private:
  struct TRelocation {
    std::int64_t Offset;
    std::int32_t Kind;
    std::int32_t Value;
  };
  const TString* ScratchDirectory;
  std::size_t MemoryLimit;
  std::size_t RelocationLimit;
  // The text: all of it in Memory, or, once spilled, the first SpilledBytes in the scratch
  // file TextFile and the rest in Memory.
  std::string Memory;
  std::int32_t TextFile = -1;
  std::int64_t SpilledBytes = 0;
  // The relocations in offset order: the first SpilledRelocations in RelocationFile, the
  // rest in Relocations.
  std::vector<TRelocation> Relocations;
  std::int32_t RelocationFile = -1;
  std::int64_t SpilledRelocations = 0;
  std::int64_t FixUpOffset = -1;
  std::int32_t FixUpModel = msC;
  std::string_view FixUpText;
  bool ScratchFailed = false;

  void SpillText();
  void SpillRelocations();
  // Calls put(from, to) for the text in order, and relocated(relocation) at the fix-up (a
  // relocation of Kind -1) and, when `relocations` is set, at every relocation.
  template <class TPutText, class TRelocated>
  void Walk(bool relocations, TPutText put, TRelocated relocated);
  void ReadText(std::int64_t from, std::int64_t to, std::string* into);
  template <class TSink>
  void SpliceNumbers(TSink* to, THeldText* toHeld);
};
