#include "VbRunner.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace lumarix::vb {

using namespace lumarix::com;

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The module's class stems, for form controls named stem + number.
const char* const kStems[] = {
    "YBW1Image", "YBW8Image", "YBW16Image", "YBW32Image", "YC24Image", "YC32Image", "YComplex64Image", "YBW1ROI",
    "YBW8ROI", "YBW16ROI", "YBW32ROI", "YC24ROI", "YC32ROI", "YComplex64ROI", "YBW1Vector", "YBW8Vector",
    "YBW16Vector", "YBW32Vector", "YC24Vector", "YC32Vector", "YComplex64Vecor", "YINT8Vector", "YPathVector",
    "YINT32Vector", "YBW8HistogramVector", "YBW8PathVector", "YC24PathVector", "YPeaksVector",
    "YMatchPositionVector", "YKernel", "YColorLookup", "YBW8BW8Lookup", "YBW8C24Lookup", "YC24BW8Lookup",
    "YC24C24Lookup", "YCodedImage", "YMatch", "YMeasure", "YPointMeasure", "YLineMeasure", "YCircleMeasure", "YOCR",
    "OrvaMain", "YOCV", "YOCVChar", "YOCVText", "YMovingAverage", "YMatrixCode", "YImageSequence", "YFind"};

const char* KnownStem(const std::string& s) {
  for (const char* k : kStems)
    if (Lower(k) == Lower(s)) return k;
  return nullptr;
}

// ---------------------------------------------------------------- tokens
struct Token {
  enum Kind { End, Ident, Number, String, Op } kind = End;
  std::string text;  // identifier, operator, string contents
  Variant value;     // numbers
};

struct Failure {
  std::string message;
  HRESULT code = 0;
};
[[noreturn]] void Fail(const std::string& m, HRESULT code = 0) { throw Failure{m, code}; }

std::vector<Token> Tokenize(const std::string& line) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '\'') break;  // comment
    Token t;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      std::size_t j = i;
      while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '_')) ++j;
      t.kind = Token::Ident;
      t.text = line.substr(i, j - i);
      // Type suffixes of variables (x%, y$) belong to the name.
      if (j < line.size() && std::string("%&!#$").find(line[j]) != std::string::npos &&
          (j + 1 == line.size() || !std::isalnum(static_cast<unsigned char>(line[j + 1]))))
        ++j;
      if (Lower(t.text) == "rem") break;
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1])))) {
      std::size_t j = i;
      bool real = false;
      while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == '.')) {
        real |= line[j] == '.';
        ++j;
      }
      if (j < line.size() && (line[j] == 'E' || line[j] == 'e') && j + 1 < line.size() &&
          (std::isdigit(static_cast<unsigned char>(line[j + 1])) || line[j + 1] == '-' || line[j + 1] == '+')) {
        real = true;
        j += 2;
        while (j < line.size() && std::isdigit(static_cast<unsigned char>(line[j]))) ++j;
      }
      const std::string num = line.substr(i, j - i);
      char suffix = j < line.size() ? line[j] : 0;
      if (suffix && std::string("%&!#@").find(suffix) != std::string::npos) ++j;
      const double d = std::strtod(num.c_str(), nullptr);
      t.kind = Token::Number;
      if (suffix == '!') t.value = Variant::R4(static_cast<float>(d));
      else if (real || suffix == '#') t.value = Variant::R8(d);
      else if (suffix != '&' && d <= 32767) t.value = Variant::I2(static_cast<std::int16_t>(d));
      else if (d <= 2147483647.0) t.value = Variant::I4(static_cast<std::int32_t>(d));
      else t.value = Variant::R8(d);
      i = j;
    } else if (c == '&' && i + 1 < line.size() && (line[i + 1] == 'H' || line[i + 1] == 'h')) {
      std::size_t j = i + 2;
      while (j < line.size() && std::isxdigit(static_cast<unsigned char>(line[j]))) ++j;
      if (j == i + 2) Fail("Syntax error: bad hexadecimal number");
      const unsigned long long v = std::strtoull(line.substr(i + 2, j - i - 2).c_str(), nullptr, 16);
      if (v > 0xFFFFFFFFull) Fail("Overflow", DISP_E_OVERFLOW);
      if (j < line.size() && line[j] == '&') ++j;
      t.kind = Token::Number;
      t.value = v <= 0xFFFF && !(j > 0 && line[j - 1] == '&') ? Variant::I2(static_cast<std::int16_t>(v))
                                                                 : Variant::I4(static_cast<std::int32_t>(v));
      i = j;
    } else if (c == '"') {
      std::size_t j = i + 1;
      std::string s;
      for (;;) {
        if (j >= line.size()) Fail("Syntax error: unterminated string");
        if (line[j] == '"') {
          if (j + 1 < line.size() && line[j + 1] == '"') {
            s += '"';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        s += line[j++];
      }
      t.kind = Token::String;
      t.text = s;
      i = j;
    } else {
      static const char* const kOps[] = {"<=", ">=", "<>", "=", "<", ">", "+", "-", "*", "/", "\\", "^",
                                         "&", "(", ")", ",", ".", ":"};
      bool found = false;
      for (const char* op : kOps) {
        const std::size_t n = std::strlen(op);
        if (line.compare(i, n, op) == 0) {
          t.kind = Token::Op;
          t.text = op;
          i += n;
          found = true;
          break;
        }
      }
      if (!found) Fail(std::string("Syntax error: unexpected character '") + c + "'");
    }
    out.push_back(std::move(t));
  }
  out.push_back(Token{});
  return out;
}

