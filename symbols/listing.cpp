// The "-d" listings: Print of TDefinition and TSyntaxTree, one line per record with its
// children indented below it. A list's Next is printed as a child, so every entry of a long
// list sits one level deeper than the one before; the records are visited through an
// explicit work stack, so neither long lists nor deep trees recurse. Numbers that stand for
// entries and records are their addresses, which only tell them apart.
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "lexer/token_stream.h"
#include "support/services.h"
#include "symbols/definition.h"
#include "symbols/syntax_tree.h"

namespace {

struct TTables {
  const TSymbols* Symbols;
  const TReservedWords* ReservedWords;
  const TTree* Identifiers;
  const TTree* Strings;
};

void AppendNumber(std::string& line, long long value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  line.append(digits, result.ptr);
}

void AppendAddress(std::string& line, const void* address) {
  AppendNumber(line, static_cast<long long>(reinterpret_cast<std::intptr_t>(address)));
}

void AppendHex(std::string& line, std::uint32_t value) {
  char digits[12];
  auto result = std::to_chars(digits, digits + sizeof digits, value, 16);
  for (char* c = digits; c != result.ptr; ++c) line.push_back(*c >= 'a' ? *c - 'a' + 'A' : *c);
}

// "'text', " for an entry that has a text, "unknown, " for one that has none.
void AppendEntryText(std::string& line, TTokenValue value) {
  const TString* key = TTree::KeyOf(reinterpret_cast<const TTree*>(value));
  if (key == nullptr) {
    line += "unknown, ";
    return;
  }
  line += '\'';
  line += key->View();
  line += "', ";
}

void AppendTableText(std::string& line, const TStrVector* table, TTokenValue value) {
  std::string_view text = table->Get(static_cast<std::int32_t>(value));
  if (text.data() == nullptr || value != static_cast<std::int32_t>(value)) {
    line += "unknown, ";
    return;
  }
  line += '\'';
  line += text;
  line += "', ";
}

// The token description shared by both listings, chosen by Kind.
void AppendToken(std::string& line, const TToken* token, const TTables& tables) {
  switch (token->Kind) {
    case tkInteger:
      line += "Integer ";
      AppendNumber(line, token->Number());
      return;
    case tkCharacter:
      line += "Character '";
      if (static_cast<unsigned char>(token->Value) != 0) line += static_cast<char>(token->Value);
      line += "', #";
      AppendNumber(line, token->Number());
      return;
    case tkString:
      line += "String constant ";
      if (tables.Strings) AppendEntryText(line, token->Value);
      break;
    case tkSymbol:
      line += "Symbol ";
      if (tables.Symbols) AppendTableText(line, tables.Symbols, token->Value);
      break;
    case tkReservedWord:
      line += "Reserved word ";
      if (tables.ReservedWords) AppendTableText(line, tables.ReservedWords, token->Value);
      break;
    case tkIdentifier:
      line += "Identifier ";
      if (tables.Identifiers) AppendEntryText(line, token->Value);
      break;
    default:
      line += "Unknown token";
      return;
  }
  line += '#';
  AppendNumber(line, static_cast<long long>(token->Value));
}

void AppendType(std::string& line, std::int32_t type, TTokenValue typeName, const TTables& tables) {
  line += ", type = ";
  if ((type & tyBaseMask) == tyObject && tables.Identifiers && typeName != 0) {
    AppendEntryText(line, typeName);
  }
  line += '#';
  AppendNumber(line, type);
}

std::string_view DefinitionCategoryText(std::int32_t category) {
  switch (category) {
    case ctConstant: return "Constant = \"";
    case ctVariable: return "Variable = \"";
    case ctProcedure: return "Procedure = \"";
    case ctClass: return "Class = \"";
    default: return "Unknown = \"";
  }
}

std::string_view NodeCategoryText(std::int32_t category) {
  switch (category) {
    case ctOperation: return "Operation = \"";
    case ctValue: return "Value = \"";
    case ctStatement: return "Statement = \"";
    case ctSubstatement: return "Substatement = \"";
    default: return "Unknown = \"";
  }
}

// One pending step of a listing: a record's own lines, the label that opens one of its
// children, or the ")" that closes it.
struct TPrintStep {
  enum TKind { psDefinition, psTree, psOpen, psClose } Kind;
  std::int32_t Depth;
  const void* Record;
  std::string_view Label;
  // For psOpen: how the child is listed.
  TKind ChildKind = psDefinition;
};

class TListing {
 public:
  explicit TListing(const TTables& tables) : Tables(tables) {}

  void Run(TPrintStep first) {
    Steps.push_back(first);
    while (!Steps.empty()) {
      TPrintStep step = Steps.back();
      Steps.pop_back();
      switch (step.Kind) {
        case TPrintStep::psDefinition: Definition(static_cast<const TDefinition*>(step.Record), step.Depth); break;
        case TPrintStep::psTree: Tree(static_cast<const TSyntaxTree*>(step.Record), step.Depth); break;
        case TPrintStep::psOpen: Open(step); break;
        case TPrintStep::psClose: Close(step.Depth); break;
      }
    }
  }

