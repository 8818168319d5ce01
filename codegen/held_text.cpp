// THeldText: held text that spills into scratch files, and the splice that moves its
// numbers behind the text before it.
#include "codegen/held_text.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "codegen/decimal.h"
#include "support/services.h"

namespace {

// Upper bound on the spilled text that SpliceNumbers holds in memory at a time, so splicing a long
// text does not load its scratch file whole.
constexpr std::size_t ChunkBytes = std::size_t{1} << 20;

// Counts with the same Decimal::Write that SpliceNumbers writes numbers with, so that Walk can
// skip a number's old digits: 120 gives 3.
std::int32_t DigitCount(std::int32_t value) {
  char digits[Decimal::MaxLength];
  return static_cast<std::int32_t>(Decimal::Write(digits, value) - digits);
}

}  // namespace

THeldText::THeldText(const TString* scratchDirectory, std::size_t memoryLimit,
                     std::size_t relocationLimit)
    : ScratchDirectory(scratchDirectory), MemoryLimit(memoryLimit), RelocationLimit(relocationLimit) {
  // TTextCounts starts at msC, which suits the module; held text cannot know the model before it
  // until it is spliced.
  Counts.Model = msUnknown;
}

THeldText::~THeldText() {
  CloseFile(TextFile);
  CloseFile(RelocationFile);
}

void THeldText::Put(const char* text, std::size_t length) {
  // Written also counts what has been spilled, so it equals SpilledBytes plus Memory.size() and
  // offsets stay positions in the whole text.
  Written += static_cast<std::int64_t>(length);
  Memory.append(text, length);
  if (Memory.size() >= MemoryLimit) SpillText();
}

void THeldText::Relocate(std::int64_t offset, TNumberKind kind, std::int32_t value) {
  // Entries are kept in call order and never sorted, so callers must record them by ascending
  // offset; Walk relies on it.
  Relocations.push_back(TRelocation{offset, kind, value});
  if (Relocations.size() >= RelocationLimit) SpillRelocations();
}

void THeldText::SetFixUp(std::int64_t offset, std::int32_t model, std::string_view text) {
  // There is room for one fix-up, and a later call replaces it. The text is kept as a view, so its
  // characters must outlive the splice.
  FixUpOffset = offset;
  FixUpModel = model;
  FixUpText = text;
}

// The scratch file goes beside the output, so that splicing it into the module is a copy
// inside one file system.
void THeldText::SpillText() {
  if (TextFile < 0) TextFile = CreateTemporaryFile(ScratchDirectory ? ScratchDirectory->Data : "");
  auto length = static_cast<std::int32_t>(Memory.size());
  if (TextFile < 0 || WriteBytes(TextFile, Memory.data(), length) != length) ScratchFailed = true;
  // Advances even after a failed write, so later offsets still fit; the failure shows only through
  // Failed().
  SpilledBytes += length;
  Memory.clear();
}

void THeldText::SpillRelocations() {
  if (RelocationFile < 0) {
    RelocationFile = CreateTemporaryFile(ScratchDirectory ? ScratchDirectory->Data : "");
  }
  auto length = static_cast<std::int32_t>(Relocations.size() * sizeof(TRelocation));
  if (RelocationFile < 0 || WriteBytes(RelocationFile, Relocations.data(), length) != length) {
    ScratchFailed = true;
  }
  SpilledRelocations += static_cast<std::int64_t>(Relocations.size());
  Relocations.clear();
}

// Bytes [from, to) of the text, appended to `into`.
void THeldText::ReadText(std::int64_t from, std::int64_t to, std::string* into) {
  // A range may straddle the border between file and memory. With 100 bytes spilled, [90, 120)
  // takes 10 bytes from the file and then 20 from the start of Memory.
  if (from < SpilledBytes) {
    std::int64_t end = std::min(to, SpilledBytes);
    std::size_t at = into->size();
    into->resize(at + static_cast<std::size_t>(end - from));
    auto length = static_cast<std::int32_t>(end - from);
    if (ReadBytesAt(TextFile, into->data() + at, length, from) != length) ScratchFailed = true;
    from = end;
  }
  if (from < to) {
    into->append(Memory, static_cast<std::size_t>(from - SpilledBytes),
                 static_cast<std::size_t>(to - from));
  }
}

