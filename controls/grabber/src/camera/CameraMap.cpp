// The camera's dispatch map: methods, properties with their driver
// parameters and checks, and the persisted settings.
#include <cstring>

#include "camera/Camera.h"

namespace lumarix::grabber {

using namespace lumarix::com;

namespace {
// The form tells FormatDriverError whether the driver refused a property get, a property put or a
// method call.
enum MapForm { kMapGetting = 0, kMapSetting = 1, kMapMethod = 2 };
Variant MapNothing() { return Variant(); }
// Converts to 16.16 fixed point, where 1.0 is 65536. The cast drops what is left below 1/65536
// towards zero, so 0.1 gives 6553 and -0.1 gives -6553.
std::int32_t Fixed(float v) { return static_cast<std::int32_t>(static_cast<double>(v) * 65536.0); }
}  // namespace

// Opens the channel on demand, so even a plain property get can create one. FormatDriverError does
// not return, so a value from a failed read never reaches the caller.
std::int32_t Camera::DriverRead(std::int32_t id, const std::string& name) {
  EnsureChannel();
  std::int32_t v = 0;
  const std::int32_t r = Driver().ChannelGetParameterInt(channel_, id, &v);
  if (r < 0) FormatDriverError(r, kMapGetting, name);
  return v;
}

// Changes a setting on the open channel without re-creating it, which is the difference from
// RecreatePut. The same value goes to each driver parameter in ids, in order, for settings that
// the driver keeps in more than one place.
void Camera::LivePut(std::int32_t& field, std::int32_t value, std::vector<std::int32_t> ids, const std::string& name) {
  const std::int32_t old = field;
  field = value;
  modified_ = true;
  EnsureChannel();
  for (std::int32_t id : ids) {
    const std::int32_t r = Driver().ChannelSetParameterInt(channel_, id, value);
    if (r < 0) {
      // The field must go back before FormatDriverError, which throws; nothing after that call
      // would run.
      field = old;
      FormatDriverError(r, kMapSetting, name);
    }
  }
}

// For settings that take effect through a new channel: the field is stored first, then the channel
// is deleted and opened again. LivePut is the cheaper way for parameters the driver accepts on an
// open channel.
void Camera::RecreatePut(std::int32_t& field, std::int32_t value, bool restore, bool reportFailure) {
  const std::int32_t old = field;
  field = value;
  modified_ = true;
  // An unchanged value keeps the running channel; EnsureChannel below then matters just when there
  // is no channel yet.
  if (old != value) DeleteChannel();
  try {
    EnsureChannel();
  } catch (const ComError&) {
    // With an unchanged value, going back would repeat the attempt that has just failed. With
    // restore false, as Standard uses it, the new value stays in the field although the call
    // fails.
    if (old == value || !restore) throw;
    field = old;
    // Tries to get a channel with the previous value. A second failure is swallowed here so that
    // the rethrow below still carries the first error.
    try {
      EnsureChannel();
    } catch (const ComError&) {
    }
    // The first failure is the call's result; a source re-creation failure
    // is reported too (never a success over a failed re-creation).
    if (reportFailure) throw;
  }
}

HRESULT Camera::Invoke(DISPID id, const IID& iid, std::uint32_t lcid, std::uint16_t flags, DISPPARAMS* params,
                       Variant* result, EXCEPINFO* excep, unsigned* argErr) {
  // Copied before the call because the base Invoke overwrites the result. A get that sets
  // leaveResult_ has its value replaced by this copy and the call still succeeds: if the driver
  // reports 7 for Standard, s_.standard becomes 7 but the caller's variant is unchanged.
  const Variant before = result ? *result : Variant();
  // Cleared before and after the call, so a flag raised by one get cannot affect the next call.
  leaveResult_ = false;
  const HRESULT hr = DispatchObject::Invoke(id, iid, lcid, flags, params, result, excep, argErr);
  if (hr == S_OK && leaveResult_ && result) *result = before;
  leaveResult_ = false;
  if (Failed(hr)) {
    // CreateLumarixSurface (2 arguments) and CreateNewSurface (5): the
    // handle, passed last, is 0 after a failure.
    const unsigned count = id == 2 ? 2u : id == 7 ? 5u : 0u;
    // Dispatch arguments are stored in reverse order, so rgvarg[0] is the last one, the handle.
    // Writing the 0 here also covers failures that come before the method's own lambda runs, such
    // as an argument that does not convert. The count and VT_BYREF tests keep the write off
    // arguments of another shape.
    if (count && params && params->cArgs == count && (params->rgvarg[0].vt & VT_BYREF) &&
        !(flags & DISPATCH_PROPERTYPUT))
      StoreByRef(params->rgvarg[0], Variant::I4(0));
    SetErrorSource(hr, excep, "YQuentaACL.YCameraQuenta.1");
  }
  return hr;
}

// Registers the methods under their fixed dispatch identifiers. The lambdas index arguments in
// natural order, unlike the reversed order that Invoke sees, so a.Out(4) in CreateNewSurface is
// the fifth parameter.
void Camera::BuildMap() {
  map_.Fn("AddDisplay", 1, "void", {{"IDispatch*", "YDisplayObject"}}, [this](Args& a) {
    AddDisplay(a.Disp(0));
    return MapNothing();
  });
  map_.Fn("CreateLumarixSurface", 2, "void", {{"IDispatch*", "YImageName"}, {"long*", "SurfaceHandle"}},
          [this](Args& a) {
            // The handle is zeroed before the creation, which can throw and leave the second
            // assignment undone.
            a.Out(1) = Variant::I4(0);
            a.Out(1) = Variant::I4(static_cast<std::int32_t>(CreateLumarixSurface(a.Disp(0))));
            return MapNothing();
          });
  map_.Fn("Grab", 3, "void", {}, [this](Args&) {
    Grab(false);
    return MapNothing();
  });
  map_.Fn("Live", 4, "void", {}, [this](Args&) {
    Grab(true);
    return MapNothing();
  });
  map_.Fn("Stop", 5, "void", {}, [this](Args&) {
    Stop();
    return MapNothing();
  });
  map_.Fn("RemoveDisplay", 6, "void", {{"IDispatch*", "YDisplayName"}}, [this](Args& a) {
    RemoveDisplay(a.Disp(0));
    return MapNothing();
  });
  map_.Fn("CreateNewSurface", 7, "void",
          {{"long", "Pointer"},
           {"long", "ImageWidth"},
           {"long", "ImageHeight"},
           {"long", "ImagePitch"},
           {"long*", "SurfaceHandle"}},
          [this](Args& a) {
            // Same order as in CreateLumarixSurface: 0 first, then the real handle once the
            // surface exists.
            a.Out(4) = Variant::I4(0);
            a.Out(4) = Variant::I4(static_cast<std::int32_t>(
                CreateNewSurface(static_cast<std::uint32_t>(a.I4(0)), a.I4(1), a.I4(2), a.I4(3))));
            return MapNothing();
          });
  map_.Fn("AddSurface", 8, "void", {{"long", "SurfaceHandle"}}, [this](Args& a) {
    AddSurface(static_cast<std::uint32_t>(a.I4(0)));
    return MapNothing();
  });
  // Passes identifier and value straight to the driver with no range check here. No field of s_
  // records the value, so the saved settings hold it just where a persisted property reads the
  // same driver parameter.
  map_.Fn("SetExpParameter", 9, "void", {{"enumExpParam", "ExpParameter"}, {"long", "ParameterValue"}},
          [this](Args& a) {
            EnsureChannel();
            const std::int32_t r = Driver().ChannelSetParameterInt(channel_, a.I4(0), a.I4(1));
            if (r < 0) FormatDriverError(r, kMapMethod, "SetExpParameter");
            return MapNothing();
          });
  map_.Fn("SetExpParameterStr", 10, "void", {{"enumExpParamStr", "ExpParameter"}, {"BSTR", "ParameterValue"}},
          [this](Args& a) {
            EnsureChannel();
            // Kept in a local so that the pointer from c_str() stays valid during the driver call.
            const std::string text = a.Text(1);
            const std::int32_t r = Driver().ChannelSetParameterString(channel_, a.I4(0), text.c_str());
            if (r < 0) FormatDriverError(r, kMapMethod, "SetExpParameterStr");
            return MapNothing();
          });
  map_.Fn("GetExpParameter", 11, "void", {{"enumExpParam", "ExpParameter"}, {"long*", "ParameterValue"}},
          [this](Args& a) {
            EnsureChannel();
            std::int32_t v = 0;
            const std::int32_t r = Driver().ChannelGetParameterInt(channel_, a.I4(0), &v);
            if (r < 0) FormatDriverError(r, kMapMethod, "GetExpParameter");
            // Assigned after the error check, so a failed read leaves the caller's variable alone,
            // unlike the surface handles above, which become 0.
            a.Out(1) = Variant::I4(v);
            return MapNothing();
          });
  map_.Fn("GetExpParameterStr", 34, "void", {{"enumExpParamStr", "ExpParameter"}, {"BSTR*", "ParameterValue"}},
          [this](Args& a) {
            EnsureChannel();
            // The buffer starts zeroed and the driver is told 511 of its 512 bytes, so the last
            // byte remains a terminator as long as the driver keeps to that size.
            char buffer[512] = {};
            const std::int32_t r = Driver().ChannelGetParameterString(channel_, a.I4(0), buffer, 511);
            if (r < 0) FormatDriverError(r, kMapMethod, "GetExpParameterStr");
            a.Out(1) = Variant::Str(buffer);
            return MapNothing();
          });
}

// Registers the properties. Most gets ask the driver and refresh the field in s_, while BoardId,
// VideoSource, RepeatGrabCount and the two EnableSurface properties return what is stored. The
// lambdas keep this and pointers into s_, so the settings must stay at the same address; InitNew
// therefore assigns into s_ in place.
void Camera::BuildProperties() {
  // Enumerations and plain longs read from the driver, translated where
  // needed; a value outside the enumeration is stored but not returned.
  auto enumGet = [this](std::int32_t id, const char* name, std::int32_t* field, std::int32_t low, std::int32_t high) {
    // Captures by copy, because name, field and the bounds are parameters that are gone by the
    // time the property is read.
    return [=, this](Args&) {
      const std::int32_t v = DriverRead(id, name);
      *field = v;
      // Invoke sees this flag and puts the caller's earlier value back over the one returned here.
      if (v < low || v > high) leaveResult_ = true;
      return Variant::I4(v);
    };
  };
  // Both bounds are legal values. The check runs before LivePut or RecreatePut is entered, so a
  // refused value touches neither the field nor the channel.
  auto checked = [](const char* name, std::int32_t low, std::int32_t high, const Variant& v) {
    const std::int32_t x = ToI4(v);
    if (x < low || x > high)
      ReportError(Format("Error %s property value: the value is invalid or out of range.", name));
    return x;
  };

  map_.Prop(
      "BoardId", 16, "BSTR", [this](Args&) { return Variant::Str(boardId_); },
      [this](Args&, const Variant& v) {
        // Converted to 16-bit units before measuring, since the limit of 32 is the one the stream
        // form relies on: 32 * 2 + 2 gives the 66 bytes of kMaxTextBytes.
        const Bstr text = FromNarrow(ToText(v));
        if (text.size() > 32) ReportError("Error: BoardId property value is too long.");
        // The empty test comes first because text[0] is read right after it.
        if (text.empty() || (text[0] != u'#' && text[0] != u'%' && text[0] != u'&' && text[0] != u'@'))
          ReportError(
              "Error : Cannot set BoardId property value. The BoardId must begin with either '#', '&', '%' "
              "or '@'.");
        const std::string old = boardId_;
        boardId_ = ToNarrow(text);
        modified_ = true;
        // Setting the same board again keeps a running channel and just makes sure that one
        // exists.
        if (old == boardId_) {
          EnsureChannel();
          return;
        }
        // The same course as RecreatePut, written out because the field is a string. If the new
        // board cannot be opened, the old identifier returns, one attempt is made to reopen it,
        // and the caller gets the first error.
        DeleteChannel();
        try {
          EnsureChannel();
        } catch (const ComError&) {
          boardId_ = old;
          try {
            EnsureChannel();
          } catch (const ComError&) {
          }
          throw;
        }
      });
  map_.Prop(
      "VideoSource", 20, "long", [this](Args&) { return Variant::I4(s_.videoSource); },
      [this](Args&, const Variant& v) { RecreatePut(s_.videoSource, ToI4(v), true, true); });
  // The one property that passes restore as false: after a failed re-creation the new standard
  // stays in s_.standard.
  map_.Prop(
      "Standard", 14, "enumVideoStandard", enumGet(SK_PARAM_Standard, "Standard", &s_.standard, 0, 4),
      [=, this](Args&, const Variant& v) { RecreatePut(s_.standard, checked("Standard", 0, 4, v), false, true); });
  map_.Prop(
      "ColorFormat", 19, "enumColorFormat",
      [this](Args&) {
        // The property's numbering differs from the driver's: driver code kY8 (0) is shown as 1
        // and kRgb24 (2) as 0. Any other code is stored, but the caller's value is left as it was.
        const std::int32_t code = DriverRead(SK_PARAM_AcqColFmt, "ColorFormat");
        s_.colorFormat = code;
        if (code != kY8 && code != kRgb24) leaveResult_ = true;
        return Variant::I4(code == kY8 ? 1 : 0);
      },
      [=, this](Args&, const Variant& v) {
        // The reverse of the mapping in the get, so s_.colorFormat holds the driver's code and not
        // the property's number.
        const std::int32_t x = checked("ColorFormat", 0, 1, v);
        RecreatePut(s_.colorFormat, x == 1 ? kY8 : kRgb24, true, true);
      });

  struct FixedProp {
    const char* longName;
    DISPID longId;
    const char* floatName;
    DISPID floatId;
    std::int32_t* field;
    std::int32_t param;
    std::int32_t low, high;
    const char* rangeName;
  };
  // Each row makes two properties over one 16.16 field, a long and a float: lPixelGain 65536 is
  // PixelGain 1.0, and the limit 155038 is about 2.37. The two hue rows share s_.hue but talk to
  // different driver parameters, so reading or writing either one replaces the stored hue.
  const FixedProp fixed[] = {
      {"lPixelGain", 22, "PixelGain", 12, &s_.pixelGain, SK_PARAM_VideoGain, 0, 155038, "PixelGain"},
      {"lPixelOffset", 23, "PixelOffset", 13, &s_.pixelOffset, SK_PARAM_VideoOffset, -32768, 32505, "PixelOffset"},
      {"lPixelUGain", 24, "PixelUGain", 18, &s_.pixelUGain, SK_PARAM_VideoUGain, 0, 131845, "PixelUGain"},
      {"lPixelVGain", 25, "PixelVGain", 21, &s_.pixelVGain, SK_PARAM_VideoVGain, 0, 186050, "PixelVGain"},
      {"lPixelHue", 27, "PixelHue", 26, &s_.hue, SK_PARAM_VideoHue, -5852364, 5898240, "PixelHue"},
      {"lPixelNtscHue", 46, "PixelNtscHue", 47, &s_.hue, SK_PARAM_HueRegister, -5852364, 5898240, "PixelNtscHue"},
  };
  for (const FixedProp& f : fixed) {
    // The row is captured by copy; the table is local to this function, and a reference would
    // dangle once the map is built.
    auto get = [this, f](Args&) {
      *f.field = DriverRead(f.param, f.floatName);
      return *f.field;
    };
    // Both views end here, so they share one check in fixed point. PixelGain 3.0 becomes 196608,
    // exceeds 155038 and is refused before LivePut changes anything.
    auto put = [this, f](std::int32_t x) {
      if (x < f.low || x > f.high) RangeError(f.rangeName, f.low, f.high, true);
      LivePut(*f.field, x, {f.param}, f.rangeName);
    };
    map_.Prop(
        f.longName, f.longId, "long", [get](Args& a) { return Variant::I4(get(a)); },
        [put](Args&, const Variant& v) { put(ToI4(v)); });
    map_.Prop(
        f.floatName, f.floatId, "float", [get](Args& a) { return Variant::R4(static_cast<float>(get(a) / 65536.0)); },
        [put](Args&, const Variant& v) { put(Fixed(ToR4(v))); });
  }

  struct GeometryProp {
    const char* name;
    DISPID id;
    std::int32_t* field;
    std::int32_t param;
    const char* floatName;  // the fixed-point view, when there is one
    DISPID floatId;
  };
  // Size, scale and offset have no range check of their own; a value that the driver refuses shows
  // up as a failed channel creation, and RecreatePut then goes back to the old one. The scale rows
  // also get a float view of the same field.
  const GeometryProp geometry[] = {
      {"ImageSizeX", 15, &s_.sizeX, SK_PARAM_ImageSizeX, nullptr, 0},
      {"ImageSizeY", 17, &s_.sizeY, SK_PARAM_ImageSizeY, nullptr, 0},
      {"lImageScaleX", 29, &s_.scaleX, SK_PARAM_ImageScaleX, "ImageScaleX", 28},
      {"lImageScaleY", 31, &s_.scaleY, SK_PARAM_ImageScaleY, "ImageScaleY", 30},
      {"ImageOffsetX", 32, &s_.offsetX, SK_PARAM_ImageOffsetX, nullptr, 0},
      {"ImageOffsetY", 33, &s_.offsetY, SK_PARAM_ImageOffsetY, nullptr, 0},
  };
  for (const GeometryProp& g : geometry) {
    // Driver errors are reported under the float name where there is one, even if the long view
    // was read.
    auto get = [this, g](Args&) {
      *g.field = DriverRead(g.param, g.floatName ? g.floatName : g.name);
      return *g.field;
    };
    auto put = [this, g](std::int32_t x) { RecreatePut(*g.field, x, true, true); };
    map_.Prop(
        g.name, g.id, "long", [get](Args& a) { return Variant::I4(get(a)); },
        [put](Args&, const Variant& v) { put(ToI4(v)); });
    if (g.floatName)
      map_.Prop(
          g.floatName, g.floatId, "float", [get](Args& a) { return Variant::R4(static_cast<float>(get(a) / 65536.0)); },
          [put](Args&, const Variant& v) { put(Fixed(ToR4(v))); });
  }

  map_.Prop(
      "ImageFlipY", 38, "VARIANT_BOOL",
      [this](Args&) {
        // The put stores 0 or 1, since an automation true arrives as -1; without that, RecreatePut
        // would see 1 and -1 as a change and rebuild the channel for nothing.
        s_.flipY = DriverRead(SK_PARAM_ImageFlipY, "ImageFlipY");
        return Variant::Bool(s_.flipY != 0);
      },
      [this](Args&, const Variant& v) { RecreatePut(s_.flipY, ToI4(v) != 0 ? 1 : 0, true, true); });
  map_.Prop(
      "FieldMode", 39, "enumFieldMode", enumGet(SK_PARAM_FieldMode, "FieldMode", &s_.fieldMode, 1, 2),
      [=, this](Args&, const Variant& v) { RecreatePut(s_.fieldMode, checked("FieldMode", 1, 2, v), true, true); });
  map_.Prop("GrabSync", 35, "enumGrabSync", enumGet(SK_PARAM_InitGrabSync, "GrabSync", &s_.grabSync, 0, 2),
            [=, this](Args&, const Variant& v) {
              // Written to both the initial and the repeat parameter, while the get reads back the
              // initial one alone.
              LivePut(s_.grabSync, checked("GrabSync", 0, 2, v), {SK_PARAM_InitGrabSync, SK_PARAM_RepeatGrabSync},
                      "GrabSync");
            });
  map_.Prop(
      "ColorTrap", 36, "enumColorTrap",
      [this](Args&) {
        s_.colorTrap = DriverRead(SK_PARAM_ColorTrap, "ColorTrap");
        // The driver may report 0 to 2, but the property has two states: 1 and 2 both read as 1,
        // and the field keeps the driver's own number. A put accepts 0 or 1.
        if (s_.colorTrap < 0 || s_.colorTrap > 2) leaveResult_ = true;
        return Variant::I4(s_.colorTrap == 0 ? 0 : 1);
      },
      [=, this](Args&, const Variant& v) {
        LivePut(s_.colorTrap, checked("ColorTrap", 0, 1, v), {SK_PARAM_ColorTrap}, "ColorTrap");
      });
  map_.Prop("Coring", 37, "enumCoring", enumGet(SK_PARAM_Coring, "Coring", &s_.coring, 0, 3),
            [=, this](Args&, const Variant& v) {
              LivePut(s_.coring, checked("Coring", 0, 3, v), {SK_PARAM_Coring}, "Coring");
            });
  map_.Prop("GammaCorrection", 40, "enumGamma", enumGet(SK_PARAM_Gamma, "GammaCorrection", &s_.gamma, 0, 1),
            [=, this](Args&, const Variant& v) {
              LivePut(s_.gamma, checked("GammaCorrection", 0, 1, v), {SK_PARAM_Gamma}, "GammaCorrection");
            });
  map_.Prop(
      "TriggerMask", 41, "enumTriggerMask", enumGet(SK_PARAM_TriggerMask, "TriggerMask", &s_.triggerMask, 0, 5),
      [=, this](Args&, const Variant& v) { RecreatePut(s_.triggerMask, checked("TriggerMask", 0, 5, v), true, true); });
  map_.Prop(
      "TriggerMode", 42, "enumTriggerMode", enumGet(SK_PARAM_TriggerMode, "TriggerMode", &s_.triggerMode, 0, 1),
      [=, this](Args&, const Variant& v) { RecreatePut(s_.triggerMode, checked("TriggerMode", 0, 1, v), true, true); });
  map_.Prop(
      "AcquisitionPause", 43, "long",
      [this](Args&) {
        s_.acquisitionPause = DriverRead(SK_PARAM_InitPause, "AcquisitionPause");
        return Variant::I4(s_.acquisitionPause);
      },
      [this](Args&, const Variant& v) {
        const std::int32_t x = ToI4(v);
        // There is no upper limit here; a value that is too large is left to the driver to refuse.
        if (x < 0) ReportError("Error: the AcquisitionPause property value must be at least 0.");
        LivePut(s_.acquisitionPause, x, {SK_PARAM_InitPause, SK_PARAM_RepeatPause}, "AcquisitionPause");
      });
  map_.Prop("AcquisitionTrigger", 44, "enumAcquisitionTrigger",
            enumGet(SK_PARAM_InitTrigger, "AcquisitionTrigger", &s_.acquisitionTrigger, 0, 5),
            [=, this](Args&, const Variant& v) {
              RecreatePut(s_.acquisitionTrigger, checked("AcquisitionTrigger", 0, 5, v), true, true);
            });
  // The get returns the stored count without opening a channel. The put takes any long, including
  // the default of -1, and leaves judging it to the driver.
  map_.Prop(
      "RepeatGrabCount", 45, "long", [this](Args&) { return Variant::I4(s_.repeatGrabCount); },
      [this](Args&, const Variant& v) {
        LivePut(s_.repeatGrabCount, ToI4(v), {SK_PARAM_RepeatGrabCount}, "RepeatGrabCount");
      });
  map_.Prop(
      "EnableSurfaceAvailable", 48, "VARIANT_BOOL",
      [this](Args&) { return Variant::Bool(s_.enableSurfaceAvailable != 0); },
      [this](Args&, const Variant& v) {
        s_.enableSurfaceAvailable = ToI4(v) != 0 ? 1 : 0;
        modified_ = true;
        // The setting can be put before the driver is bound; it is then just stored. Neither this
        // put nor the next one opens a channel.
        if (DriverBound()) Driver().SignalMask(3, s_.enableSurfaceAvailable);
      });
  map_.Prop(
      "EnableSurfaceState", 49, "VARIANT_BOOL", [this](Args&) { return Variant::Bool(s_.enableSurfaceState != 0); },
      [this](Args&, const Variant& v) {
        s_.enableSurfaceState = ToI4(v) != 0 ? 1 : 0;
        modified_ = true;
        // kChannelEntries stands for "no entry", both when no channel is open and when FindChannel
        // does not find it, so the flags are written just for a live table entry.
        const int i = channel_ ? FindChannel(channel_) : kChannelEntries;
        // The two settings are 0 or 1, so the sum works as bit flags: both on gives 8 + 4 + 2 =
        // 14, surface state off gives 10.
        if (i != kChannelEntries)
          ChannelAt(i).flags = 8u * static_cast<std::uint32_t>(s_.enableSurfaceAvailable) +
                               4u * static_cast<std::uint32_t>(s_.enableSurfaceState) + 2u;
      });
}

// ---------------------------------------------------------------- persistence
namespace {
// Saved names in map order, with their identifiers.
struct Persisted {
  // The key in a property bag. It can differ from the dispatch name, as PixelGainAsLong does from
  // lPixelGain; the properties themselves are reached through id.
  const char* name;
  DISPID id;
};
// The order is part of the stream format: the stream holds types and values but no identifiers, so
// moving, adding or removing a row makes existing streams load wrongly or fail. It is also the
// order in which PutSettings applies the values. Value vectors in this code match this table index
// by index.
constexpr Persisted kPersisted[] = {
    {"BoardId", 16},
    {"VideoSource", 20},
    {"Standard", 14},
    {"ColorFormat", 19},
    {"PixelGainAsLong", 22},
    {"PixelOffsetAsLong", 23},
    {"PixelUGainAsLong", 24},
    {"PixelVGainAsLong", 25},
    {"PixelNtscHueAsLong", 46},
    {"ImageSizeX", 15},
    {"ImageSizeY", 17},
    {"ImageScaleXAsLong", 29},
    {"ImageScaleYAsLong", 31},
    {"ImageOffsetX", 32},
    {"ImageOffsetY", 33},
    {"ImageFlipY", 38},
    {"EnableSurfaceAvailable", 48},
    {"EnableSurfaceState", 49},
    {"FieldMode", 39},
    {"GrabSync", 35},
    {"ColorTrap", 36},
    {"Coring", 37},
    {"GammaCorrection", 40},
    {"TriggerMode", 42},
    {"TriggerMask", 41},
    {"AcquisitionPause", 43},
    {"AcquisitionTrigger", 44},
    {"RepeatGrabCount", 45},
};
// Written by Save; a load accepts this number or a lower one and reads both with the same layout.
constexpr std::uint32_t kMapStreamVersion = 0x300;
// At most 32 characters and the terminator, in bytes.
constexpr std::uint32_t kMaxTextBytes = 66;

// Appends the value's bytes as they lie in memory, so the type of T decides the size in the
// stream. That is why callers cast the type tags to 16 bits.
template <class T>
void Put(std::vector<std::uint8_t>& s, T v) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
  s.insert(s.end(), p, p + sizeof(T));
}

// A cursor over a borrowed buffer. pos_ never passes size_, so size_ - pos_ cannot wrap around,
// and a read that does not fit returns false without moving.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  template <class T>
  bool Get(T* v) {
    if (size_ - pos_ < sizeof(T)) return false;
    std::memcpy(v, data_ + pos_, sizeof(T));
    pos_ += sizeof(T);
    return true;
  }
  std::size_t Position() const { return pos_; }
  // Hands out a pointer into the buffer and not a copy, so it is valid just as long as the data
  // given to the constructor.
  bool Bytes(std::size_t n, const std::uint8_t** p) {
    if (size_ - pos_ < n) return false;
    *p = data_ + pos_;
    pos_ += n;
    return true;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};
}  // namespace

