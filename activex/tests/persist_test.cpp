// Property exchange with the container: what a host saves into a stream
// or a property bag and loads into a new control, and the loads refused.
#include <gtest/gtest.h>

#include "AxTestSupport.h"
#include "Persist.h"

namespace {

using namespace axtest;

// QueryInterface already returns a counted reference, so the pointer is adopted; taking another
// reference would keep the control alive for good.
template <class I>
ComPtr<I> Query(IDispatch* d, const IID& iid) {
  void* p = nullptr;
  EXPECT_EQ(d->QueryInterface(iid, &p), S_OK);
  return ComPtr<I>::Adopt(static_cast<I*>(p));
}
ComPtr<IPersistStreamInit> StreamOf(IDispatch* d) { return Query<IPersistStreamInit>(d, IID_IPersistStreamInit); }
ComPtr<IPersistPropertyBag> BagOf(IDispatch* d) { return Query<IPersistPropertyBag>(d, IID_IPersistPropertyBag); }

// Returns the control's live font object and not a snapshot: a put through it changes the control
// and marks it dirty.
ComPtr<IDispatch> FontOf(IDispatch* image) {
  Variant v = Ok(Get(image, "TextFont"));
  return v.pdispVal;
}
// Joins the font's properties in a fixed order, so that one string comparison covers them all.
// kDressed and kInitial are written in this order.
std::string FontText(IDispatch* image) {
  auto f = FontOf(image);
  std::string s = ToText(Ok(Get(f.get(), "Name")));
  for (const char* p : {"Size", "Weight", "Charset", "Italic", "Underline", "Strikethrough"})
    s += " " + ToText(Ok(Get(f.get(), p)));
  return s;
}

class Persist : public Registered {
 protected:
  // A non-default font and other (unsaved) settings.
  static void Dress(IDispatch* image) {
    auto f = FontOf(image);
    Ok(Put(f.get(), "Name", Variant::Str("Courier")));
    // Currency values count ten-thousandths, so 125000 is 12.5 points.
    Ok(Put(f.get(), "Size", Variant::Cy(125000)));
    Ok(Put(f.get(), "Weight", Variant::I2(700)));
    Ok(Put(f.get(), "Italic", Variant::Bool(true)));
    Ok(Put(f.get(), "Strikethrough", Variant::Bool(true)));
    // These two are not saved. They are set so that a load can be seen to give a new control their
    // initial values and not these.
    Ok(Put(image, "TextColor", Variant::I4(0xFF)));
    Ok(Put(image, "TextTransparent", Variant::Bool(true)));
  }
};

constexpr const char* kDressed = "Courier 12.5 700 0 True False True";
constexpr const char* kInitial = "System 16 400 0 False False False";

// Saves one dressed control both ways, then loads each copy into a new control. It pins down the
// exact names and their order as well as the values.
TEST_F(Persist, ImageControlsKeepVersionStockPropertiesAndTextFontOnly) {
  for (const char* stem : {"YBW8Image", "YBW16Image", "YC24Image"}) {
    SCOPED_TRACE(stem);
    auto a = Create(stem);
    Dress(a.get());
    EXPECT_EQ(StreamOf(a.get())->IsDirty(), S_OK);

    PropertyBag bag;
    // The first flag asks Save to clear the dirty mark, which the next line checks.
    ASSERT_EQ(BagOf(a.get())->Save(&bag, true, false), S_OK);
    EXPECT_EQ(StreamOf(a.get())->IsDirty(), S_FALSE);
    std::vector<std::string> names;
    for (const auto& [n, v] : bag.Values()) names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"_Version", "_ExtentX", "_ExtentY", "_StockProps", "TextFont"}));
    Variant version;
    // Looked up in lower case although it was written as "_Version": names in the bag match
    // without regard to case.
    ASSERT_EQ(bag.Read("_version", &version), S_OK);
    // The major version is in the high 16 bits and the minor in the low ones: 6.0.
    EXPECT_EQ(version.lVal, 0x00060000);

    Stream stream;
    ASSERT_EQ(StreamOf(a.get())->Save(&stream, false), S_OK);

    for (int way = 0; way < 2; ++way) {
      auto b = Create(stem);
      // Without this change the clean state checked after the load would prove nothing, since the
      // control might have been clean all along.
      Ok(Put(b.get(), "TextSize", Variant::Cy(90000)));  // dirty before the load
      // Save leaves the stream at its end, so it has to be rewound before it is read.
      stream.Seek(0);
      ASSERT_EQ(way ? BagOf(b.get())->Load(&bag) : StreamOf(b.get())->Load(&stream), S_OK);
      EXPECT_EQ(FontText(b.get()), kDressed);
      // The bold flag follows from the saved weight of 700; there is no saved value for it.
      EXPECT_EQ(Ok(Get(b.get(), "TextBold")).boolVal, VARIANT_TRUE);
      EXPECT_EQ(Ok(Get(b.get(), "TextColor")).lVal, 0) << "not saved: starts from its initial value";
      EXPECT_EQ(Ok(Get(b.get(), "TextTransparent")).boolVal, VARIANT_FALSE);
      EXPECT_EQ(StreamOf(b.get())->IsDirty(), S_FALSE);
      // A later change of the loaded font still marks the control.
      Ok(Put(FontOf(b.get()).get(), "Underline", Variant::Bool(true)));
      EXPECT_EQ(StreamOf(b.get())->IsDirty(), S_OK);
      EXPECT_EQ(Ok(Get(b.get(), "TextUnderline")).boolVal, VARIANT_TRUE);
    }
  }
}

