/*
 * Publishes the parameter records of a text and of a character field by field. A template binds
 * the fields both record types share, and each constructor then adds its own fields, its
 * diagnostics and a reset method. The bound lambdas refer to the fields inside the control's own
 * record, so a script sees whatever the verifier last copied there, and the references are good
 * only while the control lives. In the shared helpers the modified callback also decides access:
 * an empty one gives a property without a setter. Apart from the reset, the members bound here
 * touch the record alone.
 */
#include "ocv/OcvRecords.h"

#include "YOCV.h"
#include "ocv/OcvControls.h"

namespace lumarix::activex::ocv {

using namespace lumarix::com;

namespace {
// A field read (and, with `modified`, written) directly: no library call,
// no check, any value stored.
void Real(Binder& b, const char* name, float& f, const std::function<void()>& modified) {
  // Stays empty when no callback was given, and an empty setter is what makes the property
  // read-only. Otherwise the setter copies the callback, because the callers' function objects end
  // before the property is used.
  Setter put;
  if (modified)
    put = [&f, modified](Args&, const Variant& v) {
      f = ToR4(v);
      modified();
    };
  b.Prop(
      name, [&f](Args&) { return Variant::R4(f); }, std::move(put));
}
// Works as Real does, with an unsigned field carried as a signed 32-bit value.
void Count(Binder& b, const char* name, std::uint32_t& f, const std::function<void()>& modified) {
  Setter put;
  if (modified)
    put = [&f, modified](Args&, const Variant& v) {
      // The bits are kept, not the sign: writing -1 stores 4294967295, which reads back as -1.
      f = static_cast<std::uint32_t>(ToI4(v));
      modified();
    };
  b.Prop(
      name, [&f](Args&) { return Variant::I4(static_cast<std::int32_t>(f)); }, std::move(put));
}
}  // namespace

// The word is held by reference and must outlive the bound properties; in return they follow it as
// it changes. The rows are needed for their bits only during the loop, and a count of 0 binds
// nothing.
void BindDiagnostics(Binder& b, const std::uint32_t& word, const DiagnosticRow* rows, int count) {
  for (int i = 0; i < count; ++i) {
    // Copied out of the row so that the lambda does not depend on the table or on the loop
    // variable.
    const std::uint32_t bit = rows[i].bit;
    b.Prop(rows[i].name, [&word, bit](Args&) { return Variant::I4(DiagnosticBit(word, bit)); });
  }
}

// The two record types need no common base, only the same member names: a field missing from
// either one stops the build rather than failing at run time.
template <class R>
void BindCommonFields(Binder& b, R& r, std::function<void()> m) {
  // An empty function passed in place of m; this is the only difference between a read-only line
  // and a writable one below.
  const std::function<void()> ro;  // read-only
  Count(b, "NumContourPoints", r.m_un32NumContourPoints, m);
  Real(b, "TemplateLocationScore", r.m_f32TemplateLocationScore, m);
  // Sample values, the shifts and the correlation are read-only, while the template, bias, stride
  // and tolerance values that belong with them can be written.
  Real(b, "SampleLocationScore", r.m_f32SampleLocationScore, ro);
  Real(b, "LocationScoreTolerance", r.m_f32LocationScoreTolerance, m);
  Real(b, "ShiftX", r.m_f32ShiftX, ro);
  Real(b, "ShiftXBias", r.m_f32ShiftXBias, m);
  Real(b, "ShiftXTolerance", r.m_f32ShiftXTolerance, m);
  Count(b, "ShiftXStride", r.m_un32ShiftXStride, m);
  Real(b, "ShiftY", r.m_f32ShiftY, ro);
  Real(b, "ShiftYBias", r.m_f32ShiftYBias, m);
  Real(b, "ShiftYTolerance", r.m_f32ShiftYTolerance, m);
  Count(b, "ShiftYStride", r.m_un32ShiftYStride, m);
  Count(b, "TemplateForegroundArea", r.m_un32TemplateForegroundArea, m);
  Count(b, "SampleForegroundArea", r.m_un32SampleForegroundArea, ro);
  Count(b, "ForegroundAreaTolerance", r.m_un32ForegroundAreaTolerance, m);
  Count(b, "TemplateBackgroundArea", r.m_un32TemplateBackgroundArea, m);
  Count(b, "SampleBackgroundArea", r.m_un32SampleBackgroundArea, ro);
  Count(b, "BackgroundAreaTolerance", r.m_un32BackgroundAreaTolerance, m);
  Real(b, "TemplateForegroundSum", r.m_f32TemplateForegroundSum, m);
  Real(b, "SampleForegroundSum", r.m_f32SampleForegroundSum, ro);
  Real(b, "ForegroundSumTolerance", r.m_f32ForegroundSumTolerance, m);
  Real(b, "TemplateBackgroundSum", r.m_f32TemplateBackgroundSum, m);
  Real(b, "SampleBackgroundSum", r.m_f32SampleBackgroundSum, ro);
  Real(b, "BackgroundSumTolerance", r.m_f32BackgroundSumTolerance, m);
  Real(b, "Correlation", r.m_f32Correlation, ro);
  Real(b, "CorrelationTolerance", r.m_f32CorrelationTolerance, m);
  // The averages and deviations, down to CorrelationDeviation, are read-only: a script can look at
  // the statistics but cannot set them.
  Real(b, "LocationScoreAverage", r.m_f32LocationScoreAverage, ro);
  Real(b, "LocationScoreDeviation", r.m_f32LocationScoreDeviation, ro);
  Real(b, "ShiftXAverage", r.m_f32ShiftXAverage, ro);
  Real(b, "ShiftXDeviation", r.m_f32ShiftXDeviation, ro);
  Real(b, "ShiftYAverage", r.m_f32ShiftYAverage, ro);
  Real(b, "ShiftYDeviation", r.m_f32ShiftYDeviation, ro);
  Real(b, "ForegroundAreaAverage", r.m_f32ForegroundAreaAverage, ro);
  Real(b, "ForegroundAreaDeviation", r.m_f32ForegroundAreaDeviation, ro);
  Real(b, "BackgroundAreaAverage", r.m_f32BackgroundAreaAverage, ro);
  Real(b, "BackgroundAreaDeviation", r.m_f32BackgroundAreaDeviation, ro);
  Real(b, "ForegroundSumAverage", r.m_f32ForegroundSumAverage, ro);
  Real(b, "ForegroundSumDeviation", r.m_f32ForegroundSumDeviation, ro);
  Real(b, "BackgroundSumAverage", r.m_f32BackgroundSumAverage, ro);
  Real(b, "BackgroundSumDeviation", r.m_f32BackgroundSumDeviation, ro);
  Real(b, "CorrelationAverage", r.m_f32CorrelationAverage, ro);
  Real(b, "CorrelationDeviation", r.m_f32CorrelationDeviation, ro);
  // The limits can be written again. Each is stored on its own, without comparing a Min with its
  // Max, so a script may set the two in either order.
  Real(b, "ShiftXMin", r.m_f32ShiftXMin, m);
  Real(b, "ShiftXMax", r.m_f32ShiftXMax, m);
  Real(b, "ShiftYMin", r.m_f32ShiftYMin, m);
  Real(b, "ShiftYMax", r.m_f32ShiftYMax, m);
  // The selection word read as the character's contrast is: -1 stays
  // undefined rather than reading as selected.
  b.Prop("Selected", [&r](Args&) { return Variant::I4(FlagWord(r.m_bSelected)); });
}

// The template's body stands in this source file, so these lines provide the versions that code
// seeing only a declaration links against. A third record type would need a line of its own.
template void BindCommonFields<YOCVText>(Binder&, YOCVText&, std::function<void()>);
template void BindCommonFields<YOCVChar>(Binder&, YOCVChar&, std::function<void()>);

}  // namespace lumarix::activex::ocv

