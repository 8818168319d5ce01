// TCodeGenerator, streaming: the generator as the compiler's declaration listener. The
// units section goes out once the imports are read; after every declaration the walk over
// the unit's procedure list emits each entry that is complete, so a body becomes text
// while its tree is still in the cache and its memory is used again for the next one. An
// entry whose body comes later holds back the entries after it as held text, spliced in
// behind it once it is emitted; each class is emitted when its declaration is complete
// and held until the class section. The result is byte for byte what Generate writes after
// the compilation, diagnostics included, which wait for the end of the compilation.
#include <algorithm>

#include "codegen/code_generator.h"

namespace {

// The class section, and so every diagnostic of it, comes after all procedures.
constexpr std::int64_t ClassSectionOrder = std::int64_t{1} << 40;

// A procedure of the unit whose definition will be emitted, but whose body is still to come.
bool BodyComesLater(const TDefinition* procedure) {
  return (procedure->Flags & (dfImported | dfExtern)) == 0 && procedure->Parent == nullptr &&
         procedure->Code == nullptr;
}

}  // namespace

// The generator's per-procedure state is left as a finished procedure leaves it, also when
// a kept fatal error ended the emission half-way. The text buffer holds text of the sink in
// use only: it is handed over when the sink changes, and text for the same sink stays, so
// that the module's text reaches its file in pieces of the buffer's size.
void TCodeGenerator::EmitInto(TTextSink* sink, std::int64_t order, void (*emit)(void*),
                              void* work) {
  const bool sameSink = sink == Sink;
  if (!sameSink) FlushBody();
  TTextSink* previousSink = Sink;
  THeldText* previousHeld = Held;
  SaveCounts();
  Sink = sink;
  Held = sink->AsHeld();
  LoadCounts();
  DeferOrder = order;
  try {
    emit(work);
  } catch (const TGenerationStopped&) {
    CurrentClass = CurrentProcedure = nullptr;
    NextTarget = LastTarget = nullptr;
    SuperCall = 0;
    SizedNew = nullptr;
    WorkList.clear();
  }
  if (!sameSink) FlushBody();
  SaveCounts();
  Sink = previousSink;
  Held = previousHeld;
  LoadCounts();
}

// The live counts (LabelCount, SymbolCount, StdcallModel) are those of Sink.
void TCodeGenerator::SaveCounts() {
  if (Sink) Sink->Counts = TTextCounts{LabelCount, SymbolCount, StdcallModel};
}

void TCodeGenerator::LoadCounts() {
  if (Sink == nullptr) return;
  LabelCount = Sink->Counts.Labels;
  SymbolCount = Sink->Counts.Symbols;
  StdcallModel = Sink->Counts.Model;
}

// A splice into the sink that takes the text now adds to the live counts.
void TCodeGenerator::Splice(THeldText* text, TTextSink* into) {
  FlushBody();
  SaveCounts();
  if (THeldText* held = into->AsHeld()) {
    text->SpliceInto(held);
  } else {
    text->SpliceInto(Module.get());
    // Held text lost to a scratch file that failed makes the module incomplete.
    if (text->Failed()) HeldTextFailed = 1;
  }
  LoadCounts();
}

void TCodeGenerator::StreamImportsRead() {
  if (!Module) return;
  Streaming = true;
  WalkedTo = Procedures;
  ClassesWalkedTo = Classes;
  EmitInto(Module.get(), 0, [this] { EmitUnitsSection(); });
}

// The methods read belong to the class just declared (one class per declaration).
void TCodeGenerator::StreamDeclarationRead(const std::vector<TDefinition*>& bodies) {
  if (!Streaming || StreamStale) return;
  TDefinition* declaredClass = nullptr;
  for (TDefinition* procedure : bodies) {
    if (procedure->Parent != nullptr) {
      declaredClass = procedure->Parent;
    } else if (PendingProcedures.count(procedure) != 0) {
      CompletePending(procedure);
    }
  }
  WalkProcedures(false);
  WalkClasses();
  if (declaredClass != nullptr) EmitClassText(declaredClass);
}

// Text that named the heading as it was before (its EXTRN line, calls of it) would differ
// from what Generate writes with the heading replaced.
void TCodeGenerator::StreamProcedureReplaced(const TDefinition* heading) {
  // The heading stops being imported: the entries ahead are looked at again.
  ImportedAhead = nullptr;
  if (!Streaming || ReferencedImports.count(heading) == 0) return;
  StreamStale = true;
  PendingEntries.clear();
  PendingProcedures.clear();
  ClassTexts.clear();
}