TEST_F(Persist, OtherClassesKeepVersionAndStockPropertiesOnly) {
  for (const char* stem : {"YBW1Image", "YComplex64Vecor", "OrvaMain"}) {
    SCOPED_TRACE(stem);
    auto a = Create(stem);
    PropertyBag bag;
    ASSERT_EQ(BagOf(a.get())->Save(&bag, true, false), S_OK);
    // The version, two extents and the stock mask, with no font after them.
    ASSERT_EQ(bag.Values().size(), 4u);
    EXPECT_EQ(bag.Values().back().first, "_StockProps");
    Stream stream;
    ASSERT_EQ(StreamOf(a.get())->Save(&stream, true), S_OK);
    auto b = Create(stem);
    stream.Seek(0);
    EXPECT_EQ(StreamOf(b.get())->Load(&stream), S_OK);
    // Load must consume exactly what Save wrote, since a container may store other data behind it
    // in the same stream.
    EXPECT_EQ(stream.Remaining(), 0u);
    EXPECT_EQ(BagOf(b.get())->Load(&bag), S_OK);
  }
}

TEST_F(Persist, ExtentTravelsExceptWherePictureFixesIt) {
  auto a = Create("YBW1Image");
  int cx = 5000, cy = 4000;
  lumarix::activex::WindowlessOf(a.get())->SetExtent(&cx, &cy);
  PropertyBag bag;
  BagOf(a.get())->Save(&bag, false, false);
  Variant x;
  bag.Read("_ExtentX", &x);
  EXPECT_EQ(x.lVal, 5000);
  auto main = Create("OrvaMain");
  // The bag is reused: this save replaces the 5000 read above.
  BagOf(main.get())->Save(&bag, false, false);
  bag.Read("_ExtentX", &x);
  // The width follows from 34 pixels at 96 dpi, about 900 units of 0.01 mm.
  EXPECT_EQ(x.lVal, lumarix::activex::PixelsToHimetric(34, 96));
}

// Saves a dressed control's set, lets `spoil` change it, and loads it into
// a second dressed control: refused, with that control as it was.
class Refused : public Persist {
 protected:
  // The same spoilt set is offered as a stream and as a bag, because both routes must apply the
  // same checks.
  void Expect(const std::function<void(PropertySet&)>& spoil, const char* what) {
    SCOPED_TRACE(what);
    auto a = Create("YBW8Image");
    Dress(a.get());
    PropertyBag bag;
    BagOf(a.get())->Save(&bag, true, false);
    PropertySet set = bag.Values();
    spoil(set);
    PropertyBag spoilt;
    for (const auto& [n, v] : set) spoilt.Write(n, v);
    Stream stream;
    WritePropertySet(&stream, set);

    auto b = Create("YBW8Image");
    Dress(b.get());
    // Makes the target's font differ from the saved Courier, so a font applied before the refusal
    // would show up.
    Ok(Put(FontOf(b.get()).get(), "Name", Variant::Str("Arial")));
    const std::string before = FontText(b.get());
    stream.Seek(0);
    EXPECT_EQ(StreamOf(b.get())->Load(&stream), E_FAIL);
    EXPECT_EQ(BagOf(b.get())->Load(&spoilt), E_FAIL);
    EXPECT_EQ(FontText(b.get()), before);
    // A refused load must not clear the dirty mark, or the host would skip saving the user's
    // changes.
    EXPECT_EQ(StreamOf(b.get())->IsDirty(), S_OK);
  }
};

TEST_F(Refused, OtherMajorVersionsAndMalformedValues) {
  // Builds a change that replaces the value of one name and leaves the rest of the set intact, so
  // each case is wrong in a single respect.
  auto set = [](const char* name, Variant v) {
    return [name, v](PropertySet& s) {
      for (auto& [n, old] : s)
        if (n == name) old = v;
    };
  };
  Expect(set("_Version", Variant::I4(0x00070000)), "version 7.0");
  Expect(set("_Version", Variant::I4(0x00050002)), "version 5.2");
  Expect(set("_Version", Variant::Str("six")), "version as text");
  Expect(set("TextFont", Variant::I4(3)), "font as a number");
  Expect(set("TextFont", Variant()), "font empty");
  Expect(set("_ExtentX", Variant::I4(-1)), "negative extent");
  Expect(set("_StockProps", Variant::Str("x")), "stock mask as text");
}

