/*
 * Publishes one measurement probe to script hosts as a point, line or circle gauge, the class
 * number deciding which members exist. The constructor fills the dispatch map once; after that
 * each call runs a small function that works on the shared probe or the drawing attributes. Hosts
 * set the transition and model parameters, run the gauge's measurement on a grey image, then read
 * the measured values and, for lines and circles, the sampled points. Those readings come from the
 * state the last measurement left in the probe, so the measurement has to run first.
 */
#include "measure/MeasureControl.h"

#include "module/DrawOnImage.h"
#include "module/Forward.h"
#include "module/ImageArgs.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
YROIBW8* MeasureSource(IDispatch* d) { return GreyRegion(d, "SrcImage"); }
}  // namespace

// The class number goes to the base first because Stem() and ClassNo() depend on it, and the
// binder looks up every name under that stem. A name missing from the class's type-library data
// aborts the process, so each group binds just what its gauge declares. The point gauge gets no
// sample members.
MeasureControl::MeasureControl(int classNo) : Control(classNo) {
  Binder b(map_, Stem());
  draw_.Bind(
      b, [this] { SetModifiedFlag(); }, true, true);
  b.Prop("Obj", [this](Args&) { return Self(); });
  b.Prop("EmbeddedObject", [this](Args&) { return EmbeddedHandle(&probe_); });
  BindTransition(b);
  BindModel(b);
  BindPixelSize(b);
  BindProbe(b);
  if (classNo != kPoint) BindSamples(b);
}

void MeasureControl::BindTransition(Binder& b) {
  auto modified = [this] { SetModifiedFlag(); };
  using M = YMeasure;
  // The getter must be an int member, while `set` is deduced and may be any member function that
  // accepts an integer. Both pointers are copied into the bound functions, since these run long
  // after this method has returned; `b` is needed only during binding.
  auto integer = [this, &b, modified](const char* name, int (M::*get)() const, auto set) {
    Forward(
        b, name, [this, get] { return Variant::I4((probe_.*get)()); },
        [this, set](const Variant& v) { (probe_.*set)(ToI4(v)); }, modified);
  };
  integer("TransitionType", &M::GetTransitionType, &M::SetTransitionType);
  integer("ProjectionThickness", &M::GetProjectionThickness, &M::SetProjectionThickness);
  integer("TransitionSmoothing", &M::GetTransitionSmoothing, &M::SetTransitionSmoothing);
  integer("DerivativeThreshold", &M::GetDerivativeThreshold, &M::SetDerivativeThreshold);
  integer("TransitionChoice", &M::GetTransitionChoice, &M::SetTransitionChoice);
  integer("TransitionHysteresis", &M::GetTransitionHysteresis, &M::SetTransitionHysteresis);
  integer("TransitionMinGreyStep", &M::GetTransitionMinGrayStep, &M::SetTransitionMinGrayStep);
  integer("TransitionNumber", &M::GetTransitionNumber, &M::SetTransitionNumber);
  ForwardGet(b, "MeasuredX", [this] { return Variant::R4(probe_.GetMeasuredX(0)); });
  ForwardGet(b, "MeasuredY", [this] { return Variant::R4(probe_.GetMeasuredY(0)); });
  // Declared for the point gauge alone; binding them for a line or circle would fail the name
  // lookup.
  if (ClassNo() == kPoint) {
    integer("InverseTransition", &M::GetInverseTransition, &M::SetInverseTransition);
    integer("ToleranceVertically", &M::GetPointToleranceVertically, &M::SetPointToleranceVertically);
    ForwardGet(b, "MeasuredGrayStep", [this] { return Variant::I4(probe_.GetMeasuredGrayStep()); });
  }
}

