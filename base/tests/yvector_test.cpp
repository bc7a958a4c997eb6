// The untyped vector: predefined types, typed access and its refusals,
// allocation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TraceCapture.h"
#include "YError.h"
#include "YVector.h"

// Exercises a vector whose element type, element size and group layout are plain numbers set at
// run time. The tests describe a vector through SetType or SetStructure, then read the layout
// back, reach elements through the typed overloads, or resize the storage directly. A refused call
// returns a nonzero code, and a TraceCapture lets a test check the message raised with it. Vectors
// are local to a test, but the code read by YGetError outlives the call that set it.
TEST(YVector, HistogramTypeHoldsZeroed32BitBins) {
  YVector v;
  ASSERT_EQ(v.SetType(2, 0, 0), 0);
  EXPECT_EQ(v.GetAllocatedSize(), 1024);
  EXPECT_EQ(v.GetNbMaxGroup(), 1);
  EXPECT_EQ(v.GetVectType(), 2);
  EXPECT_EQ(v.GetUse(), 1);
  const auto* bytes = static_cast<const unsigned char*>(v.GetDataPtr());
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(v.IsSameVectType(2), 1);
  // A comparison that fails must leave the stored type alone, hence the second look at
  // GetVectType.
  EXPECT_EQ(v.IsSameVectType(3), 0);
  EXPECT_EQ(v.GetVectType(), 2);
}

// Passing 0 for groups and length selects the preset layout. Storage is groups x length x dataSize
// / 2 bytes, since size codes 2, 4 and 8 stand for 1, 2 and 4 bytes: type 1 gives 2000 x 3 x 4 =
// 24000.
TEST(YVector, PredefinedTypes) {
  struct Case {
    int type, groups, length, dataType, dataSize, use, bytes;
  };
  const Case cases[] = {
      {1, 2000, 3, 2, 8, 2, 24000}, {2, 1, 256, 1, 8, 1, 1024}, {3, 1, 256, 1, 2, 10, 256}, {4, 512, 3, 2, 8, 5, 6144},
      {5, 1000, 3, 2, 8, 9, 12000}, {6, 50, 4, 2, 8, 3, 800},   {7, 1, 1, 4, 8, 10, 4},
  };
  for (const Case& c : cases) {
    YVector v;
    ASSERT_EQ(v.SetType(c.type, 0, 0), 0) << c.type;
    EXPECT_EQ(v.GetNbGroup(), c.groups) << c.type;
    EXPECT_EQ(v.GetGroupLength(), c.length) << c.type;
    EXPECT_EQ(v.GetDataType(), c.dataType) << c.type;
    EXPECT_EQ(v.GetDataSize(), c.dataSize) << c.type;
    EXPECT_EQ(v.GetUse(), c.use) << c.type;
    EXPECT_EQ(v.GetAllocatedSize(), c.bytes) << c.type;
    // SetType accepts type 7, but IsSameVectType does not recognise it, so 0 is the expected
    // answer there.
    EXPECT_EQ(v.IsSameVectType(c.type), c.type == 7 ? 0 : 1) << c.type;
  }
}

TEST(YVector, UnknownTypeChangesNothing) {
  YVector v(3);
  // An unknown type still returns 0, so callers can't detect it from the code. The 3 x 4 bytes
  // from the constructor stay.
  ASSERT_EQ(v.SetType(9, 5, 5), 0);
  EXPECT_EQ(v.GetAllocatedSize(), 12);
  EXPECT_EQ(v.GetVectType(), 0);
  EXPECT_EQ(v.GetGroupLength(), 0);
}

// Types 1 and 4 both hold groups of three 32-bit signed items. IsSameVectType compares that
// structure and not the group count (512 against 2000), and a match overwrites the stored type and
// use: 4 becomes 1, and use 5 becomes 2.
TEST(YVector, SameStructureTypesTakeTheLastTested) {
  YVector v;
  ASSERT_EQ(v.SetType(4, 0, 0), 0);
  EXPECT_EQ(v.IsSameVectType(1), 1);
  EXPECT_EQ(v.GetVectType(), 1);
  EXPECT_EQ(v.GetUse(), 2);
  ASSERT_EQ(v.SetType(6, 0, 0), 0);
  EXPECT_EQ(v.GetUse(), 3);
}

