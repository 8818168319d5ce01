// Expressions through the parser with hand-made lists: precedence and associativity, the
// tree shapes, typing, folding, the fatal diagnostics with their positions, overload
// choice and deep nesting.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "harness.h"

namespace {

using parsertest::Dump;
using parsertest::RunInChild;
using parsertest::TFixture;

// Locals a b c d i j (int), f (float), ch (char), s (str), arr (int[]), carr (char[]),
// o (object of class C); procedures g(int) ret int, h(int, int) ret int, v() without result.
void Declare(TFixture& x) {
  // The test sources rely on these exact types and signatures. For example, h needs two int
  // arguments for "h(a)" to fail, and o must belong to C for "C(o)" to be a cast.
  for (const char* n : {"a", "b", "c", "d", "i", "j"}) x.Local(n, tyInt);
  x.Local("f", tyFloat);
  x.Local("ch", tyChar);
  x.Local("s", tyStr);
  x.Local("arr", tyInt | tyArray);
  x.Local("carr", tyChar | tyArray);
  x.Class("C");
  x.Local("o", tyObject, "C");
  x.Proc("g", {{tyInt, nullptr}}, tyInt);
  x.Proc("h", {{tyInt, nullptr}, {tyInt, nullptr}}, tyInt);
  x.Proc("v", {});
}

// Parses one expression against the names of Declare and returns its tree as text: operator first,
// then left and right operand, with "_" for the empty left side of a prefix operator. With types
// set, each node is followed by ":" and its type code. A null tree gives "none". Sources that end
// in a fatal diagnostic are run through RunInChild instead, since the diagnostic ends the process.
std::string ParseDump(const std::string& source, bool types = false) {
  TFixture x(source);
  Declare(x);
  TSyntaxTree* tree = x.Parse();
  return tree ? Dump(tree, types) : "none";
}

// Shared by Shapes and Types; the Types cases write the type codes into Tree as well.
struct TShapeCase {
  const char* Source;
  const char* Tree;
};

// Instantiated three times below, so each instantiation needs its own prefix.
class Shapes : public testing::TestWithParam<TShapeCase> {};

TEST_P(Shapes, ParseToTree) { EXPECT_EQ(ParseDump(GetParam().Source), GetParam().Tree); }

// The grouping differs from C. Shifts, & and && sit on the level of *, while | and || sit on the
// level of +, and both levels bind tighter than comparisons. So "a << b + c" is (a << b) + c, and
// "a < b && c" compares a with b && c. Binary operators group to the left, except assignments,
// which group to the right: "a = b = c" assigns b = c first.
INSTANTIATE_TEST_SUITE_P(
    PrecedenceAndAssociativity, Shapes,
    testing::Values(TShapeCase{"a = b = c", "(= a (= b c))"},
                    TShapeCase{"a - b - c", "(- (- a b) c)"},
                    TShapeCase{"a + b * c", "(+ a (* b c))"},
                    TShapeCase{"a | b & c", "(| a (& b c))"},
                    TShapeCase{"a == b | c", "(== a (| b c))"},
                    TShapeCase{"a << b + c", "(+ (<< a b) c)"},
                    TShapeCase{"a < b && c", "(< a (&& b c))"},
                    TShapeCase{"a || b && c", "(|| a (&& b c))"},
                    TShapeCase{"a += b - c * d", "(+= a (- b (* c d)))"},
                    TShapeCase{"a = b < c", "(= a (< b c))"},
                    TShapeCase{"a * b / c % d", "(% (/ (* a b) c) d)"},
                    TShapeCase{"a == b == c", "(== (== a b) c)"},
                    TShapeCase{"- - a", "(- _ (- _ a))"},
                    TShapeCase{"-a * b", "(* (- _ a) b)"},
                    TShapeCase{"!a || ~b", "(|| (! _ a) (~ _ b))"},
                    TShapeCase{"a < b + c * d - j", "(< a (- (+ b (* c d)) j))"},
                    TShapeCase{"a * b + c * d < i - j", "(< (+ (* a b) (* c d)) (- i j))"},
                    TShapeCase{"a + b == c * d != j", "(!= (== (+ a b) (* c d)) j)"},
                    TShapeCase{"a = b += c || d >> i", "(= a (+= b (|| c (>> d i))))"},
                    TShapeCase{"a-- * - b + c", "(+ (* (-- a) (- _ b)) c)"}));

// Every symbol number with its binary level and whether it is a prefix (group 0) or
// postfix (group 1) operator; a symbol missing here is no operator at all.
TEST(OperatorTable, LevelAndGroupsOfEverySymbol) {
  // Level 0 means that the symbol is not a binary operator; it may still be a prefix or postfix
  // one, as ++ is.
  struct TOperator {
    std::int32_t Symbol;
    std::int32_t Level;
    bool Prefix;
    bool Postfix;
  };
  // A lower level binds tighter. Plus and minus have both a level and the prefix flag, so their
  // meaning depends on whether an operand precedes them.
  const TOperator operators[] = {
      {syStar, 2, false, false},      {sySlash, 2, false, false},
      {syPercent, 2, false, false},   {syAmpersand, 2, false, false},
      {syCaret, 2, false, false},     {syLogicalAnd, 2, false, false},
      {syShl, 2, false, false},       {syShr, 2, false, false},
      {syPlus, 3, true, false},       {syMinus, 3, true, false},
      {syBar, 3, false, false},       {syLogicalOr, 3, false, false},
      {syEqual, 4, false, false},     {syNotEqual, 4, false, false},
      {syGreaterEqual, 4, false, false}, {syLessEqual, 4, false, false},
      {syGreater, 4, false, false},   {syLess, 4, false, false},
      {syAssign, 5, false, false},    {syShlAssign, 5, false, false},
      {syShrAssign, 5, false, false}, {syAndAssign, 5, false, false},
      {syOrAssign, 5, false, false},  {syAddAssign, 5, false, false},
      {sySubAssign, 5, false, false}, {syMulAssign, 5, false, false},
      {syDivAssign, 5, false, false}, {syModAssign, 5, false, false},
      {syBitAndAssign, 5, false, false}, {syBitOrAssign, 5, false, false},
      {syXorAssign, 5, false, false}, {syIncrement, 0, true, true},
      {syDecrement, 0, true, true},   {syTilde, 0, true, false},
      {syExclamation, 0, true, false},
  };
  // The range goes beyond the listed symbols, so a number that wrongly counts as an operator is
  // found too, not just a wrong entry in the list.
  for (std::int32_t symbol = -1; symbol <= 64; ++symbol) {
    // Stays in force for a number without an entry: level 0, neither prefix nor postfix.
    TOperator expected{symbol, 0, false, false};
    for (const TOperator& o : operators) {
      if (o.Symbol == symbol) expected = o;
    }
    TToken token;
    token.Kind = tkSymbol;
    token.Value = symbol;
    // The streamed symbol number is what identifies the failing entry, since all of them run in
    // one test.
    EXPECT_EQ(TExpressionParser::BinaryLevelOf(symbol), expected.Level) << symbol;
    EXPECT_EQ(TExpressionParser::IsOperatorOf(0, &token), expected.Prefix ? 1 : 0) << symbol;
    EXPECT_EQ(TExpressionParser::IsOperatorOf(1, &token), expected.Postfix ? 1 : 0) << symbol;
    // Groups 2 to 5 are the binary levels themselves, so IsOperatorOf must agree with
    // BinaryLevelOf: for syPlus group 3 gives 1 and groups 2, 4 and 5 give 0. A symbol of level 0
    // gives 0 in all four.
    for (std::int32_t group = 2; group <= 5; ++group) {
      EXPECT_EQ(TExpressionParser::IsOperatorOf(group, &token), expected.Level == group ? 1 : 0)
          << symbol << " in group " << group;
    }
    // The value stays the same and just the kind changes, so the token kind must be checked as
    // well as the number; otherwise a reserved word with the number of a minus would pass as a
    // prefix operator.
    token.Kind = tkReservedWord;
    EXPECT_EQ(TExpressionParser::IsOperatorOf(0, &token), 0) << symbol;
  }
}

// A call or an index is a binary node named by its opening bracket, with the callee or array on
// the left. "v()" therefore prints as "(( v)", with nothing on the right. Further arguments hang
// on a "," node. A postfix operator has its operand on the left and a prefix one on the right,
// which tells "(++ a)" from "(++ _ a)". The condition of an if ends where no operator follows: in
// "if a - b c + d else - i" it is a - b.
INSTANTIATE_TEST_SUITE_P(
    TreeForms, Shapes,
    testing::Values(TShapeCase{"(a)", "a"}, TShapeCase{"((a))", "a"},
                    TShapeCase{"(a + b) * c", "(* (+ a b) c)"},
                    TShapeCase{"-7", "(- _ 7)"},
                    TShapeCase{"a++", "(++ a)"}, TShapeCase{"++a", "(++ _ a)"},
                    TShapeCase{"a++ + b", "(+ (++ a) b)"},
                    TShapeCase{"v", "v"}, TShapeCase{"v()", "(( v)"},
                    TShapeCase{"g(a)", "(( g a)"},
                    TShapeCase{"h(a, b)", "(( h (, a b))"},
                    TShapeCase{"g(h(a, g(b)))", "(( g (( h (, a (( g b))))"},
                    TShapeCase{"arr[i]", "([ arr i)"},
                    TShapeCase{"arr[i, j]", "([ arr (, i j))"},
                    TShapeCase{"s[i + 1]", "([ s (+ i 1))"},
                    TShapeCase{"null", "null"}, TShapeCase{"'x'", "'x'"},
                    TShapeCase{"\"text\"", "\"text\""},
                    TShapeCase{"if a b else c", "(if a b c)"},
                    TShapeCase{"if a b elsif c d else i", "(if a b (elsif c d i))"},
                    TShapeCase{"if a - b c + d else - i", "(if (- a b) (+ c d) (- _ i))"},
                    TShapeCase{"o = new", "(= o new)"},
                    TShapeCase{"s = new(10)", "(= s (( new 10))"},
                    TShapeCase{"arr = new(a * 2)", "(= arr (( new (* a 2)))"}));

// A typecast is replaced by its operand carrying the cast's type.
INSTANTIATE_TEST_SUITE_P(Typecasts, Shapes,
                         testing::Values(TShapeCase{"int(ch)", "ch"},
                                         TShapeCase{"float(a + b)", "(+ a b)"},
                                         TShapeCase{"C(o)", "o"}));

// Same cases as Shapes, but compared with the type code of every node.
class Types : public testing::TestWithParam<TShapeCase> {};

TEST_P(Types, TypeCodes) { EXPECT_EQ(ParseDump(GetParam().Source, true), GetParam().Tree); }

// The codes can be read off the leaves: null 0, char 1, int 2, float 3, string 4, object 5, and an
// array adds 8, so int[] is 10 and char[] is 9. Arithmetic takes the wider operand type,
// comparisons and ! give int, an index gives the element type, and an assignment keeps the type of
// its left side. In a conditional, null takes on the type of the other branch.
INSTANTIATE_TEST_SUITE_P(
    Rules, Types,
    testing::Values(TShapeCase{"a + f", "(+ a:2 f:3):3"}, TShapeCase{"ch + a", "(+ ch:1 a:2):2"},
                    TShapeCase{"ch & ch", "(& ch:1 ch:1):1"},
                    TShapeCase{"a << ch", "(<< a:2 ch:1):2"},
                    TShapeCase{"s == s", "(== s:4 s:4):2"},
                    TShapeCase{"o != null", "(!= o:5 null:0):2"},
                    TShapeCase{"!s", "(! _ s:4):2"},
                    TShapeCase{"s[i]", "([ s:4 i:2):1"}, TShapeCase{"arr[i]", "([ arr:10 i:2):2"},
                    TShapeCase{"f = a", "(= f:3 a:2):3"}, TShapeCase{"f = ch", "(= f:3 ch:1):3"},
                    TShapeCase{"carr = \"x\"", "(= carr:9 \"x\":4):9"},
                    TShapeCase{"a = v()", "(= a:2 (( v:0):0):2"},
                    TShapeCase{"f += a", "(+= f:3 a:2):3"},
                    TShapeCase{"if a ch else f", "(if a:2 ch:1 f:3):3"},
                    TShapeCase{"if a s else null", "(if a:2 s:4 null:0):4"},
                    TShapeCase{"int(ch)", "ch:2"}, TShapeCase{"C(null)", "null:5"}));

// Folded value of a constant expression.
struct TFoldCase {
  const char* Source;
  std::int32_t Value;
  // Type of the folded node, which can differ from int: 'a' & 'b' stays char.
  std::int32_t Type;
};

class Folding : public testing::TestWithParam<TFoldCase> {};

// Folding must leave a single leaf, so both children have to be null. The kind is tkInteger even
// when the operands were character literals; just Type keeps the difference.
TEST_P(Folding, FoldsToOneConstant) {
  TFixture x(GetParam().Source);
  Declare(x);
  TSyntaxTree* tree = x.Parse();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->Category, ctValue) << Dump(tree);
  EXPECT_EQ(tree->Kind, tkInteger);
  EXPECT_EQ(tree->Number(), GetParam().Value);
  EXPECT_EQ(tree->Type, GetParam().Type);
  EXPECT_EQ(tree->Left, nullptr);
  EXPECT_EQ(tree->Right, nullptr);
}

