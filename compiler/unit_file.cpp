// TCompiler, compiled unit files: WriteUnit at the end of a compilation, and the import of
// a unit (ImportNamedUnit, ImportUnit) with the units it used (ImportUsedUnits) and the
// resolution of the parent names read with it (ResolveParents). A unit file is outside
// input: it is read whole into memory and parsed from there with every length bounded by
// what the file holds; names of used units must be names an import list could write.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "support/containers.h"
#include "support/directory.h"
#include "support/services.h"
#include "support/streams.h"

namespace {

// The first 23 bytes of every compiled unit file.
constexpr char UnitMagic[] = "Vorlan/02 Symbol Table\x1A";
static_assert(sizeof UnitMagic - 1 == 23);

// The bytes of a whole file.
struct TFileBytes {
  std::unique_ptr<char[]> Data;
  std::int32_t Size = 0;
};

// A letter, then letters, digits and underscores: what an import list can name.
bool IsUnitName(std::string_view name) {
  auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (name.empty() || !letter(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](char c) {
    auto u = static_cast<unsigned char>(c);
    return letter(u) || (u >= '0' && u <= '9') || u == '_';
  });
}

// Reads the whole file; false when it cannot be opened or read. A file too large for the
// format's 32-bit offsets is read as empty, which no unit file is.
bool ReadWholeFile(const std::string& path, TFileBytes* bytes) {
  std::int32_t handle = OpenFile(path.c_str(), ModeRead);
  if (handle == InvalidHandle) return false;
  std::int64_t size = FileSize(handle);
  bool ok = size >= 0;
  *bytes = TFileBytes();
  if (ok && size <= INT32_MAX) {
    bytes->Size = static_cast<std::int32_t>(size);
    bytes->Data = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
    ok = ReadBytes(handle, bytes->Data.get(), bytes->Size) == size;
  }
  CloseFile(handle);
  return ok;
}

// One of the three places: the file of that exact name, else the one whose name matches
// it without regard to letter case.
bool ReadFromDirectory(const TString* directory, const std::string& fileName,
                       TNamesIgnoringCase* names, TFileBytes* bytes) {
  std::string place = directory ? std::string(directory->View()) : std::string();
  if (ReadWholeFile(place + fileName, bytes)) return true;
  std::string other = names->Find(place, fileName);
  return !other.empty() && other != fileName && ReadWholeFile(place + other, bytes);
}

// The fourth place, the library directory, when there is one.
bool ReadFromLibrary(std::string_view library, const std::string& fileName,
                     TNamesIgnoringCase* names, TFileBytes* bytes) {
  if (library.empty()) return false;
  TString directory(library);
  return ReadFromDirectory(&directory, fileName, names, bytes);
}

// A definition read from a file is named through the identifier table, or, for a
// constructor or destructor, by the reserved word "create" or "destroy", or not at all: a
// value of another kind would later be taken for a name-table entry by the code that
// prints or emits the name.
bool HasNameOfItsKind(const TDefinition* definition) {
  if (definition->Value == 0 || definition->Kind == tkIdentifier) return true;
  return definition->Kind == tkReservedWord && definition->Category == ctProcedure &&
         (definition->Value == rwCreate || definition->Value == rwDestroy);
}

// Every definition of the list and of its sub-lists has a name of its kind. The walk keeps
// its own stack, since a file may nest sub-lists to any depth.
bool NamesFitFormat(const TDefinition* list) {
  std::vector<const TDefinition*> pending{list};
  while (!pending.empty()) {
    const TDefinition* definition = pending.back();
    pending.pop_back();
    for (; definition; definition = definition->Next) {
      if (!HasNameOfItsKind(definition)) return false;
      if (definition->Subdef1) pending.push_back(definition->Subdef1);
      if (definition->Subdef2) pending.push_back(definition->Subdef2);
    }
  }
  return true;
}

// The unit file being written, through the output files' writer: the record writers hand
// it pieces of about 1 MB, so the file never exists in memory as a whole. A failed write,
// or a file that would pass 2 GB, sets status 5 and ends the writing.
class TUnitFileWriter final : public TStream {
 public:
  explicit TUnitFileWriter(std::int32_t handle) : File(handle) {}
  const char* ClassName() const override { return "TUnitFileWriter"; }

