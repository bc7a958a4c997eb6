/*
 * Publishes one YFind pattern finder to automation clients by filling the control's member map in
 * the constructor. Settings are forwarded to the finder in both directions and results only
 * outwards, while the methods learn, search, pick an instance, load, save and draw. Methods that
 * take pixels turn an image argument into a grey region first. Library failures surface through
 * CheckLibraryError after the call, and state changes go through SetModifiedFlag. A client is
 * expected to learn or load a pattern before searching and to read results after that.
 */
#include "find/FindControl.h"

#include "module/Forward.h"
#include "module/ImageArgs.h"

namespace lumarix::activex {

using namespace lumarix::com;


// This class has neither Obj nor EmbeddedObject.
FindControl::FindControl() : Control(50) {
  Binder b(map_, Stem());
  auto modified = [this] { SetModifiedFlag(); };
  draw_.Bind(b, modified, true, false);
  // This helper captures the local binder by reference, which is fine only because it is used
  // inside the constructor. The stored getters and setters capture just this and the member
  // pointers, by value, since they run later.
  auto real = [this, &b, modified](const char* name, float (YFind::*get)() const, void (YFind::*set)(float)) {
    Forward(
        b, name, [this, get] { return Variant::R4((finder_.*get)()); },
        [this, set](const Variant& v) { (finder_.*set)(ToR4(v)); }, modified);
  };
  real("AngleBias", &YFind::GetAngleBias, &YFind::SetAngleBias);
  real("AngleTolerance", &YFind::GetAngleTolerance, &YFind::SetAngleTolerance);
  real("ScaleBias", &YFind::GetScaleBias, &YFind::SetScaleBias);
  real("ScaleTolerance", &YFind::GetScaleTolerance, &YFind::SetScaleTolerance);
  real("MinScore", &YFind::GetMinScore, &YFind::SetMinScore);
  // Registered through ForwardGet, with no setter: these values are outcomes of the finder.
  auto result = [this, &b](const char* name, float (YFind::*get)() const) {
    ForwardGet(b, name, [this, get] { return Variant::R4((finder_.*get)()); });
  };
  result("Angle", &YFind::GetAngle);
  result("CenterX", &YFind::GetCenterX);
  result("CenterY", &YFind::GetCenterY);
  result("Scale", &YFind::GetScale);
  result("Score", &YFind::GetScore);
  Forward(
      b, "Interpolate", [this] { return Variant::Bool(finder_.GetInterpolate() != 0); },
      [this](const Variant& v) { finder_.SetInterpolate(ToBool(v) ? 1 : 0); }, modified);
  Forward(
      b, "MaxInstances", [this] { return Variant::I4(static_cast<std::int32_t>(finder_.GetMaxInstances())); },
      [this](const Variant& v) { finder_.SetMaxInstances(static_cast<unsigned>(ToI4(v))); }, modified);
  ForwardGet(b, "NumInstances", [this] { return Variant::I4(static_cast<std::int32_t>(finder_.GetNumInstances())); });
  ForwardGet(b, "Learnt", [this] { return Variant::Bool(finder_.GetLearnt() != 0); });
  // The get raises a failure left by an earlier call, then reads the mode.
  b.Prop(
      "ContrastMode",
      [this](Args&) {
        // Checked before the read, so an error raised here belongs to an earlier call and not to
        // GetContrastMode.
        CheckLibraryError();
        return Variant::I4(finder_.GetContrastMode());
      },
      [this](Args&, const Variant& v) {
        // The number is cast without a range check, and the check that follows reports whatever
        // the library objects to.
        finder_.SetContrastMode(static_cast<FND_CONTRAST_MODE>(ToI2(v)));
        CheckLibraryError();
        SetModifiedFlag();
      });

  b.Fn("Find", [this](Args& a) {
    finder_.Find(GreyRegion(a.Disp(0), "SrcImage"));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("Learn", [this](Args& a) {
    finder_.Learn(GreyRegion(a.Disp(0), "SrcImage"));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("LearnWithMask", [this](Args& a) {
    // Both regions are resolved before Learn runs, so a rejected mask argument stops the call
    // before the finder is touched.
    YROIBW8* src = GreyRegion(a.Disp(0), "SrcImage");
    YROIBW8* mask = GreyRegion(a.Disp(1), "Don't Care image");
    finder_.Learn(src, mask);
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("SelectInstance", [this](Args& a) {
    finder_.SelectInstance(static_cast<unsigned>(a.I4(0)));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("SetCenter", [this](Args& a) {
    finder_.SetCenter(a.R4(0), a.R4(1));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  // The finder's own point-shape file; marked modified even when a failure
  // is cleared silently.
  b.Fn("Load", [this](Args& a) {
    finder_.Load(a.Text(0).c_str(), 0);
    SetModifiedFlag();
    CheckLibraryError();
    return Variant();
  });
  b.Fn("Save", [this](Args& a) {
    finder_.Save(a.Text(0).c_str(), 0);
    SetModifiedFlag();
    CheckLibraryError();
    return Variant();
  });
  // In the window's pixel coordinates; the check after the context is back.
  auto draw = [this, &b](const char* name, void (YFind::*what)(HDC, int)) {
    b.Fn(name, [this, what](Args& a) {
      IDispatch* image = a.Disp(0);
      HDC dc = GetImageControlDC(image);
      // Without a context the method returns quietly and draws nothing.
      if (!dc) return Variant();
      HGDIOBJ oldPen = draw_.SelectPen(dc);
      (finder_.*what)(dc, a.Bool(1) ? 1 : 0);
      // The context is borrowed from the image control, so its old pen is put back before it is
      // returned. Both steps precede CheckLibraryError, because a raised failure would skip them.
      SelectObject(dc, oldPen);
      ReleaseImageControlDC(image, dc);
      CheckLibraryError();
      return Variant();
    });
  };
  draw("DrawInstances", &YFind::DrawInstances);
  draw("DrawInstance", &YFind::DrawInstance);
}

}  // namespace lumarix::activex
