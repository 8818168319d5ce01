// TCodeGenerator, static data: the DB lines of a text (printable bytes in quotes, every other
// byte and the terminating zero as a decimal number, lines split after 50 characters) and the
// data of constant arrays of "int" (DD words), "char" (DB bytes with a closing zero) and "str"
// (one text block per element and a table of their addresses). The data is placed in the
// data segment where the expression stands; the code then loads its address into EAX.
#include "codegen/code_generator.h"

#include "support/services.h"

namespace {

// Codes 32 to 239 except the double quote go inside quotes.
bool IsQuotable(unsigned char c) { return c >= 32 && c <= 239 && c != '"'; }

// The operand text of the DB line being built and whether it is inside quotes.
struct TDataLine {
  TString* Result;
  TString Text;
  bool Quoted = false;

  void Put(unsigned char c) {
    if (IsQuotable(c)) {
      if (!Quoted) {
        if (Text.Length != 0) Text.Append(", ");
        Text.AppendChar('"');
        Quoted = true;
      }
      Text.AppendChar(static_cast<char>(c));
    } else {
      if (Quoted) {
        Text.Append("\", ");
        Quoted = false;
      } else if (Text.Length != 0) {
        Text.Append(", ");
      }
      Text.Append(IntToText(c));
    }
    if (Text.Length > 50) {
      CloseQuote();
      Flush();
    }
  }

  void CloseQuote() {
    if (!Quoted) return;
    Text.AppendChar('"');
    Quoted = false;
  }

  void Flush() {
    if (Text.Length == 0) return;
    Result->Append("\t\tDB\t");
    Result->Append(&Text);
    Result->Append("\r\n");
    Text.Assign("", 0);
  }
};

bool IsNullWord(const TSyntaxTree* node) { return node->IsWord(rwNull); }

// Array elements must be literals, string constants or "null".
bool IsRejectedElement(const TSyntaxTree* node) {
  return node->Kind == tkIdentifier || node->Kind == tkSymbol ||
         (node->Kind == tkReservedWord && !IsNullWord(node));
}

}  // namespace

TString* TCodeGenerator::EmitStringData(const TString* text) {
  auto* result = new TString();
  TDataLine line{result, TString()};
  std::string_view bytes = text ? text->View() : std::string_view();
  for (char c : bytes) line.Put(static_cast<unsigned char>(c));
  line.Put(0);
  line.CloseQuote();
  line.Flush();
  return result;
}

// The elements form a right-leaning "," tree: each "," holds one element in Left and the
// rest in Right; the last element stands alone. Label F, the first element label of a text
// array, follows the array's own label A, so the pointer table lists VAR F to the last one.
void TCodeGenerator::EmitConstantArray(TSyntaxTree* node) {
  if (node == nullptr) return;
  std::int32_t elementType = node->Type & ~tyArray;
  Emit("\t; constant array initialization\r\n");
  TString* arrayLabel = NewDataLabel();
  std::int32_t firstElementLabel = LabelCount + 1;
  if (elementType == tyStr) {
    Emit("\t.DATA\r\n\t; string data for static array\r\n");
  } else {
    Emit("\t.DATA\r\n\t; ordinal static array data\r\n\t");
    EmitString(arrayLabel);
    Emit("\tLABEL\tbyte\r\n");
  }
  TSyntaxTree* rest = node->Right;
  while (rest != nullptr) {
    TSyntaxTree* element = rest;
    rest = nullptr;
    if (element->Category == ctOperation && element->IsSymbol(syComma)) {
      rest = element->Right;
      element = element->Left;
    }
    if (element != nullptr) EmitArrayElement(element, elementType);
  }
  if (elementType == tyChar) Emit("\t\tDB\t0\r\n");
  if (elementType == tyStr) {
    Emit("\t; array of pointers to string data\r\n\t");
    EmitString(arrayLabel);
    Emit("\tLABEL\tbyte\r\n");
    for (std::int32_t n = firstElementLabel; n <= LabelCount; ++n) {
      Emit("\t\tDD\tVAR");
      EmitNumber(n);
      Emit("\r\n");
    }
  }
  Emit("\t.CODE\r\n\t\t; load array address into EAX\r\n\t\tLEA\tEAX, ");
  EmitString(arrayLabel);
  Emit("\r\n");
  delete arrayLabel;
}

// Elements of the wrong kind, and arrays of any type but "int", "char" and "str", draw
// warning 4 and then the fatal "constant expression required" at the element.
void TCodeGenerator::EmitArrayElement(TSyntaxTree* element, std::int32_t elementType) {
  if (IsRejectedElement(element)) {
    Warning(element, msgFeatureNotImplemented);
    Error(element, msgConstantRequired);
  }
  switch (elementType) {
    case tyInt:
      Emit("\t\tDD\t");
      if (element->Kind == tkInteger) {
        EmitNumber(element->Number());
      } else {
        Emit("0");
      }
      Emit("\r\n");
      return;
    case tyChar:
      Emit("\t\tDB\t");
      if (element->Kind == tkCharacter) {
        EmitNumber(element->Number());
      } else {
        Emit("0");
      }
      Emit("\r\n");
      return;
    case tyStr: {
      TString* label = NewDataLabel();
      Emit("\t");
      EmitString(label);
      if (element->Kind == tkString) {
        Emit("\tLABEL\tbyte\r\n");
        TString* data = EmitStringData(TTree::KeyOf(element->Entry()));
        EmitString(data);
        delete data;
      } else {
        Emit("\tEQU\t0\r\n");
      }
      delete label;
      return;
    }
    default:
      Warning(element, msgFeatureNotImplemented);
      Error(element, msgConstantRequired);
  }
}