HRESULT Camera::Save(std::vector<std::uint8_t>& stream) {
  // Built in a local and appended at the end, so a failed get leaves the caller's stream
  // untouched. With BoardId "#0" the result is 172 bytes: 4 for the version, 12 for the text
  // entry, 3 booleans of 4 and 24 longs of 6.
  std::vector<std::uint8_t> out;
  Put(out, kMapStreamVersion);
  for (const Persisted& p : kPersisted) {
    // Read through the dispatch map, so the driver's present values are saved, and a channel is
    // opened if there is none.
    CallResult r = InvokeById(this, p.id, DISPATCH_PROPERTYGET, {});
    if (Failed(r.hr)) return E_FAIL;
    if (p.id == 16) {
      const Bstr text = r.value.bstrVal;
      Put(out, static_cast<std::uint16_t>(VT_BSTR));
      // The length is in bytes and includes the terminator: "#0" is stored as 6.
      Put(out, static_cast<std::uint32_t>(text.size() * 2 + 2));
      for (char16_t c : text) Put(out, static_cast<std::uint16_t>(c));
      Put(out, std::uint16_t{0});
    } else if (r.value.vt == VT_BOOL) {
      Put(out, static_cast<std::uint16_t>(VT_BOOL));
      Put(out, r.value.boolVal);
    } else {
      Variant v;
      if (Failed(ChangeType(v, r.value, VT_I4))) return E_FAIL;
      Put(out, static_cast<std::uint16_t>(VT_I4));
      Put(out, v.lVal);
    }
  }
  stream.insert(stream.end(), out.begin(), out.end());
  return S_OK;
}

