// The definition and tree records of compiled unit files: Write and Read of TDefinition
// and TSyntaxTree. A chain is one record with its successors nested in it, and a tree one
// record with its subtrees nested in it; both are written and read without recursion (a
// loop over a chain's members, a stack of open records below them), so a list of a million
// entries or a tree a million levels deep costs heap, not stack. Names travel as text
// records and are re-entered into the reader's name tables. The chains of a large unit are
// composed in segments on several threads and written in order. A file is outside input:
// every read is bounded by what the stream holds, and a value that would become a
// name-table reference without a text behind it is refused.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "support/pool.h"
#include "support/services.h"
#include "support/tstring.h"
#include "symbols/definition.h"
#include "symbols/syntax_tree.h"

namespace {

// The end tag of a definition record: the definition tag negated.
constexpr std::int32_t TagDefinitionEnd = static_cast<std::int32_t>(0u - TagDefinition);
static_assert(static_cast<std::uint32_t>(TagDefinitionEnd) == 0x6BF6B22Cu);

// The entries of one name table, gathered the first time a value is checked, so that a
// value that is not an entry of the table is never followed as one. The entries sit in an
// open-addressing table of addresses (a power of two of slots, at most half of them used),
// which a unit file with every name of a large source fills and asks cheaply.
class TEntrySet {
 public:
  explicit TEntrySet(const TTree* table) : Table(table) {}
  ~TEntrySet() { ReleaseSlots(); }
  TEntrySet(const TEntrySet&) = delete;
  TEntrySet& operator=(const TEntrySet&) = delete;

  // Gathers the entries now, so that writers on several threads only ask the set.
  void Prepare() {
    if (Table != nullptr && Slots == nullptr) Gather();
  }
  const TString* TextOf(TTokenValue value) {
    if (Table == nullptr || value == 0) return nullptr;
    if (Slots == nullptr) Gather();
    const auto* entry = reinterpret_cast<const TTree*>(value);
    return Contains(entry) ? TTree::KeyOf(entry) : nullptr;
  }

 private:
  const TTree* Table;
  // SlotCount slots, a power of two; a large table lies in large blocks (SlotBytes), which
  // the system hands over cleared.
  const TTree** Slots = nullptr;
  std::size_t SlotCount = 0;
  std::size_t SlotBytes = 0;

  void Gather() {
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(Table->EntryCount())) size *= 2;
    std::size_t bytes = size * sizeof(const TTree*);
    if (bytes >= Pool::HugeBlock) {
      Slots = static_cast<const TTree**>(Pool::AllocateBlock(bytes));
      if (Slots != nullptr) SlotBytes = bytes;
    }
    if (Slots == nullptr) Slots = new const TTree*[size]();
    SlotCount = size;
    Table->VisitEntries([this](const TTree* entry) { Add(entry); });
  }
  void ReleaseSlots() {
    if (SlotBytes != 0) {
      Pool::ReleaseBlock(Slots, SlotBytes);
    } else {
      delete[] Slots;
    }
  }
  std::size_t Home(const TTree* entry) const {
    auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(entry));
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15u) >> 32) & (SlotCount - 1);
  }
  void Add(const TTree* entry) {
    std::size_t i = Home(entry);
    while (Slots[i] != nullptr && Slots[i] != entry) i = (i + 1) & (SlotCount - 1);
    Slots[i] = entry;
  }
  bool Contains(const TTree* entry) const {
    for (std::size_t i = Home(entry); Slots[i] != nullptr; i = (i + 1) & (SlotCount - 1)) {
      if (Slots[i] == entry) return true;
    }
    return false;
  }
};

bool IsSkipped(const TDefinition* definition) {
  if ((definition->Flags & dfImported) == 0) return false;
  switch (definition->Category) {
    case ctNone:
    case ctConstant:
    case ctClass: return true;
    case ctProcedure: return definition->Parent == nullptr;
    default: return false;
  }
}

