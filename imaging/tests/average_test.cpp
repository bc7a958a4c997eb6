// Moving and recursive averages over frame sequences.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ImgAverage.h"
#include "average/AverageRows.h"
#include "SimdLevels.h"
#include "TraceCapture.h"
#include "YImage.h"
#include "stats_images_test_util.h"

namespace {

using namespace testimg;

// Feeds one constant frame through either form of Average; returns the
// destination's first pixel (all pixels are checked equal).
int Feed(YMovingAverage& avg, bool internal, YBW8 value, int w = 5, int h = 3) {
  YImageBW8 dst(w, h);
  if (internal) {
    // The internal form owns the frame: it is borrowed, filled, and then consumed by the
    // one-argument Average. The loan is asked for again on every call instead of being kept
    // between frames.
    YImageBW8* lent = avg.GetSrcImage();
    if (!lent) return -1;
    Fill(*lent, [&](int, int) { return value; });
    avg.Average(&dst);
  } else {
    YImageBW8 src(w, h);
    Fill(src, [&](int, int) { return value; });
    avg.Average(&src, &dst);
  }
  // A failure comes back as the negated code, such as -1003, which cannot be mistaken for a grey
  // value from 0 to 255.
  if (YGetError() != 0) return -static_cast<int>(YGetError());
  for (YBW8 v : Pixels(dst)) EXPECT_EQ(v, dst.GetPixel(0, 0));
  return dst.GetPixel(0, 0);
}

// The first frame fills the whole ring, so early outputs lean towards it. With period 4 the second
// output is (3 * 10 + 20) / 4 = 12 and the third (10 + 10 + 20 + 30) / 4 = 17; the fifth has
// dropped the first frame and gives 140 / 4 = 35. With period 257 a single 0 after 255s gives
// 65280 / 257 = 254. Division truncates.
TEST(MovingAverage, WorkedSequencesInBothFormsAndAtEveryLevel) {
  struct Case {
    unsigned period;
    std::vector<int> frames, expected;
  } cases[] = {
      {4, {10, 20, 30, 40, 50}, {10, 12, 17, 25, 35}},
      // Division: (10 + 10 + 20) / 3, (10 + 20 + 30) / 3, then the plain means.
      {3, {10, 20, 30, 40, 50}, {10, 13, 20, 30, 40}},
      {1, {10, 20, 30}, {10, 20, 30}},  // internal form only
      {257, {255, 255, 0}, {255, 255, 254}},
  };
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (const auto& c : cases)
      for (bool internal : {false, true}) {
        // The external form refuses period 1, as the test of refused periods shows.
        if (c.period == 1 && !internal) continue;
        SCOPED_TRACE(testing::Message() << "period " << c.period << (internal ? " internal" : " external"));
        YMovingAverage avg(c.period, 5, 3, internal);
        ASSERT_EQ(YGetError(), 0);
        for (size_t i = 0; i < c.frames.size(); ++i)
          EXPECT_EQ(Feed(avg, internal, static_cast<YBW8>(c.frames[i])), c.expected[i]) << "frame " << i;
        // After Reset the next output is that frame exactly.
        avg.Reset();
        EXPECT_EQ(Feed(avg, internal, 77), 77);
        // The ring is full of 77 after the reset, so one 78 raises the sum by 1 and truncation
        // hides it: 309 / 4 = 77. With period 1 there is no older frame to weigh against it.
        EXPECT_EQ(Feed(avg, internal, 78), c.period == 1 ? 78 : 77);
      }
  });
}

TEST(MovingAverage, EveryLevelGivesTheSameImages) {
  // Noise frames over an odd width and a region at an odd offset, through a
  // whole ring and beyond, in both forms.
  const int w = 77, h = 5;
  // Powers of two and other divisors, up to the largest period. Twelve frames go round the rings
  // of 2 to 8, while those of 256 and 257 still hold copies of the first frame at the end.
  for (unsigned period : {2u, 3u, 5u, 8u, 256u, 257u})
    for (bool internal : {false, true}) {
      SCOPED_TRACE(testing::Message() << "period " << period << (internal ? " internal" : " external"));
      std::vector<std::vector<YBW8>> outputs[2];
      int run = 0;
      for (testsupport::SimdLevel level : testsupport::SimdLevels()) {
        testsupport::SimdLevelScope scope(level);
        YMovingAverage avg(period, w, h, internal);
        std::vector<std::vector<YBW8>> out;
        for (int f = 0; f < 12; ++f) {
          YImageBW8 frame(w + 3, h), dstImg(w + 5, h);
          FillNoise(frame, static_cast<unsigned>(f + 1));
          // Source and destination regions start at different columns, 3 and 1, so their rows are
          // not aligned alike.
          YROIBW8 src(&frame, 3, 0, w, h), dst(&dstImg, 1, 0, w, h);
          if (internal) {
            // The lent frame is written pixel by pixel from the region, so both forms average the
            // same noise.
            YImageBW8* lent = avg.GetSrcImage();
            for (int y = 0; y < h; ++y)
              for (int x = 0; x < w; ++x) lent->SetPixel(src.GetPixel(x, y), x, y);
            avg.Average(&dst);
          } else {
            avg.Average(&src, &dst);
          }
          ASSERT_EQ(YGetError(), 0);
          // Bytes of the whole image are kept, including the columns beside the region, so a level
          // that writes outside its row also shows up.
          out.push_back(AllBytes(dstImg));
        }
        // The first level run becomes the baseline for the ones after it.
        if (run++ == 0) outputs[0] = out;
        else ASSERT_EQ(out, outputs[0]) << testsupport::SimdLevelName(level);
      }
    }
}

