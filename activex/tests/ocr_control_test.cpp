// The OCR control as a host sees it: texts sized with their terminator,
// class masks through 16-bit arguments and the mask list, results against
// the recognition library's own, the drawing and font files.
#include <gtest/gtest.h>

#include "TempFiles.h"
#include "ToolTestSupport.h"
#include "YOCR.h"
#include "roi/RoiControl.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

// Four 5x7 glyphs on black, three columns apart: a block, a frame, an H
// and a T.
bool Ink(int glyph, int x, int y) {
  switch (glyph) {
    case 0: return true;
    case 1: return x == 0 || x == 4 || y == 0 || y == 6;
    case 2: return x == 0 || x == 4 || y == 3;
    default: return y == 0 || x == 2;
  }
}
int Scene(int x, int y) {
  const int gx = (x - 2) / 8, lx = (x - 2) % 8, ly = y - 2;
  if (x < 2 || gx > 3 || lx > 4 || ly < 0 || ly > 6) return 10;
  return Ink(gx, lx, ly) ? 220 : 10;
}
const int kCodes[] = {'A', 'B', '1', '2'};
const int kClasses[] = {2, 2, 1, 1};  // uppercase, uppercase, digit, digit

class OcrCtl : public Registered {
 protected:
  void SetUp() override {
    Registered::SetUp();
    ocr = Create("YOCR");
    image = GreyImageOf(36, 11, Scene);
    Ok(Put(ocr.get(), "Threshold", Variant::I2(128)));
    for (const char* name : {"MinCharWidth", "MinCharHeight", "NoiseArea", "CharSpacing"})
      Ok(Put(ocr.get(), name, Variant::I4(2)));
    Ok(Call(ocr.get(), "NewFont", {Variant::I4(5), Variant::I4(7)}));
    Ok(Call(ocr.get(), "BuildObjects", {D(image)}));
    Ok(Call(ocr.get(), "FindAllChars", {D(image)}));
    ASSERT_EQ(I(Ok(Get(ocr.get(), "NumChars"))), 4);
    for (int i = 0; i < 4; ++i)
      Ok(Call(ocr.get(), "LearnPattern", {D(image), Variant::I4(i), Variant::I4(kCodes[i]), Variant::I4(kClasses[i])}));
  }
  // The string a reading member gives back in its last argument.
  Variant Read(const char* member, std::vector<Variant> args, Variant before = Variant::Str("old")) {
    out = std::move(before);
    args.push_back(Variant::Ref(&out));
    last = Call(ocr.get(), member, std::move(args));
    return out;
  }
  ComPtr<IDispatch> ocr, image;
  Variant out;
  CallResult last;
};

TEST_F(OcrCtl, TextsCarryTheirTerminatorAndEqualTheLibrary) {
  const Variant text = Read("RecognizeClass", {D(image), Variant::I4(10), Variant::I4(-1)});
  ASSERT_EQ(last.hr, S_OK) << Text(last);
  EXPECT_EQ(text.bstrVal, FromNarrow(std::string("AB12\0      ", 11)));

  // A reader of the library taught the same way.
  YROIBW8* src = RegionOf<BW8Traits>(image.get());
  YOCR direct;
  SegmentAsTheTestsDo(direct, src);
  for (int i = 0; i < 4; ++i) direct.LearnPattern(src, static_cast<unsigned>(i), kCodes[i], kClasses[i]);
  std::string buffer(11, ' ');
  direct.Recognize(src, 10, 0xFFFFFFFFu, buffer.data());
  EXPECT_EQ(text.bstrVal, FromNarrow(buffer));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(I(Ok(Call(ocr.get(), "GetFirstCharCode", {Variant::I4(i)}))), direct.GetFirstCharCode(i));
    EXPECT_EQ(I(Ok(Call(ocr.get(), "CharOrgX", {Variant::I4(i)}))), direct.CharGetOrgX(i));
    EXPECT_EQ(I(Ok(Call(ocr.get(), "CharWidth", {Variant::I4(i)}))), 5);
    EXPECT_EQ(ToR4(Ok(Call(ocr.get(), "GetFirstCharDistance", {Variant::I4(i)}))), direct.GetFirstCharDistance(i));
  }
  // Digits only: the letters take the nearest digit patterns.
  const Variant digits = Read("ReadTextClass", {D(image), Variant::I4(4), Variant::I4(1)});
  std::string want(5, ' ');
  direct.ReadText(src, 4, 1u, want.data());
  EXPECT_EQ(digits.bstrVal, FromNarrow(want));
  EXPECT_EQ(ToNarrow(digits.bstrVal).substr(2, 2), "12");
}