// The two name tables' entry sets of one write, shared by the writers of its parts.
struct TNameSets {
  TNameSets(const TTree* identifiers, const TTree* strings)
      : Identifiers(identifiers), Strings(strings) {}
  TEntrySet Identifiers;
  TEntrySet Strings;
};

// The first definition from `definition` on that is written: skipped ones give way to their
// Next.
const TDefinition* FirstWritten(const TDefinition* definition) {
  while (definition && IsSkipped(definition)) definition = definition->Next;
  return definition;
}

// Large blocks for composed bytes, given back and handed out again, so that a long write
// touches new memory only for the pieces it holds at one time.
class TPieces {
 public:
  static constexpr std::size_t Bytes = Pool::HugeBlock;
  TPieces() = default;
  TPieces(const TPieces&) = delete;
  TPieces& operator=(const TPieces&) = delete;
  ~TPieces() {
    for (char* piece : Spare) Release(piece);
  }
  char* Take() {
    {
      std::lock_guard<std::mutex> guard(Lock);
      if (!Spare.empty()) {
        char* piece = Spare.back();
        Spare.pop_back();
        return piece;
      }
    }
    auto* piece = static_cast<char*>(Pool::AllocateBlock(Bytes));
    if (piece != nullptr) return piece;
    piece = new char[Bytes];
    std::lock_guard<std::mutex> guard(Lock);
    FromHeap.push_back(piece);
    return piece;
  }
  void Give(char* piece) {
    std::lock_guard<std::mutex> guard(Lock);
    Spare.push_back(piece);
  }

 private:
  std::mutex Lock;
  std::vector<char*> Spare;
  // Pieces the system refused as large blocks, which came from the heap instead.
  std::vector<char*> FromHeap;
  void Release(char* piece) {
    if (std::find(FromHeap.begin(), FromHeap.end(), piece) != FromHeap.end()) {
      delete[] piece;
    } else {
      Pool::ReleaseBlock(piece, Bytes);
    }
  }
};

// A stream that keeps what is written to it in pieces that never move: the bytes of one
// segment of a chain, composed on a worker's thread. The pieces go back at its end.
class TByteSink final : public TStream {
 public:
  explicit TByteSink(TPieces* pieces) : Source(pieces) {}
  TByteSink(const TByteSink&) = delete;
  TByteSink& operator=(const TByteSink&) = delete;
  ~TByteSink() override {
    for (const TPiece& piece : Pieces) Source->Give(piece.Bytes);
  }
  const char* ClassName() const override { return "TByteSink"; }

  std::int32_t Write(const void* buffer, std::int32_t count) override {
    const char* bytes = static_cast<const char*>(buffer);
    for (std::int32_t done = 0; done < count;) {
      if (Pieces.empty() || Pieces.back().Used == TPieces::Bytes) Pieces.push_back({Source->Take(), 0});
      TPiece& piece = Pieces.back();
      std::size_t part = std::min(TPieces::Bytes - piece.Used, static_cast<std::size_t>(count - done));
      std::memcpy(piece.Bytes + piece.Used, bytes + done, part);
      piece.Used += part;
      done += static_cast<std::int32_t>(part);
    }
    return count < 0 ? 0 : count;
  }

  struct TPiece {
    char* Bytes;
    std::size_t Used;
  };
  std::vector<TPiece> Pieces;

 private:
  TPieces* Source;
};

class TRecordWriter {
 public:
  TRecordWriter(TStream* stream, TNameSets* names)
      : Stream(stream), Identifiers(names->Identifiers), Strings(names->Strings) {}

  // The record bytes gather in Pending and reach the stream in large pieces; a failing
  // stream is noticed at the next piece, and the write then ends as it does at once.
  bool Ok() const { return Stream->Status == 0; }