 private:
  const TTables& Tables;
  std::vector<TPrintStep> Steps;
  std::string Line;

  void Start(std::int32_t depth) {
    Line.clear();
    Line.append(2 * static_cast<std::size_t>(depth > 0 ? depth : 0), ' ');
  }
  void Finish() { Console::WriteLine(Line); }

  // The part every entry's first line shares: category, token, type, then line and position.
  void StartEntry(std::int32_t depth, std::string_view category, const TToken* token,
                  std::int32_t type, TTokenValue typeName) {
    Start(depth);
    Line += category;
    AppendToken(Line, token, Tables);
    AppendType(Line, type, typeName, Tables);
    Line += "\" // ";
    AppendNumber(Line, token->Line);
    Line += ", ";
    AppendNumber(Line, token->Position);
  }

  // A child is listed as: label at the owner's depth, the child one deeper, ")" at the
  // owner's depth. Steps are pushed in reverse because the stack pops the last one first.
  void Child(TPrintStep::TKind childKind, std::string_view label, const void* record,
             std::int32_t depth) {
    if (record) Steps.push_back({TPrintStep::psOpen, depth, record, label, childKind});
  }

  void Open(const TPrintStep& step) {
    Start(step.Depth);
    Line += step.Label;
    Finish();
    Steps.push_back({TPrintStep::psClose, step.Depth, nullptr, {}});
    Steps.push_back({step.ChildKind, step.Depth + 1, step.Record, {}});
  }

  void Close(std::int32_t depth) {
    Start(depth);
    Line += ')';
    Finish();
  }

  // The first line of a definition's entry, ending in the number that tells the record
  // apart.
  void DefinitionLine(const TDefinition* definition, std::int32_t depth, long long number) {
    StartEntry(depth, DefinitionCategoryText(definition->Category), definition, definition->Type,
               definition->TypeName);
    Line += ", scope: ";
    AppendNumber(Line, definition->Scope);
    Line += ", flags: 0x";
    AppendHex(Line, static_cast<std::uint32_t>(definition->Flags));
    Line += ", #";
    AppendNumber(Line, number);
    Finish();
  }

  void Definition(const TDefinition* definition, std::int32_t depth) {
    auto address = static_cast<long long>(reinterpret_cast<std::intptr_t>(definition));
    DefinitionLine(definition, depth, address);
    // The empty definitions it stands for, each the Next of the one before (numbered after
    // the record, which has no fields to show); the ")" of each Next comes after the last.
    const std::int32_t repeats = static_cast<std::int32_t>(definition->Repeats);
    for (std::int32_t i = 1; i <= repeats; ++i) {
      Start(depth + i - 1);
      Line += "Next = (";
      Finish();
      DefinitionLine(definition, depth + i, address + i);
    }
    for (std::int32_t i = 0; i < repeats; ++i) Steps.push_back({TPrintStep::psClose, depth + i, nullptr, {}});
    depth += repeats;
    if (const TDefinition* parent = definition->Parent) {
      Start(depth);
      Line += "Parent = \"Identifier ";
      if (Tables.Identifiers) AppendEntryText(Line, parent->Value);
      Line += '#';
      AppendNumber(Line, static_cast<long long>(parent->Value));
      Line += "\" // definition = #";
      AppendAddress(Line, parent);
      Finish();
    }
    Child(TPrintStep::psDefinition, "Next = (", definition->Next, depth);
    Child(TPrintStep::psTree, "Code = (", definition->Code, depth);
    Child(TPrintStep::psDefinition, "Subdef2 = (", definition->Subdef2, depth);
    Child(TPrintStep::psDefinition, "Subdef1 = (", definition->Subdef1, depth);
  }

  void Tree(const TSyntaxTree* node, std::int32_t depth) {
    StartEntry(depth, NodeCategoryText(node->Category), node, node->Type, node->TypeName);
    if (node->Kind == tkIdentifier) {
      Line += ", symtype = ";
      AppendNumber(Line, node->SymType);
      if (node->Definition) {
        Line += ", definition = #";
        AppendAddress(Line, node->Definition);
      }
    }
    Finish();
    Child(TPrintStep::psTree, "Right = (", node->Right, depth);
    Child(TPrintStep::psTree, "Middle = (", node->Middle, depth);
    Child(TPrintStep::psTree, "Left = (", node->Left, depth);
  }
};

}  // namespace

void TDefinition::Print(std::int32_t depth, const TSymbols* symbols,
                        const TReservedWords* reservedWords, const TTree* identifiers,
                        const TTree* strings) const {
  TTables tables{symbols, reservedWords, identifiers, strings};
  TListing(tables).Run({TPrintStep::psDefinition, depth, this, {}});
}

void TSyntaxTree::Print(std::int32_t depth, const TSymbols* symbols,
                        const TReservedWords* reservedWords, const TTree* identifiers,
                        const TTree* strings) const {
  TTables tables{symbols, reservedWords, identifiers, strings};
  TListing(tables).Run({TPrintStep::psTree, depth, this, {}});
}
