// Character recognition against OpenCV on one thread: segmenting a text
// line into character boxes, and reading characters against a font.
#include <cstring>
#include <random>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "YOCR.h"
#include "YOCV.h"
#include "bench_common.h"

namespace {

// Times three jobs of the vision library against OpenCV equivalents: cutting a text line into
// boxes, reading characters with a learnt font, and summing samples for a print checker. Input is
// synthetic and seeded, so the true character count and classes are known in advance. Each section
// prepares its images first, then hands a row a timed lambda for each side and a check on the
// results they leave in shared locals. Those locals are captured by reference and must stay in
// scope through suite.Run().
constexpr int kGlyphW = 24, kGlyphH = 32;

// Class k: a 6 x 8 block picture of its own, each block 4 x 4 pixels.
void DrawGlyph(YImageBW8& img, int x0, int y0, int k) {
  // The seed depends on k alone, so a class looks the same on the font sheet and in the text, and
  // a perfect reader finds an exact match.
  std::mt19937 rng(1000u + static_cast<unsigned>(k));
  for (int by = 0; by < 8; ++by)
    for (int bx = 0; bx < 6; ++bx) {
      const unsigned char v = rng() % 2 ? 230 : 20;
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) *img.GetImagePtr(x0 + 4 * bx + x, y0 + 4 * by + y) = v;
    }
}