// Runs a full parse and throws the values away. 0 can mean failure because valid settings take at
// least the 4 bytes of the version.
std::size_t CameraSettingsSize(const std::uint8_t* data, std::size_t size) {
  std::vector<Variant> values;
  std::size_t used = 0;
  return ParseCameraSettings(data, size, &values, &used) ? used : 0;
}

bool ParseCameraSettings(const std::uint8_t* data, std::size_t size, std::vector<Variant>* values, std::size_t* used) {
  Reader in(data, size);
  std::uint32_t version = 0;
  // The null test comes first, so Get does not copy from a null pointer.
  if (!data || !in.Get(&version) || version > kMapStreamVersion) return false;
  std::vector<Variant> out;
  for (const Persisted& p : kPersisted) {
    std::uint16_t vt = 0;
    if (!in.Get(&vt)) return false;
    if (p.id == 16) {
      std::uint32_t bytes = 0;
      const std::uint8_t* text = nullptr;
      // The limit is checked before the bytes are taken, so a damaged length cannot cause a large
      // read, and an odd one is refused because characters are two bytes.
      if (vt != VT_BSTR || !in.Get(&bytes) || bytes > kMaxTextBytes || bytes % 2 || !in.Bytes(bytes, &text))
        return false;
      Bstr s;
      // Stops before the terminator and joins the low byte with the high one: a length of 6 yields
      // two characters, while 0 or 2 yields an empty text.
      for (std::uint32_t i = 0; i + 2 < bytes; i += 2) s.push_back(static_cast<char16_t>(text[i] | text[i + 1] << 8));
      out.push_back(Variant::Str16(s));
    } else if (vt == VT_BOOL) {
      std::int16_t b = 0;
      if (!in.Get(&b)) return false;
      out.push_back(Variant::Bool(b != 0));
    } else if (vt == VT_I4) {
      // The tag is not compared with the property's own type; the property's put converts the
      // value later.
      std::int32_t v = 0;
      if (!in.Get(&v)) return false;
      out.push_back(Variant::I4(v));
    } else {
      return false;
    }
  }
  *values = std::move(out);
  // Bytes after the last entry are no error. The stream load relies on this to find where the
  // settings end.
  if (used) *used = in.Position();
  return true;
}

