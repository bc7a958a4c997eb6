#include "main/OrvaMainControl.h"

#include <algorithm>
#include <cstring>

#include "ImgArith.h"
#include "YDraw.h"
#include "image/ImageControl.h"
#include "main/MainArgs.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
// The one image drawing context the open/close members manage, and the
// image it belongs to: a close is refused for any other image.
struct OpenContext {
  std::uint32_t handle = 0;
  HDC dc = nullptr;
  void* image = nullptr;
  bool c24 = false;
};
OpenContext g_open;

void CloseOpen() {
  if (g_open.handle) ReleaseHandle(g_open.handle, HandleTag::DeviceContext);
  g_open = {};
}
}  // namespace

std::uint32_t OpenImageDcHandle() { return g_open.handle; }

namespace mainops {
namespace {
thread_local SizedDestinations* t_sizedRecord = nullptr;
}  // namespace

SizedDestinations::SizedDestinations() : outer_(t_sizedRecord) { t_sizedRecord = this; }
SizedDestinations::~SizedDestinations() { t_sizedRecord = outer_; }
SizedDestinations* SizedDestinations::Current() { return t_sizedRecord; }

void SizedDestinations::Keep(YGenericROI* dst) {
  for (const Kept& k : kept_)
    if (k.roi == dst) return;
  Kept k{dst, dst->GetWidth(), dst->GetHeight(), 0, {}};
  k.rowBytes = (static_cast<std::size_t>(k.width) * static_cast<std::size_t>(dst->GetBitsPerPixel()) + 7) / 8;
  k.rows.resize(k.rowBytes * static_cast<std::size_t>(k.height));
  for (int y = 0; y < k.height && k.rowBytes; ++y)
    if (const void* row = dst->GetGenericImagePtr(0, y))
      std::memcpy(k.rows.data() + k.rowBytes * static_cast<std::size_t>(y), row, k.rowBytes);
  kept_.push_back(std::move(k));
}

void SizedDestinations::Restore() {
  const Y_ERRORS error = YGetError();  // the refusal stays the call's error
  for (auto k = kept_.rbegin(); k != kept_.rend(); ++k) {
    k->roi->SetSize(k->width, k->height);
    if (k->roi->GetWidth() != k->width) continue;
    const int rows = std::min(k->height, k->roi->GetHeight());
    for (int y = 0; y < rows && k->rowBytes; ++y)
      if (void* row = k->roi->GetGenericImagePtr(0, y))
        std::memcpy(row, k->rows.data() + k->rowBytes * static_cast<std::size_t>(y), k->rowBytes);
  }
  kept_.clear();
  YSetError(error);
}
}  // namespace mainops

OrvaMainControl::OrvaMainControl() : Control(43) {
  BuildMap();
  mainops::MainBinder ops(*this);
  mainops::BindImageOps(ops);
  mainops::BindColourOps(ops);
  mainops::BindFilterOps(ops);
  mainops::BindStatisticsOps(ops);
}
OrvaMainControl::~OrvaMainControl() = default;

void OrvaMainControl::Draw(HDC dc, const RECT& bounds) {
  // The control's 34 x 34 picture at the top-left corner.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  Rectangle(dc, bounds.left, bounds.top, bounds.left + 34, bounds.top + 34);
  SelectObject(dc, oldBrush);
}

