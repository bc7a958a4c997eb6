// Verifier rows: locating a 12-character text in a 1024 x 512 sample
// against a correlation of its template over the sample, and one full
// inspection against a normalised correlation of every character at its
// place.
#include <opencv2/imgproc.hpp>

#include "YOCV.h"
#include "bench_common.h"

namespace {

constexpr int kChars = 12, kCellW = 20, kCellH = 28, kPitch = 26;

// Twelve blocky glyphs: each a 5 x 7 grid of 4-pixel cells, bright on dark,
// the first glyph's top-left at (x, y).
void DrawText(YImageBW8& img, int x, int y) {
  std::mt19937 rng(7);
  for (int c = 0; c < kChars; ++c)
    for (int gy = 0; gy < 7; ++gy)
      for (int gx = 0; gx < 5; ++gx) {
        const bool on = (rng() % 2) != 0;
        if (!on) continue;
        for (int py = 0; py < 4; ++py)
          for (int px = 0; px < 4; ++px) *img.GetImagePtr(x + c * kPitch + gx * 4 + px, y + gy * 4 + py) = 210;
      }
}

void Dark(YImageBW8& img, unsigned seed) {
  std::mt19937 rng(seed);
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) *img.GetImagePtr(x, y) = static_cast<unsigned char>(20 + rng() % 16);
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);
  // The template: the text alone with a margin; the sample: the same text
  // at (403, 237) of a 1024 x 512 noisy image.
  const int tw = kChars * kPitch + 24, th = kCellH + 24;
  YImageBW8 tmpl(tw, th), sample(1024, 512);
  Dark(tmpl, 1);
  DrawText(tmpl, 12, 12);
  Dark(sample, 2);
  DrawText(sample, 403, 237);
  YCodedImage coded;
  coded.SetThreshold(120);
  coded.BuildObjects(&tmpl);
  YOCV model;
  model.SetTemplateImage(&tmpl);
  model.CreateTemplateObjects(&coded, Y_SELECTED_ANY);
  model.CreateTemplateChars(Y_SELECTED_ANY, OCV_CREATE_CHAR_GROUP);
  // One character per glyph cell: group the objects of each cell.
  model.DeleteTemplateChars(Y_SELECTED_ANY);
  for (int c = 0; c < kChars; ++c) {
    model.SelectTemplateObjects(0, 0, tw, th, Y_SELECTED_TRUE);  // all off
    model.SelectTemplateObjects(12 + c * kPitch, 12, kCellW, kCellH, Y_SELECTED_FALSE);
    model.CreateTemplateChars(Y_SELECTED_TRUE, OCV_CREATE_CHAR_GROUP);
    model.SelectTemplateObjects(0, 0, tw, th, Y_SELECTED_TRUE);
  }
  model.CreateTemplateTexts(Y_SELECTED_ANY);
  model.Learn(&tmpl, Y_SELECTED_ANY, Y_SELECTED_ANY);
  YOCVText& text = model.m_Texts[0];
  const unsigned nChars = text.m_Chars.GetNumElements();

  // The whole sample is searched for the row that locates.
  YOCV wide;
  wide.SetTemplateImage(&tmpl);
  wide.CreateTemplateObjects(&coded, Y_SELECTED_ANY);
  wide.CreateTemplateChars(Y_SELECTED_ANY, OCV_CREATE_CHAR_GROUP);
  wide.CreateTemplateTexts(Y_SELECTED_ANY);
  wide.Learn(&tmpl, Y_SELECTED_ANY, Y_SELECTED_ANY);
  YOCVText& wideText = wide.m_Texts[0];
  wideText.m_f32ShiftXTolerance = 1024;
  wideText.m_f32ShiftYTolerance = 512;
  // A coarse step of 2: the 4-pixel cells of these glyphs give score peaks
  // that a step of 4 can miss (the fine pass then settles a glyph away).
  wideText.m_un32ShiftXStride = wideText.m_un32ShiftYStride = 2;
  wide.Inspect(&sample, 120);  // fills the text's location image: the whole sample

  cv::Mat S = bench::Wrap(sample);
  cv::Mat T =
      bench::Wrap(tmpl)(cv::Rect(wideText.m_n32Left, wideText.m_n32Top, wideText.m_n32Right - wideText.m_n32Left + 1,
                                 wideText.m_n32Bottom - wideText.m_n32Top + 1))
          .clone();
  cv::Mat corr;
  suite.Row("OCV locate 12-char text", bench::Size("BW8", sample))
      .Ours([&] { wide.LocateText(wideText); })
      .Peer("cv::matchTemplate CCORR", [&] { cv::matchTemplate(S, T, corr, cv::TM_CCORR); })
      .Check([&] {
        // Both must place the text where it was drawn: (403 - 12, 237 - 12)
        // is the template's origin in the sample.
        double best;
        cv::Point at;
        cv::minMaxLoc(corr, nullptr, &best, nullptr, &at);
        const float ox = wide.m_f32OriginX + wideText.m_f32SampleCenterX - wideText.m_f32HalfWidth;
        const float oy = wide.m_f32OriginY + wideText.m_f32SampleCenterY - wideText.m_f32HalfHeight;
        const int ex = 403 - 12 + wideText.m_n32Left, ey = 237 - 12 + wideText.m_n32Top;
        const bool ours = std::fabs(ox - ex) <= 1 && std::fabs(oy - ey) <= 1;
        const bool peer = std::abs(at.x - ex) <= 1 && std::abs(at.y - ey) <= 1;
        if (ours && peer)
          return bench::Verdict::NotComparable("scores differ by design; both find the text within 1 px");
        return bench::Verdict::Different("text found at (" + std::to_string(ox) + "," + std::to_string(oy) + ") / (" +
                                         std::to_string(at.x) + "," + std::to_string(at.y) + "), drawn at (" +
                                         std::to_string(ex) + "," + std::to_string(ey) + ")");
      });

  std::vector<cv::Mat> glyphs, places;
  std::vector<float> peerScores(nChars);
  for (unsigned c = 0; c < nChars; ++c) {
    const YOCVChar& ch = text.m_Chars[c];
    const cv::Rect box(ch.m_n32Left, ch.m_n32Top, ch.m_n32Right - ch.m_n32Left + 1, ch.m_n32Bottom - ch.m_n32Top + 1);
    glyphs.push_back(bench::Wrap(tmpl)(box).clone());
    places.push_back(S(box + cv::Point(403 - 12, 237 - 12)));
  }
  // The inspected region: the text's place in the sample with a 20-pixel
  // frame, so that the text lies where the template puts it.
  YROIBW8 around(&sample, 403 - 12 - 20, 237 - 12 - 20, tw + 40, th + 40);
  cv::Mat one;
  suite.Row("OCV inspect 12 chars", bench::Size("BW8", around))
      .Ours([&] { model.Inspect(&around, 120); })
      .Peer("12x cv::matchTemplate CCOEFF_NORMED",
            [&] {
              for (unsigned c = 0; c < nChars; ++c) {
                cv::matchTemplate(places[c], glyphs[c], one, cv::TM_CCOEFF_NORMED);
                peerScores[c] = one.at<float>(0, 0);
              }
            })
      .Check([&] {
        double worst = 0;
        for (unsigned c = 0; c < nChars; ++c)
          worst = std::max(worst, std::fabs(static_cast<double>(peerScores[c]) - 1.0));
        if (model.GetDiagnostics() != 0) return bench::Verdict::Different("our inspection reports a defect");
        // The background noise differs between template and sample.
        if (worst > 0.1) return bench::Verdict::Different("peer correlation below 0.9");
        return bench::Verdict::NotComparable("ours also locates and rates areas and sums; both pass all " +
                                             std::to_string(nChars) + " characters");
      });
  return suite.Run();
}