// Fills the vector in kPersisted order, so an index means the same property here and in
// PutSettings. After E_FAIL it holds just the entries read before the failure.
HRESULT Camera::GetSettings(std::vector<Variant>* values) {
  values->clear();
  for (const Persisted& p : kPersisted) {
    CallResult r = InvokeById(this, p.id, DISPATCH_PROPERTYGET, {});
    if (Failed(r.hr)) return E_FAIL;
    values->push_back(std::move(r.value));
  }
  return S_OK;
}

HRESULT Camera::PutSettings(const std::vector<Variant>& values, const std::vector<Variant>& old) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i].vt == VT_EMPTY) continue;  // absent from a bag: the current value stays
    // Goes through the dispatch map, so loaded values meet the same range checks and channel
    // re-creation as values set by a client.
    CallResult r = InvokeById(this, kPersisted[i].id, DISPATCH_PROPERTYPUT, {values[i]});
    // The way back starts with the refused entry itself, because a put can fail and still keep its
    // value, as Standard does. A failure at index 2 puts back 2, 1 and 0; the results of those
    // puts are ignored.
    if (!Failed(r.hr)) continue;
    // Back to the settings the load found, in reverse order.
    for (std::size_t k = i + 1; k-- > 0;)
      if (values[k].vt != VT_EMPTY) InvokeById(this, kPersisted[k].id, DISPATCH_PROPERTYPUT, {old[k]});
    return E_FAIL;
  }
  // The puts above set modified_ themselves, so it is cleared after the last one: freshly loaded
  // settings count as unchanged.
  modified_ = false;
  return S_OK;
}

