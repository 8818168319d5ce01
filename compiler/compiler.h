// TCompiler: compiles one source file as a unit: imports, declarations, classes, the
// startup procedure Main and the compiled unit file. The topics live in compiler.cpp (the
// unit's top level), declarations.cpp (constants, variables, procedures), classes.cpp
// (class declarations) and unit_file.cpp (compiled unit files).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "parser/statements.h"
#include "support/directory.h"

// Told by the unit compiler, on its thread, what it has finished, so that a code generator
// can turn each procedure body into text while its tree is fresh and let the memory of the
// tree be used again for the next body.
class TDeclarationListener {
 public:
  virtual ~TDeclarationListener() = default;
  // The imports are read: the list of units is final.
  virtual void ImportsRead() = 0;
  // One more declaration of the unit is complete; `bodies` are the procedures and methods
  // whose bodies it read. The listener is done with them when it returns: the compiler
  // then releases the bodies.
  virtual void DeclarationRead(const std::vector<TDefinition*>& bodies) = 0;
  // An imported procedure heading of the unit's list is about to be replaced in place.
  virtual void ProcedureReplaced(const TDefinition* heading) = 0;
};

class TCompiler : public TStatements {
 public:
  using TStatements::TStatements;
  const char* ClassName() const override { return "TCompiler"; }

  // Borrowed, or null. While it is set, procedure bodies are parsed into BodyArena and
  // released after each declaration (ReleaseBodies).
  TDeclarationListener* Listener = nullptr;
  // The fourth place of compiled unit files, searched after the three of the design (the
  // intermediate path, the source's directory, the current directory) and never written:
  // the platform's library directory, ending in '/'. Empty (the default) for none.
  std::string_view LibraryPath;

  std::int32_t ParseTypeName() override;
  TDefinition* FindOverload(TSyntaxTree* node, TDefinition* candidates, std::int32_t accessLevel,
                            std::int32_t symType) override;
  std::int32_t ParseLocalDeclaration() override;
  // The last definition of the list, from `list` on, with the heading's name and argument
  // types; definitions below the access level end the walk.
  virtual TDefinition* FindSameHeading(TDefinition* heading, TDefinition* list,
                                       std::int32_t accessLevel = 0);

  void Compile();
  void CompileUnit();
  std::int32_t ParseImports();
  std::int32_t ParseDeclaration();
  TDefinition* MakeStartupProcedure();

  // Declarations (declarations.cpp).
  std::int32_t ParseVariable();
  std::int32_t ParseVariableList();
  std::int32_t ParseArrayBounds();
  std::int32_t ParseConstantDeclaration();
  std::int32_t ParseConstant();
  std::int32_t ParseArgumentList();
  std::int32_t ParseProcedureHeading();
  std::int32_t ParseProcedureModifier();
  std::int32_t ParseProcedureDeclaration();
  std::int32_t SameArgumentNames(const TDefinition* p, const TDefinition* e);
  void MergeHeading(TDefinition* earlier, std::int32_t override);

  // Classes (classes.cpp).
  std::int32_t ParseClassDeclaration();
  std::int32_t ParseParentClause();
  std::int32_t ParseClassBody();
  std::int32_t ParseAccessSection();
  std::int32_t ParseMemberGroup();
  std::int32_t ParseMember();

  // Compiled unit files (unit_file.cpp).
  std::int32_t ImportNamedUnit(TTokenValue name);
  std::int32_t ImportUnit(std::string_view name);
  std::int32_t WriteUnit();
  // The names of used units that were not imported yet when their list was read, in the
  // order of the list.
  class TUsedUnitNames {
   public:
    void Add(std::string_view name) {
      Text.append(name);
      Ends.push_back(Text.size());
    }
    std::size_t Count() const { return Ends.size(); }
    std::string_view operator[](std::size_t i) const {
      std::size_t start = i == 0 ? 0 : Ends[i - 1];
      return std::string_view(Text).substr(start, Ends[i] - start);
    }