// Folding follows 32-bit wraparound. INT32_MIN / -1 gives INT32_MIN and its remainder 0, a pair
// that would be undefined if computed directly in C++. Division truncates toward zero: -7 / 2 is
// -3, remainder -1. The right shift fills with zeros, so -1 >> 28 is 15, and the count is taken
// modulo 32: 1 << 33 shifts by 1, -1 >> 32 by 0. Negative values are written as 0 - n because a
// prefix minus is not folded.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, Folding,
    testing::Values(TFoldCase{"2 * 3 + 1", 7, tyInt}, TFoldCase{"(0 - 7) / 2", -3, tyInt},
                    TFoldCase{"(0 - 7) % 2", -1, tyInt},
                    TFoldCase{"(0 - 2147483647 - 1) / (0 - 1)", INT32_MIN, tyInt},
                    TFoldCase{"(0 - 2147483647 - 1) % (0 - 1)", 0, tyInt},
                    TFoldCase{"2147483647 + 1", INT32_MIN, tyInt},
                    TFoldCase{"65536 * 65536", 0, tyInt},
                    TFoldCase{"0 - 2147483647 - 2", 2147483647, tyInt},
                    TFoldCase{"1 << 4", 16, tyInt}, TFoldCase{"256 >> 4", 16, tyInt},
                    TFoldCase{"(0 - 1) >> 28", 15, tyInt}, TFoldCase{"1 << 33", 2, tyInt},
                    TFoldCase{"(0 - 1) >> 32", -1, tyInt}, TFoldCase{"6 ^ 3 | 8", 13, tyInt},
                    TFoldCase{"12 & 10", 8, tyInt}, TFoldCase{"5 && 0", 0, tyInt},
                    TFoldCase{"0 || 3", 1, tyInt}, TFoldCase{"3 > 2", 1, tyInt},
                    TFoldCase{"(0 - 1) < 0", 1, tyInt}, TFoldCase{"'a' == 97", 1, tyInt},
                    TFoldCase{"'a' + 1", 98, tyInt}, TFoldCase{"'a' & 'b'", 96, tyChar},
                    TFoldCase{"((1 + 2) * (3 + 4))", 21, tyInt},
                    TFoldCase{"int('A') + 0", 65, tyInt}));

