// The camera: channel creation with its settings, surfaces, image controls
// bound by buffer handle, properties, persistence, and frames reaching
// displays and events in the client's thread.
#include <functional>

#include "GrabberFixture.h"
#include "Gdi.h"
#include "callback/Worker.h"
#include "camera/Camera.h"

namespace {

using namespace grabber_test;
namespace g = lumarix::grabber;

const IID kBW8Image = *GuidFromString("{9AE86E08-97BC-11D1-A49B-000021633168}");
const IID kBW16Image = *GuidFromString("{9AE86E0C-97BC-11D1-A49B-000021633168}");
const IID kDisplayView = *GuidFromString("{6C1E5A01-3B2D-4F0A-9E51-7A1D0C3E2B40}");

// An image control as the camera sees one: the four names and an image
// interface.
class FakeImage : public DispatchObject {
 public:
  FakeImage(const IID& kind, std::int32_t w, std::int32_t h, std::int32_t pitch) : kind_(kind) {
    map_.Prop(
        "ImageWidth", 1, "long", [=](Args&) { return Variant::I4(w); }, nullptr);
    map_.Prop(
        "ImageHeight", 2, "long", [=](Args&) { return Variant::I4(h); }, nullptr);
    map_.Prop(
        "RowPitch", 3, "long", [=](Args&) { return Variant::I4(pitch); }, nullptr);
    map_.Fn("SetImagePointer", 4, "void", {{"long", "NewValue"}}, [this, h, pitch](Args& a) {
      const auto entry = ResolveHandle(static_cast<std::uint32_t>(a.I4(0)), HandleTag::Buffer);
      if (!entry || entry->size < static_cast<std::size_t>(h) * pitch) ThrowError(CTL_E_TYPEMISMATCH, "no buffer");
      pixels = entry->target;
      return Variant();
    });
  }
  const DispatchMap& Map() const override { return map_; }
  const void* ModuleTag() const override { return this; }
  const void* ClassTag() const override { return this; }
  void* pixels = nullptr;

 protected:
  void* QueryExtra(const IID& iid) override { return iid == kind_ ? static_cast<IDispatch*>(this) : nullptr; }