TEST(YVector, TypedAccessChecksTypeSizeGroupAndIndex) {
  TraceCapture trace;
  YVector lut;
  ASSERT_EQ(lut.SetType(3, 0, 0), 0);
  YVector contour;
  // The length of 0 keeps the preset 3 while the group count is overridden, so valid groups are 0
  // to 1 and valid indices 0 to 2.
  ASSERT_EQ(contour.SetType(1, 2, 0), 0);  // two groups of (x, y, direction)
  unsigned char u8 = 0;
  unsigned int u32 = 0;
  int i32 = 0;
  struct Case {
    const char* label;
    // One signature carries all three element references, so captureless lambdas that pick
    // different overloads fit the same table.
    short (*call)(YVector&, unsigned char&, unsigned int&, int&);
    YVector* v;
    short code;
    // Null means the message text is not compared; the number of boxes still is.
    const char* box;
  };
  const Case cases[] = {
      {"lut u8", [](YVector& v, unsigned char& a, unsigned int&, int&) { return v.GetData(0, 10, a); }, &lut, 0,
       nullptr},
      {"lut u32: size", [](YVector& v, unsigned char&, unsigned int& b, int&) { return v.GetData(0, 10, b); }, &lut,
       1006, "Function: YVector::GetData UINT32\nInalvid data size - Check type compatibility"},
      {"contour u32: type", [](YVector& v, unsigned char&, unsigned int& b, int&) { return v.GetData(0, 1, b); },
       &contour, 1005, "Function: YVector::GetData UINT32\nInvalid data type - Check type compatibility"},
      {"contour group 2", [](YVector& v, unsigned char&, unsigned int&, int& c) { return v.SetData(2, 0, c); },
       &contour, 1609, "Function: YVector::SetData INT32\nGroup out of range - Adjust group index"},
      {"contour group -1", [](YVector& v, unsigned char&, unsigned int&, int& c) { return v.GetData(-1, 0, c); },
       &contour, 1609, nullptr},
      {"contour index 3", [](YVector& v, unsigned char&, unsigned int&, int& c) { return v.GetData(1, 3, c); },
       &contour, 1011, nullptr},
      {"contour index -1", [](YVector& v, unsigned char&, unsigned int&, int& c) { return v.GetData(0, -1, c); },
       &contour, 1011, nullptr},
      {"lut index 256", [](YVector& v, unsigned char& a, unsigned int&, int&) { return v.GetData(0, 256, a); }, &lut,
       1011, nullptr},
      {"contour last", [](YVector& v, unsigned char&, unsigned int&, int& c) { return v.GetData(1, 2, c); }, &contour,
       0, nullptr},
  };
  for (const Case& c : cases) {
    trace.boxes.clear();
    EXPECT_EQ(c.call(*c.v, u8, u32, i32), c.code) << c.label;
    // Success must also reset the shared code: the last case expects 0 straight after a 1011.
    EXPECT_EQ(YGetError(), c.code) << c.label;
    EXPECT_EQ(trace.boxes.size(), c.code ? 1u : 0u) << c.label;
    if (c.box && !trace.boxes.empty()) {
      EXPECT_EQ(trace.boxes[0], c.box) << c.label;
    }
  }
}

TEST(YVector, ShrunkDescriptionCannotReachPastTheStorage) {
  TraceCapture trace(Y_TRACE_SILENT);
  YVector v;
  ASSERT_EQ(v.SetType(3, 0, 0), 0);  // 256 bytes of 8-bit entries
  v.SetDataSize(8);                  // now claims 32-bit entries, nothing reallocated
  unsigned int value = 0;
  // Entry 63 ends at byte 64 x 4 = 256, exactly the storage. Entry 64 is still below the group
  // length of 256, so only a check against the allocated bytes stops it, and that reports 1609
  // rather than 1011.
  EXPECT_EQ(v.GetData(0, 63, value), 0);
  EXPECT_EQ(v.GetData(0, 64, value), 1609);
  unsigned int groups[256];
  // One group now spans 256 x 4 = 1024 bytes, so not even group 0 fits in the 256 allocated.
  EXPECT_EQ(v.GetGroups(0, 1, groups), 1609);
}

TEST(YVector, SetDataWritesOnlyItsBytes) {
  YVector v;
  // The arguments are size code, groups, length and data type: one group of four signed 16-bit
  // items, 8 bytes.
  ASSERT_EQ(v.SetStructure(4, 1, 4, 2), 0);
  ASSERT_EQ(v.SetData(0, 1, static_cast<short>(-2)), 0);
  // -2 is 0xFFFE, stored low byte first at bytes 2 and 3. The zeros on either side show that the
  // neighbours were not touched.
  const unsigned char expected[8] = {0, 0, 0xFE, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(v.GetDataPtr(), expected, 8), 0);
  short back = 0;
  ASSERT_EQ(v.GetData(0, 1, back), 0);
  EXPECT_EQ(back, -2);
}

TEST(YVector, GroupCopiesRoundTrip) {
  YVector v;
  ASSERT_EQ(v.SetType(6, 3, 0), 0);  // 3 groups of 4 ints
  const int in[8] = {1, -2, 3, -4, 5, -6, 7, -8};
  ASSERT_EQ(v.SetGroups(1, 2, in), 0);
  int out[12] = {};
  ASSERT_EQ(v.GetGroups(0, 3, out), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[4 + i], in[i]);
  TraceCapture trace(Y_TRACE_SILENT);
  // The range is checked as a whole: group 2 exists but group 3 does not, so the copy is refused.
  EXPECT_EQ(v.GetGroups(2, 2, out), 1609);
  EXPECT_EQ(v.GetGroups(0, -1, out), 1609);
}

