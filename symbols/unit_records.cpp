// The definition and tree records of compiled unit files: Write and Read of TDefinition
// and TSyntaxTree. A chain is one record with its successors nested in it, and a tree one
// record with its subtrees nested in it; both are written and read without recursion (a
// loop over a chain's members, a stack of open records below them), so a list of a million
// entries or a tree a million levels deep costs heap, not stack. Names travel as text
// records and are re-entered into the reader's name tables. One writer composes the
// records into a buffer of 1 MB and hands it to the stream whenever it is full. A file is
// outside input: every read is bounded by what the stream holds, and a value that would
// become a name-table reference without a text behind it is refused. A stream that holds
// its bytes whole (a unit file being imported) is read straight from them.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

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

  const TString* TextOf(TTokenValue value) {
    if (Table == nullptr || value == 0) return nullptr;
    if (Slots == nullptr) Gather();
    const auto* entry = reinterpret_cast<const TTree*>(value);
    return Contains(entry) ? TTree::KeyOf(entry) : nullptr;
  }

 private:
  const TTree* Table;
  // SlotCount slots, a power of two, cleared before the entries go in.
  std::unique_ptr<const TTree*[]> Slots;
  std::size_t SlotCount = 0;

  void Gather() {
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(Table->EntryCount())) size *= 2;
    Slots = std::make_unique<const TTree*[]>(size);
    SlotCount = size;
    Table->VisitEntries([this](const TTree* entry) { Add(entry); });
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

// The first definition from `definition` on that is written: skipped ones give way to their
// Next.
const TDefinition* FirstWritten(const TDefinition* definition) {
  while (definition && IsSkipped(definition)) definition = definition->Next;
  return definition;
}

// The one writer of a write. Records are composed into a buffer of PieceSize bytes, which
// goes to the stream whenever the next bytes do not fit and at Flush; a failing stream is
// noticed at the next hand-over, and the write then ends as it does at once. The name
// tables are gathered once for everything the writer writes.
class TRecordWriter {
 public:
  TRecordWriter(TStream* stream, const TTree* identifiers, const TTree* strings)
      : Stream(stream),
        Identifiers(identifiers),
        Strings(strings),
        Buffer(std::make_unique_for_overwrite<char[]>(PieceSize)) {}

  bool Ok() const { return Stream->Status == 0; }