// Folding needs two constant operands at one node. "a + 1 + 2" groups as (a + 1) + 2, where no
// node has two constants, so it stays; the parentheses in "a + (1 + 2)" bring them together.
TEST(Folding, PrefixMinusAndNamesAreNotFolded) {
  EXPECT_EQ(ParseDump("-7 / 2"), "(/ (- _ 7) 2)");
  EXPECT_EQ(ParseDump("a / 0"), "(/ a 0)");
  EXPECT_EQ(ParseDump("a + 1 + 2"), "(+ (+ a 1) 2)");
  EXPECT_EQ(ParseDump("a + (1 + 2)"), "(+ a 3)");
}

// The cast leaves no node behind, so CharOperand on the operand is the one trace that a char was
// converted: int(ch) shows type 2 like int(a), but has the flag set.
TEST(Typecasts, CharOperandIsRemembered) {
  TFixture x("int(ch) + float(ch) + int(a)");
  Declare(x);
  TSyntaxTree* tree = x.Parse();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(Dump(tree, true), "(+ (+ ch:2 ch:3):3 a:2):3");
  EXPECT_EQ(tree->Left->Left->CharOperand, 1);
  EXPECT_EQ(tree->Left->Right->CharOperand, 1);
  EXPECT_EQ(tree->Right->CharOperand, 0);
  // Apart from its type, the node is still the local ch that the name resolved to.
  EXPECT_EQ(tree->Left->Left->SymType, stLocal);
}