 private:
  IID kind_;
  DispatchMap map_;
};


TEST_F(CameraTest, GrabCreatesTheChannelWithItsSettingsAndOneRgbSurface) {
  ASSERT_EQ(Call(camera.get(), "Grab").hr, S_OK);
  const auto log = Logged();
  const std::vector<std::int32_t> ids = {163, 149, 150, 151, 153, 154, 155, 157, 158, 159, 160, 13,
                                         14,  15,  18,  146, 138, 141, 142, 143, 144, 145, 170, 140,
                                         66,  61,  64,  59,  62,  60,  63,  139, 163, 157, 163};
  ASSERT_EQ(log.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(log[i].first, ids[i]) << i;
  EXPECT_EQ(log[15].second, 2);                                         // RGB24
  EXPECT_EQ(log[17].second, 65536);                                     // pixel gain 1.0
  EXPECT_EQ(log[7].second, -1);                                         // repeat count at creation
  EXPECT_EQ(log[33], (std::pair<std::int32_t, std::int32_t>{157, 0}));  // one acquisition
  EXPECT_EQ(log[34], (std::pair<std::int32_t, std::int32_t>{163, 1}));
  const auto surfaces = object->Surfaces();
  ASSERT_EQ(surfaces.size(), 1u);
  EXPECT_EQ(surfaces[0].width, 768);
  EXPECT_EQ(surfaces[0].height, 576);
  EXPECT_EQ(surfaces[0].pitch, 2304u);
  // A second Grab reuses the surface.
  ASSERT_EQ(Call(camera.get(), "Grab").hr, S_OK);
  EXPECT_EQ(object->Surfaces().size(), 1u);
}

TEST_F(CameraTest, Y8RowsArePaddedToFourBytes) {
  ASSERT_EQ(Put(camera.get(), "ColorFormat", Variant::I4(1)).hr, S_OK);
  ASSERT_EQ(Put(camera.get(), "ImageSizeX", Variant::I4(638)).hr, S_OK);
  ASSERT_EQ(Call(camera.get(), "Live").hr, S_OK);
  const auto surfaces = object->Surfaces();
  ASSERT_EQ(surfaces.size(), 1u);
  EXPECT_EQ(surfaces[0].width, 638);
  EXPECT_EQ(surfaces[0].pitch, 640u);
  EXPECT_EQ(Logged().back(), (std::pair<std::int32_t, std::int32_t>{163, 1}));
}

TEST_F(CameraTest, ImageControlsGetTheSurfaceAsABufferHandle) {
  ComPtr<FakeImage> grey(new FakeImage(kBW8Image, 768, 576, 768));
  Variant handle = Variant::I4(7);
  CallResult r = Call(camera.get(), "CreateLumarixSurface", {Variant::Dispatch(grey.get()), Variant::Ref(&handle)});
  EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Text(r), "Error: incompatible color format. An YBW8Image cannot hold a RGB24 image.");
  EXPECT_EQ(grey->pixels, nullptr);
  EXPECT_EQ(handle.lVal, 0);  // a failure gives handle 0
  ComPtr<FakeImage> deep(new FakeImage(kBW16Image, 64, 48, 128));
  handle = Variant::I4(7);
  r = Call(camera.get(), "CreateLumarixSurface", {Variant::Dispatch(deep.get()), Variant::Ref(&handle)});
  EXPECT_EQ(Text(r), "YBW16Image are not supported by YCamera.");
  EXPECT_EQ(handle.lVal, 0);

  ASSERT_EQ(Put(camera.get(), "ColorFormat", Variant::I4(1)).hr, S_OK);
  r = Call(camera.get(), "CreateLumarixSurface", {Variant::Dispatch(grey.get()), Variant::Ref(&handle)});
  ASSERT_EQ(r.hr, S_OK) << Text(r);
  ASSERT_NE(handle.lVal, 0);
  ASSERT_NE(grey->pixels, nullptr);
  const auto memory = object->SurfaceMemoryOf(static_cast<std::uint32_t>(handle.lVal));
  ASSERT_TRUE(memory);
  EXPECT_EQ(grey->pixels, memory->bytes.data());
  EXPECT_EQ(memory->bytes.size(), 768u * 576u);
  r = Call(camera.get(), "AddSurface", {handle});
  EXPECT_EQ(r.hr, S_OK) << Text(r);
}

TEST_F(CameraTest, AnImageKeepsItsPixelsWhenTheSurfaceAndTheCameraGo) {
  ASSERT_EQ(Put(camera.get(), "ColorFormat", Variant::I4(1)).hr, S_OK);
  ComPtr<FakeImage> grey(new FakeImage(kBW8Image, 768, 576, 768));
  Variant handle;
  ASSERT_EQ(Call(camera.get(), "CreateLumarixSurface", {Variant::Dispatch(grey.get()), Variant::Ref(&handle)}).hr,
            S_OK);
  ASSERT_EQ(Call(camera.get(), "AddSurface", {handle}).hr, S_OK);
  std::weak_ptr<g::SurfaceMemory> memory = object->SurfaceMemoryOf(static_cast<std::uint32_t>(handle.lVal));
  // A creation-time setting deletes the channel and its surfaces.
  ASSERT_EQ(Put(camera.get(), "ImageFlipY", Variant::Bool(true)).hr, S_OK);
  EXPECT_TRUE(object->Surfaces().empty());
  EXPECT_FALSE(memory.expired());
  camera = nullptr;
  object = nullptr;
  ASSERT_FALSE(memory.expired());
  EXPECT_EQ(static_cast<std::uint8_t*>(grey->pixels)[768 * 576 - 1], 0);  // still readable
}

TEST_F(CameraTest, ExpertParametersReachTheChannel) {
  ASSERT_EQ(Call(camera.get(), "SetExpParameter", {Variant::I4(159), Variant::I4(2)}).hr, S_OK);
  EXPECT_EQ(Logged().back(), (std::pair<std::int32_t, std::int32_t>{159, 2}));
  Variant value;
  ASSERT_EQ(Call(camera.get(), "GetExpParameter", {Variant::I4(159), Variant::Ref(&value)}).hr, S_OK);
  EXPECT_EQ(value.lVal, 2);
  const CallResult r = Call(camera.get(), "GetExpParameter", {Variant::I4(9999), Variant::Ref(&value)});
  EXPECT_EQ(Text(r).rfind("Error (-", 0), 0u) << Text(r);
  EXPECT_NE(Text(r).find("(GetExpParameter)."), std::string::npos) << Text(r);
}

TEST_F(CameraTest, SurfaceHandlesAndSizesAreChecked) {
  for (std::int32_t bad : {0, 12345}) {
    const CallResult r = Call(camera.get(), "AddSurface", {Variant::I4(bad)});
    EXPECT_EQ(Text(r),
              "SurfaceHandle is not a valid surface handle obtained by a call to this object's CreateNewSurface or "
              "CreateLumarixSurface methods.");
  }
  EXPECT_EQ(object->Channel(), 0u);  // refused before any channel
  Variant handle;
  // A raw address is no buffer handle.
  CallResult r = Call(camera.get(), "CreateNewSurface",
                      {Variant::I4(0x10000), Variant::I4(8), Variant::I4(8), Variant::I4(8), Variant::Ref(&handle)});
  EXPECT_EQ(r.excep.scode, CTL_E_TYPEMISMATCH);
  // A registered buffer too small for the rows asked for.
  std::vector<std::uint8_t> mine(63);
  const std::uint32_t buffer = RegisterHandle(HandleTag::Buffer, {mine.data(), mine.size(), this});
  r = Call(camera.get(), "CreateNewSurface",
           {Variant::I4(static_cast<std::int32_t>(buffer)), Variant::I4(8), Variant::I4(8), Variant::I4(8),
            Variant::Ref(&handle)});
  EXPECT_EQ(Text(r).rfind("Could not create a new surface surface. The requested Width", 0), 0u) << Text(r);
  r = Call(camera.get(), "CreateNewSurface",
           {Variant::I4(static_cast<std::int32_t>(buffer)), Variant::I4(2), Variant::I4(7), Variant::I4(8),
            Variant::Ref(&handle)});
  EXPECT_EQ(r.hr, S_OK) << Text(r);
  EXPECT_NE(handle.lVal, 0);
  ReleaseHandle(buffer, HandleTag::Buffer);
}

// A surface's pitch must hold a row of its width in the current colour
// format, with or without a caller's buffer; a refused one gives handle 0
// and adds nothing.
TEST_F(CameraTest, ASurfaceWhosePitchIsShorterThanARowIsRefused) {
  struct Case {
    std::int32_t colorFormat;  // enumColorFormat: 0 RGB24, 1 Y8
    std::int32_t width, height, pitch;
    bool made;
  };
  const Case cases[] = {
      {0, 640, 48, 16, false},
      {0, 768, 576, 1, false},
      {0, 640, 48, 1919, false},
      {0, 640, 48, 1920, true},
      {1, 640, 48, 16, false},
      {1, 768, 576, 1, false},
      {1, 640, 48, 639, false},
      {1, 640, 48, 640, true},
      {1, 0x40000, 0x4000, 0x40000, false},  // larger than any surface
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Put(camera.get(), "ColorFormat", Variant::I4(c.colorFormat)).hr, S_OK);
    const std::size_t before = object->Surfaces().size();
    Variant handle = Variant::I4(7);
    const CallResult r = Call(
        camera.get(), "CreateNewSurface",
        {Variant::I4(0), Variant::I4(c.width), Variant::I4(c.height), Variant::I4(c.pitch), Variant::Ref(&handle)});
    if (c.made) {
      EXPECT_EQ(r.hr, S_OK) << c.pitch << " " << Text(r);
      EXPECT_NE(handle.lVal, 0);
      EXPECT_EQ(object->Surfaces().size(), before + 1);
      continue;
    }
    EXPECT_EQ(Text(r).rfind("Could not create a new surface surface. The requested Width", 0), 0u) << c.pitch;
    EXPECT_EQ(handle.lVal, 0) << c.pitch;
    EXPECT_EQ(object->Surfaces().size(), before) << c.pitch;
  }
}

