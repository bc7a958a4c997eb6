// The channel parameter object: ranges, recomputation by levels, the I/O
// texts and their encoding into line sequences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "QuentaParamide.h"

using namespace lumarix::polycap;

namespace {

// Reads through the integer getter and reports a refusal with the id but goes on with the test.
// The odd start value is what comes back if the getter wrote nothing, so the comparison that
// follows fails too instead of passing on a stale 0.
std::int32_t Get(const CQuentaParamide& p, std::int32_t id) {
  std::int32_t v = 0x7EADBEEF;
  EXPECT_TRUE(p.GetPyrameter(id, &v)) << id;
  return v;
}

TEST(Parameters, RangesRefuseWithoutChangingAnything) {
  struct Case {
    std::int32_t id, value;
    bool accepted;
  };
  // Where an id appears twice, its two values are neighbours on either side of a limit: id 3 takes
  // 1135 and refuses 1136, id 142 takes -32768 and refuses -32769.
  const Case cases[] = {
      {3, 1136, false},       {3, 1135, true},  {14, 1, false},       {14, 0, true},       {75, 2, false},
      {75, 1, true},          {18, 3, false},   {59, 0, false},       {62, -1, false},     {60, 769, false},
      {60, 768, true},        {64, 577, false}, {142, -32769, false}, {142, -32768, true}, {141, 155039, false},
      {145, 0x5A0001, false}, {44, 0, false},   {120, -7, true},      {161, -1, false},    {157, -1, true},
      {36, 1, false},         {76, 1, false},   {78, 0, false},       {163, 1, false},     {0, 0, false},
  };
  for (const Case& c : cases) {
    CQuentaParamide p;
    // A fresh object starts with its flags raised, so they are cleared first; a flag found set
    // after a refusal can then only come from the refused call.
    p.flags = {0, false, false, false, 0};
    std::int32_t before[kParamIds];
    // The snapshot goes through Value because GetPyrameter refuses some ids, such as
    // SK_PARAM_LinePixels.
    for (int id = 0; id < kParamIds; ++id) before[id] = p.Value(id);
    EXPECT_EQ(p.SetPyrameter(c.id, c.value), c.accepted) << c.id << " " << c.value;
    if (!c.accepted) {
      for (int id = 0; id < kParamIds; ++id) EXPECT_EQ(p.Value(id), before[id]) << c.id;
      // OR-ing the two masks lets one comparison prove that neither holds a bit.
      EXPECT_EQ(p.flags.online | p.flags.grabber, 0u);
      EXPECT_FALSE(p.flags.offline || p.flags.program || p.flags.channelOffline);
    }
  }
}

TEST(Parameters, FreshObjectHoldsTheDefaultsUnrecomputed) {
  CQuentaParamide p;
  // The stored default is the full 576 lines although the field mode halves the height; the first
  // recomputation turns it into 288, as the level test below shows.
  EXPECT_EQ(Get(p, SK_PARAM_ImageSizeY), 576);
  EXPECT_EQ(Get(p, SK_PARAM_QntTmgOffsetX), 0);
  EXPECT_EQ(Get(p, SK_PARAM_ColorTrap), 1);
  EXPECT_EQ(Get(p, SK_PARAM_VerticalYComb), 4);
  float f = 0;
  ASSERT_TRUE(p.GetPyrameterFloat(SK_PARAM_PixelPeriod, &f));
  EXPECT_FLOAT_EQ(f, 6.78e-8f);
  EXPECT_EQ(p.flags.online, 0xFFFFFFFFu);
  EXPECT_EQ(p.flags.grabber, 0xFFFFFFFFu);
  EXPECT_TRUE(p.flags.offline && p.flags.program && p.flags.channelOffline);
}

TEST(Parameters, StandardNtscRecomputesTheTiming) {
  CQuentaParamide p;
  // The hue is moved off zero first, otherwise the later check that choosing a standard resets it
  // to 0 would prove nothing.
  ASSERT_TRUE(p.SetPyrameter(SK_PARAM_VideoHue, 0x100000));
  ASSERT_TRUE(p.SetPyrameter(SK_PARAM_Standard, 3));
  EXPECT_EQ(Get(p, SK_PARAM_QntTmgSizeX), 640);
  EXPECT_EQ(Get(p, SK_PARAM_QntTmgSizeY), 480);
  EXPECT_EQ(Get(p, SK_PARAM_ImageSizeX), 640);
  EXPECT_EQ(Get(p, SK_PARAM_ImageSizeY), 240);  // field mode 1 halves
  EXPECT_EQ(Get(p, SK_PARAM_QntTmgOffsetX), 123);
  EXPECT_EQ(Get(p, SK_PARAM_QntTmgOffsetY), 24);
  EXPECT_EQ(Get(p, SK_PARAM_VideoHue), 0);
  EXPECT_EQ(Get(p, SK_PARAM_FirstFieldLines), 240);
  EXPECT_EQ(Get(p, SK_PARAM_SecondFieldLines), 240);
  float period = 0, clock = 0;
  ASSERT_TRUE(p.GetPyrameterFloat(SK_PARAM_LinePeriod, &period));
  ASSERT_TRUE(p.GetPyrameterFloat(SK_PARAM_PixelClock, &clock));
  EXPECT_FLOAT_EQ(period, 63.556e-6f);
  EXPECT_FLOAT_EQ(clock, 12272700.0f);
  // The pixel period comes from the clock as it was (level 15 before 50):
  // 63.556 us at 14.75 MHz is 937 pixels, and the scale follows from them.
  EXPECT_EQ(p.Value(SK_PARAM_LinePixels), 937);
  // 910 / 937 * 65536 is 63647.5, cut to 63647, a little under 0x10000 (1.0). The 910.0 keeps the
  // division in floating point; with integers it would give 0.
  EXPECT_EQ(Get(p, SK_PARAM_QntTmgScaleX), static_cast<std::int32_t>(std::floor(910.0 / 937 * 65536)));
}

TEST(Parameters, ALevelChangeRecomputesOnlyHigherLevels) {
  CQuentaParamide p;
  ASSERT_TRUE(p.SetPyrameter(SK_PARAM_ImageOffsetY, 0));
  EXPECT_EQ(Get(p, SK_PARAM_ImageSizeY), 288);
  // A second object is used so that the recomputation already triggered on the first cannot
  // influence these values.
  CQuentaParamide q;
  ASSERT_TRUE(q.SetPyrameter(SK_PARAM_ImageOffsetX, 16));
  ASSERT_TRUE(q.SetPyrameter(SK_PARAM_QntTmgOffsetX, 100));
  EXPECT_EQ(Get(q, SK_PARAM_QntTmgOffsetX), 100);  // level 50, nothing above
  // Changing a lower level overwrites the 100 set by hand with the computed 155, so a caller who
  // wants a timing offset of their own must write it after the scale.
  ASSERT_TRUE(q.SetPyrameter(SK_PARAM_ImageScaleX, 0x10000));
  EXPECT_EQ(Get(q, SK_PARAM_QntTmgOffsetX), 155);
  EXPECT_EQ(Get(q, SK_PARAM_ImageOffsetX), 16);  // same level: kept
  EXPECT_EQ(Get(q, SK_PARAM_ImageSizeX), 768 - 16);
}

TEST(Parameters, HueAlsoSetsTheHueRegister) {
  // Each pair is the hue written and the register expected. 0x100000 lies between 0 and 0x5A0000
  // and becomes -0x4A0000, while both of those ends and the negative -5 reach the register
  // unchanged.
  const std::int32_t cases[][2] = {{0x100000, 0x100000 - 0x5A0000}, {0, 0}, {0x5A0000, 0x5A0000}, {-5, -5}};
  for (const auto& c : cases) {
    CQuentaParamide p;
    ASSERT_TRUE(p.SetPyrameter(SK_PARAM_VideoHue, c[0]));
    EXPECT_EQ(Get(p, SK_PARAM_VideoHue), c[0]);
    EXPECT_EQ(Get(p, SK_PARAM_HueRegister), c[1]);
  }
}

TEST(Parameters, GettersByType) {
  CQuentaParamide p;
  std::int32_t v = 0;
  float f = 0;
  EXPECT_FALSE(p.GetPyrameter(SK_PARAM_LinePixels, &v));  // set only
  EXPECT_FALSE(p.GetPyrameter(SK_PARAM_LinesPerFrame, &v));
  EXPECT_FALSE(p.GetPyrameter(SK_PARAM_PixelClock, &v));
  EXPECT_FALSE(p.GetPyrameter(SK_PARAM_Standard, nullptr));
  EXPECT_FALSE(p.GetPyrameterFloat(SK_PARAM_Standard, &f));
  EXPECT_FALSE(p.GetPyrameterFloat(SK_PARAM_PixelClock, nullptr));
  EXPECT_FALSE(p.SetPyrameterFloat(SK_PARAM_PixelClock, -1.0f));
  EXPECT_FALSE(p.SetPyrameterFloat(SK_PARAM_PixelClock, 0.0f));
  // NaN compares false with every bound, so a range check that only asks whether the value is
  // below zero would let it through.
  EXPECT_FALSE(p.SetPyrameterFloat(SK_PARAM_LinePeriod, std::nanf("")));
  EXPECT_FALSE(p.SetPyrameterFloat(SK_PARAM_Standard, 1.0f));
  EXPECT_TRUE(p.SetPyrameterFloat(SK_PARAM_LinePeriod, 0.0f));  // no divisor: allowed
  // A line period of 0 gives 0 pixels per line. Value is needed here because the integer getter
  // refuses this id.
  EXPECT_EQ(p.Value(SK_PARAM_LinePixels), 0);
  // The scale keeps its value rather than dividing by zero pixels.
  EXPECT_EQ(Get(p, SK_PARAM_QntTmgScaleX), 0x10000);
}

TEST(Parameters, ServerCopyDiffers) {
  // The board type 0x16 reads back as 6 further down: the 0x10 bit is not part of what
  // boardTypeBits returns.
  CQuentaParamide p(CQuentaParamide::Variant::Server, 0x16);
  std::int32_t v = 0;
  EXPECT_FALSE(p.SetPyrameter(SK_PARAM_HueRegister, 0));
  EXPECT_FALSE(p.GetPyrameter(SK_PARAM_Reserved120, &v));
  EXPECT_TRUE(p.SetPyrameter(SK_PARAM_VideoHue, 0x100000));
  // The hue write is accepted but leaves the register at 0, where the default variant would have
  // stored -0x4A0000.
  EXPECT_EQ(p.Value(SK_PARAM_HueRegister), 0);
  EXPECT_EQ(p.IoColumns(), 16);
  EXPECT_EQ(p.boardTypeBits(), 6u);
}

TEST(Parameters, IoTextsEncodeRowsAndGetterStopsAtSize) {
  CQuentaParamide p;
  char buf[12];
  // The two bytes past the size of 10 passed to the getter act as guards. They must stay '#',
  // which also shows that no closing zero is added after the ten characters.
  std::memset(buf, '#', sizeof buf);
  ASSERT_TRUE(p.GetPyrameterString(SK_PARAM_DigitalIoControl, buf, 10));
  EXPECT_EQ(std::string(buf, 12), "XXXXXXXXXX##");
  EXPECT_FALSE(p.SetPyrameterString(SK_PARAM_DigitalIoControl, ""));
  EXPECT_FALSE(p.SetPyrameterString(SK_PARAM_DigitalIoControl, nullptr));
  EXPECT_FALSE(p.SetPyrameterString(SK_PARAM_Standard, "1"));

  // The flags are cleared so that the masks checked below come from the setters called in this
  // test.
  p.flags = {0, false, false, false, 0};
  // 32 characters then '\n' leaves an empty row; lower case and classes.
  const std::string row0(32, '1');
  // The 32 ones fill row 0 and move on to row 1, the newline ends row 1 while it is still empty,
  // and "npRoitz" therefore lands in row 2.
  ASSERT_TRUE(p.SetPyrameterString(SK_PARAM_DigitalIoConfig, (row0 + "\nnpRoitz\n").c_str()));
  EXPECT_EQ(p.flags.grabber, 6u);
  EXPECT_EQ(p.IoChar(SK_PARAM_DigitalIoConfig, 0, 31), '1');
  EXPECT_EQ(p.IoChar(SK_PARAM_DigitalIoConfig, 1, 0), 'X');
  // The letters are raised to upper case, the unknown 'z' becomes 'X', and the eighth 'X' is a
  // column the text never reached.
  const char expected[] = "NPROITXX";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p.IoChar(SK_PARAM_DigitalIoConfig, 2, i), expected[i]) << i;

