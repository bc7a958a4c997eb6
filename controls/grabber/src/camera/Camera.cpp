/*
 * Drives one acquisition channel: it creates the channel on first need from the stored settings,
 * gives it surfaces to fill, and passes finished frames to the registered displays and then to the
 * client as events. Records arrive through the call-back object and Sink::Invoke at OnRecord, in
 * the client's thread. Surfaces, displays and settings are plain members without a lock, so calls
 * belong on that thread too. The channel table links a driver channel to the call-back worker, and
 * its entry has to go before the channel does. Errors leave through ReportError or ThrowError,
 * which do not return.
 */
#include "camera/Camera.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "MessageBox.h"

namespace lumarix::grabber {

using namespace lumarix::com;

namespace {
// Cameras alive in the process. The step from 0 to 1 clears the channel table; a later camera must
// leave it alone, since it then holds entries of the others.
std::atomic<long> g_cameras{0};

const IID kBW8ImageId = *GuidFromString("{9AE86E08-97BC-11D1-A49B-000021633168}");
const IID kC24ImageId = *GuidFromString("{9AE86E14-97BC-11D1-A49B-000021633168}");
const IID kBW16ImageId = *GuidFromString("{9AE86E0C-97BC-11D1-A49B-000021633168}");
// The display module's interfaces (that module is not linked: displays are
// reached through what they answer).
const IID kDisplayId = *GuidFromString("{CA1DC8BF-767C-11D3-89F3-0050042A3D34}");
const IID kDisplayCallBackId = *GuidFromString("{B352FA20-7683-11D3-89F3-0050042A3D34}");

constexpr unsigned kMbIconError = 0x10;
enum Form { kGetting = 0, kSetting = 1, kMethod = 2 };

constexpr const char* kSurfaceSizeText =
    "Could not create a new surface surface. The requested Width (ImageWidth, ImageSizeX), Height (ImageHeight, "
    "ImageSizeY) or Pitch (ImagePitch, RowPitch) may be invalid.";
constexpr const char* kBadSurfaceText =
    "SurfaceHandle is not a valid surface handle obtained by a call to this object's CreateNewSurface or "
    "CreateLumarixSurface methods.";

// Rows of a device-independent bitmap: padded to 4 bytes.
std::int32_t PaddedPitch(std::int32_t width, std::int32_t bytesPerPixel) {
  // Works in 64 bits so that the product cannot overflow before rounding. A row of 635 RGB24
  // pixels takes 1905 bytes and gets a pitch of 1908; a row of 640 takes 1920 and stays as it is.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(width) * bytesPerPixel + 3) & ~std::int64_t{3});
}

// The bytes of one row of `width` pixels in a colour format (3 for RGB24, 1 otherwise).
std::int64_t RowBytes(std::int32_t width, std::int32_t colorFormat) {
  return static_cast<std::int64_t>(width) * (colorFormat == Camera::kRgb24 ? 3 : 1);
}

// Whether a surface's pitch holds a row of its width in the colour format
// and its buffer holds its rows: checked when the surface is made and again
// before its pixels go to a display.
bool SurfaceHoldsRows(std::int32_t width, std::int32_t height, std::int64_t pitch, std::int64_t size,
                      std::int32_t colorFormat) {
  // For 640 x 480 in RGB24, a pitch of 1920 and 921600 bytes just pass. A Y8 surface with a pitch
  // of 640 fails once the format is RGB24, because a row then needs 1920 bytes.
  return width > 0 && height > 0 && pitch >= RowBytes(width, colorFormat) && pitch * height <= size;
}

}  // namespace

namespace {
// Pixel memory of surfaces whose image controls outlived their camera: an
// image keeps pointing at it, so it is never freed under one.
void KeepForImage(std::shared_ptr<SurfaceMemory> memory) {
  // The list is allocated once and never deleted, so the pixels also outlast static destruction at
  // process exit.
  static std::mutex lock;
  static auto* kept = new std::vector<std::shared_ptr<SurfaceMemory>>;
  std::lock_guard g(lock);
  kept->push_back(std::move(memory));
}
}  // namespace

long LiveCameras() { return g_cameras.load(); }

// The camera's sink for its call-back object's events: runs in the client's
// thread. It holds no reference on the camera, whose life it cannot outlast.
class Camera::Sink : public DispatchObject {
 public:
  explicit Sink(Camera* camera) : camera_(camera) {}
  const DispatchMap& Map() const override { return map_; }
  const void* ModuleTag() const override { return &kGrabberModuleTag; }
  const void* ClassTag() const override { return this; }
  HRESULT Invoke(DISPID id, const IID&, std::uint32_t, std::uint16_t, DISPPARAMS* p, Variant*, EXCEPINFO*,
                 unsigned*) override {
    // The camera's destructor clears camera_, so a late record ends here quietly. An event with
    // other than six arguments is ignored as well, because OnRecord reads a fixed six.
    if (!camera_ || !p || p->cArgs != 6) return S_OK;
    Variant args[6];
    // Automation passes arguments last first: rgvarg[5] is ChannelID and becomes args[0],
    // rgvarg[0] is Reserved and becomes args[5].
    for (unsigned i = 0; i < 6; ++i) args[i] = Deref(p->rgvarg[5 - i]);
    // The client may release the camera from inside the delivery (from a
    // display's repaint or its event handler): it goes once the delivery is
    // over, not under it.
    Camera* camera = camera_;
    camera->AddRef();
    camera->OnRecord(id, args);
    camera->Release();
    return S_OK;
  }
  Camera* camera_;