// K is 5, so the result is 5 * 2 + 5 = 15. Each use has to work on its own copy, because folding
// and typing change nodes and the definition's value is needed again at the next use.
TEST(Folding, NamedConstantsAreCopiesOfTheirValue) {
  TFixture x("K * 2 + K");
  Declare(x);
  // Built by hand, so its type has to be set here as well; the last two arguments are line and
  // column.
  auto* value = new TSyntaxTree(ctValue, tkInteger, 5, 1, 1);
  value->Type = tyInt;
  TDefinition* k = x.Constant("K", value);
  TSyntaxTree* tree = x.Parse();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->Kind, tkInteger);
  EXPECT_EQ(tree->Number(), 15);
  // The definition must still hold the very same node, with its value unchanged after two uses.
  EXPECT_EQ(k->Code, value);
  EXPECT_EQ(value->Number(), 5);
}

// Source, message number and column of the diagnostic (line 1).
struct TFatalCase {
  const char* Source;
  std::int32_t Message;
  // Counted from 1, as in the printed message.
  std::int32_t Column;
};

class Fatal : public testing::TestWithParam<TFatalCase> {};

// Runs the parse in a child, as the diagnostic ends the process, then compares the whole output,
// so a second message or a missing line end fails too.
TEST_P(Fatal, OneLineAndExitCode) {
  const TFatalCase& c = GetParam();
  std::string path;
  auto result = RunInChild([&] {
    TFixture x(c.Source);
    Declare(x);
    x.Parse();
  });
  // Built just to learn the path that the message starts with; the comparison relies on the
  // fixture in the child having the same path.
  TFixture probe(c.Source);
  std::string expected = probe.Path + "(1," + std::to_string(c.Column) + "): Fatal: " +
                         std::string(MessageText(c.Message)) + "\r\n";
  EXPECT_EQ(result.Output, expected) << c.Source;
  // The exit code is the negated message number in one byte: message 68 gives 256 - 68 = 188.
  EXPECT_EQ(result.Status, 256 - c.Message) << c.Source;
}