  // Fields 1 to 12 of a tree record, then its subtrees with their presence flags.
  bool Tree(const TSyntaxTree* root) {
    struct TOpen {
      const TSyntaxTree* Node;
      int Stage;
    };
    std::vector<TOpen> open;
    TreeHeader(root);
    open.push_back({root, 0});
    while (!open.empty() && Ok()) {
      TOpen& top = open.back();
      if (top.Stage == 3) {
        open.pop_back();
        continue;
      }
      const TSyntaxTree* child = top.Stage == 0 ? top.Node->Left
                                 : top.Stage == 1 ? top.Node->Right
                                                  : top.Node->Middle;
      ++top.Stage;
      Int(child ? 1 : 0);
      if (child) {
        TreeHeader(child);
        open.push_back({child, 0});
      }
    }
    return Flush();
  }

  // A chain from its first written definition. Each member's record holds its successor's,
  // so the end tags of all members come after the last of them.
  bool Chain(const TDefinition* first) {
    std::size_t members = 0;
    for (const TDefinition* member = FirstWritten(first); member && Ok();
         member = FirstWritten(member->Next)) {
      Member(member);
      ++members;
    }
    EndTags(members);
    return Flush();
  }

  // The members of a chain up to their successor flags, without the end tags.
  bool Members(const TDefinition* const* members, std::size_t count) {
    for (std::size_t i = 0; i < count && Ok(); ++i) Member(members[i]);
    return Flush();
  }

  // The bytes another writer composed, piece by piece.
  bool Composed(const TByteSink& sink) {
    if (!Flush()) return false;
    for (const TByteSink::TPiece& piece : sink.Pieces) {
      if (!Ok()) break;
      Stream->Write(piece.Bytes, static_cast<std::int32_t>(piece.Used));
    }
    return Ok();
  }
  // The end tags of `members` members of a chain.
  bool EndTags(std::size_t members) {
    for (std::size_t i = 0; i < members && Ok(); ++i) Int(TagDefinitionEnd);
    return Flush();
  }

 private:
  TStream* Stream;
  TEntrySet& Identifiers;
  TEntrySet& Strings;

  // A piece is written once it holds PieceSize bytes or more after a number; a text may
  // carry it past that, so the buffer grows when a text does not fit. Pending.size() is
  // the room; the bytes of the piece are the first PendingSize.
  static constexpr std::size_t PieceSize = 1 << 16;
  std::vector<char> Pending;
  std::size_t PendingSize = 0;

  bool Flush() {
    if (PendingSize > 0 && Ok()) {
      Stream->Write(Pending.data(), static_cast<std::int32_t>(PendingSize));
    }
    PendingSize = 0;
    return Ok();
  }

  void Append(const char* bytes, std::size_t count) {
    if (PendingSize + count > Pending.size()) {
      Pending.resize(std::max(PendingSize + count, PieceSize + 4));
    }
    std::memcpy(Pending.data() + PendingSize, bytes, count);
    PendingSize += count;
  }

