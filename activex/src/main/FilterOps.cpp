// The main control's neighbourhood operations (filters, kernels,
// morphology, interlaced frames, shrinking), geometry, warps, point-pair
// calibration and renders.
#include <type_traits>

#include "YDraw.h"
#include "YImage.h"
#include "YMeasure.h"
#include "main/MainArgs.h"

namespace lumarix::activex::mainops {

using namespace lumarix::com;

namespace {
// The test is an exact match on the pointer type, so it fits what decltype gives for the auto*
// parameters of the handlers below. A type that differs at all, such as a const pointer, would
// take the colour branch.
template <class R>
constexpr bool kGrey = std::is_same_v<R, YROIBW8*>;
// Values beyond the border: white and black for each pixel type.
template <class R>
auto White() {
  // The grey branch returns an int and the colour one the type of YWhite24. One function can do
  // both only because if constexpr drops the branch not taken before the return type is deduced.
  if constexpr (kGrey<R>) return 255;
  else return YWhite24;
}
template <class R>
auto Black() {
  if constexpr (kGrey<R>) return 0;
  else return YBlack24;
}

// One neighbourhood operation over a BW8 or C24 source: the source's type
// chooses the form, the destination must match it and takes its size.
template <class F>
void OnEither(Args& a, F call) {
  // Try answers null where Need would raise, so a source that is not grey gets a second chance as
  // colour before the call is refused.
  if (YROIBW8* src = Try<BW8Traits>(a, 0)) {
    YROIBW8* dst = DstBW8(a, 1);
    // Sizing comes after both type checks, so a destination of the wrong kind is refused with its
    // size unchanged.
    SizeLike(dst, src);
    return call(src, dst);
  }
  YROIC24* src = Try<C24Traits>(a, 0);
  if (!src) Mismatch(kEitherKinds, "SrcImage");
  YROIC24* dst = DstC24(a, 1);
  SizeLike(dst, src);
  call(src, dst);
}

// The kernel is looked at before the images; a missing kernel is refused
// like a wrong one.
YKernel* NeedKernel(Args& a, std::size_t i) {
  YKernel* k = KernelOf(a.Disp(i));
  // TypeMismatch does not return, so callers may use the kernel without a null test of their own.
  if (!k) TypeMismatch("Type mismatch (YKernel.Object expected as Kernel)");
  return k;
}

// A member over (SrcImage, DstImage) and nothing else.
#define LMX_PLAIN(name, fn) b.Op(name, [](Args& a) { OnEither(a, [](auto* s, auto* d) { fn(s, d); }); })
// (SrcImage, DstImage, long HalfWidth, long HalfHeight).
#define LMX_HALVES(name, fn) \
  b.Op(name, [](Args& a) { OnEither(a, [&a](auto* s, auto* d) { fn(s, d, U(a, 2), U(a, 3)); }); })
// (SrcImage, DstImage, long HalfWidth).
#define LMX_HALF(name, fn) b.Op(name, [](Args& a) { OnEither(a, [&a](auto* s, auto* d) { fn(s, d, U(a, 2)); }); })

// The handlers return nothing and test no result themselves. They run inside MainBinder::Op, which
// turns a library error into a raised one after the call and puts back a destination that SizeLike
// had resized.
void BindFilters(MainBinder& b) {
  b.Op("Convolution", [](Args& a) {
    // Resolving the kernel outside OnEither keeps its refusal ahead of any sizing of the
    // destination.
    YKernel* k = NeedKernel(a, 2);
    OnEither(a, [k](auto* s, auto* d) { ImgConvolKernel(s, d, k); });
  });
  b.Op("SymmetricConvolution", [](Args& a) {
    YKernel* k = NeedKernel(a, 2);
    OnEither(a, [k](auto* s, auto* d) { ImgConvolSymmetricKernel(s, d, k); });
  });
  LMX_PLAIN("Highpass1", ImgConvolHighpass1);
  LMX_PLAIN("Highpass2", ImgConvolHighpass2);
  LMX_PLAIN("Lowpass1", ImgConvolLowpass1);
  LMX_PLAIN("Lowpass2", ImgConvolLowpass2);
  LMX_PLAIN("Lowpass3", ImgConvolLowpass3);
  LMX_PLAIN("SobelX", ImgConvolSobelX);
  LMX_PLAIN("SobelY", ImgConvolSobelY);
  LMX_PLAIN("Sobel", ImgConvolSobel);
  LMX_PLAIN("PrewittX", ImgConvolPrewittX);
  LMX_PLAIN("PrewittY", ImgConvolPrewittY);
  LMX_PLAIN("Prewitt", ImgConvolPrewitt);
  LMX_PLAIN("Laplacian4", ImgConvolLaplacian4);
  LMX_PLAIN("Laplacian8", ImgConvolLaplacian8);
  LMX_PLAIN("LaplacianX", ImgConvolLaplacianX);
  LMX_PLAIN("LaplacianY", ImgConvolLaplacianY);
  LMX_PLAIN("Roberts", ImgConvolRoberts);
  // The gradients run the gradient filters their names say.
  LMX_PLAIN("Gradiant", ImgConvolGradient);
  LMX_PLAIN("GradientX", ImgConvolGradientX);
  LMX_PLAIN("GradientY", ImgConvolGradientY);
  LMX_HALVES("Uniform", ImgConvolUniform);
  // Gaussian runs the Gaussian filter with its two half sizes.
  LMX_HALVES("Gaussian", ImgConvolGaussian);
  // The handler stores copies of half and gaussian because it runs long after this function has
  // returned. The reference to b is used only while binding.
  auto square = [&b](const char* name, unsigned half, bool gaussian) {
    b.Op(name, [half, gaussian](Args& a) {
      OnEither(a, [half, gaussian](auto* s, auto* d) {
        if (gaussian) ImgConvolGaussian(s, d, half, 0xFFFFFFFFu);
        else ImgConvolUniform(s, d, half, 0xFFFFFFFFu);
      });
    });
  };
  // A half size of n spans 2n + 1 pixels, so 1 gives the 3x3 member, 2 the 5x5 and 3 the 7x7.
  square("Uniform3x3", 1, false);
  square("Uniform5x5", 2, false);
  square("Uniform7x7", 3, false);
  square("Gaussian3x3", 1, true);
  square("Gaussian5x5", 2, true);
  square("Gaussian7x7", 3, true);
  b.Op("Median", [](Args& a) {
    OnEither(a, [](auto* s, auto* d) {
      // The colour median takes a third argument that the grey one does without. The test has to
      // be if constexpr, so that the form that does not fit the pixel type is never instantiated.
      if constexpr (kGrey<decltype(s)>) ImgMedian(s, d);
      else ImgMedian(s, d, YGray24);
    });
  });
  // Shrink averages the source into the destination's own size.
  b.Op("Shrink", [](Args& a) {
    // The cast to void drops the result of ImgShrink, so this return agrees with the colour path,
    // which ends without a value. OnEither is not used here because it would give the destination
    // the source's size and leave nothing to shrink to.
    if (YROIBW8* src = Try<BW8Traits>(a, 0)) return (void)ImgShrink(src, DstBW8(a, 1));
    YROIC24* src = Try<C24Traits>(a, 0);
    if (!src) Mismatch(kEitherKinds, "SrcImage");
    ImgShrink(src, DstC24(a, 1));
  });
}

// Border values are chosen to be neutral. Erosion takes a minimum, so white outside changes
// nothing: min(40, 255) is 40. Dilation takes a maximum, so black does the same: max(40, 0) is 40.
// Swapping them would let the border eat into the edges of the result.
void BindMorphology(MainBinder& b) {
  b.Op("Open", [](Args& a) {
    // An opening erodes and then dilates, hence white first and black second.
    OnEither(a, [&a](auto* s, auto* d) { ImgOpen(s, d, L(a, 2), White<decltype(s)>(), Black<decltype(s)>()); });
  });
  b.Op("Close", [](Args& a) {
    // A closing dilates and then erodes, so the two border values come in the opposite order to
    // Open.
    OnEither(a, [&a](auto* s, auto* d) { ImgClose(s, d, L(a, 2), Black<decltype(s)>(), White<decltype(s)>()); });
  });
  b.Op("Erode",
       [](Args& a) { OnEither(a, [&a](auto* s, auto* d) { ImgErode(s, d, L(a, 2), White<decltype(s)>()); }); });
  b.Op("Dilate",
       [](Args& a) { OnEither(a, [&a](auto* s, auto* d) { ImgDilate(s, d, L(a, 2), Black<decltype(s)>()); }); });
  b.Op("BlackTopHat", [](Args& a) {
    // The black top hat is built on a closing and takes its border values in the order of Close;
    // the white one below is built on an opening and follows Open.
    OnEither(a, [&a](auto* s, auto* d) { ImgBlackTopHat(s, d, L(a, 2), Black<decltype(s)>(), White<decltype(s)>()); });
  });
  b.Op("WhiteTopHat", [](Args& a) {
    OnEither(a, [&a](auto* s, auto* d) { ImgWhiteTopHat(s, d, L(a, 2), White<decltype(s)>(), Black<decltype(s)>()); });
  });
  LMX_HALVES("OpenBox", ImgOpenBox);
  LMX_HALVES("CloseBox", ImgCloseBox);
  LMX_HALVES("ErodeBox", ImgErodeBox);
  LMX_HALVES("DilateBox", ImgDilateBox);
  LMX_HALVES("BlackTopHatBox", ImgBlackTopHatBox);
  LMX_HALVES("WhiteTopHatBox", ImgWhiteTopHatBox);
  LMX_HALVES("MorphoGradientBox", ImgMorphoGradientBox);
  // The disk members have one size argument where the box members have two, so they are bound
  // through LMX_HALF and read nothing past argument 2.
  LMX_HALF("OpenDisk", ImgOpenDisk);
  LMX_HALF("CloseDisk", ImgCloseDisk);
  LMX_HALF("ErodeDisk", ImgErodeDisk);
  LMX_HALF("DilateDisk", ImgDilateDisk);
  LMX_HALF("BlackTopHatDisk", ImgBlackTopHatDisk);
  LMX_HALF("WhiteTopHatDisk", ImgWhiteTopHatDisk);
  LMX_HALF("MorphoGradientDisk", ImgMorphoGradientDisk);
  // Thin and Thick keep the host's iteration count.
  b.Op("Thin", [](Args& a) {
    YKernel* k = NeedKernel(a, 2);
    OnEither(a, [&a, k](auto* s, auto* d) {
      // The count is read into a local, so if the library changes the variable it is given, the
      // host's own argument stays as it was.
      int n = a.I2(4);
      ImgThin(s, d, k, static_cast<KERNEL_ROTATION>(a.I4(3)), n);
    });
  });
  b.Op("Thick", [](Args& a) {
    YKernel* k = NeedKernel(a, 2);
    OnEither(a, [&a, k](auto* s, auto* d) {
      int n = a.I2(4);
      ImgThick(s, d, k, static_cast<KERNEL_ROTATION>(a.I4(3)), n);
    });
  });
  b.Op("RebuildFrame", [](Args& a) { OnEither(a, [&a](auto* s, auto* d) { ImgRebuildFrame(s, d, U(a, 2)); }); });
  // Argument 2 is read with L and keeps its sign, while argument 3 is passed as unsigned.
  b.Op("RealignFrame",
       [](Args& a) { OnEither(a, [&a](auto* s, auto* d) { ImgRealignFrame(s, d, L(a, 2), U(a, 3)); }); });
}
#undef LMX_PLAIN
#undef LMX_HALVES
#undef LMX_HALF

// A member over one image of either type, in place or read only.
template <class F>
void OnSource(Args& a, F call) {
  // No destination is involved and nothing is resized, so Op's record of sized destinations stays
  // empty for these members.
  if (YROIBW8* src = Try<BW8Traits>(a, 0)) return call(src);
  YROIC24* src = Try<C24Traits>(a, 0);
  if (!src) Mismatch(kEitherKinds, "SrcImage");
  call(src);
}

// Source of either type, then a destination of the same type (at `dst`),
// sized or not.
template <class F>
void SourceThenDestination(Args& a, std::size_t dst, bool size, F call) {
  // Both images are checked before any sizing. With `size` false the destination keeps its own
  // dimensions, for operations whose output frame the host chooses.
  if (YROIBW8* src = Try<BW8Traits>(a, 0)) {
    YROIBW8* d = DstBW8(a, dst);
    if (size) SizeLike(d, src);
    return call(src, d);
  }
  YROIC24* src = Try<C24Traits>(a, 0);
  if (!src) Mismatch(kEitherKinds, "SrcImage");
  YROIC24* d = DstC24(a, dst);
  if (size) SizeLike(d, src);
  call(src, d);
}

void BindGeometry(MainBinder& b) {
  b.Op("Distance", [](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    // ImageBW16 accepts image controls only, so a BW16 region is refused here with the same text
    // as any other wrong object.
    YImageBW16* dst = ImageBW16(a.Disp(1));
    if (!dst) TypeMismatch("Type mismatch (YBW16Image.Object expected as DstImage)");
    ImgDistance(src, dst, L(a, 2));
  });
  b.Op("LocalAverage", [](Args& a) {
    // The destination is already sized when the remaining arguments are read. Should reading one
    // of them raise, the catch in Op restores the old size and pixels.
    auto [src, dst] = SizedBW8(a, 0, 1);
    ImgLocalAverage(src, dst, U(a, 2), U(a, 3));
  });
  b.Op("LocalDeviation", [](Args& a) {
    auto [src, dst] = SizedBW8(a, 0, 1);
    ImgLocalDeviation(src, dst, U(a, 2), U(a, 3));
  });
  b.Op("MatchFrames", [](Args& a) {
    OnSource(a, [&a](auto* s) {
      // Starting from 0 gives the host's output argument a defined value even if the library
      // leaves `best` alone.
      int best = 0;
      ImgMatchFrames(s, L(a, 1), L(a, 2), L(a, 3), best);
      a.Out(4) = Variant::I4(best);
    });
  });
  b.Op("VerticalMirror", [](Args& a) { OnSource(a, [](auto* s) { ImgVerticalMirror(s); }); });
  b.Op("HorizontalMirror", [](Args& a) { OnSource(a, [](auto* s) { ImgHorizontalMirror(s); }); });
  b.Op("ScaleRotate", [](Args& a) {
    // The destination is argument 8, behind the seven floats, and is not sized: the scaled and
    // rotated picture is drawn into whatever frame the host supplied.
    SourceThenDestination(a, 8, false, [&a](auto* s, auto* d) {
      ImgScaleRotate(s, F(a, 1), F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), d, L(a, 9));
    });
  });
  b.Op("RegisterTranslate", [](Args& a) {
    // Four floats select one overload of ImgRegister and the eight floats of Register below select
    // another, so the number of arguments passed matters as much as their order.
    SourceThenDestination(a, 1, true,
                          [&a](auto* s, auto* d) { ImgRegister(s, d, F(a, 2), F(a, 3), F(a, 4), F(a, 5), L(a, 6)); });
  });
  b.Op("Register", [](Args& a) {
    SourceThenDestination(a, 1, true, [&a](auto* s, auto* d) {
      ImgRegister(s, d, F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), F(a, 8), F(a, 9), L(a, 10),
                  a.Bool(11) ? 1 : 0);
    });
  });
  // As a constexpr local, the text can be used in the handlers below without being captured.
  constexpr const char* kWarpText = "Type mismatch (YBW16Image.Object expected as warp image)";
  // The warp tables: refused like any other wrong argument, and checked.
  b.Op("SetCircleWarp", [](Args& a) {
    // The two tables follow eight scalar arguments, 0 to 7, and both must resolve before the
    // library is called.
    YImageBW16* x = ImageBW16(a.Disp(8));
    YImageBW16* y = ImageBW16(a.Disp(9));
    if (!x || !y) TypeMismatch(kWarpText);
    ImgSetCircleWarp(F(a, 0), F(a, 1), L(a, 2), F(a, 3), F(a, 4), L(a, 5), F(a, 6), F(a, 7), x, y);
  });
  b.Op("Warp", [](Args& a) {
    auto warp = [&a](auto* s, auto* d) {
      YImageBW16* x = ImageBW16(a.Disp(2));
      YImageBW16* y = ImageBW16(a.Disp(3));
      // This check runs after those of the source and destination, so a wrong image is reported
      // ahead of a wrong table.
      if (!x || !y) TypeMismatch(kWarpText);
      x->SetSize(d->GetWidth(), d->GetHeight());
      y->SetSize(d->GetWidth(), d->GetHeight());
      ImgWarp(s, d, x, y, L(a, 4), L(a, 5));
    };
    SourceThenDestination(a, 1, false, warp);
  });
}