// The column depends on the kind of error. An operator with unsuitable operands is reported at the
// operator ("s + s", 3), but a plain assignment at its right side ("a = f", 5) and a conditional
// at the else branch ("if a s else i", 13). A call without a fitting overload points at the name,
// and a wrong number of cast arguments at the "(". A syntax error points at the token found in
// place of the expected one.
INSTANTIATE_TEST_SUITE_P(
    Diagnostics, Fatal,
    testing::Values(
        TFatalCase{"7 / 0", 68, 3}, TFatalCase{"7 % (2 - 2)", 68, 3},
        TFatalCase{"s + s", 41, 3}, TFatalCase{"f % a", 41, 3}, TFatalCase{"-s", 41, 1},
        TFatalCase{"a = f", 42, 5}, TFatalCase{"ch = a", 42, 6}, TFatalCase{"s = a", 42, 5},
        TFatalCase{"a == s", 42, 3}, TFatalCase{"a += f", 42, 3},
        TFatalCase{"if a s else i", 42, 13}, TFatalCase{"a[0]", 35, 1},
        TFatalCase{"arr[s]", 36, 5}, TFatalCase{"a.x", 34, 3}, TFatalCase{"o.x", 32, 3},
        TFatalCase{"nothing", 32, 1}, TFatalCase{"this", 52, 1}, TFatalCase{"super.x", 53, 1},
        TFatalCase{"int )", 33, 5}, TFatalCase{"int(a, b)", 58, 4}, TFatalCase{"int()", 58, 4},
        TFatalCase{"h(a)", 44, 1}, TFatalCase{"g(f)", 44, 1}, TFatalCase{"g(ch)", 44, 1},
        TFatalCase{"a + )", 18, 5}, TFatalCase{"a * )", 18, 5}, TFatalCase{"a = )", 18, 5},
        TFatalCase{"a < b * )", 18, 9}, TFatalCase{"a + b == - )", 18, 12},
        TFatalCase{"a = b = ! )", 18, 11}, TFatalCase{"(a ]", 15, 4}, TFatalCase{"g(a ]", 15, 5},
        TFatalCase{"g(a, )", 18, 6}, TFatalCase{"arr[i )", 23, 7},
        TFatalCase{"arr[ ]", 18, 6}, TFatalCase{"if a b )", 24, 8}, TFatalCase{"if a )", 18, 6},
        TFatalCase{"o. )", 25, 4}, TFatalCase{"s = new", 54, 5}, TFatalCase{"a = new", 54, 5},
        TFatalCase{"g(new)", 54, 3}, TFatalCase{"new", 54, 1}, TFatalCase{"new + 1", 54, 1},
        TFatalCase{"(new)", 54, 2}, TFatalCase{"if a new else o", 54, 6},
        TFatalCase{"s = new(1, 2)", 58, 8}, TFatalCase{"a = new(1)", 54, 8}));

