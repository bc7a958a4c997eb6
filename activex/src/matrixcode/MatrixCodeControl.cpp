/*
 * Exposes one matrix code reader as control properties and methods: its search settings, its model
 * file and its print quality measures. The constructor fills the dispatch map group by group, and
 * the handlers call straight into reader_. Settings go through Forward with a shared callback that
 * marks the control modified, while results are registered as read-only. Methods that take or
 * return several values at once do their own error check and marking.
 */
#include "matrixcode/MatrixCodeControl.h"

#include "module/Forward.h"

namespace lumarix::activex {

using namespace lumarix::com;

MatrixCodeControl::MatrixCodeControl() : Control(48) {
  // The binder is needed only while the constructor runs. The handlers it registers capture this,
  // so they are tied to this very object and its address.
  Binder b(map_, Stem());
  // This class has neither Obj nor EmbeddedObject.
  draw_.Bind(
      b, [this] { SetModifiedFlag(); }, true, false);
  BindParameters(b);
  BindQuality(b);
  BindReading(b);
  BindCorners(b);
}

void MatrixCodeControl::BindParameters(Binder& b) {
  auto modified = [this] { SetModifiedFlag(); };
  using M = YMatrixCode;
  // Takes a getter and a setter as member pointers, so one helper covers all the float settings.
  // The stored handlers copy those pointers; only the helper itself refers to b, which it uses
  // during binding.
  auto real = [this, &b, modified](const char* name, float (M::*get)(), void (M::*set)(float)) {
    Forward(
        b, name, [this, get] { return Variant::R4((reader_.*get)()); },
        [this, set](const Variant& v) { (reader_.*set)(ToR4(v)); }, modified);
  };
  real("ScaleTolerance", &M::GetScaleTolerance, &M::SetScaleTolerance);
  real("ScaleBias", &M::GetScaleBias, &M::SetScaleBias);
  real("ScaleStep", &M::GetScaleStep, &M::SetScaleStep);
  real("SkewTolerance", &M::GetSkewTolerance, &M::SetSkewTolerance);
  real("SkewBias", &M::GetSkewBias, &M::SetSkewBias);
  real("SkewStep", &M::GetSkewStep, &M::SetSkewStep);
  real("CellFilling", &M::GetCellFilling, &M::SetCellFilling);
  // Same scheme for unsigned settings, which are cast to and from signed 32-bit integers because
  // that is how the host passes them.
  auto count = [this, &b, modified](const char* name, unsigned (M::*get)(), void (M::*set)(unsigned)) {
    Forward(
        b, name, [this, get] { return Variant::I4(static_cast<std::int32_t>((reader_.*get)())); },
        [this, set](const Variant& v) { (reader_.*set)(static_cast<unsigned>(ToI4(v))); }, modified);
  };
  count("ScaleCount", &M::GetScaleCount, &M::SetScaleCount);
  count("SkewCount", &M::GetSkewCount, &M::SetSkewCount);
  count("ReadingThreshold", &M::GetReadingThreshold, &M::SetReadingThreshold);
  count("LocationThreshold", &M::GetLocationThreshold, &M::SetLocationThreshold);
  Forward(
      b, "EccFamily", [this] { return Variant::I4(reader_.GetEccFamily()); },
      [this](const Variant& v) { reader_.SetEccFamily(static_cast<MXC_ECC_FAMILY>(ToI4(v))); }, modified);
  Forward(
      b, "SymbolSize", [this] { return Variant::I4(reader_.GetSymbolSize()); },
      [this](const Variant& v) { reader_.SetSymbolSize(static_cast<MXC_SYMBOL_SIZE>(ToI4(v))); }, modified);
  Forward(
      b, "Contrast", [this] { return Variant::I4(reader_.GetContrast()); },
      [this](const Variant& v) { reader_.SetContrast(static_cast<MXC_SYMBOL_CONTRAST>(ToI4(v))); }, modified);
  Forward(
      b, "ReadingThresholdMode", [this] { return Variant::I4(reader_.GetReadingThresholdMode()); },
      [this](const Variant& v) { reader_.SetReadingThresholdMode(static_cast<MXC_THRESHOLD_MODES>(ToI4(v))); },
      modified);
  Forward(
      b, "LocationThresholdMode", [this] { return Variant::I4(reader_.GetLocationThresholdMode()); },
      [this](const Variant& v) { reader_.SetLocationThresholdMode(static_cast<MXC_THRESHOLD_MODES>(ToI4(v))); },
      modified);
  Forward(
      b, "ImproveConnexity", [this] { return Variant::Bool(reader_.GetImproveConnexity() != 0); },
      [this](const Variant& v) { reader_.SetImproveConnexity(ToBool(v) ? 1 : 0); }, modified);
  // These two reads run no check.
  b.Prop(
      "CheckPrintQuality", [this](Args&) { return Variant::Bool(reader_.GetCheckPrintQuality() != 0); },
      [this](Args&, const Variant& v) {
        // Bound with Prop instead of Forward, so the put has to check the library error and mark
        // the control itself, in that order.
        reader_.SetCheckPrintQuality(ToBool(v) ? 1 : 0);
        CheckLibraryError();
        SetModifiedFlag();
      });
  b.Prop(
      "SymbolFlipping", [this](Args&) { return Variant::I4(reader_.GetFlipping()); },
      [this](Args&, const Variant& v) {
        // Follows the same order as CheckPrintQuality: set, check, then mark.
        reader_.SetFlipping(static_cast<MXC_SYMBOL_FLIPPING>(ToI4(v)));
        CheckLibraryError();
        SetModifiedFlag();
      });
  // These describe the reader's result, so they are bound without a setter.
  ForwardGet(b, "SymbolWidth", [this] { return Variant::I4(static_cast<std::int32_t>(reader_.GetSymbolWidth())); });
  ForwardGet(b, "SymbolHeight", [this] { return Variant::I4(static_cast<std::int32_t>(reader_.GetSymbolHeight())); });
  ForwardGet(b, "NumErrors", [this] { return Variant::I4(static_cast<std::int32_t>(reader_.GetNumErrors())); });
  b.Fn("SetCellPitch", [this](Args& a) {
    // The two pitches are set in one call, so there is no moment when only one of them has
    // changed.
    reader_.SetCellPitch(a.R4(0), a.R4(1));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("GetCellPitch", [this](Args& a) {
    float x = 0, y = 0;
    reader_.GetCellPitch(x, y);
    // Both outputs are written before the check. They start at zero, so the host's arguments are
    // overwritten even when the library call fails.
    a.Out(0) = Variant::R4(x);
    a.Out(1) = Variant::R4(y);
    CheckLibraryError();
    // Marks the control although the call only reads.
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("Load", [this](Args& a) {
    // The text is a temporary that lasts until the end of this statement, long enough for the call
    // that uses its pointer.
    reader_.Load(a.Text(0).c_str());
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("Save", [this](Args& a) {
    // Saving marks the control modified just as loading does.
    reader_.Save(a.Text(0).c_str());
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
}

void MatrixCodeControl::BindQuality(Binder& b) {
  using M = YMatrixCode;
  // Read-only floats: each name is bound to a getter that asks the reader at the time of the call,
  // so nothing is cached here.
  auto measure = [this, &b](const char* name, float (M::*get)()) {
    ForwardGet(b, name, [this, get] { return Variant::R4((reader_.*get)()); });
  };
  measure("SymbolContrast", &M::GetSymbolContrast);
  measure("PrintGrowth", &M::GetPrintGrowth);
  measure("AxialNonuniformity", &M::GetAxialNonuniformity);
  measure("UnusedErrorCorrection", &M::GetUnusedErrorCorrection);
  measure("MinimumPrintGrowth", &M::GetMinimumPrintGrowth);
  measure("NominalPrintGrowth", &M::GetNominalPrintGrowth);
  measure("MaximumPrintGrowth", &M::GetMaximumPrintGrowth);
  measure("MeasuredPrintGrowth", &M::GetMeasuredPrintGrowth);
  // Grades are unsigned in the library and are handed out as 32-bit integers, unlike the measures,
  // which are floats.
  auto grade = [this, &b](const char* name, unsigned (M::*get)()) {
    ForwardGet(b, name, [this, get] { return Variant::I4(static_cast<std::int32_t>((reader_.*get)())); });
  };
  grade("SymbolContrastGrade", &M::GetSymbolContrastGrade);
  grade("PrintGrowthGrade", &M::GetPrintGrowthGrade);
  grade("AxialNonuniformityGrade", &M::GetAxialNonuniformityGrade);
  grade("OverallGrade", &M::GetOverallGrade);
  grade("UnusedErrorCorrectionGrade", &M::GetUnusedErrorCorrectionGrade);
  b.Fn("SetPrintGrowthRange", [this](Args& a) {
    // The three limits are passed together in the order the host gives them, and the control is
    // marked only after the library check.
    reader_.SetPrintGrowthRange(a.R4(0), a.R4(1), a.R4(2));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
}

}  // namespace lumarix::activex