 private:
  DispatchMap map_;
};

Camera::Camera() : surfaces_(kSurfaceEntries) {
  if (g_cameras++ == 0) ClearChannelTable();
  BuildMap();
  BuildProperties();
}

// Binds the driver, creates the call-back object and subscribes to its events. It may fail at any
// step; bound_, callBack_ and sink_ record how far it came, and the destructor undoes just that
// much. No channel is opened here: EnsureChannel does that on first use.
HRESULT Camera::Construct() {
  const HRESULT bound = BindPolycapDriver();
  bound_ = true;  // the bind counted, whatever its result: the release balances it
  if (Failed(bound)) return bound;
  IDispatch* d = nullptr;
  const HRESULT hr = CoCreateInstance(kCallBackClassId, kCallBackInterfaceId, reinterpret_cast<void**>(&d));
  if (Failed(hr)) return hr;
  callBackObject_ = ComPtr<IDispatch>::Adopt(d);
  // A borrowed pointer to the implementation behind callBackObject_, which holds the reference.
  // The module tag makes the cast fail for an object of another module, and the result is then
  // E_NOINTERFACE.
  callBack_ = dynamic_cast<QuentaCallBack*>(FromIDispatch(d, &kGrabberModuleTag));
  if (!callBack_) return E_NOINTERFACE;
  auto* sink = new Sink(this);
  sink_ = ComPtr<IDispatch>(sink);
  cookie_ = callBack_->Events().Advise(sink);
  return S_OK;
}

// Takes the camera down from the driver inwards: acquisition off, table entry released, worker
// stopped, channel deleted, and only then surfaces and images. Freeing the surfaces earlier would
// take memory from a channel that may still be filling it.
Camera::~Camera() {
  if (DriverBound() && channel_) {
    Driver().ChannelSetParameterInt(channel_, SK_PARAM_ChannelState, 0);
    ReleaseChannelEntry(channel_);
  }
  // Records that arrive while the worker stops find no camera.
  if (sink_) static_cast<Sink*>(sink_.get())->camera_ = nullptr;
  if (callBack_) {
    // Comes before the channel is deleted: stopping the worker lets go of driver threads waiting
    // in Post, which a blocking delete would otherwise wait for.
    callBack_->Terminate();
    callBack_->Events().Unadvise(cookie_);
    cookie_ = 0xFEFEFEFEu;
  }
  if (DriverBound() && channel_) {
    // The non-blocking delete when the driver has it; the blocking one
    // otherwise (a channel is never left behind).
    if (Driver().ChannelNonBlockingDelete) Driver().ChannelNonBlockingDelete(channel_);
    else Driver().ChannelDelete(channel_);
    channel_ = 0;
  }
  for (auto& d : displays_) d = nullptr;
  // Has to precede the loop below, because deleting a surface that belongs to an image moves its
  // image and memory into retired_.
  SweepSurfaces();
  for (Retired& r : retired_) {
    // Release() gives the references left: an image still alive keeps its pixels.
    if (r.image.detach()->Release() > 0) KeepForImage(std::move(r.memory));
  }
  retired_.clear();
  sink_ = nullptr;
  callBackObject_ = nullptr;
  if (bound_) UnbindPolycapDriver();
  --g_cameras;
}

// The casts are needed because the result is an untyped pointer: each interface is a separate base
// with its own address inside the object, and a bare this would give the caller the wrong method
// table.
void* Camera::QueryExtra(const IID& iid) {
  if (iid == kCameraInterfaceId) return static_cast<IDispatch*>(this);
  if (iid == kDesignViewId) return static_cast<IDesignView*>(this);
  if (iid == IID_IPersistStreamInit) return static_cast<IPersistStreamInit*>(this);
  if (iid == IID_IPersistPropertyBag) return static_cast<IPersistPropertyBag*>(this);
  if (iid == IID_IPersistStorage) return static_cast<IPersistStorage*>(this);
  if (iid == IID_ICategorizeProperties) return static_cast<ICategorizeProperties*>(this);
  return nullptr;
}

// ---------------------------------------------------------------- errors
void Camera::FormatDriverError(std::int32_t code, int form, const std::string& name) {
  struct Row {
    std::int32_t code;
    const char* method;
    const char* property;
  };
  // The method text takes code and name, the property text code, verb and name, so the arguments
  // below must match the column. Code -6 while setting Hue gives "Error (-6) setting Hue property
  // value: the Polycap parameter value is invalid or out of range."
  static const Row kRows[] = {
      {-1, "Error (%d): the Polycap object was not initialized properly (%s).",
       "Error (%d) %s %s property value: the Polycap object was not initialized properly."},
      {-2, "Error (%d): the call failed because of an invalid parameter (%s).",
       "Error (%d) %s %s property value: the call failed because of an invalid parameter."},
      {-3, "Error (%d): a timeout occurred (%s).", "Error (%d) %s %s property value: a timeout occurred."},
      {-4, "Error (%d): the call failed because of an invalid handle (%s).",
       "Error (%d) %s %s property value: the call failed because of an invalid handle."},
      {-5, "Error (%d): a Polycap surface operation failed (%s).",
       "Error (%d) %s %s property value: the Polycap surface operation failed."},
      {-6, "Error (%d): a Polycap channel operation failed (%s).",
       "Error (%d) %s %s property value: the Polycap parameter value is invalid or out of range."},
      {-7, "Error (%d): a Polycap system error occurred (%s).",
       "Error (%d) %s %s property value: a Polycap system error occurred."},
      {-8, "Error (%d): the operation was unsuccessful (%s).",
       "Error (%d) %s %s property value: the operation was unsuccessful."},
      {-100, "Error (%d): a required method is not implemented (%s).",
       "Error (%d) %s %s property value: a required method is not implemented."},
  };
  const char* verb = form == kGetting ? "getting" : "setting";
  for (const Row& r : kRows) {
    if (r.code != code) continue;
    // ReportError does not return, so a method error never runs on into the property text on the
    // next line.
    if (form == kMethod) ReportError(Format(r.method, code, name.c_str()));
    ReportError(Format(r.property, code, verb, name.c_str()));
  }
  if (form == kMethod) ReportError(Format("An unknown error occurred (%d:%s).", code, name.c_str()));
  ReportError(Format("Error (%d): An unknown error occurred while %s %s property value.", code, verb, name.c_str()));
}

void Camera::RangeError(const std::string& name, std::int32_t low, std::int32_t high, bool asFloat) {
  // Float properties are held as fixed point with 65536 for 1.0, so a low of 32768 is shown as
  // 0.500000.
  if (asFloat)
    ReportError(Format("Error: the %s property value must be in the range from %f to %f.", name.c_str(), low / 65536.0,
                       high / 65536.0));
  ReportError(Format("Error: the %s property value must be in the range from %d to %d.", name.c_str(), low, high));
}

// ---------------------------------------------------------------- channel
void Camera::SetParam(std::int32_t id, std::int32_t value, int form, const std::string& name) {
  // Works on the existing channel and does not create one. Only a negative result counts as an
  // error; zero and positive values are success.
  const std::int32_t r = Driver().ChannelSetParameterInt(channel_, id, value);
  if (r < 0) FormatDriverError(r, form, name);
}

// Creates and configures the channel once; later calls return at once. The order matters: worker,
// channel, idle state, settings, sizes and finally the table entry. A failure after creation
// deletes the channel and zeroes channel_ before it reports, so the next call starts afresh. The
// worker stays running then, which is harmless because Initialize returns early when it finds it
// running.
void Camera::EnsureChannel() {
  if (channel_) return;
  if (!DriverBound()) FormatDriverError(-1, kMethod, "EnsureChannel");
  // Started before the channel, and from this thread, because the hidden window that receives the
  // records belongs to the thread that creates it.
  const HRESULT hr = callBack_->Initialize();
  if (Failed(hr)) ThrowError(hr, "Cannot start the call-back worker.");
  const std::int32_t created = Driver().ChannelCreate(nullptr, boardId_.c_str(), s_.videoSource);
  // Handles start at 1, since 0 stands for "no channel" in channel_ and for a free entry in the
  // channel table.
  if (created < 1) {
    channel_ = 0;
    const std::string text =
        Format("Cannot create YCameraQuenta with board \"%s\" and source %d.", boardId_.c_str(), s_.videoSource);
    platform::ShowMessage("YCameraQuenta Control", text.c_str(), kMbIconError);
    ReportError(text);
  }
  channel_ = static_cast<std::uint32_t>(created);
  auto fail = [&](const std::string& text) {
    Driver().ChannelDelete(channel_);
    channel_ = 0;
    ReportError(text);
  };
  // Keeps the channel idle while the parameters below are applied.
  if (Driver().ChannelSetParameterInt(channel_, SK_PARAM_ChannelState, 0) < 0)
    fail("Operation failed. Could not create Polycap Channel because of parameter SK_PARAM_ChannelState.");
  struct Row {
    std::int32_t id;
    std::int32_t* value;
    const char* name;
  };
  std::int32_t zero = 0, one = 1;
  // Rows hold pointers to the settings, so apply reads the value at the moment it sends it. The
  // Init and Repeat forms of pause, trigger and grab sync come from the same setting. A row
  // without a name is optional: its failure is ignored.
  const Row head[] = {
      {SK_PARAM_InitPause, &s_.acquisitionPause, "AcquisitionPause"},
      {SK_PARAM_InitTrigger, &s_.acquisitionTrigger, "AcquisitionTrigger"},
      {SK_PARAM_InitGrabSync, &s_.grabSync, "GrabSync"},
      {SK_PARAM_RepeatPause, &s_.acquisitionPause, "AcquisitionPause"},
      {SK_PARAM_RepeatTrigger, &s_.acquisitionTrigger, "AcquisitionTrigger"},
      {SK_PARAM_RepeatGrabSync, &s_.grabSync, "GrabSync"},
      {SK_PARAM_RepeatGrabCount, &s_.repeatGrabCount, "RepeatGrabCount"},
      {SK_PARAM_TriggerMode, &s_.triggerMode, "TriggerMode"},
      {SK_PARAM_TriggerMask, &s_.triggerMask, "TriggerMask"},
      {SK_PARAM_AssemblerMask, &one, nullptr},
      {SK_PARAM_Standard, &s_.standard, "Standard"},
      {SK_PARAM_Reserved14, &zero, "Scanning"},
      {SK_PARAM_Sampling, &zero, "Resolution"},
      {SK_PARAM_FieldMode, &s_.fieldMode, "FieldMode"},
      {SK_PARAM_AcqColFmt, &s_.colorFormat, "AcqColFmt"},
      {SK_PARAM_ColorTrap, &s_.colorTrap, "ColorTrap"},
      {SK_PARAM_VideoGain, &s_.pixelGain, "PixelGain"},
      {SK_PARAM_VideoOffset, &s_.pixelOffset, "PixelOffset"},
      {SK_PARAM_VideoUGain, &s_.pixelUGain, "PixelUGain"},
      {SK_PARAM_VideoVGain, &s_.pixelVGain, "PixelVGain"},
      {SK_PARAM_VideoHue, &s_.hue, "PixelNTSCHue"},
      {SK_PARAM_Gamma, &s_.gamma, "GammaCorrection"},
      {SK_PARAM_Coring, &s_.coring, "Coring"},
      {SK_PARAM_ImageFlipY, &s_.flipY, "ImageFlipY"},
      {SK_PARAM_ImageOffsetX, &s_.offsetX, "ImageOffsetX"},
      {SK_PARAM_ImageOffsetY, &s_.offsetY, "ImageOffsetY"},
      {SK_PARAM_ImageScaleX, &s_.scaleX, "ImageScaleX"},
      {SK_PARAM_ImageScaleY, &s_.scaleY, "ImageScaleY"},
  };
  auto apply = [&](const Row& r) {
    const std::int32_t code = Driver().ChannelSetParameterInt(channel_, r.id, *r.value);
    // The code is kept and the channel deleted before the error is raised, because
    // FormatDriverError throws and nothing after it would run.
    if (code < 0 && r.name) {
      const std::uint32_t ch = channel_;
      Driver().ChannelDelete(ch);
      channel_ = 0;
      FormatDriverError(code, kSetting, r.name);
    }
  };
  for (const Row& r : head) apply(r);
  // The sizes never exceed what the channel allows after the settings above.
  std::int32_t allowed = 0;
  // Lowers the stored setting itself, not just the value sent: with sizeX at 768 and 640 allowed,
  // sizeX is 640 from here on, also for the surface Grab makes. If the driver cannot tell the
  // limit, the setting stays.
  if (Driver().ChannelGetParameterInt(channel_, SK_PARAM_ImageSizeX, &allowed) >= 0 && allowed < s_.sizeX)
    s_.sizeX = allowed;
  if (Driver().ChannelGetParameterInt(channel_, SK_PARAM_ImageSizeY, &allowed) >= 0 && allowed < s_.sizeY)
    s_.sizeY = allowed;
  const Row tail[] = {
      {SK_PARAM_ImageSizeX, &s_.sizeX, "ImageSizeX"},
      {SK_PARAM_ImageSizeY, &s_.sizeY, "ImageSizeY"},
      {SK_PARAM_VideoFilter, &zero, "VideoFilter"},
  };
  for (const Row& r : tail) apply(r);
  // Channel 0 marks a free entry, so looking it up finds room; kChannelEntries as the result means
  // the table is full.
  const int free = FindChannel(0);
  if (free == kChannelEntries)
    fail("Operation failed. Could not create Polycap Channel because of insufficient resources.");
  ChannelEntry& e = ChannelAt(free);
  e.worker = callBack_->WorkerHandle();
  // Bit 2 is set in every case; 8 and 4 follow the two enable settings. Both on give 14,
  // surface-available alone gives 10.
  e.flags = 8u * static_cast<std::uint32_t>(s_.enableSurfaceAvailable) +
            4u * static_cast<std::uint32_t>(s_.enableSurfaceState) + 2u;
  e.channel = channel_;  // last: a driver thread that finds the entry finds it whole
}

void Camera::DeleteChannel() {
  if (!channel_) return;
  // Stops acquisition and removes the table entry first, so that no new record is routed to the
  // worker while the channel goes.
  Driver().ChannelSetParameterInt(channel_, SK_PARAM_ChannelState, 0);
  ReleaseChannelEntry(channel_);
  // The blocking delete waits for every driver thread to leave the channel;
  // one may be waiting for this thread to take a frame (or this very call
  // may run inside that frame's delivery): it is let go, so the delete
  // waits for the driver alone. Its record is still delivered.
  callBack_->Worker().PassThrough(true);
  Driver().ChannelDelete(channel_);
  callBack_->Worker().PassThrough(false);
  // Done after the delete, when the driver no longer fills the surfaces. Surfaces that were
  // created but with none added to the channel are kept for later use.
  if (surfacesAdded_) SweepSurfaces();
  channel_ = 0;
}

// ---------------------------------------------------------------- surfaces
std::uint32_t Camera::CreateSurface(std::uint8_t* pointer, std::shared_ptr<SurfaceMemory> memory, std::int32_t width,
                                    std::int32_t height, std::int32_t pitch, ComPtr<IUnknown> image) {
  // A pitch shorter than a row of the current colour format is refused.
  if (pitch <= 0 || !SurfaceHoldsRows(width, height, pitch, 0x7FFFFFFF, s_.colorFormat)) ReportError(kSurfaceSizeText);
  // Cannot wrap: the check above limits pitch times height to 0x7FFFFFFF, so 65536 x 32768, one
  // byte more, has already been refused.
  const std::uint32_t size = static_cast<std::uint32_t>(height) * static_cast<std::uint32_t>(pitch);
  // A null pointer asks for memory owned by the camera. With a caller's buffer, memory stays null,
  // and the entry then points at pixels it does not keep alive.
  if (!pointer) {
    // The camera allocates the memory itself (not the driver), so that every
    // user of the pixels can share it.
    memory = std::make_shared<SurfaceMemory>(size);
    pointer = memory->bytes.data();
  }
  PolycapSurfaceInfo info{24, 1, reinterpret_cast<std::uintptr_t>(pointer), size, static_cast<std::uint32_t>(pitch), 0};
  const std::int32_t h = Driver().SurfaceCreate(&info);
  if (h < 0) ReportError(Format("Could not create a new surface surface. The driver reported an error (%d).", h));
  // Clears the pixels in both cases, so a caller's buffer loses its former content.
  std::memset(pointer, 0, size);
  // Takes the first free entry; a handle of 0 marks one.
  for (auto& e : surfaces_) {
    if (e.handle) continue;
    e.handle = static_cast<std::uint32_t>(h);
    e.memory = std::move(memory);
    e.address = pointer;
    e.size = size;
    e.pitch = static_cast<std::uint32_t>(pitch);
    e.width = width;
    e.height = height;
    e.image = std::move(image);
    // Clients get this handle in place of the address. It carries the size, so that whoever
    // resolves it can check the rows against it.
    e.bufferHandle = RegisterHandle(HandleTag::Buffer, {pointer, size, this});
    return e.handle;
  }
  // With the table full nothing would remember the driver's surface, so it is given back before
  // the error is raised.
  Driver().SurfaceDelete(static_cast<std::uint32_t>(h));
  ReportError(Format("Could not create a new surface surface. Not enough resources (%d).", kSurfaceEntries));
}

// Does nothing for an unknown handle. The handle is a copy by value, so resetting the entry does
// not disturb the comparison in the rest of the loop.
void Camera::DeleteSurface(std::uint32_t handle) {
  for (auto& e : surfaces_) {
    if (!e.handle || e.handle != handle) continue;
    if (DriverBound()) Driver().SurfaceDelete(e.handle);
    // Withdrawn before the memory can go, so the handle no longer leads to these pixels.
    if (e.bufferHandle) ReleaseHandle(e.bufferHandle, HandleTag::Buffer);
    // The image may still point at the pixels. Both are set aside, and the destructor decides
    // whether the memory can be freed.
    if (e.image && e.memory) retired_.push_back({std::move(e.image), std::move(e.memory)});
    e = SurfaceEntry{};
  }
}


void Camera::SweepSurfaces() {
  for (auto& e : surfaces_)
    if (e.handle) DeleteSurface(e.handle);
  // Makes the next Grab create and add a surface of its own.
  surfacesAdded_ = false;
}

std::uint32_t Camera::CreateNewSurface(std::uint32_t bufferHandle, std::int32_t width, std::int32_t height,
                                       std::int32_t pitch) {
  // The caller's buffer comes as a buffer handle, never as an address; it
  // must hold the rows asked for.
  std::uint8_t* pointer = nullptr;
  if (bufferHandle) {
    const auto entry = ResolveHandle(bufferHandle, HandleTag::Buffer);
    if (!entry) ThrowError(CTL_E_TYPEMISMATCH, "Type mismatch (buffer handle expected as Pointer)");
    // Checked here against the buffer's real size, because CreateSurface knows only the address
    // and tests against the 32-bit limit.
    if (pitch <= 0 || !SurfaceHoldsRows(width, height, pitch, static_cast<std::int64_t>(entry->size), s_.colorFormat))
      ReportError(kSurfaceSizeText);
    pointer = static_cast<std::uint8_t*>(entry->target);
  }
  return CreateSurface(pointer, nullptr, width, height, pitch, nullptr);
}

// Makes a surface in the image's own dimensions and hands its pixels to the image, so that frames
// land directly in it. The surface holds a reference on the image. Whatever can be refused is
// tested before the surface exists; only the last call to the image has something to undo.
std::uint32_t Camera::CreateLumarixSurface(IDispatch* image) {
  if (!image) ThrowError(E_POINTER, "");
  void* q = nullptr;
  // The queries only find out the image's kind, so the reference gained is released at once. An
  // 8-bit image needs kY8, a 24-bit image kRgb24, and a 16-bit one is refused.
  HRESULT hr = image->QueryInterface(kBW8ImageId, &q);
  if (hr == S_OK) {
    static_cast<IUnknown*>(q)->Release();
    if (s_.colorFormat != kY8) ReportError("Error: incompatible color format. An YBW8Image cannot hold a RGB24 image.");
  } else if ((hr = image->QueryInterface(kC24ImageId, &q)) == S_OK) {
    static_cast<IUnknown*>(q)->Release();
    if (s_.colorFormat != kRgb24) ReportError("Error: incompatible color format. An YC24Image cannot hold a Y8 image.");
  } else if ((hr = image->QueryInterface(kBW16ImageId, &q)) == S_OK) {
    static_cast<IUnknown*>(q)->Release();
    ReportError("YBW16Image are not supported by YCamera.");
  } else {
    ThrowError(hr, "");
  }
  // Two texts tell the failures apart: the first for a property name the image does not know, the
  // second for a read that fails or yields something other than a 32-bit long.
  auto read = [&](const char* name, const char* unknown, const char* notLong) {
    DISPID id = 0;
    if (Failed(GetIdOfName(image, name, &id))) ReportError(unknown);
    CallResult r = InvokeById(image, id, DISPATCH_PROPERTYGET, {});
    if (Failed(r.hr) || r.value.vt != VT_I4) ReportError(notLong);
    return r.value.lVal;
  };
  const std::int32_t height = read("IMAGEHEIGHT", "YImageName is not a valid YImage Object (H).",
                                   "YImageName is not a valid YImage Object (HT).");
  const std::int32_t width = read("IMAGEWIDTH", "YImageName is not a valid YImage Object (W).",
                                  "YImageName is not a valid YImage Object (WT).");
  const std::int32_t pitch =
      read("ROWPITCH", "YImageName is not a valid YImage Object (P).", "YImageName is not a valid YImage Object (RT).");
  // Looked up before the surface is made, so an object without this method leaves nothing to clean
  // up.
  DISPID setPointer = 0;
  if (Failed(GetIdOfName(image, "SETIMAGEPOINTER", &setPointer)))
    ReportError("YImageName is not a valid YImage Object (SIP).");
  void* unk = nullptr;
  hr = image->QueryInterface(IID_IUnknown, &unk);
  if (Failed(hr)) ThrowError(hr, "");
  auto imageRef = ComPtr<IUnknown>::Adopt(static_cast<IUnknown*>(unk));
  const std::uint32_t surface = CreateSurface(nullptr, nullptr, width, height, pitch, imageRef);
  // The image receives the buffer handle of the surface's pixels; it checks
  // the size against its own rows.
  const CallResult r = InvokeById(image, setPointer, DISPATCH_METHOD,
                                  {Variant::I4(static_cast<std::int32_t>(SurfaceBufferHandle(surface)))});
  if (Failed(r.hr)) {
    // Sets image and memory aside in retired_ instead of freeing them, as for other image
    // surfaces.
    DeleteSurface(surface);
    ReportError("YImageName is not a valid YImage Object (SIP-I).");
  }
  return surface;
}

// Returns copies of the used entries. They share the pixel memory, so it stays while the caller
// holds the list, even if a surface is deleted.
std::vector<Camera::SurfaceEntry> Camera::Surfaces() const {
  std::vector<SurfaceEntry> used;
  for (const auto& e : surfaces_)
    if (e.handle) used.push_back(e);
  return used;
}

// Gives 0 for a surface this camera does not have.
std::uint32_t Camera::SurfaceBufferHandle(std::uint32_t surface) const {
  for (const auto& e : surfaces_)
    if (e.handle && e.handle == surface) return e.bufferHandle;
  return 0;
}

// Null has two meanings: an unknown surface, or one made on a caller's buffer.
std::shared_ptr<SurfaceMemory> Camera::SurfaceMemoryOf(std::uint32_t surface) const {
  for (const auto& e : surfaces_)
    if (e.handle && e.handle == surface) return e.memory;
  return nullptr;
}

void Camera::AddSurface(std::uint32_t handle) {
  bool known = false;
  // The test for a nonzero handle is needed because free entries hold 0 and would otherwise match.
  // The check comes before EnsureChannel, so a bad handle does not open a channel.
  for (const auto& e : surfaces_) known = known || (handle && e.handle == handle);
  if (!known) ReportError(kBadSurfaceText);
  EnsureChannel();
  const std::int32_t r = Driver().ChannelAddSurface(channel_, handle);
  // Here anything but 0 is an error, whereas the parameter calls fail only below 0.
  if (r != 0) ReportError(Format("AddSurface method failed. The driver reported an error (%d).", r));
  surfacesAdded_ = true;
}

// ---------------------------------------------------------------- acquisition
void Camera::Grab(bool live) {
  // Must come before the surface is made: it may lower sizeX and sizeY to what the channel allows,
  // and the surface is built from them.
  EnsureChannel();
  if (!surfacesAdded_) {
    if (s_.colorFormat != kY8 && s_.colorFormat != kRgb24)
      ReportError("Cannot create a surface to perform image acquisition. Invalid Acquisition Color Format.");
    // Rows padded to 4 bytes, as every consumer of the surface lays them out.
    const std::int32_t pitch = PaddedPitch(s_.sizeX, s_.colorFormat == kY8 ? 1 : 3);
    AddSurface(CreateSurface(nullptr, nullptr, s_.sizeX, s_.sizeY, pitch, nullptr));
  }
  // Idle first, then the count, then active, so the count changes while the channel is stopped. A
  // live grab uses the stored repeat count, a single grab sends 0.
  if (Driver().ChannelSetParameterInt(channel_, SK_PARAM_ChannelState, 0) < 0)
    ReportError("Error: cannot control Polycap Channel acquisition (I).");
  if (Driver().ChannelSetParameterInt(channel_, SK_PARAM_RepeatGrabCount, live ? s_.repeatGrabCount : 0) < 0)
    ReportError("Error: cannot control Polycap Channel acquisition (C).");
  if (Driver().ChannelSetParameterInt(channel_, SK_PARAM_ChannelState, 1) < 0)
    ReportError("Error: cannot control Polycap Channel acquisition (A).");
}

void Camera::Stop() {
  // Opens the channel if there is none yet. Stopping only makes it idle; channel, surfaces and
  // worker stay for the next Grab.
  EnsureChannel();
  if (Driver().ChannelSetParameterInt(channel_, SK_PARAM_ChannelState, 0) < 0)
    ReportError("Error: cannot control Polycap Channel acquisition (I).");
}

// ---------------------------------------------------------------- displays
namespace {
// The interface `iid` of `object`; a failed query is the call's result.
ComPtr<IUnknown> Query(IUnknown* object, const IID& iid) {
  if (!object) ThrowError(E_POINTER, "");
  void* q = nullptr;
  const HRESULT hr = object->QueryInterface(iid, &q);
  if (Failed(hr)) ThrowError(hr, "");
  return ComPtr<IUnknown>::Adopt(static_cast<IUnknown*>(q));
}
}  // namespace

// Asks the object for the display interface first and, through it, for the call-back interface;
// failure of either query ends the call. A display added twice takes two slots and is updated
// twice per frame.
void Camera::AddDisplay(IDispatch* display) {
  auto iface = Query(display, kDisplayId);
  auto* cb = static_cast<display::IYDisplayCallBack*>(Query(iface.get(), kDisplayCallBackId).detach());
  for (int i = 0; i < kDisplaySlots; ++i) {
    if (displays_[i]) continue;
    // displays_ owns the reference; displayCallBacks_ holds the same pointer in its callable type.
    // The two arrays must be changed together.
    displays_[i] = ComPtr<IUnknown>::Adopt(cb);
    displayCallBacks_[i] = cb;
    return;
  }
  // The reference was detached above, so nothing else would release it when all slots are taken.
  cb->Release();
  ReportError("Not enough resources to register the YDisplay object.");
}

// Clears every slot of the display, which also undoes repeated additions. Objects are compared by
// their IUnknown, the one interface COM guarantees to be the same pointer for the same object.
void Camera::RemoveDisplay(IDispatch* display) {
  Query(display, kDisplayId);
  auto target = Query(display, IID_IUnknown);
  bool found = false;
  for (int i = 0; i < kDisplaySlots; ++i) {
    if (!displays_[i]) continue;
    if (Query(displays_[i].get(), IID_IUnknown).get() != target.get()) continue;
    displays_[i] = nullptr;
    displayCallBacks_[i] = nullptr;
    found = true;
  }
  if (!found)
    ReportError(
        "Could not perform RemoveDisplay operation. Check if DisplayName was ever registered by a call to the "
        "AddDisplay method.");
}

// ---------------------------------------------------------------- frames
void Camera::FireEvent(DISPID id, std::vector<std::int32_t> values) {
  std::vector<Variant> args;
  for (std::int32_t v : values) args.push_back(Variant::I4(v));
  events_.Fire(id, std::move(args));
}

// Turns a driver record into client events. Errors and frames without a signal become event 2 and
// do not reach the displays; other records update the displays first, then fire event 3 for a
// surface state or 1 for a frame.
void Camera::OnRecord(DISPID id, const Variant* a) {
  // a: ChannelID, SurfaceID, Data, Flags, TimeCode, Reserved.
  const std::int32_t surface = a[1].lVal, data = a[2].lVal, flags = a[3].lVal, time = a[4].lVal, reserved = a[5].lVal;
  const bool noSignal = (flags & 0x4000) != 0;
  if (id == QuentaCallBack::kError) {
    // The second value separates the two causes of event 2: flags of 0x4001 give 1, no signal,
    // while flags of 0x0001 give 0.
    FireEvent(2, {surface, noSignal ? 1 : 0, data, flags, time, reserved});
    return;
  }
  const SurfaceEntry* entry = nullptr;
  for (const auto& e : surfaces_)
    if (e.handle && e.handle == static_cast<std::uint32_t>(surface)) entry = &e;
  // A record may name a surface deleted while it was on its way; it is dropped without an event.
  if (!entry) return;
  if (noSignal) {
    FireEvent(2, {surface, 1, data, flags, time, reserved});
    return;
  }
  // The surface's own width and height go to the displays, and its memory
  // with them: a display keeps the pixels it shows alive.
  const SurfaceEntry e = *entry;
  // Read once, like the entry copied above, because a display's update may run client code that
  // changes settings or surfaces before the loop ends.
  const std::int32_t format = s_.colorFormat;
  // A surface whose rows do not fit its buffer in the current format (made
  // before the format changed) is not shown.
  const bool shown = SurfaceHoldsRows(e.width, e.height, e.pitch, e.size, format);
  for (int i = 0; i < kDisplaySlots && shown; ++i) {
    if (!displayCallBacks_[i]) continue;
    // With shared memory the display can hold the pixels itself. A surface on a caller's buffer
    // has none to share, so the plain call passes just the address.
    if (e.memory)
      displayCallBacks_[i]->UpdateImageShared(e.memory, static_cast<std::int32_t>(e.size), e.address, format, e.width,
                                              e.height);
    else displayCallBacks_[i]->UpdateImage(static_cast<std::int32_t>(e.size), e.address, format, e.width, e.height);
  }
  // Fired even when the surface was not shown, so the client still hears of the frame.
  FireEvent(id == QuentaCallBack::kSurfaceState ? 3 : 1, {surface, data, flags, time, reserved});
}

}  // namespace lumarix::grabber
