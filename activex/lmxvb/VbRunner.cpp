/*
 * Runs scripts in a Basic dialect that drive automation controls through IDispatch. Run splits the
 * source into logical lines, BlockParser turns them into a tree of statements with the help of
 * Tokenize and Parser, and only when the whole script has parsed does Impl::Execute walk that
 * tree. Variables, controls, declared names and output live in Impl and carry over from one Run to
 * the next. Errors travel as exceptions up to Run, which turns them into a message, a code and a
 * line number. Limits on nesting, tree depth, text, arrays and time bound what a script can use.
 */
#include "VbRunner.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace lumarix::vb {

using namespace lumarix::com;

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative char values. The
// name maps are keyed by this form, which makes script names case-insensitive.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The module's class stems, for form controls named stem + number.
const char* const kStems[] = {"YBW1Image",
                              "YBW8Image",
                              "YBW16Image",
                              "YBW32Image",
                              "YC24Image",
                              "YC32Image",
                              "YComplex64Image",
                              "YBW1ROI",
                              "YBW8ROI",
                              "YBW16ROI",
                              "YBW32ROI",
                              "YC24ROI",
                              "YC32ROI",
                              "YComplex64ROI",
                              "YBW1Vector",
                              "YBW8Vector",
                              "YBW16Vector",
                              "YBW32Vector",
                              "YC24Vector",
                              "YC32Vector",
                              "YComplex64Vecor",
                              "YINT8Vector",
                              "YPathVector",
                              "YINT32Vector",
                              "YBW8HistogramVector",
                              "YBW8PathVector",
                              "YC24PathVector",
                              "YPeaksVector",
                              "YMatchPositionVector",
                              "YKernel",
                              "YColorLookup",
                              "YBW8BW8Lookup",
                              "YBW8C24Lookup",
                              "YC24BW8Lookup",
                              "YC24C24Lookup",
                              "YCodedImage",
                              "YMatch",
                              "YMeasure",
                              "YPointMeasure",
                              "YLineMeasure",
                              "YCircleMeasure",
                              "YOCR",
                              "OrvaMain",
                              "YOCV",
                              "YOCVChar",
                              "YOCVText",
                              "YMovingAverage",
                              "YMatrixCode",
                              "YImageSequence",
                              "YFind"};

// Returns the table's own spelling rather than the script's, since the result becomes part of a
// ProgID. The pointer refers to static text; null means the name is not a known stem.
const char* KnownStem(const std::string& s) {
  for (const char* k : kStems)
    if (Lower(k) == Lower(s)) return k;
  return nullptr;
}

// ---------------------------------------------------------------- limits
// What a hostile script can ask for is bounded; each bound fails with the
// runtime's error and the line.
constexpr int kMaxNesting = 256;                     // parentheses, unary operators, arguments; blocks
// Separate from the nesting limit because a member chain such as a.b.c is built in a loop without
// parser recursion, yet Eval and the tree's destruction recurse once per level.
constexpr int kMaxTreeDepth = 1024;                  // an expression's tree (member chains included)
// Checked before tokenizing, which also keeps the positions in a Token within 32 bits.
constexpr std::size_t kMaxLineLength = 1u << 20;     // characters of one logical line
constexpr std::size_t kMaxTextLength = 1u << 22;     // characters of one text value
constexpr std::size_t kMaxArrayElements = 1u << 22;  // elements of every array together

// The low 16 bits hold the Basic runtime's error number: 0x800A0005 is error 5, and 0x800A001C is
// error 28.
constexpr HRESULT kErrInvalidCall = Hr(0x800A0005);
constexpr HRESULT kErrOverflow = Hr(0x800A0006);
constexpr HRESULT kErrOutOfMemory = Hr(0x800A0007);
constexpr HRESULT kErrTooComplex = Hr(0x800A0010);
constexpr HRESULT kErrInterrupted = Hr(0x800A0012);
constexpr HRESULT kErrOutOfStack = Hr(0x800A001C);

// ---------------------------------------------------------------- tokens
// A token names its text by position in the line (32 bytes a token).
struct Token {
  // End is the default kind, so a default-made Token closes the list.
  enum Kind : std::uint8_t { End, Ident, Number, String, Op } kind = End;
  std::uint16_t vt = VT_EMPTY;    // numbers: the literal's type
  // These are offsets into the line, so the line must outlive its tokens. A text's contents are
  // kept raw, with doubled quotes still doubled.
  std::uint32_t at = 0, len = 0;  // names (without a type suffix), operators, a text's contents
  double number = 0;
};

// Not derived from std::exception, so Run needs a handler of its own for it. Most syntax errors
// leave the code at 0.
struct Failure {
  std::string message;
  HRESULT code = 0;
};
[[noreturn]] void Fail(const std::string& m, HRESULT code = 0) { throw Failure{m, code}; }