// The imported entries at the start of the list are passed only once an entry of the unit
// follows them (or, with `imported`, at the end), so that a declaration of the unit may
// still replace them before.
bool TCodeGenerator::OnlyImportedAhead() {
  if (ImportedAhead == nullptr) ImportedAhead = WalkedTo;
  for (TDefinition* entry = ImportedAhead->Next; entry != nullptr; entry = entry->Next) {
    if (entry->Value != 0 && (entry->Flags & dfImported) == 0) return false;
    ImportedAhead = entry;
  }
  return true;
}

void TCodeGenerator::WalkProcedures(bool imported) {
  if (!imported && OnlyImportedAhead()) return;
  ImportedAhead = nullptr;
  while (TDefinition* entry = WalkedTo->Next) {
    WalkedTo = entry;
    ++WalkedCount;
    if (entry->Value == 0) continue;
    if (BodyComesLater(entry)) {
      PendingEntries.push_back(
          TPendingEntry{entry, WalkedCount, std::make_unique<THeldText>(&OutputDirectory)});
      PendingProcedures.insert(entry);
      continue;
    }
    EmitInto(TailSink(), WalkedCount, [this, entry] { EmitListEntry(entry); });
  }
}

TTextSink* TCodeGenerator::TailSink() {
  if (PendingEntries.empty()) return Module.get();
  return PendingEntries.back().Following.get();
}

// The procedure's text goes behind the text before it, and the text after it follows.
void TCodeGenerator::CompletePending(TDefinition* procedure) {
  auto at = std::find_if(PendingEntries.begin(), PendingEntries.end(),
                         [procedure](const TPendingEntry& entry) { return entry.Procedure == procedure; });
  if (at == PendingEntries.end()) return;
  PendingProcedures.erase(procedure);
  TTextSink* before =
      at == PendingEntries.begin() ? static_cast<TTextSink*>(Module.get()) : (at - 1)->Following.get();
  EmitInto(before, at->Order, [this, procedure] { EmitListEntry(procedure); });
  Splice(at->Following.get(), before);
  PendingEntries.erase(at);
}

void TCodeGenerator::WalkClasses() {
  while (TDefinition* entry = ClassesWalkedTo->Next) {
    ClassesWalkedTo = entry;
    if (entry->Value != 0) ClassOrder.emplace(entry, ClassSectionOrder + ClassesWalkedCount);
    ++ClassesWalkedCount;
  }
}

void TCodeGenerator::EmitClassText(TDefinition* classDefinition) {
  auto text = std::make_unique<THeldText>(&OutputDirectory);
  EmitInto(text.get(), ClassOrder[classDefinition], [this, classDefinition] {
    EmitClass(classDefinition);
  });
  ClassTexts[classDefinition] = std::move(text);
}

// The rest of the body, as Generate ends it: entries added last (the startup procedure),
// headings that never got a body, the class section.
void TCodeGenerator::FinishStreaming() {
  if (!Streaming || StreamStale) return;
  WalkProcedures(true);
  while (!PendingEntries.empty()) CompletePending(PendingEntries.front().Procedure);
  WalkClasses();
  EmitInto(Module.get(), ClassSectionOrder, [this] { NewLine(); });
  for (TDefinition* entry = Classes; entry != nullptr; entry = entry->Next) {
    if (entry->Value == 0) continue;
    auto text = ClassTexts.find(entry);
    if (text != ClassTexts.end()) {
      Splice(text->second.get(), Module.get());
      ClassTexts.erase(text);
      continue;
    }
    EmitInto(Module.get(), ClassOrder[entry], [this, entry] { EmitClass(entry); });
  }
  EmitInto(Module.get(), ClassSectionOrder, [this] { NewLine(); });
}

void TCodeGenerator::Defer(const TSyntaxTree* node, std::int32_t message, bool fatal) {
  TDeferred kept{DeferOrder, 0, 0, message, node != nullptr, fatal};
  if (node != nullptr) {
    kept.Line = node->Line;
    kept.Position = node->Position;
  }
  Deferred.push_back(kept);
}

// In the order of the module, as a generator running after the compilation meets them: a
// fatal error ends the run there, a warning is printed and the run goes on.
void TCodeGenerator::ReportDeferred() {
  Streaming = false;
  std::stable_sort(Deferred.begin(), Deferred.end(),
                   [](const TDeferred& a, const TDeferred& b) { return a.Order < b.Order; });
  for (const TDeferred& kept : Deferred) {
    if (kept.Fatal) {
      DiscardOutput();
      if (!kept.AtNode) Compiler->Error(kept.Message);
      Compiler->ErrorAt(kept.Line, kept.Position, kept.Message);
    }
    if (kept.AtNode) {
      Compiler->WarnAt(kept.Line, kept.Position, kept.Message);
    } else {
      Compiler->Warn(kept.Message);
    }
  }
  Deferred.clear();
}
