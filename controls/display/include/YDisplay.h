// The display control module YDisplayACL (libYDisplayACL.so): one control,
// YDisplay, that shows the frame last handed to it through its call-back
// interface, at natural size or stretched to its rectangle, and eight
// colour bars while it has none or in design mode.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Com.h"
#include "ComModule.h"
#include "Gdi.h"

namespace lumarix::display {

extern const com::GUID kDisplayLibraryId;   // {CA1DC8B0-767C-11D3-89F3-0050042A3D34}
extern const com::CLSID kDisplayClassId;    // {CA1DC8C0-...}
extern const com::IID kDisplayInterfaceId;  // IYDisplay {CA1DC8BF-...}
extern const com::IID kDisplayEventsId;     // _IYDisplayEvents {CA1DC8C1-...}
extern const com::IID kDisplayCallBackId;   // IYDisplayCallBack {B352FA20-7683-11D3-89F3-0050042A3D34}
extern const com::IID kDisplayViewId;       // IDisplayView (this system's container side)

// Driver colour codes of the frames a display takes.
enum : std::int32_t { kDisplayY8 = 0, kDisplayRgb24 = 2 };

// The display call-back interface a producer pushes frames through. Rows
// run top first, each padded to 4 bytes: one byte per pixel for Y8 (grey, or
// an index into the palette of UpdateImageEx), B, G, R for RGB24. Other
// formats are taken and draw nothing; a null buffer changes nothing. `size`
// is the buffer's length in bytes: a frame whose buffer is shorter than its
// declared rows (or with a negative size) is refused with E_INVALIDARG and
// the last good frame stays shown. The display reads the buffer at every
// repaint until the next update.
class IYDisplayCallBack : public com::IUnknown {
 public:
  virtual com::HRESULT UpdateImage(std::int32_t size, const std::uint8_t* buffer, std::int32_t colorFormat,
                                   std::int32_t sizeX, std::int32_t sizeY) = 0;
  // `palette`: 256 colour-table entries (blue in the low byte).
  virtual com::HRESULT UpdateImageEx(std::int32_t size, const std::uint8_t* buffer, std::int32_t colorFormat,
                                     std::int32_t sizeX, std::int32_t sizeY, const std::int32_t* palette) = 0;
  // As UpdateImage, with the producer's share of the buffer: the display
  // keeps it until the next update, so the buffer cannot be freed while it
  // may still be drawn.
  virtual com::HRESULT UpdateImageShared(std::shared_ptr<const void> owner, std::int32_t size,
                                         const std::uint8_t* buffer, std::int32_t colorFormat, std::int32_t sizeX,
                                         std::int32_t sizeY) = 0;
};

// What a container gives the display: whether it runs in user mode (the
// ambient property; false in design mode or without a container) and a
// repaint request.
class IDisplaySite {
 public:
  virtual ~IDisplaySite() = default;
  virtual bool UserMode() = 0;
  virtual void Invalidate() = 0;
};

// The container side of the control (QueryInterface with kDisplayViewId).
class IDisplayView : public com::IUnknown {
 public:
  virtual void SetSite(IDisplaySite* site) = 0;
  virtual void Draw(HDC dc, const RECT& bounds) = 0;
  // The persisted settings: the stream form (0x300, VT_BOOL, value) and
  // the property bag's "AutoSizePicture".
  virtual com::HRESULT Save(std::vector<std::uint8_t>& stream) = 0;
  virtual com::HRESULT Load(const std::vector<std::uint8_t>& stream) = 0;
  virtual bool Modified() const = 0;
};

// The display's persisted setting in its stream form: the version (at most
// 0x300), then AutoSize as a variant type (VT_BOOL, or VT_I2) and value.
// Reads at most 8 bytes; nothing for a damaged or newer stream.
std::optional<bool> ParseDisplaySettings(const std::uint8_t* data, std::size_t size);

}  // namespace lumarix::display