  // Characters that are not valid here turn into 'X' but keep their column, so 'R' stays at index
  // 3.
  ASSERT_TRUE(p.SetPyrameterString(SK_PARAM_DigitalIoControl, "oitR"));
  EXPECT_EQ(p.flags.online, 0u);  // control text: O, I, T are not classes
  EXPECT_EQ(p.IoChar(SK_PARAM_DigitalIoControl, 0, 2), 'X');
  EXPECT_EQ(p.IoChar(SK_PARAM_DigitalIoControl, 0, 3), 'R');
  ASSERT_TRUE(p.SetPyrameterString(SK_PARAM_DigitalIoControl, "0"));
  EXPECT_EQ(p.flags.online, 2u);
  // 67 characters are two rows of 32 with their newlines, 66 in all, plus the first character of
  // the third row. The 'R' of the previous text is gone from column 3, so a new text replaces the
  // old one instead of merging with it.
  char text[67];
  ASSERT_TRUE(p.GetPyrameterString(SK_PARAM_DigitalIoControl, text, 67));
  EXPECT_EQ(std::string(text, 67), "0" + std::string(31, 'X') + "\n" + std::string(32, 'X') + "\nX");
}

TEST(IoSequence, ControlAndConfigurationTexts) {
  CQuentaParamide p;
  ASSERT_TRUE(p.SetPyrameterString(SK_PARAM_DigitalIoControl, "1X0XRX"));
  // Column 0 is bit 0, column 2 is bit 2 and column 4 is bit 11. The '1' gives set 1, the '0'
  // gives reset 4, the 'R' gives read 0x800, and care is their union 0x805; 'X' adds nothing.
  IoSequence s = EncodeIoSequence(p, SK_PARAM_DigitalIoControl, OnlineIoLineBits(), false);
  EXPECT_EQ(s.length, 1u);
  EXPECT_EQ(s.entries[0].care, 0x805u);
  EXPECT_EQ(s.entries[0].set, 1u);
  EXPECT_EQ(s.entries[0].reset, 4u);
  EXPECT_EQ(s.entries[0].read, 0x800u);

  ASSERT_TRUE(p.SetPyrameterString(SK_PARAM_DigitalIoControl, "NP\n10"));
  s = EncodeIoSequence(p, SK_PARAM_DigitalIoControl, OnlineIoLineBits(), false);
  EXPECT_EQ(s.length, 2u);
  // Each row is care, set, reset. 'N' pulls bit 0 low and 'P' drives bit 1 high for one entry,
  // then both turn round in the next, which agrees with the "10" of the second text row. The third
  // entry lies beyond length 2 and repeats the last line.
  const std::uint32_t want[3][3] = {{3, 2, 1}, {3, 1, 2}, {3, 1, 2}};
  for (int e = 0; e < 3; ++e) {
    EXPECT_EQ(s.entries[e].care, want[e][0]) << e;
    EXPECT_EQ(s.entries[e].set, want[e][1]) << e;
    EXPECT_EQ(s.entries[e].reset, want[e][2]) << e;
  }

  ASSERT_TRUE(p.SetPyrameterString(SK_PARAM_DigitalIoConfig, "OOII\nO1"));
  s = EncodeIoSequence(p, SK_PARAM_DigitalIoConfig, IoLineBits(2), true);
  // The two 'O' of the first row give 0x3 and the '1' in column 1 of the second row gives 0x2
  // again; the two 'I' go to the reset mask as 0xC.
  EXPECT_EQ(s.outputEnableSet, 0x3u | 0x2u);
  EXPECT_EQ(s.outputEnableReset, 0xCu);
  EXPECT_EQ(s.entries[0].care, 0xFu);
  EXPECT_EQ(s.entries[1].care, 0x2u);  // 'O' on a later line is not cared for
  EXPECT_EQ(s.entries[1].set, 0x2u);
  EXPECT_EQ(s.length, 2u);
}

