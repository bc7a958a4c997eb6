// Template files of every version, their completion, refused headers and
// truncated files; the four vector files of the verifier's records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TempFiles.h"
#include "YOCV.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Builds file images byte by byte, low byte first whatever the host's byte order. The methods
// return the writer, so the order of a chain is the order of the bytes in the file.
struct Writer {
  Bytes b;
  Writer& U8(unsigned v) {
    b.push_back(static_cast<unsigned char>(v));
    return *this;
  }
  Writer& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return *this;
  }
  Writer& F32(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return U32(u);
  }
  // The fourth byte is the exclusive or of the first three: type 0x10 and version 7 give 0x59 ^
  // 0x10 ^ 0x07 = 0x4E.
  Writer& Header(unsigned type, unsigned version) { return U8(0x59).U8(type).U8(version).U8(0x59 ^ type ^ version); }
};

// One character record of the given version with a two-point contour, its
// box from (2, 3) to (right, bottom).
void Char(Writer& w, unsigned version, std::uint32_t fgArea, std::uint32_t bgArea, std::uint32_t right = 12,
          std::uint32_t bottom = 13) {
  w.U32(1).U32(0).F32(0).F32(0).U32(40);
  w.F32(0).F32(5).U32(1).F32(0).F32(5).U32(1);
  w.F32(200).F32(40).U32(fgArea);
  // Versions 4 and up store a learnt area after each template area. It is written as one more than
  // the template area, so a test can tell a value that was read from one that was copied.
  if (version >= 4) w.U32(fgArea + 1);
  w.U32(50).U32(bgArea);
  if (version >= 4) w.U32(bgArea + 1);
  w.U32(50);
  w.F32(10).F32(50).F32(20).F32(50).F32(0.5f);
  w.U32(2).U32(3).U32(right).U32(bottom).F32(5).F32(5);
  // The point count comes first, then each point in one word with x in the low half and y in the
  // high half: 0x00040003 is (3,4).
  w.U32(2).U32(0x00030002).U32(0x00040003);
}

// A text box (2,3)-(22,13) holding one character (box to charRight,
// charBottom).
void Text(Writer& w, unsigned version, std::uint32_t charRight = 12, std::uint32_t charBottom = 13) {
  w.U32(0).F32(-1).F32(2).U32(2).U32(100);
  // Six groups of two floats and a stride. The first two, for the shifts, get 10 and stride 4, the
  // others 0 and stride 1.
  for (int i = 0; i < 6; ++i) w.F32(0).F32(i < 2 ? 10.0f : 0.0f).U32(i < 2 ? 4 : 1);
  w.F32(300).F32(60).U32(30).U32(50).U32(40).U32(50).F32(1).F32(50).F32(2).F32(50).F32(0.5f);
  w.U32(2).U32(3).U32(22).U32(13).F32(10).F32(5);
  w.U32(1);
  Char(w, version, 30, 40, charRight, charBottom);
}

// Writes a whole template file for one version. Only the settings after the header and the learnt
// areas in the character records depend on the version. The fields shared by the versions, the
// texts and the learn image follow in the same order, so a reader that takes a wrong number of
// settings misreads the rest.
Bytes ModelFile(unsigned version, bool withText = true, std::uint32_t charRight = 12, std::uint32_t charBottom = 13) {
  Writer w;
  w.Header(0x10, version);
  // The learn height 24 is stored before the width 32. Version 6 has the two contrast values but
  // no learn size, and version 5 has the learn size but no contrast values.
  if (version == 7) w.F32(0.8f).F32(0.3f).U32(1).U32(24).U32(32).U32(1).U32(1);
  if (version == 6) w.F32(0.8f).F32(0.3f);
  if (version == 5) w.U32(1).U32(24).U32(32).U32(1).U32(1);
  if (version == 3 || version == 4) w.U32(1).U32(1);
  w.U32(7).U32(1).U32(OCV_LOCATION_RAW).F32(1).F32(1).U8(100).F32(10).F32(200);
  w.U32(withText ? 1 : 0);
  if (withText) Text(w, version, charRight, charBottom);
  w.U32(4).U32(2);  // learn image 4 x 2, rows padded to 4 bytes
  // Pixel (1,1) is byte 1 * 4 + 1 = 5 and holds 150. The largest value, 7 * 30 = 210, still fits a
  // byte.
  for (int i = 0; i < 8; ++i) w.U8(i * 30);
  return w.b;
}

