// YCameraQuenta: one acquisition channel on one board and source, the
// surfaces it fills, the displays every frame is pushed to, and the
// channel settings as properties.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Persist.h"
#include "YDisplay.h"
#include "callback/QuentaCallBack.h"
#include "module/Driver.h"
#include "module/Module.h"

namespace lumarix::grabber {

// The pixel memory of a surface. Displays and image controls that show it
// hold a share, so deleting the surface never frees memory under them.
struct SurfaceMemory {
  explicit SurfaceMemory(std::size_t n) : bytes(n, 0) {}
  std::vector<std::uint8_t> bytes;
};

class Camera : public com::DispatchObject,
               public IDesignView,
               public com::StatePersistence,
               public com::IPersistPropertyBag,
               public com::ICategorizeProperties {
 public:
  static constexpr int kDisplaySlots = 64;
  static constexpr int kSurfaceEntries = 2048;
  enum : std::int32_t { kY8 = 0, kRgb24 = 2 };

  Camera();
  ~Camera() override;
  // The construction step: binds the driver and makes the call-back object.
  com::HRESULT Construct();

  com::HRESULT QueryInterface(const com::IID& iid, void** out) override { return ObjectBase::QueryInterface(iid, out); }
  std::uint32_t AddRef() override { return ObjectBase::AddRef(); }
  std::uint32_t Release() override { return ObjectBase::Release(); }
  const com::DispatchMap& Map() const override { return map_; }
  const void* ModuleTag() const override { return &kGrabberModuleTag; }
  const void* ClassTag() const override { return &kCameraClassId; }
  // The map's call, with the class's name as the source of its errors, a
  // surface handle of 0 from a failed surface creation, and the caller's
  // value left alone by a get that read a value outside its enumeration.
  com::HRESULT Invoke(com::DISPID id, const com::IID& iid, std::uint32_t lcid, std::uint16_t flags,
                      com::DISPPARAMS* params, com::Variant* result, com::EXCEPINFO* excep, unsigned* argErr) override;

  // IDesignView: the toolbox picture.
  void Draw(HDC dc, const RECT& bounds) override { DrawDesignBitmap(kCameraBitmap, dc, bounds); }
  void NaturalExtent(int* cx, int* cy) override { DesignExtent(kCameraBitmap, cx, cy); }

  // Operations (a failure raises the call's error).
  void EnsureChannel();
  void DeleteChannel();
  std::uint32_t Channel() const { return channel_; }
  void Grab(bool live);
  void Stop();
  void AddDisplay(com::IDispatch* display);
  void RemoveDisplay(com::IDispatch* display);
  std::uint32_t CreateNewSurface(std::uint32_t bufferHandle, std::int32_t width, std::int32_t height,
                                 std::int32_t pitch);
  std::uint32_t CreateLumarixSurface(com::IDispatch* image);
  void AddSurface(std::uint32_t handle);
  // The buffer handle of a surface's pixels (0 for none), as the image
  // controls receive it.
  std::uint32_t SurfaceBufferHandle(std::uint32_t surface) const;
  std::shared_ptr<SurfaceMemory> SurfaceMemoryOf(std::uint32_t surface) const;

  // Persistence: the stream form (in a stream, or in a storage's
  // "Contents") and the property bag, all through the same saved list of
  // properties. A load that fails leaves the settings as they were.
  com::HRESULT Save(std::vector<std::uint8_t>& stream);
  com::HRESULT Load(const std::vector<std::uint8_t>& stream);
  bool Modified() const { return modified_; }
  using com::StatePersistence::InitNew;
  using com::StatePersistence::Load;
  using com::StatePersistence::Save;
  com::HRESULT InitNew() override;
  com::HRESULT Load(com::Stream* stream) override;
  com::HRESULT Load(com::IPropertyBag* bag) override;
  com::HRESULT Save(com::IPropertyBag* bag, bool clearDirty, bool saveAll) override;

  // Property categories for a property browser (3 to 7, named here).
  com::HRESULT MapPropertyToCategory(com::DISPID id, std::int32_t* category) override;
  com::HRESULT GetCategoryName(std::int32_t category, std::uint32_t lcid, com::Bstr* name) override;
  // The connection point of the camera's events.
  com::EventSource& Events() { return events_; }

  [[noreturn]] static void FormatDriverError(std::int32_t code, int form, const std::string& name);
  [[noreturn]] static void RangeError(const std::string& name, std::int32_t low, std::int32_t high, bool asFloat);

  struct SurfaceEntry {
    std::uint32_t handle = 0;
    std::shared_ptr<SurfaceMemory> memory;
    std::uint8_t* address = nullptr;
    std::uint32_t size = 0, pitch = 0;
    std::int32_t width = 0, height = 0;
    com::ComPtr<com::IUnknown> image;
    std::uint32_t bufferHandle = 0;
  };
  // The used entries of the surface table, in table order.
  std::vector<SurfaceEntry> Surfaces() const;

 protected:
  com::HRESULT SaveState(std::vector<std::uint8_t>& bytes) override { return Save(bytes); }
  com::HRESULT LoadState(const std::vector<std::uint8_t>& bytes) override { return Load(bytes); }
  void* QueryExtra(const com::IID& iid) override;
  unsigned TypeInfoCount() const override { return 1; }
  com::HRESULT LoadTypeInfo(com::ITypeInfo** out) override { return LoadModuleTypeInfo(kCameraInterfaceId, out); }

 private:
  struct Settings {
    std::int32_t videoSource = 0, standard = 2, colorFormat = kRgb24, fieldMode = 2, grabSync = 0, colorTrap = 1,
                 coring = 0, gamma = 0, triggerMask = 1, triggerMode = 0, acquisitionPause = 0, acquisitionTrigger = 0,
                 repeatGrabCount = -1, pixelGain = 65536, pixelOffset = 0, pixelUGain = 65536, pixelVGain = 65536,
                 hue = 0, sizeX = 768, sizeY = 576, scaleX = 65536, scaleY = 65536, offsetX = 0, offsetY = 0, flipY = 0,
                 enableSurfaceAvailable = 1, enableSurfaceState = 1;
  };
  class Sink;

  void BuildMap();
  void BuildProperties();
  std::uint32_t CreateSurface(std::uint8_t* pointer, std::shared_ptr<SurfaceMemory> memory, std::int32_t width,
                              std::int32_t height, std::int32_t pitch, com::ComPtr<com::IUnknown> image);
  void DeleteSurface(std::uint32_t handle);
  void SweepSurfaces();
  void SetParam(std::int32_t id, std::int32_t value, int form, const std::string& name);
  std::int32_t DriverRead(std::int32_t id, const std::string& name);
  void LivePut(std::int32_t& field, std::int32_t value, std::vector<std::int32_t> ids, const std::string& name);
  void RecreatePut(std::int32_t& field, std::int32_t value, bool restore, bool reportFailure);
  void OnRecord(com::DISPID id, const com::Variant* args);  // args in natural order
  // Puts the saved values in order; when one fails, puts back `old` for
  // those already put and returns E_FAIL.
  com::HRESULT PutSettings(const std::vector<com::Variant>& values, const std::vector<com::Variant>& old);
  com::HRESULT GetSettings(std::vector<com::Variant>* values);
  void FireEvent(com::DISPID id, std::vector<std::int32_t> values);

  // Surfaces deleted while an image control showed them: the image and the
  // memory it points at stay together until the camera goes.
  struct Retired {
    com::ComPtr<com::IUnknown> image;
    std::shared_ptr<SurfaceMemory> memory;
  };

  com::DispatchMap map_;
  com::EventSource events_;
  std::vector<Retired> retired_;
  Settings s_;
  std::string boardId_ = "#0";
  std::array<com::ComPtr<com::IUnknown>, kDisplaySlots> displays_;
  std::array<display::IYDisplayCallBack*, kDisplaySlots> displayCallBacks_{};
  std::vector<SurfaceEntry> surfaces_;
  com::ComPtr<com::IDispatch> callBackObject_;
  QuentaCallBack* callBack_ = nullptr;
  com::ComPtr<com::IDispatch> sink_;
  std::uint32_t cookie_ = 0xFEFEFEFEu;
  std::uint32_t channel_ = 0;
  bool surfacesAdded_ = false;
  bool leaveResult_ = false;  // set by a get whose value is outside its enumeration
  bool bound_ = false;
};

// Cameras alive in the process (the first one clears the channel table).
long LiveCameras();

}  // namespace lumarix::grabber