  // Little-endian, as TStream::WriteInt32 writes it.
  void Int(std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    char bytes[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8),
                     static_cast<char>(bits >> 16), static_cast<char>(bits >> 24)};
    Append(bytes, 4);
    if (PendingSize >= PieceSize) Flush();
  }

  // A member of a chain: its header, its sub-lists and the flag of its successor.
  void Member(const TDefinition* definition) {
    DefinitionHeader(definition);
    SubList(definition->Subdef1);
    if (definition->Category != ctProcedure) SubList(definition->Subdef2);
    Int(definition->Next ? 1 : 0);
  }

  // The presence flag of a sub-list, then the sub-list as a chain. Sub-lists nest to any
  // depth in a file that was read, so they are walked with a stack of open records.
  void SubList(const TDefinition* first) {
    Int(first ? 1 : 0);
    if (first == nullptr) return;
    struct TOpen {
      const TDefinition* Definition;
      int Stage;
    };
    std::vector<TOpen> open;
    auto begin = [&](const TDefinition* definition) {
      definition = FirstWritten(definition);
      if (definition == nullptr) return;
      DefinitionHeader(definition);
      open.push_back({definition, 0});
    };
    begin(first);
    while (!open.empty() && Ok()) {
      const TDefinition* definition = open.back().Definition;
      int stage = open.back().Stage++;
      switch (stage) {
        case 0:
          Int(definition->Subdef1 ? 1 : 0);
          if (definition->Subdef1) begin(definition->Subdef1);
          break;
        case 1:
          if (definition->Category == ctProcedure) break;
          Int(definition->Subdef2 ? 1 : 0);
          if (definition->Subdef2) begin(definition->Subdef2);
          break;
        case 2:
          Int(definition->Next ? 1 : 0);
          if (definition->Next) begin(definition->Next);
          break;
        default:
          Int(TagDefinitionEnd);
          open.pop_back();
          break;
      }
    }
  }

  // The record of TString::Write: tag, length, bytes.
  void Text(const TString* text) {
    Int(static_cast<std::int32_t>(TagString));
    Int(text->Length);
    if (text->Length > 0) Append(text->Data, static_cast<std::size_t>(text->Length));
  }

  // A text record, or the int32 0 when the value has no text in the table.
  void Name(TEntrySet& table, TTokenValue value) {
    if (const TString* text = table.TextOf(value)) {
      Text(text);
    } else {
      Int(0);
    }
  }

  void TokenPart(const TToken* token) {
    Int(token->Line);
    Int(token->Position);
    Int(token->Kind);
    if (token->Kind != tkString && token->Kind != tkIdentifier) {
      Int(token->Number());
      return;
    }
    TEntrySet& table = token->Kind == tkString ? Strings : Identifiers;
    if (const TString* text = table.TextOf(token->Value)) {
      Text(text);
    } else {
      Int(0);
      Int(token->Number());
    }
  }

  void TreeHeader(const TSyntaxTree* node) {
    Int(static_cast<std::int32_t>(TagSyntaxTree));
    TokenPart(node);
    Int(node->Category);
    Int(node->SymType);
    Int(node->Type);
    if ((node->Type & tyBaseMask) == tyObject) Name(Identifiers, node->TypeName);
  }

  // Fields 1 to 13 of a definition record.
  void DefinitionHeader(const TDefinition* definition) {
    Int(static_cast<std::int32_t>(TagDefinition));
    TokenPart(definition);
    Int(definition->Category);
    Int(definition->Scope);
    Int(definition->Flags);
    Int(definition->Type);
    if ((definition->Type & tyBaseMask) == tyObject) Name(Identifiers, definition->TypeName);
    Name(Strings, definition->ExternalName);
    if (definition->Parent) {
      Name(Identifiers, definition->Parent->Value);
    } else {
      Int(0);
    }
    if (definition->Category != ctConstant) return;
    if (definition->Code) {
      Tree(definition->Code);
    } else {
      Int(0);
    }
  }
};

enum class TRecordRead { NoRecord, Ok, Bad };

class TRecordReader {
 public:
  TRecordReader(TStream* stream, TTree* identifiers, TTree* strings)
      : Stream(stream), Identifiers(identifiers), Strings(strings) {}

  TRecordRead Tree(TSyntaxTree* root) {
    struct TOpen {
      TSyntaxTree* Node;
      int Stage;
    };
    if (!Stream->ExpectInt32(static_cast<std::int32_t>(TagSyntaxTree))) return TRecordRead::NoRecord;
    std::vector<TOpen> open;
    if (!TreeHeader(root)) return TRecordRead::Bad;
    open.push_back({root, 0});
    while (!open.empty()) {
      TOpen& top = open.back();
      if (top.Stage == 3) {
        open.pop_back();
        continue;
      }
      TSyntaxTree*& slot = top.Stage == 0 ? top.Node->Left
                           : top.Stage == 1 ? top.Node->Right
                                            : top.Node->Middle;
      ++top.Stage;
      if (Int() != 1) {
        if (Short) return TRecordRead::Bad;
        continue;
      }
      if (!Stream->ExpectInt32(static_cast<std::int32_t>(TagSyntaxTree))) return TRecordRead::Bad;
      slot = new TSyntaxTree;
      TSyntaxTree* child = slot;
      if (!TreeHeader(child)) return TRecordRead::Bad;
      open.push_back({child, 0});
    }
    return Ok() ? TRecordRead::Ok : TRecordRead::Bad;
  }

