// The look ahead of the candidate search's blob building: whether some
// 8-connected blob of one side of a threshold is larger than an area, and
// the runs of the blobs a search keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "SimdLevels.h"
#include "YObject.h"
#include "reading/BlobScreen.h"

namespace {

using lumarix::mxc::AnyBlobLarger;
using lumarix::mxc::BlobRun;
using lumarix::mxc::BuildKeptObjects;
using lumarix::mxc::KeptBlobRuns;
using lumarix::mxc::LookAtBothSides;
using lumarix::mxc::SideLook;

// A w x h image in rows of `pitch` bytes; the bytes past each row hold the
// other side of every threshold's neighbours, so that a look past the row
// shows.
struct Image {
  int w, h, pitch;
  std::vector<std::uint8_t> px;
  Image(int width, int height) : w(width), h(height), pitch(width + 13), px(static_cast<std::size_t>(pitch) * height) {}
  std::uint8_t& at(int x, int y) { return px[static_cast<std::size_t>(y) * pitch + x]; }
  bool Larger(std::uint8_t t, bool above, std::uint64_t area) {
    return AnyBlobLarger(px.data(), pitch, w, h, t, above, area);
  }
};

// Seeded blotches of every size: noise smoothed over 3 x 3 pixels.
Image Blotches(int w, int h, unsigned seed) {
  Image img(w, h);
  std::mt19937 rng(seed);
  std::vector<int> noise(static_cast<std::size_t>(w + 4) * (h + 4));
  for (int& v : noise) v = static_cast<int>(rng() % 256);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int sum = 0;
      for (int k = 0; k < 9; ++k) sum += noise[static_cast<std::size_t>(y + k / 3) * (w + 4) + x + k % 3];
      img.at(x, y) = static_cast<std::uint8_t>(sum / 9);
    }
    for (int x = w; x < img.pitch; ++x) img.at(x, y) = static_cast<std::uint8_t>(x % 2 ? 0 : 255);
  }
  return img;
}

// The largest 8-connected blob of the pixels on the chosen side, by a
// flood fill.
std::uint64_t LargestBlob(Image& img, std::uint8_t t, bool above) {
  std::vector<char> seen(static_cast<std::size_t>(img.w) * img.h, 0);
  std::uint64_t largest = 0;
  std::vector<std::pair<int, int>> stack;
  for (int y0 = 0; y0 < img.h; ++y0)
    for (int x0 = 0; x0 < img.w; ++x0) {
      if (seen[static_cast<std::size_t>(y0) * img.w + x0] || (img.at(x0, y0) > t) != above) continue;
      std::uint64_t size = 0;
      stack.assign(1, {x0, y0});
      seen[static_cast<std::size_t>(y0) * img.w + x0] = 1;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        ++size;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= img.w || ny >= img.h) continue;
            char& s = seen[static_cast<std::size_t>(ny) * img.w + nx];
            if (s || (img.at(nx, ny) > t) != above) continue;
            s = 1;
            stack.push_back({nx, ny});
          }
      }
      largest = std::max(largest, size);
    }
  return largest;
}

// The 8-connected blobs of the pixels on the chosen side, by a flood fill:
// each pixel's blob (-1 off the side), and each blob's size and whether it
// has a pixel on the first or last row or column.
struct Blobs {
  std::vector<int> of;
  std::vector<std::uint64_t> size;
  std::vector<bool> border;
};
Blobs Label(Image& img, std::uint8_t t, bool above) {
  Blobs b;
  b.of.assign(static_cast<std::size_t>(img.w) * img.h, -1);
  std::vector<std::pair<int, int>> stack;
  for (int y0 = 0; y0 < img.h; ++y0)
    for (int x0 = 0; x0 < img.w; ++x0) {
      if (b.of[static_cast<std::size_t>(y0) * img.w + x0] >= 0 || (img.at(x0, y0) > t) != above) continue;
      const int id = static_cast<int>(b.size.size());
      b.size.push_back(0);
      b.border.push_back(false);
      stack.assign(1, {x0, y0});
      b.of[static_cast<std::size_t>(y0) * img.w + x0] = id;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        ++b.size[id];
        if (x == 0 || y == 0 || x == img.w - 1 || y == img.h - 1) b.border[id] = true;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= img.w || ny >= img.h) continue;
            int& o = b.of[static_cast<std::size_t>(ny) * img.w + nx];
            if (o >= 0 || (img.at(nx, ny) > t) != above) continue;
            o = id;
            stack.push_back({nx, ny});
          }
      }
    }
  return b;
}

// The runs of the kept blobs row by row, and the runs that touch none of
// the row above (corners included): those start a blob.
std::vector<BlobRun> KeptRuns(Image& img, const Blobs& b, std::uint64_t area, bool dropBorder, std::uint64_t& started) {
  std::vector<BlobRun> runs;
  started = 0;
  const auto on = [&](int x, int y) { return b.of[static_cast<std::size_t>(y) * img.w + x] >= 0; };
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w;) {
      if (!on(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < img.w && on(end, y)) ++end;
      bool touches = false;
      for (int u = std::max(0, x - 1); y > 0 && u <= std::min(img.w - 1, end); ++u) touches = touches || on(u, y - 1);
      if (!touches) ++started;
      const int id = b.of[static_cast<std::size_t>(y) * img.w + x];
      if (b.size[id] > area && !(dropBorder && b.border[id])) runs.push_back(BlobRun{y, x, end});
      x = end;
    }
  return runs;
}

