// Lumarix demo: renders a sample inspection scene, saves and reloads it as
// BMP, TIFF and JPEG, works on it through nested regions with masks,
// thresholds it automatically, trips and prints an error, stores a vector
// file, and draws the result (image, region frames, mask, histogram plot)
// into a device context saved as a BMP file a person can open.
//
// Usage: lumarix_demo [output-folder]   (default: the current folder)
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "YImage.h"

namespace {

std::string g_out = ".";

std::string Out(const char* name) { return g_out + "/" + name; }

bool Check(const char* what) {
  if (YFailure()) {
    std::printf("  %-44s FAILED: %d %s\n", what, YGetError(), YGetErrorText());
    return false;
  }
  std::printf("  %-44s ok\n", what);
  return true;
}

// A grey part on a lit background: a shaded plate with four bright pads and
// a dark slot, plus mild seeded noise.
void RenderSample(YImageBW8& image) {
  image.SetSize(640, 480);
  unsigned seed = 12345;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      double v = 40 + 30.0 * x / 639.0 + 20.0 * y / 479.0;  // background shading
      if (x >= 120 && x < 520 && y >= 90 && y < 390) v = 110;  // plate
      for (int pad = 0; pad < 4; ++pad) {
        const double cx = 200 + (pad % 2) * 240, cy = 160 + (pad / 2) * 160;
        if (std::hypot(x - cx, y - cy) < 38) v = 215;
      }
      if (x >= 290 && x < 350 && y >= 200 && y < 280) v = 25;  // slot
      seed = seed * 1103515245u + 12345u;
      v += static_cast<int>((seed >> 16) % 9) - 4;
      image.SetPixel(static_cast<YBW8>(std::clamp(v, 0.0, 255.0)), x, y);
    }
  }
  image.SetTitle(const_cast<char*>("Lumarix sample plate"));
}

int CountDifferences(YROIBW8& a, YROIBW8& b) {
  int diff = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) diff += a.GetPixel(x, y) != b.GetPixel(x, y);
  return diff;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_out = argv[1];
  // A headless program: failures are reported by the error code, never by a box.
  YSetTraceMode(Y_TRACE_SILENT);
  std::printf("Lumarix %s (SIMD paths %s)\n", YGetVersion(), YGetMMX() ? "on" : "off");

  std::printf("Images and files\n");
  YImageBW8 sample;
  RenderSample(sample);
  YOk();
  sample.Save(Out("sample.bmp").c_str(), Y_FILE_FORMAT_BMP);
  Check("save sample.bmp");
  sample.Save(Out("sample.tif").c_str(), Y_FILE_FORMAT_PACKED_GRAY_LEVEL_TIFF);
  Check("save sample.tif (PackBits)");
  sample.Save(Out("sample.jpg").c_str(), Y_FILE_FORMAT_GRAY_LEVEL_JPEG);
  Check("save sample.jpg");
  YImageBW8 reloaded;
  IMAGE_FILE_TYPES type = reloaded.Load(Out("sample.tif").c_str());
  if (Check("reload sample.tif"))
    std::printf("    file type %d, %dx%d, title \"%s\", %d pixels differ\n", static_cast<int>(type),
                reloaded.GetWidth(), reloaded.GetHeight(), reloaded.GetTitle() ? reloaded.GetTitle() : "",
                CountDifferences(sample, reloaded));

  std::printf("Regions and masks\n");
  YROIBW8 plate(&sample, 120, 90, 400, 300);
  YROIBW8 pad(&plate, 30, 20, 100, 100);  // nested: around the top-left pad
  pad.SetEllipseMask(0, 0, 100, 100);
  std::printf("  pad total origin (%d,%d), %u mask runs\n", pad.GetTotalOrgX(), pad.GetTotalOrgY(),
              pad.GetMaskRuns().GetNumElements());

  std::printf("Automatic threshold\n");
  YImageBW8 binary(640, 480);
  const YBW8 level = ImgAutoThreshold(&sample, IMG_ISODATA_THRESHOLD);
  Check("ISODATA level of the whole image");
  ImgThreshold(&sample, &binary, level);
  Check("threshold into a binary image");
  YBW8HistogramVector histogram;
  ImgHistogram(&pad, &histogram);
  Check("histogram inside the pad's elliptic mask");
  unsigned inside = 0;
  for (unsigned i = 0; i < histogram.GetNumElements(); ++i) inside += histogram[i];
  std::printf("    level %d; %u pixels counted inside the mask\n", level, inside);

  std::printf("Errors\n");
  pad.Attach(&pad);  // a region cannot be its own parent
  std::printf("  attach a region to itself: %d \"%s\"\n", YGetError(), YGetErrorText());
  YOk();

  std::printf("Vector files\n");
  YBW8Vector lookup(256);
  lookup.SetupThreshold(level, 0, 255);
  lookup.Save(Out("threshold.lut").c_str());
  Check("save threshold.lut");
  YBW8Vector lookupBack;
  lookupBack.Load(Out("threshold.lut").c_str());
  if (Check("reload threshold.lut"))
    std::printf("    %u elements; entry %d = %d, entry %d = %d\n", lookupBack.GetNumElements(), level - 1,
                lookupBack[level - 1], level, lookupBack[level]);

  std::printf("Drawing\n");
  HDC dc = lumarix::platform::CreateRasterDC(640 + 420, 480);
  YOk();
  sample.Draw(dc, 1.0f, 1.0f);
  Check("draw the image");
  HPEN red = CreatePen(PS_SOLID, 2, RGB(255, 40, 40));
  HPEN green = CreatePen(PS_SOLID, 1, RGB(40, 220, 40));
  HGDIOBJ oldPen = SelectObject(dc, red);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
  plate.DrawFrame(dc, Y_FRAME_OUTSIDE, 1, 1.0f, 1.0f, 0.0f, 0.0f);
  SelectObject(dc, green);
  pad.DrawFrame(dc, Y_FRAME_ON, 0, 1.0f, 1.0f, 0.0f, 0.0f);
  pad.DrawMask(dc, 1.0f, 1.0f, 0.0f, 0.0f);
  SelectObject(dc, GetStockObject(BLACK_PEN));

  // The histogram of the whole image as a plot beside it.
  YBW8HistogramVector full;
  ImgHistogram(&sample, &full);
  YBW32Vector plot(256);
  plot.SetNumElements(256);
  for (unsigned i = 0; i < 256; ++i) plot[i] = full[i];
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  Rectangle(dc, 640, 0, 640 + 420, 480);
  plot.Draw(dc, 400.0f, 300.0f, 650.0f, 90.0f);
  Check("draw the histogram plot");
  SetBkMode(dc, TRANSPARENT);
  const char* caption = "Grey-level histogram";
  TextOutA(dc, 660, 40, caption, static_cast<int>(std::strlen(caption)));
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(red);
  DeleteObject(green);
  const std::string picture = Out("lumarix_demo.bmp");
  const bool saved = lumarix::platform::SaveRasterAsBmp(dc, picture.c_str());
  DeleteDC(dc);
  std::printf("  %-44s %s\n", "save lumarix_demo.bmp", saved ? "ok" : "FAILED");
  std::printf("Pictures written to %s\n", g_out.c_str());
  return saved && YSuccess() ? 0 : 1;
}
