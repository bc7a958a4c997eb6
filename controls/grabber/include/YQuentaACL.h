// The grabber control module YQuentaACL (libYQuentaACL.so): the camera
// control YCameraQuenta, the board configuration control YConfigQuenta and
// the call-back object QuentaCallBack over the acquisition driver library,
// which the module loads at run time.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Com.h"
#include "ComModule.h"
#include "Gdi.h"
#include "Persist.h"

namespace lumarix::grabber {

extern const com::GUID kGrabberLibraryId;    // {0A8ABF70-7A27-11D3-89F7-0050042A3D34}
extern const com::CLSID kCameraClassId;      // {0A8ABF80-...}
extern const com::IID kCameraInterfaceId;    // IYCameraQuenta {0A8ABF7F-...}
extern const com::IID kCameraEventsId;       // _IYCameraQuentaEvents {0A8ABF81-...}
extern const com::CLSID kConfigClassId;      // {0A8ABF83-...}
extern const com::IID kConfigInterfaceId;    // IYConfigQuenta {0A8ABF82-...}
extern const com::IID kConfigEventsId;       // _IYConfigQuentaEvents {0A8ABF84-...}
extern const com::CLSID kCallBackClassId;    // {0A8ABF87-...}
extern const com::IID kCallBackInterfaceId;  // IQuentaCallBack {0A8ABF86-...}
extern const com::IID kCallBackEventsId;     // _IQuentaCallBackEvents {0A8ABF88-...}
extern const com::IID kDesignViewId;         // IDesignView (this system's container side)

// What a container shows of the two controls at design time (they are
// invisible at run time): the toolbox picture, copied unscaled to the
// rectangle's top-left corner, and the control's natural extent, the
// picture's size in HIMETRIC (hundredths of a millimetre) at the screen's
// 96 pixels per inch.
class IDesignView : public com::IUnknown {
 public:
  virtual void Draw(HDC dc, const RECT& bounds) = 0;
  virtual void NaturalExtent(int* cx, int* cy) = 0;
};

// The driver library the module loads: LUMARIX_POLYCAP_LIBRARY when set,
// else "libpolycap32.so" from the library search path. A host (or a test)
// may name another file before the first object is created.
void SetDriverLibraryPath(const std::string& path);
std::string DriverLibraryPath();

// Time-out settings (sys::TimeoutSetting) of the module:
//   "QuentaCallBackWait"   how long a driver thread waits for the client to
//                          handle a record (5000 ms); then it is dropped
//   "QuentaWorkerStop"     how long stopping the worker waits (150000 ms)
// Records dropped so far, over the process.
std::uint32_t DroppedRecords();

// The camera's persisted settings in their stream form: the version
// (at most 0x300), then each saved property as a variant type and value
// (BoardId as text, three booleans, longs). Reads `size` bytes into the 28
// values in saved order; false for a damaged or newer stream. `used`
// receives the bytes the settings take.
bool ParseCameraSettings(const std::uint8_t* data, std::size_t size, std::vector<com::Variant>* values,
                         std::size_t* used = nullptr);
// The bytes the settings at `data` take, 0 when they are damaged.
std::size_t CameraSettingsSize(const std::uint8_t* data, std::size_t size);

// The camera's settings from a property bag under their saved names, each
// converted to the type of `current`'s value at its place (saved order);
// an absent name gives VT_EMPTY. False when a value does not convert or
// the board identifier is too long to save.
bool ReadCameraBag(com::IPropertyBag* bag, const std::vector<com::Variant>& current, std::vector<com::Variant>* values);

// The configuration control's stream form: the version alone (it keeps no
// settings). False for fewer than 4 bytes or a version above 0x300.
bool ParseConfigSettings(const std::uint8_t* data, std::size_t size);

}  // namespace lumarix::grabber