// The divisor is a constant zero but the dividend is not constant, so nothing is folded and the
// check made while folding does not apply. The child keeps an unexpected diagnostic from ending
// the test program.
TEST(Fatal, DivisionByZeroOfAVariableIsNotReported) {
  auto result = RunInChild([] {
    TFixture x("a / 0 + a % 0");
    Declare(x);
    x.Parse();
  });
  EXPECT_EQ(result.Output, "");
  EXPECT_EQ(result.Status, 0);
}

// Overloads: w(int) and w(float); k(A) and k(B) with B derived from A.
struct TOverloadFixture : TFixture {
  // Declares the overloads on top of the common names. The order matters: A must exist before B
  // can name it as its base, and the later overload of each pair is the one chosen when an
  // argument fits both.
  explicit TOverloadFixture(const std::string& source) : TFixture(source) {
    Declare(*this);
    // The two w differ in result type as well, so the type of the call shows which one was taken.
    FInt = Proc("w", {{tyInt, nullptr}}, tyInt);
    FFloat = Proc("w", {{tyFloat, nullptr}}, tyFloat);
    A = Class("A");
    B = Class("B", A);
    KA = Proc("k", {{tyObject, "A"}});
    KB = Proc("k", {{tyObject, "B"}});
    Local("oa", tyObject, "A");
    Local("ob", tyObject, "B");
  }
  TDefinition *FInt, *FFloat, *A, *B, *KA, *KB;
};

TEST(Overloads, ChoiceByArgumentTypes) {
  struct TCase {
    const char* Source;
    // A member pointer, because every case builds a new fixture and the definitions do not exist
    // yet when the table is written.
    TDefinition* TOverloadFixture::* Chosen;
  };
  // null fits both overloads of each name, and the one declared last wins: w(float) for "w(null)"
  // and k(B) for "k(null)".
  const TCase cases[] = {
      {"w(1)", &TOverloadFixture::FInt},   {"w(a)", &TOverloadFixture::FInt},
      {"w(f)", &TOverloadFixture::FFloat}, {"w(null)", &TOverloadFixture::FFloat},
      {"k(ob)", &TOverloadFixture::KB},    {"k(oa)", &TOverloadFixture::KA},
      {"k(null)", &TOverloadFixture::KB},
  };
  for (const TCase& c : cases) {
    TOverloadFixture x(c.Source);
    TSyntaxTree* tree = x.Parse();
    ASSERT_NE(tree, nullptr) << c.Source;
    ASSERT_NE(tree->Left, nullptr) << c.Source;
    // The choice is recorded on the callee, the left child of the call node, while the call node
    // itself takes the result type.
    EXPECT_EQ(tree->Left->Definition, x.*c.Chosen) << c.Source;
    EXPECT_EQ(tree->Left->SymType, stProcedure) << c.Source;
    EXPECT_EQ(tree->Type, (x.*c.Chosen)->Type) << c.Source;
  }
}