// Compares without regard to case and without making lower-case copies, as the parser tries many
// keywords against each token.
bool SameWord(std::string_view a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Turns one logical line into tokens and closes the list with an End token. A blank or comment
// line therefore gives a list of size 1, which ParseUntil uses to skip it.
std::vector<Token> Tokenize(const std::string& line) {
  std::vector<Token> out;
  std::size_t i = 0;
  auto at = [](std::size_t v) { return static_cast<std::uint32_t>(v); };
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    // An apostrophe inside a text does not reach this test, because the string branch consumes the
    // text as a whole.
    if (c == '\'') break;  // comment
    Token t;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t j = i;
      while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_')) ++j;
      t.kind = Token::Ident;
      // The length is fixed before the suffix is looked at, so x% and x name the same variable. A
      // suffix character followed by a letter or digit is left alone: in a&b the & stays an
      // operator.
      t.at = at(i);
      t.len = at(j - i);
      // Type suffixes of variables (x%, y$) belong to the name.
      if (j < line.size() && std::string_view("%&!#$").find(line[j]) != std::string_view::npos &&
          (j + 1 == line.size() || !std::isalnum(static_cast<unsigned char>(line[j + 1]))))
        ++j;
      // Rem as a whole word drops the rest of the line; a longer name such as Remark does not
      // match.
      if (SameWord(std::string_view(line).substr(t.at, t.len), "rem")) break;
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
      std::size_t j = i;
      bool real = false;
      while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == '.')) {
        real |= line[j] == '.';
        ++j;
      }
      // An E counts as an exponent only when a digit or sign follows, so 10Else remains the number
      // 10 followed by a word.
      if (j < line.size() && (line[j] == 'E' || line[j] == 'e') && j + 1 < line.size() &&
          (std::isdigit(static_cast<unsigned char>(line[j + 1])) || line[j + 1] == '-' || line[j + 1] == '+')) {
        real = true;
        j += 2;
        while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
      }
      const std::string num = line.substr(i, j - i);
      char suffix = j < line.size() ? line[j] : 0;
      if (suffix && std::string_view("%&!#@").find(suffix) != std::string_view::npos) ++j;
      const double d = std::strtod(num.c_str(), nullptr);
      t.kind = Token::Number;
      t.number = d;
      // The literal takes the smallest type that fits: 32767 is an Integer, 32768 a Long,
      // 3000000000 a Double. A decimal point or exponent makes it a Double, and the & suffix
      // raises 5 to a Long.
      if (suffix == '!') t.vt = VT_R4;
      else if (real || suffix == '#') t.vt = VT_R8;
      else if (suffix != '&' && d <= 32767) t.vt = VT_I2;
      else if (d <= 2147483647.0) t.vt = VT_I4;
      else t.vt = VT_R8;
      i = j;
    } else if (c == '&' && i + 1 < line.size() && (line[i + 1] == 'H' || line[i + 1] == 'h')) {
      std::size_t j = i + 2;
      while (j < line.size() && std::isxdigit(static_cast<unsigned char>(line[j]))) ++j;
      if (j == i + 2) Fail("Syntax error: bad hexadecimal number");
      // Leading zeros do not count against the eight digits that fit in 32 bits. The loop stops at
      // the last digit, so &H0 still has one digit to convert.
      std::size_t k = i + 2;
      while (k + 1 < j && line[k] == '0') ++k;
      if (j - k > 8) Fail("Overflow", DISP_E_OVERFLOW);
      const unsigned long long v = std::strtoull(line.substr(k, j - k).c_str(), nullptr, 16);
      const bool longSuffix = j < line.size() && line[j] == '&';
      if (longSuffix) ++j;
      t.kind = Token::Number;
      // Up to four significant digits are read as a signed 16-bit value: &HFFFF is -1, while
      // &HFFFF& is the Long 65535 and &H10000 the Long 65536.
      if (v <= 0xFFFF && !longSuffix) {
        t.vt = VT_I2;
        t.number = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
      } else {
        t.vt = VT_I4;
        t.number = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
      }
      i = j;
    } else if (c == '"') {
      std::size_t j = i + 1;
      for (;;) {
        // Tested before each read of line[j], so a text with no closing quote ends in an error
        // instead of running past the line.
        if (j >= line.size()) Fail("Syntax error: unterminated string");
        if (line[j] == '"') {
          if (j + 1 < line.size() && line[j + 1] == '"') {
            // A doubled quote stays inside the text and both characters are kept; Parser::Primary
            // reduces them to one.
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      t.kind = Token::String;
      t.at = at(i + 1);
      t.len = at(j - i - 1);
      i = j + 1;
    } else {
      // The two-character operators come first because the first match wins; otherwise "<=" would
      // be read as "<" and then "=".
      static const char* const kOps[] = {"<=", ">=", "<>", "=", "<", ">", "+", "-", "*",
                                         "/",  "\\", "^",  "&", "(", ")", ",", ".", ":"};
      bool found = false;
      for (const char* op : kOps) {
        const std::size_t n = std::strlen(op);
        if (line.compare(i, n, op) == 0) {
          t.kind = Token::Op;
          t.at = at(i);
          t.len = at(n);
          i += n;
          found = true;
          break;
        }
      }
      if (!found) Fail(std::string("Syntax error: unexpected character '") + c + "'");
    }
    out.push_back(t);
  }
  // Parser reads the current token without a bounds check and stops at this End token.
  out.push_back(Token{});
  return out;
}

// ---------------------------------------------------------------- syntax tree
enum class Op : std::uint8_t {
  None,
  Xor,
  Or,
  And,
  Not,
  Neg,
  Eq,
  Ne,
  Le,
  Ge,
  Lt,
  Gt,
  Cat,
  Add,
  Sub,
  Mod,
  IntDiv,
  Mul,
  Div,
  Pow,
};

struct Expr {
  // Chain: operands of one precedence level, each after the first joined
  // to the value so far by its `join` (a flat sum is one node, not a tree).
  enum Kind : std::uint8_t { Literal, Name, Member, Call, Unary, Chain } kind;
  Op op = Op::None;    // Unary
  // The operator is stored on the operand to its right: in a - b + c, b carries Sub and c carries
  // Add, while a carries none.
  Op join = Op::None;  // as an operand of a chain
  // A leaf has depth 1. Grow keeps a parent one above its deepest child, so Eval's recursion is
  // bounded when the tree is built.
  std::uint16_t depth = 1;
  std::string name;                         // Name, Member
  Variant value;                            // Literal
  // For a Call this is the Name or Member being called, not yet evaluated; Eval and Assign look at
  // its kind to decide what the call means.
  std::unique_ptr<Expr> a;                  // Member and Call target, Unary operand
  std::vector<std::unique_ptr<Expr>> args;  // Call arguments, Chain operands
};
using ExprPtr = std::unique_ptr<Expr>;

ExprPtr Make(Expr::Kind k) {
  auto e = std::make_unique<Expr>();
  e->kind = k;
  return e;
}

// Hangs `child` below `parent`, keeping the tree within its depth.
void Grow(Expr& parent, const Expr& child) {
  // Depth follows the deepest child, not their number: a sum of a thousand literals is one chain
  // of depth 2. The limit keeps the value well within 16 bits.
  if (child.depth + 1 > parent.depth) parent.depth = static_cast<std::uint16_t>(child.depth + 1);
  if (parent.depth > kMaxTreeDepth) Fail("Expression too complex", kErrTooComplex);
}
void SetChild(Expr& parent, ExprPtr child) {
  Grow(parent, *child);
  parent.a = std::move(child);
}
void AddArg(Expr& parent, ExprPtr child) {
  Grow(parent, *child);
  parent.args.push_back(std::move(child));
}

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

// An upper bound of -1 marks a plain variable. Dim a(3) gives upper 3 and so four elements, 0 to
// 3.
struct DimVar {
  std::string name;
  int upper = -1;  // arrays: the upper bound
  std::string type;
};

// One structure serves all kinds of statement, and each kind fills only its own members. The line
// is the one reported when the statement fails while running.
struct Stmt {
  enum Kind { Nop, Dim, Const, Assign, Call, For, If, Print } kind = Nop;
  int line = 0;
  std::vector<DimVar> vars;
  std::string name;
  // For Assign, lhs is the target; for Call, it is the whole call expression and rhs stays null.
  ExprPtr lhs, rhs, from, to, step;
  bool isSet = false;
  Block body;
  std::vector<std::pair<ExprPtr, Block>> branches;  // If: condition, block; a null condition is Else
};

// A recursive-descent parser over one line's tokens. Each precedence level calls the next tighter
// one, from Xor through Or, And, Not, comparison, &, + and -, Mod, \, * and /, unary minus and ^
// down to Primary. It keeps references only, so the line and token list must outlive it.
class Parser {
 public:
  Parser(const std::string& line, const std::vector<Token>& tokens) : line_(line), t_(tokens) {}

  std::string_view Text(const Token& t) const { return std::string_view(line_).substr(t.at, t.len); }
  bool AtEnd() const { return t_[p_].kind == Token::End; }
  // Looking ahead past the list gives the End token again, so callers can ask for a second word
  // without checking the length.
  const Token& Peek(std::size_t ahead = 0) const { return t_[std::min(p_ + ahead, t_.size() - 1)]; }
  bool IsWord(const char* w, std::size_t ahead = 0) const {
    return Peek(ahead).kind == Token::Ident && SameWord(Text(Peek(ahead)), w);
  }
  // Operators are one or two characters.
  bool IsOp(const char* op) const {
    // The length must match as well as the characters, so asking for "<" does not take the first
    // half of a "<=" token.
    const Token& t = Peek();
    return t.kind == Token::Op && line_[t.at] == op[0] &&
           (t.len == 1 ? op[1] == 0 : op[1] != 0 && line_[t.at + 1] == op[1] && op[2] == 0);
  }
  bool Accept(const char* op) {
    if (!IsOp(op)) return false;
    ++p_;
    return true;
  }
  bool AcceptWord(const char* w) {
    if (!IsWord(w)) return false;
    ++p_;
    return true;
  }
  void Expect(const char* op) {
    if (!Accept(op)) Fail(std::string("Syntax error: expected '") + op + "'");
  }
  void ExpectWord(const char* w) {
    if (!AcceptWord(w)) Fail(std::string("Syntax error: expected ") + w);
  }
  std::string Ident() {
    if (Peek().kind != Token::Ident) Fail("Syntax error: expected a name");
    return std::string(Text(t_[p_++]));
  }
  void ExpectEnd() {
    if (!AtEnd()) Fail("Syntax error: unexpected '" + std::string(Text(Peek())) + "'");
  }
  void Skip() { ++p_; }

  ExprPtr Expression() {
    // Parentheses and argument lists come back through here, so this guard bounds that recursion.
    Nest nest(*this);
    return Chain(&Parser::OrLevel, {{"Xor", Op::Xor, true}});
  }

  // Postfix chain: name, members, argument lists.
  ExprPtr Postfix() {
    ExprPtr e;
    if (Accept("(")) {
      e = Expression();
      Expect(")");
    } else {
      e = Make(Expr::Name);
      e->name = Ident();
    }
    // Each turn wraps what was read so far as the child of a new node: obj.Item(2).Name becomes
    // Member Name over Call over Member Item over Name obj. A second parenthesis directly after a
    // call ends the loop and is left to the caller.
    for (;;) {
      if (Accept(".")) {
        auto m = Make(Expr::Member);
        m->name = Ident();
        SetChild(*m, std::move(e));
        e = std::move(m);
      } else if (IsOp("(") && e->kind != Expr::Call) {
        ++p_;
        auto c = Make(Expr::Call);
        SetChild(*c, std::move(e));
        // An empty pair of parentheses gives a Call without arguments, which keeps obj.Run()
        // distinct from the plain member obj.Run.
        if (!Accept(")")) {
          do AddArg(*c, Expression());
          while (Accept(","));
          Expect(")");
        }
        e = std::move(c);
      } else {
        return e;
      }
    }
  }

 private:
  // Counts the parser's own recursion (parentheses, arguments, unary
  // operators) against the nesting limit.
  struct Nest {
    // When this throws, the destructor does not run and the count stays raised; that has no effect
    // because the failure abandons the whole parse.
    explicit Nest(Parser& p) : p_(p) {
      if (++p_.nesting_ > kMaxNesting) Fail("Expression too complex", kErrTooComplex);
    }
    ~Nest() { --p_.nesting_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
    Parser& p_;
  };

  struct OpName {
    const char* text;
    Op op;
    bool word;
  };
  using Level = ExprPtr (Parser::*)();

  // One precedence level: operands of the next level joined left to right.
  ExprPtr Chain(Level next, std::initializer_list<OpName> ops) {
    // A level without an operator returns its operand as it is, so a plain 5 does not gain a node
    // for each level. 7 - 2 - 1 becomes one chain of 7, 2 and 1, which Eval folds from the left to
    // 4.
    ExprPtr first = (this->*next)();
    ExprPtr chain;
    for (;;) {
      const OpName* found = nullptr;
      for (const auto& o : ops)
        if (o.word ? AcceptWord(o.text) : Accept(o.text)) {
          found = &o;
          break;
        }
      if (!found) break;
      if (!chain) {
        chain = Make(Expr::Chain);
        AddArg(*chain, std::move(first));
      }
      ExprPtr operand = (this->*next)();
      // An operand that is itself a chain or a unary node keeps its own operators; join belongs to
      // the outer chain alone.
      operand->join = found->op;
      AddArg(*chain, std::move(operand));
    }
    return chain ? std::move(chain) : std::move(first);
  }
  ExprPtr OrLevel() { return Chain(&Parser::AndLevel, {{"Or", Op::Or, true}}); }
  ExprPtr AndLevel() { return Chain(&Parser::NotLevel, {{"And", Op::And, true}}); }
  // Not binds more loosely than comparison and more tightly than And: Not a = b means Not (a = b),
  // and Not a And b means (Not a) And b.
  ExprPtr NotLevel() {
    if (AcceptWord("Not")) return UnaryOf(Op::Not, &Parser::NotLevel);
    return Chain(&Parser::ConcatLevel, {{"=", Op::Eq, false},
                                        {"<>", Op::Ne, false},
                                        {"<=", Op::Le, false},
                                        {">=", Op::Ge, false},
                                        {"<", Op::Lt, false},
                                        {">", Op::Gt, false}});
  }
  // Looser than arithmetic, so "n" & 1 + 2 adds first and gives "n3".
  ExprPtr ConcatLevel() { return Chain(&Parser::AddLevel, {{"&", Op::Cat, false}}); }
  ExprPtr AddLevel() { return Chain(&Parser::ModLevel, {{"+", Op::Add, false}, {"-", Op::Sub, false}}); }
  ExprPtr ModLevel() { return Chain(&Parser::IntDivLevel, {{"Mod", Op::Mod, true}}); }
  ExprPtr IntDivLevel() { return Chain(&Parser::MulLevel, {{"\\", Op::IntDiv, false}}); }
  ExprPtr MulLevel() { return Chain(&Parser::NegLevel, {{"*", Op::Mul, false}, {"/", Op::Div, false}}); }
  // Minus binds more loosely than ^, so -2 ^ 2 is -(2 ^ 2), or -4. The operands of * and / come
  // from this level, which allows 2 * -3.
  ExprPtr NegLevel() {
    if (Accept("-")) return UnaryOf(Op::Neg, &Parser::NegLevel);
    // Unary plus leaves no node in the tree, but it recurses all the same and is counted against
    // the nesting limit.
    if (Accept("+")) {
      Nest nest(*this);
      return NegLevel();
    }
    return Chain(&Parser::Primary, {{"^", Op::Pow, false}});
  }
  ExprPtr UnaryOf(Op op, Level operand) {
    // A run of minus signs or Nots recurses without passing through Expression, so it needs its
    // own guard.
    Nest nest(*this);
    auto e = Make(Expr::Unary);
    e->op = op;
    SetChild(*e, (this->*operand)());
    return e;
  }
  ExprPtr Primary() {
    const Token& t = Peek();
    if (t.kind == Token::Number) {
      auto e = Make(Expr::Literal);
      // The tokenizer chose the type from the value, so the casts to 16 and 32 bits lose nothing.
      switch (t.vt) {
        case VT_I2: e->value = Variant::I2(static_cast<std::int16_t>(t.number)); break;
        case VT_I4: e->value = Variant::I4(static_cast<std::int32_t>(t.number)); break;
        case VT_R4: e->value = Variant::R4(static_cast<float>(t.number)); break;
        default: e->value = Variant::R8(t.number); break;
      }
      ++p_;
      return e;
    }
    if (t.kind == Token::String) {
      auto e = Make(Expr::Literal);
      std::string text;
      const std::string_view raw = Text(t);
      text.reserve(raw.size());
      // Quotes inside a text come in pairs, as the tokenizer accepted it, so skipping the
      // character after each quote drops the second of a pair: a""b becomes a"b.
      for (std::size_t i = 0; i < raw.size(); ++i) {
        text += raw[i];
        if (raw[i] == '"') ++i;  // a doubled quote stands for one
      }
      e->value = Variant::Str(text);
      ++p_;
      return e;
    }
    if (t.kind == Token::Ident) {
      const std::string_view w = Text(t);
      // These words are taken before names are considered, so a script cannot read a variable
      // called True, False or Nothing.
      if (SameWord(w, "true") || SameWord(w, "false")) {
        ++p_;
        auto e = Make(Expr::Literal);
        e->value = Variant::Bool(SameWord(w, "true"));
        return e;
      }
      if (SameWord(w, "nothing")) {
        ++p_;
        auto e = Make(Expr::Literal);
        // Nothing is an object value with a null pointer. It can be stored with Set, and using a
        // member of it fails in Object.
        e->value.vt = VT_DISPATCH;
        return e;
      }
      if (SameWord(w, "addressof"))
        Fail("AddressOf is not supported: no procedure of a script can be called by the module");
    }
    // A name or an opening parenthesis may start a chain of members and calls; whatever else is
    // left cannot start an expression.
    if (t.kind == Token::Ident || (t.kind == Token::Op && Text(t) == "(")) return Postfix();
    Fail("Syntax error: expected an expression");
  }

  const std::string& line_;
  const std::vector<Token>& t_;
  std::size_t p_ = 0;
  int nesting_ = 0;
};

// The number is that of the first physical line, so errors in a continued statement point to its
// start.
struct Line {
  int number;
  std::string text;
};

// ---------------------------------------------------------------- values
bool IsIntegral(std::uint16_t vt) {
  // Empty and Boolean count as integral, so arithmetic with an unset variable stays in the integer
  // types instead of turning into Double.
  return vt == VT_I2 || vt == VT_I4 || vt == VT_UI1 || vt == VT_BOOL || vt == VT_EMPTY;
}

std::uint16_t VarTypeOfVb(const std::string& type) {
  const std::string t = Lower(type);
  if (t == "integer") return VT_I2;
  if (t == "long") return VT_I4;
  if (t == "single") return VT_R4;
  if (t == "double") return VT_R8;
  if (t == "string") return VT_BSTR;
  if (t == "boolean") return VT_BOOL;
  if (t == "byte") return VT_UI1;
  if (t == "currency") return VT_CY;
  if (t == "variant" || t.empty()) return VT_VARIANT;
  // Unknown type names are not refused here; they count as objects, since a script may name a
  // control class.
  return VT_DISPATCH;  // Object and every class name
}

Variant Convert(const Variant& v, std::uint16_t vt) {
  Variant out;
  // Objects pass through unchanged, including Nothing. Other conversions go through ChangeType,
  // whose failures become Basic's error 6 for overflow or 13 for a type mismatch.
  if (vt == VT_DISPATCH && v.vt == VT_DISPATCH) return v;
  const HRESULT hr = ChangeType(out, v, vt);
  if (Failed(hr))
    Fail(hr == DISP_E_OVERFLOW ? "Overflow" : "Type mismatch", hr == DISP_E_OVERFLOW ? kErrOverflow : Hr(0x800A000D));
  return out;
}

double Num(const Variant& v) { return Convert(v, VT_R8).dblVal; }

// Widens instead of overflowing: 32767 + 1 becomes the Long 32768, and 2147483647 + 1 becomes a
// Double. The range tests come first because a cast of a value out of range would be undefined.
Variant IntegerResult(double d) {
  if (d >= -32768 && d <= 32767) return Variant::I2(static_cast<std::int16_t>(d));
  if (d >= -2147483648.0 && d <= 2147483647.0) return Variant::I4(static_cast<std::int32_t>(d));
  return Variant::R8(d);
}

}  // namespace

// Turns a class name into the stem used in ProgIDs by moving the kind to the end: YImageBW8
// becomes YBW8Image and YROIC24 becomes YC24ROI. YImageSequence is exempt because it is a stem
// already. A name that matches nothing is returned unchanged, and creating the control decides
// whether it exists.
std::string StemOfClass(const std::string& cls) {
  auto rest = [&](const char* prefix) -> std::string {
    const std::size_t n = std::strlen(prefix);
    return cls.size() > n && Lower(cls.substr(0, n)) == Lower(prefix) ? cls.substr(n) : std::string();
  };
  if (auto r = rest("YImage"); !r.empty() && Lower(r) != "sequence") return "Y" + r + "Image";
  if (auto r = rest("YROI"); !r.empty()) return "Y" + r + "ROI";
  if (const char* k = KnownStem(cls)) return k;
  return cls;
}

// ---------------------------------------------------------------- the runner
struct Runner::Impl {
  struct Var {
    Variant value;
    // The declared type, which Store converts to on assignment. VT_VARIANT accepts a value of
    // whatever type it has.
    std::uint16_t vt = VT_VARIANT;
    bool constant = false;
    bool array = false;
    std::vector<Variant> items;
  };
  // A std::map keeps each Var at its address when others are added, so the references that
  // Arguments makes stay valid during a call.
  std::map<std::string, Var> vars;  // by lower-case name
  // Kept in order of creation, and holding the reference that keeps each control alive; the
  // pointers that Control returns are borrowed from here.
  std::vector<std::pair<std::string, ComPtr<IDispatch>>> controls;
  std::unordered_map<std::string, std::size_t> controlIndex;  // lower-case name -> controls
  std::map<std::string, std::string> declared;                // lower-case name -> stem
  Factory factory = [](const std::string& progId, IDispatch** out) { return CoCreateInstanceByProgID(progId, out); };
  std::string output;
  // The line running; read by other threads (Runner::CurrentLine).
  std::atomic<int> line{0};
  // The elements of the arrays together, adjusted by Dim and compared with kMaxArrayElements.
  std::size_t arrayElements = 0;

  // The type library's enumerators and constants, read on first need.
  ComPtr<ITypeLib> typeLib;
  bool libraryRead = false;
  std::unordered_map<std::string, Variant> libraryNames;  // by lower-case name

  // The time limit (none when zero) and the statements run since its last check.
  std::chrono::steady_clock::time_point deadline{};
  double timeLimit = 0;
  unsigned sinceCheck = 0;

  // ---- objects
  IDispatch* Control(const std::string& name, bool byStem) {
    // Tries a control already made, then one declared in the script's comments, then, if byStem is
    // set, a stem with a number. Null means the name is no control; a failure to create one that
    // is named throws instead.
    const std::string key = Lower(name);
    if (auto it = controlIndex.find(key); it != controlIndex.end()) return controls[it->second].second.get();
    std::string stem;
    if (auto it = declared.find(key); it != declared.end()) {
      stem = it->second;
    } else {
      if (!byStem) return nullptr;
      // A class stem followed by a number.
      std::size_t digits = name.size();
      while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
      // At least one digit must follow and something must stand before it. YBW8Image12 splits into
      // YBW8Image and 12, since only the trailing digits are cut and the 8 stays.
      if (digits == 0 || digits == name.size()) return nullptr;
      const char* k = KnownStem(name.substr(0, digits));
      if (!k) return nullptr;
      stem = k;
    }
    IDispatch* d = nullptr;
    const std::string progId = "ORVAX." + stem + "Ctrl.1";
    const HRESULT hr = factory(progId, &d);
    if (Failed(hr) || !d) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
      Fail("Cannot create " + name + " (" + progId + "): " + buf, hr);
    }
    // Adopt takes over the reference that the factory handed out. The index entry is added after
    // the control, so it points to the last element.
    controls.emplace_back(name, ComPtr<IDispatch>::Adopt(d));
    controlIndex.emplace(key, controls.size() - 1);
    return d;
  }

  // ---- the type library's names
  // As a Basic host that references the module's library: the library the
  // module's classes are registered with, else that of a control already
  // made; every enumerator and module constant by its name.
  void ReadLibrary() {
    libraryRead = true;
    ComPtr<ITypeLib> lib = typeLib;
    if (!lib) {
      ITypeLib* raw = nullptr;
      if (auto clsid = CLSIDFromProgID("ORVAX.OrvaMainCtrl.1"); clsid && !Failed(LoadTypeLibOfClass(*clsid, &raw)))
        lib = ComPtr<ITypeLib>::Adopt(raw);
    }
    // Asks the controls already made, in order, and stops at the first that can name its library.
    for (std::size_t i = 0; !lib && i < controls.size(); ++i) {
      ITypeInfo* info = nullptr;
      if (Failed(controls[i].second->GetTypeInfo(0, 0x409, &info)) || !info) continue;
      auto keep = ComPtr<ITypeInfo>::Adopt(info);
      ITypeLib* raw = nullptr;
      if (!Failed(info->GetContainingTypeLib(&raw, nullptr)) && raw) lib = ComPtr<ITypeLib>::Adopt(raw);
    }
    if (!lib) {
      libraryRead = false;  // a control made later may still bring its library
      return;
    }
    for (unsigned t = 0; t < lib->GetTypeInfoCount(); ++t) {
      TypeKind kind;
      // A type that is neither an enumeration nor a module, or that cannot be read, is passed
      // over, so one bad entry does not cost the names of the others.
      if (Failed(lib->GetTypeInfoType(t, &kind)) || (kind != TKIND_ENUM && kind != TKIND_MODULE)) continue;
      ITypeInfo* raw = nullptr;
      if (Failed(lib->GetTypeInfo(t, &raw)) || !raw) continue;
      auto info = ComPtr<ITypeInfo>::Adopt(raw);
      TYPEATTR attr;
      if (Failed(info->GetTypeAttr(&attr))) continue;
      for (unsigned k = 0; k < attr.cVars; ++k) {
        VARDESC v;
        Bstr name;
        if (Failed(info->GetVarDesc(k, &v)) ||
            Failed(info->GetDocumentation(v.memid, &name, nullptr, nullptr, nullptr)))
          continue;
        libraryNames.emplace(Lower(ToNarrow(name)), v.value);  // the first of a name wins
      }
    }
    libraryRead = true;
  }

  const Variant* LibraryName(const std::string& name) {
    // While no library has been found the flag stays false, so each lookup tries again. The
    // pointer returned stays valid until SetTypeLibrary clears the map.
    if (!libraryRead) ReadLibrary();
    auto it = libraryNames.find(Lower(name));
    return it == libraryNames.end() ? nullptr : &it->second;
  }

  CallResult Invoke(IDispatch* d, const std::string& member, std::uint16_t flags, std::vector<Variant> args) {
    // Finds the member by name, then calls it by identifier. A null object is error 91 and an
    // unknown member error 438, both raised before the object is called.
    if (!d) Fail("Object variable not set (" + member + ")", Hr(0x800A005B));
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = GetIdOfName(d, member, &id);
    if (Failed(hr)) Fail("Object doesn't support this property or method: " + member, Hr(0x800A01B6));
    CallResult r = InvokeById(d, id, flags, std::move(args));
    // The object raised its own error, so its description and code are passed on instead of the
    // general texts below.
    if (r.hr == DISP_E_EXCEPTION) Fail(ToNarrow(r.excep.bstrDescription), r.excep.scode);
    if (Failed(r.hr)) {
      const char* what = r.hr == DISP_E_BADPARAMCOUNT    ? "Wrong number of arguments"
                         : r.hr == DISP_E_TYPEMISMATCH   ? "Type mismatch"
                         : r.hr == DISP_E_OVERFLOW       ? "Overflow"
                         : r.hr == DISP_E_MEMBERNOTFOUND ? "Invalid use of property"
                                                         : "Call failed";
      char buf[40];
      std::snprintf(buf, sizeof buf, " (0x%08X)", static_cast<unsigned>(r.hr));
      Fail(std::string(what) + ": " + member + buf, r.hr);
    }
    return r;
  }

  // ---- expressions
  Var* Find(const std::string& name) {
    auto it = vars.find(Lower(name));
    return it == vars.end() ? nullptr : &it->second;
  }

  // Arguments of a call: variables and array elements by reference.
  std::vector<Variant> Arguments(const std::vector<ExprPtr>& args) {
    std::vector<Variant> out;
    out.reserve(args.size());
    for (const auto& a : args) {
      if (a->kind == Expr::Name) {
        // Passing a reference lets the called member write its result back into the script's
        // variable. Constants go by value so that they cannot be changed, and a bare array name
        // falls through to Eval, which refuses it.
        if (Var* v = Find(a->name); v && !v->constant && !v->array) {
          out.push_back(Variant::Ref(&v->value));
          continue;
        }
      }
      if (a->kind == Expr::Call && a->a->kind == Expr::Name) {
        if (Var* v = Find(a->a->name); v && v->array && a->args.size() == 1) {
          // The pointer leads into the array's storage. It holds during the call because only Dim
          // resizes that storage, and Dim is a statement that cannot run inside an expression.
          out.push_back(Variant::Ref(&Element(*v, a->args[0])));
          continue;
        }
      }
      out.push_back(Eval(*a));
    }
    return out;
  }

  Variant& Element(Var& v, const ExprPtr& index) {
    // Valid indexes run from 0 to the declared upper bound: after Dim a(3), 3 is accepted and 4
    // fails with error 9.
    const std::int32_t i = ToI4Checked(Eval(*index));
    if (i < 0 || static_cast<std::size_t>(i) >= v.items.size()) Fail("Subscript out of range", Hr(0x800A0009));
    return v.items[static_cast<std::size_t>(i)];
  }

  static std::int32_t ToI4Checked(const Variant& v) { return Convert(v, VT_I4).lVal; }

  Variant Builtin(const std::string& fn, const std::vector<ExprPtr>& args, bool* found) {
    *found = true;
    // An unknown name evaluates no argument and sets found to false, so the caller can report it
    // in its own words.
    const std::string f = Lower(fn);
    // Evaluates the argument anew on each call, so a function must ask for each one only once;
    // otherwise a member call inside it would run twice.
    auto arg = [&](std::size_t i) { return Eval(*args[i]); };
    auto need = [&](std::size_t n) {
      if (args.size() != n) Fail("Wrong number of arguments: " + fn, Hr(0x800A01C2));
    };
    if (f == "asc") {
      need(1);
      const std::string s = ToText(arg(0));
      if (s.empty()) Fail("Invalid procedure call: Asc of an empty text", kErrInvalidCall);
      // Read as unsigned, so a character above 127 gives 128 to 255 and not a negative code.
      return Variant::I2(static_cast<unsigned char>(s[0]));
    }
    if (f == "chr") {
      need(1);
      const std::int32_t c = ToI4Checked(arg(0));
      if (c < 0 || c > 255) Fail("Invalid procedure call: Chr", kErrInvalidCall);
      return Variant::Str(std::string(1, static_cast<char>(c)));
    }
    if (f == "cint") {
      need(1);
      return Convert(arg(0), VT_I2);
    }
    if (f == "clng") {
      need(1);
      return Convert(arg(0), VT_I4);
    }
    if (f == "csng") {
      need(1);
      return Convert(arg(0), VT_R4);
    }
    if (f == "cdbl") {
      need(1);
      return Convert(arg(0), VT_R8);
    }
    if (f == "cstr") {
      need(1);
      return Convert(arg(0), VT_BSTR);
    }
    if (f == "cbool") {
      need(1);
      return Convert(arg(0), VT_BOOL);
    }
    if (f == "len") {
      need(1);
      // The argument is turned into text first, so Len(123) is 3.
      return Variant::I4(static_cast<std::int32_t>(Convert(arg(0), VT_BSTR).bstrVal.size()));
    }
    if (f == "left") {
      need(2);
      Bstr s = Convert(arg(0), VT_BSTR).bstrVal;
      const std::int32_t n = ToI4Checked(arg(1));
      if (n < 0) Fail("Invalid procedure call: Left", kErrInvalidCall);
      // A count beyond the end returns the whole text, not an error.
      if (static_cast<std::size_t>(n) < s.size()) s.resize(static_cast<std::size_t>(n));
      return Variant::Str16(std::move(s));
    }
    if (f == "instr") {
      // InStr([start,] text, sought): the 1-based place of sought in text
      // from start on, 0 when it is not there.
      if (args.size() != 2 && args.size() != 3) Fail("Wrong number of arguments: " + fn, Hr(0x800A01C2));
      // k is the place of the text argument: 0 without a start, 1 with one. InStr(3, "abcabc",
      // "bc") searches from offset 2, finds offset 4 and returns 5.
      const std::size_t k = args.size() - 2;
      const std::int32_t start = k ? ToI4Checked(arg(0)) : 1;
      if (start < 1) Fail("Invalid procedure call: InStr", kErrInvalidCall);
      const Bstr text = Convert(arg(k), VT_BSTR).bstrVal, sought = Convert(arg(k + 1), VT_BSTR).bstrVal;
      const std::size_t from = static_cast<std::size_t>(start) - 1;
      if (from > text.size()) return Variant::I4(0);
      const std::size_t at = text.find(sought, from);
      return Variant::I4(at == Bstr::npos ? 0 : static_cast<std::int32_t>(at + 1));
    }
    if (f == "abs") {
      need(1);
      return Variant::R8(std::fabs(Num(arg(0))));
    }
    if (f == "int") {
      need(1);
      // Int rounds down and Fix below cuts toward zero: Int(-2.5) is -3 and Fix(-2.5) is -2.
      return Variant::R8(std::floor(Num(arg(0))));
    }
    if (f == "fix") {
      need(1);
      return Variant::R8(std::trunc(Num(arg(0))));
    }
    if (f == "sqr") {
      need(1);
      return Variant::R8(std::sqrt(Num(arg(0))));
    }
    if (f == "rgb") {
      need(3);
      // Components are cut to their low 8 bits, not clamped, so 256 counts as 0. Red goes into the
      // lowest byte: RGB(1, 2, 3) is 1 + 512 + 196608 = 197121.
      const auto c = [&](std::size_t i) { return static_cast<std::uint32_t>(ToI4Checked(arg(i)) & 0xFF); };
      return Variant::I4(static_cast<std::int32_t>(c(0) | (c(1) << 8) | (c(2) << 16)));
    }
    *found = false;
    return Variant();
  }

  Variant Eval(const Expr& e) {
    switch (e.kind) {
      case Expr::Literal: return e.value;
      case Expr::Name: {
        // The order decides what a name means: a variable hides a control, and a control made or
        // declared hides a library constant. Making a control from a stem and number comes after
        // the constants, so a constant with such a name does not create an object.
        if (Var* v = Find(e.name)) {
          if (v->array) Fail("Type mismatch: array " + e.name + " used as a value", Hr(0x800A000D));
          return v->value;
        }
        if (IDispatch* d = Control(e.name, false)) return Variant::Dispatch(d);
        if (const Variant* c = LibraryName(e.name)) return *c;
        if (IDispatch* d = Control(e.name, true)) return Variant::Dispatch(d);
        bool found = false;
        // Every built-in needs an argument, so a bare Len reports the wrong number of arguments
        // rather than an undefined variable.
        Variant r = Builtin(e.name, {}, &found);
        if (found) return r;
        Fail("Variable not defined: " + e.name, Hr(0x800A01F4));
      }
      case Expr::Member: {
        // The Variant stays in scope through the call and holds the object, which Object returns
        // only as a plain pointer.
        const Variant obj = Eval(*e.a);
        // The syntax does not show whether obj.Name is a property or a method without arguments,
        // so both flags are passed and the object decides.
        return Invoke(Object(obj, e.name), e.name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}).value;
      }
      case Expr::Call: {
        // A member with arguments is one call with the arguments attached, not a read of the
        // member followed by an index.
        if (e.a->kind == Expr::Member) {
          const Variant obj = Eval(*e.a->a);
          return Invoke(Object(obj, e.a->name), e.a->name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, Arguments(e.args))
              .value;
        }
        if (e.a->kind == Expr::Name) {
          // Arrays are looked up before the built-ins, so an array named Left hides the function
          // of that name.
          if (Var* v = Find(e.a->name); v && v->array) {
            if (e.args.size() != 1) Fail("Wrong number of dimensions: " + e.a->name, Hr(0x800A0009));
            return Element(*v, e.args[0]);
          }
          bool found = false;
          Variant r = Builtin(e.a->name, e.args, &found);
          if (found) return r;
          Fail("Sub or Function not defined: " + e.a->name, Hr(0x800A0023));
        }
        Fail("Syntax error: call of an expression");
      }
      case Expr::Unary: {
        const Variant v = Eval(*e.a);
        // Booleans are negated logically, other values bit by bit as Longs: Not 5 is -6.
        if (e.op == Op::Not) {
          if (v.vt == VT_BOOL) return Variant::Bool(v.boolVal == 0);
          return Variant::I4(~ToI4Checked(v));
        }
        // The result is fitted again: the literal 32768 is a Long, and -32768 comes back as an
        // Integer. Booleans go to Double instead.
        if (IsIntegral(v.vt) && v.vt != VT_BOOL) return IntegerResult(-Num(v));
        return Variant::R8(-Num(v));
      }
      case Expr::Chain: {
        // Folds the operands from left to right. All of them are evaluated: And and Or do not stop
        // early, so a test on the left does not shield a call on the right.
        Variant value = Eval(*e.args[0]);
        for (std::size_t i = 1; i < e.args.size(); ++i) {
          const Op op = e.args[i]->join;
          if (op == Op::Cat) {
            Append(value, Eval(*e.args[i]));  // a long "&" chain grows one text
            continue;
          }
          value = BinaryOp(op, value, Eval(*e.args[i]));
        }
        return value;
      }
    }
    return Variant();
  }

  IDispatch* Object(const Variant& v, const std::string& member) {
    // Follows a reference first, then insists on an object that is not null; a number, a text or
    // Nothing is error 424. The pointer is borrowed, so the caller must keep v alive while using
    // it.
    const Variant d = Deref(v);
    if (d.vt != VT_DISPATCH || !d.pdispVal) Fail("Object required (" + member + ")", Hr(0x800A01A8));
    return d.pdispVal.get();
  }

  static void CheckLength(std::size_t chars) {
    // Called with the combined length before the texts are joined, so an oversized text is refused
    // before memory is taken for it.
    if (chars > kMaxTextLength)
      Fail("Out of memory: a text longer than " + std::to_string(kMaxTextLength) + " characters", kErrOutOfMemory);
  }
  static Variant Joined(const Bstr& l, const Bstr& r) {
    CheckLength(l.size() + r.size());
    return Variant::Str16(l + r);
  }
  // value & r, in place.
  static void Append(Variant& value, const Variant& r) {
    // The left side becomes text once; later pieces of the chain find it already converted and
    // only append.
    if (value.vt != VT_BSTR) value = Convert(value, VT_BSTR);
    if (r.vt == VT_BSTR) {
      CheckLength(value.bstrVal.size() + r.bstrVal.size());
      value.bstrVal += r.bstrVal;
      return;
    }
    const Variant text = Convert(r, VT_BSTR);
    CheckLength(value.bstrVal.size() + text.bstrVal.size());
    value.bstrVal += text.bstrVal;
  }

  Variant BinaryOp(Op op, const Variant& l, const Variant& r) {
    if (op == Op::Cat) {
      Variant out = l;
      Append(out, r);
      return out;
    }
    // Plus joins only when both sides are texts. With one number it adds, so "1" + 2 is the Double
    // 3.
    if (op == Op::Add && l.vt == VT_BSTR && r.vt == VT_BSTR) return Joined(l.bstrVal, r.bstrVal);
    switch (op) {
      case Op::Eq:
      case Op::Ne:
      case Op::Lt:
      case Op::Gt:
      case Op::Le:
      case Op::Ge: {
        int c;
        // Two texts compare by character code with case counting, so "9" < "10" is False. As soon
        // as one side is not a text both become numbers, and 9 < "10" is True.
        if (l.vt == VT_BSTR && r.vt == VT_BSTR) {
          c = l.bstrVal < r.bstrVal ? -1 : l.bstrVal == r.bstrVal ? 0 : 1;
        } else {
          const double a = Num(l), b = Num(r);
          c = a < b ? -1 : a == b ? 0 : 1;
        }
        const bool res = op == Op::Eq   ? c == 0
                         : op == Op::Ne ? c != 0
                         : op == Op::Lt ? c < 0
                         : op == Op::Gt ? c > 0
                         : op == Op::Le ? c <= 0
                                        : c >= 0;
        return Variant::Bool(res);
      }
      case Op::And:
      case Op::Or:
      case Op::Xor: {
        // Two Booleans give a Boolean. A mix or two numbers is combined bit by bit as Longs: 6 And
        // 3 is 2.
        if (l.vt == VT_BOOL && r.vt == VT_BOOL) {
          const bool a = l.boolVal != 0, b = r.boolVal != 0;
          return Variant::Bool(op == Op::And ? a && b : op == Op::Or ? a || b : a != b);
        }
        const std::int32_t a = ToI4Checked(l), b = ToI4Checked(r);
        return Variant::I4(op == Op::And ? a & b : op == Op::Or ? a | b : a ^ b);
      }
      default: break;
    }
    const double a = Num(l), b = Num(r);
    // Two integral operands give an integral result as long as it fits; one Double or text among
    // them makes the result a Double.
    const bool integral = IsIntegral(l.vt) && IsIntegral(r.vt);
    switch (op) {
      case Op::Add: return integral ? IntegerResult(a + b) : Variant::R8(a + b);
      case Op::Sub: return integral ? IntegerResult(a - b) : Variant::R8(a - b);
      case Op::Mul: return integral ? IntegerResult(a * b) : Variant::R8(a * b);
      case Op::Div:
        // / gives a Double even for whole numbers. The zero test turns what would be an infinity
        // into error 11.
        if (b == 0) Fail("Division by zero", Hr(0x800A000B));
        return Variant::R8(a / b);
      case Op::Pow: return Variant::R8(std::pow(a, b));
      default: break;
    }
    const double ia = std::nearbyint(a), ib = std::nearbyint(b);
    if (ib == 0) Fail("Division by zero", Hr(0x800A000B));
    if (op == Op::IntDiv) return IntegerResult(std::trunc(ia / ib));
    return IntegerResult(std::fmod(ia, ib));  // Mod
  }

  // ---- statements
  void Store(Var& v, Variant value, bool isSet, const std::string& name) {
    if (v.constant) Fail("Assignment to constant not permitted: " + name, kErrInvalidCall);
    // A reference is resolved before storing, so the variable holds a value and not a pointer into
    // another variable.
    Variant d = (value.vt & VT_BYREF) ? Deref(value) : std::move(value);
    if (d.vt == VT_DISPATCH && !isSet) {
      // A plain assignment of an object takes its default value; none here.
      Fail("Object variables need Set: " + name, Hr(0x800A005B));
    }
    // A typed variable converts what it receives and fails when it does not fit: 40000 into an
    // Integer is error 6. The old value is kept in that case.
    v.value = v.vt == VT_VARIANT ? std::move(d) : Convert(d, v.vt);
  }

  void Assign(const Stmt& s) {
    // The right side is evaluated before the target is looked up, so a failing expression does not
    // leave a new, empty variable behind.
    Variant value = Eval(*s.rhs);
    const Expr& l = *s.lhs;
    if (l.kind == Expr::Name) {
      Var* v = Find(l.name);
      // An undeclared name becomes a Variant on its first assignment; no Dim is required.
      if (!v) v = &vars[Lower(l.name)];
      if (v->array) Fail("Type mismatch: assignment to array " + l.name, Hr(0x800A000D));
      Store(*v, std::move(value), s.isSet, l.name);
      return;
    }
    if (l.kind == Expr::Member) {
      const Variant obj = Eval(*l.a);
      // Set passes the object itself as a property reference, while a plain assignment puts a
      // value.
      Invoke(Object(obj, l.name), l.name, s.isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, {value});
      return;
    }
    if (l.kind == Expr::Call && l.a->kind == Expr::Member) {
      const Variant obj = Eval(*l.a->a);
      std::vector<Variant> args = Arguments(l.args);
      // For a property with arguments the new value goes last: obj.Item(2) = 5 is sent as the
      // arguments 2 and 5.
      args.push_back(value);
      Invoke(Object(obj, l.a->name), l.a->name, DISPATCH_PROPERTYPUT, std::move(args));
      return;
    }
    if (l.kind == Expr::Call && l.a->kind == Expr::Name) {
      Var* v = Find(l.a->name);
      if (!v || !v->array || l.args.size() != 1) Fail("Syntax error: bad assignment target", 0);
      Variant& slot = Element(*v, l.args[0]);
      const Variant d = Deref(value);
      slot = v->vt == VT_VARIANT ? d : Convert(d, v->vt);
      return;
    }
    Fail("Syntax error: bad assignment target");
  }

  void CallStatement(const Expr& e) {
    const Expr* target = &e;
    // Static, so that args has a valid empty list to point to when the statement has no argument
    // list.
    static const std::vector<ExprPtr> kNone;
    const std::vector<ExprPtr>* args = &kNone;
    if (e.kind == Expr::Call) {
      target = e.a.get();
      args = &e.args;
    }
    if (target->kind == Expr::Member) {
      // Debug is no object. The pair of names is recognised before the target is evaluated, as
      // Eval would otherwise report Debug as undefined. Arguments are joined by one blank and each
      // call ends the line: Debug.Print "a", 5 adds "a 5".
      if (target->a->kind == Expr::Name && Lower(target->a->name) == "debug" && Lower(target->name) == "print") {
        std::string text;
        for (std::size_t i = 0; i < args->size(); ++i) text += (i ? " " : "") + ToText(Eval(*(*args)[i]));
        output += text + "\n";
        return;
      }
      const Variant obj = Eval(*target->a);
      // As a statement only a method call makes sense, so the property flag that Eval adds is left
      // out.
      Invoke(Object(obj, target->name), target->name, DISPATCH_METHOD, Arguments(*args));
      return;
    }
    if (target->kind == Expr::Name) {
      bool found = false;
      // A built-in used as a statement still runs and checks its arguments; its result is dropped.
      Builtin(target->name, *args, &found);
      if (found) return;
      Fail("Sub or Function not defined: " + target->name, Hr(0x800A0023));
    }
    Fail("Syntax error: not a statement");
  }

  void CheckTime() {
    // Reads the clock once in 256 statements to keep it cheap, so a script can overrun its limit
    // by up to that many statements, or by one long call into a control.
    if (timeLimit <= 0 || ++sinceCheck < 256) return;
    sinceCheck = 0;
    if (std::chrono::steady_clock::now() < deadline) return;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", timeLimit);
    Fail(std::string("Interrupted: the script ran longer than its time limit of ") + buf + " s", kErrInterrupted);
  }

  void Dim(const DimVar& d) {
    Var v;
    v.vt = VarTypeOfVb(d.type);
    // Running a Dim again replaces the variable, so its old elements are taken off the total. Dim
    // a(4194303) uses the whole allowance and may still run a second time.
    const Var* old = Find(d.name);
    const std::size_t oldItems = old ? old->items.size() : 0;
    if (d.upper >= 0) {
      const std::size_t n = static_cast<std::size_t>(d.upper) + 1;
      if (arrayElements - oldItems + n > kMaxArrayElements)
        Fail("Out of memory: arrays of more than " + std::to_string(kMaxArrayElements) + " elements in all",
             kErrOutOfMemory);
      v.array = true;
      Variant init;
      // Converting an Empty value gives the type's start value, such as 0 for a number or an empty
      // text.
      if (v.vt != VT_VARIANT && v.vt != VT_DISPATCH) init = Convert(Variant(), v.vt);
      v.items.assign(n, init);
    } else if (v.vt == VT_DISPATCH) {
      // An object variable starts as Nothing, not Empty.
      v.value.vt = VT_DISPATCH;
    } else if (v.vt != VT_VARIANT) {
      v.value = Convert(Variant(), v.vt);
    }
    arrayElements = arrayElements - oldItems + v.items.size();
    vars[Lower(d.name)] = std::move(v);
  }

  void For(const Stmt& s) {
    Var* v = Find(s.name);
    if (!v) v = &vars[Lower(s.name)];
    // The limit and the step are evaluated once, before the counter gets its first value; changing
    // them in the body does not alter the loop.
    const Variant to = Eval(*s.to);
    const Variant step = s.step ? Eval(*s.step) : Variant::I2(1);
    const double stepValue = Num(step);
    const double toValue = Num(to);
    // A step of 0 or not a number would leave the loop without an end or a direction.
    if (stepValue == 0 || std::isnan(stepValue)) Fail("Invalid procedure call: For with Step 0", kErrInvalidCall);
    if (std::isnan(toValue)) Fail("Invalid procedure call: For to a value that is not a number", kErrInvalidCall);
    Store(*v, Eval(*s.from), false, s.name);
    for (;;) {
      v = Find(s.name);
      const double i = Num(v->value);
      // Tested before each pass, so For i = 5 To 1 runs no pass at all. After For i = 1 To 3 the
      // counter is 4.
      if (stepValue > 0 ? i > toValue : i < toValue) break;
      if (s.body.empty()) {
        line = s.line;
        CheckTime();  // the statements of a body check the time
      }
      Execute(s.body);
      v = Find(s.name);
      // A copy, because Store overwrites the counter and the check below compares the two.
      const Variant before = v->value;
      Store(*v, BinaryOp(Op::Add, v->value, step), false, s.name);
      // A step too small for the counter (1E-300 on 1, 0.5 on an Integer)
      // would never end the loop.
      if (Num(v->value) == Num(before)) {
        line = s.line;
        Fail("Invalid procedure call: the Step does not change the counter " + s.name, kErrInvalidCall);
      }
    }
  }

  void Execute(const Block& block) {
    for (const auto& s : block) {
      // Set before the statement runs, so that an error, or another thread asking for the current
      // line, gets this line.
      line = s->line;
      CheckTime();
      switch (s->kind) {
        case Stmt::Nop: break;
        case Stmt::Dim:
          for (const auto& d : s->vars) Dim(d);
          break;
        case Stmt::Const: {
          // Goes around Store, which would refuse the constant when the statement runs again in a
          // loop or a second Run.
          Var v;
          v.value = Eval(*s->rhs);
          v.constant = true;
          vars[Lower(s->name)] = std::move(v);
          break;
        }
        case Stmt::Assign: Assign(*s); break;
        case Stmt::Call: CallStatement(*s->lhs); break;
        case Stmt::Print: break;
        case Stmt::For: For(*s); break;
        case Stmt::If:
          // The first branch whose condition holds runs and the rest are skipped. The line is set
          // again for each condition, so an error in an ElseIf condition is reported at the If.
          for (const auto& [cond, body] : s->branches) {
            line = s->line;
            if (!cond || ToBool(Eval(*cond))) {
              Execute(body);
              break;
            }
          }
          break;
      }
    }
  }
};

