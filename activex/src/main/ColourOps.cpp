// The main control's colour members: conversions of one colour value,
// composition and components, lookups and host transforms, Bayer patterns.
#include <cstring>

#include "YColor.h"
#include "main/MainArgs.h"
#include "module/HostProcedures.h"

namespace lumarix::activex::mainops {

using namespace lumarix::com;

namespace {
// Binds the main control's colour members, in two groups. The value members, registered with Fn,
// take one colour as three arguments from position 0, call a library conversion and write three
// results from position 3. The image members, registered with Op, fetch their regions and any
// lookup, give the destination the size of a source and call a library function. Host transforms
// also publish the script's procedure through a ProcedureScope, where the adapters pick it up
// during the library call.
template <class T>
T Triple(Args& a, std::size_t i) {
  // The memcpy below relies on T being exactly three floats; a type of another size stops the
  // build here.
  static_assert(sizeof(T) == 3 * sizeof(float));
  const float v[3] = {a.R4(i), a.R4(i + 1), a.R4(i + 2)};
  T t;
  std::memcpy(&t, v, sizeof t);
  return t;
}
template <class T>
void PutTriple(const T& t, Args& a, std::size_t i) {
  float v[3];
  // Needs the same three-float layout as Triple. Each type that reaches this point also passes
  // Triple's size assertion, through the Quantize member of BindSystem.
  std::memcpy(v, &t, sizeof v);
  for (int k = 0; k < 3; ++k) a.Out(i + k) = Variant::R4(v[k]);
}
void PutColour(const YC24& c, Args& a, std::size_t i) {
  a.Out(i) = Variant::I2(c.C0());
  a.Out(i + 1) = Variant::I2(c.C1());
  a.Out(i + 2) = Variant::I2(c.C2());
}

// Each conversion copies its result out before the check, so the outputs
// hold the library's values even when the check raises.
template <class From, class To>
Method FloatForm(void (*fn)(From, To&)) {
  return [fn](Args& a) {
    To r{};
    fn(Triple<From>(a, 0), r);
    PutTriple(r, a, 3);
    CheckLibraryError();
    return Variant();
  };
}
Method PackedForm(void (*fn)(YC24, YC24&)) {
  return [fn](Args& a) {
    YC24 r(0, 0, 0);
    fn(Colour(a, 0), r);
    PutColour(r, a, 3);
    CheckLibraryError();
    return Variant();
  };
}

// For RGB, DequantizeRGB turns a packed colour into three floats and QuantizeRGB does the reverse.
// S selects the library overload while name is only text, so the caller has to keep the two in
// step.
template <class S>
void BindSystem(MainBinder& b, const std::string& name) {
  b.Fn(("Dequantize" + name).c_str(), [](Args& a) {
    S r{};
    ClrDequantize(Colour(a, 0), r);
    PutTriple(r, a, 3);
    CheckLibraryError();
    return Variant();
  });
  b.Fn(("Quantize" + name).c_str(), [](Args& a) {
    YC24 r(0, 0, 0);
    ClrQuantize(Triple<S>(a, 0), r);
    PutColour(r, a, 3);
    CheckLibraryError();
    return Variant();
  });
}

// A conversion A -> B in both forms (UnquantizedAToB, QuantizedAToB).
template <class From, class To>
void BindConversion(MainBinder& b, const std::string& name, void (*floatForm)(From, To&),
                    void (*packedForm)(YC24, YC24&)) {
  b.Fn(("Unquantized" + name).c_str(), FloatForm(floatForm));
  b.Fn(("Quantized" + name).c_str(), PackedForm(packedForm));
}

// The callback signature has no context argument, so the host procedure is looked up in the
// current scope. Its outputs run from byte 2 down to byte 0, the order in which C0, C1 and C2 are
// read. With no procedure in scope, out is left as it came.
void QuantizedAdapter(YC24 in, YC24& out) {
  if (const HostProcedure* p = ProcedureScope::Current(ProcedureKind::QuantizedColor))
    p->quantized(in.C0(), in.C1(), in.C2(), &out.b[2], &out.b[1], &out.b[0]);
}
void ColorAdapter(YColor in, YColor& out) {
  if (const HostProcedure* p = ProcedureScope::Current(ProcedureKind::Color))
    p->color(in.c[0], in.c[1], in.c[2], &out.c[0], &out.c[1], &out.c[2]);
}
}  // namespace

// The two names build everything: RGB and XYZ give the types YRGB and YXYZ, the text RGBToXYZ and
// the function ClrRGBToXYZ. That function is overloaded, so the cast picks the packed version,
// while the explicit template arguments pick the float one.
#define LMX_CONVERSION(A, B) \
  BindConversion<Y##A, Y##B>(b, #A "To" #B, &Clr##A##To##B, static_cast<void (*)(YC24, YC24&)>(&Clr##A##To##B))

void BindColourValues(MainBinder& b);

void BindColourOps(MainBinder& b) {
  BindColourValues(b);
  b.Op("Compose", [](Args& a) {
    YROIBW8* c0 = SrcBW8(a, 0);
    YROIBW8* c1 = SrcBW8(a, 1);
    YROIBW8* c2 = SrcBW8(a, 2);
    YROIC24* dst = DstC24(a, 3);
    YColorLookup* lookup = NeedLookup(a, 4);
    // The destination takes its size from the first plane alone; c1 and c2 go to the library as
    // they are.
    SizeLike(dst, c0);
    ClrCompose(c0, c1, c2, dst, lookup);
  });
  b.Op("ComposeRGB", [](Args& a) {
    YROIBW8* c0 = SrcBW8(a, 0);
    YROIBW8* c1 = SrcBW8(a, 1);
    YROIBW8* c2 = SrcBW8(a, 2);
    YROIC24* dst = DstC24(a, 3);
    SizeLike(dst, c0);
    ClrCompose(c0, c1, c2, dst, nullptr);
  });
  // Argument 4 is read only when withLookup is set, so DecomposeRGB does not touch that position
  // and passes a null lookup.
  auto decompose = [](Args& a, bool withLookup) {
    YROIC24* src = SrcC24(a, 0);
    YROIBW8* d[3] = {DstBW8(a, 1), DstBW8(a, 2), DstBW8(a, 3)};
    YColorLookup* lookup = withLookup ? NeedLookup(a, 4) : nullptr;
    for (YROIBW8* x : d) SizeLike(x, src);
    ClrDecompose(src, d[0], d[1], d[2], lookup);
  };
  b.Op("Decompose", [decompose](Args& a) { decompose(a, true); });
  b.Op("DecomposeRGB", [decompose](Args& a) { decompose(a, false); });
  b.Op("SetComponent", [](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    YROIC24* dst = DstC24(a, 1);
    SizeLike(dst, src);
    ClrSetComponent(src, dst, U(a, 2));
  });
  auto getComponent = [](Args& a, bool withLookup) {
    YROIC24* src = SrcC24(a, 0);
    YROIBW8* dst = DstBW8(a, 1);
    YColorLookup* lookup = withLookup ? NeedLookup(a, 3) : nullptr;
    SizeLike(dst, src);
    ClrGetComponent(src, dst, U(a, 2), lookup);
  };
  b.Op("GetComponent", [getComponent](Args& a) { getComponent(a, false); });
  b.Op("GetComponentLookup", [getComponent](Args& a) { getComponent(a, true); });
  b.Op("TransformLookup", [](Args& a) {
    YROIC24* src = SrcC24(a, 0);
    YROIC24* dst = DstC24(a, 1);
    YColorLookup* lookup = NeedLookup(a, 2);
    SizeLike(dst, src);
    ClrTransform(src, dst, lookup);
  });
  auto hostTransform = [](ProcedureKind kind) {
    return [kind](Args& a) {
      YROIC24* src = SrcC24(a, 0);
      YROIC24* dst = DstC24(a, 1);
      const HostProcedure* p = ResolveProcedure(a.I4(2), kind);
      if (!p) return;
      SizeLike(dst, src);
      // The scope must stay alive across ClrTransform, because the adapters find p through
      // ProcedureScope::Current while the library calls them. Each adapter asks for its own kind,
      // so the choice below has to agree with the kind given to ResolveProcedure.
      ProcedureScope scope(p);
      const auto in = static_cast<Y_COLOR_SYSTEM>(a.I4(3)), out = static_cast<Y_COLOR_SYSTEM>(a.I4(4));
      if (kind == ProcedureKind::QuantizedColor) ClrTransform(src, dst, &QuantizedAdapter, in, out);
      else ClrTransform(src, dst, &ColorAdapter, in, out);
    };
  };
  b.Op("TransformQuantized", hostTransform(ProcedureKind::QuantizedColor));
  b.Op("TransformUnquantized", hostTransform(ProcedureKind::Color));
  b.Op("C24ToBayer", [](Args& a) {
    YROIC24* src = SrcC24(a, 0);
    YROIBW8* dst = DstBW8(a, 1);
    SizeLike(dst, src);
    ClrC24ToBayer(src, dst, a.Bool(2), a.Bool(3));
  });
  b.Op("BayerToC24", [](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    YROIC24* dst = DstC24(a, 1);
    SizeLike(dst, src);
    ClrBayerToC24(src, dst, a.Bool(2), a.Bool(3), a.Bool(4), a.Bool(5));
  });
  b.Op("TransformBayer", [](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    YROIBW8* dst = DstBW8(a, 1);
    YColorLookup* lookup = NeedLookup(a, 2);
    SizeLike(dst, src);
    ClrTransformBayer(src, dst, lookup, a.Bool(3), a.Bool(4));
  });
}

// Conversions are bound in both directions, except RGBToReducedXYZ, which gets no inverse here.
// BindSystem and the conversion lines register separate members, so a new colour system needs
// both.
void BindColourValues(MainBinder& b) {
  BindSystem<YRGB>(b, "RGB");
  BindSystem<YXYZ>(b, "XYZ");
  BindSystem<YYUV>(b, "YUV");
  BindSystem<YYIQ>(b, "YIQ");
  BindSystem<YLSH>(b, "LSH");
  BindSystem<YVSH>(b, "VSH");
  BindSystem<YISH>(b, "ISH");
  BindSystem<YYSH>(b, "YSH");
  BindSystem<YLAB>(b, "LAB");
  BindSystem<YLCH>(b, "LCH");
  BindSystem<YLUV>(b, "LUV");
  LMX_CONVERSION(RGB, XYZ);
  LMX_CONVERSION(XYZ, RGB);
  // Written out because the macro derives the type from the name: ReducedXYZ would ask for a type
  // YReducedXYZ, while the result is a YXYZ.
  BindConversion<YRGB, YXYZ>(b, "RGBToReducedXYZ", &ClrRGBToReducedXYZ,
                             static_cast<void (*)(YC24, YC24&)>(&ClrRGBToReducedXYZ));
  LMX_CONVERSION(RGB, YUV);
  LMX_CONVERSION(YUV, RGB);
  LMX_CONVERSION(RGB, YIQ);
  LMX_CONVERSION(YIQ, RGB);
  LMX_CONVERSION(RGB, LSH);
  LMX_CONVERSION(LSH, RGB);
  LMX_CONVERSION(RGB, VSH);
  LMX_CONVERSION(VSH, RGB);
  LMX_CONVERSION(RGB, ISH);
  LMX_CONVERSION(ISH, RGB);
  LMX_CONVERSION(RGB, YSH);
  LMX_CONVERSION(YSH, RGB);
  LMX_CONVERSION(RGB, LAB);
  LMX_CONVERSION(LAB, RGB);
  LMX_CONVERSION(XYZ, LAB);
  LMX_CONVERSION(LAB, XYZ);
  LMX_CONVERSION(RGB, LCH);
  LMX_CONVERSION(LCH, RGB);
  LMX_CONVERSION(RGB, LUV);
  LMX_CONVERSION(LUV, RGB);
  LMX_CONVERSION(XYZ, LUV);
  LMX_CONVERSION(LUV, XYZ);
}
#undef LMX_CONVERSION

}  // namespace lumarix::activex::mainops