// Seeded blotches of every size (noise smoothed over a few pixels) at
// widths around the 64-pixel words, on both sides of thresholds from the
// extremes to the middle: the look says "larger" exactly below the largest
// blob's area, at every vector level.
TEST(BlobScreen, FindsTheLargestBlobOfEitherSide) {
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    for (const int w : {1, 7, 63, 64, 65, 131, 200}) {
      Image img = Blotches(w, 41, static_cast<unsigned>(w));
      for (const int t : {0, 100, 127, 128, 140, 255})
        for (const bool above : {true, false}) {
          SCOPED_TRACE(testing::Message() << "w " << w << " t " << t << (above ? " above" : " at or below"));
          const std::uint64_t largest = LargestBlob(img, static_cast<std::uint8_t>(t), above);
          if (largest > 0) {
            EXPECT_TRUE(img.Larger(static_cast<std::uint8_t>(t), above, largest - 1));
          }
          EXPECT_FALSE(img.Larger(static_cast<std::uint8_t>(t), above, largest));
        }
    }
  });
}

// The same blotches: the runs of the blobs kept are those of every blob
// larger than the area (off the border when the border drops them), and
// the blobs started are the runs that touch none above; alone or with the
// other side in the same pass.
TEST(BlobScreen, KeepsTheRunsOfTheLargeBlobs) {
  testsupport::ForEachSimdLevel([](testsupport::SimdLevel) {
    for (const int w : {1, 7, 64, 65, 131}) {
      Image img = Blotches(w, 37, static_cast<unsigned>(w) + 5u);
      for (const int t : {0, 120, 128, 140, 255})
        for (const bool above : {true, false}) {
          const Blobs b = Label(img, static_cast<std::uint8_t>(t), above);
          for (const std::uint64_t area : {std::uint64_t{0}, std::uint64_t{3}, std::uint64_t{20}, std::uint64_t{200}})
            for (const bool dropBorder : {false, true}) {
              SCOPED_TRACE(testing::Message() << "w " << w << " t " << t << (above ? " above" : " at or below")
                                              << " area " << area << (dropBorder ? " off the border" : ""));
              std::uint64_t started = 0;
              const std::vector<BlobRun> want = KeptRuns(img, b, area, dropBorder, started);
              std::vector<BlobRun> got(1, BlobRun{-1, -1, -1});  // emptied first
              EXPECT_EQ(KeptBlobRuns(img.px.data(), img.pitch, w, img.h, static_cast<std::uint8_t>(t), above, area,
                                     dropBorder, got),
                        started);
              const auto same = [&](const std::vector<BlobRun>& runs) {
                ASSERT_EQ(runs.size(), want.size());
                for (std::size_t i = 0; i < runs.size(); ++i) {
                  EXPECT_EQ(runs[i].row, want[i].row) << i;
                  EXPECT_EQ(runs[i].start, want[i].start) << i;
                  EXPECT_EQ(runs[i].end, want[i].end) << i;
                }
              };
              same(got);
              // Both sides in one pass: this side as on its own.
              SideLook atOrBelow, aboveSide;
              LookAtBothSides(img.px.data(), img.pitch, w, img.h, static_cast<std::uint8_t>(t), area, dropBorder,
                              atOrBelow, aboveSide);
              const SideLook& side = above ? aboveSide : atOrBelow;
              EXPECT_EQ(side.larger,
                        std::any_of(b.size.begin(), b.size.end(), [&](std::uint64_t n) { return n > area; }));
              EXPECT_EQ(side.started, started);
              same(side.kept);
            }
        }
    }
  });
}

// Each selected object of the list in order: its class, area and runs
// (start, row, length) along its chain.
std::vector<std::vector<int>> Selected(YCodedImage& c) {
  std::vector<std::vector<int>> out;
  YListItem* it = c.GetFirstObjPtr();
  for (int k = 0; k < c.GetNumSelectedObjects() && it != nullptr; ++k, it = c.GetNextObjPtr(it)) {
    const YObjectData* o = c.GetObjDataPtr(it);
    int area = 0;
    c.GetObjectFeature(OBJ_AREA, it, area);
    std::vector<int> v{o->m_n32Class, area, o->m_n32NumRuns};
    YListItem* r = o->m_pFirstRun;
    for (int n = 0; n < o->m_n32NumRuns && r != nullptr; ++n, r = c.GetRunDataPtr(r)->m_pNextRun) {
      const YRunData* d = c.GetRunDataPtr(r);
      v.insert(v.end(), {d->m_n32Start, d->m_n32Row, d->m_n32Length});
    }
    out.push_back(v);
  }
  return out;
}