HRESULT Camera::Load(const std::vector<std::uint8_t>& stream) {
  // Every value is read and checked before any is put: a damaged stream
  // changes nothing; a value the control refuses puts the others back.
  std::vector<Variant> values, old;
  if (!ParseCameraSettings(stream.data(), stream.size(), &values)) return E_FAIL;
  // Must come before the first put, since this is what a refused load goes back to. If the driver
  // cannot be read, the load fails here with nothing changed.
  if (Failed(GetSettings(&old))) return E_FAIL;
  return PutSettings(values, old);
}

HRESULT Camera::InitNew() {
  // Assigned directly and not through the property puts, so no channel is opened; an open one
  // belongs to the old settings and is deleted.
  s_ = Settings{};
  boardId_ = "#0";
  if (channel_) DeleteChannel();
  modified_ = false;
  return S_OK;
}

HRESULT Camera::Load(Stream* stream) {
  if (!stream) return E_POINTER;
  // The settings end where their last entry ends: measure them, then take
  // exactly that many bytes, so what follows in the stream stays.
  const std::size_t at = stream->Position();
  std::vector<std::uint8_t> rest(stream->Remaining());
  stream->Read(rest.data(), rest.size());
  // Back to the start before anything can fail, so a refused load leaves the stream where it was
  // found. After a good one it stands just past the settings: 172 used bytes out of 200 leave 28
  // unread.
  stream->Seek(at);
  const std::size_t used = CameraSettingsSize(rest.data(), rest.size());
  if (!used) return E_FAIL;
  rest.resize(used);
  const HRESULT hr = Load(rest);
  if (!Failed(hr)) stream->Seek(at + used);
  return hr;
}

