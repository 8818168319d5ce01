// TCodeGenerator, statements: the statement chain of a procedure body and each statement
// form (expression, "asm", "null", "ret", "if", "while", "do-while", both "for" forms,
// "case", "last", "next", "del"). Each statement opens with a comment line indented by one
// tab (after -g, by its source line mark, and so does the part of a loop that runs again
// after the body); jumps go to labels from MakeLabel. Loops save NextTarget and LastTarget, set their own
// and restore the saved ones, so "last" and "next" reach the innermost loop.
#include "codegen/code_generator.h"

namespace {

// Sets the loop targets for the life of one loop's code and restores the enclosing ones.
class TLoopTargets {
 public:
  TLoopTargets(TCodeGenerator* generator, const TCodeGenerator::TLabel* next,
               const TCodeGenerator::TLabel* last)
      : Generator(generator), SavedNext(generator->NextTarget), SavedLast(generator->LastTarget) {
    generator->NextTarget = next;
    generator->LastTarget = last;
  }
  ~TLoopTargets() {
    Generator->NextTarget = SavedNext;
    Generator->LastTarget = SavedLast;
  }
  TLoopTargets(const TLoopTargets&) = delete;
  TLoopTargets& operator=(const TLoopTargets&) = delete;

 private:
  TCodeGenerator* Generator;
  const TCodeGenerator::TLabel* SavedNext;
  const TCodeGenerator::TLabel* SavedLast;
};

bool IsCountingHeader(const TSyntaxTree* header) {
  return header != nullptr && header->Category == ctSubstatement &&
         (header->IsWord(rwTo) || header->IsWord(rwDownto));
}

bool IsOperation(const TSyntaxTree* node, std::int32_t symbol) {
  return node != nullptr && node->Category == ctOperation && node->IsSymbol(symbol);
}

}  // namespace

// The chain through Right, one statement after the other (a loop, not a recursion per
// statement). No "super" value outlives the statement it stands in. With -g the chain has
// a loop of its own, so that without it the loop is what it always was.
void TCodeGenerator::EmitStatements(TSyntaxTree* first) {
  if (DebugInfo) {
    EmitMarkedStatements(first);
    return;
  }
  for (TSyntaxTree* node = first; node != nullptr; node = node->Right) {
    SuperCall = 0;
    EmitStatement(node);
  }
}

// Each statement after the mark of its source line.
void TCodeGenerator::EmitMarkedStatements(TSyntaxTree* first) {
  for (TSyntaxTree* node = first; node != nullptr; node = node->Right) {
    SuperCall = 0;
    EmitLineMark(node->Line);
    EmitStatement(node);
  }
}

// Dispatch by the statement's token: the symbol "=" for an expression statement, a reserved
// word for the others; a node that is neither produces nothing.
void TCodeGenerator::EmitStatement(TSyntaxTree* node) {
  if (node->Kind == tkSymbol) {
    if (node->Value != syAssign) Error(node, msgFeatureNotImplemented);
    Emit("\t; expression\r\n");
    EmitExpression(node->Left);
    return;
  }
  if (node->Kind != tkReservedWord) return;
  switch (node->Value) {
    case rwAsm: EmitAsm(node); break;
    case rwCase: EmitCase(node); break;
    case rwDel: EmitDel(node); break;
    case rwDo: EmitDoWhile(node); break;
    case rwFor: EmitFor(node); break;
    case rwIf: EmitIf(node->Left); break;
    case rwLast:
      Emit("\t; \"last\" statement: jump out of the loop\r\n");
      EmitLoopExit(node, LastTarget, msgLastOutsideLoop);
      break;
    case rwNext:
      Emit("\t; \"next\" statement: jump to the next loop iteration\r\n");
      EmitLoopExit(node, NextTarget, msgNextOutsideLoop);
      break;
    case rwNull: Emit("\t; \"null\" statement: no code generated :)\r\n"); break;
    case rwRet: EmitRet(node->Left); break;
    case rwWhile: EmitWhile(node); break;
    default: Error(node, msgFeatureNotImplemented);
  }
}