  std::int32_t Write(const void* buffer, std::int32_t count) override {
    if (Status != 0) return -1;
    if (count <= 0) return 0;
    if (count > INT32_MAX - Position) {
      Status = 5;
      return -1;
    }
    File.Put(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    if (File.Failed()) {
      Status = 5;
      return -1;
    }
    Position += count;
    Size = Position;
    return count;
  }
  // False when any byte did not reach the file.
  bool Finish() {
    if (!File.Finish()) Status = 5;
    return Status == 0;
  }

 private:
  TFileWriter File;
};

bool HasCapitals(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(LowerChar(static_cast<unsigned char>(c)));
  return lowered;
}

}  // namespace

std::int32_t TCompiler::ImportNamedUnit(TTokenValue name) {
  std::string text(TTokenStream::EntryText(name));
  return ImportUnit(text);
}

// Imports in this order: the unit's own entry in Units (before its file is opened, so
// that cycles end), the units it used, then its constants, procedures and classes.
std::int32_t TCompiler::ImportUnit(std::string_view name) {
  if (!IsUnitName(name)) return 0;
  TString unitName(name);
  unitName.LowerCase();
  TTree* identifiers = Tokens->Identifiers;
  TTree* entry = identifiers->Find(unitName.View());
  if (entry == nullptr) entry = identifiers->Insert(unitName.View());
  UnitIndex->Append(new TDefinition(ctUnit, 2, tkIdentifier, TToken::EntryValue(entry), -1, -1));

  std::string fileName = std::string(name) + ".vsm";
  TFileBytes bytes;
  if (!ReadFromDirectory(IntermediatePath, fileName, &UnitFileNames, &bytes) &&
      !ReadFromDirectory(SourceDirectory, fileName, &UnitFileNames, &bytes) &&
      !ReadFromDirectory(nullptr, fileName, &UnitFileNames, &bytes) &&
      !ReadFromLibrary(LibraryPath, fileName, &UnitFileNames, &bytes)) {
    if (Tree) ErrorAtNode(Tree, msgCantOpenUnit);
    Error(msgCantOpenUnit);
  }
  // The whole file is read before the units it used are imported: those imports nest as
  // deep as the chain of units that use each other, and no file waits in memory meanwhile.
  // The sections read are appended afterwards, up to the first that failed.
  TUsedUnitNames usedUnits;
  std::vector<TDefinition*> sections;
  bool whole = false;
  {
    TBufferStream stream(std::move(bytes.Data), bytes.Size);
    if (!stream.ExpectText(UnitMagic, 1) || !ReadUsedUnits(&stream, &usedUnits)) return 0;
    whole = ReadSections(&stream, &sections);
  }
  ImportUsedUnits(usedUnits);
  TListIndex* const lists[] = {ConstantIndex, ProcedureIndex, ClassIndex};
  for (std::size_t i = 0; i < sections.size(); ++i) lists[i]->Append(sections[i]);
  if (!whole) return 0;
  ResolveParents(Procedures, &ResolvedProcedures);
  ResolveParents(Classes, &ResolvedClasses);
  return 1;
}

// The constants, procedures and classes sections, each into a list head of its own; false
// at the first that cannot be read or holds a name of the wrong kind.
bool TCompiler::ReadSections(TStream* stream, std::vector<TDefinition*>* sections) {
  for (int i = 0; i < 3; ++i) {
    auto* head = new TDefinition;
    if (!head->Read(stream, Tokens->Identifiers, Tokens->Strings) || !NamesFitFormat(head)) {
      delete head;
      return false;
    }
    sections->push_back(head);
  }
  return true;
}

// The file goes beside the source, or into IntermediatePath when one is set, written under
// a temporary name that is removed when the file cannot be completed (see CreateOutputFile).
std::int32_t TCompiler::WriteUnit() {
  const TString* directory = IntermediatePath && IntermediatePath->Length > 0 ? IntermediatePath
                                                                               : SourceDirectory;
  TString name(*SourceFile);
  ChangeExtension(&name, "vsm");
  TString path(directory ? directory->View() : std::string_view());
  path.Append(&name);

  std::int32_t handle = CreateOutputFile(path.Data);
  if (handle == InvalidHandle) Error(msgCantWriteUnit);
  bool ok;
  {
    TUnitFileWriter stream(handle);
    stream.Write(UnitMagic, sizeof UnitMagic - 1);
    const TDefinition* const lists[] = {Units, Constants, Procedures, Classes};
    ok = stream.Status == 0 &&
         TDefinition::WriteChains(&stream, lists, 4, Tokens->Identifiers, Tokens->Strings) &&
         stream.Finish();
  }
  if (!ok) {
    DiscardOutputFile(handle);
    return 0;
  }
  return CompleteOutputFile(handle);
}

// The names of the units section in file order, but for those of units imported already:
// Units only grows, so such a name would be passed over when its turn came. The names are
// kept as texts, since the file's bytes are gone before the units are imported. A section
// of the plain shape is read straight from the bytes; any other is read as a list into
// UsedUnitArena, which is reset at once, so that the lists of many files take no new
// memory (its names are entered into the name tables as by any read).
bool TCompiler::ReadUsedUnits(TStream* stream, TUsedUnitNames* names) {
  if (TDefinition::ReadChainNames(stream, &UsedUnitSpans)) {
    const char* bytes = stream->Bytes();
    for (const TDefinition::TTextSpan& span : UsedUnitSpans) {
      std::string_view name(bytes + span.Offset, static_cast<std::size_t>(span.Length));
      if (!UnitImported(name)) names->Add(name);
    }
    return true;
  }
  TArenaScope scratch(&UsedUnitArena);
  auto* unitList = new TDefinition;
  bool read = unitList->Read(stream, Tokens->Identifiers, Tokens->Strings);
  for (TDefinition* unit = unitList; read && unit; unit = unit->Next) {
    if (unit->Kind != tkIdentifier || unit->Value == 0) continue;
    std::string_view name = TTokenStream::EntryText(unit->Value);
    if (!UnitImported(name)) names->Add(name);
  }
  UsedUnitArena.Reset();
  return read;
}

// Units are recorded under their lower-case names, so a name is compared in lower case: a
// file that names a unit with capitals would otherwise import it again and again. The answer
// is that of Units->Find for the entry of the lowered name: the first unit of the name
// decides, and it must be public (as every unit is).
bool TCompiler::UnitImported(std::string_view name) {
  if (UnitNamesUpTo == nullptr || UnitNamesUpTo->Next != nullptr) CatchUpUnitNames();
  if (name.size() <= 8) return UnitNames.ValueOfShort(LowerBytes(PackedPrefix(name)), name.size()) >= 2;
  std::int32_t scope = HasCapitals(name) ? UnitNames.ValueOf(Lowered(name)) : UnitNames.ValueOf(name);
  return scope >= 2;
}

// The units appended since the last query. A name entry is one text of a table that
// respects letter case, so a text with capitals is never the entry of a lowered name; a
// table that ignores case makes one entry of all the variants of a text, which the lowered
// text stands for.
void TCompiler::CatchUpUnitNames() {
  const bool caseSensitive = Tokens->Identifiers->CaseSensitive != 0;
  for (const TDefinition* unit = UnitNamesUpTo ? UnitNamesUpTo->Next : Units; unit;
       unit = unit->Next) {
    UnitNamesUpTo = unit;
    if (unit->Value == 0 || unit->Kind != tkIdentifier) continue;
    std::string_view text = TTokenStream::EntryText(unit->Value);
    if (!HasCapitals(text)) {
      UnitNames.Add(text, unit->Scope);
    } else if (!caseSensitive) {
      UnitNames.Add(Lowered(text), unit->Scope);
    }
  }
}

// Last used unit first; a unit already in Units is not imported again, and whether an
// import succeeds is not looked at.
void TCompiler::ImportUsedUnits(const TUsedUnitNames& names) {
  for (std::size_t i = names.Count(); i-- > 0;) {
    if (UnitImported(names[i])) continue;
    ImportUnit(names[i]);
  }
}

// Stub parents of the list, and of the members of its classes, become the classes they
// name. A class hierarchy that would run in a circle is refused like a missing parent.
// The walk from the head that every import makes would find nothing to do before the end
// of the previous walk (lists only grow at their ends while units are imported), except
// for the definitions whose parent is itself of category 0 and so is taken for a stub
// again: those are resolved again first, as the walk would meet them, then the walk goes
// on where the previous one ended. The class index answers what Classes->FindPublic
// answers: the first class of the name decides, and it must be public.
void TCompiler::ResolveParents(TDefinition* head, TResolvedPart* part) {
  auto resolve = [&](TDefinition* definition) {
    TDefinition* stub = definition->Parent;
    if (stub == nullptr || stub->Category != ctNone) return;
    TDefinition* parent = ClassIndex->Find(stub->Value, 2);
    if (parent == nullptr) ErrorAt(definition->Line, definition->Position, msgParentNotFound);
    definition->SetParent(parent);
    if (definition->Category == ctClass &&
        (parent == definition || parent->IsDescendantOf(definition))) {
      ErrorAt(definition->Line, definition->Position, msgParentNotFound);
    }
  };
  for (TDefinition* definition : part->Again) resolve(definition);
  auto walk = [&](TDefinition* definition) {
    resolve(definition);
    if (definition->Parent && definition->Parent->Category == ctNone)
      part->Again.push_back(definition);
  };
  for (TDefinition* definition = part->Last ? part->Last->Next : head; definition;
       definition = definition->Next) {
    walk(definition);
    if (definition->Category == ctClass) {
      for (TDefinition* member = definition->Subdef1; member; member = member->Next) walk(member);
      for (TDefinition* member = definition->Subdef2; member; member = member->Next) walk(member);
    }
    part->Last = definition;
  }
}
