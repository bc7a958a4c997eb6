// Learning, matching, the positions found and their drawing, the model
// file and the copy of the learnt pattern.
#include "ImgArith.h"
#include "match/MatchControl.h"
#include "module/DrawOnImage.h"
#include "module/ImageArgs.h"

namespace lumarix::activex {

using namespace lumarix::com;

void MatchControl::BindSearch(Binder& b) {
  b.Fn("LearnPattern", [this](Args& a) {
    // The generic lambda is compiled for both the grey and the colour image type, and overload
    // resolution picks the matching LearnPattern.
    WithGreyOrColour(a.Disp(0), kGreyOrColourSource, [this](auto* src) { match_.LearnPattern(src); });
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("Match", [this](Args& a) {
    WithGreyOrColour(a.Disp(0), kGreyOrColourSource, [this](auto* src) { match_.Match(src); });
    // Checked before the control is marked, so a match that fails by exception leaves the flag
    // alone.
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("GetPosition", [this](Args& a) {
    const YMatchPosition* p = match_.GetPosition(static_cast<unsigned>(a.I4(0)));
    // The check stands before the first read of p, because the pointer is usable only if the
    // lookup succeeded.
    CheckLibraryError();
    const float fields[] = {p->m_f32CenterX, p->m_f32CenterY, p->m_f32Angle,
                            p->m_f32ScaleX,  p->m_f32ScaleY,  p->m_f32Score};
    // Argument 0 holds the index, so fields[i] goes to argument i + 1: the centre X to 1 and the
    // score to 6. The order of the array is therefore the order the host sees.
    for (std::size_t i = 0; i < 6; ++i) a.Out(i + 1) = Variant::R4(fields[i]);
    return Variant();
  });
  // Frames with the orientation mark; only DrawPositions uses DrawMode.
  b.Fn("DrawPosition", [this](Args& a) {
    const unsigned index = static_cast<unsigned>(a.I4(1));
    DrawOnImage(
        a.Disp(0), draw_,
        [&](HDC dc, float zx, float zy, float px, float py) { match_.DrawPosition(dc, index, 1, zx, zy, px, py); },
        false);
    return Variant();
  });
  b.Fn("DrawPositions", [this](Args& a) {
    DrawOnImage(a.Disp(0), draw_,
                [&](HDC dc, float zx, float zy, float px, float py) { match_.DrawPositions(dc, 1, zx, zy, px, py); });
    return Variant();
  });
}

void MatchControl::BindPattern(Binder& b) {
  b.Fn("Load", [this](Args& a) {
    match_.Load(a.Text(0).c_str());
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("Save", [this](Args& a) {
    match_.Save(a.Text(0).c_str());
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  // The full-resolution pattern into an image control of its pixel type,
  // resized to the pattern.
  b.Fn("GetPattern", [this](Args& a) {
    YGenericROI* pattern = match_.GetPattern(0);
    CheckLibraryError();
    // With no pattern the destination is left as it was and the control is not marked.
    if (!pattern) return Variant();
    // Both parameters have the same pixel type in each use below. The size is set and checked
    // first, so the copy does not run into a destination that could not be resized.
    auto copy = [](auto* src, auto* dst) {
      dst->SetSize(src);
      CheckLibraryError();
      ImgOper(IMG_COPY, src, dst);
    };
    // The type test is what makes the downcasts of the generic pattern valid, so each cast must
    // stay in its own branch. A pattern of another type copies nothing.
    if (pattern->GetType() == Y_IMAGE_BW8) {
      auto* dst = RegionOf<BW8Traits>(a.Disp(0));
      // The destination must match the pattern's pixel type; no conversion between grey and colour
      // is made.
      if (!dst) TypeMismatch("Type mismatch (BW8Image.Object or BW8ROI.Object expected as DstImage)");
      copy(static_cast<YROIBW8*>(pattern), dst);
    } else if (pattern->GetType() == Y_IMAGE_C24) {
      auto* dst = RegionOf<C24Traits>(a.Disp(0));
      if (!dst) TypeMismatch("Type mismatch (YC24Image.Object or YC24ROI.Object expected as DstImage)");
      copy(static_cast<YROIC24*>(pattern), dst);
    }
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
}

}  // namespace lumarix::activex