// Falls through from the general to the particular: the point gauge binds its own model and
// returns, lines and circles share the middle part, the line returns after its own members, and
// the rest belongs to the circle. A member added below a return is therefore missing from the
// gauges that left earlier.
void MeasureControl::BindModel(Binder& b) {
  auto modified = [this] { SetModifiedFlag(); };
  using M = YMeasure;
  auto real = [this, &b, modified](const char* name, float (M::*get)() const, void (M::*set)(float)) {
    Forward(
        b, name, [this, get] { return Variant::R4((probe_.*get)()); },
        [this, set](const Variant& v) { (probe_.*set)(ToR4(v)); }, modified);
  };
  auto integer = [this, &b, modified](const char* name, int (M::*get)() const, void (M::*set)(int)) {
    Forward(
        b, name, [this, get] { return Variant::I4((probe_.*get)()); },
        [this, set](const Variant& v) { (probe_.*set)(ToI4(v)); }, modified);
  };
  // Results have no setter, so hosts can read them but not assign them.
  auto result = [this, &b](const char* name, float (M::*get)() const) {
    ForwardGet(b, name, [this, get] { return Variant::R4((probe_.*get)()); });
  };
  if (ClassNo() == kPoint) {
    real("PositionX", &M::GetPointPositionX, &M::SetPointPositionX);
    real("PositionY", &M::GetPointPositionY, &M::SetPointPositionY);
    real("HVTolerance", &M::GetPointHVTolerance, &M::SetPointHVTolerance);
    real("Slope", &M::GetPointSlope, &M::SetPointSlope);
    real("Angle", &M::GetPointAngle, &M::SetPointAngle);
    return;
  }
  real("SamplingStep", &M::GetSamplingStep, &M::SetSamplingStep);
  // A float to hosts; the probe keeps the count truncated toward zero.
  Forward(
      b, "FilteringCount", [this] { return Variant::R4(static_cast<float>(probe_.GetFilteringCount())); },
      [this](const Variant& v) { probe_.SetFilteringCount(static_cast<int>(ToR4(v))); }, modified);
  ForwardGet(b, "PointCount", [this] { return Variant::I4(probe_.GetPointCount()); });
  ForwardGet(b, "PointValidCount", [this] { return Variant::I4(probe_.GetPointValidCount()); });
  // These two read the same counts without the check.
  b.Prop("NumPoints", [this](Args&) { return Variant::I4(probe_.GetPointCount()); });
  b.Prop("NumValidPoints", [this](Args&) { return Variant::I4(probe_.GetPointValidCount()); });
  real("OutlineTolerance", &M::GetOutlineTolerance, &M::SetOutlineTolerance);
  real("FilteringThreshold", &M::GetFilteringThreshold, &M::SetFilteringThreshold);
  real("NominalX", &M::GetNominalX, &M::SetNominalX);
  real("NominalY", &M::GetNominalY, &M::SetNominalY);
  result("MeasuredDeviation", &M::GetMeasuredStdDeviation);
  if (ClassNo() == kLine) {
    integer("FixedSlope", &M::GetFixedSlope, &M::SetFixedSlope);
    integer("BaseVertically", &M::GetBaseVertically, &M::SetBaseVertically);
    real("NominalSlope", &M::GetNominalSlope, &M::SetNominalSlope);
    real("BaseSize", &M::GetBaseSize, &M::SetBaseSize);
    real("BaseAngle", &M::GetBaseAngle, &M::SetBaseAngle);
    result("MeasuredSlope", &M::GetMeasuredSlope);
    result("MeasuredAngle", &M::GetMeasuredAngle);
    return;
  }
  // Only the circle gauge gets this far.
  integer("Centering", &M::GetCircleCentering, &M::SetCircleCentering);
  integer("Isotropic", &M::GetCircleIsotropic, &M::SetCircleIsotropic);
  integer("IterationCount", &M::GetCircleIterationCount, &M::SetCircleIterationCount);
  integer("NormalPoint", &M::GetCircleNormalPoint, &M::SetCircleNormalPoint);
  integer("AutomaticStop", &M::GetCircleAutomaticStop, &M::SetCircleAutomaticStop);
  real("NominalRadius", &M::GetNominalRadius, &M::SetNominalRadius);
  real("SectorAxe", &M::GetSectorAxe, &M::SetSectorAxe);
  real("SectorExcursion", &M::GetSectorExcursion, &M::SetSectorExcursion);
  real("MaxDisplacement", &M::GetCircleMaxDisplacement, &M::SetCircleMaxDisplacement);
  result("MeasuredRadius", &M::GetMeasuredRadius);
}

// Each setter rewrites width, height and unit together.
void MeasureControl::BindPixelSize(Binder& b) {
  // The three values travel together because the library reads and writes them in one call. The
  // unit is a pointer, null until the probe fills it in.
  struct Dims {
    float w = 0, h = 0;
    YMeasurementUnit* unit = nullptr;
  };
  auto read = [this] {
    Dims d;
    probe_.GetPixelDimensions(d.w, d.h, d.unit);
    return d;
  };
  b.Prop(
      "PixelWidth",
      [read](Args&) {
        // The value is fetched before the check, so an error raised by the fetch reaches the host
        // instead of the number.
        const Variant v = Variant::R4(read().w);
        CheckLibraryError();
        return v;
      },
      [this, read](Args&, const Variant& v) {
        const Dims d = read();
        // Height and unit go back as just read: with 0.5 by 0.2 stored, putting 0.4 writes 0.4,
        // 0.2 and the same unit.
        probe_.SetPixelDimensions(ToR4(v), d.h, d.unit);
        CheckLibraryError();
        SetModifiedFlag();
      });
  b.Prop(
      "PixelHeight",
      [read](Args&) {
        const Variant v = Variant::R4(read().h);
        CheckLibraryError();
        return v;
      },
      [this, read](Args&, const Variant& v) {
        const Dims d = read();
        // Checked before writing, so that a raised read error stops the put and the width and unit
        // of a failed read are not stored.
        CheckLibraryError();
        probe_.SetPixelDimensions(d.w, ToR4(v), d.unit);
        CheckLibraryError();
        SetModifiedFlag();
      });
  b.Prop(
      "PixelUnit", [read](Args&) { return Variant::I4(UnitCode(read().unit)); },
      [this, read](Args&, const Variant& v) {
        const Dims d = read();
        CheckLibraryError();
        const std::int32_t code = ToI4(v);
        // The code is an index into kUnits, so the range test must come before the lookup. A code
        // such as 14 or -1 leaves the dimensions alone and raises nothing.
        if (code >= 0 && code <= 13) probe_.SetPixelDimensions(d.w, d.h, kUnits[code]);
        SetModifiedFlag();
      });
}

