/*
 * Exposes one library colour lookup to scripts. Setters and methods call the library and finish
 * through the shared done step, which checks for an error, sets the modified flag and supplies the
 * empty result. Colours arrive as three consecutive arguments. SetTransform fills the table from a
 * host procedure, which NodeAdapter reaches through the current ProcedureScope.
 */
#include "module/Bind.h"
#include "module/HostProcedures.h"
#include "roi/RoiControl.h"
#include "tools/ArgumentControls.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
// Reads components at i, i + 1 and i + 2. The casts keep the low 8 bits without a range check, so
// 300 becomes 44 and -1 becomes 255.
YC24 ColourAt(Args& a, std::size_t i) {
  return YC24(static_cast<unsigned char>(a.I2(i)), static_cast<unsigned char>(a.I2(i + 1)),
              static_cast<unsigned char>(a.I2(i + 2)));
}
Y_COLOR_SYSTEM System(Args& a, std::size_t i) { return static_cast<Y_COLOR_SYSTEM>(a.I4(i)); }

// The table's node function: the host procedure of the running SetTransform.
void NodeAdapter(YColor in, YColor& out) {
  // The callback's signature has no room for a context pointer, so the procedure is found through
  // the current scope. With no scope active, out is left as the library passed it.
  if (const HostProcedure* p = ProcedureScope::Current(ProcedureKind::Color))
    p->color(in.c[0], in.c[1], in.c[2], &out.c[0], &out.c[1], &out.c[2]);
}
}  // namespace

ColorLookupControl::ColorLookupControl() : Control(31) {
  Binder b(map_, Stem());
  // Handlers capture this by copy because the local is gone once the constructor returns. Methods
  // return its empty Variant; property setters ignore it.
  auto done = [this] {
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  };
  b.Prop(
      "Interpolation", [this](Args&) { return Variant::Bool(lookup_.GetInterpolation() != 0); },
      [this, done](Args&, const Variant& v) {
        lookup_.SetInterpolation(ToBool(v) ? 1 : 0);
        done();
      });
  b.Prop(
      "IndexBits",
      [this](Args&) {
        const unsigned bits = lookup_.GetIndexBits();
        CheckLibraryError();
        return Variant::I4(static_cast<std::int32_t>(bits));
      },
      [this, done](Args&, const Variant& v) {
        // A negative number wraps to a large unsigned one, -1 to 4294967295, and it is left to the
        // library to judge it.
        lookup_.SetIndexBits(static_cast<unsigned>(ToI4(v)));
        done();
      });
  b.Prop("ColorSystemIn", [this](Args&) { return Variant::I4(lookup_.GetColorSystemIn()); });
  b.Prop("ColorSystemOut", [this](Args&) { return Variant::I4(lookup_.GetColorSystemOut()); });
  // Library-wide colour settings: every lookup and the main control see them.
  b.Prop(
      "RGBStandard", [](Args&) { return Variant::I4(ClrGetRGBStandard()); },
      [done](Args&, const Variant& v) {
        // The setting reaches every lookup, but done sets the modified flag of this control alone.
        ClrSetRGBStandard(static_cast<Y_RGB_STANDARD>(ToI4(v)));
        done();
      });
  b.Prop(
      "SrcQuantization", [](Args&) { return Variant::I4(ClrGetSrcQuantization()); },
      [done](Args&, const Variant& v) {
        ClrSetSrcQuantization(static_cast<Y_COLOR_QUANTIZATION>(ToI4(v)));
        done();
      });
  b.Prop(
      "DstQuantization", [](Args&) { return Variant::I4(ClrGetDstQuantization()); },
      [done](Args&, const Variant& v) {
        ClrSetDstQuantization(static_cast<Y_COLOR_QUANTIZATION>(ToI4(v)));
        done();
      });
  b.Prop("Obj", [this](Args&) { return Self(); });
  b.Prop("EmbeddedObject", [this](Args&) { return EmbeddedHandle(&lookup_); });
  b.Fn("AdjustGainOffset", [this, done](Args& a) {
    lookup_.AdjustGainOffset(System(a, 0), a.R4(1), a.R4(2), a.R4(3), a.R4(4), a.R4(5), a.R4(6));
    return done();
  });
  b.Fn("ConvertToRGB", [this, done](Args& a) {
    lookup_.ConvertToRGB(System(a, 0));
    return done();
  });
  b.Fn("ConvertFromRGB", [this, done](Args& a) {
    lookup_.ConvertFromRGB(System(a, 0));
    return done();
  });
  b.Fn("Calibrate1", [this, done](Args& a) {
    lookup_.Calibrate(ColourAt(a, 0), a.R4(3), a.R4(4), a.R4(5));
    return done();
  });
  // Each point takes six arguments, a colour and then three numbers, so point n starts at 6n. The
  // third point (n = 2) has its colour at 12 to 14 and its numbers at 15 to 17, which makes 18
  // arguments here and 24 in Calibrate4.
  b.Fn("Calibrate3", [this, done](Args& a) {
    lookup_.Calibrate(ColourAt(a, 0), a.R4(3), a.R4(4), a.R4(5), ColourAt(a, 6), a.R4(9), a.R4(10), a.R4(11),
                      ColourAt(a, 12), a.R4(15), a.R4(16), a.R4(17));
    return done();
  });
  b.Fn("Calibrate4", [this, done](Args& a) {
    lookup_.Calibrate(ColourAt(a, 0), a.R4(3), a.R4(4), a.R4(5), ColourAt(a, 6), a.R4(9), a.R4(10), a.R4(11),
                      ColourAt(a, 12), a.R4(15), a.R4(16), a.R4(17), ColourAt(a, 18), a.R4(21), a.R4(22), a.R4(23));
    return done();
  });
  b.Fn("SetTransform", [this, done](Args& a) {
    // If the value names no colour procedure, the table is left as it was, yet done still runs.
    if (const HostProcedure* p = ResolveProcedure(a.I4(0), ProcedureKind::Color)) {
      // The scope must stay open for the whole library call, because NodeAdapter looks the
      // procedure up while the table is being filled.
      ProcedureScope scope(p);
      lookup_.SetTransform(&NodeAdapter, System(a, 1), System(a, 2));
    }
    return done();
  });
  b.Fn("Transform", [this, done](Args& a) {
    YC24 out{};
    lookup_.Transform(ColourAt(a, 0), out);
    a.Out(3) = Variant::I2(out.C0());
    a.Out(4) = Variant::I2(out.C1());
    a.Out(5) = Variant::I2(out.C2());
    return done();
  });
  b.Fn("TransformImage", [this, done](Args& a) {
    constexpr const char* kText = "Type mismatch (YC24Image.Object or YC24ROI.Object expected)";
    YROIC24* src = RegionOf<C24Traits>(a.Disp(0));
    if (!src) TypeMismatch(kText);
    YROIC24* dst = RegionOf<C24Traits>(a.Disp(1));
    if (!dst) TypeMismatch(kText);
    // The destination takes the source's size first, so a 640 by 480 source gives a 640 by 480
    // result. Both arguments have passed their type test by then, so a refused one resizes
    // nothing.
    dst->SetSize(src->GetWidth(), src->GetHeight());
    lookup_.Transform(src, dst);
    return done();
  });
  b.Fn("WhiteBalance", [this, done](Args& a) {
    lookup_.WhiteBalance(a.R4(0), a.R4(1), a.R4(2), a.R4(3), a.R4(4));
    return done();
  });
}

}  // namespace lumarix::activex