// Load takes a path, so the bytes go through a temporary file. The outcome is found in YGetError.
// A good load also replaces the error of an earlier failed one, so callers need no YOk between
// loads.
void LoadBytes(YOCV& m, const Bytes& bytes) {
  testsupport::TempFile f(".ocv");
  testsupport::WriteAll(f.path, bytes);
  m.Load(f.c_str());
}

TEST(VerifierFile, HeadersAreCheckedInOrder) {
  // The first two headers have a correct check byte, so their codes come from the version and the
  // type alone. The fourth has a wrong first byte but a matching exclusive or, which shows that
  // the first byte is tested by itself. The last one is a byte short of a header.
  struct Case {
    Bytes bytes;
    Y_ERRORS code;
  } cases[] = {
      {{0x59, 0x10, 0x08, 0x41}, 11002}, {{0x59, 0x11, 0x07, 0x4F}, 11001}, {{0x59, 0x10, 0x07, 0x00}, 1105},
      {{0x58, 0x10, 0x07, 0x4F}, 1105},  {{0x59, 0x10, 0x07}, 1103},
  };
  for (const Case& c : cases) {
    YOCV m;
    LoadBytes(m, c.bytes);
    EXPECT_EQ(YGetError(), c.code) << c.bytes.size();
  }
  YOCV m;
  m.Load("/nonexistent/dir/model.ocv");
  EXPECT_EQ(YGetError(), 1102);
  m.Save("/nonexistent/dir/model.ocv");
  EXPECT_EQ(YGetError(), 1102);
}

TEST(VerifierFile, OlderVersionsAreCompleted) {
  {
    YOCV m;
    LoadBytes(m, ModelFile(7));
    ASSERT_EQ(YGetError(), 0);
    EXPECT_FLOAT_EQ(m.GetTemplateContrast(), 0.8f);
    EXPECT_FLOAT_EQ(m.GetContrastTolerance(), 0.3f);
    EXPECT_EQ(m.m_un32LearnWidth, 32u);
    EXPECT_EQ(m.m_un32LearnHeight, 24u);
    ASSERT_EQ(m.GetNumTexts(), 1u);
    const YOCVChar& c = m.m_Texts[0].m_Chars[0];
    // The template area in the record is 30, so 31 can only be the stored learnt value.
    EXPECT_EQ(c.m_un32LearntTemplateForegroundArea, 31u) << "stored from version 4 on";
    EXPECT_EQ(c.m_Contour.GetNumElements(), 2u);
    EXPECT_EQ(c.m_Contour.GetDataPtr()[1].x, 3);
    EXPECT_EQ(c.m_Contour.GetDataPtr()[1].y, 4);
    EXPECT_EQ(m.m_LearnImage.GetWidth(), 4);
    EXPECT_EQ(*m.m_LearnImage.GetImagePtr(1, 1), 150);
  }
  {
    YOCV m;
    LoadBytes(m, ModelFile(5));
    ASSERT_EQ(YGetError(), 0);
    // Version 5 carries no contrast values, so the defaults 1.0 and 0.1 are filled in.
    EXPECT_EQ(m.GetTemplateContrast(), 1.0f);
    EXPECT_FLOAT_EQ(m.GetContrastTolerance(), 0.1f);
    EXPECT_EQ(m.m_un32LearnWidth, 32u);
    EXPECT_EQ(m.GetAccurateTextsLocationScores(), 1);
  }
  {
    YOCV m;
    LoadBytes(m, ModelFile(4));
    ASSERT_EQ(YGetError(), 0);
    EXPECT_EQ(m.GetAccurateTextsLocationScores(), 0);
    // Version 4 has no learn size, so it is derived from the text's half sizes 10 and 5: 2 * 10 +
    // 1 = 21 and 2 * 5 + 1 = 11.
    EXPECT_EQ(m.m_un32LearnWidth, 21u) << "twice the half width plus 1";
    EXPECT_EQ(m.m_un32LearnHeight, 11u);
    EXPECT_EQ(m.GetNormalizeLocationScore(), 1);
  }
  {
    YOCV m;
    LoadBytes(m, ModelFile(3));
    ASSERT_EQ(YGetError(), 0);
    const YOCVChar& c = m.m_Texts[0].m_Chars[0];
    // Version 3 records lack the learnt areas, and the template areas are taken in their place.
    EXPECT_EQ(c.m_un32LearntTemplateForegroundArea, c.m_un32TemplateForegroundArea);
    EXPECT_EQ(c.m_un32LearntTemplateBackgroundArea, c.m_un32TemplateBackgroundArea);
  }
  {
    YOCV m;
    LoadBytes(m, ModelFile(2));
    ASSERT_EQ(YGetError(), 0);
    // Version 2 has neither flag in the file, and both come out as 0.
    EXPECT_EQ(m.GetNormalizeLocationScore(), 0);
    EXPECT_EQ(m.GetReduceLocationScore(), 0);
  }
  {
    YOCV m;
    LoadBytes(m, ModelFile(1, false));
    ASSERT_EQ(YGetError(), 0);
    EXPECT_EQ(m.m_un32LearnWidth, 4u) << "without texts the learn image gives the size";
  }
}