  // A definition record with everything nested in it. A successor announced by field 16
  // whose record is not there (the writer skipped it) stays an empty definition; any other
  // mismatch fails the whole record.
  TRecordRead Chain(TDefinition* root) {
    struct TOpen {
      TDefinition* Definition;
      int Stage;
    };
    if (!Stream->ExpectInt32(static_cast<std::int32_t>(TagDefinition))) return TRecordRead::NoRecord;
    std::vector<TOpen> open;
    if (!DefinitionHeader(root)) return TRecordRead::Bad;
    open.push_back({root, 0});
    while (!open.empty()) {
      TDefinition* definition = open.back().Definition;
      int stage = open.back().Stage++;
      TDefinition** slot = nullptr;
      switch (stage) {
        case 0:
          slot = &definition->Subdef1;
          break;
        case 1:
          if (definition->Category != ctProcedure) slot = &definition->Subdef2;
          break;
        case 2:
          slot = &definition->Next;
          break;
        default:
          open.pop_back();
          if (!Stream->ExpectInt32(TagDefinitionEnd)) return TRecordRead::Bad;
          continue;
      }
      if (slot == nullptr) continue;
      if (Int() != 1) {
        if (Short) return TRecordRead::Bad;
        continue;
      }
      *slot = new TDefinition;
      if (!Stream->ExpectInt32(static_cast<std::int32_t>(TagDefinition))) {
        if (stage == 2) continue;
        return TRecordRead::Bad;
      }
      if (!DefinitionHeader(*slot)) return TRecordRead::Bad;
      open.push_back({*slot, 0});
    }
    return Ok() ? TRecordRead::Ok : TRecordRead::Bad;
  }

 private:
  TStream* Stream;
  TTree* Identifiers;
  TTree* Strings;

  // Set by a read that found fewer than 4 bytes: the record is cut short.
  bool Short = false;

  bool Ok() const { return Stream->Status == 0 && !Short; }

  std::int32_t Int() {
    std::int32_t start = Stream->GetPosition();
    std::int32_t value = Stream->ReadInt32();
    if (Stream->GetPosition() != start + 4) Short = true;
    return value;
  }

  static TTokenValue Enter(TTree* table, const TString& text) {
    if (table == nullptr) return 0;
    TTree* entry = table->Find(text.View());
    if (entry == nullptr) entry = table->Insert(text.View());
    return TToken::EntryValue(entry);
  }

  // A name as a text record, entered into the table; 0 when no text record is there, in
  // which case the int32 standing in its place is returned through *standIn.
  TTokenValue Name(TTree* table, std::int32_t* standIn) {
    TString text;
    if (text.Read(Stream)) return Enter(table, text);
    *standIn = Int();
    return 0;
  }

  // Fields 2 to 5. A string or identifier without its text is accepted only as the null
  // entry (0 and 0): any other sum would be taken for a name-table reference.
  bool TokenPart(TToken* token) {
    token->Line = Int();
    token->Position = Int();
    token->Kind = Int();
    if (token->Kind != tkString && token->Kind != tkIdentifier) {
      token->Value = Int();
      return true;
    }
    std::int32_t first = 0;
    token->Value = Name(token->Kind == tkString ? Strings : Identifiers, &first);
    if (token->Value != 0) return true;
    std::uint32_t sum = static_cast<std::uint32_t>(first) + static_cast<std::uint32_t>(Int());
    return sum == 0;
  }

  bool TreeHeader(TSyntaxTree* node) {
    node->ReleaseLinks();
    *node = TSyntaxTree();
    bool ok = TokenPart(node);
    node->Category = Int();
    node->SymType = Int();
    node->Type = Int();
    std::int32_t skipped = 0;
    if ((node->Type & tyBaseMask) == tyObject) node->TypeName = Name(Identifiers, &skipped);
    return ok && Ok();
  }

