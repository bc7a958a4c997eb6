// The main control's measures: pixel statistics and moments, focus,
// projections, line segments and paths, profiles and peaks, contours and
// their measures.
#include "YImage.h"
#include "YObject.h"
#include "main/MainArgs.h"

namespace lumarix::activex::mainops {

using namespace lumarix::com;

namespace {
// Copies library results into the host's by-reference arguments from `first` on.
template <class... T>
void Results(Args& a, std::size_t first, const T&... v) {
  // The fold runs over the comma operator, which goes left to right, so i steps through the
  // arguments in the order the values are listed. For PixelStat, Results(a, 1, lo, hi, avg) fills
  // arguments 1, 2 and 3.
  std::size_t i = first;
  ((a.Out(i++) =
        [&] {
          // The C++ type picks the variant type: float becomes R4, a pixel byte I2, and anything
          // else is cast to a 32-bit integer. Changing the type of a local in a handler therefore
          // changes what the host receives.
          if constexpr (std::is_same_v<T, float>) return Variant::R4(v);
          else if constexpr (std::is_same_v<T, unsigned char>) return Variant::I2(v);
          else return Variant::I4(static_cast<std::int32_t>(v));
        }()),
   ...);
}

// The handlers here share one layout: the image is argument 0, inputs follow it, and the outputs
// start right after the last input. The index given to Results must move whenever an input is
// added or removed.
void BindPixelStatistics(MainBinder& b) {
  b.Op("PixelMin", [](Args& a) {
    // Starts at zero so that the host gets 0, not an undefined value, if the library returns
    // without writing it.
    unsigned char v = 0;
    ImgPixelMin(SrcBW8(a, 0), v);
    Results(a, 1, v);
  });
  b.Op("PixelMax", [](Args& a) {
    unsigned char v = 0;
    ImgPixelMax(SrcBW8(a, 0), v);
    Results(a, 1, v);
  });
  b.Op("PixelAverageBW8", [](Args& a) {
    float v = 0;
    ImgPixelAverage(SrcBW8(a, 0), v);
    Results(a, 1, v);
  });
  b.Op("PixelAverageC24", [](Args& a) {
    float m[3] = {};
    ImgPixelAverage(SrcC24(a, 0), m[0], m[1], m[2]);
    Results(a, 1, m[0], m[1], m[2]);
  });
  b.Op("PixelStat", [](Args& a) {
    unsigned char lo = 0, hi = 0;
    float avg = 0;
    ImgPixelStat(SrcBW8(a, 0), lo, hi, avg);
    Results(a, 1, lo, hi, avg);
  });
  b.Op("PixelStdDevBW8", [](Args& a) {
    float sd = 0, avg = 0;
    ImgPixelStdDev(SrcBW8(a, 0), sd, avg);
    Results(a, 1, sd, avg);
  });
  b.Op("PixelStdDevC24", [](Args& a) {
    float v[9] = {};
    ImgPixelStdDev(SrcC24(a, 0), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    // The nine values go out one at a time: v[0] lands in argument 1 and v[8] in argument 9.
    for (int i = 0; i < 9; ++i) Results(a, 1 + i, v[i]);
  });
  b.Op("PixelCount", [](Args& a) {
    int below = 0, between = 0, above = 0;
    // Arguments 1 and 2 are the two byte inputs, so the three counts go to arguments 3, 4 and 5.
    ImgPixelCount(SrcBW8(a, 0), Byte(a, 1), Byte(a, 2), below, between, above);
    Results(a, 3, below, between, above);
  });
  b.Op("Area", [](Args& a) {
    int n = 0;
    // One byte input here, so the result is argument 2; AreaDoubleThreshold has two and puts its
    // result in argument 3.
    ImgArea(SrcBW8(a, 0), Byte(a, 1), n);
    Results(a, 2, n);
  });
  b.Op("AreaDoubleThreshold", [](Args& a) {
    int n = 0;
    ImgAreaDoubleThreshold(SrcBW8(a, 0), Byte(a, 1), Byte(a, 2), n);
    Results(a, 3, n);
  });
  b.Op("PixelVarianceBW8", [](Args& a) {
    float var = 0, mean = 0;
    ImgPixelVariance(SrcBW8(a, 0), var, mean);
    Results(a, 1, var, mean);
  });
  b.Op("PixelVarianceC24", [](Args& a) {
    float v[9] = {};
    ImgPixelVariance(SrcC24(a, 0), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    for (int i = 0; i < 9; ++i) Results(a, 1 + i, v[i]);
  });
  b.Op("GravityCenter", [](Args& a) {
    float x = 0, y = 0;
    ImgGravityCenter(SrcBW8(a, 0), U(a, 1), x, y);
    Results(a, 2, x, y);
  });
  b.Op("BinaryMoments1", [](Args& a) {
    float m = 0, mx = 0, my = 0;
    // The number of float outputs selects the library overload: three here, six in BinaryMoments2.
    ImgBinaryMoments(SrcBW8(a, 0), U(a, 1), m, mx, my);
    Results(a, 2, m, mx, my);
  });
  b.Op("BinaryMoments2", [](Args& a) {
    float v[6] = {};
    ImgBinaryMoments(SrcBW8(a, 0), U(a, 1), v[0], v[1], v[2], v[3], v[4], v[5]);
    // Argument 1 is an input, so the six values fill arguments 2 to 7. WeighedMoments2 has no such
    // input and fills 1 to 6.
    for (int i = 0; i < 6; ++i) Results(a, 2 + i, v[i]);
  });
  b.Op("WeighedMoments1", [](Args& a) {
    float m = 0, mx = 0, my = 0;
    ImgWeighedMoments(SrcBW8(a, 0), m, mx, my);
    Results(a, 1, m, mx, my);
  });
  b.Op("WeighedMoments2", [](Args& a) {
    float v[6] = {};
    ImgWeighedMoments(SrcBW8(a, 0), v[0], v[1], v[2], v[3], v[4], v[5]);
    for (int i = 0; i < 6; ++i) Results(a, 1 + i, v[i]);
  });
  // Bound with Fn because it returns its result instead of filling an argument; it runs the
  // library check and marks the control itself.
  b.Fn("Focusing", [c = &b.Control()](Args& a) {
    float v = 0;
    if (YROIBW8* s = Try<BW8Traits>(a, 0)) {
      v = ImgFocusing(s);
    } else {
      YROIC24* s24 = Try<C24Traits>(a, 0);
      // Grey was tried first, so a null here means the argument is neither kind. The call below
      // relies on Mismatch not returning, as it would otherwise pass a null image.
      if (!s24) Mismatch(kEitherKinds, "SrcImage");
      v = ImgFocusing(s24);
    }
    CheckLibraryError();
    c->MarkModified();
    return Variant::R4(v);
  });
}

void BindProfiles(MainBinder& b) {
  // Being constexpr, this pointer can be used inside the handlers below without a capture.
  constexpr const char* kProjection = "Type mismatch (YBW32Vector.Object expected as Projection Vector)";
  b.Op("ProjectOnARow", [](Args& a) {
    // The image is fetched in its own statement because the order in which function arguments are
    // evaluated is unspecified. This way a call with both arguments wrong reports the image first.
    YROIBW8* src = SrcBW8(a, 0);
    ImgProjectOnARow(src, NeedVector<YBW32Vector>(a, 1, kProjection));
  });
  b.Op("ProjectOnAColumn", [](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    ImgProjectOnAColumn(src, NeedVector<YBW32Vector>(a, 1, kProjection));
  });
  // The image decides the form; the vector must be of that form.
  auto segment = [](const char* role, bool reading) {
    // One factory serves both directions. The role and direction are captured by value because the
    // returned handler outlives this call; role names the image argument in the mismatch error.
    return [role, reading](Args& a) {
      if (YROIBW8* img = Try<BW8Traits>(a, 0)) {
        auto* v = NeedVector<YBW8Vector>(a, 1, "Type mismatch (YBW8Vector.Object expected as Vector)");
        // The library call returns void, so this return only leaves the handler before the colour
        // branch. All the returns in the handler must stay void for its return type to be deduced.
        if (reading) return ImgImageToLineSegment(img, v, L(a, 2), L(a, 3), L(a, 4), L(a, 5));
        return ImgLineSegmentToImage(img, v, L(a, 2), L(a, 3), L(a, 4), L(a, 5));
      }
      // Reached only when the image is not grey; from here on the vector must be the colour one.
      YROIC24* img = Try<C24Traits>(a, 0);
      if (!img) Mismatch(kEitherKinds, role);
      auto* v = NeedVector<YC24Vector>(a, 1, "Type mismatch (YC24Vector.Object expected as Vector)");
      if (reading) return ImgImageToLineSegment(img, v, L(a, 2), L(a, 3), L(a, 4), L(a, 5));
      ImgLineSegmentToImage(img, v, L(a, 2), L(a, 3), L(a, 4), L(a, 5));
    };
  };
  b.Op("ImageToLineSegment", segment("SrcImage", true));
  b.Op("LineSegmentToImage", segment("DstImage", false));
  auto path = [](const char* role, bool reading) {
    // Works like the line segment factory, but takes no coordinates: the image and the path vector
    // are its only arguments.
    return [role, reading](Args& a) {
      if (YROIBW8* img = Try<BW8Traits>(a, 0)) {
        auto* p = NeedVector<YBW8PathVector>(a, 1, "Type mismatch (YBW8PathVector.Object expected as Path Vector)");
        return reading ? ImgImageToPath(img, p) : ImgPathToImage(img, p);
      }
      YROIC24* img = Try<C24Traits>(a, 0);
      if (!img) Mismatch(kEitherKinds, role);
      auto* p = NeedVector<YC24PathVector>(a, 1, "Type mismatch (YC24PathVector.Object expected as Path Vector)");
      reading ? ImgImageToPath(img, p) : ImgPathToImage(img, p);
    };
  };
  b.Op("ImageToPath", path("SrcImage", true));
  b.Op("PathToImage", path("DstImage", false));
  b.Op("ProfileDerivative", [](Args& a) {
    // Both vectors must be grey profiles, and the source is checked before the destination.
    auto* src = NeedVector<YBW8Vector>(a, 0, "Type mismatch (YBW8Vector.Object expected as SrcVector)");
    auto* dst = NeedVector<YBW8Vector>(a, 1, "Type mismatch (YBW8Vector.Object expected as DstVector)");
    ImgProfileDerivative(src, dst);
  });
  b.Op("GetProfilePeaks", [](Args& a) {
    auto* profile = NeedVector<YBW8Vector>(a, 0, "Type mismatch (YBW8Vector.Object expected as Profile Vector)");
    auto* peaks = NeedVector<YPeaksVector>(a, 1, "Type mismatch (YPeaksVector.Object expected as Peaks Vector)");
    ImgGetProfilePeaks(profile, peaks, U(a, 2), U(a, 3), U(a, 4), U(a, 5));
  });
  b.Op("VectorUniform", [](Args& a) {
    auto* src = NeedVector<YBW8Vector>(a, 0, "Type mismatch (YBW8Vector.Object expected as source Vector)");
    auto* dst = NeedVector<YBW8Vector>(a, 1, "Type mismatch (YBW8Vector.Object expected as destination Vector)");
    ImgConvolUniform(src, dst, U(a, 2));
  });
}

void BindContours(MainBinder& b) {
  // Collects the three enumerated arguments, which sit between the numeric ones: mode is 1,
  // threshold 4 and connexity 6. Arguments 2, 3 and 5 are read at the library call, and the path
  // vector is argument 7.
  auto modes = [](Args& a) {
    return std::tuple{static_cast<CONTOUR_MODE>(a.I4(1)), static_cast<CONTOUR_THRESHOLD>(a.I4(4)),
                      static_cast<CONNEXITY>(a.I4(6))};
  };
  b.Op("ContourBW8", [modes](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    auto* path = NeedVector<YBW8PathVector>(a, 7, "Type mismatch (YBW8PathVector.Object expected as Path Vector)");
    // Read after the image and the vector, so a wrong object is reported before these arguments
    // are converted.
    const auto [mode, threshold, connexity] = modes(a);
    ImgContour(src, mode, L(a, 2), L(a, 3), threshold, U(a, 5), connexity, path, 0);
  });
  constexpr const char* kPath = "Type mismatch (YPathVector.Object expected as PathVector)";
  b.Op("Contour", [modes](Args& a) {
    YROIBW8* src = SrcBW8(a, 0);
    auto* path = NeedVector<YPathVector>(a, 7, kPath);
    const auto [mode, threshold, connexity] = modes(a);
    // The type of the path vector selects the overload, here a plain path and in ContourBW8 a path
    // of grey pixels.
    ImgContour(src, mode, L(a, 2), L(a, 3), threshold, U(a, 5), connexity, path);
  });
  b.Op("ContourArea", [](Args& a) {
    int area = 0;
    ObjContourArea(NeedVector<YPathVector>(a, 0, kPath), area);
    Results(a, 1, area);
  });
  b.Op("ContourGravityCenter", [](Args& a) {
    int area = 0;
    float x = 0, y = 0;
    ObjContourGravityCenter(NeedVector<YPathVector>(a, 0, kPath), area, x, y);
    // The area is an int and the centre two floats, so argument 1 receives an I4 and arguments 2
    // and 3 receive R4.
    Results(a, 1, area, x, y);
  });
  b.Op("ContourInertia", [](Args& a) {
    int area = 0;
    float v[5] = {};
    ObjContourInertia(NeedVector<YPathVector>(a, 0, kPath), area, v[0], v[1], v[2], v[3], v[4]);
    // Six outputs in arguments 1 to 6, the integer area first.
    Results(a, 1, area, v[0], v[1], v[2], v[3], v[4]);
  });
}
}  // namespace

void BindStatisticsOps(MainBinder& b) {
  BindPixelStatistics(b);
  BindProfiles(b);
  BindContours(b);
}

}  // namespace lumarix::activex::mainops