// The blob list built from the kept runs holds, in the same order and with
// the same runs, the objects that building the whole side and removing the
// small ones and those on the border leaves selected.
TEST(BlobScreen, KeptObjectsAreThoseTheWholeListKeeps) {
  int several = 0;
  for (const int w : {64, 131}) {
    Image blotches = Blotches(w, 45, static_cast<unsigned>(w) * 3u);
    YImage<unsigned char> img(w, 45);
    for (int y = 0; y < 45; ++y)
      for (int x = 0; x < w; ++x) *img.GetImagePtr(x, y) = blotches.at(x, y);
    const std::uint8_t* base = img.GetImagePtr(0, 0);
    const std::ptrdiff_t pitch = img.GetImagePtr(0, 1) - base;
    for (const int t : {110, 128, 145})
      for (const bool above : {true, false})
        for (const int area : {0, 5, 40})
          for (const bool dropBorder : {false, true}) {
            SCOPED_TRACE(testing::Message() << "w " << w << " t " << t << (above ? " above" : " at or below")
                                            << " area " << area << (dropBorder ? " off the border" : ""));
            const auto start = [&](YCodedImage& c) {
              c.SetConnexity(OBJ_CONNEXITY_8);
              c.SetThreshold(static_cast<unsigned>(t));
              c.SetWhiteClass(above ? 1 : 0);
              c.SetBlackClass(above ? 0 : 1);
            };
            const auto select = [&](YCodedImage& c) {
              if (c.GetNumSelectedObjects() == 0) return;
              c.AnalyseObjects(OBJ_AREA);
              c.SelectObjectsUsingFeature(OBJ_AREA, 0, area, OBJ_REMOVE_LESSER_OR_EQUAL);
              if (dropBorder && c.GetNumSelectedObjects() > 0) c.SelectObjectsUsingPosition(&img, OBJ_REMOVE_BORDER);
            };
            YCodedImage whole(1, 1), kept(1, 1);
            start(whole);
            YOk();
            whole.BuildObjects(&img);
            ASSERT_EQ(YGetError(), 0);
            select(whole);
            start(kept);
            std::vector<BlobRun> runs;
            KeptBlobRuns(base, pitch, w, 45, static_cast<std::uint8_t>(t), above, static_cast<std::uint64_t>(area),
                         dropBorder, runs);
            BuildKeptObjects(kept, &img, runs, 1);
            ASSERT_EQ(YGetError(), 0);
            const int built = kept.GetNumSelectedObjects();
            select(kept);
            EXPECT_EQ(kept.GetNumSelectedObjects(), built);  // nothing more to remove
            EXPECT_EQ(Selected(kept), Selected(whole));
            if (whole.GetNumSelectedObjects() >= 2) ++several;
          }
  }
  EXPECT_GE(several, 20);  // the order of several kept objects is checked
}

// A ring clear of the border keeps its runs while the blob it encloses on
// the other side (the ground outside) touches the border: the ground goes
// only when the border drops blobs.
TEST(BlobScreen, BorderDropsTheGroundNotTheRing) {
  Image img(20, 12);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.pitch; ++x) img.at(x, y) = 200;
  for (int x = 3; x <= 12; ++x) img.at(x, 2) = img.at(x, 8) = 10;
  for (int y = 2; y <= 8; ++y) img.at(3, y) = img.at(12, y) = 10;
  std::vector<BlobRun> runs;
  EXPECT_EQ(KeptBlobRuns(img.px.data(), img.pitch, img.w, img.h, 100, false, 10, true, runs), 1u);
  ASSERT_EQ(runs.size(), 12u);  // the ring's top and bottom rows, two runs on each row between
  EXPECT_EQ(runs[0].row, 2);
  EXPECT_EQ(runs[0].start, 3);
  EXPECT_EQ(runs[0].end, 13);
  EXPECT_EQ(runs[1].start, 3);
  EXPECT_EQ(runs[1].end, 4);
  KeptBlobRuns(img.px.data(), img.pitch, img.w, img.h, 100, true, 10, true, runs);
  // Inside the ring: 8 x 5 pixels, clear of the border.
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[0].row, 3);
  EXPECT_EQ(runs[0].start, 4);
  EXPECT_EQ(runs[0].end, 12);
  KeptBlobRuns(img.px.data(), img.pitch, img.w, img.h, 100, true, 10, false, runs);
  // The ground's runs (one a row above and below the ring, two beside it)
  // and the inside's.
  EXPECT_EQ(runs.size(), 24u);
}

// Pixels that meet only at corners make one blob: a checkerboard is one
// blob of half its pixels on either side.
TEST(BlobScreen, CornersJoinBlobs) {
  Image img(70, 9);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.pitch; ++x) img.at(x, y) = (x + y) % 2 ? 200 : 10;
  const std::uint64_t half = 70 * 9 / 2;
  for (const bool above : {true, false}) {
    EXPECT_TRUE(img.Larger(100, above, half - 1));
    EXPECT_FALSE(img.Larger(100, above, half));
  }
}

}  // namespace
