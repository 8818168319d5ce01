// TCompiler::FindOverload: the compiler's overload resolution, which name resolution,
// "new", "super" and "del" use to pick the procedure or method that a call invokes. The
// rule itself is TExpressionParser::ChooseOverload.
#include "compiler/compiler.h"

TDefinition* TCompiler::FindOverload(TSyntaxTree* call, TDefinition* candidates,
                                     std::int32_t accessLevel, std::int32_t symType) {
  return ChooseOverload(call, candidates, accessLevel, symType);
}