// ---------------------------------------------------------------- statements from lines
namespace {

// Builds the statement tree from the logical lines. ParseUntil and Statement call each other, one
// level for each nested block, and share the position pos_. Control declarations found in comments
// are written to the runner's map on the way.
class BlockParser {
 public:
  BlockParser(const std::vector<Line>& lines, std::map<std::string, std::string>& declared)
      : lines_(lines), declared_(declared) {}

  // Without end words the reading goes on to the last line.
  Block Parse() { return ParseUntil({}, nullptr); }

  // The line being parsed, public so that Run can read it after a failure.
  int current_ = 0;

 private:
  // Counts nested blocks (For, If, and Ifs chained on one line).
  struct Nest {
    // Bounds the recursion here and, since the tree has the same shape, also that of Execute.
    explicit Nest(BlockParser& p) : p_(p) {
      if (++p_.nesting_ > kMaxNesting)
        Fail("Out of stack space: blocks nested deeper than " + std::to_string(kMaxNesting), kErrOutOfStack);
    }
    ~Nest() { --p_.nesting_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
    BlockParser& p_;
  };

  static std::vector<Token> TokensOf(const Line& ln) {
    if (ln.text.size() > kMaxLineLength)
      Fail("Syntax error: a line longer than " + std::to_string(kMaxLineLength) + " characters");
    return Tokenize(ln.text);
  }

