// The display control: colour bars, frames at natural size with black
// bands, stretched frames, caller palettes, unknown formats, persistence
// and registration.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Persist.h"
#include "Settings.h"
#include "TempFiles.h"
#include "TypeLibCheck.h"
#include "YDisplayACLTypeLib.h"
#include "YDisplay.h"

namespace {

using namespace lumarix::com;
using namespace lumarix::display;
using lumarix::settings::Hive;

// A container in miniature: user mode can be switched, and Invalidate only counts, so nothing is
// drawn until a test calls Paint.
class Site : public IDisplaySite {
 public:
  bool UserMode() override { return userMode; }
  void Invalidate() override { ++invalidations; }
  bool userMode = true;
  int invalidations = 0;
};

// Registers the control in temporary store files and creates it by its program identifier, so each
// test also passes through registration, the class factory and QueryInterface. The control is used
// through its interfaces only, as a host would use it.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before registration, which would otherwise write to whichever store is current.
    lumarix::settings::SetStoreFiles(user_.path, machine_.path);
    ASSERT_EQ(DllRegisterServer(), S_OK);
    IDispatch* d = nullptr;
    ASSERT_EQ(CoCreateInstanceByProgID("YDisplayACL.YDisplay.1", &d), S_OK);
    // Adopt takes over the reference that creation returned instead of adding a second one.
    disp = ComPtr<IDispatch>::Adopt(d);
    void* p = nullptr;
    ASSERT_EQ(disp->QueryInterface(kDisplayCallBackId, &p), S_OK);
    callBack = ComPtr<IYDisplayCallBack>::Adopt(static_cast<IYDisplayCallBack*>(p));
    ASSERT_EQ(disp->QueryInterface(kDisplayViewId, &p), S_OK);
    view = ComPtr<IDisplayView>::Adopt(static_cast<IDisplayView*>(p));
    view->SetSite(&site);
    dc = lumarix::platform::CreateRasterDC(800, 600);
  }
  void TearDown() override {
    ::DeleteDC(dc);
    // The display keeps the site as a plain pointer, so it is detached while both still exist.
    view->SetSite(nullptr);
    lumarix::settings::SetStoreFiles("", "");
  }
  void Paint(int cx = 800, int cy = 600) { view->Draw(dc, RECT{0, 0, cx, cy}); }
  COLORREF At(int x, int y) { return ::GetPixel(dc, x, y); }

  Site site;
  ComPtr<IDispatch> disp;
  ComPtr<IYDisplayCallBack> callBack;
  ComPtr<IDisplayView> view;
  HDC dc = nullptr;

 private:
  testsupport::TempFile user_{".user"}, machine_{".machine"};
};

// A Y8 frame whose pixel (x, y) is (x + 2y) & 255, rows padded to 4.
std::vector<std::uint8_t> GreyFrame(int w, int h) {
  // The same padding as FrameRowBytes for grey: 63 pixels take 64 bytes, and the spare byte stays
  // zero.
  const int pitch = (w + 3) & ~3;
  std::vector<std::uint8_t> f(static_cast<std::size_t>(pitch) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f[static_cast<std::size_t>(y) * pitch + x] = static_cast<std::uint8_t>(x + 2 * y);
  return f;
}

// Samples the first and last column of each bar in the top and bottom rows, so an edge that is off
// by one pixel shows up as the neighbour's colour.
void ExpectBars(HDC dc, int width, int height) {
  const COLORREF bars[8] = {RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 255, 255), RGB(0, 255, 0),
                            RGB(255, 0, 255),   RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 0, 0)};
  for (int k = 0; k < 8; ++k) {
    const int left = k * width / 8, right = k == 7 ? width : (k + 1) * width / 8;
    for (int x : {left, right - 1})
      for (int y : {0, height - 1}) EXPECT_EQ(::GetPixel(dc, x, y), bars[k]) << k << " " << x;
  }
}

TEST_F(DisplayTest, ColourBarsWithoutAFrameAndAlwaysInDesignMode) {
  // 797 / 8 leaves a remainder, so bar widths vary between 99 and 100 and the last bar has to
  // reach the edge.
  Paint(797, 600);  // a width that does not divide by 8
  ExpectBars(dc, 797, 600);
  const auto frame = GreyFrame(64, 48);
  // The update is still accepted in design mode; only the drawing ignores the frame.
  site.userMode = false;
  EXPECT_EQ(callBack->UpdateImage(static_cast<std::int32_t>(frame.size()), frame.data(), kDisplayY8, 64, 48), S_OK);
  Paint();
  ExpectBars(dc, 800, 600);
}