// Errors of the camera's own name its class as their source; a failure
// passed through from a COM call has neither text nor source.
TEST_F(CameraTest, ErrorsTheCameraRaisesNameItsClass) {
  CallResult r = Put(camera.get(), "Coring", Variant::I4(4));
  EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(r.excep.bstrSource, u"YQuentaACL.YCameraQuenta.1");
  r = Call(camera.get(), "AddSurface", {Variant::I4(0)});
  EXPECT_EQ(r.excep.bstrSource, u"YQuentaACL.YCameraQuenta.1");
  r = Call(camera.get(), "AddDisplay", {Variant::Dispatch(nullptr)});
  EXPECT_EQ(r.excep.scode, E_POINTER);
  EXPECT_TRUE(r.excep.bstrSource.empty());
}

// A get that reads a value outside its enumeration stores it but leaves
// the caller's value as it was; values inside translate as before.
TEST_F(CameraTest, AGetOutsideItsEnumerationStoresTheValueAndLeavesTheCallersAlone) {
  ASSERT_EQ(Call(camera.get(), "Stop").hr, S_OK);  // a channel to read from
  struct Case {
    const char* property;
    std::int32_t id, read;
    std::int32_t expected;  // -99: the caller's value is left alone
  };
  const Case cases[] = {
      {"Standard", 13, 7, -99},         {"Standard", 13, 4, 4},
      {"ColorFormat", 146, 1, -99},     {"ColorFormat", 146, 3, -99},
      {"ColorFormat", 146, 0, 1},       {"ColorFormat", 146, 2, 0},
      {"FieldMode", 18, 0, -99},        {"GrabSync", 151, -1, -99},
      {"ColorTrap", 138, 3, -99},       {"ColorTrap", 138, 2, 1},
      {"ColorTrap", 138, 0, 0},         {"Coring", 140, 4, -99},
      {"GammaCorrection", 170, 2, -99}, {"TriggerMask", 159, 6, -99},
      {"TriggerMode", 158, 2, -99},     {"AcquisitionTrigger", 150, 6, -99},
  };
  for (const Case& c : cases) {
    Override(c.id, c.read);
    const CallResult r = Get(camera.get(), c.property);
    EXPECT_EQ(r.hr, S_OK) << c.property << " " << c.read;
    if (c.expected == -99) {
      EXPECT_EQ(r.value.vt, VT_EMPTY) << c.property << " " << c.read;
    } else {
      EXPECT_EQ(r.value.lVal, c.expected) << c.property << " " << c.read;
    }
    Override(-1, 0);
    ASSERT_EQ(Get(camera.get(), c.property).hr, S_OK);  // the driver's own value stored again
  }
  // The value read was stored: putting the driver's own value back differs
  // from it and re-creates the channel.
  Override(159, 6);
  ASSERT_EQ(Get(camera.get(), "TriggerMask").hr, S_OK);
  Override(-1, 0);
  ClearLog();
  ASSERT_EQ(Put(camera.get(), "TriggerMask", Variant::I4(1)).hr, S_OK);
  EXPECT_FALSE(Logged().empty());
  // ImageFlipY stores what it read: True read, True put is no change.
  Override(66, 1);
  EXPECT_EQ(Get(camera.get(), "ImageFlipY").value.boolVal, VARIANT_TRUE);
  Override(-1, 0);
  ClearLog();
  ASSERT_EQ(Put(camera.get(), "ImageFlipY", Variant::Bool(true)).hr, S_OK);
  EXPECT_TRUE(Logged().empty());  // no re-creation
}