HRESULT Camera::Save(IPropertyBag* bag, bool clearDirty, bool) {
  if (!bag) return E_POINTER;
  std::vector<Variant> values;
  // The values are collected before the first write, so a driver failure leaves the bag untouched.
  // The last parameter is ignored: the full list is written whether or not saveAll is set.
  if (Failed(GetSettings(&values))) return E_FAIL;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (HRESULT hr = bag->Write(kPersisted[i].name, values[i]); Failed(hr)) return hr;
  // Reached just when the writes have succeeded, so a partly written bag does not mark the
  // settings as saved.
  if (clearDirty) modified_ = false;
  return S_OK;
}

// Fills values in kPersisted order, using the types of current. A name missing from the bag stays
// VT_EMPTY, which PutSettings skips; on false, values is unchanged.
bool ReadCameraBag(IPropertyBag* bag, const std::vector<Variant>& current, std::vector<Variant>* values) {
  if (!bag || current.size() != std::size(kPersisted)) return false;
  std::vector<Variant> out(current.size());
  for (std::size_t i = 0; i < current.size(); ++i) {
    Variant stored;
    if (Failed(bag->Read(kPersisted[i].name, &stored))) continue;  // absent: skipped
    // A stored value that converts to VT_EMPTY is refused, since it would otherwise pass for an
    // absent one.
    if (Failed(ChangeType(out[i], stored, current[i].vt)) || out[i].vt == VT_EMPTY) return false;
    // The same limit as in the stream form: 32 characters need 66 bytes and pass, 33 need 68 and
    // fail.
    if (out[i].vt == VT_BSTR && out[i].bstrVal.size() * 2 + 2 > kMaxTextBytes) return false;
  }
  *values = std::move(out);
  return true;
}

