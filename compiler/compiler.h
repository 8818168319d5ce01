// TCompiler: compiles one source file as a unit: imports, declarations, classes, the
// startup procedure Main and the compiled unit file.
#pragma once

#include <cstdint>
#include <string_view>

#include "parser/statements.h"

class TCompiler : public TStatements {
 public:
  using TStatements::TStatements;
  const char* ClassName() const override { return "TCompiler"; }

  std::int32_t ParseTypeName() override;
  TDefinition* FindOverload(TSyntaxTree* node, TDefinition* candidates, std::int32_t accessLevel,
                            std::int32_t symType) override;
  std::int32_t ParseLocalDeclaration() override;
  virtual TDefinition* FindSameHeading(TDefinition* heading, TDefinition* list);

  void Compile();
  void CompileUnit();
  std::int32_t ParseImports();
  std::int32_t ParseDeclaration();
  TDefinition* MakeStartupProcedure();

  // Compiled unit files (unit_file.cpp).
  std::int32_t ImportNamedUnit(TTokenValue name);
  std::int32_t ImportUnit(std::string_view name);
  std::int32_t WriteUnit();
  void ImportUsedUnits(TDefinition* unitList);
  void ResolveParents(TDefinition* first);
};
