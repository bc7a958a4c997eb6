/*
 * Exercises the growing container, the object file header and the binary files that carry a
 * vector. Such a file is a 4-byte header, a 4-byte count and the elements. Save and Load handle a
 * whole named file, while Serialize moves only count and elements at the current place in an open
 * stream. Two element types defined here join in through specialisations of YVectorElementFormat,
 * one of fixed and one of varying size. A refused load must leave its target as it was, so the
 * failure tests compare contents or counts afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Orva.h"
#include "TempFiles.h"
#include "TraceCapture.h"

// Lets the allocation-failure test see a null from the allocator instead of
// a sanitizer abort.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using Bytes = std::vector<unsigned char>;

using testsupport::ReadAll;
using testsupport::TempFile;
using testsupport::WriteAll;

// Copies the elements through the data pointer instead of operator[], so a comparison cannot raise
// range errors of its own; an empty vector with a null pointer gives an empty result.
template <class T>
std::vector<T> Contents(YVectorTemplate<T>& v) {
  return std::vector<T>(v.GetDataPtr(), v.GetDataPtr() + v.GetNumElements());
}

// A 4-byte point type that shares type code 0x06 with the mask runs.
struct TestPoint {
  std::int16_t x = 0, y = 0;
};

// An element whose size in the file varies: a byte count, then the bytes.
struct TestText {
  std::string text;
};

}  // namespace

// File format of TestPoint. The specialisation stands outside the unnamed namespace because it
// cannot be declared in a namespace nested inside that of the primary template, and it must come
// before the first use that instantiates it. Encode and Decode have to agree on one layout of
// exactly kFileSize bytes.
template <>
struct YVectorElementFormat<TestPoint> {
  static constexpr unsigned char kSignature = 0x06;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 4;
  static void Encode(const TestPoint& e, unsigned char* out, unsigned) {
    YPutU16(out, static_cast<std::uint16_t>(e.x));
    YPutU16(out + 2, static_cast<std::uint16_t>(e.y));
  }
  static void Decode(const unsigned char* in, TestPoint& e, unsigned) {
    e.x = static_cast<std::int16_t>(YGetU16(in));
    e.y = static_cast<std::int16_t>(YGetU16(in + 2));
  }
};

// File format for elements of varying size, which supply Write and Read on the stream instead of
// Encode and Decode on a buffer. kFileSize is then the smallest size of an element, which bounds
// how many elements the rest of a file can hold.
template <>
struct YVectorElementFormat<TestText> {
  static constexpr unsigned char kSignature = 0x0F;
  static constexpr unsigned char kVersion = 1;
  static constexpr unsigned kFileSize = 1;  // an empty text is its count byte
  static constexpr bool kVariableSize = true;
  static bool Write(std::FILE* f, const TestText& e, unsigned) {
    const unsigned char n = static_cast<unsigned char>(e.text.size());
    // For an empty text fwrite is asked for 0 bytes and returns 0, which equals n and counts as
    // success.
    return std::fwrite(&n, 1, 1, f) == 1 && std::fwrite(e.text.data(), 1, n, f) == n;
  }
  static bool Read(std::FILE* f, TestText& e, unsigned) {
    unsigned char n;
    if (std::fread(&n, 1, 1, f) != 1) return false;
    // Makes room first, because fread writes straight into the string.
    e.text.resize(n);
    return std::fread(e.text.data(), 1, n, f) == n;
  }
};

// ---------------------------------------------------------------------------
// Container behaviour

TEST(VectorTemplate, CapacityDoublesAsElementsAreAppended) {
  YVectorTemplate<unsigned short> v;
  EXPECT_EQ(v.GetDataPtr(), nullptr);
  // Capacity after each append: 0 grows to 1, then it doubles whenever the vector is full, so the
  // fifth element takes it from 4 to 8 and the ninth from 8 to 16.
  const unsigned expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
  YSetError(1234);
  for (unsigned i = 0; i < std::size(expected); ++i) {
    unsigned short e = static_cast<unsigned short>(100 + i);
    if (i % 2) v.AddElement(e);
    else v.AddElementByRef(e);
    EXPECT_EQ(v.GetMaxElements(), expected[i]) << i;
    EXPECT_EQ(v.GetNumElements(), i + 1);
  }
  EXPECT_EQ(YGetError(), 0) << "growing clears the error code";
  for (unsigned i = 0; i < v.GetNumElements(); ++i) EXPECT_EQ(v[i], 100 + i);
}

TEST(VectorTemplate, AppendingOwnElementWhileGrowing) {
  YVectorTemplate<unsigned int> v;
  for (unsigned i = 0; i < 4; ++i) v.AddElement(i + 10);
  // v[2] is 12 and lives in the block being replaced, so its value has to be taken over before
  // that block is released.
  v.AddElementByRef(v[2]);  // full: the storage moves under the reference
  EXPECT_EQ(v.GetMaxElements(), 8u);
  EXPECT_EQ(v[4], 12u);
  const auto& cv = v;
  EXPECT_EQ(cv[4], 12u);
}

TEST(VectorTemplate, SetMaxElementsKeepsOrEmpties) {
  // The five elements start with capacity 8. A new capacity of at least 5 keeps them, growing or
  // shrinking; a smaller one empties the vector instead of keeping the first few, so 4 leaves 0
  // elements.
  struct Case {
    unsigned capacity;
    unsigned count;  // count afterwards
  } cases[] = {{5, 5}, {9, 5}, {4, 0}, {0, 0}};
  for (const auto& c : cases) {
    YVectorTemplate<unsigned int> v;
    for (unsigned i = 0; i < 5; ++i) v.AddElement(i * 7);
    v.SetMaxElements(c.capacity);
    EXPECT_EQ(v.GetMaxElements(), c.capacity);
    EXPECT_EQ(v.GetNumElements(), c.count) << "capacity " << c.capacity;
    EXPECT_EQ(v.GetDataPtr() == nullptr, c.capacity == 0);
    for (unsigned i = 0; i < c.count; ++i) EXPECT_EQ(v.GetDataPtr()[i], i * 7);
  }
}

TEST(VectorTemplate, SetMaxElementsWithTheCurrentCapacityDoesNothing) {
  YVectorTemplate<unsigned char> v;
  v.SetMaxElements(0);
  EXPECT_EQ(v.GetDataPtr(), nullptr);
  v.SetMaxElements(6);
  v.SetNumElements(6);
  unsigned char* storage = v.GetDataPtr();
  v.SetMaxElements(6);
  EXPECT_EQ(v.GetDataPtr(), storage);
  EXPECT_EQ(v.GetNumElements(), 6u);
}

TEST(VectorTemplate, SetNumElementsKeepsBelowCapacityAndDropsAbove) {
  YVectorTemplate<unsigned int> v;
  for (unsigned i = 1; i <= 4; ++i) v.AddElement(i);
  // Lowering the count only moves the end; the elements stay in place and reappear when it is
  // raised again within the capacity.
  v.SetNumElements(2);
  v.SetNumElements(4);
  EXPECT_EQ(Contents(v), (std::vector<unsigned>{1, 2, 3, 4})) << "old values below the capacity stay";
  YSetError(1234);
  v.SetNumElements(10);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(v.GetNumElements(), 10u);
  EXPECT_EQ(v.GetMaxElements(), 10u);
  EXPECT_EQ(v[0], 0u) << "growing past the capacity does not keep the old elements";
}

TEST(VectorTemplate, BadIndexGivesTheSharedPlaceholder) {
  TraceCapture trace;
  YVectorTemplate<unsigned short> a, b;
  a.SetMaxElements(8);
  a.AddElement(5);
  YSetError(1234);
  EXPECT_EQ(a[0], 5);
  EXPECT_EQ(YGetError(), 1234) << "a good access leaves the error code";
  EXPECT_TRUE(trace.boxes.empty());

  unsigned short& p = a[1];  // below the capacity, yet beyond the count
  EXPECT_EQ(YGetError(), 1011);
  EXPECT_EQ(&p, &YVectorTemplate<unsigned short>::m_PlaceHolder);
  // The placeholder is an ordinary static object, so a write to it persists and turns up at the
  // next bad access, here through the empty b.
  p = 77;
  YOk();
  EXPECT_EQ(b[0xFFFFFFFFu], 77) << "seen by every vector of the type";
  EXPECT_EQ(YGetError(), 1011);
  ASSERT_EQ(trace.boxes.size(), 2u);
  EXPECT_EQ(trace.boxes[0], "Function: YVector::operator[]\nParameter 1 out of range - See Reference Manual");
  // Restores the shared value; otherwise 77 would leak into later tests with vectors of unsigned
  // short.
  YVectorTemplate<unsigned short>::m_PlaceHolder = 0;
}

TEST(VectorTemplate, AssignmentTransfersTheStorage) {
  YVectorTemplate<YC24> a, b;
  a.AddElement(YC24(1, 2, 3));
  b.AddElement(YC24(4, 5, 6));
  b.AddElement(YC24(7, 8, 9));
  YC24* storage = b.GetDataPtr();
  // Takes over the block of the right side and leaves that vector empty, so the source must be
  // modifiable. The element a held before is dropped.
  a = b;
  EXPECT_EQ(a.GetDataPtr(), storage);
  EXPECT_EQ(a.GetNumElements(), 2u);
  EXPECT_EQ(a.GetMaxElements(), 2u);
  EXPECT_TRUE(a[1] == YC24(7, 8, 9));
  EXPECT_EQ(b.GetNumElements(), 0u);
  EXPECT_EQ(b.GetMaxElements(), 0u);
  EXPECT_EQ(b.GetDataPtr(), nullptr);

  auto& self = a;
  // Self-assignment has to change nothing: taking over the storage and then emptying the source
  // would lose both elements.
  a = self;
  EXPECT_EQ(a.GetDataPtr(), storage);
  EXPECT_EQ(a.GetNumElements(), 2u);
}

TEST(VectorTemplate, FailedAllocationLeavesTheVectorOrEmptiesIt) {
  // 64 KiB per element makes 0xFFFFFFFF elements about 2^48 bytes, a request the allocator is
  // expected to refuse.
  struct Huge {
    unsigned char b[1 << 16];
  };
  TraceCapture trace;
  YVectorTemplate<Huge> v;
  v.SetMaxElements(2);
  v.SetNumElements(1);
  Huge* storage = v.GetDataPtr();
  YOk();
  v.SetMaxElements(0xFFFFFFFFu);
  EXPECT_EQ(YGetError(), 1303);
  EXPECT_EQ(v.GetDataPtr(), storage);
  EXPECT_EQ(v.GetNumElements(), 1u);
  v.SetNumElements(0xFFFFFFFFu);
  EXPECT_EQ(YGetError(), 1303);
  EXPECT_EQ(v.GetNumElements(), 0u) << "emptied before the allocation";
  ASSERT_EQ(trace.boxes.size(), 3u);
  EXPECT_EQ(trace.boxes[1],
            "Function: YVector::SetMaxElements\nUnable to allocate memory - Fix memory leaks or release memory");
  EXPECT_EQ(trace.boxes[2].rfind("Function: YVector::SetNumElements\n", 0), 0u);
}

// ---------------------------------------------------------------------------
// Object file header and registry

TEST(ObjectFileHeader, RegistryCheckBytes) {
  // The check byte is the XOR of the prefix 0x59, the code and the version: 0x59 ^ 0x10 ^ 7 =
  // 0x4E.
  struct Case {
    unsigned char code, version, check;
  } cases[] = {{0x01, 1, 0x59}, {0x06, 1, 0x5E}, {0x08, 1, 0x50}, {0x10, 7, 0x4E}, {0x10, 4, 0x4D},
               {0x18, 2, 0x43}, {0x19, 1, 0x41}, {0x20, 1, 0x78}, {0x20, 2, 0x7B}, {0x21, 1, 0x79}};
  for (const auto& c : cases) EXPECT_EQ(YObjectCheckByte(c.code, c.version), c.check) << int(c.code);
  for (const auto& e : YObjectTypeRegistry) {
    EXPECT_NE(e.code, 0x0A) << "not used";
    const YObjectFileHeader h = YObjectFileHeader::Make(e.code, e.version);
    EXPECT_TRUE(h.IsWellFormed());
    EXPECT_TRUE(h.Matches(e.code, e.version));
  }
  // Accepts wants the same code and a header version no higher than the reader's, so version 4
  // passes a reader of 7 but not the other way round.
  const YObjectFileHeader ocv = YObjectFileHeader::Make(Y_OBJECT_MATRIX_CODE, 4);
  EXPECT_TRUE(ocv.Accepts(Y_OBJECT_OCV, 7)) << "codes are shared: a newer reader accepts older versions";
  EXPECT_FALSE(YObjectFileHeader::Make(Y_OBJECT_OCV, 7).Accepts(Y_OBJECT_MATRIX_CODE, 4));
  YObjectFileHeader bad = ocv;
  bad.bytes[3] ^= 1;
  EXPECT_FALSE(bad.IsWellFormed());
}

// ---------------------------------------------------------------------------
// Vector files

TEST(VectorFile, ThreeUnsignedShortsAreFourteenBytes) {
  TempFile f;
  YVectorTemplate<unsigned short> v;
  for (unsigned short x : {0x0102, 0xA0B0, 7}) v.AddElement(x);
  YSetError(1234);
  // 4 header bytes, 4 count bytes and 3 x 2 element bytes make 14. Numbers go low byte first, so
  // 0x0102 becomes 02 01.
  v.Save(f.path.c_str());
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(ReadAll(f.path), (Bytes{0x59, 0x02, 0x01, 0x5A, 3, 0, 0, 0, 0x02, 0x01, 0xB0, 0xA0, 7, 0}));
}

TEST(VectorFile, ElementLayoutsOfTheBaseTypes) {
  TempFile f;
  {
    YVectorTemplate<unsigned char> v;
    v.AddElement(0xFE);
    v.Save(f.path.c_str());
    EXPECT_EQ(ReadAll(f.path), (Bytes{0x59, 0x01, 0x01, 0x59, 1, 0, 0, 0, 0xFE}));
  }
  {
    YVectorTemplate<unsigned int> v;
    v.AddElement(0x11223344);
    v.Save(f.path.c_str());
    EXPECT_EQ(ReadAll(f.path), (Bytes{0x59, 0x03, 0x01, 0x5B, 1, 0, 0, 0, 0x44, 0x33, 0x22, 0x11}));
  }
  {
    YVectorTemplate<YC24> v;
    v.AddElement(YC24(0xC0, 0xC1, 0xC2));  // memory order: c2, c1, c0
    v.Save(f.path.c_str());
    EXPECT_EQ(ReadAll(f.path), (Bytes{0x59, 0x04, 0x01, 0x5C, 1, 0, 0, 0, 0xC2, 0xC1, 0xC0}));
  }
  {
    YVectorTemplate<YRun> v;
    v.AddElement(YRun{-2, 0x01020304, -1, 0x0506});
    v.Save(f.path.c_str());
    EXPECT_EQ(ReadAll(f.path),
              (Bytes{0x59, 0x06, 0x01, 0x5E, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0xFF, 0xFF, 6, 5}));
    YVectorTemplate<YRun> back;
    back.Load(f.path.c_str());
    EXPECT_EQ(YGetError(), 0);
    ASSERT_EQ(back.GetNumElements(), 1u);
    EXPECT_EQ(back[0], (YRun{-2, 0x01020304, -1, 0x0506}));
  }
}

TEST(VectorFile, RoundTripGivesExactCapacity) {
  TempFile f;
  YVectorTemplate<unsigned int> v;
  for (unsigned i = 0; i < 20000; ++i) v.AddElement(i * 2654435761u);  // more than one block
  v.Save(f.path.c_str());
  YVectorTemplate<unsigned int> back;
  back.AddElement(9);
  YSetError(1234);
  back.Load(f.path.c_str());
  EXPECT_EQ(YGetError(), 0);
  // v has grown by doubling to 32768; the loaded vector gets exactly the count in the file.
  EXPECT_EQ(back.GetMaxElements(), 20000u);
  EXPECT_EQ(Contents(back), Contents(v));
}

TEST(VectorFile, EmptyVectorIsEightBytesAndLoadingItReleasesStorage) {
  TempFile f;
  YVectorTemplate<unsigned char> empty;
  empty.Save(f.path.c_str());
  EXPECT_EQ(ReadAll(f.path), (Bytes{0x59, 0x01, 0x01, 0x59, 0, 0, 0, 0}));
  YVectorTemplate<unsigned char> v;
  v.AddElement(1);
  v.Load(f.path.c_str());
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(v.GetNumElements(), 0u);
  EXPECT_EQ(v.GetMaxElements(), 0u);
  EXPECT_EQ(v.GetDataPtr(), nullptr);
}

TEST(VectorFile, HostileFilesAreRefusedAndTheVectorIsUnchanged) {
  TraceCapture trace;
  // A valid header for unsigned short: 0x59 ^ 0x02 ^ 0x01 = 0x5A. The rows for wrong prefix,
  // version 2 and other type carry a matching check byte, so each fails for the named reason
  // alone.
  const Bytes hdr = {0x59, 0x02, 0x01, 0x5A};
  auto with = [&](Bytes head, Bytes tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // 1103 stands for data that ends too soon, 1105 for content that does not fit: three shorts need
  // 6 bytes where 5 follow, while one short needs 2 where 3 follow.
  struct Case {
    const char* label;
    Bytes file;
    Y_ERRORS code;
  } cases[] = {
      {"empty file", {}, 1103},
      {"short header", {0x59, 0x02}, 1103},
      {"wrong prefix", {0x58, 0x02, 0x01, 0x5B, 0, 0, 0, 0}, 1105},
      {"bad check byte", {0x59, 0x02, 0x01, 0x5B, 0, 0, 0, 0}, 1105},
      {"version 2", {0x59, 0x02, 0x02, 0x59, 0, 0, 0, 0}, 1105},
      {"other type", {0x59, 0x03, 0x01, 0x5B, 0, 0, 0, 0}, 1105},
      {"no count", hdr, 1103},
      {"short count", with(hdr, {1, 0}), 1103},
      {"huge count", with(hdr, {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}), 1103},
      {"truncated body", with(hdr, {3, 0, 0, 0, 1, 0, 2, 0, 3}), 1103},
      {"trailing bytes", with(hdr, {1, 0, 0, 0, 1, 0, 2}), 1105},
  };
  TempFile f;
  for (const auto& c : cases) {
    WriteAll(f.path, c.file);
    YVectorTemplate<unsigned short> v;
    // Three appends give count 3 and capacity 4. Both must survive, so a load may not touch the
    // vector before the file has proved good.
    v.AddElement(42);
    v.AddElement(43);
    v.AddElement(44);
    trace.boxes.clear();
    v.Load(f.path.c_str());
    EXPECT_EQ(YGetError(), c.code) << c.label;
    EXPECT_EQ(Contents(v), (std::vector<unsigned short>{42, 43, 44})) << c.label;
    EXPECT_EQ(v.GetMaxElements(), 4u) << c.label;
    ASSERT_EQ(trace.boxes.size(), 1u) << c.label;
    EXPECT_EQ(trace.boxes[0].rfind("Function: YVector::Load\n", 0), 0u) << c.label;
  }
}

TEST(VectorFile, SharedTypeCodeWithAnotherElementSizeIsRefused) {
  TraceCapture trace;
  // Both files pass the header check, since the types share code 0x06 and version 1; only the byte
  // count tells them apart. 12 bytes of points fall short of the 36 that 3 runs need, and 24 bytes
  // of runs leave 16 over after 2 points.
  TempFile points, runs;
  {
    YVectorTemplate<TestPoint> p;
    for (int i = 0; i < 3; ++i) p.AddElement(TestPoint{static_cast<std::int16_t>(i), 1});
    p.Save(points.path.c_str());
    YVectorTemplate<YRun> r;
    r.AddElement(YRun{1, 2, 3, 4});
    r.AddElement(YRun{5, 6, 7, 8});
    r.Save(runs.path.c_str());
  }
  YVectorTemplate<YRun> r;
  r.AddElement(YRun{9, 9, 9, 9});
  r.Load(points.path.c_str());  // 3 x 4 bytes cannot hold 3 runs
  EXPECT_EQ(YGetError(), 1103);
  EXPECT_EQ(r.GetNumElements(), 1u);

  YVectorTemplate<TestPoint> p;
  p.Load(runs.path.c_str());  // 2 x 12 bytes are more than 2 points
  EXPECT_EQ(YGetError(), 1105);
  EXPECT_EQ(p.GetNumElements(), 0u);
  EXPECT_EQ(trace.boxes.size(), 2u);
}

TEST(VectorFile, OpenAndWriteFailures) {
  TraceCapture trace;
  YVectorTemplate<unsigned char> v;
  v.AddElement(1);
  const std::string missing =
      (std::filesystem::temp_directory_path() / "no_such_dir_vector_template_test" / "x.bin").string();
  v.Save(missing.c_str());
  EXPECT_EQ(YGetError(), 1102);
  v.Load(missing.c_str());
  EXPECT_EQ(YGetError(), 1102);
  ASSERT_EQ(trace.boxes.size(), 2u);
  EXPECT_EQ(trace.boxes[0],
            "Function: YVector::Save\nFile could not be opened - Check file pathname, troubleshoot disk device");
  EXPECT_EQ(trace.boxes[1].rfind("Function: YVector::Load\n", 0), 0u);

  // Opening /dev/full works, but writing to it fails for lack of space. The open checks above have
  // already run when the test is skipped.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // A small file fits stdio's buffer: the failure shows when it is closed.
  v.Save("/dev/full");
  EXPECT_EQ(YGetError(), 1106);
  YVectorTemplate<unsigned int> big;
  big.SetNumElements(100000);
  // 400000 bytes exceed the stdio buffer, so a write fails before the close is reached; hence
  // 1104, not 1106.
  big.Save("/dev/full");
  EXPECT_EQ(YGetError(), 1104);
  EXPECT_EQ(big.GetNumElements(), 100000u) << "a failed save leaves the vector";
  EXPECT_EQ(trace.boxes.size(), 4u);
}

TEST(VectorFile, SerializeInsideALargerStream) {
  TempFile f;
  YVectorTemplate<YRun> a;
  a.AddElement(YRun{10, 20, 1, 2});
  YVectorTemplate<unsigned char> b;
  b.AddElement(0xAB);
  {
    std::FILE* s = std::fopen(f.path.c_str(), "wb");
    ASSERT_NE(s, nullptr);
    // The second argument chooses the direction, 1 to write and 0 to read. No header is written,
    // so the run takes 4 + 12 bytes and the single byte 4 + 1.
    a.Serialize(s, 1, 1);
    b.Serialize(s, 1, 1);
    std::fclose(s);
  }
  EXPECT_EQ(ReadAll(f.path).size(), 4u + 12 + 4 + 1);
  YVectorTemplate<YRun> a2;
  YVectorTemplate<unsigned char> b2;
  std::FILE* s = std::fopen(f.path.c_str(), "rb");
  ASSERT_NE(s, nullptr);
  a2.Serialize(s, 0, 1);  // followed by more data: no end-of-file check here
  EXPECT_EQ(YGetError(), 0);
  b2.Serialize(s, 0, 1);
  EXPECT_EQ(YGetError(), 0);
  std::fclose(s);
  EXPECT_EQ(a2[0], (YRun{10, 20, 1, 2}));
  EXPECT_EQ(b2[0], 0xAB);
}

TEST(VectorFile, SerializeWithoutAStreamIsRefused) {
  YVectorTemplate<unsigned short> v;
  v.AddElement(7);
  // Both directions are refused alike, and the element shows that reading did not empty the vector
  // first.
  for (int save : {1, 0}) {
    YOk();
    v.Serialize(nullptr, save, 1);
    EXPECT_EQ(YGetError(), 1102) << save;
    ASSERT_EQ(v.GetNumElements(), 1u);
    EXPECT_EQ(v[0], 7);
  }
}

// A pipe cannot tell how much it holds: storage follows the data that arrives.
TEST(VectorFile, SerializeFromAPipe) {
  // Returns a stream over a pipe that already holds the bytes. They are written before reading
  // starts, so they have to fit the pipe's buffer or write would block; here it is 4 + 6000 bytes.
  auto pipeWith = [](const Bytes& b) -> std::FILE* {
    int fds[2];
    if (pipe(fds) != 0) return nullptr;
    const bool written = write(fds[1], b.data(), b.size()) == static_cast<ssize_t>(b.size());
    // With the write end closed, the reader sees the end of the data after the last byte instead
    // of waiting for more.
    close(fds[1]);
    if (!written) {
      close(fds[0]);
      return nullptr;
    }
    // From here the stream owns the descriptor, and the caller's fclose closes it.
    return fdopen(fds[0], "rb");
  };
  Bytes body = {0xFF, 0xFF, 0xFF, 0xFF};  // a count no pipe could hold
  for (int i = 0; i < 3000; ++i) body.insert(body.end(), {0x34, 0x12});
  std::FILE* s = pipeWith(body);
  ASSERT_NE(s, nullptr);
  YVectorTemplate<unsigned short> v;
  v.AddElement(5);
  YOk();
  v.Serialize(s, 0, 1);
  std::fclose(s);
  EXPECT_EQ(YGetError(), 1103);
  EXPECT_EQ(v.GetNumElements(), 1u);
  EXPECT_EQ(v[0], 5);

  // 0x0BB8 is 3000, stored low byte first. This time the count matches the data, and the capacity
  // ends at exactly that count.
  body[0] = 0xB8;  // 3000 elements, all there
  body[1] = 0x0B;
  body[2] = body[3] = 0;
  s = pipeWith(body);
  ASSERT_NE(s, nullptr);
  v.Serialize(s, 0, 1);
  std::fclose(s);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(v.GetNumElements(), 3000u);
  EXPECT_EQ(v.GetMaxElements(), 3000u);
  EXPECT_EQ(v[2999], 0x1234);
}

TEST(VectorFile, VariableSizeElements) {
  TraceCapture trace;
  TempFile f;
  YVectorTemplate<TestText> v;
  v.AddElement(TestText{"abc"});
  v.AddElement(TestText{""});
  v.AddElement(TestText{"de"});
  v.Save(f.path.c_str());
  EXPECT_EQ(ReadAll(f.path), (Bytes{0x59, 0x0F, 0x01, 0x57, 3, 0, 0, 0, 3, 'a', 'b', 'c', 0, 2, 'd', 'e'}));
  YVectorTemplate<TestText> back;
  back.Load(f.path.c_str());
  EXPECT_EQ(YGetError(), 0);
  ASSERT_EQ(back.GetNumElements(), 3u);
  EXPECT_EQ(back[0].text, "abc");
  EXPECT_EQ(back[2].text, "de");

  // More elements than bytes, and a text cut short.
  for (const Bytes& file :
       {Bytes{0x59, 0x0F, 0x01, 0x57, 0xFF, 0xFF, 0xFF, 0x7F, 0}, Bytes{0x59, 0x0F, 0x01, 0x57, 1, 0, 0, 0, 5, 'a'}}) {
    // The first file announces 0x7FFFFFFF texts with 1 byte left, though each takes at least 1.
    // The second promises 5 characters and holds one. Both must leave the three texts loaded
    // before.
    WriteAll(f.path, file);
    back.Load(f.path.c_str());
    EXPECT_EQ(YGetError(), 1103);
    EXPECT_EQ(back.GetNumElements(), 3u);
  }
}