TEST_F(CameraTest, PixelGainIsFixedPointWithItsRange) {
  ASSERT_EQ(Put(camera.get(), "PixelGain", Variant::R4(1.5f)).hr, S_OK);
  EXPECT_EQ(Logged().back(), (std::pair<std::int32_t, std::int32_t>{141, 98304}));
  EXPECT_EQ(Get(camera.get(), "lPixelGain").value.lVal, 98304);
  const CallResult r = Put(camera.get(), "PixelGain", Variant::R4(2.5f));
  EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Text(r), "Error: the PixelGain property value must be in the range from 0.000000 to 2.365692.");
  EXPECT_FLOAT_EQ(Get(camera.get(), "PixelGain").value.fltVal, 1.5f);
  EXPECT_EQ(Text(Put(camera.get(), "lPixelVGain", Variant::I4(200000))),
            "Error: the PixelVGain property value must be in the range from 0.000000 to 2.838898.");
  EXPECT_EQ(Text(Put(camera.get(), "Coring", Variant::I4(4))),
            "Error Coring property value: the value is invalid or out of range.");
  EXPECT_EQ(Text(Put(camera.get(), "BoardId", Variant::Str(""))),
            "Error : Cannot set BoardId property value. The BoardId must begin with either '#', '&', '%' or '@'.");
  EXPECT_EQ(Text(Put(camera.get(), "BoardId", Variant::Str("#" + std::string(32, '0')))),
            "Error: BoardId property value is too long.");
  EXPECT_EQ(Get(camera.get(), "BoardId").value.bstrVal, u"#0");
}

TEST_F(CameraTest, AFailedSourceRecreationIsReported) {
  ASSERT_EQ(Call(camera.get(), "Stop").hr, S_OK);
  const CallResult r = Put(camera.get(), "VideoSource", Variant::I4(9));
  EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Text(r), "Cannot create YCameraQuenta with board \"#0\" and source 9.");
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().caption, "YCameraQuenta Control");
  // The previous source is back, on a live channel.
  EXPECT_EQ(Get(camera.get(), "VideoSource").value.lVal, 0);
  EXPECT_NE(object->Channel(), 0u);
}

