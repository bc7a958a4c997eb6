// The main control's point operations: operators, conversions, gain and
// offset, host transforms, lookups, uniformisation, recursive averages,
// noise, thresholds and histograms.
#include "YImage.h"
#include "main/MainArgs.h"
#include "module/HostProcedures.h"

namespace lumarix::activex::mainops {

using namespace lumarix::com;

namespace {
// The operator is read from argument 0, so the image and constant indexes in the members below
// start at 1.
ARITH_LOGIC_OPERATIONS Op(Args& a) { return static_cast<ARITH_LOGIC_OPERATIONS>(a.I4(0)); }
constexpr const char* kC24Dst = "Type mismatch (YC24Image.Object or YC24ROI.Object expected as DstImage)";

// The library's grey callback: the host procedure of the running Transform.
unsigned char PixelAdapter(unsigned char v) {
  // The library's callback receives a pixel and no context, so the procedure has to be found
  // through the scope that Transform opens around the call.
  const HostProcedure* p = ProcedureScope::Current(ProcedureKind::Pixel);
  // Only the low eight bits of the host's answer are kept: 300 becomes 44 and -1 becomes 255. With
  // no procedure in scope the pixel passes through unchanged.
  return p ? static_cast<unsigned char>(p->pixel(v) & 0xFF) : v;
}

void BindOperators(MainBinder& b) {
  b.Op("OpBW8Cst2", [](Args& a) {
    // There is no source image here, so the destination is used at the size it already has.
    YROIBW8* dst = Need<BW8Traits>(a, 2, "DstImage");
    ImgOper(Op(a), Byte(a, 1), dst);
  });
  b.Op("OpBW8Cst23", [](Args& a) {
    auto [src, dst] = SizedBW8(a, 2, 3);
    ImgOper(Op(a), Byte(a, 1), src, dst);
  });
  b.Op("Op1BW8Cst3", [](Args& a) {
    auto [src, dst] = SizedBW8(a, 1, 3);
    // The constant is the second operand here and the first in OpBW8Cst23. The order decides the
    // result for any operator that is not commutative.
    ImgOper(Op(a), src, Byte(a, 2), dst);
  });
  // Colour reads three consecutive arguments, so a constant at 1 occupies 1 to 3 and the
  // destination comes at 4.
  b.Op("OpC24Cst2", [](Args& a) { ImgOper(Op(a), Colour(a, 1), DstC24(a, 4)); });
  b.Op("OpC24Cst23", [](Args& a) {
    auto [src, dst] = SizedC24(a, 4, 5);
    ImgOper(Op(a), Colour(a, 1), src, dst);
  });
  b.Op("Op1C24Cst3", [](Args& a) {
    // With the source at 1 and the colour at 2 to 4, the destination falls at 5.
    auto [src, dst] = SizedC24(a, 1, 5);
    ImgOper(Op(a), src, Colour(a, 2), dst);
  });
  b.Op("Op12", [](Args& a) {
    // The destination's type is settled first because it limits the sources: a grey destination
    // takes only a grey source, a colour one takes either.
    if (YROIBW8* dst = Try<BW8Traits>(a, 2)) {
      // An overlay needs a colour destination, so a grey one is refused here, before the source is
      // looked at or anything is sized.
      if (Op(a) == IMG_OVERLAY) TypeMismatch(kC24Dst);
      YROIBW8* src = SrcBW8(a, 1);
      SizeLike(dst, src);
      return ImgOper(Op(a), src, dst);
    }
    YROIC24* dst = DstC24(a, 2);
    if (YROIC24* src = Try<C24Traits>(a, 1)) {
      SizeLike(dst, src);
      return ImgOper(Op(a), src, dst);
    }
    // The colour attempt has failed by now, so a source that is neither kind is reported with the
    // BW8 text.
    YROIBW8* src = SrcBW8(a, 1);
    SizeLike(dst, src);
    ImgOper(Op(a), src, dst);
  });
  b.Op("Op123", [](Args& a) {
    const auto op = Op(a);
    if (YROIBW8* dst = Try<BW8Traits>(a, 3)) {
      if (op == IMG_OVERLAY) TypeMismatch(kC24Dst);
      YROIBW8* s1 = Try<BW8Traits>(a, 1);
      YROIBW8* s2 = Try<BW8Traits>(a, 2);
      if (!s1 || !s2) Mismatch(Kinds<BW8Traits>(), "SrcImage1 and SrcImage2");
      // The destination follows the first source. The sizes of the two sources are not compared
      // here.
      SizeLike(dst, s1);
      return ImgOper(op, s1, s2, dst);
    }
    YROIC24* dst = DstC24(a, 3);
    if (YROIBW8* s1 = Try<BW8Traits>(a, 1)) {
      if (YROIC24* s2 = Try<C24Traits>(a, 2)) {
        SizeLike(dst, s1);
        return ImgOper(op, s1, s2, dst);
      }
      // Two grey sources into a colour destination are accepted only for the overlay. With any
      // other operator, a grey first source needs a colour second one, which is what the message
      // asks for.
      if (op != IMG_OVERLAY) Mismatch(Kinds<C24Traits>(), "SrcImage2");
      YROIBW8* s2 = Try<BW8Traits>(a, 2);
      if (!s2) Mismatch(kEitherKinds, "SrcImage2");
      SizeLike(dst, s1);
      return ImgOper(op, s1, s2, dst);
    }
    YROIC24* s1 = Try<C24Traits>(a, 1);
    if (!s1) Mismatch(kEitherKinds, "SrcImage1");
    // After a colour first source the second may be grey or colour, and each pairing has its own
    // ImgOper overload.
    if (YROIBW8* s2 = Try<BW8Traits>(a, 2)) {
      SizeLike(dst, s1);
      return ImgOper(op, s1, s2, dst);
    }
    YROIC24* s2 = Need<C24Traits>(a, 2, "SrcImage2");
    SizeLike(dst, s1);
    ImgOper(op, s1, s2, dst);
  });
}

void BindConversions(MainBinder& b) {
  b.Op("Convert", [](Args& a) {
    // The source's type sets the direction: grey converts to colour, and anything else must be
    // colour and converts to grey. No argument names the direction.
    if (YROIBW8* src = Try<BW8Traits>(a, 0)) {
      YROIC24* dst = DstC24(a, 1);
      SizeLike(dst, src);
      return ImgConvert(src, dst);
    }
    YROIC24* src = SrcC24(a, 0);
    YROIBW8* dst = DstBW8(a, 1);
    SizeLike(dst, src);
    ImgConvert(src, dst);
  });
  b.Op("ConvertBW16", [](Args& a) {
    if (YROIBW8* src = Try<BW8Traits>(a, 0)) {
      YROIBW16* dst = Need<BW16Traits>(a, 1, "DstImage");
      SizeLike(dst, src);
      return ImgConvert(src, dst, U(a, 2));
    }
    YROIBW16* src = Need<BW16Traits>(a, 0, "SrcImage");
    YROIBW8* dst = DstBW8(a, 1);
    SizeLike(dst, src);
    ImgConvert(src, dst, U(a, 2));
  });
  b.Op("GainOffset", [](Args& a) {
    auto [src, dst] = SizedBW8(a, 0, 1);
    ImgGainOffset(src, dst, F(a, 2), F(a, 3));
  });
  b.Op("GainOffsetC24", [](Args& a) {
    auto [src, dst] = SizedC24(a, 0, 1);
    // Arguments 2 to 4 form the first colour triple and 5 to 7 the second, so each channel has its
    // own pair of values.
    ImgGainOffset(src, dst, YColor(F(a, 2), F(a, 3), F(a, 4)), YColor(F(a, 5), F(a, 6), F(a, 7)));
  });
  b.Op("Transform", [](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    YROIBW8* dst = DstBW8(a, 1);
    const HostProcedure* p = ResolveProcedure(a.I4(2), ProcedureKind::Pixel);
    // Leaving before SizeLike means the destination is untouched when no procedure was resolved.
    if (!p) return;
    SizeLike(dst, src);
    // The scope must stay a named local that lives through ImgTransform. As a temporary it would
    // end with its own statement, and PixelAdapter would then find no procedure and copy the
    // pixels unchanged.
    ProcedureScope scope(p);
    ImgTransform(src, dst, &PixelAdapter, a.Bool(3) ? 1 : 0);
  });
  b.Op("Lut", [](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    YROIBW8* dst = DstBW8(a, 1);
    // The vector is checked ahead of the sizing, so a wrong one leaves the destination alone.
    auto* lut = NeedVector<YBW8Vector>(a, 2, "Type mismatch (YBW8Vector.Object expected as LUTVector)");
    SizeLike(dst, src);
    ImgLut(src, dst, lut);
  });
  b.Op("Normalize", [](Args& a) {
    auto [src, dst] = SizedBW8(a, 0, 1);
    ImgNormalize(src, dst, F(a, 2), F(a, 3));
  });
  b.Op("Uniformize1", [](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    YROIBW8* dst = DstBW8(a, 3);
    // The background is checked after the destination though it comes earlier in the argument
    // list, so with both wrong the message names DstImage.
    YROIBW8* light = Need<BW8Traits>(a, 2, "LightBackgroundImage");
    SizeLike(dst, src);
    ImgUniformize(src, Byte(a, 1), light, dst);
  });
  b.Op("Uniformize2", [](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    YROIBW8* dst = DstBW8(a, 5);
    YROIBW8* light = Need<BW8Traits>(a, 2, "LightBackgroundImage");
    YROIBW8* dark = Need<BW8Traits>(a, 4, "DarkBackgroundImage");
    SizeLike(dst, src);
    ImgUniformize(src, Byte(a, 1), light, Byte(a, 3), dark, dst);
  });
  constexpr const char* kLut16 = "Type mismatch (YBW16Vector.Object expected as LUTVector)";
  b.Op("SetRecursiveAverageLUT",
       [](Args& a) { ImgSetRecursiveAverageLUT(NeedVector<YBW16Vector>(a, 0, kLut16), F(a, 1), F(a, 2)); });
  b.Op("RecursiveAverage", [](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    YROIBW8* dst = DstBW8(a, 2);
    // The store is a BW16 image that the host owns and passes in again on each call. Only the
    // destination is sized to the source, not the store.
    YROIBW16* store = Need<BW16Traits>(a, 1, "Store Image");
    auto* lut = NeedVector<YBW16Vector>(a, 3, kLut16);
    SizeLike(dst, src);
    ImgRecursiveAverage(src, store, dst, lut);
  });
}

void BindNoise(MainBinder& b) {
  // The measures hand their value back, and, like every other member, raise
  // a failure instead of leaving it in the error code.
  auto measure = [](auto call) {
    return [call](Args& a) {
      YROIBW8* src = SrcBW8(a, 0);
      const float v = call(a, src);
      CheckLibraryError();
      return Variant::R4(v);
    };
  };
  b.Fn("RmsNoise", measure([](Args& a, YROIBW8* src) {
         return ImgRmsNoise(src, Need<BW8Traits>(a, 1, "reference Image"), static_cast<IMG_REFERENCE_NOISE>(a.I4(2)));
       }));
  b.Fn("RmsNoiseAveraged", measure([](Args& a, YROIBW8* src) {
         // The averaged form takes a BW16 reference and an extra unsigned argument at 2, which
         // moves the noise kind to 3.
         return ImgRmsNoise(src, Need<BW16Traits>(a, 1, "reference Image"), U(a, 2),
                            static_cast<IMG_REFERENCE_NOISE>(a.I4(3)));
       }));
  b.Op("SignalNoiseRatio", [](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    ImgSignalNoiseRatio(src, Need<BW8Traits>(a, 1, "reference Image"), static_cast<IMG_REFERENCE_NOISE>(a.I4(2)));
  });
  b.Op("SignalNoiseRatioAveraged", [](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    ImgSignalNoiseRatio(src, Need<BW16Traits>(a, 1, "reference Image"), U(a, 2),
                        static_cast<IMG_REFERENCE_NOISE>(a.I4(3)));
  });
}

void BindThresholds(MainBinder& b) {
  b.Op("ThresholdBW8", [](Args& a) {
    auto [src, dst] = SizedBW8(a, 0, 1);
    ImgThreshold(src, dst, U(a, 2), Byte(a, 3), Byte(a, 4), 0.5f);
  });
  b.Op("DoubleThreshold", [](Args& a) {
    auto [src, dst] = SizedBW8(a, 0, 1);
    ImgDoubleThreshold(src, dst, U(a, 2), U(a, 3), Byte(a, 4), Byte(a, 5), Byte(a, 6));
  });
  b.Op("ThresholdC24Lookup", [](Args& a) {
    YROIC24* src = SrcC24(a, 0);
    YROIBW8* dst = DstBW8(a, 1);
    // The two colours fill arguments 2 to 4 and 5 to 7, which puts the lookup at 8 and the output
    // bytes at 9 and 10.
    YColorLookup* lookup = NeedLookup(a, 8);
    SizeLike(dst, src);
    ImgThreshold(src, dst, Colour(a, 2), Colour(a, 5), lookup, Byte(a, 9), Byte(a, 10));
  });
  b.Op("ThresholdC24", [](Args& a) {
    YROIC24* src = SrcC24(a, 0);
    YROIBW8* dst = DstBW8(a, 1);
    SizeLike(dst, src);
    // Without a lookup argument the output bytes move down to 8 and 9, and a null pointer takes
    // the lookup's place.
    ImgThreshold(src, dst, Colour(a, 2), Colour(a, 5), nullptr, Byte(a, 8), Byte(a, 9));
  });
  constexpr const char* kHist = "Type mismatch (YBW8HistogramVector.Object expected as HistogramVector)";
  b.Op("IsodataThreshold", [](Args& a) {
    auto* h = NeedVector<YBW8HistogramVector>(a, 0, kHist);
    a.Out(3) = Variant::I4(ImgIsodataThreshold(h, U(a, 1), U(a, 2)));
  });
  // The handler keeps the control's address rather than a reference to the binder, so it does not
  // depend on how long the binder lives.
  b.Fn("AutoThresholdLevel", [c = &b.Control()](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    const YBW8 level = ImgAutoThreshold(src, static_cast<IMG_THRESHOLD_MODES>(a.I4(1)), F(a, 2));
    // A library error is raised here, so a failed call neither marks the control modified nor
    // returns a level.
    CheckLibraryError();
    c->MarkModified();
    return Variant::I2(level);
  });
  b.Op("AutoThreshold", [](Args& a) {
    auto [src, dst] = SizedBW8(a, 0, 1);
    // Argument 2 goes into the threshold position of the same function ThresholdBW8 uses. The
    // output values are fixed at 0 and 255, and the last argument comes from the host instead of
    // being 0.5.
    ImgThreshold(src, dst, static_cast<unsigned>(a.I4(2)), 0, 255, F(a, 3));
  });
  b.Op("Histogram", [](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    ImgHistogram(src, NeedVector<YBW8HistogramVector>(a, 1, kHist));
  });
  b.Fn("AnalyseHistogram", [c = &b.Control()](Args& a) {
    auto* h = NeedVector<YBW8HistogramVector>(a, 0, kHist);
    const float v = ImgAnalyseHistogram(h, static_cast<IMG_HISTOGRAM_FEATURE>(a.I4(1)), a.I4(2), a.I4(3));
    CheckLibraryError();
    // As in AutoThresholdLevel, marking comes after the error check because Fn adds no ending of
    // its own.
    c->MarkModified();
    return Variant::R4(v);
  });
  b.Op("Equalize", [](Args& a) {
    auto [src, dst] = SizedBW8(a, 0, 1);
    ImgEqualize(src, dst);
  });
  b.Op("SetupEqualize", [](Args& a) {
    auto* h = NeedVector<YBW8HistogramVector>(
        a, 0, "Type mismatch (YBW8HistogramVector.Object expected as Histogram Vector)");
    auto* lut = NeedVector<YBW8Vector>(a, 1, "Type mismatch (YBW8Vector.Object expected as Lookup Table Vector)");
    // The second vector is a YBW8Vector, the type Lut takes as its argument 2, so a table set up
    // here can be applied with that member.
    ImgSetupEqualize(h, lut);
  });
}
}  // namespace

void BindImageOps(MainBinder& b) {
  BindOperators(b);
  BindConversions(b);
  BindNoise(b);
  BindThresholds(b);
}

}  // namespace lumarix::activex::mainops
