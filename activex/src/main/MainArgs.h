// What the main control's operations share: resolving and checking their
// object arguments with the texts hosts see, sizing destinations, and the
// end of every call (library check, modified flag).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "main/OrvaMainControl.h"
#include "module/Bind.h"
#include "roi/RoiControl.h"
#include "tools/ArgumentControls.h"
#include "vector/VectorControl.h"

namespace lumarix::activex::mainops {

template <class Tr>
constexpr const char* Kinds() {
  if constexpr (Tr::kBits == 8) return "YBW8Image.Object or YBW8ROI.Object";
  if constexpr (Tr::kBits == 16) return "YBW16Image.Object or YBW16ROI.Object";
  return "YC24Image.Object or YC24ROI.Object";
}
constexpr const char* kEitherKinds = "YC24/BW8Image.Object or YC24/BW8ROI.Object";

[[noreturn]] inline void Mismatch(const std::string& kinds, const char* role) {
  TypeMismatch("Type mismatch (" + kinds + " expected as " + role + ")");
}

// An image or region argument of one pixel type, or the type mismatch with
// the argument's role ("SrcImage", "DstImage" ...).
template <class Tr>
YROI<typename Tr::Pixel>* Need(com::Args& a, std::size_t i, const char* role) {
  auto* r = RegionOf<Tr>(a.Disp(i));
  if (!r) Mismatch(Kinds<Tr>(), role);
  return r;
}
template <class Tr>
YROI<typename Tr::Pixel>* Try(com::Args& a, std::size_t i) {
  return RegionOf<Tr>(a.Disp(i));
}
inline YROIBW8* SrcBW8(com::Args& a, std::size_t i) { return Need<BW8Traits>(a, i, "SrcImage"); }
inline YROIBW8* DstBW8(com::Args& a, std::size_t i) { return Need<BW8Traits>(a, i, "DstImage"); }
inline YROIC24* SrcC24(com::Args& a, std::size_t i) { return Need<C24Traits>(a, i, "SrcImage"); }
inline YROIC24* DstC24(com::Args& a, std::size_t i) { return Need<C24Traits>(a, i, "DstImage"); }

// A BW16 image control (regions refused).
inline YImageBW16* ImageBW16(com::IDispatch* d) {
  auto* c = ControlOf<BW16ImageControl>(d);
  return c ? &c->Embedded() : nullptr;
}

// A vector, kernel or lookup argument, or the type mismatch with `text`.
template <class V>
V* NeedVector(com::Args& a, std::size_t i, const char* text) {
  V* v = VectorOf<V>(a.Disp(i));
  if (!v) TypeMismatch(text);
  return v;
}
inline YColorLookup* NeedLookup(com::Args& a, std::size_t i) {
  YColorLookup* l = LookupOf(a.Disp(i));
  if (!l) TypeMismatch("Type mismatch (YColorLookup.Object expected as ColorLookup)");
  return l;
}

// The destinations one operation resized, each with the size and pixels it
// had: when the library refuses the operation (or an argument check after
// the sizing does), they are put back, so a refused operation leaves every
// destination as it was. One record per running operation (the innermost
// is current); without one, sizing keeps nothing.
class SizedDestinations {
 public:
  SizedDestinations();
  ~SizedDestinations();
  SizedDestinations(const SizedDestinations&) = delete;
  SizedDestinations& operator=(const SizedDestinations&) = delete;
  static SizedDestinations* Current();
  // Called before `dst` changes size (once per destination and operation).
  void Keep(YGenericROI* dst);
  void Restore();

 private:
  struct Kept {
    YGenericROI* roi;
    int width, height;
    std::size_t rowBytes;
    std::vector<std::uint8_t> rows;
  };
  std::vector<Kept> kept_;
  SizedDestinations* outer_;
};

// Gives the destination the source's size; called once every argument has
// passed its check. A source without pixels is the library's to refuse
// (1400): the destination keeps its size then. What the sizing replaced is
// kept for the operation's record.
inline void SizeLike(YGenericROI* dst, YGenericROI* src) {
  if (src->Void() || (dst->GetWidth() == src->GetWidth() && dst->GetHeight() == src->GetHeight())) return;
  if (SizedDestinations* record = SizedDestinations::Current()) record->Keep(dst);
  dst->SetSize(src->GetWidth(), src->GetHeight());
}

// A source and a destination of one pixel type, checked in that order, the
// destination then sized like the source.
inline std::pair<YROIBW8*, YROIBW8*> SizedBW8(com::Args& a, std::size_t src, std::size_t dst) {
  YROIBW8* s = SrcBW8(a, src);
  YROIBW8* d = DstBW8(a, dst);
  SizeLike(d, s);
  return {s, d};
}
inline std::pair<YROIC24*, YROIC24*> SizedC24(com::Args& a, std::size_t src, std::size_t dst) {
  YROIC24* s = SrcC24(a, src);
  YROIC24* d = DstC24(a, dst);
  SizeLike(d, s);
  return {s, d};
}

inline std::uint8_t Byte(com::Args& a, std::size_t i) { return static_cast<std::uint8_t>(a.I2(i)); }
inline YC24 Colour(com::Args& a, std::size_t i) { return YC24(Byte(a, i), Byte(a, i + 1), Byte(a, i + 2)); }
inline float F(com::Args& a, std::size_t i) { return a.R4(i); }
inline std::int32_t L(com::Args& a, std::size_t i) { return a.I4(i); }
inline unsigned U(com::Args& a, std::size_t i) { return static_cast<unsigned>(a.I4(i)); }

// The binder of the main control's members with the end every operation
// shares: `Op` runs the call, checks the library error and marks the
// control modified; `Fn` leaves the end to the call.
class MainBinder {
 public:
  explicit MainBinder(OrvaMainControl& c) : c_(c), b_(c.DispatchMapOf(), "OrvaMain") {}
  template <class F>
  void Op(const char* name, F call) {
    b_.Fn(name, [c = &c_, call](com::Args& a) {
      SizedDestinations sized;
      try {
        call(a);
      } catch (...) {
        sized.Restore();
        throw;
      }
      if (YFailure()) sized.Restore();
      CheckLibraryError();
      c->MarkModified();
      return com::Variant();
    });
  }
  void Fn(const char* name, com::Method call) { b_.Fn(name, std::move(call)); }
  void Prop(const char* name, com::Getter get, com::Setter put = nullptr) {
    b_.Prop(name, std::move(get), std::move(put));
  }
  // A property whose put runs `set`, checks the library error and marks the
  // control modified.
  template <class F>
  void Setting(const char* name, com::Getter get, F set) {
    b_.Prop(name, std::move(get), [c = &c_, set](com::Args&, const com::Variant& v) {
      set(v);
      CheckLibraryError();
      c->MarkModified();
    });
  }
  OrvaMainControl& Control() { return c_; }

 private:
  OrvaMainControl& c_;
  Binder b_;
};

void BindImageOps(MainBinder& b);
void BindColourOps(MainBinder& b);
void BindFilterOps(MainBinder& b);
void BindStatisticsOps(MainBinder& b);
void BindSettingsOps(MainBinder& b);
void BindDeviceContextOps(MainBinder& b);

}  // namespace lumarix::activex::mainops