// Relocations are visited in offset order, the spilled ones read back in chunks; the fix-up
// comes before a relocation at the same offset (it stands before everything its entry
// wrote).
template <class TPutText, class TRelocated>
void THeldText::Walk(bool relocations, TPutText put, TRelocated relocated) {
  std::int64_t position = 0;
  // A negative offset means that no fix-up was set.
  bool fixUpDone = FixUpOffset < 0;
  auto visit = [&](const TRelocation& relocation) {
    if (!fixUpDone && FixUpOffset <= relocation.Offset) {
      put(position, FixUpOffset);
      position = FixUpOffset;
      relocated(TRelocation{FixUpOffset, -1, 0});
      fixUpDone = true;
    }
    put(position, relocation.Offset);
    relocated(relocation);
    // The old digits are skipped because the callback writes the moved number in their place. For
    // 12 at offset 40, text up to 40 is put, then the number, and copying resumes at 42.
    position = relocation.Offset + DigitCount(relocation.Value);
  };
  std::vector<TRelocation> chunk(relocations && SpilledRelocations > 0 ? RelocationLimit : 0);
  for (std::int64_t done = 0; relocations && done < SpilledRelocations;) {
    std::int64_t count = std::min<std::int64_t>(SpilledRelocations - done, RelocationLimit);
    auto length = static_cast<std::int32_t>(count * static_cast<std::int64_t>(sizeof(TRelocation)));
    if (ReadBytesAt(RelocationFile, chunk.data(), length,
                    done * static_cast<std::int64_t>(sizeof(TRelocation))) != length) {
      ScratchFailed = true;
      return;
    }
    for (std::int64_t i = 0; i < count; ++i) visit(chunk[static_cast<std::size_t>(i)]);
    done += count;
  }
  if (relocations) {
    for (const TRelocation& relocation : Relocations) visit(relocation);
  }
  // Reached when the fix-up stands after the last relocation, or when relocations are not visited
  // at all.
  if (!fixUpDone) {
    put(position, FixUpOffset);
    position = FixUpOffset;
    relocated(TRelocation{FixUpOffset, -1, 0});
  }
  put(position, Size());
}

template <class TSink>
void THeldText::SpliceNumbers(TSink* to, THeldText* toHeld) {
  // The bases are the target's counts before this text is added; the additions at the end must
  // stay behind the walk.
  std::int32_t labelBase = to->Counts.Labels;
  std::int32_t symbolBase = to->Counts.Symbols;
  std::int32_t incoming = to->Counts.Model;
  // A held target needs every number recorded even when both bases are 0, because its own splice
  // may move them later.
  bool moveNumbers = toHeld != nullptr || labelBase != 0 || symbolBase != 0;
  std::string chunk;
  std::int64_t chunkStart = 0;

  auto put = [&](std::int64_t from, std::int64_t end) {
    if (from >= end) return;
    if constexpr (std::is_same_v<TSink, TModuleText>) {
      // Long runs of spilled text are copied by the system.
      if (from < SpilledBytes && std::min(end, SpilledBytes) - from >= std::int64_t{1} << 16) {
        std::int64_t fileEnd = std::min(end, SpilledBytes);
        to->PutFileBytes(TextFile, from, fileEnd - from);
        from = fileEnd;
      }
    }
    // Spilled text is read back a chunk at a time, whatever the gaps between numbers.
    while (from < end && from < SpilledBytes) {
      // The chunk covers the bytes from chunkStart on. Requests only ascend, so a refill starts at
      // the wanted byte and short gaps between numbers share one read.
      if (from < chunkStart || from >= chunkStart + static_cast<std::int64_t>(chunk.size())) {
        chunkStart = from;
        chunk.clear();
        ReadText(from, std::min(from + static_cast<std::int64_t>(ChunkBytes), SpilledBytes), &chunk);
        if (chunk.empty()) return;
      }
      std::int64_t part = std::min(end, chunkStart + static_cast<std::int64_t>(chunk.size())) - from;
      to->Put(chunk.data() + (from - chunkStart), static_cast<std::size_t>(part));
      from += part;
    }
    if (from < end) {
      to->Put(Memory.data() + (from - SpilledBytes), static_cast<std::size_t>(end - from));
    }
  };
  auto relocated = [&](const TRelocation& relocation) {
    if (relocation.Kind < 0) {
      // Neither text knows its model yet, so the decision passes to the target, at the offset this
      // point has there.
      if (incoming == msUnknown && toHeld != nullptr) {
        toHeld->SetFixUp(to->Size(), FixUpModel, FixUpText);
      } else if (incoming != FixUpModel) {
        to->Put(FixUpText);
      }
      return;
    }
    std::int32_t value = relocation.Value;
    // With 5 labels already in the target, label 9 becomes 14.
    if (moveNumbers) value += relocation.Kind == nkLabel ? labelBase : symbolBase;
    // Must come before the Put below, while Size() is still the offset of the first digit. The
    // offset is taken from the target because moved numbers can grow, as from 9 to 14, and shift
    // all that follows.
    if (toHeld != nullptr) toHeld->Relocate(to->Size(), static_cast<TNumberKind>(relocation.Kind), value);
    char digits[Decimal::MaxLength];
    char* end = Decimal::Write(digits, value);
    to->Put(digits, static_cast<std::size_t>(end - digits));
  };
  // When no number moves, the text goes over in a few large copies around the fix-up.
  Walk(moveNumbers, put, relocated);
  to->Counts.Labels += Counts.Labels;
  to->Counts.Symbols += Counts.Symbols;
  // A model still unknown means this text never set one, so the target's stays in force.
  if (Counts.Model != msUnknown) to->Counts.Model = Counts.Model;
}

void THeldText::SpliceInto(TModuleText* to) { SpliceNumbers(to, nullptr); }

void THeldText::SpliceInto(THeldText* to) {
  SpliceNumbers(to, to);
  // The target now contains the damaged text, so it must report the failure too; for a module the
  // caller has to ask Failed() itself.
  if (Failed()) to->ScratchFailed = true;
}