TEST(MovingAverage, RefusedPeriodsLeaveTheObjectUsable) {
  TraceCapture trace;
  YMovingAverage avg(4, 5, 3, 0);
  struct Case {
    unsigned period;
    // Zero is refused in both forms and 1 in the external one. The upper limit is 257 because 257
    // * 255 = 65535 just fits the 16-bit running sums, while 258 * 255 = 65790 does not.
    int internal;
  } refused[] = {{0, 0}, {0, 1}, {1, 0}, {258, 0}, {258, 1}, {0xFFFFFFFFu, 1}};
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::Message() << c.period << " internal " << c.internal);
    trace.boxes.clear();
    avg.SetSize(c.period, 5, 3, c.internal);
    EXPECT_EQ(YGetError(), 1011);
    ASSERT_EQ(trace.boxes.size(), 1u);
    EXPECT_EQ(trace.boxes[0], testsupport::TraceText("YMovingAverage::SetSize", 1011));
    // Starts at a value that is neither 0 nor a refused period, so the 0 expected below must have
    // been written by GetSize.
    unsigned period = 9;
    int w = 0, h = 0, internal = 0;
    avg.GetSize(period, w, h, internal);
    EXPECT_EQ(period, 0u);
    // Unconfigured: no ring is read.
    YImageBW8 img(5, 3);
    avg.Average(&img, &img);
    EXPECT_EQ(YGetError(), 1003);
    avg.Average(&img);
    EXPECT_EQ(YGetError(), 1003);
    // The previous calls left 1003 behind. It is cleared to show that asking an unconfigured
    // object for its frame returns null without raising an error; a configured external object
    // does raise one.
    YSetError(0);
    EXPECT_EQ(avg.GetSrcImage(), nullptr);
    EXPECT_EQ(YGetError(), 0);
  }
  avg.SetSize(4, 5, 3, 0);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(Feed(avg, false, 10), 10);
  // A valid SetSize after the refusals starts with a new ring: (3 * 10 + 20) / 4 = 12.
  EXPECT_EQ(Feed(avg, false, 20), 12);
}

TEST(MovingAverage, FailedCallsChangeNothing) {
  TraceCapture trace;
  YMovingAverage external(4, 5, 3, 0), internal(4, 5, 3, 1);
  YImageBW8 img(5, 3), other(6, 3), empty;
  // Puts a frame of 10 into the ring, so that a failing call which stored a frame or moved the
  // ring on would change the outputs at the end.
  ASSERT_EQ(Feed(external, false, 10), 10);
  ExpectFailures(
      trace,
      {
          {"internal form on external", [&] { external.Average(&img); }, 1003, "YMovingAverage::Average"},
          {"external form on internal", [&] { internal.Average(&img, &img); }, 1003, "YMovingAverage::Average"},
          {"lent frame without storage", [&] { EXPECT_EQ(external.GetSrcImage(), nullptr); }, 1003,
           "YMovingAverage::GetSrcImage"},
          {"void source", [&] { external.Average(&empty, &img); }, 1400, "YMovingAverage::Average"},
          {"void destination", [&] { external.Average(&img, nullptr); }, 1400, "YMovingAverage::Average"},
          {"size", [&] { external.Average(&img, &other); }, 1403, "YMovingAverage::Average"},
          {"internal size", [&] { internal.Average(&other); }, 1403, "YMovingAverage::Average"},
      },
      false);
  // The sequence goes on as if the failures had not happened.
  EXPECT_EQ(Feed(external, false, 20), 12);
  // (10 + 10 + 20 + 30) / 4 = 17, which needs exactly the frames 10, 20 and 30 to have entered the
  // ring.
  EXPECT_EQ(Feed(external, false, 30), 17);
}

