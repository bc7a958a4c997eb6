// The camera: channel creation with its settings, surfaces, image controls
// bound by buffer handle, properties, persistence, and frames reaching
// displays and events in the client's thread.
#include "GrabberFixture.h"
#include "Gdi.h"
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
    map_.Prop("ImageWidth", 1, "long", [=](Args&) { return Variant::I4(w); }, nullptr);
    map_.Prop("ImageHeight", 2, "long", [=](Args&) { return Variant::I4(h); }, nullptr);
    map_.Prop("RowPitch", 3, "long", [=](Args&) { return Variant::I4(pitch); }, nullptr);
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
  const std::vector<std::int32_t> ids = {163, 149, 150, 151, 153, 154, 155, 157, 158, 159, 160, 13, 14, 15, 18, 146,
                                         138, 141, 142, 143, 144, 145, 170, 140, 66, 61, 64, 59, 62, 60, 63, 139,
                                         163, 157, 163};
  ASSERT_EQ(log.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(log[i].first, ids[i]) << i;
  EXPECT_EQ(log[15].second, 2);      // RGB24
  EXPECT_EQ(log[17].second, 65536);  // pixel gain 1.0
  EXPECT_EQ(log[7].second, -1);      // repeat count at creation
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
  ComPtr<FakeImage> deep(new FakeImage(kBW16Image, 64, 48, 128));
  r = Call(camera.get(), "CreateLumarixSurface", {Variant::Dispatch(deep.get()), Variant::Ref(&handle)});
  EXPECT_EQ(Text(r), "YBW16Image are not supported by YCamera.");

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
  r = Call(camera.get(), "CreateNewSurface", {Variant::I4(static_cast<std::int32_t>(buffer)), Variant::I4(8),
                                              Variant::I4(8), Variant::I4(8), Variant::Ref(&handle)});
  EXPECT_EQ(Text(r).rfind("Could not create a new surface surface. The requested Width", 0), 0u) << Text(r);
  r = Call(camera.get(), "CreateNewSurface", {Variant::I4(static_cast<std::int32_t>(buffer)), Variant::I4(8),
                                              Variant::I4(7), Variant::I4(8), Variant::Ref(&handle)});
  EXPECT_EQ(r.hr, S_OK) << Text(r);
  EXPECT_NE(handle.lVal, 0);
  ReleaseHandle(buffer, HandleTag::Buffer);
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
    object->Events().Unadvise(cookie);
    display = nullptr;
    CameraTest::TearDown();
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

TEST_F(CameraTest, AFullChannelTableRefusesTheChannel) {
  for (int i = 0; i < g::kChannelEntries; ++i) g::ChannelAt(i).channel = 0x10000u + static_cast<std::uint32_t>(i);
  const CallResult r = Call(camera.get(), "Stop");
  EXPECT_EQ(Text(r), "Operation failed. Could not create Polycap Channel because of insufficient resources.");
  EXPECT_EQ(object->Channel(), 0u);
  g::ClearChannelTable();
}

}  // namespace
