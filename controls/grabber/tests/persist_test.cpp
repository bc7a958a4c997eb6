// What the grabber controls give their container besides their members:
// the property bag, the storage and the stream through the persistence
// interfaces, the camera's property categories, and the design-time
// picture with the natural extent.
#include "GrabberFixture.h"
#include "Gdi.h"
#include "Persist.h"

namespace {

using namespace grabber_test;
namespace g = lumarix::grabber;

// QueryInterface returns a reference that is already counted, so Adopt takes it over without
// adding one. Any result but S_OK gives null, which tests also use to show that an interface is
// not offered. T must be the type that iid names, since the cast from void* checks nothing.
template <class T>
ComPtr<T> Query(IUnknown* object, const IID& iid) {
  void* p = nullptr;
  if (object->QueryInterface(iid, &p) != S_OK) return nullptr;
  return ComPtr<T>::Adopt(static_cast<T*>(p));
}

// Change and ExpectChanged belong together: each value set in one is read in the other, so a
// setting added to one needs its twin. The values differ from the defaults, such as 65536 for the
// gain and "#0" for the board, so a load that did nothing is noticed.
class CameraPersistTest : public CameraTest {
 protected:
  // A few settings away from their defaults.
  void Change() {
    ASSERT_EQ(Put(camera.get(), "lPixelGain", Variant::I4(70000)).hr, S_OK);
    ASSERT_EQ(Put(camera.get(), "ImageFlipY", Variant::Bool(true)).hr, S_OK);
    ASSERT_EQ(Put(camera.get(), "RepeatGrabCount", Variant::I4(5)).hr, S_OK);
    ASSERT_EQ(Put(camera.get(), "BoardId", Variant::Str("#1")).hr, S_OK);
  }
  void ExpectChanged(IDispatch* d) {
    EXPECT_EQ(Get(d, "lPixelGain").value.lVal, 70000);
    EXPECT_EQ(Get(d, "ImageFlipY").value.boolVal, VARIANT_TRUE);
    EXPECT_EQ(Get(d, "RepeatGrabCount").value.lVal, 5);
    EXPECT_EQ(ToNarrow(Get(d, "BoardId").value.bstrVal), "#1");
  }
};

TEST_F(CameraPersistTest, PropertyBagRoundTripWithTheSavedNames) {
  Change();
  auto persist = Query<IPersistPropertyBag>(camera.get(), IID_IPersistPropertyBag);
  ASSERT_TRUE(persist);
  PropertyBag bag;
  ASSERT_EQ(persist->Save(&bag, true, true), S_OK);
  ASSERT_EQ(bag.Values().size(), 28u);
  EXPECT_EQ(bag.Values()[0].first, "BoardId");
  // The gain set as lPixelGain is saved under another name, and the bag must carry that one.
  EXPECT_EQ(bag.Values()[4].first, "PixelGainAsLong");
  EXPECT_EQ(bag.Values()[27].first, "RepeatGrabCount");
  EXPECT_EQ(bag.Values()[15].second.vt, VT_BOOL);  // ImageFlipY
  EXPECT_EQ(bag.Values()[4].second.lVal, 70000);

  auto other = Camera();
  auto otherBag = Query<IPersistPropertyBag>(other.get(), IID_IPersistPropertyBag);
  ASSERT_EQ(otherBag->Load(&bag), S_OK);
  ExpectChanged(other.get());
  // Modified is not reached through IDispatch, so the C++ object behind it is fetched. A load must
  // leave it unmodified although its settings changed.
  auto* second = dynamic_cast<g::Camera*>(FromIDispatch(other.get(), &g::kGrabberModuleTag));
  EXPECT_FALSE(second->Modified());
}

TEST_F(CameraPersistTest, BagValuesTakeTheTypeOfTheProperty) {
  // A text bag (as a form file gives) converts; a missing name is skipped.
  PropertyBag bag;
  // Text is converted to the property's own type: "98304" becomes the long 98304, and "-1" becomes
  // VARIANT_TRUE, whose value is -1.
  bag.Write("PixelGainAsLong", Variant::Str("98304"));
  bag.Write("ImageFlipY", Variant::Str("-1"));
  auto persist = Query<IPersistPropertyBag>(camera.get(), IID_IPersistPropertyBag);
  ASSERT_EQ(persist->Load(&bag), S_OK);
  EXPECT_EQ(Get(camera.get(), "lPixelGain").value.lVal, 98304);
  EXPECT_EQ(Get(camera.get(), "ImageFlipY").value.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Get(camera.get(), "RepeatGrabCount").value.lVal, -1);
}

TEST_F(CameraPersistTest, ADamagedBagLeavesTheCameraAsItWas) {
  Change();
  struct Case {
    const char* why;
    const char* name;
    Variant value;
  };
  const Case cases[] = {
      {"not a number", "VideoSource", Variant::Str("zero")},
      {"a value the property refuses", "PixelVGainAsLong", Variant::I4(200000)},
      {"a board name too long", "BoardId", Variant::Str("#123456789012345678901234567890123")},
      {"a board name the property refuses", "BoardId", Variant::Str("X0")},
  };
  auto persist = Query<IPersistPropertyBag>(camera.get(), IID_IPersistPropertyBag);
  // One camera serves all the cases, so each case also depends on the one before having restored
  // the settings.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PropertyBag bag;
    // Values ahead of the bad one in saved order are put back too.
    bag.Write("BoardId", Variant::Str("#0"));
    bag.Write("lPixelGain", Variant::I4(1));
    bag.Write("PixelGainAsLong", Variant::I4(65536));
    bag.Write("RepeatGrabCount", Variant::I4(9));
    bag.Write(c.name, c.value);
    // Without the restore the camera could be left with the bag's 65536, 9 and "#0" in place of
    // 70000, 5 and "#1".
    EXPECT_EQ(persist->Load(&bag), E_FAIL);
    ExpectChanged(camera.get());
  }
}