TEST(MovingAverage, VectorDivisionIsExactForEveryRunningSum) {
  // Every 16-bit t = sum + v with v = 0 and b = 0, against t / N.
  std::vector<std::uint16_t> sum(65536);
  std::vector<std::uint8_t> zeros(65536, 0), out(65536);
  testsupport::ForEachSimdLevel([&](testsupport::SimdLevel) {
    for (unsigned period : {1u, 3u, 5u, 7u, 100u, 255u, 257u}) {
      // Rebuilt for each period, so nothing an earlier pass did to the running sums can count.
      for (unsigned t = 0; t < 65536; ++t) sum[t] = static_cast<std::uint16_t>(t);
      const lumarix::imaging::AverageRow row{zeros.data(), zeros.data(), sum.data(), out.data(), nullptr};
      // The vector worker returns how many pixels it handled, and the plain worker finishes from
      // there. A level that handles none leaves the whole row to plain.
      const int done = lumarix::imaging::AverageRowSimd(row, 65536, period, 0);
      lumarix::imaging::AverageRowPlain(row, done, 65536, period, 0);
      // Quotients beyond a byte are compared by their low 8 bits: t = 65535 with period 3 is
      // 21845, which is stored as 85.
      for (unsigned t = 0; t < 65536; ++t)
        ASSERT_EQ(out[t], static_cast<std::uint8_t>(t / period)) << period << " " << t;
    }
  });
}

// ---- Recursive average -----------------------------------------------------

TEST(RecursiveAverage, UnitReductionCopiesTheFrame) {
  YBW16Vector lut;
  ImgSetRecursiveAverageLUT(&lut, 1.0f, 0.0f);
  ASSERT_EQ(YGetError(), 0);
  // One entry for each difference from -4095 to 4095, with difference 0 in the middle at index
  // 4095. Entries are signed increments held in unsigned words, hence the casts.
  ASSERT_EQ(lut.GetNumElements(), 8191u);
  for (int d = -4095; d <= 4095; ++d) ASSERT_EQ(static_cast<std::int16_t>(lut[4095 + d]), d) << d;
  YImageBW8 src(9, 4), dst(9, 4);
  YImageBW16 store(9, 4);
  FillNoise(src, 3);
  // The store holds grey values times 16, so the differences stay within 16 * 255 = 4080 and
  // inside the table.
  Fill(store, [](int x, int y) { return 16 * ((x * 31 + y * 7) % 256); });
  ImgRecursiveAverage(&src, &store, &dst, &lut);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(Pixels(dst), Pixels(src));
  // With an identity table the step adds 16 * source - store to the store, which lands on 16 *
  // source whatever was there before.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(store.GetPixel(x, y), 16 * src.GetPixel(x, y));
}

TEST(RecursiveAverage, LinearTableScalesEveryDifference) {
  // R = 0: step 2 / 1, so every difference is doubled (v = 0.5 + 2 d, truncated).
  YBW16Vector lut;
  ImgSetRecursiveAverageLUT(&lut, 0.0f, 0.0f);
  for (int d : {0, 1, 3, 1000})
    for (int sign : {1, -1}) EXPECT_EQ(static_cast<std::int16_t>(lut[4095 + sign * d]), sign * 2 * d) << d;
  // A store at 0 and a frame at 10: the difference 160 moves the store by 320.
  YImageBW8 src(3, 1), dst(3, 1);
  YImageBW16 store(3, 1);
  Fill(src, [](int, int) { return 10; });
  Fill(store, [](int, int) { return 0; });
  ImgRecursiveAverage(&src, &store, &dst, &lut);
  EXPECT_EQ(store.GetPixel(0, 0), 320);
  // 320 / 16 = 20. The doubled step carries the output past the frame's value of 10.
  EXPECT_EQ(dst.GetPixel(0, 0), 20);
}

TEST(RecursiveAverage, NonLinearTableFollowsLargeChanges) {
  YBW16Vector lut;
  // R = 1: F = 0, every entry is its difference, even where exp overflows.
  for (float width : {1.0f, 4.0f, 100.0f}) {
    ImgSetRecursiveAverageLUT(&lut, 1.0f, width);
    for (int d = -4095; d <= 4095; ++d) ASSERT_EQ(static_cast<std::int16_t>(lut[4095 + d]), d) << width << " " << d;
  }
  // R = 3, W = 4: small differences scaled by 2 / (1 + 9); large ones
  // followed less a constant of about |F| = 64 x 0.8 = 51.2.
  ImgSetRecursiveAverageLUT(&lut, 3.0f, 4.0f);
  EXPECT_EQ(static_cast<std::int16_t>(lut[4095]), 0);
  // 10 * 0.2 = 2, in the range where the table is still close to linear.
  EXPECT_EQ(static_cast<std::int16_t>(lut[4095 + 10]), 2);
  EXPECT_EQ(static_cast<std::int16_t>(lut[4095 + 4000]), 4000 - 52);
  // The table is odd: a change downwards is followed exactly as far as the same change upwards.
  EXPECT_EQ(static_cast<std::int16_t>(lut[4095 - 4000]), -(4000 - 52));
}

