/*
 * Fills a control's member map with the settings of the character reader it owns. The constructor
 * makes one Binder over the map and passes it through four Bind functions, so that names, getters
 * and setters all land in the same map. The entries bound here convert between Variants and the
 * library's types on access, and setters are bound together with a callback that raises the
 * control's modified flag. The reader is the only store of these values; the control keeps no
 * copy.
 */
#include "ocr/OcrControl.h"

#include "module/Forward.h"

namespace lumarix::activex {

using namespace lumarix::com;

OcrControl::OcrControl() : Control(42) {
  // The binder ends with this constructor while the lambdas bound through it stay in use, so a
  // lambda may keep this but not b.
  Binder b(map_, Stem());
  b.Prop("Obj", [this](Args&) { return Self(); });
  // The address passed is that of a member, so it is valid only while this control exists.
  b.Prop("EmbeddedObject", [this](Args&) { return EmbeddedHandle(&ocr_); });
  draw_.Bind(
      b, [this] { SetModifiedFlag(); }, true, false);
  BindParameters(b);
  BindCharacters(b);
  BindReading(b);
  BindFont(b);
}

void OcrControl::BindParameters(Binder& b) {
  auto modified = [this] { SetModifiedFlag(); };
  // The helper itself uses b by reference, which is fine during binding; the two inner lambdas
  // copy just this and a member pointer, because they run long after b is gone.
  auto number = [this, &b, modified](const char* name, int (YOCR::*get)() const, void (YOCR::*set)(int)) {
    Forward(
        b, name, [this, get] { return Variant::I4((ocr_.*get)()); },
        [this, set](const Variant& v) { (ocr_.*set)(ToI4(v)); }, modified);
  };
  number("MinCharWidth", &YOCR::GetMinCharWidth, &YOCR::SetMinCharWidth);
  number("MaxCharWidth", &YOCR::GetMaxCharWidth, &YOCR::SetMaxCharWidth);
  number("MinCharHeight", &YOCR::GetMinCharHeight, &YOCR::SetMinCharHeight);
  number("MaxCharHeight", &YOCR::GetMaxCharHeight, &YOCR::SetMaxCharHeight);
  number("CharSpacing", &YOCR::GetCharSpacing, &YOCR::SetCharSpacing);
  number("NoiseArea", &YOCR::GetNoiseArea, &YOCR::SetNoiseArea);
  // Any non-zero library value reads as true, and a write stores exactly 1 or 0.
  auto flag = [this, &b, modified](const char* name, int (YOCR::*get)() const, void (YOCR::*set)(int)) {
    Forward(
        b, name, [this, get] { return Variant::Bool((ocr_.*get)() != 0); },
        [this, set](const Variant& v) { (ocr_.*set)(ToBool(v) ? 1 : 0); }, modified);
  };
  flag("CutLargeCharacters", &YOCR::GetCutLargeChars, &YOCR::SetCutLargeChars);
  flag("CompareAspectRatio", &YOCR::GetCompareAspectRatio, &YOCR::SetCompareAspectRatio);
  flag("RemoveNarrowOrFlat", &YOCR::GetRemoveNarrowOrFlat, &YOCR::SetRemoveNarrowOrFlat);
  flag("RemoveBorder", &YOCR::GetRemoveBorder, &YOCR::SetRemoveBorder);
  // Unsigned library values travel as signed 32-bit ones: -1 is passed on as 4294967295, and a
  // value above 2147483647 reads as negative.
  auto tolerance = [this, &b, modified](const char* name, unsigned (YOCR::*get)() const, void (YOCR::*set)(unsigned)) {
    Forward(
        b, name, [this, get] { return Variant::I4(static_cast<std::int32_t>((ocr_.*get)())); },
        [this, set](const Variant& v) { (ocr_.*set)(static_cast<unsigned>(ToI4(v))); }, modified);
  };
  tolerance("ShiftToleranceX", &YOCR::GetShiftXTolerance, &YOCR::SetShiftXTolerance);
  tolerance("ShiftToleranceY", &YOCR::GetShiftYTolerance, &YOCR::SetShiftYTolerance);
  // The four enumerated settings are cast from the integer without a range test, so the library
  // receives whatever number the host gave.
  Forward(
      b, "TextColor", [this] { return Variant::I4(ocr_.GetTextColor()); },
      [this](const Variant& v) { ocr_.SetTextColor(static_cast<OCRColor>(ToI4(v))); }, modified);
  Forward(
      b, "SegmentationMode", [this] { return Variant::I4(ocr_.GetSegmentationMode()); },
      [this](const Variant& v) { ocr_.SetSegmentationMode(static_cast<OCRSegmentationMode>(ToI4(v))); }, modified);
  Forward(
      b, "MatchingMode", [this] { return Variant::I4(ocr_.GetMatchingMode()); },
      [this](const Variant& v) { ocr_.SetMatchingMode(static_cast<OCR_MATCHING_MODES>(ToI4(v))); }, modified);
  Forward(
      b, "ShiftingMode", [this] { return Variant::I4(ocr_.GetShiftingMode()); },
      [this](const Variant& v) { ocr_.SetShiftingMode(static_cast<OCR_SHIFTING_MODES>(ToI4(v))); }, modified);
  // Automatic threshold modes are negative codes: sign-extended on the way in.
  Forward(
      b, "Threshold", [this] { return Variant::I2(static_cast<std::int16_t>(ocr_.GetThreshold())); },
      [this](const Variant& v) { ocr_.SetThreshold(static_cast<unsigned>(static_cast<std::int32_t>(ToI2(v)))); },
      modified);
  Forward(
      b, "RelativeSpacing", [this] { return Variant::R4(ocr_.GetRelativeSpacing()); },
      [this](const Variant& v) { ocr_.SetRelativeSpacing(ToR4(v)); }, modified);
  // These take neither a setter nor the modified callback, since they report state rather than set
  // it.
  ForwardGet(b, "NumChars", [this] { return Variant::I4(ocr_.GetNumChars()); });
  ForwardGet(b, "NumPatterns", [this] { return Variant::I4(ocr_.GetNumPatterns()); });
  ForwardGet(b, "PatternWidth", [this] { return Variant::I4(static_cast<std::int32_t>(ocr_.GetPatternWidth())); });
  ForwardGet(b, "PatternHeight", [this] { return Variant::I4(static_cast<std::int32_t>(ocr_.GetPatternHeight())); });
  ForwardGet(b, "AverageFirstCharDistance", [this] { return Variant::R4(ocr_.GetAverageFirstCharDistance()); });
}

}  // namespace lumarix::activex
