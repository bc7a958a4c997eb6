// The image view and the image document's clipboard.
//   Zoomed repaint: a 2048 x 2048 grey document's view, 1024 x 768 client,
//     repainted at 2:1 and 4:1 (the visible part through the grey lookup
//     into the view's 24-bit raster) against OpenCV's nearest-neighbour
//     resize of that part followed by a lookup table.
//   Paste with row flip: a 2048 x 2048 8-bit bottom-up clipboard bitmap
//     pasted into a grey document (parse, resize, rows copied top-down)
//     against cv::flip of the same rows.
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "Clipboard.h"
#include "Settings.h"
#include "app/Registration.h"
#include "bench_common.h"
#include "docs/YAccImgDoc.h"
#include "docs/YAccImgView.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace {

using namespace lumarix;
using namespace lumarix::frontend;

constexpr int kSide = 2048, kClientW = 1024, kClientH = 768;

// Every raster pixel of the client area against the peer's grey output.
bench::Verdict CompareRaster(HDC raster, const cv::Mat& peer) {
  int w = 0, h = 0, stride = 0, bpp = 0;
  const unsigned char* bits = platform::RasterBits(raster, &w, &h, &stride, &bpp);
  if (!bits || bpp != 24 || w < kClientW || h < kClientH) return bench::Verdict::Different("raster shape");
  for (int y = 0; y < kClientH; ++y) {
    const unsigned char* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
    const unsigned char* want = peer.ptr<unsigned char>(y);
    for (int x = 0; x < kClientW; ++x)
      for (int c = 0; c < 3; ++c)
        if (row[3 * x + c] != want[x])
          return bench::Verdict::Different("at (" + std::to_string(x) + ", " + std::to_string(y) + ")");
  }
  return bench::Verdict::Identical();
}

std::vector<std::uint8_t> BottomUpDib(const cv::Mat& rows) {
  std::vector<std::uint8_t> block(40 + 1024 + static_cast<std::size_t>(rows.cols) * rows.rows);
  auto put = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(0, 40);
  put(4, static_cast<std::uint32_t>(rows.cols));
  put(8, static_cast<std::uint32_t>(rows.rows));
  block[12] = 1;
  block[14] = 8;
  for (int i = 0; i < 256; ++i)
    block[40 + 4 * i] = block[41 + 4 * i] = block[42 + 4 * i] = static_cast<std::uint8_t>(i);
  // Memory row r is picture row rows - 1 - r.
  for (int r = 0; r < rows.rows; ++r)
    std::memcpy(block.data() + 1064 + static_cast<std::size_t>(r) * rows.cols, rows.ptr(r), rows.cols);
  return block;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  const std::string dir = std::filesystem::temp_directory_path().string() + "/lumarix-bench-frontend-image";
  std::filesystem::create_directories(dir);
  settings::SetStoreFiles(dir + "/user.settings", dir + "/machine.settings");
  Prompts prompts;
  prompts.messageBox = [](const std::string&, const std::string&, unsigned) { return platform::kIdOk; };
  YAccApp app(prompts);
  RegisterFrontend(app);
  app.CppScript().OnNewDocument();
  app.VbScript().OnNewDocument();

  NewDocumentSpec spec{"YBW8Image1", kSide, kSide, 1};
  YAccImgDoc& doc = NewImageDocument(app, spec);
  bench::FillNoise(*doc.GetImageBW8(), 7);
  YAccImgView& view = *doc.FirstView();
  view.Resize(kClientW, kClientH);
  cv::Mat source = bench::Wrap(*doc.GetImageBW8());
  cv::Mat lut(1, 256, CV_8UC1);
  for (int i = 0; i < 256; ++i) lut.at<unsigned char>(i) = static_cast<unsigned char>(i);

  // Rows run after all are declared: each keeps its own outputs.
  static cv::Mat zoomed[2], peer[2];
  for (int index : {1, 2}) {
    const int zoom = 1 << index;
    const cv::Rect part(0, 0, kClientW / zoom + 1, kClientH / zoom + 1);
    cv::Mat& z = zoomed[index - 1];
    cv::Mat& p = peer[index - 1];
    suite.Row("Zoomed repaint " + std::to_string(zoom) + ":1", "BW8 2048x2048, 1024x768 client")
        .Ours([&view, index] {
          view.SetZoomIndex(index);
          view.Render(true);
        })
        .Peer("cv::resize nearest + cv::LUT",
              [&source, &lut, &z, &p, part, zoom] {
                cv::resize(source(part), z, cv::Size(), zoom, zoom, cv::INTER_NEAREST);
                cv::LUT(z, lut, p);
              })
        .Check([&view, &p, index] {
          view.SetZoomIndex(index);
          view.Render(true);
          return CompareRaster(view.Raster(), p);
        });
  }

  // The paste: the document's view is made small (when its row runs) so the
  // repaint after the paste costs nothing next to it.
  YImageBW8 picture(kSide, kSide);
  bench::FillNoise(picture, 11);
  const cv::Mat pictureRows = bench::Wrap(picture).clone();
  cv::Mat bottomUp;
  cv::flip(pictureRows, bottomUp, 0);
  const std::vector<std::uint8_t> block = BottomUpDib(bottomUp);
  clipboard::OpenClipboard(&app);
  clipboard::EmptyClipboard();
  clipboard::SetClipboardData(clipboard::CF_DIB, block);
  clipboard::CloseClipboard();
  cv::Mat flipped;
  suite.Row("Paste with row flip", "BW8 2048x2048 DIB")
      .Ours([&] {
        if (view.Width() != 1) view.Resize(1, 1);
        doc.OnPaste();
        app.CppScript().OnClear();
        app.VbScript().OnClear();
      })
      .Peer("cv::flip", [&] { cv::flip(bottomUp, flipped, 0); })
      .Identical(*doc.GetImageBW8(), flipped);
  return suite.Run();
}
