// Hand-written Visual Basic modules run the tool controls through lmxvb;
// the blobs, match position, OCR text, code read and sequence round trip
// they leave equal the libraries' own and the same calls made from C++.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "AxTestSupport.h"
#include "Symbols.h"
#include "TempFiles.h"
#include "ToolTestSupport.h"
#include "VbRunner.h"
#include "YMatch.h"
#include "YMatrixCode.h"
#include "YOCR.h"
#include "YObject.h"
#include "blobs/CodedImageControl.h"
#include "image/ImageControl.h"
#include "match/MatchControl.h"

namespace {

using namespace axtest;
using namespace lumarix::activex;

// Runs Visual Basic scripts that use the blob, match, OCR, matrix code and sequence controls, and
// checks what they leave behind against direct library calls, the same control calls made from
// C++, or both. Run loads a script, puts real paths in place of its placeholders, executes it and
// returns the controls by name. Tests first assert that a control they need is there, because a
// failed run still returns a map. Results are read from the controls' embedded objects, from an
// image's Title, or from the files written.
class VbTools : public Registered {
 protected:
  // Runs a script of tests/scripts, each placeholder of `paths` replaced
  // by its path; its controls by name.
  std::map<std::string, IDispatch*> Run(const char* file,
                                        const std::vector<std::pair<std::string, std::string>>& paths = {}) {
    std::ifstream in(std::string(LUMARIX_TESTS_DIR) + "/scripts/" + file);
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    // The search starts again from the beginning after each replacement, so a path must not
    // contain its own placeholder, or the loop would not end.
    for (const auto& [placeholder, path] : paths)
      for (std::size_t at; (at = script.find(placeholder)) != std::string::npos;)
        script.replace(at, placeholder.size(), path);
    lumarix::vb::RunError error;
    // EXPECT and not ASSERT, since this function returns a value.
    EXPECT_TRUE(runner.Run(script, &error)) << error.line << ": " << error.message;
    std::map<std::string, IDispatch*> byName;
    for (const auto& [name, control] : runner.Controls()) byName[name] = control.get();
    return byName;
  }
  // A member of the fixture, so that the plain control pointers Run returns stay good until the
  // end of the test.
  lumarix::vb::Runner runner;
};

TEST_F(VbTools, BlobCountAndMatchPositionEqualTheLibraries) {
  auto byName = Run("tools.bas");
  ASSERT_TRUE(byName.count("YMatch1"));

  YImageBW8 scene(48, 32);
  // Must draw the picture the script draws. Values lie between 20 and 239: at (10, 4), 348 % 220 +
  // 20 = 148.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x)
      *scene.GetImagePtr(x, y) = static_cast<YBW8>((x * x + 3 * y * y + 5 * x * y) % 220 + 20);
  YCodedImage blobs;
  blobs.SetThreshold(128);
  blobs.BuildObjects(&scene);
  YCodedImage& fromScript = ControlOf<CodedImageControl>(byName.at("YCodedImage1"))->Embedded();
  EXPECT_EQ(fromScript.GetNumObjects(), blobs.GetNumObjects());
  // Two empty results would be equal as well; this makes sure there is something to compare.
  EXPECT_GT(blobs.GetNumObjects(), 1);

  // The pattern is a part of the scene it is then searched in, so an exact match exists.
  YROIBW8 place(&scene, 12, 8, 16, 12);
  YMatch match;
  match.LearnPattern(&place);
  match.Match(&scene);
  YMatch& matched = ControlOf<MatchControl>(byName.at("YMatch1"))->Embedded();
  // The first position is read only after the counts agree. Centres and score are compared
  // exactly, as both sides run the same code on the same pixels.
  ASSERT_EQ(matched.GetNumPositions(), match.GetNumPositions());
  EXPECT_EQ(matched.GetPosition(0)->m_f32CenterX, match.GetPosition(0)->m_f32CenterX);
  EXPECT_EQ(matched.GetPosition(0)->m_f32CenterY, match.GetPosition(0)->m_f32CenterY);
  EXPECT_EQ(matched.GetPosition(0)->m_f32Score, match.GetPosition(0)->m_f32Score);
}

TEST_F(VbTools, OcrTextEqualsTheLibrarys) {
  auto byName = Run("ocr.bas");
  ASSERT_TRUE(byName.count("YBW8Image1"));
  IDispatch* image = byName.at("YBW8Image1");
  // The script's own picture, so that both recognitions see identical pixels.
  YROIBW8* src = &ControlOf<BW8ImageControl>(image)->Embedded();
  YOCR direct;
  SegmentAsTheTestsDo(direct, src);
  // Parallel to the classes below: A and B are learned in class 2, the digits 1 and 2 in class 1.
  const int codes[] = {'A', 'B', '1', '2'};
  const unsigned classes[] = {2, 2, 1, 1};
  for (unsigned i = 0; i < 4; ++i) direct.LearnPattern(src, i, codes[i], classes[i]);
  // Ten characters and a NUL. Filling with blanks shows how much Recognize writes: four characters
  // and the NUL, with six blanks left over.
  std::string want(11, ' ');
  direct.Recognize(src, 10, 0xFFFFFFFFu, want.data());
  // The length is given because the literal has a NUL inside; without it the string would end
  // after AB12.
  EXPECT_EQ(want, std::string("AB12\0      ", 11));
  // The script sees the whole buffer (its length, then the text up to the
  // NUL, where the title ends).
  const std::string title = ToNarrow(Ok(Get(image, "Title")).bstrVal);
  // Seven characters: "11," and the four of the text.
  EXPECT_EQ(title.substr(0, 7), "11," + want.substr(0, 4)) << title;
}

TEST_F(VbTools, CodeReadEqualsTheLibrarysAndTheSameCallsFromCpp) {
  if (!mxtest::HavePeerEncoder()) GTEST_SKIP() << "libdmtx missing";
  const mxtest::Grid g = mxtest::EncodeEcc200(9, "KNOWN SIZE 32 x 32", 0);
  mxtest::Render how;
  how.pitch = 8;
  how.angleDeg = 5;
  // A grid 32 cells wide gives 32 * 8 + 160 = 416 pixels; the extra leaves room around the symbol
  // when it is turned by 5 degrees.
  how.width = g.width * 8 + 160;
  how.height = g.height * 8 + 140;
  YImage<unsigned char> rendered;
  mxtest::Draw(g, how, rendered);
  testsupport::TempFile bmp(".bmp");
  auto symbol = GreyImageOf(how.width, how.height, [&](int x, int y) { return *rendered.GetImagePtr(x, y); });
  // Has to be on disk before the script runs, as the script gets the picture by its path.
  Ok(Call(symbol.get(), "Save", {Variant::Str(bmp.path), Variant::I2(7)}));

  auto byName = Run("codes.bas", {{"SYMBOL_FILE", bmp.path}});
  ASSERT_TRUE(byName.count("YBW8Image1"));
  const std::string fromScript = ToNarrow(Ok(Get(byName.at("YBW8Image1"), "Title")).bstrVal);

  YMatrixCode direct(MXC_SIZE_32);
  direct.SetContrast(MXC_BLACK_ON_WHITE);
  direct.SetCellPitch(8, 8);
  // One byte more than the 256 passed to ReadSymbol and zeroed beforehand, so the text has an end.
  char want[257] = {};
  direct.ReadSymbol(&rendered, want, 256);
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(fromScript, std::string(want) + "," + std::to_string(direct.GetOverallGrade()));
  // Compared with the encoded text too, so that two readings wrong in the same way don't pass.
  EXPECT_EQ(std::string(want), "KNOWN SIZE 32 x 32");

  // The third reading uses the control as the script does, with the text coming back through a
  // by-reference variant and the grade read afterwards.
  auto mxc = Create("YMatrixCode");
  Ok(Put(mxc.get(), "SymbolSize", Variant::I4(MXC_SIZE_32)));
  Ok(Put(mxc.get(), "Contrast", Variant::I4(MXC_BLACK_ON_WHITE)));
  Ok(Call(mxc.get(), "SetCellPitch", {Variant::R4(8), Variant::R4(8)}));
  Variant text;
  Ok(Call(mxc.get(), "ReadSymbol", {D(symbol), Variant::Ref(&text)}));
  EXPECT_EQ(fromScript, ToNarrow(text.bstrVal) + "," + std::to_string(I(Ok(Get(mxc.get(), "OverallGrade")))));
}

// The bytes of an image control's picture, whatever its pixel type.
std::vector<unsigned char> Bytes(IDispatch* d) {
  YGenericROI* p = nullptr;
  if (auto* g = ControlOf<BW8ImageControl>(d)) p = &g->Embedded();
  if (auto* c = ControlOf<C24ImageControl>(d)) p = &c->Embedded();
  std::vector<unsigned char> out;
  // p stays null for a control of neither kind, and the result is then empty.
  for (int y = 0; p && y < p->GetHeight(); ++y) {
    const auto* row = static_cast<const unsigned char*>(p->GetGenericImagePtr(0, y));
    out.insert(out.end(), row, row + p->GetWidth() * p->GetPlanesPerPixel());
  }
  return out;
}

TEST_F(VbTools, SequenceRoundTripEqualsTheSameCallsFromCpp) {
  testsupport::TempFile grey(".avi"), colour(".avi");
  auto byName = Run("sequence.bas", {{"GREY_FILE", grey.path}, {"COLOUR_FILE", colour.path}});
  ASSERT_TRUE(byName.count("YBW8Image2"));
  EXPECT_EQ(ToNarrow(Ok(Get(byName.at("YBW8Image2"), "Title")).bstrVal), "3,3");

  // The same frames recorded from C++ make the same files.
  testsupport::TempFile greyCpp(".avi"), colourCpp(".avi");
  struct Kind {
    const char* stem;
    std::int32_t type;
    // A reference, so the temporary files have to outlive the loop that uses these rows.
    const std::string& path;
    const char* replay;
  };
  for (const Kind& k :
       {Kind{"YBW8Image", 1, greyCpp.path, "YBW8Image2"}, Kind{"YC24Image", 6, colourCpp.path, "YC24Image2"}}) {
    SCOPED_TRACE(k.stem);
    auto seq = Create("YImageSequence");
    Ok(Put(seq.get(), "ImageWidth", Variant::I4(8)));
    Ok(Put(seq.get(), "ImageHeight", Variant::I4(6)));
    Ok(Put(seq.get(), "ImageType", Variant::I4(k.type)));
    Ok(Call(seq.get(), "StartSaving", {Variant::Str(k.path), Variant::I4(-1)}));
    auto img = Create(k.stem);
    Ok(Call(img.get(), "SetSize", {Variant::I4(8), Variant::I4(6)}));
    // One image control is repainted for each frame, so after the loop it holds frame 2, the one
    // the script's replay is compared with.
    for (int f = 0; f < 3; ++f) {
      for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
          // The values must be those the script paints and stay within a byte. At (7, 5) of frame
          // 2, grey is 80 + 21 + 5 = 106 and the colour components are 87, 105 and 133.
          if (k.type == 1)
            Ok(Call(img.get(), "SetPixel",
                    {Variant::I4(x), Variant::I4(y), Variant::I2(static_cast<std::int16_t>(f * 40 + x * 3 + y))}));
          else
            Ok(Call(img.get(), "SetPixel",
                    {Variant::I4(x), Variant::I4(y), Variant::I2(static_cast<std::int16_t>(f * 40 + x)),
                     Variant::I2(static_cast<std::int16_t>(100 + y)),
                     Variant::I2(static_cast<std::int16_t>(200 - f * 30 - x))}));
        }
      Ok(Call(seq.get(), "AddImage", {D(img)}));
    }
    Ok(Call(seq.get(), "CloseFile"));
    // The script's replay holds the last frame recorded.
    EXPECT_EQ(Bytes(byName.at(k.replay)), Bytes(img.get()));
  }
  // Whole files are compared byte for byte, so anything that varies from run to run, such as a
  // time written into the header, would break this.
  EXPECT_EQ(testsupport::ReadAll(grey.path), testsupport::ReadAll(greyCpp.path));
  EXPECT_EQ(testsupport::ReadAll(colour.path), testsupport::ReadAll(colourCpp.path));
}

}  // namespace