TEST_F(CameraPersistTest, StorageKeepsTheStreamFormInContents) {
  Change();
  auto storage = Query<IPersistStorage>(camera.get(), IID_IPersistStorage);
  ASSERT_TRUE(storage);
  Storage store;
  ASSERT_EQ(storage->Save(&store, true), S_OK);
  // Looked up here in lower case and below as "Contents": the stream's name is matched without
  // regard to case.
  ASSERT_NE(store.Open("contents"), nullptr);
  std::vector<std::uint8_t> stream;
  ASSERT_EQ(object->Save(stream), S_OK);
  EXPECT_EQ(store.Open("Contents")->Bytes(), stream);

  auto other = Camera();
  auto otherStorage = Query<IPersistStorage>(other.get(), IID_IPersistStorage);
  ASSERT_EQ(otherStorage->Load(&store), S_OK);
  ExpectChanged(other.get());

  // No "Contents", a newer version or a cut stream: refused, nothing changed.
  Storage empty;
  // The camera already holds the changed settings, so the check after the three refusals would
  // notice a reset to defaults as well as a partial load.
  EXPECT_EQ(otherStorage->Load(&empty), E_FAIL);
  Storage newer;
  auto bytes = stream;
  // Byte 1 is the second byte of the version that opens the stream, stored low byte first, so 0x04
  // makes it 0x04xx. The change is made in a copy, as the cut case still needs the good bytes.
  bytes[1] = 0x04;
  newer.Create("Contents")->Write(bytes.data(), bytes.size());
  EXPECT_EQ(otherStorage->Load(&newer), E_FAIL);
  Storage cut;
  cut.Create("Contents")->Write(stream.data(), stream.size() / 2);
  EXPECT_EQ(otherStorage->Load(&cut), E_FAIL);
  ExpectChanged(other.get());
}

TEST_F(CameraPersistTest, AStreamLoadReadsOnlyTheSettings) {
  Change();
  auto persist = Query<IPersistStreamInit>(camera.get(), IID_IPersistStreamInit);
  ASSERT_TRUE(persist);
  Stream stream;
  ASSERT_EQ(persist->Save(&stream, true), S_OK);
  EXPECT_EQ(persist->IsDirty(), S_FALSE);
  const std::size_t size = stream.Bytes().size();
  // Stands for data of the container that follows the settings. The load must stop at size and not
  // at size + 4, or the container would read on from the wrong place.
  const std::uint32_t trailer = 0xCAFEF00D;
  stream.Write(&trailer, 4);
  stream.Seek(0);
  auto other = Camera();
  auto otherPersist = Query<IPersistStreamInit>(other.get(), IID_IPersistStreamInit);
  ASSERT_EQ(otherPersist->Load(&stream), S_OK);
  EXPECT_EQ(stream.Position(), size);
  ExpectChanged(other.get());
  // A refused load leaves the position where it was.
  Stream bad(std::vector<std::uint8_t>{0x00, 0x04, 0x00, 0x00});
  EXPECT_EQ(otherPersist->Load(&bad), E_FAIL);
  EXPECT_EQ(bad.Position(), 0u);
  // The camera holds 70000 and "#1" by now, so the defaults read next can only come from InitNew.
  ASSERT_EQ(otherPersist->InitNew(), S_OK);
  EXPECT_EQ(Get(other.get(), "lPixelGain").value.lVal, 65536);
  EXPECT_EQ(ToNarrow(Get(other.get(), "BoardId").value.bstrVal), "#0");
}