// ---------------------------------------------------------------- syntax tree
struct Expr {
  enum Kind { Literal, Name, Member, Call, Unary, Binary } kind;
  Variant value;
  std::string name;  // Name, Member, operators
  std::unique_ptr<Expr> a, b;
  std::vector<std::unique_ptr<Expr>> args;
};
using ExprPtr = std::unique_ptr<Expr>;

ExprPtr Make(Expr::Kind k) {
  auto e = std::make_unique<Expr>();
  e->kind = k;
  return e;
}

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

struct DimVar {
  std::string name;
  int upper = -1;  // arrays: the upper bound
  std::string type;
};

struct Stmt {
  enum Kind { Nop, Dim, Const, Assign, Call, For, If, Print } kind = Nop;
  int line = 0;
  std::vector<DimVar> vars;
  std::string name;
  ExprPtr lhs, rhs, from, to, step;
  bool isSet = false;
  Block body;
  std::vector<std::pair<ExprPtr, Block>> branches;  // If: condition, block; a null condition is Else
};

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  bool AtEnd() const { return t_[p_].kind == Token::End; }
  const Token& Peek(std::size_t ahead = 0) const { return t_[std::min(p_ + ahead, t_.size() - 1)]; }
  bool IsWord(const char* w, std::size_t ahead = 0) const {
    return Peek(ahead).kind == Token::Ident && Lower(Peek(ahead).text) == Lower(w);
  }
  bool IsOp(const char* op) const { return Peek().kind == Token::Op && Peek().text == op; }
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
    return t_[p_++].text;
  }
  void ExpectEnd() {
    if (!AtEnd()) Fail("Syntax error: unexpected '" + Peek().text + "'");
  }

  ExprPtr Expression() { return Xor(); }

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
    for (;;) {
      if (Accept(".")) {
        auto m = Make(Expr::Member);
        m->name = Ident();
        m->a = std::move(e);
        e = std::move(m);
      } else if (IsOp("(") && e->kind != Expr::Call) {
        ++p_;
        auto c = Make(Expr::Call);
        c->a = std::move(e);
        if (!Accept(")")) {
          do c->args.push_back(Expression());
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
  ExprPtr BinaryOf(const std::string& op, ExprPtr l, ExprPtr r) {
    auto e = Make(Expr::Binary);
    e->name = op;
    e->a = std::move(l);
    e->b = std::move(r);
    return e;
  }
  ExprPtr Xor() {
    auto l = Or();
    while (AcceptWord("Xor")) l = BinaryOf("xor", std::move(l), Or());
    return l;
  }
  ExprPtr Or() {
    auto l = And();
    while (AcceptWord("Or")) l = BinaryOf("or", std::move(l), And());
    return l;
  }
  ExprPtr And() {
    auto l = Not();
    while (AcceptWord("And")) l = BinaryOf("and", std::move(l), Not());
    return l;
  }
  ExprPtr Not() {
    if (AcceptWord("Not")) {
      auto e = Make(Expr::Unary);
      e->name = "not";
      e->a = Not();
      return e;
    }
    return Compare();
  }
  ExprPtr Compare() {
    auto l = Concat();
    for (const char* op : {"=", "<>", "<=", ">=", "<", ">"})
      if (Accept(op)) return BinaryOf(op, std::move(l), Concat());
    return l;
  }
  ExprPtr Concat() {
    auto l = Additive();
    while (Accept("&")) l = BinaryOf("&", std::move(l), Additive());
    return l;
  }
  ExprPtr Additive() {
    auto l = Modulo();
    for (;;) {
      if (Accept("+")) l = BinaryOf("+", std::move(l), Modulo());
      else if (Accept("-")) l = BinaryOf("-", std::move(l), Modulo());
      else return l;
    }
  }
  ExprPtr Modulo() {
    auto l = IntDiv();
    while (AcceptWord("Mod")) l = BinaryOf("mod", std::move(l), IntDiv());
    return l;
  }
  ExprPtr IntDiv() {
    auto l = Multiplicative();
    while (Accept("\\")) l = BinaryOf("\\", std::move(l), Multiplicative());
    return l;
  }
  ExprPtr Multiplicative() {
    auto l = Negation();
    for (;;) {
      if (Accept("*")) l = BinaryOf("*", std::move(l), Negation());
      else if (Accept("/")) l = BinaryOf("/", std::move(l), Negation());
      else return l;
    }
  }
  ExprPtr Negation() {
    if (Accept("-")) {
      auto e = Make(Expr::Unary);
      e->name = "-";
      e->a = Negation();
      return e;
    }
    if (Accept("+")) return Negation();
    return Power();
  }
  ExprPtr Power() {
    auto l = Primary();
    while (Accept("^")) l = BinaryOf("^", std::move(l), Primary());
    return l;
  }
  ExprPtr Primary() {
    const Token& t = Peek();
    if (t.kind == Token::Number) {
      auto e = Make(Expr::Literal);
      e->value = t.value;
      ++p_;
      return e;
    }
    if (t.kind == Token::String) {
      auto e = Make(Expr::Literal);
      e->value = Variant::Str(t.text);
      ++p_;
      return e;
    }
    if (t.kind == Token::Ident) {
      const std::string w = Lower(t.text);
      if (w == "true" || w == "false") {
        ++p_;
        auto e = Make(Expr::Literal);
        e->value = Variant::Bool(w == "true");
        return e;
      }
      if (w == "nothing") {
        ++p_;
        auto e = Make(Expr::Literal);
        e->value.vt = VT_DISPATCH;
        return e;
      }
      if (w == "addressof") Fail("AddressOf is not supported: no procedure of a script can be called by the module");
    }
    if (t.kind == Token::Ident || (t.kind == Token::Op && t.text == "(")) return Postfix();
    Fail("Syntax error: expected an expression");
  }

  std::vector<Token> t_;
  std::size_t p_ = 0;
};

struct Line {
  int number;
  std::string text;
};

// ---------------------------------------------------------------- values
bool IsIntegral(std::uint16_t vt) { return vt == VT_I2 || vt == VT_I4 || vt == VT_UI1 || vt == VT_BOOL || vt == VT_EMPTY; }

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
  return VT_DISPATCH;  // Object and every class name
}

Variant Convert(const Variant& v, std::uint16_t vt) {
  Variant out;
  if (vt == VT_DISPATCH && v.vt == VT_DISPATCH) return v;
  const HRESULT hr = ChangeType(out, v, vt);
  if (Failed(hr)) Fail(hr == DISP_E_OVERFLOW ? "Overflow" : "Type mismatch", hr == DISP_E_OVERFLOW ? Hr(0x800A0006) : Hr(0x800A000D));
  return out;
}

double Num(const Variant& v) { return Convert(v, VT_R8).dblVal; }

Variant IntegerResult(double d) {
  if (d >= -32768 && d <= 32767) return Variant::I2(static_cast<std::int16_t>(d));
  if (d >= -2147483648.0 && d <= 2147483647.0) return Variant::I4(static_cast<std::int32_t>(d));
  return Variant::R8(d);
}

}  // namespace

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
    std::uint16_t vt = VT_VARIANT;
    bool constant = false;
    bool array = false;
    std::vector<Variant> items;
  };
  std::map<std::string, Var> vars;  // by lower-case name
  std::vector<std::pair<std::string, ComPtr<IDispatch>>> controls;
  std::map<std::string, std::string> declared;  // lower-case name -> stem
  Factory factory = [](const std::string& progId, IDispatch** out) { return CoCreateInstanceByProgID(progId, out); };
  std::string output;
  int line = 0;

  // ---- objects
  IDispatch* Control(const std::string& name) {
    const std::string key = Lower(name);
    for (auto& [n, d] : controls)
      if (Lower(n) == key) return d.get();
    std::string stem;
    if (auto it = declared.find(key); it != declared.end()) {
      stem = it->second;
    } else {
      // A class stem followed by a number.
      std::size_t digits = name.size();
      while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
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
    controls.emplace_back(name, ComPtr<IDispatch>::Adopt(d));
    return d;
  }

  CallResult Invoke(IDispatch* d, const std::string& member, std::uint16_t flags, std::vector<Variant> args) {
    if (!d) Fail("Object variable not set (" + member + ")", Hr(0x800A005B));
    DISPID id = DISPID_UNKNOWN;
    const HRESULT hr = GetIdOfName(d, member, &id);
    if (Failed(hr)) Fail("Object doesn't support this property or method: " + member, Hr(0x800A01B6));
    CallResult r = InvokeById(d, id, flags, std::move(args));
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
    for (const auto& a : args) {
      if (a->kind == Expr::Name) {
        if (Var* v = Find(a->name); v && !v->constant && !v->array) {
          out.push_back(Variant::Ref(&v->value));
          continue;
        }
      }
      if (a->kind == Expr::Call && a->a->kind == Expr::Name) {
        if (Var* v = Find(a->a->name); v && v->array && a->args.size() == 1) {
          out.push_back(Variant::Ref(&Element(*v, a->args[0])));
          continue;
        }
      }
      out.push_back(Eval(*a));
    }
    return out;
  }

  Variant& Element(Var& v, const ExprPtr& index) {
    const std::int32_t i = ToI4Checked(Eval(*index));
    if (i < 0 || static_cast<std::size_t>(i) >= v.items.size()) Fail("Subscript out of range", Hr(0x800A0009));
    return v.items[static_cast<std::size_t>(i)];
  }

  static std::int32_t ToI4Checked(const Variant& v) { return Convert(v, VT_I4).lVal; }

  Variant Builtin(const std::string& fn, const std::vector<ExprPtr>& args, bool* found) {
    *found = true;
    const std::string f = Lower(fn);
    auto arg = [&](std::size_t i) { return Eval(*args[i]); };
    auto need = [&](std::size_t n) {
      if (args.size() != n) Fail("Wrong number of arguments: " + fn, Hr(0x800A01C2));
    };
    if (f == "asc") {
      need(1);
      const std::string s = ToText(arg(0));
      if (s.empty()) Fail("Invalid procedure call: Asc of an empty text", Hr(0x800A0005));
      return Variant::I2(static_cast<unsigned char>(s[0]));
    }
    if (f == "chr") {
      need(1);
      const std::int32_t c = ToI4Checked(arg(0));
      if (c < 0 || c > 255) Fail("Invalid procedure call: Chr", Hr(0x800A0005));
      return Variant::Str(std::string(1, static_cast<char>(c)));
    }
    if (f == "cint") { need(1); return Convert(arg(0), VT_I2); }
    if (f == "clng") { need(1); return Convert(arg(0), VT_I4); }
    if (f == "csng") { need(1); return Convert(arg(0), VT_R4); }
    if (f == "cdbl") { need(1); return Convert(arg(0), VT_R8); }
    if (f == "cstr") { need(1); return Convert(arg(0), VT_BSTR); }
    if (f == "cbool") { need(1); return Convert(arg(0), VT_BOOL); }
    if (f == "len") { need(1); return Variant::I4(static_cast<std::int32_t>(Convert(arg(0), VT_BSTR).bstrVal.size())); }
    if (f == "abs") { need(1); return Variant::R8(std::fabs(Num(arg(0)))); }
    if (f == "int") { need(1); return Variant::R8(std::floor(Num(arg(0)))); }
    if (f == "fix") { need(1); return Variant::R8(std::trunc(Num(arg(0)))); }
    if (f == "sqr") { need(1); return Variant::R8(std::sqrt(Num(arg(0)))); }
    if (f == "rgb") {
      need(3);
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
        if (Var* v = Find(e.name)) {
          if (v->array) Fail("Type mismatch: array " + e.name + " used as a value", Hr(0x800A000D));
          return v->value;
        }
        if (IDispatch* d = Control(e.name)) return Variant::Dispatch(d);
        bool found = false;
        Variant r = Builtin(e.name, {}, &found);
        if (found) return r;
        Fail("Variable not defined: " + e.name, Hr(0x800A01F4));
      }
      case Expr::Member: {
        const Variant obj = Eval(*e.a);
        return Invoke(Object(obj, e.name), e.name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}).value;
      }
      case Expr::Call: {
        if (e.a->kind == Expr::Member) {
          const Variant obj = Eval(*e.a->a);
          return Invoke(Object(obj, e.a->name), e.a->name, DISPATCH_PROPERTYGET | DISPATCH_METHOD,
                        Arguments(e.args))
              .value;
        }
        if (e.a->kind == Expr::Name) {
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
        if (e.name == "not") {
          if (v.vt == VT_BOOL) return Variant::Bool(v.boolVal == 0);
          return Variant::I4(~ToI4Checked(v));
        }
        if (IsIntegral(v.vt) && v.vt != VT_BOOL) return IntegerResult(-Num(v));
        return Variant::R8(-Num(v));
      }
      case Expr::Binary: return BinaryOp(e.name, Eval(*e.a), Eval(*e.b));
    }
    return Variant();
  }

  IDispatch* Object(const Variant& v, const std::string& member) {
    const Variant d = Deref(v);
    if (d.vt != VT_DISPATCH || !d.pdispVal) Fail("Object required (" + member + ")", Hr(0x800A01A8));
    return d.pdispVal.get();
  }

  Variant BinaryOp(const std::string& op, const Variant& l, const Variant& r) {
    if (op == "&") return Variant::Str16(Convert(l, VT_BSTR).bstrVal + Convert(r, VT_BSTR).bstrVal);
    if (op == "+" && l.vt == VT_BSTR && r.vt == VT_BSTR) return Variant::Str16(l.bstrVal + r.bstrVal);
    if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
      int c;
      if (l.vt == VT_BSTR && r.vt == VT_BSTR) {
        c = l.bstrVal < r.bstrVal ? -1 : l.bstrVal == r.bstrVal ? 0 : 1;
      } else {
        const double a = Num(l), b = Num(r);
        c = a < b ? -1 : a == b ? 0 : 1;
      }
      const bool res = op == "=" ? c == 0 : op == "<>" ? c != 0 : op == "<" ? c < 0 : op == ">" ? c > 0
                     : op == "<=" ? c <= 0 : c >= 0;
      return Variant::Bool(res);
    }
    if (op == "and" || op == "or" || op == "xor") {
      if (l.vt == VT_BOOL && r.vt == VT_BOOL) {
        const bool a = l.boolVal != 0, b = r.boolVal != 0;
        return Variant::Bool(op == "and" ? a && b : op == "or" ? a || b : a != b);
      }
      const std::int32_t a = ToI4Checked(l), b = ToI4Checked(r);
      return Variant::I4(op == "and" ? a & b : op == "or" ? a | b : a ^ b);
    }
    const double a = Num(l), b = Num(r);
    const bool integral = IsIntegral(l.vt) && IsIntegral(r.vt);
    if (op == "+") return integral ? IntegerResult(a + b) : Variant::R8(a + b);
    if (op == "-") return integral ? IntegerResult(a - b) : Variant::R8(a - b);
    if (op == "*") return integral ? IntegerResult(a * b) : Variant::R8(a * b);
    if (op == "/") {
      if (b == 0) Fail("Division by zero", Hr(0x800A000B));
      return Variant::R8(a / b);
    }
    if (op == "^") return Variant::R8(std::pow(a, b));
    const double ia = std::nearbyint(a), ib = std::nearbyint(b);
    if (ib == 0) Fail("Division by zero", Hr(0x800A000B));
    if (op == "\\") return IntegerResult(std::trunc(ia / ib));
    return IntegerResult(std::fmod(ia, ib));  // Mod
  }

  // ---- statements
  void Store(Var& v, const Variant& value, bool isSet, const std::string& name) {
    if (v.constant) Fail("Assignment to constant not permitted: " + name, Hr(0x800A0005));
    const Variant d = Deref(value);
    if (d.vt == VT_DISPATCH && !isSet) {
      // A plain assignment of an object takes its default value; none here.
      Fail("Object variables need Set: " + name, Hr(0x800A005B));
    }
    v.value = v.vt == VT_VARIANT ? d : Convert(d, v.vt);
  }

  void Assign(const Stmt& s) {
    const Variant value = Eval(*s.rhs);
    const Expr& l = *s.lhs;
    if (l.kind == Expr::Name) {
      Var* v = Find(l.name);
      if (!v) v = &vars[Lower(l.name)];
      if (v->array) Fail("Type mismatch: assignment to array " + l.name, Hr(0x800A000D));
      Store(*v, value, s.isSet, l.name);
      return;
    }
    if (l.kind == Expr::Member) {
      const Variant obj = Eval(*l.a);
      Invoke(Object(obj, l.name), l.name, s.isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, {value});
      return;
    }
    if (l.kind == Expr::Call && l.a->kind == Expr::Member) {
      const Variant obj = Eval(*l.a->a);
      std::vector<Variant> args = Arguments(l.args);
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

  void CallStatement(const Expr& e, const std::vector<ExprPtr>& extra) {
    const Expr* target = &e;
    const std::vector<ExprPtr>* args = &extra;
    if (e.kind == Expr::Call) {
      target = e.a.get();
      args = &e.args;
      if (!extra.empty()) Fail("Syntax error: arguments after a parenthesised call");
    }
    if (target->kind == Expr::Member) {
      if (target->a->kind == Expr::Name && Lower(target->a->name) == "debug" && Lower(target->name) == "print") {
        std::string text;
        for (std::size_t i = 0; i < args->size(); ++i) text += (i ? " " : "") + ToText(Eval(*(*args)[i]));
        output += text + "\n";
        return;
      }
      const Variant obj = Eval(*target->a);
      Invoke(Object(obj, target->name), target->name, DISPATCH_METHOD, Arguments(*args));
      return;
    }
    if (target->kind == Expr::Name) {
      bool found = false;
      Builtin(target->name, *args, &found);
      if (found) return;
      Fail("Sub or Function not defined: " + target->name, Hr(0x800A0023));
    }
    Fail("Syntax error: not a statement");
  }

  void Execute(const Block& block) {
    for (const auto& s : block) {
      line = s->line;
      switch (s->kind) {
        case Stmt::Nop: break;
        case Stmt::Dim:
          for (const auto& d : s->vars) {
            Var v;
            v.vt = VarTypeOfVb(d.type);
            if (d.upper >= 0) {
              v.array = true;
              Variant init;
              if (v.vt != VT_VARIANT && v.vt != VT_DISPATCH) init = Convert(Variant(), v.vt);
              v.items.assign(static_cast<std::size_t>(d.upper) + 1, init);
            } else if (v.vt == VT_DISPATCH) {
              v.value.vt = VT_DISPATCH;
            } else if (v.vt != VT_VARIANT) {
              v.value = Convert(Variant(), v.vt);
            }
            vars[Lower(d.name)] = std::move(v);
          }
          break;
        case Stmt::Const: {
          Var v;
          v.value = Eval(*s->rhs);
          v.constant = true;
          vars[Lower(s->name)] = std::move(v);
          break;
        }
        case Stmt::Assign: Assign(*s); break;
        case Stmt::Call: CallStatement(*s->lhs, {}); break;
        case Stmt::Print: break;
        case Stmt::For: {
          Var* v = Find(s->name);
          if (!v) v = &vars[Lower(s->name)];
          const Variant to = Eval(*s->to);
          const Variant step = s->step ? Eval(*s->step) : Variant::I2(1);
          const double stepValue = Num(step);
          if (stepValue == 0) Fail("Invalid procedure call: For with Step 0", Hr(0x800A0005));
          Store(*v, Eval(*s->from), false, s->name);
          for (;;) {
            v = Find(s->name);
            const double i = Num(v->value);
            if (stepValue > 0 ? i > Num(to) : i < Num(to)) break;
            Execute(s->body);
            v = Find(s->name);
            Store(*v, BinaryOp("+", v->value, step), false, s->name);
          }
          break;
        }
        case Stmt::If:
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

class BlockParser {
 public:
  BlockParser(const std::vector<Line>& lines, std::map<std::string, std::string>& declared)
      : lines_(lines), declared_(declared) {}

  Block Parse() {
    Block b = ParseUntil({}, nullptr);
    return b;
  }

 private:
  // Parses statements until a line starting with one of `ends`; that line's
  // index is left in pos_ and its words in *which.
  Block ParseUntil(const std::vector<std::string>& ends, std::string* which) {
    Block out;
    while (pos_ < lines_.size()) {
      const Line& ln = lines_[pos_];
      current_ = ln.number;
      Declaration(ln.text);
      std::vector<Token> tokens;
      try {
        tokens = Tokenize(ln.text);
      } catch (Failure& f) {
        throw RunErrorAt(f);
      }
      if (tokens.size() == 1) {
        ++pos_;
        continue;
      }
      const std::string first = tokens[0].kind == Token::Ident ? Lower(tokens[0].text) : "";
      const std::string second = tokens.size() > 1 && tokens[1].kind == Token::Ident ? Lower(tokens[1].text) : "";
      const std::string head = second.empty() ? first : first + " " + second;
      for (const auto& e : ends) {
        if (head == e || first == e || (e == "end if" && (head == "endif" || first == "endif"))) {
          if (which) *which = (head == e) ? e : first;
          return out;
        }
      }
      out.push_back(Statement(tokens));
    }
    if (!ends.empty()) {
      current_ = lines_.empty() ? 0 : lines_.back().number;
      Fail("Syntax error: missing " + ends.back());
    }
    return out;
  }

  Failure RunErrorAt(const Failure& f) { return f; }

  // "'<Name> (<Class>) ...": a control of the form.
  void Declaration(const std::string& text) {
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

  std::unique_ptr<Stmt> Statement(std::vector<Token>& tokens) {
    auto s = std::make_unique<Stmt>();
    s->line = current_;
    Parser p(tokens);
    // Modifiers and lines without effect.
    if (p.IsWord("Option") || p.IsWord("Attribute")) {
      ++pos_;
      return s;
    }
    if (p.IsWord("Private") || p.IsWord("Public") || p.IsWord("Global") || p.IsWord("Static")) {
      if (p.IsWord("Sub", 1) || p.IsWord("Function", 1)) {
        ++pos_;
        return s;
      }
      p.Ident();
      if (!p.IsWord("Const")) s->kind = Stmt::Dim;  // Public x As Long
    }
    if (p.IsWord("Sub") || p.IsWord("Function") || (p.IsWord("End") && (p.IsWord("Sub", 1) || p.IsWord("Function", 1)))) {
      ++pos_;
      return s;
    }
    if (p.AcceptWord("Dim") || s->kind == Stmt::Dim) {
      s->kind = Stmt::Dim;
      do {
        DimVar v;
        v.name = p.Ident();
        if (p.Accept("(")) {
          const Token& t = p.Peek();
          if (t.kind != Token::Number) Fail("Syntax error: array bound must be a number");
          v.upper = ToI4(t.value);
          if (v.upper < 0 || v.upper > 10000000) Fail("Subscript out of range", Hr(0x800A0009));
          p.Expression();
          p.Expect(")");
        }
        if (p.AcceptWord("As")) {
          p.AcceptWord("New");
          v.type = p.Ident();
          while (p.Accept(".")) v.type = p.Ident();
        }
        s->vars.push_back(v);
      } while (p.Accept(","));
      p.ExpectEnd();
      ++pos_;
      return s;
    }
    if (p.AcceptWord("Const")) {
      s->kind = Stmt::Const;
      s->name = p.Ident();
      if (p.AcceptWord("As")) p.Ident();
      p.Expect("=");
      s->rhs = p.Expression();
      p.ExpectEnd();
      ++pos_;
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
      ++pos_;
      const int forLine = current_;
      s->body = ParseUntil({"next"}, nullptr);
      // "Next" or "Next i"
      std::vector<Token> next = Tokenize(lines_[pos_].text);
      Parser np(next);
      np.ExpectWord("Next");
      if (!np.AtEnd() && Lower(np.Ident()) != Lower(s->name)) {
        current_ = lines_[pos_].number;
        Fail("Syntax error: Next without matching For");
      }
      ++pos_;
      s->line = forLine;
      return s;
    }
    if (p.AcceptWord("If")) {
      s->kind = Stmt::If;
      auto cond = p.Expression();
      p.ExpectWord("Then");
      if (!p.AtEnd()) {
        // One-line If: the rest of the line is one statement.
        std::vector<Token> rest(tokens.begin() + static_cast<long>(RestIndex(tokens)), tokens.end());
        Block body;
        const std::size_t keep = pos_;
        body.push_back(Statement(rest));
        pos_ = keep + 1;
        s->branches.emplace_back(std::move(cond), std::move(body));
        return s;
      }
      ++pos_;
      const int ifLine = current_;
      for (;;) {
        std::string which;
        Block body = ParseUntil({"elseif", "else", "end if"}, &which);
        s->branches.emplace_back(std::move(cond), std::move(body));
        std::vector<Token> t = Tokenize(lines_[pos_].text);
        Parser bp(t);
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
          s->branches.emplace_back(nullptr, std::move(elseBody));
        }
        ++pos_;
        break;
      }
      s->line = ifLine;
      return s;
    }
    const bool isSet = p.AcceptWord("Set");
    const bool isCall = !isSet && p.AcceptWord("Call");
    p.AcceptWord("Let");
    ExprPtr target = p.Postfix();
    if (!isCall && p.Accept("=")) {
      s->kind = Stmt::Assign;
      s->isSet = isSet;
      s->lhs = std::move(target);
      s->rhs = p.Expression();
      p.ExpectEnd();
      ++pos_;
      return s;
    }
    if (isSet) Fail("Syntax error: expected '='");
    s->kind = Stmt::Call;
    if (!p.AtEnd()) {
      // Arguments without parentheses: the target is called with them.
      auto call = Make(Expr::Call);
      if (target->kind == Expr::Call) {
        // obj.Method (a), b: the first parenthesised argument.
        auto first = std::move(target->args);
        call->a = std::move(target->a);
        if (first.size() != 1) Fail("Syntax error: bad argument list");
        call->args.push_back(std::move(first[0]));
        if (!p.Accept(",")) Fail("Syntax error: expected ','");
      } else {
        call->a = std::move(target);
      }
      do call->args.push_back(p.Expression());
      while (p.Accept(","));
      target = std::move(call);
    }
    p.ExpectEnd();
    s->lhs = std::move(target);
    ++pos_;
    return s;
  }

  static std::size_t RestIndex(const std::vector<Token>& tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i)
      if (tokens[i].kind == Token::Ident && Lower(tokens[i].text) == "then") return i + 1;
    return tokens.size() - 1;
  }

 public:
  int current_ = 0;

 private:
  const std::vector<Line>& lines_;
  std::map<std::string, std::string>& declared_;
  std::size_t pos_ = 0;
};

std::vector<Line> SplitLines(const std::string& source) {
  std::vector<Line> lines;
  std::istringstream in(source);
  std::string raw, pending;
  int number = 0, start = 0;
  while (std::getline(in, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (pending.empty()) start = number;
    // A line ending in " _" continues on the next.
    if (raw.size() >= 2 && raw.compare(raw.size() - 2, 2, " _") == 0) {
      pending += raw.substr(0, raw.size() - 1);
      continue;
    }
    lines.push_back({start, pending + raw});
    pending.clear();
  }
  if (!pending.empty()) lines.push_back({start, pending});
  return lines;
}

}  // namespace

Runner::Runner() : impl_(std::make_unique<Impl>()) {}
Runner::~Runner() = default;

void Runner::SetFactory(Factory f) { impl_->factory = std::move(f); }

bool Runner::Run(const std::string& source, RunError* error) {
  const std::vector<Line> lines = SplitLines(source);
  BlockParser parser(lines, impl_->declared);
  Block program;
  try {
    program = parser.Parse();
  } catch (const Failure& f) {
    if (error) *error = RunError{parser.current_, f.message, f.code};
    return false;
  }
  try {
    impl_->Execute(program);
  } catch (const Failure& f) {
    if (error) *error = RunError{impl_->line, f.message, f.code};
    return false;
  } catch (const ComError& e) {
    if (error) *error = RunError{impl_->line, e.what(), e.scode()};
    return false;
  }
  return true;
}

std::vector<std::pair<std::string, ComPtr<IDispatch>>> Runner::Controls() const { return impl_->controls; }

Variant Runner::Value(const std::string& name) const {
  auto it = impl_->vars.find(Lower(name));
  return it == impl_->vars.end() ? Variant() : it->second.value;
}

const std::string& Runner::Output() const { return impl_->output; }

}  // namespace lumarix::vb