  // Fields 2 to 13; the imported flag is added to Flags and a parent becomes a name stub.
  bool DefinitionHeader(TDefinition* definition) {
    definition->ReleaseLinks();
    definition->ReleaseStubParent();
    *definition = TDefinition();
    bool ok = TokenPart(definition);
    definition->Category = Int();
    definition->Scope = Int();
    definition->Flags = Int() | dfImported;
    definition->Type = Int();
    std::int32_t standIn = 0;
    if ((definition->Type & tyBaseMask) == tyObject) definition->TypeName = Name(Identifiers, &standIn);
    standIn = 0;
    definition->ExternalName = Name(Strings, &standIn);
    // The writer puts 0 when there is no external name; anything else is no reference.
    if (standIn != 0) ok = false;
    TString parentName;
    if (parentName.Read(Stream)) {
      definition->SetStubParent(Enter(Identifiers, parentName));
    } else {
      Int();
    }
    if (definition->Category == ctConstant) ok = ValueTree(definition) && ok;
    return ok && Ok();
  }

  // A constant's value: a tree record, or the int32 0 standing in for none.
  bool ValueTree(TDefinition* constant) {
    auto* node = new TSyntaxTree;
    TRecordRead read = Tree(node);
    if (read == TRecordRead::NoRecord) {
      delete node;
      Int();
      return true;
    }
    constant->Code = node;
    return read == TRecordRead::Ok;
  }
};

}  // namespace

namespace {

// The parts of a long write composed at once: this thread collects each chain's members
// into segments, workers compose every segment's records into memory as soon as it is
// collected, and this thread writes the segments in order, each as soon as it is composed,
// followed by the chain's end tags. The first worker gathers the name tables before any
// segment is composed. The bytes are those of one writer: a member's record does not
// depend on any other's.
class TChainPipeline {
 public:
  // Up to `workers` threads; Workers() tells how many could be started.
  TChainPipeline(TNameSets* names, std::int32_t workers) : Names(names) {
    for (std::int32_t i = 0; i < workers; ++i) {
      if (TThread* thread = StartThread(Work, this, 1 << 20)) Threads.push_back(thread);
    }
  }
  ~TChainPipeline() {
    {
      std::lock_guard<std::mutex> guard(Lock);
      Stopping = true;
    }
    Collected.notify_all();
    for (TThread* thread : Threads) JoinThread(thread);
  }
  TChainPipeline(const TChainPipeline&) = delete;
  TChainPipeline& operator=(const TChainPipeline&) = delete;

  std::size_t Workers() const { return Threads.size(); }

  bool Write(TRecordWriter& writer, const TDefinition* first) {
    std::size_t from = SegmentCount();
    std::size_t members = 0;
    auto segment = std::make_unique<TSegment>(&Pieces);
    for (const TDefinition* member = FirstWritten(first); member;
         member = FirstWritten(member->Next)) {
      segment->Members.push_back(member);
      ++members;
      if (segment->Members.size() == SegmentMembers) {
        Publish(std::move(segment));
        segment = std::make_unique<TSegment>(&Pieces);
      }
    }
    if (!segment->Members.empty()) Publish(std::move(segment));
    std::size_t to = SegmentCount();
    for (std::size_t i = from; i < to; ++i) {
      std::unique_ptr<TSegment> composed = AwaitComposed(i);
      if (!writer.Composed(composed->Sink)) return false;
    }
    return writer.EndTags(members);
  }

 private:
  // About a megabyte of records.
  static constexpr std::size_t SegmentMembers = 4096;
  struct TSegment {
    explicit TSegment(TPieces* pieces) : Sink(pieces) { Members.reserve(SegmentMembers); }
    std::vector<const TDefinition*> Members;
    TByteSink Sink;
    bool Composed = false;
  };

