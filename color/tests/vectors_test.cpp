// Colour vector files: byte-exact layout and hostile input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFiles.h"
#include "TraceCapture.h"
#include "YColor.h"

namespace {

using testsupport::ReadAll;
using testsupport::TempFile;
using testsupport::WriteAll;

// Saves colour vectors to temporary files and loads them back, checking the bytes on disk, the
// values read and the error code for each kind of damaged file. A valid saved file is the base
// from which several damaged ones are made. The last test covers element access and capacity
// without any file.
struct VectorsTest : ::testing::Test {
  TraceCapture trace{Y_TRACE_DISPLAY_MESSAGE};
};

TEST_F(VectorsTest, SavedFileIsByteExact) {
  YColorVector v;
  v.AddElement(YColor(1.0f, -2.5f, 0.0f));
  v.AddElement(YColor(16256.25f, 3.0f, 0.5f));
  v.AddElement(YColor(0.0f, 0.0f, -1.0f));
  TempFile file(".bin");
  v.Save(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  const auto bytes = ReadAll(file.path);
  // An 8-byte header plus three elements of three 4-byte floats: 8 + 3 x 12 = 44.
  ASSERT_EQ(bytes.size(), 44u);
  // The fourth byte, 0x5D, equals the XOR of the three before it. The count 3 follows with its low
  // byte first, then the floats 1.0 and -2.5 in the same byte order.
  const std::vector<unsigned char> head = {0x59, 0x05, 0x01, 0x5D, 0x03, 0x00, 0x00, 0x00,
                                           0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));

  YColorVector back;
  back.Load(file.c_str());
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(back.GetNumElements(), 3u);
  EXPECT_EQ(back[1].c[0], 16256.25f);
  EXPECT_EQ(back[2].c[2], -1.0f);
}

TEST_F(VectorsTest, HostileFiles) {
  YColorVector v;
  v.AddElement(YColor(1, 2, 3));
  TempFile good(".bin");
  v.Save(good.c_str());
  const auto bytes = ReadAll(good.path);
  struct Case {
    const char* label;
    std::vector<unsigned char> file;
    int code;
  };
  auto with = [&](std::size_t at, unsigned char value) {
    auto b = bytes;
    b[at] = value;
    return b;
  };
  // Its fourth byte matches its own first three, so the element type 0x04 is what gets it refused.
  std::vector<unsigned char> c24 = {0x59, 0x04, 0x01, 0x5C, 0x00, 0x00, 0x00, 0x00};
  // The huge count declares 0xFFFFFFFF elements with only 4 bytes behind it. Multiplied by 12 it
  // no longer fits 32 bits, yet it must end as a short file, 1103.
  const Case cases[] = {
      {"YC24 vector", c24, 1105},
      {"bad check byte", with(3, 0x5E), 1105},
      {"version 2", with(2, 0x02), 1105},
      {"short header", {0x59, 0x05}, 1103},
      {"truncated body", std::vector<unsigned char>(bytes.begin(), bytes.end() - 1), 1103},
      {"huge count", {0x59, 0x05, 0x01, 0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}, 1103},
      {"no count", {0x59, 0x05, 0x01, 0x5D, 0x01}, 1103},
  };
  for (const auto& c : cases) {
    TempFile f(".bin");
    WriteAll(f.path, c.file);
    YColorVector target;
    // An element already present shows that a failed load does not empty or resize the vector.
    target.AddElement(YColor(9, 9, 9));
    target.Load(f.c_str());
    EXPECT_EQ(YGetError(), c.code) << c.label;
    EXPECT_EQ(target.GetNumElements(), 1u) << c.label;
  }
  YColorVector target;
  target.Load("/nonexistent/dir/file.bin");
  EXPECT_EQ(YGetError(), 1102);
  EXPECT_EQ(trace.boxes.back(), "Function: YVector::Load\n" + std::string(YGetErrorText(1102)));
}

TEST_F(VectorsTest, EmptyVectorAccess) {
  YColorVector v;
  EXPECT_EQ(v.GetMaxElements(), 0u);
  EXPECT_EQ(v.GetDataPtr(), nullptr);
  // An index out of range yields a reference to the static placeholder, shared by all vectors of
  // this element type, and sets 1011.
  YColor& placeholder = v[0];
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(&placeholder, &YVectorTemplate<YColor>::m_PlaceHolder);
  EXPECT_EQ(trace.boxes.back(), "Function: YVector::operator[]\nParameter 1 out of range - See Reference Manual");
  // The constructor argument reserves room only; the vector still holds no elements.
  YColorVector sized(4);
  EXPECT_EQ(sized.GetMaxElements(), 4u);
  EXPECT_EQ(sized.GetNumElements(), 0u);
}

}  // namespace
