// TCompiler, the unit's top level: Compile and CompileUnit (the import of system and of the
// import list, the loop over declarations, the end-of-file check, the startup procedure and
// the compiled unit file), ParseImports, ParseDeclaration and MakeStartupProcedure. The
// imports and the unit file themselves are in unit_file.cpp.
#include "compiler/compiler.h"

namespace {

// A Value node for the startup procedure's object variable: named like the entry method,
// typed as the entry class.
TSyntaxTree* MakeObjectNode(const TDefinition* method, TDefinition* variable) {
  auto* node = new TSyntaxTree(ctValue, method);
  node->SymType = stLocal;
  node->Type = tyObject;
  node->TypeName = variable->TypeName;
  node->Definition = variable;
  return node;
}

TSyntaxTree* MakeStatement(std::int32_t kind, std::int32_t value, TSyntaxTree* left) {
  auto* statement = new TSyntaxTree(ctStatement, kind, value, -1, -1);
  statement->Left = left;
  return statement;
}

}  // namespace

// Compiles the whole unit, prints the "-d" listing and records the lines read.
void TCompiler::Compile() {
  TArenaScope unit(&UnitArena);
  CompileUnit();
  if (DisplayTables) PrintTables();
  LineCount = Tokens->Source ? Tokens->Source->Line : 0;
}

// unit: [import-list] declaration {declaration} end-of-file
void TCompiler::CompileUnit() {
  if (Tokens->Source && Tokens->Source->Status == TCompilerStream::StatusTooLarge) Error(msgSourceTooLarge);
  if (!SourceOpened()) Error(msgFileNotFound);
  if (!NoSystemUnit) {
    // No name node: a missing system unit is reported at the start of the source.
    Tree = nullptr;
    if (!ImportUnit("system")) Error(msgCantImportSystem);
  }
  ParseImports();
  if (Listener) Listener->ImportsRead();
  if (!ParseDeclaration()) Error(msgDeclarationExpected);
  do {
    DeclarationDone();
  } while (ParseDeclaration());
  if (!AtEndOfFile()) Error(msgEndOfFileExpected);
  if (!NoStartupCode) MakeStartupProcedure();
  if (!WriteUnit()) Error(msgCantWriteUnit);
}

// While a listener takes the declarations, nothing reads the source before the lookahead
// token again (trees hold positions and name-table entries, not text), so the text read
// more than a megabyte ago is released too.
void TCompiler::DeclarationDone() {
  if (Listener == nullptr) return;
  Listener->DeclarationRead(ParsedBodies);
  ReleaseBodies();
  if (TCompilerStream* source = Tokens->Source) {
    source->ReleaseBefore(source->GetPosition() - (1 << 20));
  }
}

void TCompiler::ReleaseBodies() {
  if (ParsedBodies.empty()) return;
  if (ReleasedBody == nullptr) {
    TArenaScope unit(&UnitArena);
    ReleasedBody = new TSyntaxTree(ctStatement, tkReservedWord, rwNull, -1, -1);
  }
  for (TDefinition* procedure : ParsedBodies) {
    procedure->Code = ReleasedBody;
    procedure->Subdef2 = nullptr;
  }
  ParsedBodies.clear();
  // Scratch links that may still name a released local.
  Qualifier = nullptr;
  Declared = nullptr;
  BodyArena.Reset();
}

// import-list: "import" name {"," name}
// Each unit is imported while Tree holds its name's node, where errors about it are shown.
std::int32_t TCompiler::ParseImports() {
  if (!AcceptWord(rwImport)) return 0;
  do {
    if (!ParseIdentifier()) Error(msgIdentifierExpected);
    if (!ImportNamedUnit(Tree->Value)) ErrorAtNode(Tree, msgWrongUnitFormat);
    delete Tree;
    Tree = nullptr;
  } while (AcceptSymbol(syComma));
  return 1;
}

// declaration: constant-declaration | procedure-declaration | class-declaration
std::int32_t TCompiler::ParseDeclaration() {
  return ParseConstantDeclaration() || ParseProcedureDeclaration() || ParseClassDeclaration();
}

// The startup procedure Main: generated when the unit has no argument-less procedure Main
// and some class (the first in Classes) offers a public argument-less method Main. Its body
// creates an object of the declaring class, calls Main on it and deletes it.
TDefinition* TCompiler::MakeStartupProcedure() {
  TTokenValue mainName = TToken::EntryValue(Tokens->Identifiers->Insert("Main"));
  for (const TDefinition* procedure : ProcedureIndex->Named(mainName)) {
    if (procedure->Subdef1 == nullptr) return nullptr;
  }
  TDefinition* entryClass = nullptr;
  TDefinition* entry = FindEntryMethod(mainName, &entryClass);
  if (entry == nullptr) return nullptr;
  // C is the class that declares the method; an inherited Main names its ancestor.
  TDefinition* declaring = entry->Parent ? entry->Parent : entryClass;
  if (declaring->Category != ctClass) {
    if (TDefinition* named = FindClass(declaring->Value)) declaring = named;
  }
  auto* procedure = new TDefinition(ctProcedure, 2, entry);
  procedure->Flags = ccCdecl;
  auto* variable = new TDefinition(ctVariable, 2, entry);
  variable->Type = tyObject;
  variable->TypeName = declaring->Value;
  procedure->Subdef2 = variable;
  ProcedureIndex->Append(procedure);
  procedure->Code = MakeStartupBody(entry, declaring, variable);
  return entry;
}

// In list order, imported classes included: the first public argument-less Main among a
// class's methods named Main; a non-public one ends the search in that class.
TDefinition* TCompiler::FindEntryMethod(TTokenValue mainName, TDefinition** entryClass) {
  for (TDefinition* classDefinition = Classes; classDefinition;
       classDefinition = classDefinition->Next) {
    for (TDefinition* method = classDefinition->Subdef2; method; method = method->Next) {
      if (method->Value != mainName) continue;
      if (method->Scope < 2) break;
      if (method->Subdef1) continue;
      *entryClass = classDefinition;
      return method;
    }
  }
  return nullptr;
}

// variable = new; variable.Main; del variable -- each node typed as a parsed one would be.
// Nodes that do not copy the method's token are placed at line and column -1.
TSyntaxTree* TCompiler::MakeStartupBody(TDefinition* entry, TDefinition* declaring,
                                        TDefinition* variable) {
  auto* create = new TSyntaxTree(ctOperation, tkSymbol, syAssign, -1, -1);
  create->Left = MakeObjectNode(entry, variable);
  create->Right = new TSyntaxTree(ctValue, tkReservedWord, rwNew, -1, -1);
  create->Right->Type = tyObject;
  create->Right->TypeName = declaring->Value;
  TypeTree(create, 1);

  auto* call = new TSyntaxTree(ctOperation, tkSymbol, syDot, -1, -1);
  call->Left = MakeObjectNode(entry, variable);
  call->Right = new TSyntaxTree(ctValue, entry);
  call->Right->SymType = stMethod;
  call->Right->Type = tyObject;
  call->Right->TypeName = declaring->Value;
  call->Right->Definition = entry;
  TypeTree(call, 1);

  TSyntaxTree* release = MakeStatement(tkReservedWord, rwDel, MakeObjectNode(entry, variable));
  TypeTree(release->Left, 1);
  if (declaring->Subdef2) {
    release->Definition = FindOverload(release, declaring->Subdef2, 0, stMethod);
  }

  TSyntaxTree* first = MakeStatement(tkSymbol, syAssign, create);
  first->Right = MakeStatement(tkSymbol, syAssign, call);
  first->Right->Right = release;
  return first;
}