TEST_F(OcrCtl, ClassMasksAndBadCounts) {
  // Class 15 through a 16-bit argument: the mask of classes 15 to 31.
  Ok(Call(ocr.get(), "AddPatternFromImage",
          {D(image), Variant::I4(2), Variant::I4(2), Variant::I4(5), Variant::I4(7), Variant::I4('Z'),
           Variant::I4(32768)}));
  EXPECT_EQ(static_cast<std::uint32_t>(I(Ok(Call(ocr.get(), "GetPatternClass", {Variant::I4(4)})))), 0xFFFF8000u);
  EXPECT_EQ(I(Ok(Call(ocr.get(), "GetPatternCode", {Variant::I4(4)}))), 'Z');

  // The mask list: one mask per character position read.
  Ok(Call(ocr.get(), "AddClasses", {Variant::I4(2)}));
  Ok(Call(ocr.get(), "AddClasses", {Variant::I4(2)}));
  Variant text = Read("ReadTextClasses", {D(image), Variant::I4(4)});
  EXPECT_EQ(Code(last), 0x800A0000u | 1011);  // two masks for four characters
  EXPECT_EQ(ToNarrow(text.bstrVal), "old");
  Ok(Call(ocr.get(), "AddClasses", {Variant::I4(1)}));
  Ok(Call(ocr.get(), "AddClasses", {Variant::I4(1)}));
  text = Read("ReadTextClasses", {D(image), Variant::I4(4)});
  ASSERT_EQ(last.hr, S_OK) << Text(last);
  EXPECT_EQ(text.bstrVal, FromNarrow(std::string("AB12\0", 5)));
  Ok(Call(ocr.get(), "EmptyClasses"));
  text = Read("RecognizeClasses", {D(image), Variant::I4(0)});  // nothing to read needs no mask
  EXPECT_EQ(text.bstrVal, FromNarrow(std::string("\0", 1)));

  // A MaxChars without room for the NUL, or beyond any text, fails and
  // leaves the old string.
  for (std::int32_t bad : {-1, INT32_MAX}) {
    text = Read("ReadTextClass", {D(image), Variant::I4(bad), Variant::I4(-1)});
    EXPECT_EQ(Code(last), 0x800A0000u | 1012) << bad;
    EXPECT_EQ(ToNarrow(text.bstrVal), "old");
  }
  // A colour source is refused before anything changes.
  auto colour = Create("YC24Image");
  text = Read("RecognizeClass", {D(colour), Variant::I4(10), Variant::I4(-1)});
  EXPECT_EQ(Text(last), "Type mismatch (YBW8Image.Object or YBW8ROI.Object expected as SrcImage)");
  EXPECT_EQ(ToNarrow(text.bstrVal), "old");
}

TEST_F(OcrCtl, BoxesDrawOnGreyDisplaysAndHitsNeedACharacter) {
  Site site(36, 11);
  Host(image.get(), site);
  Ok(Call(ocr.get(), "DrawChars", {D(image)}));
  int red = 0;
  for (COLORREF c : Raster(site, 36, 11)) red += c == RGB(255, 0, 0);
  EXPECT_GT(red, 10);
  EXPECT_EQ(site.dcs, 0);
  auto colour = Create("YC24Image");
  Ok(Call(ocr.get(), "DrawChars", {D(colour)}));  // no display, no error

  Variant index = Variant::I4(77);
  EXPECT_FALSE(ToBool(Ok(Call(ocr.get(), "HitChars",
                              {Variant::R4(1.0f), Variant::R4(1.0f), Variant::Ref(&index), Variant::R4(1.0f),
                               Variant::R4(1.0f), Variant::R4(0.0f), Variant::R4(0.0f)}))));
  EXPECT_EQ(I(index), 77);
  EXPECT_TRUE(ToBool(Ok(Call(ocr.get(), "HitChars",
                             {Variant::R4(20.5f), Variant::R4(5.0f), Variant::Ref(&index), Variant::R4(1.0f),
                              Variant::R4(1.0f), Variant::R4(0.0f), Variant::R4(0.0f)}))));
  EXPECT_EQ(I(index), 2);
}

TEST_F(OcrCtl, FontFilesRoundTripAndDamagedOnesRaiseTheLibrarysError) {
  testsupport::TempFile file(".fnt");
  Ok(Call(ocr.get(), "SaveFont", {Variant::Str(file.path)}));
  auto back = Create("YOCR");
  Ok(Call(back.get(), "LoadFont", {Variant::Str(file.path)}));
  EXPECT_EQ(I(Ok(Get(back.get(), "NumPatterns"))), 4);
  const auto good = testsupport::ReadAll(file.path);
  for (std::size_t cut : {std::size_t{3}, good.size() / 2, good.size() - 1}) {
    testsupport::WriteAll(file.path, std::vector<unsigned char>(good.begin(), good.begin() + cut));
    YOCR direct;
    direct.Load(file.c_str());
    const int want = YGetError();
    YOk();
    EXPECT_NE(want, 0);
    EXPECT_EQ(Code(Call(back.get(), "LoadFont", {Variant::Str(file.path)})), 0x800A0000u | want) << cut;
    EXPECT_EQ(I(Ok(Get(back.get(), "NumPatterns"))), 4);
  }
}

}  // namespace