   private:
    std::string Text;
    std::vector<std::size_t> Ends;
  };
  bool ReadUsedUnits(TStream* stream, TUsedUnitNames* names);
  bool ReadSections(TStream* stream, std::vector<TDefinition*>* sections);
  void ImportUsedUnits(const TUsedUnitNames& names);
  // Whether Units holds a unit of this name (compared in lower case).
  bool UnitImported(std::string_view name);
  // How far ResolveParents has walked one unit list. Last (borrowed) is the last definition
  // walked, null before the first walk; no definition up to it has a stub parent, except
  // those in Again (borrowed), whose parent is a definition of category 0 that a walk
  // takes for a stub.
  struct TResolvedPart {
    TDefinition* Last = nullptr;
    std::vector<TDefinition*> Again;
  };
  // Resolves the parents of the list whose head is `head` that no earlier call has reached,
  // with the answer of a walk from the head.
  void ResolveParents(TDefinition* head, TResolvedPart* part);

  // After the listener has had them: the bodies parsed into BodyArena are released. Each
  // procedure keeps a body marker in Code (it is defined) and drops its locals.
  void ReleaseBodies();

 private:
  // The procedures whose bodies are in BodyArena, and the one-node marker that stands for
  // a released body (in UnitArena).
  std::vector<TDefinition*> ParsedBodies;
  TSyntaxTree* ReleasedBody = nullptr;
  // How far the parents of Procedures and Classes are resolved.
  TResolvedPart ResolvedProcedures;
  TResolvedPart ResolvedClasses;
  // The names of the units in Units in lower case, for UnitImported, which every name of
  // every used-unit list asks: one probe of a table of the lowered texts instead of a lookup
  // of the text in the identifier table and then of its entry among the units. Each text
  // keeps the scope of the first unit of its name entry; units appended to the list are
  // taken in at the next query, after UnitNamesUpTo (the last unit taken in, null before
  // the first).
  TLoweredNames UnitNames;
  const TDefinition* UnitNamesUpTo = nullptr;
  void CatchUpUnitNames();
  // The directories searched for unit files, each listed once.
  TNamesIgnoringCase UnitFileNames;
  // Owned: the units section of the unit file being read, until its names are taken, when
  // it is not of the plain shape whose names are taken from the bytes (UsedUnitSpans).
  TArena UsedUnitArena;
  std::vector<TDefinition::TTextSpan> UsedUnitSpans;
  void DeclarationDone();

  TDefinition* FindEntryMethod(TTokenValue mainName, TDefinition** entryClass);
  TSyntaxTree* MakeStartupBody(TDefinition* entry, TDefinition* declaring, TDefinition* variable);
  std::int32_t SetConvention(std::int32_t convention);
  void ParseExternalName();
  void ParseResultType();
  void ParseBody();
  TToken TakeName();
  void RegisterProcedure();
  void ReplaceHeading(TDefinition* earlier);
  void MakeResult(TDefinition* procedure);

  // The member lists of the class being declared: tails of both lists and the methods by
  // name in list order, so that appends and FindSameHeading do not walk a long class.
  // Valid while Owner is CurrentClass and both lists end where they ended.
  struct TMemberLists {
    TDefinition* Owner = nullptr;
    TDefinition* FirstData = nullptr;
    TDefinition* LastData = nullptr;
    TDefinition* FirstMethod = nullptr;
    TDefinition* LastMethod = nullptr;
    TNameChains Methods;
  };
  TMemberLists Members;
  void PrepareMembers();
  void AppendDataMembers(TDefinition* chain);
  void AppendMethod(TDefinition* method);
  // The definitions named `name` in list order, when `list` starts a list that is indexed:
  // a unit list from its head, or the method list of the class being declared. False when
  // the caller walks the list itself.
  bool MethodsNamed(const TDefinition* list, TTokenValue name, TNameChains::TNamed* named);
};