void Clear(YImageBW8& img, unsigned char v) {
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) *img.GetImagePtr(x, y) = v;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Suite suite(argc, argv);

  // A 2048 x 256 line of 50 ring-shaped characters, 24 x 36, light on dark.
  YImageBW8 line(2048, 256);
  Clear(line, 25);
  // Counted by the drawing loop rather than computed: x0 runs 16, 56 and so on to 2016, which
  // gives 51 rings.
  int expected = 0;
  for (int x0 = 16; x0 + 24 < 2048; x0 += 40, ++expected)
    for (int y = 0; y < 36; ++y)
      for (int x = 0; x < 24; ++x)
        if (x < 4 || x >= 20 || y < 4 || y >= 32) *line.GetImagePtr(x0 + x, 110 + y) = 225;
  YOCR seg;
  cv::Mat L = bench::Wrap(line), bin, labels, stats, centroids;
  int components = 0;
  suite.Row("Segment text line", bench::Size("BW8", line))
      .Ours([&] {
        seg.BuildObjects(&line);
        seg.FindAllChars(&line);
      })
      .Peer("cv::threshold+connectedComponentsWithStats",
            [&] {
              // 127 lies between the background at 25 and the rings at 225.
              cv::threshold(L, bin, 127, 255, cv::THRESH_BINARY);
              // Label 0 is the background, hence the minus one.
              components = cv::connectedComponentsWithStats(bin, labels, stats, centroids, 8) - 1;
            })
      .Check([&] {
        if (seg.GetNumChars() != expected || components != expected)
          return bench::Verdict::Different("boxes " + std::to_string(seg.GetNumChars()) + ", components " +
                                           std::to_string(components));
        // The two sides may list boxes in different orders, so each component is looked up among
        // all characters. Its statistics sit in row i + 1 because row 0 describes the background.
        for (int i = 0; i < components; ++i) {
          const int* s = stats.ptr<int>(i + 1);
          bool found = false;
          for (int c = 0; c < seg.GetNumChars() && !found; ++c)
            found = seg.CharGetOrgX(c) == s[cv::CC_STAT_LEFT] && seg.CharGetOrgY(c) == s[cv::CC_STAT_TOP] &&
                    seg.CharGetWidth(c) == s[cv::CC_STAT_WIDTH] && seg.CharGetHeight(c) == s[cv::CC_STAT_HEIGHT];
          if (!found) return bench::Verdict::Different("box of component " + std::to_string(i));
        }
        return bench::Verdict::Identical("same boxes");
      });

  // A 40-class font of 12 x 16 patterns learnt from 24 x 32 glyphs, and 100
  // characters to read.
  constexpr int kClasses = 40, kChars = 100;
  // Cells are 28 pixels apart, with the glyph 2 pixels in from the left and 4 down. Every later
  // rectangle repeats this arithmetic and must change with it.
  YImageBW8 sheet(kClasses * (kGlyphW + 4), kGlyphH + 8), text(kChars * (kGlyphW + 4), kGlyphH + 8);
  Clear(sheet, 20);
  Clear(text, 20);
  YOCR ocr;
  ocr.NewFont(12, 16);
  ocr.SetTextColor(OCR_LIGHT_ON_DARK);
  ocr.SetCompareAspectRatio(0);
  for (int k = 0; k < kClasses; ++k) {
    DrawGlyph(sheet, 2 + k * (kGlyphW + 4), 4, k);
    // The pattern's code is the class number k, which lets the check compare codes with truth
    // directly.
    ocr.AddPatternFromImage(&sheet, 2 + k * (kGlyphW + 4), 4, kGlyphW, kGlyphH, k, OCR_ALL_CLASSES);
  }
  std::vector<int> truth(kChars);
  std::mt19937 rng(5);
  for (int c = 0; c < kChars; ++c) {
    truth[c] = static_cast<int>(rng() % kClasses);
    DrawGlyph(text, 2 + c * (kGlyphW + 4), 4, truth[c]);
    // Boxes are given by hand, so the row times reading without segmentation. For c = 0 the
    // corners are (2, 4) and (26, 36).
    ocr.AddChar(2 + c * (kGlyphW + 4), 4, 2 + c * (kGlyphW + 4) + kGlyphW, 4 + kGlyphH);
  }
  std::vector<unsigned short> read(kChars + 1);
  cv::Mat T = bench::Wrap(text), small;
  std::vector<cv::Mat> classes;
  cv::Mat S = bench::Wrap(sheet);
  for (int k = 0; k < kClasses; ++k) {
    cv::Mat p;
    // Halving 24 x 32 turns each 4 x 4 block into a uniform 2 x 2 one, so averaging keeps the
    // levels 20 and 230.
    cv::resize(S(cv::Rect(2 + k * (kGlyphW + 4), 4, kGlyphW, kGlyphH)), p, cv::Size(12, 16), 0, 0, cv::INTER_AREA);
    classes.push_back(p);
  }
  std::vector<int> peerRead(kChars);
  suite.Row("Read 100 characters, 40 classes", bench::Size("BW8", text))
      .Ours([&] { ocr.ReadText(&text, kChars, OCR_ALL_CLASSES, read.data()); })
      .Peer("cv::resize(INTER_AREA)+cv::norm(NORM_L2)",
            [&] {
              for (int c = 0; c < kChars; ++c) {
                cv::resize(T(cv::Rect(2 + c * (kGlyphW + 4), 4, kGlyphW, kGlyphH)), small, cv::Size(12, 16), 0, 0,
                           cv::INTER_AREA);
                double best = 1e300;
                for (int k = 0; k < kClasses; ++k) {
                  const double d = cv::norm(small, classes[k], cv::NORM_L2);
                  // The strict comparison keeps the lowest class on a tie.
                  if (d < best) {
                    best = d;
                    peerRead[c] = k;
                  }
                }
              }
            })
      .Check([&] {
        for (int c = 0; c < kChars; ++c)
          if (read[c] != truth[c] || peerRead[c] != truth[c])
            return bench::Verdict::Different("character " + std::to_string(c));
        return bench::Verdict::Identical("same text");
      });

  // Checker learning: 20 registered 512 x 512 samples summed and squared,
  // then the limits.
  constexpr int kSamples = 20, kSide = 512;
  YImageBW8 label(kSide + 64, kSide + 64);
  bench::FillNoise(label, 9);
  std::vector<YImageBW8> samples(kSamples);  // outlives the checker, which reads them in place
  YChecker checker;
  checker.Attach(&label);
  checker.SetTolerance(0, 0);
  checker.SetNormalize(OCV_NORMALIZE_NONE);
  checker.Register();
  for (int i = 0; i < kSamples; ++i) {
    // The size comes from the registered image, so this has to follow Register().
    samples[i].SetSize(checker.m_RegisteredImage.GetWidth(), checker.m_RegisteredImage.GetHeight());
    bench::FillNoise(samples[i], 100u + static_cast<unsigned>(i));
  }
  // Read before the timed lambda starts pointing m_RegisteredImage at the samples.
  const int rw = checker.m_RegisteredImage.GetWidth(), rh = checker.m_RegisteredImage.GetHeight();
  cv::Mat sum(rh, rw, CV_32F), sq(rh, rw, CV_32F);
  std::vector<cv::Mat> wrapped;
  for (auto& s : samples) wrapped.push_back(bench::Wrap(s));
  suite.Row("Checker learning, 20 samples", bench::Size("BW8", checker.m_RegisteredImage))
      .Ours([&] {
        // Each run starts from a reset, so the sums checked later cover 20 samples however often
        // the row repeats.
        checker.Learn(OCV_LEARN_RESET);
        checker.m_un32LearningState = 1;
        for (int i = 0; i < kSamples; ++i) {
          // The sample stands as the registered image, without a copy.
          checker.m_RegisteredImage.SetImagePtr(rw, rh, samples[i].GetImagePtr(0, 0), samples[i].GetRowPitch() * 8);
          checker.Learn(OCV_LEARN_RMS_DEVIATION);
        }
        checker.Learn(OCV_LEARN_READY);
      })
      .Peer("cv::accumulate+cv::accumulateSquare",
            [&] {
              // cv::accumulate adds to what the target holds; without clearing, a second run would
              // double the sums.
              sum.setTo(0);
              sq.setTo(0);
              for (auto& m : wrapped) {
                cv::accumulate(m, sum);
                cv::accumulateSquare(m, sq);
              }
            })
      .Check([&] {
        // Exact equality is fair in float: the largest square sum is 20 x 255 x 255 = 1300500,
        // below 2^24, so every partial sum is a whole number held without rounding.
        for (int y = 0; y < rh; ++y)
          for (int x = 0; x < rw; ++x)
            if (checker.m_SumImage.GetPixel(x, y) != sum.at<float>(y, x) ||
                checker.m_SquareSumImage.GetPixel(x, y) != sq.at<float>(y, x))
              return bench::Verdict::Different("sums at " + std::to_string(x) + "," + std::to_string(y));
        return bench::Verdict::Identical("same sums");
      });
  return suite.Run();
}
