/*
 * Publishes a verifier's data fields and operations as named members of a control. Data fields are
 * read and written in place, while operations run through small local wrappers that differ in what
 * follows the library call: act checks and marks the control modified, draw checks only after
 * something was drawn, move marks it modified only when the verifier was written, and Unchecked
 * does neither. A new member should therefore be bound through the wrapper whose aftermath it
 * needs. Record arguments are turned into references to the record inside another control, so
 * parameters are exchanged directly with that control's storage.
 */
#include "module/DrawOnImage.h"
#include "module/Forward.h"
#include "module/ImageArgs.h"
#include "ocv/OcvControls.h"
#include "ocv/OcvRecords.h"

namespace lumarix::activex {

using namespace lumarix::com;
using namespace ocv;

namespace {
// Arguments are resolved before anything else happens.
YROIBW8* Sample(IDispatch* d) { return GreyRegion(d, "SampleImage"); }
// Returns the record inside the other control, not a copy, so what the library writes to it is at
// once visible through that control's properties. The test must come first, because a null control
// cannot be dereferenced.
YOCVText& TextRecord(IDispatch* d) {
  auto* c = ControlOf<OcvTextControl>(d);
  if (!c) TypeMismatch("Type mismatch (YOCVText.Object expected as OCVText)");
  return c->Embedded();
}
// The counterpart for characters; a text record passed here is a different control type and ends
// in the mismatch error.
YOCVChar& CharRecord(IDispatch* d) {
  auto* c = ControlOf<OcvCharControl>(d);
  if (!c) TypeMismatch("Type mismatch (YOCVChar.Object expected as OCVChar)");
  return c->Embedded();
}
// A plain cast without a range test: the library receives the number the host passed.
Y_SELECTION_MODE Mode(Args& a, std::size_t i) { return static_cast<Y_SELECTION_MODE>(a.I4(i)); }

// A method without a check, leaving the control unmodified.
Variant Unchecked(const std::function<void()>& call) {
  call();
  return Variant();
}
}  // namespace

OcvControl::OcvControl() : Control(44) {
  Binder b(map_, Stem());
  draw_.Bind(
      b, [this] { SetModifiedFlag(); }, true, false);
  b.Prop("Obj", [this](Args&) { return Self(); });
  b.Prop("EmbeddedObject", [this](Args&) { return EmbeddedHandle(&verifier_); });
  BindFields(b);
  BindInspection(b);
  BindDrawing(b);
  BindRecords(b);
  BindTolerances(b);
}

void OcvControl::BindFields(Binder& b) {
  // The five switches share one word, each owning the bit it was bound with. The bit is copied
  // into the lambdas, as the parameter ends when the helper returns.
  auto quality = [this, &b](const char* name, std::uint32_t bit) {
    b.Prop(
        name, [this, bit](Args&) { return Variant::Bool((verifier_.m_un32UsedQualityIndicators & bit) != 0); },
        [this, bit](Args&, const Variant& v) {
          // Only this property's bit changes, so the other switches survive: with a word of 5,
          // setting bit 2 gives 7, and clearing bit 4 from that gives 3.
          if (ToBool(v)) verifier_.m_un32UsedQualityIndicators |= bit;
          else verifier_.m_un32UsedQualityIndicators &= ~bit;
          SetModifiedFlag();
        });
  };
  quality("QualityLocation", OCV_QUALITY_LOCATION);
  quality("QualityArea", OCV_QUALITY_AREA);
  quality("QualitySum", OCV_QUALITY_SUM);
  quality("QualityCorrelation", OCV_QUALITY_CORRELATION);
  quality("QualityContrast", OCV_QUALITY_CONTRAST);
  // The mode is a plain field here: the number is cast and stored, with no library call that could
  // refuse it.
  b.Prop(
      "LocationMode", [this](Args&) { return Variant::I4(verifier_.m_eLocationMode); },
      [this](Args&, const Variant& v) {
        verifier_.m_eLocationMode = static_cast<OCV_LOCATION_MODE>(ToI4(v));
        SetModifiedFlag();
      });
  // 8-bit thresholds: the low 8 bits are kept.
  auto threshold = [this, &b](const char* name, std::uint8_t& f) {
    // The reference names a member of the verifier, so the stored lambdas remain valid after this
    // helper returns, for as long as the control lives.
    b.Prop(
        name, [&f](Args&) { return Variant::I2(f); },
        [this, &f](Args&, const Variant& v) {
          // A value of 300 is stored as 44 and -1 as 255; reading gives the unsigned value back,
          // from 0 to 255.
          f = static_cast<std::uint8_t>(ToI2(v));
          SetModifiedFlag();
        });
  };
  threshold("SampleThreshold", verifier_.m_un8SampleThreshold);
  threshold("TemplateThreshold", verifier_.m_un8TemplateThreshold);
  // Holds the field by reference as the threshold helper does; a value that converts to a float is
  // stored without any range test.
  auto real = [this, &b](const char* name, float& f) {
    b.Prop(
        name, [&f](Args&) { return Variant::R4(f); },
        [this, &f](Args&, const Variant& v) {
          f = ToR4(v);
          SetModifiedFlag();
        });
  };
  real("SampleBackground", verifier_.m_f32SampleBackground);
  real("SampleForeground", verifier_.m_f32SampleForeground);
  real("TemplateBackground", verifier_.m_f32TemplateBackground);
  real("TemplateForeground", verifier_.m_f32TemplateForeground);
  b.Prop("NumTexts", [this](Args&) { return Variant::I4(static_cast<std::int32_t>(verifier_.GetNumTexts())); });
  // A property with an argument: the text index comes from the host and is cast to unsigned, so -1
  // arrives at the library as 4294967295.
  b.Prop("NumTextChars", [this](Args& a) {
    return Variant::I4(static_cast<std::int32_t>(verifier_.GetNumTextChars(static_cast<unsigned>(a.I4(0)))));
  });
  Forward(
      b, "ResampleChars", [this] { return Variant::Bool(verifier_.GetResampleChars() != 0); },
      [this](const Variant& v) { verifier_.SetResampleChars(ToBool(v) ? 1 : 0); }, [this] { SetModifiedFlag(); });
  // Location-score switches: no check.
  auto flag = [this, &b](const char* name, int (YOCV::*get)() const, void (YOCV::*set)(int)) {
    b.Prop(
        name, [this, get](Args&) { return Variant::Bool((verifier_.*get)() != 0); },
        [this, set](Args&, const Variant& v) {
          (verifier_.*set)(ToBool(v) ? 1 : 0);
          SetModifiedFlag();
        });
  };
  flag("ReduceLocationScore", &YOCV::GetReduceLocationScore, &YOCV::SetReduceLocationScore);
  flag("NormalizeLocationScore", &YOCV::GetNormalizeLocationScore, &YOCV::SetNormalizeLocationScore);
  flag("AccurateTextLocation", &YOCV::GetAccurateTextsLocationScores, &YOCV::SetAccurateTextsLocationScores);
  // Static because the table is the same for all verifiers; it holds names and bits but nothing
  // that belongs to one control.
  static const DiagnosticRow kRows[] = {
      {"DiagnosticCharNotFound", OCV_DIAGNOSTIC_CHAR_NOT_FOUND},
      {"DiagnosticTextNotFound", OCV_DIAGNOSTIC_TEXT_NOT_FOUND},
      {"DiagnosticCharOverprinting", OCV_DIAGNOSTIC_CHAR_OVERPRINTING},
      {"DiagnosticTextOverprinting", OCV_DIAGNOSTIC_TEXT_OVERPRINTING},
      {"DiagnosticCharUnderprinting", OCV_DIAGNOSTIC_CHAR_UNDERPRINTING},
      {"DiagnosticTextUnderprinting", OCV_DIAGNOSTIC_TEXT_UNDERPRINTING},
      {"DiagnosticCharMismatch", OCV_DIAGNOSTIC_CHAR_MISMATCH},
      {"DiagnosticTextMismatch", OCV_DIAGNOSTIC_TEXT_MISMATCH},
      {"DiagnosticBadContrast", OCV_DIAGNOSTIC_BAD_CONTRAST},
  };
  // The word is passed by reference, so the properties show the diagnostics as they stand when
  // read, not as they were at binding. The last argument must equal the number of rows: a larger
  // one would read past the table.
  BindDiagnostics(b, verifier_.m_un32Diagnostics, kRows, 9);
  ForwardGet(b, "StatisticsCount",
             [this] { return Variant::I4(static_cast<std::int32_t>(verifier_.GetStatisticsCount())); });
}

void OcvControl::BindInspection(Binder& b) {
  // Checked, then marked modified.
  auto act = [this, &b](const char* name, std::function<void(Args&)> call) {
    // The inner lambda keeps its own copy of call, since the parameter ends when act returns. An
    // exception from the call or from an argument conversion skips the modified flag.
    b.Fn(name, [this, call](Args& a) {
      call(a);
      CheckLibraryError();
      SetModifiedFlag();
      return Variant();
    });
  };
  // The context file goes through the library's checked loader.
  act("Load", [this](Args& a) { verifier_.Load(a.Text(0).c_str()); });
  act("Save", [this](Args& a) { verifier_.Save(a.Text(0).c_str()); });
  // The sample is resolved on its own line, ahead of the second argument, so a wrong image is
  // reported before the verifier is touched.
  act("Inspect", [this](Args& a) {
    YROIBW8* sample = Sample(a.Disp(0));
    verifier_.Inspect(sample, static_cast<unsigned>(a.I4(1)));
  });
  act("SelectSampleTexts",
      [this](Args& a) { verifier_.SelectSampleTexts(a.I4(0), a.I4(1), a.I4(2), a.I4(3), Mode(a, 4)); });
  // Takes the same four integers as SelectSampleTexts but two selection modes, in arguments 4 and
  // 5, instead of one.
  act("SelectSampleTextsChars", [this](Args& a) {
    verifier_.SelectSampleTextsChars(a.I4(0), a.I4(1), a.I4(2), a.I4(3), Mode(a, 4), Mode(a, 5));
  });
  act("ClearStatistics", [this](Args&) { verifier_.ClearStatistics(); });
  act("UpdateStatistics", [this](Args&) { verifier_.UpdateStatistics(); });
}

// The display's zoom and pan; the check runs after the drawing, once the
// pen is back and the context released.
void OcvControl::BindDrawing(Binder& b) {
  // The wrapper is copied into each drawing method, so it holds this and nothing local to the
  // binding function.
  auto draw = [this](IDispatch* image, const std::function<void(HDC, float, float, float, float)>& what) {
    // Stays false when the drawing helper returns without calling back. The check is then skipped,
    // so an error left by an earlier unchecked member is not blamed on a drawing that never ran.
    bool drawn = false;
    DrawOnGreyImage(image, draw_, [&](HDC dc, float zx, float zy, float px, float py) {
      what(dc, zx, zy, px, py);
      drawn = true;
    });
    if (drawn) CheckLibraryError();
    return Variant();
  };
  b.Fn("DrawText", [this, draw](Args& a) {
    // The record is resolved before the drawing begins, so a wrong control fails before a device
    // context is in use.
    YOCVText& text = TextRecord(a.Disp(1));
    return draw(a.Disp(0),
                [&](HDC dc, float zx, float zy, float px, float py) { verifier_.DrawText(dc, text, zx, zy, px, py); });
  });
  b.Fn("DrawTexts", [this, draw](Args& a) {
    // The mode is converted inside the callback, so it is looked at only if the drawing really
    // takes place.
    return draw(a.Disp(0), [&](HDC dc, float zx, float zy, float px, float py) {
      verifier_.DrawTexts(dc, Mode(a, 1), zx, zy, px, py);
    });
  });
  b.Fn("DrawTextChars", [this, draw](Args& a) {
    YOCVText& text = TextRecord(a.Disp(1));
    return draw(a.Disp(0), [&](HDC dc, float zx, float zy, float px, float py) {
      verifier_.DrawTextChars(dc, text, Mode(a, 2), zx, zy, px, py);
    });
  });
  // Needs no record: two selection modes, from arguments 1 and 2, choose what is drawn, where
  // DrawTextChars takes one text record and one mode.
  b.Fn("DrawTextsChars", [this, draw](Args& a) {
    return draw(a.Disp(0), [&](HDC dc, float zx, float zy, float px, float py) {
      verifier_.DrawTextsChars(dc, Mode(a, 1), Mode(a, 2), zx, zy, px, py);
    });
  });
}

// Parameters between the verifier and a record control (the record control
// is not marked modified; the verifier is when it is written).
void OcvControl::BindRecords(Binder& b) {
  // The writes flag states the direction of the copy: false fills the record from the verifier,
  // true changes the verifier. The modified flag follows the check, so a failure is reported
  // first.
  auto move = [this, &b](const char* name, bool writes, std::function<void(Args&)> call) {
    b.Fn(name, [this, writes, call](Args& a) {
      call(a);
      CheckLibraryError();
      if (writes) SetModifiedFlag();
      return Variant();
    });
  };
  // No range test is made: -1 becomes 4294967295 and is left for the library to judge.
  auto index = [](Args& a, std::size_t i) { return static_cast<unsigned>(a.I4(i)); };
  move("GetTextParameters", false,
       [this, index](Args& a) { verifier_.GetTextParameters(TextRecord(a.Disp(0)), index(a, 1)); });
  move("SetTextParameters", true,
       [this, index](Args& a) { verifier_.SetTextParameters(TextRecord(a.Disp(0)), index(a, 1)); });
  // Gather and Scatter choose the texts by a selection mode, where Get and Set name one text by
  // its index.
  move("GatherTextsParameters", false,
       [this](Args& a) { verifier_.GatherTextsParameters(TextRecord(a.Disp(0)), Mode(a, 1)); });
  move("ScatterTextsParameters", true,
       [this](Args& a) { verifier_.ScatterTextsParameters(TextRecord(a.Disp(0)), Mode(a, 1)); });
  // A character needs two indices, and the selection form below needs two modes; apart from that
  // the four members mirror those for texts.
  move("GetTextCharParameters", false,
       [this, index](Args& a) { verifier_.GetTextCharParameters(CharRecord(a.Disp(0)), index(a, 1), index(a, 2)); });
  move("SetTextCharParameters", true,
       [this, index](Args& a) { verifier_.SetTextCharParameters(CharRecord(a.Disp(0)), index(a, 1), index(a, 2)); });
  move("GatherTextsCharsParameters", false,
       [this](Args& a) { verifier_.GatherTextsCharsParameters(CharRecord(a.Disp(0)), Mode(a, 1), Mode(a, 2)); });
  move("ScatterTextsCharsParameters", true,
       [this](Args& a) { verifier_.ScatterTextsCharsParameters(CharRecord(a.Disp(0)), Mode(a, 1), Mode(a, 2)); });
}

// Contrast and tolerance helpers: no check; a failure stays in the
// library's code for the next checking member.
void OcvControl::BindTolerances(Binder& b) {
  // The image is resolved outside the unchecked call, so a wrong type still raises an error here,
  // although a library failure does not.
  b.Fn("ComputeDefaultTolerances", [this](Args& a) {
    YROIBW8* sample = Sample(a.Disp(0));
    return Unchecked([&] { verifier_.ComputeDefaultTolerances(sample, static_cast<unsigned>(a.I4(1))); });
  });
  b.Fn("AdjustShiftTolerance", [this](Args& a) {
    YROIBW8* sample = Sample(a.Disp(0));
    return Unchecked([&] { verifier_.AdjustShiftTolerances(sample); });
  });
  // These are methods without arguments rather than properties, and the library is asked anew on
  // each call. The lambda copies get, which would otherwise end with this helper.
  auto reading = [this, &b](const char* name, std::function<float()> get) {
    b.Fn(name, [get](Args&) { return Variant::R4(get()); });
  };
  reading("GetSampleContrast", [this] { return verifier_.GetSampleContrast(); });
  reading("GetContrastAverage", [this] { return verifier_.GetContrastAverage(); });
  reading("GetContrastDeviation", [this] { return verifier_.GetContrastDeviation(); });
  reading("GetConstrastTolerance", [this] { return verifier_.GetContrastTolerance(); });
  reading("GetTemplateContrast", [this] { return verifier_.GetTemplateContrast(); });
  b.Fn("SetContrastTolerance", [this](Args& a) { return Unchecked([&] { verifier_.SetContrastTolerance(a.R4(0)); }); });
  // Argument 0 is the float handed to the library and the selection mode follows it; the two
  // members for characters take a second mode after that.
  b.Fn("AdjustTextsLocationRanges",
       [this](Args& a) { return Unchecked([&] { verifier_.AdjustTextsLocationRanges(a.R4(0), Mode(a, 1)); }); });
  b.Fn("AdjustTextsQualityRanges",
       [this](Args& a) { return Unchecked([&] { verifier_.AdjustTextsQualityRanges(a.R4(0), Mode(a, 1)); }); });
  b.Fn("AdjustCharsLocationRanges", [this](Args& a) {
    return Unchecked([&] { verifier_.AdjustCharsLocationRanges(a.R4(0), Mode(a, 1), Mode(a, 2)); });
  });
  b.Fn("AdjustCharsQualityRanges", [this](Args& a) {
    return Unchecked([&] { verifier_.AdjustCharsQualityRanges(a.R4(0), Mode(a, 1), Mode(a, 2)); });
  });
}

}  // namespace lumarix::activex
