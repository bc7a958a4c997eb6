/*
 * Builds tagged values, reads through by-reference ones, and converts between types by Visual
 * Basic's rules. A conversion first follows references to a plain value, then goes straight to the
 * target type or through a double, and reports failure as an HRESULT. Storing through a reference
 * runs the same conversion, so reading and writing agree on rounding and range. The To functions
 * at the end wrap it for callers that want a plain C++ value, turning a failure code into a thrown
 * ComError.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "Com.h"

namespace lumarix::com {

Variant Variant::I2(std::int16_t v) {
  Variant r;
  r.vt = VT_I2;
  r.iVal = v;
  return r;
}
Variant Variant::I4(std::int32_t v) {
  Variant r;
  r.vt = VT_I4;
  r.lVal = v;
  return r;
}
Variant Variant::R4(float v) {
  Variant r;
  r.vt = VT_R4;
  r.fltVal = v;
  return r;
}
Variant Variant::R8(double v) {
  Variant r;
  r.vt = VT_R8;
  r.dblVal = v;
  return r;
}
// Takes the amount already multiplied by 10000, so 1.5 is passed as 15000.
Variant Variant::Cy(std::int64_t scaled) {
  Variant r;
  r.vt = VT_CY;
  r.cyVal = scaled;
  return r;
}
// Stores VARIANT_TRUE, which is -1 and not 1, so that a conversion to a number gives Visual
// Basic's value for True.
Variant Variant::Bool(bool v) {
  Variant r;
  r.vt = VT_BOOL;
  r.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  return r;
}
Variant Variant::UI1(std::uint8_t v) {
  Variant r;
  r.vt = VT_UI1;
  r.bVal = v;
  return r;
}
Variant Variant::Error(SCODE v) {
  Variant r;
  r.vt = VT_ERROR;
  r.scode = v;
  return r;
}
Variant Variant::Str(const std::string& narrow) { return Str16(FromNarrow(narrow)); }
Variant Variant::Str16(Bstr v) {
  Variant r;
  r.vt = VT_BSTR;
  r.bstrVal = std::move(v);
  return r;
}
// A null pointer still yields VT_DISPATCH, not VT_EMPTY, so the result keeps its object type.
Variant Variant::Dispatch(IDispatch* d) {
  Variant r;
  r.vt = VT_DISPATCH;
  r.pdispVal = ComPtr<IDispatch>(d);
  return r;
}
// Holds only the address of the target, which must therefore outlive the returned value.
Variant Variant::Ref(Variant* target) { return RefTo(VT_VARIANT, target); }

// Returns a plain copy of what a reference points at; a value that is no reference comes back as
// it is. A null address or an element type without a case gives an empty Variant, not an error, so
// a caller cannot tell these from a real empty value.
Variant Deref(const Variant& v) {
  if (!(v.vt & VT_BYREF)) return v;
  if (!v.byref) return Variant();
  switch (v.vt & ~VT_BYREF) {
    // The target may itself be a reference, so this recurses until a plain value is reached. A
    // chain that leads back to itself would never end.
    case VT_VARIANT: return Deref(*static_cast<Variant*>(v.byref));
    case VT_I2: return Variant::I2(*static_cast<std::int16_t*>(v.byref));
    case VT_I4: return Variant::I4(*static_cast<std::int32_t*>(v.byref));
    case VT_R4: return Variant::R4(*static_cast<float*>(v.byref));
    case VT_R8: return Variant::R8(*static_cast<double*>(v.byref));
    case VT_CY: return Variant::Cy(*static_cast<std::int64_t*>(v.byref));
    // Reads the 16-bit flag and rebuilds it through Bool, so a stored 1 comes out as VARIANT_TRUE.
    case VT_BOOL: return Variant::Bool(*static_cast<std::int16_t*>(v.byref) != 0);
    case VT_UI1: return Variant::UI1(*static_cast<std::uint8_t*>(v.byref));
    case VT_BSTR: return Variant::Str16(*static_cast<Bstr*>(v.byref));
    default: return Variant();
  }
}

namespace {

// A number as double, or an error.
HRESULT NumberOf(const Variant& v, double* out) {
  switch (v.vt) {
    case VT_EMPTY: *out = 0; return S_OK;
    case VT_I2: *out = v.iVal; return S_OK;
    case VT_I4: *out = v.lVal; return S_OK;
    case VT_R4: *out = v.fltVal; return S_OK;
    case VT_R8: *out = v.dblVal; return S_OK;
    // Currency is an integer in ten-thousandths: 15000 becomes 1.5.
    case VT_CY: *out = static_cast<double>(v.cyVal) / 10000.0; return S_OK;
    case VT_BOOL: *out = v.boolVal ? -1 : 0; return S_OK;
    case VT_UI1: *out = v.bVal; return S_OK;
    case VT_BSTR: {
      std::string s = ToNarrow(v.bstrVal);
      std::size_t a = s.find_first_not_of(" \t");
      std::size_t b = s.find_last_not_of(" \t");
      // Text that is empty or only blanks is a mismatch, unlike VT_EMPTY, which reads as 0. The
      // test must come before substr, which throws when given npos as its start.
      if (a == std::string::npos) return DISP_E_TYPEMISMATCH;
      s = s.substr(a, b - a + 1);
      // The words give the same -1 and 0 as a real Boolean. Only these three spellings match;
      // "tRUE" goes on to the number parser and fails there.
      if (s == "True" || s == "true" || s == "TRUE") {
        *out = -1;
        return S_OK;
      }
      if (s == "False" || s == "false" || s == "FALSE") {
        *out = 0;
        return S_OK;
      }
      // Hexadecimal text is read as a 32-bit pattern and then taken as signed: &HFF gives 255, but
      // &HFFFFFFFF gives -1. More than 32 bits is a mismatch here, not an overflow.
      if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h')) {
        char* end = nullptr;
        errno = 0;
        unsigned long long x = std::strtoull(s.c_str() + 2, &end, 16);
        if (*end || errno || x > 0xFFFFFFFFull) return DISP_E_TYPEMISMATCH;
        *out = static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(x)));
        return S_OK;
      }
      char* end = nullptr;
      errno = 0;
      double d = std::strtod(s.c_str(), &end);
      // The whole text must be used up, so "12abc" is refused instead of being read as 12.
      if (*end || end == s.c_str()) return DISP_E_TYPEMISMATCH;
      // strtod returns infinity for something like "1e999", which is reported as overflow because
      // the text was a number.
      if (!std::isfinite(d)) return DISP_E_OVERFLOW;
      *out = d;
      return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Round half to even, as Visual Basic's integer conversions do.
double BankersRound(double d) { return std::nearbyint(d); }

// Whole values below 1e15 print as plain digits, where %G could switch to an exponent. Others get
// at most the given number of significant digits with trailing zeros dropped: 0.1f widened to
// double is 0.10000000149, and 7 digits bring it back to "0.1".
std::string FormatNumber(double d, int digits) {
  if (d == std::floor(d) && std::fabs(d) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", d);
    return buf;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", digits, d);
  return buf;
}

}  // namespace

// On failure the destination is left untouched, because each branch assigns it only after its
// checks have passed. Source and destination may be the same object.
HRESULT ChangeType(Variant& out, const Variant& inRaw, std::uint16_t vt) {
  // A by-reference value (or the destination itself) is read through a copy.
  Variant held;
  // The copy matters where the destination is reset before the source is read, as in the object
  // branch below. An ordinary source is bound directly and not copied.
  const Variant& in = ((inRaw.vt & VT_BYREF) || &out == &inRaw) ? (held = Deref(inRaw)) : inRaw;
  // VT_VARIANT as target means "keep the type it has". This test also lets an error or object
  // value pass to its own type, which the branches below would refuse.
  if (vt == VT_VARIANT || in.vt == vt) {
    out = in;
    return S_OK;
  }
  if (vt == VT_BSTR) {
    switch (in.vt) {
      case VT_EMPTY: out = Variant::Str16(u""); return S_OK;
      case VT_BOOL: out = Variant::Str(in.boolVal ? "True" : "False"); return S_OK;
      // A float carries about 7 significant decimal digits and a double about 15; printing more
      // would show binary noise.
      case VT_R4: out = Variant::Str(FormatNumber(in.fltVal, 7)); return S_OK;
      case VT_R8: out = Variant::Str(FormatNumber(in.dblVal, 15)); return S_OK;
      case VT_CY: out = Variant::Str(FormatNumber(static_cast<double>(in.cyVal) / 10000.0, 19)); return S_OK;
      default: {
        double d;
        if (HRESULT hr = NumberOf(in, &d); Failed(hr)) return hr;
        out = Variant::Str(FormatNumber(d, 15));
        return S_OK;
      }
    }
  }
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    // An empty value becomes a typed null object, which is how Nothing reaches an object
    // parameter.
    if (in.vt == VT_EMPTY) {
      out = Variant();
      out.vt = vt;
      return S_OK;
    }
    // An object may be widened from IDispatch to IUnknown, but the opposite direction ends in a
    // mismatch.
    if (vt == VT_UNKNOWN && in.vt == VT_DISPATCH) {
      out = Variant();
      out.vt = VT_UNKNOWN;
      out.punkVal = ComPtr<IUnknown>(in.pdispVal.get());
      return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
  }
  if (vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
  double d;
  if (HRESULT hr = NumberOf(in, &d); Failed(hr)) return hr;
  switch (vt) {
    case VT_BOOL: out = Variant::Bool(d != 0); return S_OK;
    case VT_R4:
      // Compared as double before narrowing, since a cast to float of a value beyond its range is
      // undefined.
      if (std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
      out = Variant::R4(static_cast<float>(d));
      return S_OK;
    case VT_R8: out = Variant::R8(d); return S_OK;
    case VT_CY: {
      // Scaling comes before rounding, so four decimals are kept: 1.5 becomes 15000. The limit
      // lies just under the 64-bit maximum of about 9.22e18.
      const double scaled = BankersRound(d * 10000.0);
      if (std::fabs(scaled) >= 9.2e18) return DISP_E_OVERFLOW;
      out = Variant::Cy(static_cast<std::int64_t>(scaled));
      return S_OK;
    }
    case VT_I2:
    case VT_I4:
    case VT_UI1: {
      // Rounding comes before the range test: 32767.4 fits VT_I2 as 32767, while 32767.5 rounds to
      // 32768 and overflows.
      const double r = BankersRound(d);
      const double lo = vt == VT_I2 ? -32768.0 : vt == VT_I4 ? -2147483648.0 : 0.0;
      const double hi = vt == VT_I2 ? 32767.0 : vt == VT_I4 ? 2147483647.0 : 255.0;
      // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
      // refused too.
      if (!(r >= lo && r <= hi)) return DISP_E_OVERFLOW;
      if (vt == VT_I2) out = Variant::I2(static_cast<std::int16_t>(r));
      else if (vt == VT_I4) out = Variant::I4(static_cast<std::int32_t>(r));
      else out = Variant::UI1(static_cast<std::uint8_t>(r));
      return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Writes a value into the variable a reference points at, converting to that variable's type
// first. A value that is no reference, or one with a null address, gives E_POINTER.
HRESULT StoreByRef(const Variant& ref, const Variant& value) {
  if (!(ref.vt & VT_BYREF) || !ref.byref) return E_POINTER;
  const std::uint16_t t = ref.vt & ~VT_BYREF;
  // A Variant target takes over the value's own type, so a string slot can become a float.
  // References are resolved first, so the slot does not end up holding one.
  if (t == VT_VARIANT) {
    *static_cast<Variant*>(ref.byref) = Deref(value);
    return S_OK;
  }
  Variant v;
  // Conversion goes into a temporary, so a failed one leaves the caller's variable as it was.
  if (HRESULT hr = ChangeType(v, value, t); Failed(hr)) return hr;
  switch (t) {
    case VT_I2: *static_cast<std::int16_t*>(ref.byref) = v.iVal; break;
    case VT_I4: *static_cast<std::int32_t*>(ref.byref) = v.lVal; break;
    case VT_R4: *static_cast<float*>(ref.byref) = v.fltVal; break;
    case VT_R8: *static_cast<double*>(ref.byref) = v.dblVal; break;
    case VT_CY: *static_cast<std::int64_t*>(ref.byref) = v.cyVal; break;
    case VT_BOOL: *static_cast<std::int16_t*>(ref.byref) = v.boolVal; break;
    case VT_UI1: *static_cast<std::uint8_t*>(ref.byref) = v.bVal; break;
    case VT_BSTR: *static_cast<Bstr*>(ref.byref) = v.bstrVal; break;
    // Reached when the conversion worked but the type has no case here, such as an object
    // reference.
    default: return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

// Bridges the two error styles: the HRESULT stays in the exception, with a text that separates
// overflow from every other failure.
static Variant Convert(const Variant& v, std::uint16_t vt) {
  Variant out;
  if (HRESULT hr = ChangeType(out, v, vt); Failed(hr))
    throw ComError(hr, hr == DISP_E_OVERFLOW ? "Overflow" : "Type mismatch");
  return out;
}

// Each of these reads the one field that matches the type it asked Convert for; the two must be
// changed together.
std::int16_t ToI2(const Variant& v) { return Convert(v, VT_I2).iVal; }
std::int32_t ToI4(const Variant& v) { return Convert(v, VT_I4).lVal; }
float ToR4(const Variant& v) { return Convert(v, VT_R4).fltVal; }
double ToR8(const Variant& v) { return Convert(v, VT_R8).dblVal; }
bool ToBool(const Variant& v) { return Convert(v, VT_BOOL).boolVal != 0; }
std::string ToText(const Variant& v) { return ToNarrow(Convert(v, VT_BSTR).bstrVal); }

// Lets a member's implementation raise its own error code and text; it does not return.
void ThrowError(HRESULT scode, const std::string& text) { throw ComError(scode, text); }

}  // namespace lumarix::com