  TNameSets* Names;
  TPieces Pieces;
  std::vector<TThread*> Threads;
  std::mutex Lock;
  std::condition_variable Collected;
  std::condition_variable Finished;
  // Guarded by Lock: every segment collected so far (null once written), the next one to
  // compose, whether the name tables are gathered (and whether a worker took that on).
  std::vector<std::unique_ptr<TSegment>> Segments;
  std::size_t NextToCompose = 0;
  bool Gathering = false;
  bool Gathered = false;
  bool Stopping = false;

  std::size_t SegmentCount() {
    std::lock_guard<std::mutex> guard(Lock);
    return Segments.size();
  }
  void Publish(std::unique_ptr<TSegment> segment) {
    {
      std::lock_guard<std::mutex> guard(Lock);
      Segments.push_back(std::move(segment));
    }
    Collected.notify_one();
  }
  std::unique_ptr<TSegment> AwaitComposed(std::size_t i) {
    std::unique_lock<std::mutex> lock(Lock);
    Finished.wait(lock, [&] { return Segments[i]->Composed; });
    return std::move(Segments[i]);
  }

  static void Work(void* self) { static_cast<TChainPipeline*>(self)->ComposeSegments(); }
  void ComposeSegments() {
    std::unique_lock<std::mutex> lock(Lock);
    if (!Gathering) {
      Gathering = true;
      lock.unlock();
      Names->Identifiers.Prepare();
      Names->Strings.Prepare();
      lock.lock();
      Gathered = true;
      Collected.notify_all();
    }
    for (;;) {
      Collected.wait(lock, [&] { return Stopping || (Gathered && NextToCompose < Segments.size()); });
      if (Stopping) return;
      TSegment* segment = Segments[NextToCompose++].get();
      lock.unlock();
      TRecordWriter(&segment->Sink, Names).Members(segment->Members.data(), segment->Members.size());
      lock.lock();
      segment->Composed = true;
      Finished.notify_one();
    }
  }
};

// Name tables from this many entries on make a unit large enough to compose in parts.
constexpr std::int32_t LargeTables = 1 << 14;
constexpr std::int32_t MostWorkers = 8;

bool UsesPipeline(const TTree* identifiers, const TTree* strings, std::int32_t threads) {
  auto entries = [](const TTree* table) { return table ? table->EntryCount() : 0; };
  return threads >= 2 && entries(identifiers) + entries(strings) >= LargeTables;
}

}  // namespace

bool TDefinition::Write(TStream* stream, TTree* identifiers, TTree* strings) const {
  if (stream == nullptr) return false;
  TNameSets names(identifiers, strings);
  return TRecordWriter(stream, &names).Chain(this);
}

bool TDefinition::WriteChains(TStream* stream, const TDefinition* const* chains, std::int32_t count,
                              TTree* identifiers, TTree* strings, std::int32_t threads) {
  if (stream == nullptr) return false;
  TNameSets names(identifiers, strings);
  TRecordWriter writer(stream, &names);
  std::unique_ptr<TChainPipeline> pipeline;
  if (UsesPipeline(identifiers, strings, threads)) {
    pipeline = std::make_unique<TChainPipeline>(&names, std::min(threads, MostWorkers));
    if (pipeline->Workers() == 0) pipeline.reset();
  }
  for (std::int32_t i = 0; i < count; ++i) {
    if (chains[i] == nullptr) continue;
    if (!(pipeline ? pipeline->Write(writer, chains[i]) : writer.Chain(chains[i]))) return false;
  }
  return true;
}

bool TDefinition::Read(TStream* stream, TTree* identifiers, TTree* strings) {
  if (stream == nullptr) return false;
  return TRecordReader(stream, identifiers, strings).Chain(this) == TRecordRead::Ok;
}

bool TSyntaxTree::Write(TStream* stream, TTree* identifiers, TTree* strings) const {
  if (stream == nullptr) return false;
  TNameSets names(identifiers, strings);
  return TRecordWriter(stream, &names).Tree(this);
}

bool TSyntaxTree::Read(TStream* stream, TTree* identifiers, TTree* strings) {
  if (stream == nullptr) return false;
  return TRecordReader(stream, identifiers, strings).Tree(this) == TRecordRead::Ok;
}
