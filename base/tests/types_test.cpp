#include <gtest/gtest.h>

#include <cstring>

#include "Orva.h"

TEST(PixelTypes, LayoutsAndConstants) {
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
      {&YBlack24, 0, 0, 0},       {&YRed24, 0xFF, 0, 0},     {&YGreen24, 0, 0xFF, 0},
      {&YBlue24, 0, 0, 0xFF},     {&YCyan24, 0, 0xFF, 0xFF}, {&YMagenta24, 0xFF, 0, 0xFF},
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
  YSetMMX(1);
  EXPECT_EQ(YGetMMX(), 1);
}
