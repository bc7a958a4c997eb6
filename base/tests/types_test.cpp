/*
 * Checks the memory layout of the pixel and colour types, the named 24-bit colours and the MMX
 * switch, a global flag. Layouts are read through byte pointers or the plain float array, so a
 * reordered member fails here even when construction and comparison still agree with each other.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Orva.h"

TEST(PixelTypes, LayoutsAndConstants) {
  // The last constructor argument comes first in memory: (10, 20, 30) is stored as 30, 20, 10.
  // That is why YC24(0, 0, 255) below equals YRed24, whose bytes are FF 00 00.
  YC24 c(10, 20, 30);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&c);
  EXPECT_EQ(b[0], 30);
  EXPECT_EQ(b[1], 20);
  EXPECT_EQ(b[2], 10);
  YC24 five[5];
  EXPECT_EQ(sizeof five, 15u);

  struct Case {
    const YC24* constant;
    unsigned char b0, b1, b2;
  } cases[] = {
      {&YBlack24, 0, 0, 0},        {&YRed24, 0xFF, 0, 0},         {&YGreen24, 0, 0xFF, 0},
      {&YBlue24, 0, 0, 0xFF},      {&YCyan24, 0, 0xFF, 0xFF},     {&YMagenta24, 0xFF, 0, 0xFF},
      {&YYellow24, 0xFF, 0xFF, 0}, {&YWhite24, 0xFF, 0xFF, 0xFF}, {&YGray24, 0x80, 0x80, 0x80},
  };
  for (const auto& k : cases) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(k.constant);
    EXPECT_EQ(p[0], k.b0);
    EXPECT_EQ(p[1], k.b1);
    EXPECT_EQ(p[2], k.b2);
  }
  EXPECT_TRUE(YRed24 == YC24(0, 0, 255));
}

TEST(PixelTypes, MmxFlagToggles) {
  EXPECT_EQ(YGetMMX(), 1);
  YSetMMX(0);
  EXPECT_EQ(YGetMMX(), 0);
  // Puts back the 1 that the first check expects, so that a repeated run in the same process
  // passes too.
  YSetMMX(1);
  EXPECT_EQ(YGetMMX(), 1);
}

TEST(PixelTypes, ColorRecordsShareTheThreeFloats) {
  YColor col(1.0f, 2.0f, 3.0f);
  EXPECT_EQ(sizeof col, 12u);
  EXPECT_EQ(col.c[0], 1.0f);
  EXPECT_EQ(col.c[2], 3.0f);
  // Every record reads components 0, 1, 2 from the same three floats.
  struct Case {
    const char* record;
    float c0, c1, c2;
  } cases[] = {
      {"RGB", col.RGB.R, col.RGB.G, col.RGB.B}, {"XYZ", col.XYZ.X, col.XYZ.Y, col.XYZ.Z},
      {"YUV", col.YUV.Y, col.YUV.U, col.YUV.V}, {"YIQ", col.YIQ.Y, col.YIQ.I, col.YIQ.Q},
      {"LSH", col.LSH.L, col.LSH.S, col.LSH.H}, {"VSH", col.VSH.V, col.VSH.S, col.VSH.H},
      {"ISH", col.ISH.I, col.ISH.S, col.ISH.H}, {"YSH", col.YSH.Y, col.YSH.S, col.YSH.H},
      {"LAB", col.LAB.L, col.LAB.A, col.LAB.B}, {"LCH", col.LCH.L, col.LCH.C, col.LCH.H},
      {"LUV", col.LUV.L, col.LUV.U, col.LUV.V},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(k.c0, 1.0f) << k.record;
    EXPECT_EQ(k.c1, 2.0f) << k.record;
    EXPECT_EQ(k.c2, 3.0f) << k.record;
  }
  col.LAB.A = -5.0f;
  EXPECT_EQ(col.c[1], -5.0f);
  // Two 4-byte floats precede the third component, hence offset 8.
  EXPECT_EQ(reinterpret_cast<const unsigned char*>(&col.LUV.V) - reinterpret_cast<const unsigned char*>(&col), 8);
}