  // Hands the bytes composed so far to the stream.
  bool Flush() {
    if (Used > 0 && Ok()) Stream->Write(Buffer.get(), static_cast<std::int32_t>(Used));
    Used = 0;
    return Ok();
  }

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
    return Ok();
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
    for (std::size_t i = 0; i < members && Ok(); ++i) Int(TagDefinitionEnd);
    return Ok();
  }

 private:
  // About a megabyte: few calls of the stream for a large unit, little memory for any.
  static constexpr std::size_t PieceSize = std::size_t{1} << 20;

  TStream* Stream;
  TEntrySet Identifiers;
  TEntrySet Strings;
  // The first Used of PieceSize bytes are composed and not yet handed over.
  std::unique_ptr<char[]> Buffer;
  std::size_t Used = 0;

  // Bytes that do not fit behind the composed ones send those on first; a run as long as
  // the whole buffer (a long text) then goes to the stream as it is.
  void Append(const char* bytes, std::size_t count) {
    if (count > PieceSize - Used) {
      Flush();
      if (count >= PieceSize) {
        if (Ok()) Stream->Write(bytes, static_cast<std::int32_t>(count));
        return;
      }
    }
    std::memcpy(Buffer.get() + Used, bytes, count);
    Used += count;
  }

  // Little-endian, as TStream::WriteInt32 writes it.
  void Int(std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    char bytes[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8),
                     static_cast<char>(bits >> 16), static_cast<char>(bits >> 24)};
    Append(bytes, 4);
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
      : Stream(stream), Identifiers(identifiers), Strings(strings), Memory(stream->Bytes()) {
    if (Memory) {
      At = Stream->GetPosition();
      Limit = Stream->Size;
    }
  }
  // The stream is left where the reads ended.
  ~TRecordReader() {
    if (Memory) Stream->Seek(At, 0);
  }
  TRecordReader(const TRecordReader&) = delete;
  TRecordReader& operator=(const TRecordReader&) = delete;

  TRecordRead Tree(TSyntaxTree* root) {
    struct TOpen {
      TSyntaxTree* Node;
      int Stage;
    };
    if (!Expect(static_cast<std::int32_t>(TagSyntaxTree))) return TRecordRead::NoRecord;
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
      if (!Expect(static_cast<std::int32_t>(TagSyntaxTree))) return TRecordRead::Bad;
      slot = new TSyntaxTree;
      TSyntaxTree* child = slot;
      if (!TreeHeader(child)) return TRecordRead::Bad;
      open.push_back({child, 0});
    }
    return Ok() ? TRecordRead::Ok : TRecordRead::Bad;
  }

  // A definition record with everything nested in it. A successor announced by field 16
  // whose record is not there (the writer skipped it) stays an empty definition; any other
  // mismatch fails the whole record. A chain's members nest in one another, so the end tags
  // of all of them follow the last: one open entry stands for the whole chain, with the
  // member being read and the number of members read, and a successor takes the member's
  // place in it. The record of an empty definition behind an imported empty one is taken
  // into that one (see TDefinition::Repeats).
  TRecordRead Chain(TDefinition* root) {
    struct TOpen {
      TDefinition* Definition;
      int Stage;
      std::int32_t Members;
    };
    if (!Expect(static_cast<std::int32_t>(TagDefinition))) return TRecordRead::NoRecord;
    std::vector<TOpen> open;
    if (!DefinitionHeader(root)) return TRecordRead::Bad;
    open.push_back({root, 0, 1});
    while (!open.empty()) {
      TOpen& top = open.back();
      TDefinition* definition = top.Definition;
      int stage = top.Stage++;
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
        default: {
          std::int32_t members = top.Members;
          open.pop_back();
          for (; members > 0; --members) {
            if (!Expect(TagDefinitionEnd)) return TRecordRead::Bad;
          }
          continue;
        }
      }
      if (slot == nullptr) continue;
      if (Int() != 1) {
        if (Short) return TRecordRead::Bad;
        continue;
      }
      if (stage == 2 && TakeEmptySuccessor(definition)) {
        top.Stage = 2;
        top.Members += 1 + TakeEmptyRun(definition);
        continue;
      }
      *slot = new TDefinition;
      if (!Expect(static_cast<std::int32_t>(TagDefinition))) {
        if (stage == 2) continue;
        return TRecordRead::Bad;
      }
      if (!DefinitionHeader(*slot, true)) return TRecordRead::Bad;
      if (stage == 2) {
        top.Definition = *slot;
        top.Stage = 0;
        ++top.Members;
      } else {
        open.push_back({*slot, 0, 1});
      }
    }
    return Ok() ? TRecordRead::Ok : TRecordRead::Bad;
  }

 private:
  TStream* Stream;
  TTree* Identifiers;
  TTree* Strings;

  // The stream's bytes when it holds them whole (see TStream::Bytes), read here without a
  // call of the stream per field: At is then the reading position, which the stream takes
  // at the end. Each read below answers exactly what the stream's operation answers.
  const char* Memory = nullptr;
  std::int32_t At = 0;
  std::int32_t Limit = 0;
  // Room for a text read from a stream without bytes of its own.
  TString Text;

  // Set by a read that found fewer than 4 bytes: the record is cut short.
  bool Short = false;

  bool Ok() const { return Stream->Status == 0 && !Short; }

  std::int32_t Load() const {
    const auto* b = reinterpret_cast<const unsigned char*>(Memory + At);
    return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                     std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
  }
  bool Fits(std::int32_t count) const { return count <= Limit - At; }
  // The int32 `offset` bytes ahead; they must fit.
  std::int32_t LoadAt(std::int32_t offset) const {
    const auto* b = reinterpret_cast<const unsigned char*>(Memory + At + offset);
    return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                     std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
  }

  std::int32_t Int() {
    if (Memory) {
      if (!Fits(4)) {
        Short = true;
        return 0;
      }
      std::int32_t value = Load();
      At += 4;
      return value;
    }
    std::int32_t start = Stream->GetPosition();
    std::int32_t value = Stream->ReadInt32();
    if (Stream->GetPosition() != start + 4) Short = true;
    return value;
  }

  // ExpectInt32: true and past the value when it comes next, else nothing read.
  bool Expect(std::int32_t value) {
    if (!Memory) return Stream->ExpectInt32(value) != 0;
    if (!Fits(4) || Load() != value) return false;
    At += 4;
    return true;
  }

  // TString::Read: a text record, its bytes in *text (valid until the next read); when no
  // whole text record is there, false with nothing read.
  bool ReadText(std::string_view* text) {
    if (!Memory) {
      if (!Text.Read(Stream)) return false;
      *text = Text.View();
      return true;
    }
    std::int32_t start = At;
    if (!Expect(static_cast<std::int32_t>(TagString)) || !Fits(4)) {
      At = start;
      return false;
    }
    std::int32_t length = Load();
    At += 4;
    if (length < 0 || !Fits(length)) {
      At = start;
      return false;
    }
    *text = std::string_view(Memory + At, static_cast<std::size_t>(length));
    At += length;
    return true;
  }

  static TTokenValue Enter(TTree* table, std::string_view text) {
    if (table == nullptr) return 0;
    TTree* entry = table->Find(text);
    if (entry == nullptr) entry = table->Insert(text);
    return TToken::EntryValue(entry);
  }

  // A name as a text record, entered into the table; 0 when no text record is there, in
  // which case the int32 standing in its place is returned through *standIn.
  TTokenValue Name(TTree* table, std::int32_t* standIn) {
    std::string_view text;
    if (ReadText(&text)) return Enter(table, text);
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
  // The definition is cleared first, unless it was just made here (and so is empty).
  bool DefinitionHeader(TDefinition* definition, bool made = false) {
    if (!made) {
      definition->ReleaseLinks();
      definition->ReleaseStubParent();
      *definition = TDefinition();
    }
    if (EmptyHeader()) {
      definition->Flags = dfImported;
      return Ok();
    }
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
    std::string_view parentName;
    if (ReadText(&parentName)) {
      definition->SetStubParent(Enter(Identifiers, parentName));
    } else {
      Int();
    }
    if (definition->Category == ctConstant) ok = ValueTree(definition) && ok;
    return ok && Ok();
  }

  // The ten numbers that follow the tag in the record of an empty definition (fields 2 to
  // 12; a type of 0 has no type name), all 0, as a list head is written and the successor
  // of one whose writer skipped the rest. Read field by field they make an empty definition
  // with the imported flag.
  static constexpr std::int32_t EmptyHeaderBytes = 40;
  static bool IsEmptyHeader(const char* bytes) {
    static constexpr char zeros[EmptyHeaderBytes] = {};
    return std::memcmp(bytes, zeros, EmptyHeaderBytes) == 0;
  }

  // Such a header taken in one step from bytes held whole.
  bool EmptyHeader() {
    if (Memory == nullptr || !Fits(EmptyHeaderBytes) || !IsEmptyHeader(Memory + At)) return false;
    At += EmptyHeaderBytes;
    return true;
  }

  // The next `count` bytes, looked at without reading them; false when fewer are there.
  bool Peek(char* bytes, std::int32_t count) {
    if (Memory) {
      if (!Fits(count)) return false;
      std::memcpy(bytes, Memory + At, static_cast<std::size_t>(count));
      return true;
    }
    std::int32_t start = Stream->GetPosition();
    if (Stream->GetSize() - start < count) return false;
    std::int32_t got = Stream->Read(bytes, count);
    Stream->Seek(start, 0);
    return got == count && Stream->Status == 0;
  }

  void Pass(std::int32_t count) {
    if (Memory) {
      At += count;
    } else {
      Stream->Seek(Stream->GetPosition() + count, 0);
    }
  }

  // After the Next flag 1 of an imported empty definition: when the successor's record is
  // that of an empty definition without sub-lists, it is read into the definition, which
  // then stands for one more (Repeats), and the successor's Next flag comes next. Read
  // field by field, the record would have made just such a definition.
  bool TakeEmptySuccessor(TDefinition* definition) {
    constexpr std::int32_t count = 4 + EmptyHeaderBytes + 8;
    if (!definition->IsImportedEmpty() || definition->Repeats == TDefinition::MaximumRepeats ||
        !Ok())
      return false;
    char bytes[count] = {};
    if (!Peek(bytes, count)) return false;
    auto at = [&bytes](std::int32_t offset) {
      const auto* b = reinterpret_cast<const unsigned char*>(bytes + offset);
      return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                       std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
    };
    // The tag, the empty header, and Subdef1 and Subdef2 flags other than 1.
    if (at(0) != static_cast<std::int32_t>(TagDefinition) || !IsEmptyHeader(bytes + 4) ||
        at(4 + EmptyHeaderBytes) == 1 || at(8 + EmptyHeaderBytes) == 1)
      return false;
    Pass(count);
    ++definition->Repeats;
    return true;
  }

  // In bytes held whole, the run of such successors that follows: each behind a Next flag
  // 1, up to the Next flag of the last, which comes next. The number taken.
  std::int32_t TakeEmptyRun(TDefinition* definition) {
    constexpr std::int32_t count = 4 + 4 + EmptyHeaderBytes + 8;
    constexpr auto tag = static_cast<std::int32_t>(TagDefinition);
    std::int32_t taken = 0;
    while (Memory != nullptr && definition->Repeats < TDefinition::MaximumRepeats &&
           Fits(count + 4) && Load() == 1 && LoadAt(4) == tag && IsEmptyHeader(Memory + At + 8) &&
           LoadAt(8 + EmptyHeaderBytes) != 1 && LoadAt(12 + EmptyHeaderBytes) != 1) {
      At += count;
      ++definition->Repeats;
      ++taken;
    }
    return taken;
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

bool TDefinition::Write(TStream* stream, TTree* identifiers, TTree* strings) const {
  if (stream == nullptr) return false;
  TRecordWriter writer(stream, identifiers, strings);
  return writer.Chain(this) && writer.Flush();
}

bool TDefinition::WriteChains(TStream* stream, const TDefinition* const* chains, std::int32_t count,
                              TTree* identifiers, TTree* strings) {
  if (stream == nullptr) return false;
  TRecordWriter writer(stream, identifiers, strings);
  for (std::int32_t i = 0; i < count; ++i) {
    if (chains[i] != nullptr && !writer.Chain(chains[i])) return false;
  }
  return writer.Flush();
}

// Every read is bounded by the bytes there are; the first that does not fit the plain
// shape, or would pass the end, gives up, whatever the general reader would have said.
bool TDefinition::ReadChainNames(TStream* stream, std::vector<TTextSpan>* names) {
  names->clear();
  const char* bytes = stream ? stream->Bytes() : nullptr;
  if (bytes == nullptr || stream->Status != 0) return false;
  const std::int32_t limit = stream->Size;
  std::int32_t at = stream->GetPosition();
  if (at < 0 || at > limit) return false;
  auto fits = [&](std::int32_t count) { return count <= limit - at; };
  auto load = [&](std::int32_t offset) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes + at + offset);
    return static_cast<std::int32_t>(std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 |
                                     std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24);
  };
  constexpr auto tagDefinition = static_cast<std::int32_t>(TagDefinition);
  constexpr auto tagString = static_cast<std::int32_t>(TagString);
  std::int32_t members = 0;
  bool more = fits(4) && load(0) == tagDefinition;
  if (!more) return false;
  while (more) {
    // The tag, Line, Position and Kind; then the name's text, or the value as a number.
    if (!fits(16)) return false;
    const std::int32_t kind = load(12);
    at += 16;
    if (kind == tkIdentifier) {
      if (!fits(8) || load(0) != tagString) return false;
      const std::int32_t length = load(4);
      at += 8;
      if (length < 0 || !fits(length)) return false;
      names->push_back({at, length});
      at += length;
    } else if (kind == tkString || !fits(4)) {
      return false;
    } else {
      at += 4;
    }
    // Category, Scope, Flags, Type, ExternalName 0, a Parent that is no text, and the
    // Subdef1 flag; the Subdef2 flag but for a procedure; the Next flag.
    if (!fits(28)) return false;
    const std::int32_t category = load(0);
    if ((load(12) & tyBaseMask) == tyObject || load(16) != 0 || load(20) == tagString ||
        category == ctConstant || load(24) == 1)
      return false;
    at += 28;
    if (category != ctProcedure) {
      if (!fits(4) || load(0) == 1) return false;
      at += 4;
    }
    ++members;
    if (!fits(4)) return false;
    // A successor announced without its record is an empty definition: no name.
    more = load(0) == 1 && fits(8) && load(4) == tagDefinition;
    at += 4;
  }
  for (; members > 0; --members) {
    if (!fits(4) || load(0) != TagDefinitionEnd) return false;
    at += 4;
  }
  stream->Seek(at, 0);
  return true;
}

bool TDefinition::Read(TStream* stream, TTree* identifiers, TTree* strings) {
  if (stream == nullptr) return false;
  return TRecordReader(stream, identifiers, strings).Chain(this) == TRecordRead::Ok;
}

bool TSyntaxTree::Write(TStream* stream, TTree* identifiers, TTree* strings) const {
  if (stream == nullptr) return false;
  TRecordWriter writer(stream, identifiers, strings);
  return writer.Tree(this) && writer.Flush();
}

bool TSyntaxTree::Read(TStream* stream, TTree* identifiers, TTree* strings) {
  if (stream == nullptr) return false;
  return TRecordReader(stream, identifiers, strings).Tree(this) == TRecordRead::Ok;
}