TEST_F(CameraTest, DriverErrorTexts) {
  struct Case {
    std::int32_t code;
    int form;
    const char* text;
  };
  const Case cases[] = {
      {-8, 2, "Error (-8): the operation was unsuccessful (Grab)."},
      {-6, 1, "Error (-6) setting Grab property value: the Polycap parameter value is invalid or out of range."},
      {-42, 2, "An unknown error occurred (-42:Grab)."},
      {-42, 0, "Error (-42): An unknown error occurred while getting Grab property value."},
  };
  for (const Case& c : cases) {
    try {
      g::Camera::FormatDriverError(c.code, c.form, "Grab");
      ADD_FAILURE();
    } catch (const ComError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

TEST_F(CameraTest, StreamRoundTripAndRefusedStreams) {
  ASSERT_EQ(Put(camera.get(), "lPixelGain", Variant::I4(70000)).hr, S_OK);
  ASSERT_EQ(Put(camera.get(), "ImageFlipY", Variant::Bool(true)).hr, S_OK);
  ASSERT_EQ(Put(camera.get(), "RepeatGrabCount", Variant::I4(5)).hr, S_OK);
  std::vector<std::uint8_t> stream;
  ASSERT_EQ(object->Save(stream), S_OK);
  EXPECT_EQ(stream[0], 0x00);
  EXPECT_EQ(stream[1], 0x03);
  auto other = Camera();
  auto* second = dynamic_cast<g::Camera*>(FromIDispatch(other.get(), &g::kGrabberModuleTag));
  ASSERT_EQ(second->Load(stream), S_OK);
  EXPECT_FALSE(second->Modified());
  EXPECT_EQ(Get(other.get(), "lPixelGain").value.lVal, 70000);
  EXPECT_EQ(Get(other.get(), "ImageFlipY").value.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Get(other.get(), "RepeatGrabCount").value.lVal, 5);
  std::vector<std::uint8_t> again;
  ASSERT_EQ(second->Save(again), S_OK);
  EXPECT_EQ(again, stream);
  // A newer version, a cut stream and an oversized text change nothing.
  auto newer = stream;
  newer[0] = 0x01;
  EXPECT_EQ(second->Load(newer), E_FAIL);
  EXPECT_EQ(second->Load(std::vector<std::uint8_t>(stream.begin(), stream.end() - 1)), E_FAIL);
  auto huge = stream;
  huge[6] = 0xFF;
  huge[7] = 0xFF;
  EXPECT_EQ(second->Load(huge), E_FAIL);
  EXPECT_EQ(Get(other.get(), "lPixelGain").value.lVal, 70000);
}

// Frames: the simulated camera fills the surface, the driver's thread posts
// the record, the client's thread pushes it to the display and fires the
// event.
class Frames : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    ASSERT_EQ(Put(camera.get(), "ColorFormat", Variant::I4(1)).hr, S_OK);
    ASSERT_EQ(Put(camera.get(), "ImageSizeX", Variant::I4(640)).hr, S_OK);
    display = Create("YDisplayACL.YDisplay.1");
    ASSERT_TRUE(display);
    ASSERT_EQ(Call(camera.get(), "AddDisplay", {Variant::Dispatch(display.get())}).hr, S_OK);
    sink = ComPtr<Sink>(new Sink);
    cookie = object->Events().Advise(sink.get());
  }
  void TearDown() override {
    if (object) object->Events().Unadvise(cookie);
    display = nullptr;
    CameraTest::TearDown();
  }
  // The call-back worker of the camera's channel.
  std::shared_ptr<g::CallBackWorker> Worker() const {
    const int i = g::FindChannel(object->Channel());
    return i == g::kChannelEntries ? nullptr : g::ResolveWorker(g::ChannelAt(i).worker);
  }
  // Acquires a frame and waits, without serving this thread's messages,
  // until the driver's thread waits for this client to take it.
  void FrameWaitingForTheClient() {
    auto worker = Worker();
    ASSERT_TRUE(worker);
    ASSERT_GE(device->Channels().AcquireFrame(device->LastApp(), object->Channel() & 0xFFFF, 3), 0);
    for (int i = 0; i < 5000 && worker->Waiting() == 0; ++i) lumarix::sys::Sleep(1);
    ASSERT_EQ(worker->Waiting(), 1);
  }
  ComPtr<IDispatch> display;
  ComPtr<Sink> sink;
  std::uint32_t cookie = 0;
};

class ViewSite : public lumarix::display::IDisplaySite {
 public:
  bool UserMode() override { return true; }
  void Invalidate() override {}
};

TEST_F(Frames, FramesReachTheDisplayInRowOrderOnTheClientThread) {
  ASSERT_EQ(Call(camera.get(), "Grab").hr, S_OK);
  const auto surfaces = object->Surfaces();
  ASSERT_EQ(surfaces.size(), 1u);
  const std::uint32_t channel = object->Channel();
  ASSERT_GE(device->Channels().AcquireFrame(device->LastApp(), channel & 0xFFFF, 3), 0);
  ASSERT_TRUE(PumpUntil([&] { return !sink->events.empty(); }));
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0].first, 1);  // SurfaceAvailable
  EXPECT_EQ(static_cast<std::uint32_t>(sink->events[0].second[0]), surfaces[0].handle);
  EXPECT_EQ(sink->threads[0], lumarix::sys::GetCurrentThreadId());

  void* p = nullptr;
  ASSERT_EQ(display->QueryInterface(kDisplayView, &p), S_OK);
  auto view = ComPtr<lumarix::display::IDisplayView>::Adopt(static_cast<lumarix::display::IDisplayView*>(p));
  ViewSite site;
  view->SetSite(&site);
  HDC dc = lumarix::platform::CreateRasterDC(640, surfaces[0].height);
  view->Draw(dc, RECT{0, 0, 640, surfaces[0].height});
  // Bytes 4 and 5 of each row carry the video line: rows in order.
  for (int y = 0; y < surfaces[0].height; ++y) {
    const COLORREF lo = ::GetPixel(dc, 4, y), hi = ::GetPixel(dc, 5, y);
    ASSERT_EQ((lo & 0xFF) | (hi & 0xFF) << 8, static_cast<unsigned>(y)) << y;
  }
  ::DeleteDC(dc);
  view->SetSite(nullptr);
}