TEST(IoSequence, PulseOnTheLastLineHasNoRoom) {
  CQuentaParamide p;
  std::string text;
  // Sixty-three rows of '0' take entries 0 to 62, which puts the 'N' in entry 63, the last one.
  for (int k = 0; k < 63; ++k) text += "0\n";
  text += "N";
  ASSERT_TRUE(p.SetPyrameterString(SK_PARAM_DigitalIoControl, text.c_str()));
  const IoSequence s = EncodeIoSequence(p, SK_PARAM_DigitalIoControl, OnlineIoLineBits(), false);
  // A pulse needs a following entry to return to its other level. With none left it is dropped:
  // the entry cares for no line and the length stays at 63.
  EXPECT_EQ(s.entries[63].care, 0u);
  EXPECT_EQ(s.length, 63u);
}

TEST(IoSequence, LineBitsPerBoardType) {
  EXPECT_EQ(IoLineBits(64), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(IoLineBits(4).size(), 13u);
  // The position in the vector is the text column and the value is the bit, so order matters as
  // much as size: column 4 of board type 4 is bit 11, and type 8 starts at bit 23.
  EXPECT_EQ(IoLineBits(4)[4], 11);
  EXPECT_EQ(IoLineBits(8).front(), 23);
  EXPECT_EQ(IoLineBits(8).back(), 11);
  EXPECT_EQ(IoLineBits(32).size(), 20u);
  EXPECT_EQ(IoLineBits(16).back(), 12);
}

}  // namespace