// The method name and the library function are picked as a pair, with the circle as the default.
// The choice is made once at binding; the function pointer is copied into the call, so later
// measurements do not look at the class number again.
void MeasureControl::BindProbe(Binder& b) {
  // The gauge's own measurement.
  using Measurement = short (*)(YROIBW8*, YMeasure*);
  const char* name = "FitCircle";
  Measurement measure = MsrFitCircle;
  if (ClassNo() == kPoint) name = "FindPointAlongLine", measure = MsrFindPointAlongLine;
  if (ClassNo() == kLine) name = "FitLine", measure = MsrFitLine;
  b.Fn(name, [this, measure](Args& a) {
    // The returned short is dropped; failures are reported through the library's error state,
    // which the next line checks.
    measure(MeasureSource(a.Disp(0)), &probe_);
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  // Over a grey display only; no check follows.
  b.Fn("Draw", [this](Args& a) {
    const auto mode = static_cast<MEASURE_DRAWING_MODE>(a.I4(1));
    const int handles = a.Bool(2) ? 1 : 0;
    DrawOnGreyImage(a.Disp(0), draw_, [&](HDC dc, float zx, float zy, float px, float py) {
      // The pen is already selected by DrawOnGreyImage, but the brush is not. The old brush must
      // go back before the context is released, because draw_ owns the new one and may delete it
      // when the fill changes.
      HGDIOBJ oldBrush = draw_.SelectBrush(dc, draw_.fillColor);
      probe_.Draw(dc, mode, handles, zx, zy, px, py);
      SelectObject(dc, oldBrush);
    });
    return Variant();
  });
  b.Fn("HitTest", [this](Args& a) {
    const DisplayView v = ViewFor(a.Disp(0));
    // Host coordinates are matched under the display's current zoom and pan. The code returned is
    // the handle Drag takes as its argument 1.
    const MEASURE_HANDLES h = probe_.HitTest(a.I4(1), a.I4(2), v.zx, v.zy, v.px, v.py);
    CheckLibraryError();
    return Variant::I4(h);
  });
  b.Fn("Drag", [this](Args& a) {
    const DisplayView v = ViewFor(a.Disp(0));
    probe_.Drag(static_cast<MEASURE_HANDLES>(a.I4(1)), a.I4(2), a.I4(3), v.zx, v.zy, v.px, v.py);
    CheckLibraryError();
    return Variant();
  });
}

// Callers must be ready for null: with exceptions enabled a bad index raises, but with them off
// the check merely clears the code and control returns here.
const YMeasureSample* MeasureControl::Sample(std::int16_t index) {
  // The records the last fit left: its count, bounded by the vector's room.
  YVector* v = probe_.GetSampleVector();
  int count = probe_.GetPointCount();
  // The allocated size is in bytes, hence the division. If the probe reports 20 points and the
  // vector has room for 12 records, only indexes 0 to 11 are accepted.
  const int room = v->GetAllocatedSize() / static_cast<int>(sizeof(YMeasureSample));
  if (count > room) count = room;
  if (index >= 0 && index < count) return static_cast<const YMeasureSample*>(v->GetDataPtr()) + index;
  YSetError(1011);
  CheckLibraryError();
  return nullptr;
}

// Each read looks the sample up afresh, so no record pointer is kept across a new fit. The zero
// and false fallbacks reach the host only when exceptions are off.
void MeasureControl::BindSamples(Binder& b) {
  b.Prop("PointX", [this](Args& a) {
    const YMeasureSample* s = Sample(a.I2(0));
    return Variant::R4(s ? s->x : 0.0f);
  });
  b.Prop("PointY", [this](Args& a) {
    const YMeasureSample* s = Sample(a.I2(0));
    return Variant::R4(s ? s->y : 0.0f);
  });
  b.Prop("PointValid", [this](Args& a) {
    const YMeasureSample* s = Sample(a.I2(0));
    return Variant::Bool(s && s->valid != 0);
  });
}

}  // namespace lumarix::activex