TEST_F(Persist, MinorVersionsAndMissingValuesAreAccepted) {
  auto a = Create("YC24Image");
  Dress(a.get());
  PropertyBag bag;
  // 6.3 has the same major number as this version, so it is accepted. The bag holds no font, and
  // Load must then reset the font instead of keeping the dressed one.
  bag.Write("_Version", Variant::I4(0x00060003));
  ASSERT_EQ(BagOf(a.get())->Load(&bag), S_OK);
  EXPECT_EQ(FontText(a.get()), kInitial);
  Dress(a.get());
  PropertyBag empty;  // nothing saved: this version, the initial font
  ASSERT_EQ(BagOf(a.get())->Load(&empty), S_OK);
  EXPECT_EQ(FontText(a.get()), kInitial);
  Dress(a.get());
  ASSERT_EQ(StreamOf(a.get())->InitNew(), S_OK);
  EXPECT_EQ(FontText(a.get()), kInitial);
}

TEST_F(Persist, TruncatedAndCorruptStreamsAreRefused) {
  auto a = Create("YBW16Image");
  Dress(a.get());
  Stream good;
  StreamOf(a.get())->Save(&good, false);
  const auto bytes = good.Bytes();
  auto b = Create("YBW16Image");
  const std::string before = FontText(b.get());
  // Tries every proper prefix, from no bytes at all to one byte short, so a cut inside any field
  // is covered.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    Stream cut(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    ASSERT_EQ(StreamOf(b.get())->Load(&cut), E_FAIL) << n;
  }
  // The length field claiming less than the values hold, or more.
  for (int delta : {-1, +1}) {
    auto spoilt = bytes;
    // The first byte is the low byte of the length, so the claim moves by one byte either way.
    spoilt[0] = static_cast<std::uint8_t>(spoilt[0] + delta);
    // The extra byte makes the larger claim true in size. The refusal must then come from data
    // left over after the last value, not from running out of input.
    if (delta > 0) spoilt.push_back(0);
    Stream s(spoilt);
    EXPECT_EQ(StreamOf(b.get())->Load(&s), E_FAIL) << delta;
  }
  // An unknown value type, a BOOL that is neither TRUE nor FALSE.
  {
    // The BOOL goes last so its bytes can be found from the end: two for the type, then two for
    // the value.
    PropertySet set{{"_Version", Variant::I4(0x60000)}, {"TextFont", Variant::Bool(true)}};
    Stream s;
    WritePropertySet(&s, set);
    auto spoilt = s.Bytes();
    // Turns the stored 0xFFFF of a true BOOL into 0xFF05.
    spoilt[spoilt.size() - 2] = 5;  // the BOOL's low byte
    Stream s2(spoilt);
    EXPECT_EQ(StreamOf(b.get())->Load(&s2), E_FAIL);
    // Starts again from the intact bytes, so that the type is the single thing changed this time.
    spoilt = s.Bytes();
    spoilt[spoilt.size() - 4] = 0x7F;  // the BOOL's type
    Stream s3(spoilt);
    EXPECT_EQ(StreamOf(b.get())->Load(&s3), E_FAIL);
  }
  // None of the refused loads above may have touched the font.
  EXPECT_EQ(FontText(b.get()), before);
}

TEST(PropertySets, EveryValueTypeRoundTripsByteExact) {
  PropertySet set{{"a", Variant::I2(-2)},    {"b", Variant::I4(0x12345678)}, {"c", Variant::R4(1.5f)},
                  {"d", Variant::R8(-0.25)}, {"e", Variant::Cy(-70000)},     {"f", Variant::Bool(true)},
                  {"g", Variant::UI1(200)},  {"h", Variant::Str("Größe")},   {"i", Variant()}};
  ComPtr<FontHolder> font(new FontHolder);
  font->desc.name = "Mono";
  font->desc.underline = true;
  set.emplace_back("j", Variant::Dispatch(font.get()));
  Stream s;
  // The expected size adds up to 120 bytes: 48 for the header, names and types, 29 for the seven
  // fixed-size values, 18 for the string, none for the empty value and 25 for the font.
  WritePropertySet(&s, set);
  // Length and count, ten names of one character with their types, the
  // values ("Größe" is 7 CP1252 characters here; the font's name 4).
  EXPECT_EQ(s.Bytes().size(), 4u + 4 + 10 * 4 + 2 + 4 + 4 + 8 + 8 + 2 + 1 + (4 + 14) + 0 + (4 + 8 + 8 + 2 + 2 + 1));
  s.Seek(0);
  PropertySet back;
  ASSERT_EQ(ReadPropertySet(&s, &back), S_OK);
  ASSERT_EQ(back.size(), set.size());
  // Stops before the last entry. That one is a font object, which is compared by its description
  // below.
  for (std::size_t i = 0; i + 1 < set.size(); ++i) {
    EXPECT_EQ(back[i].first, set[i].first);
    EXPECT_EQ(back[i].second.vt, set[i].second.vt) << i;
    EXPECT_EQ(ToText(back[i].second), ToText(set[i].second)) << i;
  }
  FontDesc d;
  ASSERT_TRUE(ReadFont(back.back().second.pdispVal.get(), &d));
  EXPECT_EQ(d, font->desc);
  Stream again;
  // Writing the result again catches any loss that the comparison as text would not show.
  WritePropertySet(&again, back);
  EXPECT_EQ(again.Bytes(), s.Bytes());
}

}  // namespace
