// Helpers for the unit compiler tests: sources in temporary files, compiles on a large
// stack, child-process runs for fatal paths, and the compact dumps of trees and headings.
#include "tests/compiler/compiler_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "support/services.h"
#include "tests/common/test_directory.h"

// Binary mode writes the bytes unchanged, so line ends and columns in diagnostics match the text
// of the test. An earlier file of the same name is replaced. The stream closes on return, so the
// text is on disk before the caller uses the path.
std::string WriteSource(std::string_view name, std::string_view text) {
  std::string path = TestDirectory() + std::string(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return path;
}

namespace {

// Adapter for RunOnLargeStack, which takes a plain function and an untyped pointer. The pointer
// must be a TCompiler.
void CompileWork(void* compiler) { static_cast<TCompiler*>(compiler)->Compile(); }

std::unique_ptr<TCompiler> MakeCompiler(const std::string& path, TCompileSettings settings) {
  TString name(path.c_str());
  auto compiler = std::make_unique<TCompiler>(&name);
  compiler->NoSystemUnit = settings.NoSystemUnit;
  compiler->NoStartupCode = settings.NoStartupCode;
  compiler->DisplayTables = settings.DisplayTables;
  // Intermediate files are directed to the directory of this process, so test processes running
  // side by side keep theirs apart.
  compiler->IntermediatePath->Assign(TestDirectory().c_str());
  // The hook comes last, so it sees the settings above already applied and may change them.
  if (settings.Before) settings.Before(*compiler);
  return compiler;
}

// The base type and the array bit are decoded separately, so an int array gives "int[]". The type
// name matters just for tyObject, where 0 prints "?". An unknown base shows as "#" and its number
// instead of being hidden.
std::string TypeText(std::int32_t type, TTokenValue typeName) {
  std::string text;
  switch (type & tyBaseMask) {
    case tyNone:
      text = "-";
      break;
    case tyChar:
      text = "char";
      break;
    case tyInt:
      text = "int";
      break;
    case tyFloat:
      text = "float";
      break;
    case tyStr:
      text = "str";
      break;
    case tyObject:
      text = typeName ? std::string(TTokenStream::EntryText(typeName)) : "?";
      break;
    default:
      text = "#" + std::to_string(type & tyBaseMask);
      break;
  }
  if (type & tyArray) text += "[]";
  return text;
}

}  // namespace

std::unique_ptr<TCompiler> CompileText(std::string_view text, TCompileSettings settings,
                                       std::string_view name) {
  std::string path = WriteSource(name, text);
  auto compiler = MakeCompiler(path, settings);
  // The stack size is 1 << 30 bytes, one GiB.
  RunOnLargeStack(CompileWork, compiler.get(), std::size_t{1} << 30);
  return compiler;
}

TChildRun RunCompile(std::string_view text, TCompileSettings settings) {
  // Asking for the directory before the fork makes this process its owner. If the child made it,
  // nobody would remove it, because the child leaves through _exit and runs no destructors.
  std::string directory = TestDirectory();
  WriteSource("unit.v02", text);
  return RunInChild([&] {
    // Diagnostics name the file as given; running from the folder keeps the name short.
    if (chdir(directory.c_str()) != 0) _exit(100);
    auto compiler = MakeCompiler("unit.v02", settings);
    RunOnLargeStack(CompileWork, compiler.get(), std::size_t{1} << 30);
    // _exit does not flush buffers, so pending console output has to be written first. Status 0
    // means that the compile ended without a fatal error, which a failing case then reports as a
    // mismatch.
    Console::Flush();
    _exit(0);
  });
}

// Numbers, characters, symbols and reserved words are read through Number(), strings and
// identifiers through their table entry. The quotes keep the string "2" apart from the integer 2
// in expected texts.
std::string NameOf(const TToken* token) {
  switch (token->Kind) {
    case tkInteger:
      return std::to_string(token->Number());
    case tkCharacter:
      return "'" + std::string(1, static_cast<char>(token->Number())) + "'";
    case tkString:
      return "\"" + std::string(TTokenStream::EntryText(token->Value)) + "\"";
    case tkSymbol:
      return std::string(SymbolText(token->Number()));
    case tkReservedWord:
      return std::string(ReservedWordText(token->Number()));
    case tkIdentifier:
      return std::string(TTokenStream::EntryText(token->Value));
    default:
      return "?";
  }
}

// Recursive: meant for the small trees of table tests.
std::string Dump(const TSyntaxTree* tree) {
  if (tree == nullptr) return "-";
  std::string text;
  if (tree->Category == ctStatement) text += "#";
  if (tree->Category == ctSubstatement) text += "%";
  text += NameOf(tree);
  // One subtree is enough to print all three places, so the position of each stays visible: a ret
  // statement with just a Left gives "#ret(a - -)". A leaf has no parentheses.
  if (tree->Left || tree->Middle || tree->Right) {
    text += "(" + Dump(tree->Left) + " " + Dump(tree->Middle) + " " + Dump(tree->Right) + ")";
  }
  return text;
}

std::string NamesOf(const TDefinition* first) {
  std::string text;
  for (const TDefinition* d = first; d; d = d->Next) {
    // Entries with Value 0 have no name to print; list heads are such entries.
    if (d->Value == 0) continue;
    if (!text.empty()) text += " ";
    text += NameOf(d);
  }
  return text;
}

// Arguments come from Subdef1 and locals from Subdef2. Flags are printed as one decimal number, so
// a changed bit shows up in the expected text. The locals, extern and body parts appear just when
// present, in that order.
std::string DescribeProcedure(const TDefinition* procedure) {
  std::string text = NameOf(procedure) + "(";
  for (const TDefinition* a = procedure->Subdef1; a; a = a->Next) {
    if (a != procedure->Subdef1) text += ", ";
    text += TypeText(a->Type, a->TypeName) + " " + NameOf(a);
  }
  text += ") flags=" + std::to_string(procedure->Flags) +
          " type=" + TypeText(procedure->Type, procedure->TypeName) +
          " scope=" + std::to_string(procedure->Scope);
  if (procedure->Subdef2) text += " locals=[" + NamesOf(procedure->Subdef2) + "]";
  if (procedure->ExternalName) {
    text += " extern=" + std::string(TTokenStream::EntryText(procedure->ExternalName));
  }
  if (procedure->Code) text += " body";
  return text;
}

TDefinition* Named(TDefinition* first, std::string_view name, int nth) {
  for (TDefinition* d = first; d; d = d->Next) {
    if (d->Value == 0 || d->Category == ctNone) continue;
    // nth is decremented only when the name matches, since the left side of && is tested first.
    // With nth = 1 the first match lowers it to 0 and the second is returned; with fewer matches
    // the result is null.
    if (NameOf(d) == name && nth-- == 0) return d;
  }
  return nullptr;
}

// The value belongs to the table of this compiler and must not be used with another one.
TTokenValue Identifier(TCompiler& compiler, const char* name) {
  return TToken::EntryValue(compiler.Tokens->Identifiers->Insert(name));
}

TDefinition* PlantImported(TCompiler& compiler, TDefinition* list, std::int32_t category,
                           const char* name, std::int32_t flags) {
  auto* definition = new TDefinition(category, 2, tkIdentifier, Identifier(compiler, name), 1, 1);
  definition->Flags = flags | dfImported;
  // Appending goes through the index of the list, so that lookups by name find the entry as well
  // as a walk does. The argument must therefore be the list head.
  compiler.IndexOf(list)->Append(definition);
  return definition;
}