  // Parses statements until a line starting with one of `ends`; that line's
  // index is left in pos_ and its words in *which.
  Block ParseUntil(const std::vector<std::string>& ends, std::string* which) {
    Block out;
    while (pos_ < lines_.size()) {
      const Line& ln = lines_[pos_];
      current_ = ln.number;
      const std::vector<Token> tokens = TokensOf(ln);
      // Works on the raw text because the tokenizer has already dropped the comment that holds a
      // declaration.
      Declaration(ln.text);
      if (tokens.size() == 1) {
        ++pos_;
        continue;
      }
      const auto word = [&](std::size_t i) {
        return tokens[i].kind == Token::Ident ? Lower(ln.text.substr(tokens[i].at, tokens[i].len)) : std::string();
      };
      const std::string first = word(0);
      const std::string second = tokens.size() > 1 ? word(1) : std::string();
      // "End If" is matched as two words, while "Next i" or an ElseIf with a condition is matched
      // by its first word alone.
      const std::string head = second.empty() ? first : first + " " + second;
      for (const auto& e : ends) {
        if (head == e || first == e || (e == "end if" && (head == "endif" || first == "endif"))) {
          // For the spelling EndIf this gives "endif"; the If code tests only for "elseif" and
          // "else", so both spellings close the block.
          if (which) *which = (head == e) ? e : first;
          return out;
        }
      }
      Parser p(ln.text, tokens);
      out.push_back(Statement(p));
      // A block statement leaves pos_ on its closing line, so this one step moves past simple
      // statements and whole blocks alike.
      ++pos_;
    }
    if (!ends.empty()) {
      // The block ran off the end of the script, so the error is reported at the last line.
      current_ = lines_.empty() ? 0 : lines_.back().number;
      Fail("Syntax error: missing " + ends.back());
    }
    return out;
  }

