// The automation module's tool controls: blob building, pattern matching,
// OCR reading and Data Matrix reading through a control's dispatch against
// the library called directly on the same image (the overhead of the
// dispatch face).
#include <cstring>
#include <random>
#include <string>

#include "Com.h"
#include "LumarixModule.h"
#include "Orva.h"
#include "Symbols.h"
#include "YMatch.h"
#include "YMatrixCode.h"
#include "YOCR.h"
#include "YObject.h"
#include "bench_activex.h"
#include "bench_common.h"

using namespace lumarix::com;

namespace {
// Fills an image control through its pixel handle and returns the pixels.
std::uint8_t* Fill(IDispatch* image, int w, int h, int (*f)(int, int)) {
  // The size is set before the pointer is asked for, so the buffer reached below has room for w x
  // h pixels. A later SetSize on the same control could leave the returned address stale.
  InvokeByName(image, "SetSize", DISPATCH_METHOD, {Variant::I4(w), Variant::I4(h)});
  auto r = InvokeByName(image, "GetImagePointer", DISPATCH_METHOD, {Variant::I4(0), Variant::I4(0)});
  // The dispatch call hands back a 32-bit handle in lVal, not an address; the lookup under the
  // Buffer tag yields the entry whose target is the real pixel pointer.
  auto e = ResolveHandle(static_cast<std::uint32_t>(r.value.lVal), HandleTag::Buffer);
  auto* p = static_cast<std::uint8_t*>(e->target);
  // Rows are written w bytes apart with no padding: in an image 640 wide, pixel (3, 2) lands at 2
  // * 640 + 3 = 1283.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[y * w + x] = static_cast<std::uint8_t>(f(x, y));
  return p;
}
// Bright 6 x 5 boxes in cells of 9 x 7, drawn where cell column plus cell row divides by 3. Pixel
// (9, 14) is in cell (1, 2), sum 3, at the cell's corner, so it is 220. The gaps of 3 columns and
// 2 rows keep the boxes apart. At 640 pixels wide the last column of cells is only one pixel wide,
// so boxes there are cut.
int Blobs(int x, int y) { return ((x / 9) + (y / 7)) % 3 == 0 && x % 9 < 6 && y % 7 < 5 ? 220 : 20; }
// Grey values from 20 to 239 for coordinates from 0 up. The formula repeats exactly every 220
// pixels in x and in y.
int Texture(int x, int y) { return (x * x + 3 * y * y + 5 * x * y) % 220 + 20; }
}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  constexpr int kW = 640, kH = 480;

  // Blobs of a 640 x 480 grey image.
  // The direct calls read the control's own pixels (the same memory).
  auto image = bench::MakeControl(2);
  YImageBW8 twin;
  // The twin is pointed at the control's buffer instead of getting pixels of its own, so the
  // control has to stay alive and keep its size for as long as the twin is used.
  twin.SetImagePtr(kW, kH, Fill(image.get(), kW, kH, Blobs), 0);
  auto coded = bench::MakeControl(36);
  // 128 lies between the two grey levels of Blobs, 20 and 220. The direct object gets the same
  // value, as the object counts are comparable only with equal thresholds.
  InvokeByName(coded.get(), "Threshold", DISPATCH_PROPERTYPUT, {Variant::I2(128)});
  YCodedImage direct;
  direct.SetThreshold(128);
  suite.Row("BuildObjects through the coded-image control (640x480)", "image")
      .Ours([&] { InvokeByName(coded.get(), "BuildObjects", DISPATCH_METHOD, {Variant::Dispatch(image.get())}); })
      .Peer("YCodedImage::BuildObjects direct", [&] { direct.BuildObjects(&twin); })
      .Check([&] {
        const int n = InvokeByName(coded.get(), "NumberOfObjects", DISPATCH_PROPERTYGET, {}).value.lVal;
        return n == direct.GetNumObjects() ? bench::Verdict::Identical("object count")
                                           : bench::Verdict::Different("object count");
      });

  // A 32 x 24 pattern matched in a 640 x 480 texture.
  auto scene = bench::MakeControl(2);
  auto patternImage = bench::MakeControl(2);
  YImageBW8 sceneTwin, patternTwin;
  sceneTwin.SetImagePtr(kW, kH, Fill(scene.get(), kW, kH, Texture), 0);
  // The pattern equals the scene's 32 x 24 window at (200, 150). Because of the texture's period,
  // the same window also occurs at x = 420 and y = 370, four places in all, so the check relies on
  // both sides ranking equal matches alike.
  patternTwin.SetImagePtr(32, 24,
                          Fill(patternImage.get(), 32, 24, [](int x, int y) { return Texture(x + 200, y + 150); }), 0);
  auto match = bench::MakeControl(37);
  InvokeByName(match.get(), "LearnPattern", DISPATCH_METHOD, {Variant::Dispatch(patternImage.get())});
  YMatch directMatch;
  directMatch.LearnPattern(&patternTwin);
  suite.Row("Match through the matching control (32x24 in 640x480)", "image")
      .Ours([&] { InvokeByName(match.get(), "Match", DISPATCH_METHOD, {Variant::Dispatch(scene.get())}); })
      .Peer("YMatch::Match direct", [&] { directMatch.Match(&sceneTwin); })
      .Check([&] {
        // The vector gets its full size before addresses are taken: args keeps pointers to its
        // elements, and growing it would leave them dangling. Elements 0, 1 and 5 are compared
        // with the centre and the score of match 0.
        std::vector<Variant> out(6);
        std::vector<Variant> args{Variant::I4(0)};
        for (auto& v : out) args.push_back(Variant::Ref(&v));
        InvokeByName(match.get(), "GetPosition", DISPATCH_METHOD, std::move(args));
        const YMatchPosition* p = directMatch.GetPosition(0);
        return ToR4(out[0]) == p->m_f32CenterX && ToR4(out[1]) == p->m_f32CenterY && ToR4(out[5]) == p->m_f32Score
                   ? bench::Verdict::Identical("position")
                   : bench::Verdict::Different("position");
      });

  // Reading the characters of the blob image with a font of its own boxes.
  auto ocr = bench::MakeControl(42);
  YOCR directOcr;
  // Serves only the control, which takes its settings by property name. The five direct setters
  // below repeat the values and have to change with them, or the two sides would read under
  // different settings.
  auto setUp = [&](auto put) {
    put("Threshold", 128);
    put("MinCharWidth", 2);
    put("MinCharHeight", 2);
    put("NoiseArea", 2);
    put("CharSpacing", 2);
  };
  setUp([&](const char* name, int v) { InvokeByName(ocr.get(), name, DISPATCH_PROPERTYPUT, {Variant::I4(v)}); });
  directOcr.SetThreshold(128);
  directOcr.SetMinCharWidth(2);
  directOcr.SetMinCharHeight(2);
  directOcr.SetNoiseArea(2);
  directOcr.SetCharSpacing(2);
  // 6 and 5 are the width and height of an uncut box drawn by Blobs.
  InvokeByName(ocr.get(), "NewFont", DISPATCH_METHOD, {Variant::I4(6), Variant::I4(5)});
  directOcr.NewFont(6, 5);
  InvokeByName(ocr.get(), "BuildObjects", DISPATCH_METHOD, {Variant::Dispatch(image.get())});
  InvokeByName(ocr.get(), "FindAllChars", DISPATCH_METHOD, {Variant::Dispatch(image.get())});
  // Learning comes last because it names a character by its index, 0, among those just found. The
  // I4 value -1 has the same 32 bits as the 0xFFFFFFFFu of the direct call.
  InvokeByName(ocr.get(), "LearnPattern", DISPATCH_METHOD,
               {Variant::Dispatch(image.get()), Variant::I4(0), Variant::I4('X'), Variant::I4(-1)});
  directOcr.BuildObjects(&twin);
  directOcr.FindAllChars(&twin);
  directOcr.LearnPattern(&twin, 0, 'X', 0xFFFFFFFFu);
  Variant text;
  // One byte longer than the limit of 256 passed to Recognize, which writes straight into the
  // string's storage.
  std::string directText(257, ' ');
  suite.Row("Read (OCR recognise) through the OCR control (640x480)", "image")
      .Ours([&] {
        InvokeByName(ocr.get(), "RecognizeClass", DISPATCH_METHOD,
                     {Variant::Dispatch(image.get()), Variant::I4(256), Variant::I4(-1), Variant::Ref(&text)});
      })
      .Peer("YOCR::Recognize direct", [&] { directOcr.Recognize(&twin, 256, 0xFFFFFFFFu, directText.data()); })
      .Check([&] {
        return text.bstrVal == FromNarrow(directText) ? bench::Verdict::Identical("text")
                                                      : bench::Verdict::Different("text");
      });

  // A 32 x 32 Data Matrix symbol at 8 pixels a module, turned by 5 degrees
  // (the row needs libdmtx's encoder).
  const mxtest::Grid grid = mxtest::EncodeEcc200(9, "KNOWN SIZE 32 x 32", 0);
  // Static so that the fill lambda further down can use it without a capture; only a lambda
  // without captures converts to the plain function pointer that Fill takes.
  static YImage<unsigned char> rendered;
  // This and the next variables stand outside the if block because the row's lambdas refer to them
  // until suite.Run returns.
  YImageBW8 symbolTwin;
  auto symbol = bench::MakeControl(2);
  auto mxc = bench::MakeControl(48);
  YMatrixCode directMxc(MXC_SIZE_UNKNOWN);  // set up as the control is
  Variant symbolText;
  char directSymbol[257] = {};
  if (grid.width) {
    mxtest::Render how;
    how.pitch = 8;
    how.angleDeg = 5;
    // The margin leaves room for the turned symbol: 32 modules of 8 pixels make 256, which at 5
    // degrees spans about 277, inside 256 + 160 = 416 across and 256 + 140 = 396 down.
    how.width = grid.width * 8 + 160;
    how.height = grid.height * 8 + 140;
    mxtest::Draw(grid, how, rendered);
    symbolTwin.SetImagePtr(how.width, how.height,
                           Fill(symbol.get(), how.width, how.height,
                                [](int x, int y) { return static_cast<int>(*rendered.GetImagePtr(x, y)); }),
                           0);
    // The control and the direct reader get the same three settings; the cell pitch of 8 has to
    // follow how.pitch.
    InvokeByName(mxc.get(), "SymbolSize", DISPATCH_PROPERTYPUT, {Variant::I4(MXC_SIZE_32)});
    InvokeByName(mxc.get(), "Contrast", DISPATCH_PROPERTYPUT, {Variant::I4(MXC_BLACK_ON_WHITE)});
    InvokeByName(mxc.get(), "SetCellPitch", DISPATCH_METHOD, {Variant::R4(8), Variant::R4(8)});
    directMxc.SetSymbolSize(MXC_SIZE_32);
    directMxc.SetContrast(MXC_BLACK_ON_WHITE);
    directMxc.SetCellPitch(8, 8);
    suite.Row("ReadSymbol through the matrix-code control (32x32 symbol)", "image")
        .Ours([&] {
          InvokeByName(mxc.get(), "ReadSymbol", DISPATCH_METHOD,
                       {Variant::Dispatch(symbol.get()), Variant::Ref(&symbolText)});
        })
        .Peer("YMatrixCode::ReadSymbol direct", [&] { directMxc.ReadSymbol(&symbolTwin, directSymbol, 256); })
        .Check([&] {
          // The length test keeps two failed reads, both with empty text, from counting as
          // identical.
          return symbolText.bstrVal == FromNarrow(directSymbol) && std::strlen(directSymbol) > 0
                     ? bench::Verdict::Identical("text")
                     : bench::Verdict::Different("text");
        });
  }
  YOk();
  return suite.Run();
}