// An argument has to match the parameter type. The char ch fits neither w(int) nor w(float),
// although arithmetic would widen it, and o is of class C, which has no relation to A or B. Both
// end with message 44.
TEST(Overloads, NoWideningAndNoUpcastOfParameters) {
  for (const char* source : {"w(ch)", "k(o)"}) {
    auto result = RunInChild([&] {
      TOverloadFixture x(source);
      x.Parse();
    });
    EXPECT_EQ(result.Status, 256 - 44) << source;
  }
}

// Both definitions of q have the same signature, so the result depends on the order and the scope
// alone. While both are visible the later one is returned.
TEST(Overloads, InvisibleFirstDefinitionEndsTheSearch) {
  TFixture x("q(1)");
  Declare(x);
  TDefinition* hidden = x.Proc("q", {{tyInt, nullptr}});
  TDefinition* later = x.Proc("q", {{tyInt, nullptr}});
  // The call is assembled by hand, with the columns of "q(1)", so that FindOverload can be called
  // directly with different scopes. No parser step has typed the argument, hence the explicit Type
  // below.
  TSyntaxTree call(ctOperation, tkSymbol, syLeftParen, 1, 2);
  call.Left = new TSyntaxTree(ctValue, tkIdentifier, hidden->Value, 1, 1);
  call.Right = new TSyntaxTree(ctValue, tkInteger, 1, 1, 3);
  call.Right->Type = tyInt;
  EXPECT_EQ(x.Parser->FindOverload(&call, x.Parser->Procedures, 0, stProcedure), later);
  // Lowering the scope of the first definition alone is enough: with 1 as the third argument the
  // result is null, although the later definition still fits the call.
  hidden->Scope = 0;
  EXPECT_EQ(x.Parser->FindOverload(&call, x.Parser->Procedures, 1, stProcedure), nullptr);
  // The same walk over a member list (no index) gives the same answers.
  EXPECT_EQ(x.Parser->FindOverload(&call, hidden, 0, stMethod), later);
  EXPECT_EQ(x.Parser->FindOverload(&call, hidden, 1, stMethod), nullptr);
}

// Repeats open and close depth times around inner: depth 2 with "(", "a" and ")" gives "((a))".
std::string Nested(int depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
  std::string s;
  s.reserve(depth * (open.size() + close.size()) + inner.size());
  for (int i = 0; i < depth; ++i) s += open;
  s += inner;
  for (int i = 0; i < depth; ++i) s += close;
  return s;
}

struct TDeepCase {
  const char* Name;
  // Takes the depth, so one list serves both the accepted and the refused nesting.
  std::function<std::string(int)> Source;
};

// The strings come by value and are copied into the lambda, because it is called long after this
// function has returned.
TDeepCase Wrapped(const char* name, std::string open, std::string inner, std::string close) {
  return {name, [=](int depth) { return Nested(depth, open, inner, close); }};
}

// Built once on the first call and then shared by reference. The elsif chain needs its own
// function, since "if a b" and the single " else i" are not repeated.
const std::vector<TDeepCase>& DeepCases() {
  static const std::vector<TDeepCase> cases = {
      Wrapped("parentheses", "(", "a", ")"),
      Wrapped("prefix operators", "- ", "a", ""),
      Wrapped("conditionals", "if a ", "b", " else c"),
      Wrapped("arguments", "g(", "a", ")"),
      Wrapped("indexes", "arr[", "a", "]"),
      Wrapped("assignments", "a = ", "b", ""),
      {"elsif chain",
       [](int depth) {
         // Looks flat in the source, but each elsif becomes the else branch of the one before it,
         // so the tree gets one level deeper per repetition.
         std::string s = "if a b";
         for (int i = 0; i < depth; ++i) s += " elsif c d";
         return s + " else i";
       }},
  };
  return cases;
}