  // "'<Name> (<Class>) ...": a control of the form.
  void Declaration(const std::string& text) {
    // Reads a comment such as 'Image1 (YImageBW8), which maps image1 to the stem YBW8Image. A
    // comment of another shape is ignored without an error, and a later declaration of the same
    // name replaces the earlier one. The control is made only when the script first uses the name.
    std::size_t i = 0;
    auto spaces = [&] {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    };
    auto word = [&] {
      const std::size_t start = i;
      if (i < text.size() && (std::isalpha(static_cast<unsigned char>(text[i])) || text[i] == '_'))
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
      return text.substr(start, i - start);
    };
    spaces();
    if (i >= text.size() || text[i] != '\'') return;
    ++i;
    spaces();
    const std::string name = word();
    spaces();
    if (name.empty() || i >= text.size() || text[i] != '(') return;
    ++i;
    spaces();
    const std::string cls = word();
    spaces();
    if (cls.empty() || i >= text.size() || text[i] != ')') return;
    declared_[Lower(name)] = StemOfClass(cls);
  }

  // One statement from the parser's position; a block statement also reads
  // the lines of its body (pos_ is left on its last line).
  std::unique_ptr<Stmt> Statement(Parser& p) {
    auto s = std::make_unique<Stmt>();
    s->line = current_;
    // Modifiers and lines without effect.
    if (p.IsWord("Option") || p.IsWord("Attribute")) return s;
    if (p.IsWord("Private") || p.IsWord("Public") || p.IsWord("Global") || p.IsWord("Static")) {
      // Procedure headings and their End lines become empty statements, so the lines of a Sub run
      // in place as part of the program.
      if (p.IsWord("Sub", 1) || p.IsWord("Function", 1)) return s;
      p.Ident();
      // Public Const is left for the Const branch below; after the modifier other names are
      // declarations, as if Dim stood there.
      if (!p.IsWord("Const")) s->kind = Stmt::Dim;  // Public x As Long
    }
    if (p.IsWord("Sub") || p.IsWord("Function") || (p.IsWord("End") && (p.IsWord("Sub", 1) || p.IsWord("Function", 1))))
      return s;
    if (p.AcceptWord("Dim") || s->kind == Stmt::Dim) {
      s->kind = Stmt::Dim;
      do {
        DimVar v;
        v.name = p.Ident();
        if (p.Accept("(")) {
          const Token& t = p.Peek();
          if (t.kind != Token::Number) Fail("Syntax error: array bound must be a number");
          // The bound is fixed at parse time from the number itself. A literal can be negative
          // only in hexadecimal: &HFFFF is -1 and is refused.
          const double upper = std::nearbyint(t.number);
          if (upper < 0) Fail("Subscript out of range", Hr(0x800A0009));
          // Written as a negated test so that a value that compares with nothing fails too. It
          // protects the cast to int; the element limit is applied later by Impl::Dim.
          if (!(upper <= 2147483647.0)) Fail("Overflow", kErrOverflow);
          v.upper = static_cast<int>(upper);
          p.Expression();
          p.Expect(")");
        }
        if (p.AcceptWord("As")) {
          p.AcceptWord("New");
          // Of a dotted type name only the last part is kept.
          v.type = p.Ident();
          while (p.Accept(".")) v.type = p.Ident();
        }
        s->vars.push_back(v);
      } while (p.Accept(","));
      p.ExpectEnd();
      return s;
    }
    if (p.AcceptWord("Const")) {
      s->kind = Stmt::Const;
      s->name = p.Ident();
      // The type of a constant is read but not used; the value keeps the type of its expression.
      if (p.AcceptWord("As")) p.Ident();
      p.Expect("=");
      s->rhs = p.Expression();
      p.ExpectEnd();
      return s;
    }
    if (p.AcceptWord("For")) {
      s->kind = Stmt::For;
      s->name = p.Ident();
      p.Expect("=");
      s->from = p.Expression();
      p.ExpectWord("To");
      s->to = p.Expression();
      if (p.AcceptWord("Step")) s->step = p.Expression();
      p.ExpectEnd();
      Nest nest(*this);
      // Steps off the For line first, because ParseUntil reads from pos_ and would otherwise parse
      // the same For again.
      ++pos_;
      const int forLine = current_;
      s->body = ParseUntil({"next"}, nullptr);
      // "Next" or "Next i"
      const std::vector<Token> next = TokensOf(lines_[pos_]);
      // The closing line is parsed once more to check the optional name after Next. Each loop
      // needs its own Next, and a name other than the counter's is an error.
      Parser np(lines_[pos_].text, next);
      np.ExpectWord("Next");
      if (!np.AtEnd() && Lower(np.Ident()) != Lower(s->name)) {
        current_ = lines_[pos_].number;
        Fail("Syntax error: Next without matching For");
      }
      s->line = forLine;
      return s;
    }
    if (p.AcceptWord("If")) {
      s->kind = Stmt::If;
      auto cond = p.Expression();
      p.ExpectWord("Then");
      Nest nest(*this);
      if (!p.AtEnd()) {
        // One-line If: the rest of the line is one statement.
        Block body;
        // Goes on with the same parser on the same line, so If a Then If b Then ... nests; the
        // guard above counts those levels too.
        body.push_back(Statement(p));
        s->branches.emplace_back(std::move(cond), std::move(body));
        return s;
      }
      ++pos_;
      const int ifLine = current_;
      for (;;) {
        std::string which;
        // Each turn reads the block that belongs to the condition held in cond, then looks at the
        // word that ended it. ElseIf supplies a new condition and goes round again; Else and End
        // If leave the loop.
        Block body = ParseUntil({"elseif", "else", "end if"}, &which);
        s->branches.emplace_back(std::move(cond), std::move(body));
        const std::vector<Token> t = TokensOf(lines_[pos_]);
        Parser bp(lines_[pos_].text, t);
        if (which == "elseif") {
          bp.Ident();
          cond = bp.Expression();
          bp.ExpectWord("Then");
          bp.ExpectEnd();
          ++pos_;
          continue;
        }
        if (which == "else") {
          ++pos_;
          Block elseBody = ParseUntil({"end if"}, &which);
          // A null condition marks the Else block, which Execute takes when it gets that far.
          s->branches.emplace_back(nullptr, std::move(elseBody));
        }
        break;
      }
      s->line = ifLine;
      return s;
    }
    const bool isSet = p.AcceptWord("Set");
    const bool isCall = !isSet && p.AcceptWord("Call");
    p.AcceptWord("Let");
    // Read as a postfix chain and not as an expression, because Expression would take the = of x =
    // 5 as a comparison.
    ExprPtr target = p.Postfix();
    if (!isCall && p.Accept("=")) {
      s->kind = Stmt::Assign;
      s->isSet = isSet;
      s->lhs = std::move(target);
      s->rhs = p.Expression();
      p.ExpectEnd();
      return s;
    }
    if (isSet) Fail("Syntax error: expected '='");
    s->kind = Stmt::Call;
    if (!p.AtEnd()) {
      // Arguments without parentheses: the target is called with them.
      auto call = Make(Expr::Call);
      // In obj.Move (a), b the chain has already taken (a) as a complete argument list. It is
      // taken apart again: the call is rebuilt on the same target with a first, and b is added
      // after the comma.
      if (target->kind == Expr::Call) {
        // obj.Method (a), b: the first parenthesised argument.
        auto first = std::move(target->args);
        if (first.size() != 1) Fail("Syntax error: bad argument list");
        SetChild(*call, std::move(target->a));
        AddArg(*call, std::move(first[0]));
        if (!p.Accept(",")) Fail("Syntax error: expected ','");
      } else {
        SetChild(*call, std::move(target));
      }
      do AddArg(*call, p.Expression());
      while (p.Accept(","));
      target = std::move(call);
    }
    p.ExpectEnd();
    s->lhs = std::move(target);
    return s;
  }

