/*
 * Exposes a coded image's parameters and segmentation by name: the constructor fills the control's
 * map with lambdas that work on the embedded coded_. Methods convert their arguments, call the
 * library, check its error and only then set the modified flag. A build from a grey or colour
 * source first drops threshold images whose control is gone, and builds and clears reset the
 * cursors that would point into the replaced lists. The threshold images belong to other controls,
 * so this one keeps only a way to see whether they still live.
 */
#include "blobs/CodedImageControl.h"

#include "module/Forward.h"
#include "module/ImageArgs.h"
#include "roi/RoiControl.h"

namespace lumarix::activex {

using namespace lumarix::com;

CodedImageControl::CodedImageControl() : Control(36) {
  draw_.drawColor = 0x007F0000;
  // The lambdas bound below capture this and references to members, so the map's entries may only
  // be called while the control lives. The binder itself is needed only during construction.
  Binder b(map_, Stem());
  b.Prop("Obj", [this](Args&) { return Self(); });
  b.Prop("EmbeddedObject", [this](Args&) { return EmbeddedHandle(&coded_); });
  BindParameters(b);
  BindSegmentation(b);
  BindRunCursors(b);
  BindObjectCursors(b);
  BindFeatures(b);
  BindDrawing(b);
}

namespace {
// Writes the components to arguments 0 to 2, the order in which PackColour reads them.
void SplitColour(const YC24& c, Args& a) {
  a.Out(0) = Variant::I2(c.C0());
  a.Out(1) = Variant::I2(c.C1());
  a.Out(2) = Variant::I2(c.C2());
}

// Keeps the low byte of each component instead of refusing values outside 0 to 255: 300 becomes
// 44, 256 becomes 0 and -1 becomes 255.
YC24 PackColour(Args& a) {
  return YC24(static_cast<unsigned char>(a.I2(0) & 0xFF), static_cast<unsigned char>(a.I2(1) & 0xFF),
              static_cast<unsigned char>(a.I2(2) & 0xFF));
}
}  // namespace

void CodedImageControl::BindParameters(Binder& b) {
  auto modified = [this] { SetModifiedFlag(); };
  Forward(
      b, "WhiteClass", [this] { return Variant::I2(coded_.GetWhiteClass()); },
      [this](const Variant& v) { coded_.SetWhiteClass(ToI2(v)); }, modified);
  Forward(
      b, "NeutralClass", [this] { return Variant::I2(coded_.GetNeutralClass()); },
      [this](const Variant& v) { coded_.SetNeutralClass(ToI2(v)); }, modified);
  Forward(
      b, "BlackClass", [this] { return Variant::I2(coded_.GetBlackClass()); },
      [this](const Variant& v) { coded_.SetBlackClass(ToI2(v)); }, modified);
  // The library's unsigned thresholds cross as signed 32-bit values with the same bits. Writing -1
  // stores 4294967295, which reads back as -1.
  Forward(
      b, "LowThreshold", [this] { return Variant::I4(static_cast<std::int32_t>(coded_.GetLowThreshold())); },
      [this](const Variant& v) { coded_.SetLowThreshold(static_cast<unsigned>(ToI4(v))); }, modified);
  Forward(
      b, "HighThreshold", [this] { return Variant::I4(static_cast<std::int32_t>(coded_.GetHighThreshold())); },
      [this](const Variant& v) { coded_.SetHighThreshold(static_cast<unsigned>(ToI4(v))); }, modified);
  // The automatic modes are negative codes: sign-extended on the way in.
  Forward(
      b, "Threshold", [this] { return Variant::I2(static_cast<std::int16_t>(coded_.GetThreshold())); },
      [this](const Variant& v) { coded_.SetThreshold(static_cast<unsigned>(static_cast<std::int32_t>(ToI2(v)))); },
      modified);
  Forward(
      b, "LimitAngle", [this] { return Variant::R4(coded_.GetLimitAngle()); },
      [this](const Variant& v) { coded_.SetLimitAngle(ToR4(v)); }, modified);
  Forward(
      b, "Connexity", [this] { return Variant::I4(coded_.GetConnexity()); },
      [this](const Variant& v) { coded_.SetConnexity(static_cast<OBJECT_CONNEXITY>(ToI4(v))); }, modified);

  // The threshold images: the control last assigned, while it lives.
  auto image = [this, &b](const char* name, std::shared_ptr<Control* const>& ref, bool low) {
    const std::string refusal =
        std::string("Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as ") + name + ")";
    // ref names the member lowImage_ or highImage_ itself, so capturing it by reference stays
    // valid after this helper has returned; the refusal text and low are copied. The getter
    // answers Nothing both when no image was assigned and when the assigned control is gone.
    b.Prop(
        name, [&ref](Args&) { return Variant::Dispatch(ref && *ref ? *ref : nullptr); },
        [this, &ref, refusal, low](Args&, const Variant& v) {
          // The region is resolved before anything changes, so a refused value leaves the former
          // threshold image in place.
          YROI<unsigned char>* roi = RegionOf<BW8Traits>(v.pdispVal.get());
          if (!roi) TypeMismatch(refusal);
          if (low) coded_.SetLowImage(roi);
          else coded_.SetHighImage(roi);
          CheckLibraryError();
          // Weak() gives a shared slot holding the control's pointer, not a hold on the control.
          // The slot reads null once the control is gone, which DropVanishedThresholdImages looks
          // for. It is replaced after the check, so an error raised there leaves the former slot.
          ref = ControlOf<Control>(v.pdispVal.get())->Weak();
          SetModifiedFlag();
        });
  };
  image("LowImage", lowImage_, true);
  image("HighImage", highImage_, false);

  ForwardGet(b, "NumberOfRuns", [this] { return Variant::I4(coded_.GetNumRuns()); });
  ForwardGet(b, "NumberOfObjects", [this] { return Variant::I4(coded_.GetNumObjects()); });
  ForwardGet(b, "NumberOfSelectedObjects", [this] { return Variant::I4(coded_.GetNumSelectedObjects()); });

  b.Fn("SetLowColorThreshold", [this](Args& a) {
    coded_.SetLowColorThreshold(PackColour(a));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("SetHighColorThreshold", [this](Args& a) {
    coded_.SetHighColorThreshold(PackColour(a));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  // The colour is fetched and checked before the outputs are written, so a raised error leaves the
  // caller's arguments as they were.
  b.Fn("GetLowColorThreshold", [this](Args& a) {
    const YC24 c = coded_.GetLowColorThreshold();
    CheckLibraryError();
    SplitColour(c, a);
    return Variant();
  });
  b.Fn("GetHighColorThreshold", [this](Args& a) {
    const YC24 c = coded_.GetHighColorThreshold();
    CheckLibraryError();
    SplitColour(c, a);
    return Variant();
  });
}

void CodedImageControl::DropVanishedThresholdImages() {
  // The mode is saved here and written back at the end, so clearing an image cannot leave the
  // coded image in another threshold mode.
  const OBJ_THRESHOLD_MODES mode = coded_.GetThresholdMode();
  // An empty reference means no control is remembered and there is nothing to drop; a reference
  // whose slot is null means the control has gone. Resetting it afterwards keeps the next build
  // from clearing the image again.
  if (lowImage_ && !*lowImage_) {
    coded_.SetLowImage(static_cast<YROI<unsigned char>*>(nullptr));
    lowImage_.reset();
  }
  if (highImage_ && !*highImage_) {
    coded_.SetHighImage(static_cast<YROI<unsigned char>*>(nullptr));
    highImage_.reset();
  }
  coded_.SetThresholdMode(mode);
}

void CodedImageControl::BindSegmentation(Binder& b) {
  static const char* const kLabels =
      "Type mismatch (YBW8/BW16Image.Object or YBW8/BW16ROI.Object expected as SrcImage)";
  // `objects`: build the objects too. Every build forgets the cursors (also
  // when it fails), then checks.
  auto build = [this](bool objects) {
    return [this, objects](Args& a) {
      // The work sits in the callback because the source's pixel type is known only there; src
      // then picks the matching library overload. Cursors and threshold images stay untouched if
      // the callback is not reached.
      WithGreyOrColour(a.Disp(0), kGreyOrColourSource, [this, objects](auto* src) {
        DropVanishedThresholdImages();
        objects ? coded_.BuildObjects(src) : coded_.BuildRuns(src);
        ForgetCursors();
      });
      CheckLibraryError();
      SetModifiedFlag();
      return Variant();
    };
  };
  auto buildLabeled = [this](bool objects) {
    return [this, objects](Args& a) {
      IDispatch* d = a.Disp(0);
      auto* bw8 = RegionOf<BW8Traits>(d);
      // The 16-bit type is tried only when the 8-bit one did not match, so past the refusal
      // exactly one pointer is set and the choices below can test bw8 alone.
      auto* bw16 = bw8 ? nullptr : RegionOf<BW16Traits>(d);
      if (!bw8 && !bw16) TypeMismatch(kLabels);
      if (objects) bw8 ? coded_.BuildLabeledObjects(bw8) : coded_.BuildLabeledObjects(bw16);
      else bw8 ? coded_.BuildLabeledRuns(bw8) : coded_.BuildLabeledRuns(bw16);
      ForgetCursors();
      CheckLibraryError();
      SetModifiedFlag();
      return Variant();
    };
  };
  b.Fn("BuildRuns", build(false));
  b.Fn("BuildObjects", build(true));
  b.Fn("BuildLabeledRuns", buildLabeled(false));
  b.Fn("BuildLabeledObjects", buildLabeled(true));
  b.Fn("RemoveAllRuns", [this](Args&) {
    coded_.RemoveAllRuns();
    ForgetCursors();
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("RemoveAllObjects", [this](Args&) {
    coded_.RemoveAllObjects();
    // Only the object cursors are reset: run_ keeps its place because this call removes objects,
    // not runs. objectRun_ goes too, as it has no meaning without a current object.
    object_ = objectRun_ = nullptr;
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
}

}  // namespace lumarix::activex