TEST_F(Frames, ADisplayKeepsTheSurfaceItShowsAfterTheChannelGoes) {
  ASSERT_EQ(Call(camera.get(), "Grab").hr, S_OK);
  const auto surfaces = object->Surfaces();
  std::weak_ptr<g::SurfaceMemory> memory = object->SurfaceMemoryOf(surfaces[0].handle);
  ASSERT_GE(device->Channels().AcquireFrame(device->LastApp(), object->Channel() & 0xFFFF, 3), 0);
  ASSERT_TRUE(PumpUntil([&] { return !sink->events.empty(); }));
  // A creation-time setting deletes the channel and its surfaces.
  ASSERT_EQ(Put(camera.get(), "ImageFlipY", Variant::Bool(true)).hr, S_OK);
  EXPECT_TRUE(object->Surfaces().empty());
  EXPECT_FALSE(memory.expired());  // the display still holds the pixels it shows
}

TEST_F(Frames, NoVideoSignalGivesOneErrorEvent) {
  ASSERT_EQ(Call(camera.get(), "Grab").hr, S_OK);
  const auto surfaces = object->Surfaces();
  ASSERT_TRUE(device->Raise(device->LastApp(), 3, object->Channel() & 0xFFFF, surfaces[0].handle & 0xFFFF, 0x4000));
  ASSERT_TRUE(PumpUntil([&] { return !sink->events.empty(); }));
  PumpUntil([] { return false; }, 100);  // nothing else arrives
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0].first, 2);      // Error
  EXPECT_EQ(sink->events[0].second[1], 1);  // yNoSignal
  EXPECT_EQ(sink->events[0].second[3], 0x4000);
}

}  // namespace