TEST(VerifierFile, Version6NeedsAModelThatKnowsItsLearnSize) {
  YOCV fresh;
  LoadBytes(fresh, ModelFile(6));
  // Neither the file nor the new model knows a learn size, so the load is refused with the code of
  // an unsupported version. A model that has a size keeps it, here 50 x 40, and takes the rest
  // from the file.
  EXPECT_EQ(YGetError(), 11002);
  EXPECT_EQ(fresh.GetNumTexts(), 0u);
  YOCV sized;
  sized.m_un32LearnWidth = 50;
  sized.m_un32LearnHeight = 40;
  LoadBytes(sized, ModelFile(6));
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(sized.m_un32LearnWidth, 50u);
  EXPECT_FLOAT_EQ(sized.GetTemplateContrast(), 0.8f);
}

TEST(VerifierFile, EveryTruncationFailsAndLeavesTheModelAsItWas) {
  const Bytes full = ModelFile(7);
  YOCV m;
  // The model starts from version 4 and a tolerance of 0.25, while the truncated file holds width
  // 32 and tolerance 0.3. A load that stored some fields before failing would show in the checks
  // below.
  LoadBytes(m, ModelFile(4));
  ASSERT_EQ(YGetError(), 0);
  m.SetContrastTolerance(0.25f);
  // Starts just past the complete header and ends one byte before the full size, so each load
  // fails in the body.
  for (std::size_t n = 4; n < full.size(); ++n) {
    LoadBytes(m, Bytes(full.begin(), full.begin() + static_cast<long>(n)));
    EXPECT_NE(YGetError(), 0) << n;
    EXPECT_EQ(m.m_un32LearnWidth, 21u) << n;
    EXPECT_EQ(m.GetContrastTolerance(), 0.25f) << n;
    EXPECT_EQ(m.m_Texts[0].m_Chars[0].m_un32LearntTemplateForegroundArea, 31u) << n;
  }
  LoadBytes(m, Bytes(full.begin(), full.begin() + 40));
  EXPECT_EQ(YGetError(), 1103);
}