// The raw text is copied exactly as the source had it, line ends included.
void TCodeGenerator::EmitAsm(TSyntaxTree* node) {
  Emit("\t; \"asm\" statement (code copied from the source file)\r\n");
  if (node->Left == nullptr) Error(node, msgInternalError);
  Emit(NameText(node->Left->Value));
  Emit("\r\n");
}

void TCodeGenerator::EmitLoopExit(TSyntaxTree* node, const TLabel* target, std::int32_t message) {
  if (target == nullptr) Error(node, message);
  EmitJump("\t\tJMP\t", *target);
}

// The result goes into "Result", the first local of a procedure that returns a value; the
// jump reaches the result load before the procedure's return.
void TCodeGenerator::EmitRet(TSyntaxTree* result) {
  Emit("\t; ret statement\r\n");
  if (result != nullptr) {
    EmitExpression(result);
    LoadValue(result);
    const TDefinition* procedure = CurrentProcedure;
    if (procedure != nullptr && procedure->Type != tyNone && procedure->Subdef2 != nullptr) {
      EmitWithVariable("\t\tMOV\t[", procedure->Subdef2, "], EAX\r\n");
    }
  }
  Emit("\t\tJMP\t@@end\r\n");
}

// Branches are Substatements (Middle the condition, Left the statements, Right the next
// branch); a node of another category is the else part. Every branch jumps to E, even the
// last; the N taken after the last branch is numbered but never written.
void TCodeGenerator::EmitIf(TSyntaxTree* node) {
  TLabel end = MakeLabel();
  TLabel next = MakeLabel();
  for (TSyntaxTree* branch = node; branch != nullptr; branch = branch->Right) {
    if (branch->Category != ctSubstatement) {
      Emit("\t; \"if\" statement: negative branch\r\n");
      EmitStatements(branch);
      break;
    }
    Emit("\t; \"if\" statement: positive branch\r\n");
    EmitExpression(branch->Middle);
    LoadValue(branch->Middle);
    Emit("\t\tTEST\tEAX, EAX\r\n");
    EmitJump("\t\tJZ\t", next);
    EmitStatements(branch->Left);
    EmitJump("\t\tJMP\t", end);
    EmitLabel(next);
    next = MakeLabel();
  }
  EmitLabel(end);
}

void TCodeGenerator::EmitWhile(TSyntaxTree* node) {
  TLabel test = MakeLabel();
  TLabel end = MakeLabel();
  TLoopTargets targets(this, &test, &end);
  Emit("\t; \"while\" statement: expression\r\n");
  EmitLabel(test);
  EmitExpression(node->Middle);
  LoadValue(node->Middle);
  Emit("\t; \"while\" statement: decision\r\n\t\tTEST\tEAX, EAX\r\n");
  EmitJump("\t\tJZ\t", end);
  Emit("\t; \"while\" statement: loop body\r\n");
  EmitStatements(node->Left);
  EmitJump("\t\tJMP\t", test);
  EmitLabel(end);
}

void TCodeGenerator::EmitDoWhile(TSyntaxTree* node) {
  TLabel body = MakeLabel();
  TLabel condition = MakeLabel();
  TLabel end = MakeLabel();
  TLoopTargets targets(this, &condition, &end);
  Emit("\t; \"do-while\" statement: body\r\n");
  EmitLabel(body);
  EmitStatements(node->Left);
  if (DebugInfo) EmitLineMark(node->Middle != nullptr ? node->Middle->Line : node->Line);
  Emit("\t; \"do-while\" statement: expression\r\n");
  EmitLabel(condition);
  EmitExpression(node->Middle);
  LoadValue(node->Middle);
  Emit("\t; \"do-while\" statement: decision\r\n\t\tTEST\tEAX, EAX\r\n");
  EmitJump("\t\tJNZ\t", body);
  EmitLabel(end);
}

// The counting form has a "to" or "downto" Substatement as its header, any other header is
// the general form.
void TCodeGenerator::EmitFor(TSyntaxTree* node) {
  if (IsCountingHeader(node->Middle)) {
    EmitCountingFor(node);
  } else {
    EmitGeneralFor(node);
  }
}