// The parser must accept this depth in each construct without a diagnostic and without exhausting
// the stack.
TEST(Nesting, TenThousandLevelsOfEveryConstruct) {
  for (const TDeepCase& c : DeepCases()) {
    std::string source = c.Source(10000);
    auto result = RunInChild([&] {
      TFixture x(source);
      Declare(x);
      // The parent looks at output and status alone, so the child reports through exit codes: 99
      // for no tree, 98 for leftover input.
      if (!x.Parse()) ExitWith(99);
      // Reads one token past the expression; a null Token then shows that the whole source was
      // consumed and the parse did not stop early.
      x.Parser->PeekToken();
      if (x.Parser->Token) ExitWith(98);
    });
    EXPECT_EQ(result.Output, "") << c.Name;
    EXPECT_EQ(result.Status, 0) << c.Name;
  }
}

// Ten times the accepted depth must end in the ordinary diagnostic and not in a crash. The
// position is left out of the comparison, as it differs from construct to construct.
TEST(Nesting, BeyondTheLimitIsOneDiagnostic) {
  for (const TDeepCase& c : DeepCases()) {
    std::string source = c.Source(100000);
    auto result = RunInChild([&] {
      TFixture x(source);
      Declare(x);
      x.Parse();
    });
    EXPECT_NE(result.Output.find("): Fatal: nesting too deep\r\n"), std::string::npos) << c.Name;
    // The first line end is also the last two characters, so the output is exactly one line.
    EXPECT_EQ(result.Output.find("\r\n"), result.Output.size() - 2) << c.Name;
    EXPECT_EQ(result.Status, 256 - 71) << c.Name;
  }
}

// Uses one parenthesis more than the limit. If the limit were 3, the source would be "((((a))))"
// and the reported column 5, where the "a" stands: limit + 2.
TEST(Nesting, LimitIsReportedAtTheTokenThatExceedsIt) {
  const int limit = TExpressionParser::NestingLimit;
  std::string source = Nested(limit + 1, "(", "a", ")");
  auto result = RunInChild([&] {
    TFixture x(source);
    Declare(x);
    x.Parse();
  });
  // The source is irrelevant here, as just the path is used.
  TFixture probe("");
  // The lookahead after the (limit + 1)-th "(" is the next "(" or, at the bottom, "a".
  std::string expected = probe.Path + "(1," + std::to_string(limit + 2) +
                         "): Fatal: nesting too deep\r\n";
  EXPECT_EQ(result.Output, expected);
  EXPECT_EQ(result.Status, 256 - 71);
}

// A million operators make a tree whose left side is about 500,000 additions deep, since every
// second operator is a "+". That is far beyond the depth refused for nested constructs, so neither
// parsing nor typing may count or recurse per operator. The int type at the root shows that typing
// got all the way up.
TEST(Nesting, LongFlatChainsAreLoops) {
  std::string source = "a";
  for (int i = 0; i < 1000000; ++i) source += i % 2 ? "+a" : "*b";
  auto result = RunInChild([&] {
    TFixture x(source);
    Declare(x);
    TSyntaxTree* tree = x.Parse();
    if (!tree || tree->Type != tyInt) ExitWith(99);
  });
  EXPECT_EQ(result.Output, "");
  EXPECT_EQ(result.Status, 0);
}

// Commas must not count as nesting either. The call has 1,000,001 arguments and has to fail with
// message 44, the missing overload, which is reached after the arguments are read, and not with
// 71.
TEST(Nesting, LongArgumentAndElementChainsAreLoops) {
  std::string items = "a";
  for (int i = 0; i < 1000000; ++i) items += ", a";
  auto call = RunInChild([&] {
    TFixture x("h(" + items + ")");
    Declare(x);
    x.Parse();
  });
  EXPECT_EQ(call.Status, 256 - 44);
  auto list = RunInChild([&] {
    // The same chain as an initializer list, with a char as its last element; the ints still make
    // the whole list int[].
    TFixture x("(" + items + ", 'c')");
    Declare(x);
    if (!x.Parser->ParseListOrExpression()) ExitWith(99);
    TSyntaxTree* tree = x.Parser->Tree;
    // The root of a list has no left child, unlike the "," node of call arguments. This is checked
    // before TypeInitList runs, and either failure gives 98.
    if (tree->Left != nullptr || !x.Parser->TypeInitList(tree)) ExitWith(98);
    if (tree->Type != (tyInt | tyArray)) ExitWith(97);
  });
  EXPECT_EQ(list.Output, "");
  EXPECT_EQ(list.Status, 0);
}

}  // namespace