// The handlers share no data here; the point pairs and the calibration made from them live in the
// library between calls. A host therefore adds its pairs first, runs one of the two setups next,
// and only then reads or applies the calibration.
void BindCalibration(MainBinder& b) {
  b.Op("EmptyCalibrationPointPairs", [](Args&) { MsrEmptyCalibrationPointPairs(); });
  b.Op("AddCalibrationPointPair", [](Args& a) { MsrAddCalibrationPointPair(F(a, 0), F(a, 1), F(a, 2), F(a, 3)); });
  b.Op("SetupLinearCalibration", [](Args&) { MsrSetupLinearCalibration(); });
  b.Op("SetupPerspectiveCalibration", [](Args&) { MsrSetupPerspectiveCalibration(); });
  // The library writes through float references, which cannot bind to the host's variants. The
  // values go to a local array first and are then copied out, v[3] to output 3 for instance.
  auto eight = [](void (*fn)(float&, float&, float&, float&, float&, float&, float&, float&)) {
    return [fn](Args& a) {
      float v[8] = {};
      fn(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
      for (int i = 0; i < 8; ++i) a.Out(i) = Variant::R4(v[i]);
    };
  };
  b.Op("GetCalibration", eight(&MsrGetCalibration));
  b.Op("GetInvCalibration", eight(&MsrGetInvCalibration));
  b.Op("GetCalibrationAngles", [](Args& a) {
    float v[3] = {};
    MsrGetCalibrationAngles(v[0], v[1], v[2]);
    for (int i = 0; i < 3; ++i) a.Out(i) = Variant::R4(v[i]);
  });
  // The parameter's type also picks the overload. MsrLinearCalibration exists for points and for
  // images, and passing its address here selects the form with two floats in and two out.
  auto point = [](void (*fn)(float, float, float&, float&)) {
    return [fn](Args& a) {
      float x = 0, y = 0;
      fn(F(a, 0), F(a, 1), x, y);
      a.Out(2) = Variant::R4(x);
      a.Out(3) = Variant::R4(y);
    };
  };
  b.Op("LinearCalibration", point(&MsrLinearCalibration));
  b.Op("InvLinearCalibration", point(&MsrInvLinearCalibration));
  b.Op("PerspectiveCalibration", point(&MsrPerspectiveCalibration));
  b.Op("InvPerspectiveCalibration", point(&MsrInvPerspectiveCalibration));
  // The same four library names are bound again below, this time resolved to their image overloads
  // by this parameter type.
  auto image = [](void (*fn)(YROIBW8*, YROIBW8*)) {
    return [fn](Args& a) {
      auto [src, dst] = SizedBW8(a, 0, 1);
      fn(src, dst);
    };
  };
  b.Op("LinearCalibrationImg", image(&MsrLinearCalibration));
  b.Op("InvLinearCalibrationImg", image(&MsrInvLinearCalibration));
  b.Op("PerspectiveCalibrationImg", image(&MsrPerspectiveCalibration));
  b.Op("InvPerspectiveCalibrationImg", image(&MsrInvPerspectiveCalibration));
}

void BindRenders(MainBinder& b) {
  b.Op("Render3DBW8", [](Args& a) {
    auto [src, dst] = SizedBW8(a, 0, 1);
    YRender3D(src, dst, F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6), L(a, 7));
  });
  b.Op("Render3DC24", [](Args& a) {
    YROIC24* src = SrcC24(a, 0);
    YROIC24* dst = DstC24(a, 2);
    // The depth image is argument 1 but is checked last, so if both it and the destination are
    // wrong the host hears about DstImage. Sizing waits until all three have passed.
    YROIBW8* z = Need<BW8Traits>(a, 1, "ZImage");
    SizeLike(dst, src);
    YRender3D(src, z, dst, F(a, 3), F(a, 4), F(a, 5), F(a, 6), F(a, 7), L(a, 8));
  });
  b.Op("RenderColorHistogram", [](Args& a) {
    auto [src, dst] = SizedC24(a, 0, 1);
    YRenderColorHistogram(src, dst, F(a, 2), F(a, 3), F(a, 4), F(a, 5), F(a, 6));
  });
}
}  // namespace

// This only registers handlers on the one binder; they run later, when a host calls the member by
// name.
void BindFilterOps(MainBinder& b) {
  BindFilters(b);
  BindMorphology(b);
  BindGeometry(b);
  BindCalibration(b);
  BindRenders(b);
}

}  // namespace lumarix::activex::mainops
