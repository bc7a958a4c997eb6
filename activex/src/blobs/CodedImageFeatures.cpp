// Object features, analysis, selection, sorting, feature statistics, the
// convex hull and the drawing of the coded-image control.
#include "YVector.h"
#include "blobs/CodedImageControl.h"
#include "module/DrawOnImage.h"
#include "vector/VectorControl.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
// The argument is cast without a range check, so a number outside the enumeration travels on to
// the library call as it stands.
OBJECT_FEATURES Feature(const Args& a, std::size_t i) { return static_cast<OBJECT_FEATURES>(a.I4(i)); }
}  // namespace

// Registers each member as a lambda over coded_, mostly built by small factories so that members
// differing only in value type share one body. The handlers that change or measure objects follow
// one order: library call, CheckLibraryError, then SetModifiedFlag. A failure raised by the check
// therefore leaves the modified flag alone.
void CodedImageControl::BindFeatures(Binder& b) {
  // A feature of the current object, read at the object's index. A feature
  // not computed, of another width or past its array reads 0 (the library
  // reports that through its status only, not as an error).
  auto feature = [this](auto zero, auto wrap) {
    // zero and wrap are captured by value because the handler runs long after the factory has
    // returned. The type of zero also picks the GetObjectFeature overload, so 0.0f reads a float
    // and std::int16_t{0} a short.
    return [this, zero, wrap](Args& a) {
      YListItem* o = CurrentObject("Unable to get object feature: there is no current object");
      const YObjectData* rec = coded_.GetObjDataPtr(o);
      // Raises a failed record lookup here, before the feature call can replace its status.
      CheckLibraryError();
      auto value = zero;
      // The feature is addressed by the object number in the record, not by the list item. A
      // nonzero return resets value, so nothing the library may have left in it reaches the
      // caller.
      if (rec && coded_.GetObjectFeature(Feature(a, 0), rec->m_n32ObjNum, value) != 0) value = zero;
      CheckLibraryError();
      return wrap(value);
    };
  };
  auto integer = feature(std::int16_t{0}, [](std::int16_t v) { return Variant::I2(v); });
  b.Fn("GetObjectIntegerFeature", [this, integer](Args& a) {
    // Every feature except the run count goes through the generic reader built above.
    if (Feature(a, 0) != OBJ_RUNS_NUMBER) return integer(a);
    // The number of runs is in the object's record: no analysis needed.
    const YObjectData* rec =
        coded_.GetObjDataPtr(CurrentObject("Unable to get object feature: there is no current object"));
    CheckLibraryError();
    // Without a record the count is 0, in line with the other getters.
    return Variant::I2(static_cast<std::int16_t>(rec ? rec->m_n32NumRuns : 0));
  });
  b.Fn("GetObjectLongFeature", feature(std::int32_t{0}, [](std::int32_t v) { return Variant::I4(v); }));
  b.Fn("GetObjectSingleFeature", feature(0.0f, [](float v) { return Variant::R4(v); }));

  b.Fn("AnalyseObjects", [this](Args& a) {
    coded_.AnalyseObjects(static_cast<short>(a.I4(0)));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  // low and high are readers for arguments 1 and 2. Their return type decides which
  // SelectObjectsUsingFeature overload is called, which is why one body serves the short, int and
  // float members.
  auto select = [this](auto low, auto high) {
    return [this, low, high](Args& a) {
      coded_.SelectObjectsUsingFeature(Feature(a, 0), low(a, 1), high(a, 2), static_cast<SELECT_OPTIONS>(a.I4(3)));
      CheckLibraryError();
      SetModifiedFlag();
      return Variant();
    };
  };
  auto i2 = [](const Args& a, std::size_t i) { return a.I2(i); };
  // The cast pins the type to int whatever I4 returns, so overload choice stays unambiguous.
  auto i4 = [](const Args& a, std::size_t i) { return static_cast<int>(a.I4(i)); };
  auto r4 = [](const Args& a, std::size_t i) { return a.R4(i); };
  b.Fn("SelectObjectsUsingIntegerFeature", select(i2, i2));
  b.Fn("SelectObjectsUsingLongFeature", select(i4, i4));
  b.Fn("SelectObjectsUsingSingleFeature", select(r4, r4));
  b.Fn("SelectObjectsUsingPosition", [this](Args& a) {
    coded_.SelectObjectsUsingPosition(a.I4(0), a.I4(1), a.I4(2), a.I4(3), static_cast<SELECT_BY_POSITION>(a.I4(4)));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("SortObjectsUsingFeature", [this](Args& a) {
    coded_.SortObjectsUsingFeature(Feature(a, 0), static_cast<SORT_OPTIONS>(a.I4(1)));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });

  // Feature statistics: the library's values into the by-reference slots.
  using Stat = void (YCodedImage::*)(OBJECT_FEATURES, float&);
  // Taking a Stat parameter makes each &YCodedImage::Feature... argument resolve to the overload
  // with a float result.
  auto statistic = [this](Stat stat) {
    return [this, stat](Args& a) {
      float v = 0.0f;
      (coded_.*stat)(Feature(a, 0), v);
      CheckLibraryError();
      // Written only after the check, so a raised failure leaves the caller's variable as it was.
      a.Out(1) = Variant::R4(v);
      SetModifiedFlag();
      return Variant();
    };
  };
  b.Fn("FeatureAverage", statistic(&YCodedImage::FeatureAverage));
  b.Fn("FeatureMinimum", statistic(&YCodedImage::FeatureMinimum));
  b.Fn("FeatureMaximum", statistic(&YCodedImage::FeatureMaximum));
  b.Fn("FeatureVariance", [this](Args& a) {
    float average = 0.0f, variance = 0.0f;
    // One call yields both numbers: the average goes to argument 1 and the variance to argument 2.
    coded_.FeatureVariance(Feature(a, 0), average, variance);
    CheckLibraryError();
    a.Out(1) = Variant::R4(average);
    a.Out(2) = Variant::R4(variance);
    SetModifiedFlag();
    return Variant();
  });

  b.Fn("ConvexHull", [this](Args& a) {
    // The target vector is checked before the current object is looked up, so a wrong argument is
    // reported first. The hull goes into the caller's vector and the method itself returns
    // nothing.
    YPathVector* hull = VectorOf<YPathVector>(a.Disp(0));
    if (!hull) TypeMismatch("Type mismatch (YPathVector.Object expected)");
    coded_.ObjectConvexHull(CurrentObject("Unable to compute the convex hull: there is no current object"), hull);
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
}

// Each method resolves its object, feature and mode first, then gives DrawOnImage a lambda that
// receives the device context, zoom and pan. The lambdas capture locals by reference, so they must
// not be kept beyond the DrawOnImage call. Drawing does not mark the control modified; changing a
// draw attribute does.
void CodedImageControl::BindDrawing(Binder& b) {
  draw_.Bind(
      b, [this] { SetModifiedFlag(); }, true, false);
  // Static, so the handlers can use it without capturing it and it outlives this function.
  static const char* const kNoObject = "Unable to draw object : there is no current object";
  b.Fn("DrawObject", [this](Args& a) {
    // Looked up outside the drawing lambda, so a missing object is reported before any drawing
    // starts.
    YListItem* o = CurrentObject(kNoObject);
    DrawOnImage(a.Disp(0), draw_,
                [&](HDC dc, float zx, float zy, float px, float py) { coded_.DrawObject(dc, o, zx, zy, px, py); });
    return Variant();
  });
  b.Fn("DrawObjects", [this](Args& a) {
    const auto mode = static_cast<Y_SELECTION_MODE>(a.I4(1));
    DrawOnImage(a.Disp(0), draw_,
                [&](HDC dc, float zx, float zy, float px, float py) { coded_.DrawObjects(dc, mode, zx, zy, px, py); });
    return Variant();
  });
  b.Fn("DrawObjectFeature", [this](Args& a) {
    YListItem* o = CurrentObject(kNoObject);
    const OBJECT_FEATURES f = Feature(a, 1);
    DrawOnImage(a.Disp(0), draw_, [&](HDC dc, float zx, float zy, float px, float py) {
      coded_.DrawObjectFeature(dc, f, o, zx, zy, px, py);
    });
    return Variant();
  });
  b.Fn("DrawObjectsFeature", [this](Args& a) {
    const OBJECT_FEATURES f = Feature(a, 1);
    // The mode is argument 2 here, because the feature takes the place it has in DrawObjects.
    const auto mode = static_cast<Y_SELECTION_MODE>(a.I4(2));
    DrawOnImage(a.Disp(0), draw_, [&](HDC dc, float zx, float zy, float px, float py) {
      coded_.DrawObjectsFeature(dc, f, mode, zx, zy, px, py);
    });
    return Variant();
  });
}

}  // namespace lumarix::activex