// for v = a to b: the limit is evaluated again before every iteration; "next" goes to the
// step S.
void TCodeGenerator::EmitCountingFor(TSyntaxTree* node) {
  TSyntaxTree* header = node->Middle;
  TSyntaxTree* variable = header->Middle;
  if (variable == nullptr) Error(node, msgInternalError);
  bool up = header->IsWord(rwTo);
  TLabel decision = MakeLabel();
  TLabel end = MakeLabel();
  TLabel step = MakeLabel();
  TLoopTargets targets(this, &step, &end);
  if (header->Left != nullptr) {
    Emit("\t; pascal-style \"for\" statement: initialization\r\n");
    EmitExpression(header->Left);
    LoadValue(header->Left);
    Emit("\t\tPUSH\tEAX\r\n");
    EmitValue(variable);
    Emit("\t\tPOP\tEBX\r\n\t\tMOV\t[EAX], EBX\r\n");
  }
  if (DebugInfo) EmitLineMark(node->Line);
  Emit("\t; pascal-style \"for\" statement: decision\r\n");
  EmitLabel(decision);
  EmitExpression(header->Right);
  LoadValue(header->Right);
  Emit("\t\tPUSH\tEAX\r\n");
  EmitValue(variable);
  LoadValue(variable);
  Emit("\t\tPOP\tEBX\r\n\t\tCMP\tEAX, EBX\r\n");
  EmitJump(up ? "\t\tJG\t" : "\t\tJL\t", end);
  Emit("\t; pascal-style \"for\" statement: loop body\r\n");
  EmitStatements(node->Left);
  if (DebugInfo) EmitLineMark(node->Line);
  Emit("\t; pascal-style \"for\" statement: next iteration\r\n");
  EmitLabel(step);
  EmitValue(variable);
  Emit(up ? "\t\tINC\tdword ptr [EAX]\r\n" : "\t\tDEC\tdword ptr [EAX]\r\n");
  EmitJump("\t\tJMP\t", decision);
  EmitLabel(end);
}

// for (i c u): initialization, decision, body, step; each part may be missing. "next" goes
// to the step S.
void TCodeGenerator::EmitGeneralFor(TSyntaxTree* node) {
  TSyntaxTree* header = node->Middle;
  TSyntaxTree* initialization = header ? header->Left : nullptr;
  TSyntaxTree* condition = header ? header->Middle : nullptr;
  TSyntaxTree* increment = header ? header->Right : nullptr;
  TLabel decision = MakeLabel();
  TLabel end = MakeLabel();
  TLabel step = MakeLabel();
  TLoopTargets targets(this, &step, &end);
  if (initialization != nullptr) {
    Emit("\t; c-style \"for\" statement: initialization\r\n");
    EmitStatements(initialization);
  }
  if (DebugInfo) EmitLineMark(node->Line);
  EmitLabel(decision);
  if (condition != nullptr) {
    Emit("\t; c-style \"for\" statement: decision\r\n");
    EmitExpression(condition);
    LoadValue(condition);
    Emit("\t\tTEST\tEAX, EAX\r\n");
    EmitJump("\t\tJZ\t", end);
  }
  Emit("\t; c-style \"for\" statement: loop body\r\n");
  EmitStatements(node->Left);
  if (increment != nullptr) Emit("\t; c-style \"for\" statement: next iteration\r\n");
  EmitLabel(step);
  EmitStatements(increment);
  EmitJump("\t\tJMP\t", decision);
  EmitLabel(end);
}

// The control value stays in EAX while the labels are tested. A labelled branch is entered
// through M and skipped through S; the "other" statements run where they stand. The last M
// and S are numbered but never written.
void TCodeGenerator::EmitCase(TSyntaxTree* node) {
  TLabel exit = MakeLabel();
  TLabel branchLabel = MakeLabel();
  TLabel skip = MakeLabel();
  Emit("\t; \"case\" statement: control expression\r\n");
  EmitExpression(node->Middle);
  LoadValue(node->Middle);
  for (TSyntaxTree* branch = node->Left; branch != nullptr; branch = branch->Right) {
    if (branch->IsWord(rwOther)) {
      Emit("\t; \"case\" statement: \"other\" branch\r\n");
      EmitStatements(branch->Left);
      continue;
    }
    if (branch->Left == nullptr || branch->Middle == nullptr) continue;
    Emit("\t; \"case\" statement: label expression\r\n");
    EmitCaseLabels(branch->Middle, branchLabel);
    EmitJump("\t\tJMP\t", skip);
    Emit("\t; \"case\" statement: labeled branch\r\n");
    EmitLabel(branchLabel);
    branchLabel = MakeLabel();
    EmitStatements(branch->Left);
    EmitJump("\t\tJMP\t", exit);
    EmitLabel(skip);
    skip = MakeLabel();
  }
  EmitLabel(exit);
}