namespace lumarix::activex {

using namespace lumarix::com;
using namespace ocv;

namespace {
// Both callbacks are copied into the method, since the parameters end on return; the control is
// held by reference because it owns the map the entries go into.
void BindReset(Binder& b, Control& c, std::function<void()> reset, std::function<void()> modified) {
  b.Fn("ResetParameters", [reset, modified](Args&) {
    reset();
    // Checked before the flag is raised, so that a failed reset is reported first.
    CheckLibraryError();
    modified();
    return Variant();
  });
  b.Prop("Obj", [&c](Args&) { return c.Self(); });
}
}  // namespace

OcvTextControl::OcvTextControl() : Control(46) {
  Binder b(map_, Stem());
  auto m = [this] { SetModifiedFlag(); };
  BindCommonFields(b, text_, m);
  BindReset(
      b, *this, [this] { text_.ResetParameters(); }, m);
  b.Prop("EmbeddedObject", [this](Args&) { return EmbeddedHandle(&text_); });
  const std::function<void()> ro;
  // Pairs a name with a reference to a live field, so the loop below can bind many fields in the
  // same way without member pointers.
  struct Row {
    const char* value;
    float& field;
    bool writable;
  };
  // Must not be static, unlike the diagnostic tables: the rows refer to this control's own fields,
  // and a shared table would tie every later control to the record of the first.
  const Row reals[] = {
      {"Skew", text_.m_f32Skew, false},
      {"SkewBias", text_.m_f32SkewBias, true},
      {"SkewTolerance", text_.m_f32SkewTolerance, true},
      {"ScaleX", text_.m_f32ScaleX, false},
      {"ScaleXBias", text_.m_f32ScaleXBias, true},
      {"ScaleXTolerance", text_.m_f32ScaleXTolerance, true},
      {"ScaleY", text_.m_f32ScaleY, false},
      {"ScaleYBias", text_.m_f32ScaleYBias, true},
      {"ScaleYTolerance", text_.m_f32ScaleYTolerance, true},
      {"Shear", text_.m_f32Shear, false},
      {"ShearBias", text_.m_f32ShearBias, true},
      {"ShearTolerance", text_.m_f32ShearTolerance, true},
      {"ShearAverage", text_.m_f32ShearAverage, false},
      {"ShearDeviation", text_.m_f32ShearDeviation, false},
      {"SkewAverage", text_.m_f32SkewAverage, false},
      {"SkewDeviation", text_.m_f32SkewDeviation, false},
      {"ScaleXAverage", text_.m_f32ScaleXAverage, false},
      {"ScaleXDeviation", text_.m_f32ScaleXDeviation, false},
      {"ScaleYAverage", text_.m_f32ScaleYAverage, false},
      {"ScaleYDeviation", text_.m_f32ScaleYDeviation, false},
      {"ShearMin", text_.m_f32ShearMin, true},
      {"ShearMax", text_.m_f32ShearMax, true},
      {"SkewMin", text_.m_f32SkewMin, true},
      {"SkewMax", text_.m_f32SkewMax, true},
      {"ScaleXMin", text_.m_f32ScaleXMin, true},
      {"ScaleXMax", text_.m_f32ScaleXMax, true},
      {"ScaleYMin", text_.m_f32ScaleYMin, true},
      {"ScaleYMax", text_.m_f32ScaleYMax, true},
  };
  for (const Row& r : reals) {
    // Names the field itself rather than the row. The lambdas capture this reference, so they stay
    // valid after the table ends with the constructor.
    float& f = r.field;
    // Left empty for the rows marked false, which gives the property no setter; ShearAverage, for
    // example, can be read but not written.
    Setter put;
    if (r.writable)
      put = [this, &f](Args&, const Variant& v) {
        f = ToR4(v);
        SetModifiedFlag();
      };
    b.Prop(
        r.value, [&f](Args&) { return Variant::R4(f); }, std::move(put));
  }
  // The same signed and unsigned round trip as in Count, but always with a setter, so a script may
  // restore or clear these counts.
  auto count = [this, &b](const char* name, std::uint32_t& f) {
    b.Prop(
        name, [&f](Args&) { return Variant::I4(static_cast<std::int32_t>(f)); },
        [this, &f](Args&, const Variant& v) {
          f = static_cast<std::uint32_t>(ToI4(v));
          SetModifiedFlag();
        });
  };
  count("SkewCount", text_.m_un32SkewCount);
  count("ScaleXCount", text_.m_un32ScaleXCount);
  count("ScaleYCount", text_.m_un32ScaleYCount);
  count("ShearCount", text_.m_un32ShearCount);
  // Any non-zero field reads as true, and a write normalises it to 1 or 0.
  b.Prop(
      "IsotropicScaling", [this](Args&) { return Variant::Bool(text_.m_bIsotropicScaling != 0); },
      [this](Args&, const Variant& v) {
        text_.m_bIsotropicScaling = ToBool(v) ? 1 : 0;
        SetModifiedFlag();
      });
  static const DiagnosticRow kText[] = {{"DiagnosticTextNotFound", OCV_DIAGNOSTIC_TEXT_NOT_FOUND},
                                        {"DiagnosticTextOverprinting", OCV_DIAGNOSTIC_TEXT_OVERPRINTING},
                                        {"DiagnosticTextUnderprinting", OCV_DIAGNOSTIC_TEXT_UNDERPRINTING},
                                        {"DiagnosticTextMismatch", OCV_DIAGNOSTIC_TEXT_MISMATCH}};
  // Four must match the rows above. Only the text bits of the word are offered here; the character
  // record offers the character bits of its own word.
  BindDiagnostics(b, text_.m_un32Diagnostics, kText, 4);
}

OcvCharControl::OcvCharControl() : Control(45) {
  Binder b(map_, Stem());
  auto m = [this] { SetModifiedFlag(); };
  BindCommonFields(b, char_, m);
  BindReset(
      b, *this, [this] { char_.ResetParameters(); }, m);
  b.Prop("EmbeddedObject", [this](Args&) { return EmbeddedHandle(&char_); });
  // Stored without a range test: a negative number turns into a large unsigned width, so -1 is
  // kept as 4294967295.
  b.Prop(
      "MarginWidth", [this](Args&) { return Variant::I4(static_cast<std::int32_t>(char_.m_un32MarginWidth)); },
      [this](Args&, const Variant& v) {
        char_.m_un32MarginWidth = static_cast<std::uint32_t>(ToI4(v));
        SetModifiedFlag();
      });
  // yTrue stores 1, yFalse 0, yUndefined -1; other values store nothing.
  b.Prop(
      "WhiteOnBlack", [this](Args&) { return Variant::I4(FlagWord(char_.m_bWhiteOnBlack)); },
      [this](Args&, const Variant& v) {
        // Converted once, before the comparisons, so a value that cannot be converted fails before
        // the field or the modified flag changes.
        const std::int32_t value = ToI4(v);
        if (value == kTrue) char_.m_bWhiteOnBlack = 1;
        if (value == kFalse) char_.m_bWhiteOnBlack = 0;
        if (value == kUndefined) char_.m_bWhiteOnBlack = -1;
        // Reached for any converted value, so the control counts as modified even when the number
        // matched none of the three and the field kept its old state.
        SetModifiedFlag();
      });
  // The learnt areas in full: an area beyond 65535 pixels reads as it is.
  b.Prop("LearntTemplateForegroundArea",
         [this](Args&) { return Variant::I4(static_cast<std::int32_t>(char_.m_un32LearntTemplateForegroundArea)); });
  // Bound without a setter, like the foreground area above: a script can read the learnt areas but
  // not change them.
  b.Prop("LearntTemplateBackgroundArea",
         [this](Args&) { return Variant::I4(static_cast<std::int32_t>(char_.m_un32LearntTemplateBackgroundArea)); });
  static const DiagnosticRow kChar[] = {{"DiagnosticCharNotFound", OCV_DIAGNOSTIC_CHAR_NOT_FOUND},
                                        {"DiagnosticCharOverprinting", OCV_DIAGNOSTIC_CHAR_OVERPRINTING},
                                        {"DiagnosticCharUnderprinting", OCV_DIAGNOSTIC_CHAR_UNDERPRINTING},
                                        {"DiagnosticCharMismatch", OCV_DIAGNOSTIC_CHAR_MISMATCH}};
  BindDiagnostics(b, char_.m_un32Diagnostics, kChar, 4);
  // Older hosts call ShiftMax as a method; it answers 0.
  map_.Fn("ShiftMax", 59, "float", {}, [](Args&) { return Variant::R4(0.0f); });
}

}  // namespace lumarix::activex