  const std::vector<Line>& lines_;
  std::map<std::string, std::string>& declared_;
  std::size_t pos_ = 0;
  int nesting_ = 0;
};

// Joins continued lines into logical ones. number counts physical lines and start remembers where
// the current logical line began, so error lines match the source as written.
std::vector<Line> SplitLines(const std::string& source) {
  std::vector<Line> lines;
  std::size_t at = 0;
  std::string pending;
  int number = 0, start = 0;
  while (at < source.size()) {
    std::size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    std::string_view raw(source.data() + at, end - at);
    at = end + 1;
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    if (pending.empty()) start = number;
    // A line ending in " _" continues on the next.
    if (raw.size() >= 2 && raw.substr(raw.size() - 2) == " _") {
      // Drops the underscore but keeps the blank before it, so words on either side of the break
      // stay apart.
      pending.append(raw.substr(0, raw.size() - 1));
      if (pending.size() <= kMaxLineLength) continue;
      raw = {};  // far too long already: the parser refuses it
    }
    if (pending.empty()) {
      lines.push_back({start, std::string(raw)});
    } else {
      pending.append(raw);
      lines.push_back({start, std::move(pending)});
      pending.clear();
    }
  }
  // The source ended on a continued line; what was gathered is still parsed.
  if (!pending.empty()) lines.push_back({start, pending});
  return lines;
}

}  // namespace

Runner::Runner() : impl_(std::make_unique<Impl>()) {}
Runner::~Runner() = default;

// Affects controls made from now on; those already made stay as they are.
void Runner::SetFactory(Factory f) { impl_->factory = std::move(f); }

void Runner::SetTypeLibrary(ComPtr<ITypeLib> lib) {
  impl_->typeLib = std::move(lib);
  // The cached names must go too: ReadLibrary keeps the first value of a name, so old constants
  // would hide those of the new library.
  impl_->libraryRead = false;
  impl_->libraryNames.clear();
}

// Takes effect at the next Run, which works out the deadline; zero or less means no limit.
void Runner::SetTimeLimit(double seconds) { impl_->timeLimit = seconds; }

bool Runner::Run(const std::string& source, RunError* error) {
  Impl& im = *impl_;
  // The cap of 1e9 seconds keeps the conversion to clock ticks from overflowing: in nanoseconds
  // that is 1e18, within a signed 64-bit count.
  if (im.timeLimit > 0)
    im.deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                         std::chrono::duration<double>(std::min(im.timeLimit, 1e9)));
  im.sinceCheck = 255;  // the first statement checks the clock
  int parsed = 0;
  bool parsing = true;
  const auto fail = [&](const std::string& message, HRESULT code) {
    // While parsing, the line comes from the parser, afterwards from the statement last started. A
    // null error pointer just drops the details.
    if (error) *error = RunError{parsing ? parsed : im.line.load(), message, code};
    return false;
  };
  try {
    Block program;
    {
      // The lines and the parser live only in this block. The tree owns its names and literals and
      // needs neither while it runs.
      const std::vector<Line> lines = SplitLines(source);
      BlockParser parser(lines, im.declared);
      try {
        program = parser.Parse();
      } catch (...) {
        // The position must be copied here, as the parser is destroyed before the outer handlers
        // run.
        parsed = parser.current_;
        throw;
      }
    }
    parsing = false;
    im.Execute(program);
  } catch (const Failure& f) {
    return fail(f.message, f.code);
  } catch (const ComError& e) {
    return fail(e.what(), e.scode());
  } catch (const std::bad_alloc&) {
    // This and the next handler stand before the one for std::exception, which would report them
    // as internal errors. An oversized request to a standard container may throw either of the
    // two.
    return fail("Out of memory", kErrOutOfMemory);
  } catch (const std::length_error&) {
    return fail("Out of memory", kErrOutOfMemory);
  } catch (const std::exception& e) {
    return fail(std::string("Internal error: ") + e.what(), E_FAIL);
  }
  return true;
}

// Returns a copy whose entries hold their own references, so the controls outlive a later change
// to the runner's list.
std::vector<std::pair<std::string, ComPtr<IDispatch>>> Runner::Controls() const { return impl_->controls; }

Variant Runner::Value(const std::string& name) const {
  auto it = impl_->vars.find(Lower(name));
  // An unknown name gives an Empty value, and so does an array, whose contents are in items.
  return it == impl_->vars.end() ? Variant() : it->second.value;
}

// A reference to the live text, which grows with later runs; copy it to keep a state.
const std::string& Runner::Output() const { return impl_->output; }

// Relaxed order is enough because the number stands alone: a reader on another thread draws no
// conclusion from it about other data.
int Runner::CurrentLine() const { return impl_->line.load(std::memory_order_relaxed); }

}  // namespace lumarix::vb