HRESULT Camera::Load(IPropertyBag* bag) {
  if (!bag) return E_POINTER;
  // The current values give the saved ones their types; every value is
  // read and converted before any is put.
  std::vector<Variant> old, values;
  if (Failed(GetSettings(&old))) return E_FAIL;
  if (!ReadCameraBag(bag, old, &values)) return E_FAIL;
  return PutSettings(values, old);
}

// ---------------------------------------------------------------- categories
HRESULT Camera::MapPropertyToCategory(DISPID id, std::int32_t* category) {
  if (!category) return E_POINTER;
  // Where a property has a float and a long view, just the float one is listed. Identifiers that
  // are not in the table, such as 22 or 48, get E_FAIL.
  static const struct {
    std::int32_t category;
    std::initializer_list<DISPID> ids;
  } kCategories[] = {
      {3, {16, 20}},
      {4, {14, 19, 35, 39, 41, 42, 43, 44, 45}},
      {5, {12, 13, 18, 21, 26, 47}},
      {6, {15, 17, 28, 30, 32, 33, 38}},
      {7, {36, 37, 40}},
  };
  for (const auto& c : kCategories)
    for (DISPID d : c.ids)
      if (d == id) {
        *category = c.category;
        return S_OK;
      }
  return E_FAIL;
}

HRESULT Camera::GetCategoryName(std::int32_t category, std::uint32_t, Bstr* name) {
  static const char* const kNames[] = {"YCamera", "YCameraQuenta", "Channel", "Acquisition",
                                       "Pixel",   "Image",         "Filters"};
  // Category numbers start at 1, so 3 picks index 2, "Channel". Names exist for 1 and 2 as well,
  // although MapPropertyToCategory does not return them. The locale is ignored.
  if (category < 1 || category > 7) return E_FAIL;
  if (!name) return E_POINTER;
  *name = FromNarrow(kNames[category - 1]);
  return S_OK;
}

}  // namespace lumarix::grabber