// A label list is labels joined by "," nodes ((a, b), c); its labels are tested in written
// order, walked with WorkList rather than by recursion per label.
void TCodeGenerator::EmitCaseLabels(TSyntaxTree* labels, const TLabel& target) {
  std::size_t base = WorkList.size();
  WorkList.push_back(labels);
  while (WorkList.size() > base) {
    TSyntaxTree* label = WorkList.back();
    WorkList.pop_back();
    if (IsOperation(label, syComma)) {
      WorkList.push_back(label->Right);
      WorkList.push_back(label->Left);
    } else if (label != nullptr) {
      EmitCaseLabel(label, target);
    }
  }
}

// A range a..b (bounds inclusive) or a single value; the control value is in EAX before
// and after.
void TCodeGenerator::EmitCaseLabel(TSyntaxTree* label, const TLabel& target) {
  if (!IsOperation(label, syRange)) {
    Emit("\t\tPUSH\tEAX\r\n");
    EmitExpression(label);
    LoadValue(label);
    Emit("\t\tPOP\tEBX\r\n\t\tCMP\tEAX, EBX\r\n");
    EmitJump("\t\tJE\t", target);
    Emit("\t\tMOV\tEAX, EBX\r\n");
    return;
  }
  TLabel outside = MakeLabel();
  Emit("\t\tPUSH\tEAX\r\n");
  EmitExpression(label->Left);
  LoadValue(label->Left);
  Emit("\t\tPUSH\tEAX\r\n");
  EmitExpression(label->Right);
  LoadValue(label->Right);
  Emit("\t\tMOV\tECX, EAX\r\n\t\tPOP\tEBX\r\n\t\tPOP\tEAX\r\n\t\tCMP\tEAX, EBX\r\n");
  EmitJump("\t\tJL\t", outside);
  Emit("\t\tCMP\tEAX, ECX\r\n");
  EmitJump("\t\tJG\t", outside);
  EmitJump("\t\tJMP\t", target);
  EmitWithLabel("", outside, ":\t\t; end of \"..\" construct\r\n");
}

// The destructor (if the parser chose one) runs on the object; then the block is freed,
// from its start before the class-pointer word for an object. The variable, field or
// element that held the pointer is set to null; a value that is no storage (this, a call's
// result) leaves nothing to clear, so then the address is neither kept nor written.
void TCodeGenerator::EmitDel(TSyntaxTree* node) {
  Emit("\t; del statement\r\n");
  if (node == nullptr || node->Left == nullptr) return;
  TSyntaxTree* object = node->Left;
  bool storage = IsReference(object);
  EmitExpression(object);
  if (storage) Emit("\t\tPUSH\tEAX\r\n");
  LoadValue(object);
  if (const TDefinition* destructor = node->Definition) {
    Emit("\t\tPUSH\tEAX\r\n\t\t; call destructor\r\n\t\tPUSH\tEAX\r\n");
    if (destructor->Flags & dfVirtual) {
      Emit("\t\tMOV\tEAX, [EAX + $VMT]\r\n");
      ExternIfSmart(destructor);
      EmitWithProcedure("\t\tCALL\t[EAX + ?", destructor, "]\r\n");
      EmitCallCleanup(destructor);
    } else {
      EmitDirectCall(destructor);
    }
    Emit("\t\tPOP\tEAX\r\n");
  }
  if (object->Type == tyObject) Emit("\t\tADD\tEAX, $VMT\r\n");
  Emit("\t\tPUSH\tEAX\r\n\t\tCALL\tL_FREE\r\n");
  if (storage) Emit("\t\t; zero pointer\r\n\t\tPOP\tEAX\r\n\t\tMOV\t[EAX], dword ptr 0\r\n");
}