TEST_F(DisplayTest, NaturalSizeFrameWithBlackBandsRightAndBelow) {
  const auto frame = GreyFrame(640, 480);
  // Compared with a starting count, so invalidations made before the update do not matter.
  const int before = site.invalidations;
  EXPECT_EQ(callBack->UpdateImage(static_cast<std::int32_t>(frame.size()), frame.data(), kDisplayY8, 640, 480), S_OK);
  EXPECT_EQ(site.invalidations, before + 1);
  Paint();
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {639, 0}, {5, 7}, {639, 479}, {0, 479}}) {
    // Wraps at 256 like the frame itself: at (639, 479) the sum 1597 becomes 61.
    const unsigned v = static_cast<std::uint8_t>(x + 2 * y);
    EXPECT_EQ(At(x, y), RGB(v, v, v)) << x << "," << y;
  }
  // Column 640 and row 480 are the first ones outside the frame; (799, 599) lies where the two
  // bands overlap.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{640, 0}, {799, 479}, {0, 480}, {799, 599}, {639, 599}})
    EXPECT_EQ(At(x, y), RGB(0, 0, 0)) << x << "," << y;
}

TEST_F(DisplayTest, AutoSizeStretchesToTheRectangle) {
  // A 2 x 2 RGB24 frame (rows padded to 8 bytes) over the whole control.
  const std::vector<std::uint8_t> frame = {0,   0, 255, 0,   255, 0,   0, 0,   // red, green
                                           255, 0, 0,   255, 255, 255, 0, 0};  // blue, white
  ASSERT_EQ(InvokeByName(disp.get(), "AutoSize", DISPATCH_PROPERTYPUT, {Variant::Bool(true)}).hr, S_OK);
  callBack->UpdateImage(static_cast<std::int32_t>(frame.size()), frame.data(), kDisplayRgb24, 2, 2);
  Paint();
  // Pixels are stored blue, green, red, so the bytes 0, 0, 255 come out red. Corners are sampled
  // because stretching may blend colours in between, and at natural size three of them would be
  // black.
  EXPECT_EQ(At(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(At(799, 0), RGB(0, 255, 0));
  EXPECT_EQ(At(0, 599), RGB(0, 0, 255));
  EXPECT_EQ(At(799, 599), RGB(255, 255, 255));
}

TEST_F(DisplayTest, CallerPaletteThenGreyAgain) {
  // Four pixels of index 255, so the one palette entry that is not grey decides their colour.
  std::vector<std::uint8_t> frame(4, 255);
  std::vector<std::int32_t> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = i * 0x010101;
  palette[255] = 0x00FF0000;  // red in the colour-table order
  callBack->UpdateImageEx(4, frame.data(), kDisplayY8, 4, 1, palette.data());
  Paint();
  EXPECT_EQ(At(0, 0), RGB(255, 0, 0));
  // The same pixels without a palette: white shows that the earlier caller's colours are no longer
  // in use.
  callBack->UpdateImage(4, frame.data(), kDisplayY8, 4, 1);
  Paint();
  EXPECT_EQ(At(3, 0), RGB(255, 255, 255));
}

TEST_F(DisplayTest, UnknownFormatDrawsNothingAndANullBufferChangesNothing) {
  Paint();  // bars
  std::vector<std::uint8_t> frame(16, 0);
  // The fit check accepts format 1 without looking at its rows, so the frame is stored and Draw
  // returns before touching the surface. The bars seen next are left from the first paint.
  callBack->UpdateImage(16, frame.data(), 1, 4, 4);
  Paint();
  ExpectBars(dc, 800, 600);
  callBack->UpdateImage(16, frame.data(), kDisplayY8, 4, 4);
  const int before = site.invalidations;
  // The new format and size in this call must be dropped along with the null buffer.
  EXPECT_EQ(callBack->UpdateImage(16, nullptr, kDisplayRgb24, 8, 8), S_OK);
  EXPECT_EQ(site.invalidations, before);
  Paint();
  // The first bar is white, so black here means that a frame was drawn and not the bars.
  EXPECT_EQ(At(0, 0), RGB(0, 0, 0));  // the black frame is still on show
  EXPECT_EQ(At(4, 0), RGB(0, 0, 0));  // with its band
}

// Frames whose buffer is shorter than their declared rows: each is refused
// and the last good frame stays on show. Every buffer is exactly as long as
// its size says, so a read past it is caught by the address sanitizer.
TEST_F(DisplayTest, AFrameShorterThanItsRowsIsRefusedAndTheLastGoodOneStays) {
  const auto good = GreyFrame(64, 48);
  ASSERT_EQ(callBack->UpdateImage(static_cast<std::int32_t>(good.size()), good.data(), kDisplayY8, 64, 48), S_OK);
  // The allocation and the declared size are separate fields because the negative size case needs
  // them to differ.
  struct Case {
    const char* what;
    std::size_t bytes;
    std::int32_t size, format, sizeX, sizeY;
  };
  // Each case fails one step of FrameFits. 63 * 8 = 504 bytes give 504 / 8 = 63, below the padded
  // 64; 767 bytes over 4 colour rows give 191, below 192; a height of 0x7FFFFFFF leaves 0 bytes
  // for each row. The negative ones stop at the first test.
  const Case cases[] = {
      {"16 bytes declared 640 x 480", 16, 16, kDisplayY8, 640, 480},
      {"a grey buffer declared as colour", 64 * 48, 64 * 48, kDisplayRgb24, 64, 48},
      {"unpadded rows", 63 * 8, 63 * 8, kDisplayY8, 63, 8},
      {"one byte short", 64 * 3 * 4 - 1, 64 * 3 * 4 - 1, kDisplayRgb24, 64, 4},
      {"huge width", 64, 64, kDisplayRgb24, 0x7FFFFFFF, 1},
      {"huge height", 64, 64, kDisplayY8, 4, 0x7FFFFFFF},
      {"huge both", 64, 64, kDisplayRgb24, 0x7FFFFFFF, 0x7FFFFFFF},
      {"negative width", 64, 64, kDisplayY8, -4, 4},
      {"negative height", 64, 64, kDisplayY8, 4, -4},
      {"negative size", 64, -1, kDisplayY8, 4, 4},
  };
  // All red, so a refused UpdateImageEx that still stored its palette could turn the good frame
  // red and fail the grey check below.
  std::vector<std::int32_t> palette(256, 0x00FF0000);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> buffer(c.bytes, 7);
    const int before = site.invalidations;
    EXPECT_EQ(callBack->UpdateImage(c.size, buffer.data(), c.format, c.sizeX, c.sizeY), E_INVALIDARG) << c.what;
    EXPECT_EQ(callBack->UpdateImageEx(c.size, buffer.data(), c.format, c.sizeX, c.sizeY, palette.data()), E_INVALIDARG)
        << c.what;
    auto shared = std::make_shared<std::vector<std::uint8_t>>(buffer);
    EXPECT_EQ(callBack->UpdateImageShared(shared, c.size, shared->data(), c.format, c.sizeX, c.sizeY), E_INVALIDARG)
        << c.what;
    // None of the three refusals may ask for a repaint.
    EXPECT_EQ(site.invalidations, before) << c.what;
    // Natural size and stretching read the buffer through different GDI calls, so both are
    // painted. The pixel is checked only at natural size, where (5, 7) holds 5 + 2 * 7 = 19.
    for (bool stretch : {false, true}) {
      ASSERT_EQ(InvokeByName(disp.get(), "AutoSize", DISPATCH_PROPERTYPUT, {Variant::Bool(stretch)}).hr, S_OK);
      Paint();
      if (!stretch) {
        EXPECT_EQ(At(5, 7), RGB(19, 19, 19)) << c.what;  // the good frame, in grey
      }
    }
  }
  // A buffer exactly as long as its padded rows is taken.
  const auto odd = GreyFrame(63, 8);
  ASSERT_EQ(odd.size(), 64u * 8u);
  // The loop above ends with stretching on, and the exact pixel positions below need natural size.
  ASSERT_EQ(InvokeByName(disp.get(), "AutoSize", DISPATCH_PROPERTYPUT, {Variant::Bool(false)}).hr, S_OK);
  EXPECT_EQ(callBack->UpdateImage(static_cast<std::int32_t>(odd.size()), odd.data(), kDisplayY8, 63, 8), S_OK);
  Paint();
  // 62 + 2 * 7 = 76 in the last real column. Column 63 is padding in the buffer and must show the
  // black band.
  EXPECT_EQ(At(62, 7), RGB(76, 76, 76));
  EXPECT_EQ(At(63, 7), RGB(0, 0, 0));
}

TEST_F(DisplayTest, TheDisplayKeepsAProducersBufferUntilTheNextUpdate) {
  auto buffer = std::make_shared<std::vector<std::uint8_t>>(16, 200);
  // Observes the buffer's lifetime without prolonging it.
  std::weak_ptr<std::vector<std::uint8_t>> watch = buffer;
  callBack->UpdateImageShared(buffer, 16, buffer->data(), kDisplayY8, 4, 4);
  // The display's owner is now the only thing holding the buffer.
  buffer.reset();
  ASSERT_FALSE(watch.expired());
  Paint();
  EXPECT_EQ(At(0, 0), RGB(200, 200, 200));
  std::vector<std::uint8_t> other(16, 0);
  // An update without an owner releases the old buffer during the call itself; no paint is needed.
  callBack->UpdateImage(16, other.data(), kDisplayY8, 4, 4);
  EXPECT_TRUE(watch.expired());
}

TEST_F(DisplayTest, StreamRoundTripAndRefusedStreams) {
  ASSERT_EQ(InvokeByName(disp.get(), "AutoSize", DISPATCH_PROPERTYPUT, {Variant::Bool(true)}).hr, S_OK);
  EXPECT_TRUE(view->Modified());
  std::vector<std::uint8_t> s;
  ASSERT_EQ(view->Save(s), S_OK);
  // Version 0x300 with its low byte first, then type 11 for VT_BOOL, then VARIANT_TRUE, which is
  // -1 in 16 bits.
  EXPECT_EQ(s, (std::vector<std::uint8_t>{0x00, 0x03, 0, 0, 11, 0, 0xFF, 0xFF}));
  // Moves the setting away from the saved value and marks the control modified, so the load has to
  // undo both.
  ASSERT_EQ(InvokeByName(disp.get(), "AutoSize", DISPATCH_PROPERTYPUT, {Variant::Bool(false)}).hr, S_OK);
  ASSERT_EQ(view->Load(s), S_OK);
  EXPECT_FALSE(view->Modified());
  EXPECT_EQ(InvokeByName(disp.get(), "AutoSize", DISPATCH_PROPERTYGET, {}).value.boolVal, VARIANT_TRUE);
  auto newer = s;
  newer[0] = 0x01;  // 0x301
  EXPECT_EQ(view->Load(newer), E_FAIL);
  // Seven bytes cut the value in half.
  EXPECT_EQ(view->Load(std::vector<std::uint8_t>(s.begin(), s.begin() + 7)), E_FAIL);
}

// Returns a null pointer when the object lacks the interface. T must be the type that iid names,
// because the cast from void* cannot check it.
template <class T>
ComPtr<T> Query(IUnknown* object, const IID& iid) {
  void* p = nullptr;
  if (object->QueryInterface(iid, &p) != S_OK) return nullptr;
  return ComPtr<T>::Adopt(static_cast<T*>(p));
}

bool AutoSize(IDispatch* d) {
  return InvokeByName(d, "AutoSize", DISPATCH_PROPERTYGET, {}).value.boolVal != VARIANT_FALSE;
}

TEST_F(DisplayTest, PropertyBagAndStorage) {
  ASSERT_EQ(InvokeByName(disp.get(), "AutoSize", DISPATCH_PROPERTYPUT, {Variant::Bool(true)}).hr, S_OK);
  auto bag = Query<IPersistPropertyBag>(disp.get(), IID_IPersistPropertyBag);
  auto storage = Query<IPersistStorage>(disp.get(), IID_IPersistStorage);
  ASSERT_TRUE(bag && storage);
  PropertyBag saved;
  ASSERT_EQ(bag->Save(&saved, true, true), S_OK);
  // One entry and no more: AutoSize is the whole persistent state.
  ASSERT_EQ(saved.Values().size(), 1u);
  EXPECT_EQ(saved.Values()[0].first, "AutoSizePicture");
  EXPECT_EQ(saved.Values()[0].second.vt, VT_BOOL);
  Storage store;
  ASSERT_EQ(storage->Save(&store, true), S_OK);
  ASSERT_NE(store.Open("Contents"), nullptr);
  EXPECT_EQ(store.Open("Contents")->Bytes(), (std::vector<std::uint8_t>{0x00, 0x03, 0, 0, 11, 0, 0xFF, 0xFF}));

  ASSERT_EQ(InvokeByName(disp.get(), "AutoSize", DISPATCH_PROPERTYPUT, {Variant::Bool(false)}).hr, S_OK);
  ASSERT_EQ(bag->Load(&saved), S_OK);
  EXPECT_TRUE(AutoSize(disp.get()));
  EXPECT_FALSE(view->Modified());
  // Switched off again so that the storage has to bring the value back by itself, not the bag
  // before it.
  ASSERT_EQ(InvokeByName(disp.get(), "AutoSize", DISPATCH_PROPERTYPUT, {Variant::Bool(false)}).hr, S_OK);
  ASSERT_EQ(storage->Load(&store), S_OK);
  EXPECT_TRUE(AutoSize(disp.get()));

  // A value that is no boolean, a storage without "Contents" or with a
  // newer version: refused, the setting stays.
  PropertyBag damaged;
  damaged.Write("AutoSizePicture", Variant::Str("stretched"));
  EXPECT_EQ(bag->Load(&damaged), E_FAIL);
  Storage empty;
  EXPECT_EQ(storage->Load(&empty), E_FAIL);
  Storage newer;
  // Version 0x301 with the value false. The setting is true at this point, so a load that applied
  // the value before checking the version would be noticed.
  const std::uint8_t bytes[] = {0x01, 0x03, 0, 0, 11, 0, 0, 0};
  newer.Create("Contents")->Write(bytes, sizeof bytes);
  EXPECT_EQ(storage->Load(&newer), E_FAIL);
  EXPECT_TRUE(AutoSize(disp.get()));
  // A bag without the name keeps the setting.
  PropertyBag none;
  // Unlike the storage without "Contents", a bag without the name is a success.
  EXPECT_EQ(bag->Load(&none), S_OK);
  EXPECT_TRUE(AutoSize(disp.get()));
}

TEST_F(DisplayTest, StreamInterfaceReadsEightBytes) {
  auto persist = Query<IPersistStreamInit>(disp.get(), IID_IPersistStreamInit);
  ASSERT_TRUE(persist);
  // The ninth byte belongs to whoever reads the stream next, so the position must stop at 8.
  Stream s(std::vector<std::uint8_t>{0x00, 0x03, 0, 0, 11, 0, 0xFF, 0xFF, 0x55});
  ASSERT_EQ(persist->Load(&s), S_OK);
  EXPECT_EQ(s.Position(), 8u);
  EXPECT_TRUE(AutoSize(disp.get()));
  Stream cut(std::vector<std::uint8_t>{0x00, 0x03, 0, 0, 11, 0, 0xFF});
  EXPECT_EQ(persist->Load(&cut), E_FAIL);
  // The seven bytes were read before the refusal, so position 0 shows that the load went back.
  EXPECT_EQ(cut.Position(), 0u);
  // The setting is still true from the first load, which makes the reset visible.
  ASSERT_EQ(persist->InitNew(), S_OK);
  EXPECT_FALSE(AutoSize(disp.get()));
}

TEST_F(DisplayTest, AutoSizeFilesUnderAppearance) {
  auto cat = Query<ICategorizeProperties>(disp.get(), IID_ICategorizeProperties);
  ASSERT_TRUE(cat);
  std::int32_t c = 0;
  EXPECT_EQ(cat->MapPropertyToCategory(1, &c), S_OK);
  EXPECT_EQ(c, PROPCAT_Appearance);
  // Refresh is a method of the control, not a property with a category.
  EXPECT_EQ(cat->MapPropertyToCategory(DISPID_REFRESH, &c), E_FAIL);
  EXPECT_EQ(cat->MapPropertyToCategory(1, nullptr), E_POINTER);
  Bstr name;
  EXPECT_EQ(cat->GetCategoryName(PROPCAT_Appearance, 0x409, &name), E_FAIL);
}

TEST_F(DisplayTest, TypeLibraryAndTheMapBothWays) {
  const TypeLibData lib = lumarix::display::tlb::BuildTypeLib();
  EXPECT_EQ(lib.libid, kDisplayLibraryId);
  EXPECT_EQ(lib.major, 1);
  EXPECT_EQ(lib.help, "YDisplay ActiveX Control Library");
  ASSERT_EQ(lib.types.size(), 4u);
  const char* order[] = {"_IYDisplayEvents", "YDisplay", "IYDisplay", "IYDisplayCallBack"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lib.types[i].name, order[i]);
  EXPECT_EQ(lib.types[0].guid, kDisplayEventsId);
  EXPECT_EQ(lib.types[1].guid, kDisplayClassId);
  EXPECT_EQ(lib.types[2].guid, kDisplayInterfaceId);
  EXPECT_EQ(lib.types[3].guid, kDisplayCallBackId);
  EXPECT_EQ(lib.types[3].kind, TKIND_INTERFACE);
  EXPECT_TRUE(lib.types[3].flags & TYPEFLAG_FHIDDEN);
  ASSERT_EQ(lib.types[1].implTypes.size(), 3u);
  // The first number is an index into the library's types: 2 is IYDisplay, the default interface.
  // The last entry is the default event source.
  EXPECT_EQ(lib.types[1].implTypes[0], (std::pair<unsigned, int>{2u, IMPLTYPEFLAG_FDEFAULT}));
  EXPECT_EQ(lib.types[1].implTypes[2].second, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
  // The dispatch map is not reachable through COM, so the test casts to the C++ class behind the
  // interface.
  const auto* object = dynamic_cast<DispatchObject*>(disp.get());
  ASSERT_NE(object, nullptr);
  testsupport::CompareWithMap(lib.types[2], object->Map());
  // Through the registered library, as a host reads it.
  ITypeInfo* info = nullptr;
  // Ends in Display::LoadTypeInfo and works because SetUp has registered the library.
  ASSERT_EQ(disp->GetTypeInfo(0, 0x409, &info), S_OK);
  auto keep = ComPtr<ITypeInfo>::Adopt(info);
  Bstr doc;
  ASSERT_EQ(info->GetDocumentation(1, nullptr, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(ToNarrow(doc), "Stretch the picture to fit to the object's size.");
}

TEST_F(DisplayTest, RegistrationKeys) {
  auto sz = [](const std::string& k, const std::string& name = "") {
    auto v = lumarix::settings::QueryValue(Hive::ClassesRoot, k, name);
    return v ? v->text : std::string("<none>");
  };
  const std::string key = "CLSID\\{CA1DC8C0-767C-11D3-89F3-0050042A3D34}";
  EXPECT_EQ(sz(key), "YDisplay Class");
  EXPECT_EQ(sz(key + "\\ProgID"), "YDisplayACL.YDisplay.1");
  EXPECT_EQ(sz(key + "\\VersionIndependentProgID"), "YDisplayACL.YDisplay");
  EXPECT_EQ(sz("YDisplayACL.YDisplay\\CurVer"), "YDisplayACL.YDisplay.1");
  // Decimal for 0x20191, the status bits given to the class registration.
  EXPECT_EQ(sz(key + "\\MiscStatus\\1"), "131473");
  EXPECT_EQ(sz(key + "\\Version"), "1.0");
  EXPECT_EQ(sz(key + "\\TypeLib"), "{CA1DC8B0-767C-11D3-89F3-0050042A3D34}");
  EXPECT_TRUE(lumarix::settings::KeyExists(Hive::ClassesRoot, key + "\\Programmable"));
  EXPECT_TRUE(lumarix::settings::KeyExists(Hive::ClassesRoot, key + "\\Insertable"));
  // Unregistering is part of this test; TearDown does not do it.
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  EXPECT_FALSE(lumarix::settings::KeyExists(Hive::ClassesRoot, key));
  EXPECT_TRUE(lumarix::settings::KeyExists(Hive::ClassesRoot, "CLSID") ||
              lumarix::settings::EnumKeys(Hive::ClassesRoot, "CLSID").empty());
}

}  // namespace