TEST(VerifierFile, HugeCountsAreRefusedBeforeAnythingIsAllocated) {
  Bytes b = ModelFile(7);
  // The text count sits after the 4 + 28 + 29 bytes of header and settings.
  const std::size_t at = 4 + 28 + 29;
  for (int i = 0; i < 4; ++i) b[at + i] = 0xFF;
  YOCV m;
  LoadBytes(m, b);
  EXPECT_EQ(YGetError(), 1103);
  EXPECT_EQ(m.GetNumTexts(), 0u);
}

// Every inspection rates each character's window (its box widened by its
// margin) pixel by pixel: a file asking for more than 2^22 such pixels is
// refused and leaves the model as it was.
TEST(VerifierFile, CharacterWindowsBeyondTheRatingBudgetAreRefused) {
  YOCV m;
  // Box edges are inclusive: 2 to 2049 is 2048 pixels, and 2048 * 2048 = 2^22.
  LoadBytes(m, ModelFile(7, true, 2 + 2047, 3 + 2047));  // 2048 x 2048: the budget exactly
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(m.m_Texts[0].m_Chars[0].m_n32Right, 2049);
  // One column more gives 2049 x 2048, just over the limit. The second file asks for 2048 x 4096,
  // twice the limit, in another version. After both, the right edge is still 2049 from the
  // accepted file.
  for (const Bytes& b : {ModelFile(7, true, 2 + 2048, 3 + 2047), ModelFile(5, true, 2 + 2047, 3 + 4095)}) {
    LoadBytes(m, b);
    EXPECT_EQ(YGetError(), 1105);
    EXPECT_EQ(m.m_Texts[0].m_Chars[0].m_n32Right, 2049);
  }
}

// Starts from version 5, so the defaults filled in while loading must also survive the save. The
// two saved files are compared with each other and not with the input, because a save writes the
// current version.
TEST(VerifierFile, SaveWritesWhatLoadReads) {
  YOCV a;
  LoadBytes(a, ModelFile(5));
  ASSERT_EQ(YGetError(), 0);
  testsupport::TempFile f(".ocv");
  a.Save(f.c_str());
  ASSERT_EQ(YGetError(), 0);
  YOCV b;
  b.Load(f.c_str());
  ASSERT_EQ(YGetError(), 0);
  testsupport::TempFile g(".ocv");
  b.Save(g.c_str());
  EXPECT_EQ(testsupport::ReadAll(f.path), testsupport::ReadAll(g.path));
  const YOCVText& t = b.m_Texts[0];
  EXPECT_EQ(t.m_n32Right, 22);
  EXPECT_EQ(t.m_un32ShiftXStride, 4u);
  EXPECT_FLOAT_EQ(t.m_f32TemplateCenterY, 2.0f);
  EXPECT_EQ(b.m_eLocationMode, OCV_LOCATION_RAW);
  EXPECT_EQ(b.m_un8TemplateThreshold, 100);
}

TEST(VerifierVectors, FilesStartWithTheirHeaders) {
  testsupport::TempFile f(".vec");
  // Reads the file again at each call, since the four vectors are saved one after another to the
  // same path. It needs at least four bytes in the file.
  auto head = [&]() {
    const Bytes b = testsupport::ReadAll(f.path);
    return Bytes(b.begin(), b.begin() + 4);
  };
  YObjectsVector objects;
  objects.Save(f.c_str());
  EXPECT_EQ(head(), (Bytes{0x59, 0x0C, 0x01, 0x54}));
  YOCVCharVector chars;
  chars.Save(f.c_str());
  EXPECT_EQ(head(), (Bytes{0x59, 0x0D, 0x01, 0x55}));
  YOCVTextVector texts;
  texts.Save(f.c_str());
  EXPECT_EQ(head(), (Bytes{0x59, 0x0E, 0x01, 0x56}));
  YVectorTemplate<char*> strings;
  strings.Save(f.c_str());
  EXPECT_EQ(head(), (Bytes{0x59, 0x0F, 0x01, 0x57}));
}