TEST_F(CameraPersistTest, PropertyCategories) {
  auto cat = Query<ICategorizeProperties>(camera.get(), IID_ICategorizeProperties);
  ASSERT_TRUE(cat);
  // Each pair is a DISPID and its category, two for each category from 3 to 7; 16 maps to 3, for
  // instance, which is named "Channel" below.
  const std::pair<DISPID, std::int32_t> cases[] = {{16, 3}, {20, 3}, {14, 4}, {45, 4}, {12, 5},
                                                   {47, 5}, {15, 6}, {38, 6}, {36, 7}, {40, 7}};
  for (auto [id, want] : cases) {
    std::int32_t c = 0;
    EXPECT_EQ(cat->MapPropertyToCategory(id, &c), S_OK) << id;
    EXPECT_EQ(c, want) << id;
  }
  std::int32_t c = 0;
  EXPECT_EQ(cat->MapPropertyToCategory(22, &c), E_FAIL);  // the hidden long views have none
  EXPECT_EQ(cat->MapPropertyToCategory(1, &c), E_FAIL);
  EXPECT_EQ(cat->MapPropertyToCategory(16, nullptr), E_POINTER);
  const char* names[] = {"YCamera", "YCameraQuenta", "Channel", "Acquisition", "Pixel", "Image", "Filters"};
  // Categories count from 1 while the array counts from 0. The calls after the loop try 0 and 8,
  // the numbers just outside the range.
  for (int i = 1; i <= 7; ++i) {
    Bstr name;
    EXPECT_EQ(cat->GetCategoryName(i, 0x409, &name), S_OK);
    EXPECT_EQ(ToNarrow(name), names[i - 1]);
  }
  Bstr name;
  EXPECT_EQ(cat->GetCategoryName(0, 0x409, &name), E_FAIL);
  EXPECT_EQ(cat->GetCategoryName(8, 0x409, &name), E_FAIL);
}

TEST_F(GrabberTest, DesignTimePictureAndNaturalExtent) {
  auto camera = Camera();
  auto config = Create("YQuentaACL.YConfigQuenta.1");
  ASSERT_TRUE(camera && config);
  auto cameraView = Query<g::IDesignView>(camera.get(), g::kDesignViewId);
  auto configView = Query<g::IDesignView>(config.get(), g::kDesignViewId);
  ASSERT_TRUE(cameraView && configView);
  // 32 pixels at 96 per inch: 846.67 hundredths of a millimetre.
  int cx = 0, cy = 0;
  cameraView->NaturalExtent(&cx, &cy);
  EXPECT_EQ(cx, 847);
  EXPECT_EQ(cy, 847);
  HDC a = lumarix::platform::CreateRasterDC(64, 64), b = lumarix::platform::CreateRasterDC(64, 64);
  // Unscaled at the rectangle's top-left corner; nothing beyond 32 pixels.
  cameraView->Draw(a, RECT{10, 5, 60, 60});
  configView->Draw(b, RECT{10, 5, 60, 60});
  // Points are in the device context, so the picture's own point is found by taking off (10, 5):
  // (25, 22) is (15, 17) in the picture, and (45, 20) is 35 across, past its 32 pixels though
  // still inside the rectangle.
  EXPECT_EQ(::GetPixel(a, 10, 5), RGB(192, 192, 192));
  EXPECT_EQ(::GetPixel(a, 25, 22), RGB(0, 0, 160));   // the lens
  EXPECT_EQ(::GetPixel(a, 45, 20), RGB(0, 0, 0));     // outside the picture
  EXPECT_EQ(::GetPixel(b, 14, 14), RGB(0, 110, 40));  // the board
  EXPECT_NE(::GetPixel(a, 20, 20), ::GetPixel(b, 20, 20));
  ::DeleteDC(a);
  ::DeleteDC(b);
}

TEST_F(GrabberTest, ConfigurationStreamIsTheVersionAlone) {
  auto config = Create("YQuentaACL.YConfigQuenta.1");
  auto persist = Query<IPersistStreamInit>(config.get(), IID_IPersistStreamInit);
  auto storage = Query<IPersistStorage>(config.get(), IID_IPersistStorage);
  ASSERT_TRUE(persist && storage);
  // A null result is the expected answer: the configuration control offers the stream and the
  // storage but neither of these.
  EXPECT_FALSE(Query<IPersistPropertyBag>(config.get(), IID_IPersistPropertyBag));
  EXPECT_FALSE(Query<ICategorizeProperties>(config.get(), IID_ICategorizeProperties));
  Stream s;
  ASSERT_EQ(persist->Save(&s, true), S_OK);
  // Four bytes, low byte first: version 0x0300 and nothing after it.
  EXPECT_EQ(s.Bytes(), (std::vector<std::uint8_t>{0x00, 0x03, 0x00, 0x00}));
  s.Seek(0);
  EXPECT_EQ(persist->Load(&s), S_OK);
  Storage store;
  ASSERT_EQ(storage->Save(&store, true), S_OK);
  EXPECT_EQ(storage->Load(&store), S_OK);
  // One version is newer by the smallest step, 0x0301, and the other stream ends after two of the
  // four bytes.
  Stream newer(std::vector<std::uint8_t>{0x01, 0x03, 0x00, 0x00}), cut(std::vector<std::uint8_t>{0x00, 0x03});
  EXPECT_EQ(persist->Load(&newer), E_FAIL);
  EXPECT_EQ(persist->Load(&cut), E_FAIL);
  Storage empty;
  EXPECT_EQ(storage->Load(&empty), E_FAIL);
}

}  // namespace
