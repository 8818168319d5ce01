// TCompiler, compiled unit files: WriteUnit at the end of a compilation, and the import of
// a unit (ImportNamedUnit, ImportUnit) with the units it used (ImportUsedUnits) and the
// resolution of the parent names read with it (ResolveParents). A unit file is outside
// input: it is read whole into memory and parsed from there with every length bounded by
// what the file holds; names of used units must be names an import list could write.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "compiler/compiler.h"
#include "support/directory.h"
#include "support/services.h"
#include "support/streams.h"

namespace {

// The first 23 bytes of every compiled unit file.
constexpr char UnitMagic[] = "Vorlan/02 Symbol Table\x1A";
static_assert(sizeof UnitMagic - 1 == 23);

// A stream over bytes in memory: the whole unit file while it is read.
class TBufferStream final : public TStream {
 public:
  explicit TBufferStream(std::vector<char> bytes) : Bytes(std::move(bytes)) {
    Size = static_cast<std::int32_t>(Bytes.size());
  }
  const char* ClassName() const override { return "TBufferStream"; }

  std::int32_t Read(void* buffer, std::int32_t count) override {
    std::int32_t available = Size - Position;
    std::int32_t n = count < available ? count : available;
    if (n <= 0) return 0;
    std::memcpy(buffer, Bytes.data() + Position, static_cast<std::size_t>(n));
    Position += n;
    return n;
  }

  std::int32_t Seek(std::int32_t offset, std::int32_t origin) override {
    std::int64_t target = Position;
    if (origin == 0) target = offset;
    if (origin == 1) target = std::int64_t{Position} + offset;
    if (origin == 2) target = std::int64_t{Size} + offset;
    Position = static_cast<std::int32_t>(std::clamp<std::int64_t>(target, 0, Size));
    return Position;
  }

 private:
  std::vector<char> Bytes;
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
bool ReadWholeFile(const std::string& path, std::vector<char>* bytes) {
  std::int32_t handle = OpenFile(path.c_str(), ModeRead);
  if (handle == InvalidHandle) return false;
  std::int64_t size = FileSize(handle);
  bool ok = size >= 0;
  bytes->clear();
  if (ok && size <= INT32_MAX) {
    bytes->resize(static_cast<std::size_t>(size));
    ok = ReadBytes(handle, bytes->data(), static_cast<std::int32_t>(size)) == size;
  }
  CloseFile(handle);
  return ok;
}

// One of the three places: the file of that exact name, else the one whose name matches
// it without regard to letter case.
bool ReadFromDirectory(const TString* directory, const std::string& fileName,
                       std::vector<char>* bytes) {
  std::string place = directory ? std::string(directory->View()) : std::string();
  if (ReadWholeFile(place + fileName, bytes)) return true;
  std::string other = FindNameIgnoringCase(place, fileName);
  return !other.empty() && other != fileName && ReadWholeFile(place + other, bytes);
}

// The fourth place, the library directory, when there is one.
bool ReadFromLibrary(std::string_view library, const std::string& fileName,
                     std::vector<char>* bytes) {
  if (library.empty()) return false;
  TString directory(library);
  return ReadFromDirectory(&directory, fileName, bytes);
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
  Units->Append(new TDefinition(ctUnit, 2, tkIdentifier, TToken::EntryValue(entry), -1, -1));

  std::string fileName = std::string(name) + ".vsm";
  std::vector<char> bytes;
  if (!ReadFromDirectory(IntermediatePath, fileName, &bytes) &&
      !ReadFromDirectory(SourceDirectory, fileName, &bytes) &&
      !ReadFromDirectory(nullptr, fileName, &bytes) &&
      !ReadFromLibrary(LibraryPath, fileName, &bytes)) {
    if (Tree) ErrorAtNode(Tree, msgCantOpenUnit);
    Error(msgCantOpenUnit);
  }
  TBufferStream stream(std::move(bytes));
  if (!stream.ExpectText(UnitMagic, 1)) return 0;

  auto* usedUnits = new TDefinition;
  if (!usedUnits->Read(&stream, identifiers, Tokens->Strings)) {
    delete usedUnits;
    return 0;
  }
  ImportUsedUnits(usedUnits);
  for (TDefinition* list : {Constants, Procedures, Classes}) {
    auto* head = new TDefinition;
    if (!head->Read(&stream, identifiers, Tokens->Strings) || !NamesFitFormat(head)) {
      delete head;
      return 0;
    }
    list->Append(head);
  }
  ResolveParents(Procedures);
  ResolveParents(Classes);
  return 1;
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

// Last used unit first; a unit already in Units is not imported again, and whether an
// import succeeds is not looked at. Units are recorded under their lower-case names, so a
// name is compared in lower case: a file that names a unit with capitals would otherwise
// import it again and again. Releases the list.
void TCompiler::ImportUsedUnits(TDefinition* unitList) {
  std::vector<std::string> names;
  for (TDefinition* unit = unitList; unit; unit = unit->Next) {
    if (unit->Kind == tkIdentifier && unit->Value != 0) names.emplace_back(TTokenStream::EntryText(unit->Value));
  }
  delete unitList;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    TString lowered(*name);
    lowered.LowerCase();
    TTree* entry = Tokens->Identifiers->Find(lowered.View());
    if (entry && Units->Find(TToken::EntryValue(entry), 2)) continue;
    ImportUnit(*name);
  }
}

// Stub parents of the chain, and of the members of its classes, become the classes they
// name. A class hierarchy that would run in a circle is refused like a missing parent.
void TCompiler::ResolveParents(TDefinition* first) {
  std::unordered_map<TTokenValue, TDefinition*> classByName;
  auto resolve = [&](TDefinition* definition) {
    TDefinition* stub = definition->Parent;
    if (stub == nullptr || stub->Category != ctNone) return;
    auto known = classByName.find(stub->Value);
    TDefinition* parent = known != classByName.end() ? known->second
                                                      : Classes->FindPublic(stub->Value);
    classByName.emplace(stub->Value, parent);
    if (parent == nullptr) ErrorAt(definition->Line, definition->Position, msgParentNotFound);
    definition->SetParent(parent);
    if (definition->Category == ctClass &&
        (parent == definition || parent->IsDescendantOf(definition))) {
      ErrorAt(definition->Line, definition->Position, msgParentNotFound);
    }
  };
  for (TDefinition* definition = first; definition; definition = definition->Next) {
    resolve(definition);
    if (definition->Category != ctClass) continue;
    for (TDefinition* member = definition->Subdef1; member; member = member->Next) resolve(member);
    for (TDefinition* member = definition->Subdef2; member; member = member->Next) resolve(member);
  }
}