TEST(VerifierVectors, CharacterRoundTripSetsLearntAreasToTemplateAreas) {
  YOCVCharVector chars;
  YOCVChar c;
  c.m_un32TemplateForegroundArea = 120;
  // The learnt areas differ from the template areas on purpose, so the check after loading shows
  // that 7 and 9 were dropped and replaced by 120 and 80.
  c.m_un32LearntTemplateForegroundArea = 7;
  c.m_un32TemplateBackgroundArea = 80;
  c.m_un32LearntTemplateBackgroundArea = 9;
  c.m_n32Right = 17;
  c.m_Contour.AddElement(YPath{3, -4});
  chars.AddElementByRef(c);
  testsupport::TempFile f(".vec");
  chars.Save(f.c_str());
  ASSERT_EQ(YGetError(), 0);
  // Header, element count, fixed part of the record, contour count and one point of four bytes:
  // 128 bytes in all.
  EXPECT_EQ(testsupport::ReadAll(f.path).size(), 4u + 4u + 112u + 4u + 4u) << "version 1 records omit the learnt areas";
  YOCVCharVector back;
  back.Load(f.c_str());
  ASSERT_EQ(YGetError(), 0);
  ASSERT_EQ(back.GetNumElements(), 1u);
  EXPECT_EQ(back[0].m_un32LearntTemplateForegroundArea, 120u);
  EXPECT_EQ(back[0].m_un32LearntTemplateBackgroundArea, 80u);
  EXPECT_EQ(back[0].m_n32Right, 17);
  EXPECT_EQ(back[0].m_Contour.GetDataPtr()[0].y, -4);
}

TEST(VerifierVectors, HandlesAndPointersAreNeverWrittenOrReadBack) {
  int x = 0;
  YListItem item{nullptr, nullptr, nullptr, nullptr};
  YObjectData data{};
  data.m_n32ObjNum = 42;
  item.data = &data;
  YObjectsVector objects;
  // The record on disk is two words, the object's number and its selection. The list item pointer
  // has no place in it and is null after loading.
  objects.AddElement(YOCVObject{&item, 1, 42});
  testsupport::TempFile f(".vec");
  objects.Save(f.c_str());
  const Bytes b = testsupport::ReadAll(f.path);
  EXPECT_EQ(b, (Bytes{0x59, 0x0C, 0x01, 0x54, 1, 0, 0, 0, 42, 0, 0, 0, 1, 0, 0, 0})) << "the object's number";
  YObjectsVector back;
  back.Load(f.c_str());
  ASSERT_EQ(back.GetNumElements(), 1u);
  EXPECT_EQ(back[0].m_pObject, nullptr);
  EXPECT_EQ(back[0].m_n32ObjectNumber, 42);
  EXPECT_EQ(back[0].m_bSelected, 1);

  YVectorTemplate<char*> strings;
  // Any non-null pointer will do, as it is not followed. The element is written as four zero bytes
  // and comes back null.
  strings.AddElement(reinterpret_cast<char*>(&x));
  strings.Save(f.c_str());
  EXPECT_EQ(testsupport::ReadAll(f.path), (Bytes{0x59, 0x0F, 0x01, 0x57, 1, 0, 0, 0, 0, 0, 0, 0}));
  YVectorTemplate<char*> loaded;
  loaded.Load(f.c_str());
  ASSERT_EQ(loaded.GetNumElements(), 1u);
  EXPECT_EQ(loaded[0], nullptr);
}

TEST(VerifierVectors, ReadingIntoAVectorOfEqualCapacityKeepsNoStaleFields) {
  YOCVTextVector texts;
  YOCVText t;
  texts.AddElementByRef(t);
  testsupport::TempFile f(".vec");
  texts.Save(f.c_str());
  // The vector already holds one element when it loads, so a reader that filled the old element in
  // place would leave 99 in a field the file does not carry.
  texts[0].m_f32SampleLocationScore = 99.0f;  // not in the file
  texts.Load(f.c_str());
  ASSERT_EQ(YGetError(), 0);
  EXPECT_EQ(texts[0].m_f32SampleLocationScore, 0.0f);
}

}  // namespace