TEST(RecursiveAverage, EveryLevelGivesTheSameStoresAndImages) {
  // A table of arbitrary increments and stores anywhere in the 16-bit range
  // (most of them outside the table's reach), over odd widths.
  YBW16Vector lut(8191);
  lut.SetNumElements(8191);
  std::mt19937 rng(11);
  // Random increments push the stores over the ends of the 16-bit range, so the levels must also
  // agree on what happens there.
  for (unsigned i = 0; i < 8191; ++i) lut[i] = static_cast<std::uint16_t>(rng());
  // One pixel, then one below, at and above a block of 16, and a longer odd row with a remainder.
  for (int w : {1, 15, 16, 17, 77}) {
    SCOPED_TRACE(testing::Message() << "width " << w);
    YImageBW8 src(w, 3);
    FillNoise(src, static_cast<unsigned>(w));
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> firstStore;
    for (testsupport::SimdLevel level : testsupport::SimdLevels()) {
      testsupport::SimdLevelScope scope(level);
      YImageBW16 store(w, 3);
      YImageBW8 dst(w, 3);
      // Each level needs the same starting store, because the call updates it in place.
      FillNoise(store, 5);
      // Each step starts from the store the last one left, so a small difference between levels
      // carries forward.
      for (int step = 0; step < 3; ++step) ImgRecursiveAverage(&src, &store, &dst, &lut);
      if (first.empty()) {
        first = AllBytes(dst);
        firstStore = AllBytes(store);
      } else {
        ASSERT_EQ(AllBytes(dst), first) << testsupport::SimdLevelName(level);
        ASSERT_EQ(AllBytes(store), firstStore) << testsupport::SimdLevelName(level);
      }
    }
  }
}

TEST(RecursiveAverage, FailuresAndStoresOutsideTheTable) {
  TraceCapture trace;
  YBW16Vector lut, small(256);
  small.SetNumElements(256);
  ImgSetRecursiveAverageLUT(&lut, 1.0f, 0.0f);
  YImageBW8 src(4, 2), dst(4, 2), other(5, 2), empty;
  YImageBW16 store(4, 2), otherStore(4, 3);
  Fill(src, [](int, int) { return 7; });
  Fill(dst, [](int, int) { return 99; });
  // 5 in the store and 99 in the destination are markers: the check after the failures looks for
  // both, so a call that wrote before refusing would be noticed.
  Fill(store, [](int, int) { return 5; });
  ExpectFailures(
      trace,
      {
          {"void source", [&] { ImgRecursiveAverage(&empty, &store, &dst, &lut); }, 1400, "ImgRecursiveAverage"},
          {"null store", [&] { ImgRecursiveAverage(&src, nullptr, &dst, &lut); }, 1400, "ImgRecursiveAverage"},
          {"destination size", [&] { ImgRecursiveAverage(&src, &store, &other, &lut); }, 1403, "ImgRecursiveAverage"},
          {"store size", [&] { ImgRecursiveAverage(&src, &otherStore, &dst, &lut); }, 1403, "ImgRecursiveAverage"},
          {"short table", [&] { ImgRecursiveAverage(&src, &store, &dst, &small); }, 1613, "ImgRecursiveAverage"},
      },
      true, [&] {
        for (YBW8 v : Pixels(dst)) ASSERT_EQ(v, 99);
        ASSERT_EQ(store.GetPixel(0, 0), 5);
      });
  // The code is not cleared on entry.
  YSetError(1403);
  ImgRecursiveAverage(&src, &store, &dst, &lut);
  EXPECT_EQ(YGetError(), 1403);
  // Cleared so that the check after the next call sees that call's outcome and not the 1403 set
  // above.
  YSetError(0);
  // Stores far from 16 x source read the ends of the table.
  Fill(store, [](int x, int) { return x % 2 ? 0x7FFF : 0x8000; });
  ImgRecursiveAverage(&src, &store, &dst, &lut);
  EXPECT_EQ(YGetError(), 0);
  // The target is 16 * 7 = 112. From -32768 the difference is 32880, too big even for a signed
  // 16-bit value, and is held at the last entry, 4095. The store becomes -28673 and the negative
  // result is shown as 0.
  EXPECT_EQ(store.GetPixel(0, 0), static_cast<YBW16>(static_cast<std::int16_t>(-32768 + 4095)));
  EXPECT_EQ(dst.GetPixel(0, 0), 0);
  // From 32767 the difference is -32655, held at the first entry, -4095. The store becomes 28672,
  // and 28672 / 16 = 1792 is cut to 255.
  EXPECT_EQ(store.GetPixel(1, 0), static_cast<YBW16>(32767 - 4095));
  EXPECT_EQ(dst.GetPixel(1, 0), 255);
}

}  // namespace