TEST(YVector, Allocation) {
  TraceCapture trace(Y_TRACE_SILENT);
  YVector v;
  ASSERT_EQ(v.SetAllocatedSize(100), 0);
  EXPECT_EQ(v.GetAllocatedSize(), 100);
  EXPECT_EQ(v.GetNbMaxGroup(), 0);  // group length 0
  v.SetGroupLength(5);
  // Changing the group length by hand calls for this step to bring the maximum group count in line
  // with the allocation.
  v.SetNbMaxGroup();
  EXPECT_EQ(v.GetNbMaxGroup(), 5);  // 100 / (4 x 5)

  std::memset(v.GetDataPtr(), 0xAB, 100);
  ASSERT_EQ(v.Reallocate(120), 0);
  const auto* b = static_cast<const unsigned char*>(v.GetDataPtr());
  EXPECT_EQ(b[99], 0xAB);
  EXPECT_EQ(b[100], 0);  // grown bytes are zeroed
  // Reallocate updates the count itself: 120 / 20 = 6, with no call to SetNbMaxGroup.
  EXPECT_EQ(v.GetNbMaxGroup(), 6);
  ASSERT_EQ(v.Reallocate(0), 0);
  EXPECT_EQ(v.GetAllocatedSize(), 0);
  EXPECT_EQ(v.GetDataPtr(), nullptr);

  // The codes tell the bad argument apart: 1011 for a negative size, 1012 for a negative group
  // count, 1013 for a negative group length.
  EXPECT_EQ(v.SetAllocatedSize(-1), 1011);
  EXPECT_EQ(v.SetItemsAllocatedSize(-1), 1011);
  EXPECT_EQ(v.Reallocate(-4), 1011);
  EXPECT_EQ(v.SetStructure(8, -1, 3, 2), 1012);
  EXPECT_EQ(v.SetType(1, 0, -3), 1013);
  EXPECT_EQ(v.SetStructure(8, 0x10000, 0x10000, 2), 1303);  // 16 GB: beyond a 32-bit size
  // None of the refused requests may leave storage behind.
  EXPECT_EQ(v.GetAllocatedSize(), 0);
}

TEST(YVector, ConstructorAllocatesFourByteItemsAndClearsTheCode) {
  // A stale code is planted first, so the 0 read below can only come from the constructor.
  YSetError(1005);
  YVector v(10);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(v.GetAllocatedSize(), 40);
  EXPECT_EQ(v.GetDataSize(), 8);
  EXPECT_EQ(v.GetDataType(), 1);
}

namespace {

// A vector described for none of the eight element types refuses each of
// them with 1005, naming the operation and the element type.
template <class T>
void ExpectRefusals(TraceCapture& trace, const char* suffix) {
  YVector v;
  // A failed ASSERT here returns from this helper only; the calling test carries on with the next
  // element type.
  ASSERT_EQ(v.SetStructure(8, 1, 4, 3), 0);  // data type 3 matches no accessor
  T value{};
  T block[4] = {};
  const std::string name = std::string(" ") + suffix + "\nInvalid data type - Check type compatibility";
  // The capture is shared by all eight instantiations, so boxes from the previous one must go
  // first.
  trace.boxes.clear();
  // The type is tested before the size: UINT8 does not fit size code 8 either, yet the answer is
  // 1005 and not 1006.
  EXPECT_EQ(v.GetData(0, 0, value), 1005);
  EXPECT_EQ(v.SetData(0, 0, value), 1005);
  EXPECT_EQ(v.GetGroups(0, 1, block), 1005);
  EXPECT_EQ(v.SetGroups(0, 1, block), 1005);
  const std::vector<std::string> expected = {"Function: YVector::GetData" + name, "Function: YVector::SetData" + name,
                                             "Function: YVector::GetGroups" + name,
                                             "Function: YVector::SetGroups" + name};
  // Comparing whole lists also fixes the order and allows exactly one box per refused call.
  EXPECT_EQ(trace.boxes, expected) << suffix;
}

}  // namespace

TEST(YVector, EveryAccessorNamesItsElementType) {
  TraceCapture trace;
  ExpectRefusals<unsigned char>(trace, "UINT8");
  ExpectRefusals<unsigned short>(trace, "UINT16");
  ExpectRefusals<unsigned int>(trace, "UINT32");
  ExpectRefusals<char>(trace, "INT8");
  ExpectRefusals<short>(trace, "INT16");
  ExpectRefusals<int>(trace, "INT32");
  ExpectRefusals<float>(trace, "FLOAT32");
  ExpectRefusals<double>(trace, "FLOAT64");
}
