// Lumarix demo: a short inspection of a generated part with every library.
// The stand-in acquisition board's camera shows the part sliding under it;
// the frames are grabbed through the acquisition library and recorded as an
// AVI sequence; the last one is inspected: fiducial (finder and matcher),
// an edge and a hole (gauges), the row of holes (blobs), the lot number
// (OCR and verifier) and the serial number (Data Matrix). It prints a
// results table and saves the image with every result drawn over it. Then
// the same with a defective part: a smudged character and a missing hole.
//
// Usage: lumarix_demo [output-folder]   (default: the current folder)
#include <chrono>
#include <cstdio>
#include <string>

#include "Inspection.h"

using namespace inspection;

namespace {

// The part slides in from the left and settles off its nominal place.
Scene Step(int frame, int frames, bool defective) {
  const double t = static_cast<double>(frame) / (frames - 1);
  Scene s;
  s.dx = -160 * (1 - t) * (1 - t) + 6.4;
  s.dy = 2.0 * (1 - t) - 3.7;
  s.smudgedChar = s.missingHole = defective;
  s.noiseSeed = 7u + static_cast<unsigned>(frame);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : ".";
  YSetTraceMode(Y_TRACE_SILENT);  // a headless program: errors go to the table, never a box
  const auto start = std::chrono::steady_clock::now();
  std::printf("Lumarix %s inspection demo (SIMD paths %s)\n", YGetVersion(), YGetMMX() ? "on" : "off");
  Camera camera;
  Inspector inspector;
  if (!camera.Ok() || !inspector.Ok()) {
    std::printf("setting up failed: %d %s\n", YGetError(), YGetErrorText());
    return 1;
  }
  std::printf("models learnt from the reference part in %.0f ms\n", inspector.LearnMs());
  bool asExpected = true;
  for (bool defective : {false, true}) {
    const std::string name = defective ? "defective" : "good";
    std::printf("\n%s part\n", defective ? "A defective" : "A good");
    constexpr int kFrames = 12;
    YImageSequence movie(kWidth, kHeight, Y_IMAGE_BW8);
    const std::string avi = out + "/inspection_" + name + ".avi";
    movie.StartSaving(avi.c_str(), reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1)));  // no options dialog
    YImageBW8 frame;
    Row grab{"grab (acquisition, stand-in)", "", "a frame each", false, 0};
    int grabbed = 0;
    const auto t = std::chrono::steady_clock::now();
    for (; grabbed < kFrames && camera.Grab(Step(grabbed, kFrames, defective), frame); ++grabbed)
      movie.AddImage(&frame);
    grab.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    movie.CloseFile();
    grab.pass = grabbed == kFrames;
    grab.value = std::to_string(grabbed) + " of " + std::to_string(kFrames) + " frames";
    const Results r = inspector.Inspect(frame, &grab);
    std::fputs(Table(r).c_str(), stdout);
    HDC dc = inspector.Annotate(frame, r);
    const std::string picture = out + "/inspection_" + name + ".bmp";
    const bool saved = dc && lumarix::platform::SaveRasterAsBmp(dc, picture.c_str());
    if (dc) DeleteDC(dc);
    std::printf("  annotated picture: %s%s\n  the part moving under the camera: %s (%d frames)\n", picture.c_str(),
                saved ? "" : " (NOT SAVED)", avi.c_str(), kFrames);
    asExpected = asExpected && saved && r.pass == !defective;
  }
  const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("\n%s in %.2f s\n", asExpected ? "Both parts judged as expected" : "UNEXPECTED RESULTS", total);
  return asExpected ? 0 : 1;
}