void OrvaMainControl::BuildMap() {
  auto& m = map_;
  m.Prop("TraceMode", 1, "enumTraceModes", nullptr, [this](Args&, const Variant& v) {
    YSetTraceMode(static_cast<Y_TRACE_MODE>(ToI2(v)));
    SetModifiedFlag();
  });
  m.Prop("Version", 2, "BSTR", [](Args&) { return Variant::Str(YGetVersion()); }, nullptr);
  m.Prop("Error", 3, "short", [](Args&) { return Variant::I2(YShortCode(YGetError())); },
         [this](Args&, const Variant& v) {
           YSetError(ToI2(v));
           CheckLibraryError();
           SetModifiedFlag();
         });
  m.Prop("ErrorText", 4, "BSTR", [](Args&) { return Variant::Str(YGetErrorText(YGetError())); }, nullptr);
  m.Prop("JpegQuality", 5, "long", nullptr, [this](Args&, const Variant& v) {
    YSetJpegQuality(static_cast<unsigned>(ToI4(v)));
    CheckLibraryError();
    SetModifiedFlag();
  });
  m.Prop("TiffThreshold", 6, "long", nullptr, [this](Args&, const Variant& v) {
    YSetTiffThreshold(static_cast<unsigned>(ToI4(v)));
    CheckLibraryError();
    SetModifiedFlag();
  });
  m.Prop("Obj", 7, "IDispatch*", [this](Args&) { return Self(); }, nullptr);
  m.Alias(7, "Object");  // the name recorded scripts use
  m.Prop("AngleUnit", 8, "enumAngleUnits",
         [](Args&) {
           const auto u = YGetAngleUnit();
           CheckLibraryError();
           return Variant::I4(u);
         },
         [this](Args&, const Variant& v) {
           YSetAngleUnit(static_cast<Y_ANGLE_UNITS>(ToI2(v)));
           CheckLibraryError();
           SetModifiedFlag();
         });
  m.Prop("MMX", 9, "VARIANT_BOOL",
         [](Args&) {
           const int on = YGetMMX();
           CheckLibraryError();
           return Variant::Bool(on != 0);
         },
         [this](Args&, const Variant& v) {
           YSetMMX(ToBool(v) ? 1 : 0);
           CheckLibraryError();
           SetModifiedFlag();
         });
  m.Prop("TrueTimingResolution", 10, "long",
         [](Args&) {
           const int r = YTrueTimingResolution();
           CheckLibraryError();
           return Variant::I4(r);
         },
         nullptr);
  m.Prop("EnableExceptions", 11, "VARIANT_BOOL", [](Args&) { return Variant::Bool(ExceptionsEnabled()); },
         [this](Args&, const Variant& v) {
           SetExceptionsEnabled(ToBool(v));
           SetModifiedFlag();
         });

  m.Fn("StartTiming", 177, "void", {}, [](Args&) {
    YStartTiming();
    return Variant();
  });
  m.Fn("StopTiming", 178, "long", {}, [](Args&) { return Variant::I4(YStopTiming(1000)); });
  m.Fn("FromRadians", 179, "void", {{"float*", "Angle"}}, [](Args& a) {
    a.Out(0) = Variant::R4(YFromRadians(a.R4(0)));
    CheckLibraryError();
    return Variant();
  });
  m.Fn("ToRadians", 180, "void", {{"float*", "Angle"}}, [](Args& a) {
    a.Out(0) = Variant::R4(YToRadians(a.R4(0)));
    CheckLibraryError();
    return Variant();
  });

  // Device contexts over images: a handle, never an address. One context at
  // a time; opening another while one is open is refused (library 1021)
  // rather than leaving the first open for good.
  auto open = [](auto* control, bool c24) -> Variant {
    if (!control) return Variant::I4(0);
    if (g_open.handle) {
      YSetError(1021);
      return Variant::I4(0);
    }
    HDC dc = YOpenImageDC(&control->Embedded());
    if (!dc) return Variant::I4(0);
    g_open.dc = dc;
    g_open.image = &control->Embedded();
    g_open.c24 = c24;
    g_open.handle = RegisterHandle(HandleTag::DeviceContext, {dc, 0, &g_open});
    return Variant::I4(static_cast<std::int32_t>(g_open.handle));
  };
  auto close = [](auto* control, bool c24) -> Variant {
    if (!control) return Variant();
    if (!g_open.handle || g_open.image != &control->Embedded() || g_open.c24 != c24) {
      // Only the image whose context is open may take its drawing back.
      YSetError(1021);
      return Variant();
    }
    YCloseImageDC(&control->Embedded(), g_open.dc);
    CloseOpen();
    return Variant();
  };
  m.Fn("OpenImageBW8DC", 240, "OLE_HANDLE", {{"IDispatch*", "ImageBW8"}},
       [open](Args& a) { return open(ControlOf<BW8ImageControl>(a.Disp(0)), false); });
  m.Fn("OpenImageC24DC", 241, "OLE_HANDLE", {{"IDispatch*", "ImageC24"}},
       [open](Args& a) { return open(ControlOf<C24ImageControl>(a.Disp(0)), true); });
  m.Fn("CloseImageBW8DC", 242, "void", {{"IDispatch*", "ImageBW8"}},
       [close](Args& a) { return close(ControlOf<BW8ImageControl>(a.Disp(0)), false); });
  m.Fn("CloseImageC24DC", 243, "void", {{"IDispatch*", "ImageC24"}},
       [close](Args& a) { return close(ControlOf<C24ImageControl>(a.Disp(0)), true); });

  m.Fn("SetOverlayColor", 255, "void", {{"short", "RedValue"}, {"short", "GreenValue"}, {"short", "BlueValue"}},
       [this](Args& a) {
         ImgSetOverlayColor(YC24(static_cast<unsigned char>(a.I2(0)), static_cast<unsigned char>(a.I2(1)),
                                 static_cast<unsigned char>(a.I2(2))));
         CheckLibraryError();
         SetModifiedFlag();
         return Variant();
       });
  m.Fn("GetOverlayColor", 256, "void",
       {{"short*", "pRedValue"}, {"short*", "pGreenValue"}, {"short*", "pBlueValue"}}, [this](Args& a) {
         const YC24 c = ImgGetOverlayColor();
         a.Out(0) = Variant::I2(c.C0());
         a.Out(1) = Variant::I2(c.C1());
         a.Out(2) = Variant::I2(c.C2());
         CheckLibraryError();
         SetModifiedFlag();
         return Variant();
       });
}

}  // namespace lumarix::activex