namespace {

TEST_F(Frames, LiveIntoTwoDisplaysLosesNoHandshake) {
  auto second = Create("YDisplayACL.YDisplay.1");
  ASSERT_EQ(Call(camera.get(), "AddDisplay", {Variant::Dispatch(second.get())}).hr, S_OK);
  ASSERT_EQ(Call(camera.get(), "Live").hr, S_OK);
  const std::uint32_t dropped = g::DroppedRecords();
  for (std::size_t frame = 1; frame <= 20; ++frame) {
    ASSERT_GE(device->Channels().AcquireFrame(device->LastApp(), object->Channel() & 0xFFFF, 3), 0);
    ASSERT_TRUE(PumpUntil([&] { return sink->events.size() == frame; })) << frame;
  }
  EXPECT_EQ(g::DroppedRecords(), dropped);
  ASSERT_EQ(Call(camera.get(), "RemoveDisplay", {Variant::Dispatch(second.get())}).hr, S_OK);
  EXPECT_EQ(Text(Call(camera.get(), "RemoveDisplay", {Variant::Dispatch(second.get())})),
            "Could not perform RemoveDisplay operation. Check if DisplayName was ever registered by a call to the "
            "AddDisplay method.");
}

// Re-creating the channel while the driver's thread waits for this client
// to take a frame lets that thread go: the delete waits for the driver
// alone, so no record is dropped for want of a client (the old wait held
// the caller for the whole hand-over time-out and dropped the frame).
// Also when the re-creation runs inside a frame's own delivery.
TEST_F(Frames, ReCreatingTheChannelDuringAGrabWaitsForNoFrame) {
  ASSERT_EQ(Call(camera.get(), "Live").hr, S_OK);
  const std::uint32_t dropped = g::DroppedRecords();
  for (int i = 0; i < 8; ++i) {
    FrameWaitingForTheClient();
    ASSERT_EQ(Put(camera.get(), "ColorFormat", Variant::I4(i % 2 == 0 ? 0 : 1)).hr, S_OK);
    EXPECT_EQ(Worker()->Waiting(), 0);
    ASSERT_EQ(Call(camera.get(), "Live").hr, S_OK);
    PumpUntil([] { return false; }, 5);  // the record left behind is delivered (its surface has gone)
  }
  EXPECT_EQ(g::DroppedRecords(), dropped);
  // From inside the delivery of a frame.
  bool changed = false;
  sink->onEvent = [&] {
    if (changed) return;
    changed = true;
    EXPECT_EQ(Put(camera.get(), "ColorFormat", Variant::I4(0)).hr, S_OK);  // Y8 to RGB24
  };
  ASSERT_GE(device->Channels().AcquireFrame(device->LastApp(), object->Channel() & 0xFFFF, 3), 0);
  ASSERT_TRUE(PumpUntil([&] { return changed; }));
  EXPECT_EQ(g::DroppedRecords(), dropped);
  EXPECT_NE(object->Channel(), 0u);
}

// The client releases the camera from inside a frame's delivery: from the
// display's repaint request or from its event handler. The release
// completes once the delivery is over, without waiting for the worker that
// is waiting for it.
class ReleasingSite : public lumarix::display::IDisplaySite {
 public:
  bool UserMode() override { return true; }
  void Invalidate() override {
    if (release) release();
  }
  std::function<void()> release;
};

TEST_F(Frames, ReleasingTheCameraFromInsideADeliveryCompletes) {
  for (bool fromRepaint : {true, false}) {
    if (!camera) {
      camera = Camera();
      object = dynamic_cast<g::Camera*>(FromIDispatch(camera.get(), &g::kGrabberModuleTag));
      ASSERT_EQ(Put(camera.get(), "ColorFormat", Variant::I4(1)).hr, S_OK);
      ASSERT_EQ(Call(camera.get(), "AddDisplay", {Variant::Dispatch(display.get())}).hr, S_OK);
      cookie = object->Events().Advise(sink.get());
    }
    void* p = nullptr;
    ASSERT_EQ(display->QueryInterface(kDisplayView, &p), S_OK);
    auto view = ComPtr<lumarix::display::IDisplayView>::Adopt(static_cast<lumarix::display::IDisplayView*>(p));
    ReleasingSite site;
    auto release = [&] {
      camera = nullptr;
      object = nullptr;
    };
    if (fromRepaint) site.release = release;
    else sink->onEvent = release;
    view->SetSite(&site);
    ASSERT_EQ(Call(camera.get(), "Grab").hr, S_OK);
    ASSERT_GE(device->Channels().AcquireFrame(device->LastApp(), object->Channel() & 0xFFFF, 3), 0);
    ASSERT_TRUE(PumpUntil([&] { return !camera && g::LiveCameras() == 0; }, 20000)) << fromRepaint;
    view->SetSite(nullptr);
    sink->onEvent = nullptr;
    // Another camera works as before.
    auto next = Camera();
    ASSERT_EQ(Call(next.get(), "Stop").hr, S_OK) << fromRepaint;
  }
}

// A record for a surface whose rows no longer fit its buffer in the
// current format (made in Y8, the format then RGB24) reaches no display.
TEST_F(Frames, ASurfaceThatNoLongerFitsItsFormatIsNotShown) {
  Variant handle;
  ASSERT_EQ(Call(camera.get(), "CreateNewSurface",
                 {Variant::I4(0), Variant::I4(64), Variant::I4(48), Variant::I4(64), Variant::Ref(&handle)})
                .hr,
            S_OK);
  ASSERT_EQ(Put(camera.get(), "ColorFormat", Variant::I4(0)).hr, S_OK);  // RGB24; the surface was never added
  ASSERT_EQ(object->Surfaces().size(), 1u);
  ASSERT_EQ(Call(camera.get(), "Stop").hr, S_OK);
  ASSERT_TRUE(device->Raise(device->LastApp(), 3, object->Channel() & 0xFFFF,
                            static_cast<std::uint32_t>(handle.lVal) & 0xFFFF, 0));
  ASSERT_TRUE(PumpUntil([&] { return !sink->events.empty(); }));
  EXPECT_EQ(sink->events[0].first, 1);  // the event still fires
  void* p = nullptr;
  ASSERT_EQ(display->QueryInterface(kDisplayView, &p), S_OK);
  auto view = ComPtr<lumarix::display::IDisplayView>::Adopt(static_cast<lumarix::display::IDisplayView*>(p));
  ViewSite site;
  view->SetSite(&site);
  HDC dc = lumarix::platform::CreateRasterDC(64, 48);
  view->Draw(dc, RECT{0, 0, 64, 48});
  EXPECT_EQ(::GetPixel(dc, 0, 0), RGB(255, 255, 255));  // still the colour bars: no frame
  ::DeleteDC(dc);
  view->SetSite(nullptr);
}

#ifdef LUMARIX_MODULE
// The camera binds image controls of the automation module: a grab lands
// in a YBW8Image (Y8) and a YC24Image (RGB24) control, row by row.
TEST_F(CameraTest, AGrabLandsInImageControls) {
  static void* module = ::dlopen(LUMARIX_MODULE, RTLD_NOW | RTLD_LOCAL);  // stays loaded
  ASSERT_NE(module, nullptr) << ::dlerror();
  ASSERT_EQ(reinterpret_cast<HRESULT (*)()>(::dlsym(module, "DllRegisterServer"))(), S_OK);
  ComPtr<Sink> sink(new Sink);
  const std::uint32_t cookie = object->Events().Advise(sink.get());
  struct Case {
    const char* progId;
    std::int32_t colorFormat;  // enumColorFormat
    int bytes;                 // per pixel
    const char* refusal;       // the text in the other format
  };
  const Case cases[] = {
      {"ORVAX.YBW8ImageCtrl.1", 1, 1, "Error: incompatible color format. An YBW8Image cannot hold a RGB24 image."},
      {"ORVAX.YC24ImageCtrl.1", 0, 3, "Error: incompatible color format. An YC24Image cannot hold a Y8 image."},
  };
  for (const Case& c : cases) {
    auto image = Create(c.progId);
    ASSERT_TRUE(image) << c.progId;
    // In the other format the image is refused, with handle 0.
    ASSERT_EQ(Put(camera.get(), "ColorFormat", Variant::I4(1 - c.colorFormat)).hr, S_OK);
    Variant handle = Variant::I4(7);
    CallResult r = Call(camera.get(), "CreateLumarixSurface", {Variant::Dispatch(image.get()), Variant::Ref(&handle)});
    EXPECT_EQ(Text(r), c.refusal);
    EXPECT_EQ(handle.lVal, 0);

    ASSERT_EQ(Put(camera.get(), "ColorFormat", Variant::I4(c.colorFormat)).hr, S_OK);
    const std::int32_t width = Get(camera.get(), "ImageSizeX").value.lVal;
    const std::int32_t height = Get(camera.get(), "ImageSizeY").value.lVal;
    ASSERT_EQ(Call(image.get(), "SetSize", {Variant::I4(width), Variant::I4(height)}).hr, S_OK);
    r = Call(camera.get(), "CreateLumarixSurface", {Variant::Dispatch(image.get()), Variant::Ref(&handle)});
    ASSERT_EQ(r.hr, S_OK) << c.progId << " " << Text(r);
    ASSERT_NE(handle.lVal, 0);
    ASSERT_EQ(Call(camera.get(), "AddSurface", {handle}).hr, S_OK);
    ASSERT_EQ(Call(camera.get(), "Grab").hr, S_OK);
    sink->events.clear();
    ASSERT_GE(device->Channels().AcquireFrame(device->LastApp(), object->Channel() & 0xFFFF, 3), 0);
    ASSERT_TRUE(PumpUntil([&] { return !sink->events.empty(); })) << c.progId;
    EXPECT_EQ(static_cast<std::uint32_t>(sink->events[0].second[0]), static_cast<std::uint32_t>(handle.lVal));
    // Byte k >= 6 of row y is 3y + k; bytes 4 and 5 carry the row number.
    auto byteOfRow = [](int y, int k) { return static_cast<short>(static_cast<std::uint8_t>(3 * y + k)); };
    for (int y = 0; y < height; y += 7) {
      if (c.bytes == 1) {
        Variant lo, hi, v;
        ASSERT_EQ(Call(image.get(), "GetPixel", {Variant::I4(4), Variant::I4(y), Variant::Ref(&lo)}).hr, S_OK);
        Call(image.get(), "GetPixel", {Variant::I4(5), Variant::I4(y), Variant::Ref(&hi)});
        ASSERT_EQ(lo.iVal | hi.iVal << 8, y);
        for (int x : {6, 100, width - 1}) {
          Call(image.get(), "GetPixel", {Variant::I4(x), Variant::I4(y), Variant::Ref(&v)});
          ASSERT_EQ(v.iVal, byteOfRow(y, x)) << x << "," << y;
        }
      } else {
        Variant red, green, blue;
        ASSERT_EQ(Call(image.get(), "GetPixel",
                       {Variant::I4(1), Variant::I4(y), Variant::Ref(&red), Variant::Ref(&green), Variant::Ref(&blue)})
                      .hr,
                  S_OK);
        ASSERT_EQ(green.iVal | red.iVal << 8, y);  // bytes 4 and 5 are pixel 1's green and red
        for (int x : {2, 100, width - 1}) {
          Call(image.get(), "GetPixel",
               {Variant::I4(x), Variant::I4(y), Variant::Ref(&red), Variant::Ref(&green), Variant::Ref(&blue)});
          ASSERT_EQ(blue.iVal, byteOfRow(y, 3 * x)) << x << "," << y;
          ASSERT_EQ(green.iVal, byteOfRow(y, 3 * x + 1)) << x << "," << y;
          ASSERT_EQ(red.iVal, byteOfRow(y, 3 * x + 2)) << x << "," << y;
        }
      }
    }
  }
  object->Events().Unadvise(cookie);
}
#endif

TEST_F(CameraTest, AFullChannelTableRefusesTheChannel) {
  for (int i = 0; i < g::kChannelEntries; ++i) g::ChannelAt(i).channel = 0x10000u + static_cast<std::uint32_t>(i);
  const CallResult r = Call(camera.get(), "Stop");
  EXPECT_EQ(Text(r), "Operation failed. Could not create Polycap Channel because of insufficient resources.");
  EXPECT_EQ(object->Channel(), 0u);
  g::ClearChannelTable();
}

}  // namespace
