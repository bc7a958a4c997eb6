// Template editing: blobs taken as template objects, characters made of
// them in the three creation modes, texts made of characters, rectangle
// selection and deletion.
#include <gtest/gtest.h>

#include <vector>

#include "YOCV.h"

namespace {

struct Rect {
  int x0, y0, x1, y1;  // inclusive
};

// Bright rectangles on black, segmented above 100 with 4-connexity; the
// objects come in the order of their first run. A character's box is
// trunc(centre -/+ size / 2) of its blob: one pixel more on the left and top.
struct Scene {
  // Members are destroyed in reverse order, so the model goes before the blobs and the image it
  // points to. Keep this order.
  YImageBW8 img{120, 60};
  YCodedImage coded;
  YOCV ocv;
  explicit Scene(const std::vector<Rect>& rects) {
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 120; ++x) *img.GetImagePtr(x, y) = 0;
    for (const Rect& r : rects)
      for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) *img.GetImagePtr(x, y) = 255;
    // Connexity and threshold must be set before the objects are built, since they decide which
    // pixels form a blob.
    coded.SetConnexity(OBJ_CONNEXITY_4);
    coded.SetThreshold(100);
    coded.BuildObjects(&img);
    ocv.SetTemplateImage(&img);
    // Takes the blobs whatever their selection, so the position in the model's list matches
    // Object(i) until characters are made.
    ocv.CreateTemplateObjects(&coded, Y_SELECTED_ANY);
  }
  YListItem* Object(int i) { return coded.GetObjPtrByPos(i); }
};

// Returns the blobs in the order the character lists them. The pointers are compared with
// Scene::Object, so the tests check both identity and order.
std::vector<YListItem*> ObjectsOf(const YOCVChar& c) {
  std::vector<YListItem*> v;
  for (unsigned i = 0; i < c.m_Objects.GetNumElements(); ++i) v.push_back(c.m_Objects.GetDataPtr()[i].m_pObject);
  return v;
}

std::vector<int> Box(const YOCVChar& c) { return {c.m_n32Left, c.m_n32Top, c.m_n32Right, c.m_n32Bottom}; }

// A and B apart; C starts below them and its box reaches both boxes.
const std::vector<Rect> kABC = {{10, 5, 19, 14}, {40, 5, 49, 14}, {20, 15, 39, 20}};

TEST(VerifierTemplate, SeparateModeGivesOneBoxPerObject) {
  Scene s(kABC);
  ASSERT_EQ(s.ocv.m_Objects.GetNumElements(), 3u);
  s.ocv.CreateTemplateChars(Y_SELECTED_ANY, OCV_CREATE_CHAR_SEPARATE);
  ASSERT_EQ(s.ocv.m_Chars.GetNumElements(), 3u);
  EXPECT_EQ(s.ocv.m_Objects.GetNumElements(), 0u) << "taken objects belong to characters";
  // A spans 10 to 19, so its centre is 14.5 and its size 10: 14.5 - 5 = 9.5 becomes 9 and 14.5 + 5
  // = 19.5 becomes 19.
  EXPECT_EQ(Box(s.ocv.m_Chars[0]), (std::vector<int>{9, 4, 19, 14}));
  EXPECT_EQ(Box(s.ocv.m_Chars[2]), (std::vector<int>{19, 14, 39, 20}));
  const YOCVChar& a = s.ocv.m_Chars[0];
  // Half the width of the box, (19 - 9) / 2, and not of the blob's ten columns plus a margin.
  EXPECT_EQ(a.m_f32HalfWidth, 5.0f);
  EXPECT_EQ(a.m_bSelected, 1);
  EXPECT_EQ(a.m_bWhiteOnBlack, 1);
}

TEST(VerifierTemplate, OverlapModeListsTheAbsorbingObjectFirst) {
  Scene s(kABC);
  s.ocv.CreateTemplateChars(Y_SELECTED_ANY, OCV_CREATE_CHAR_OVERLAP);
  ASSERT_EQ(s.ocv.m_Chars.GetNumElements(), 1u);
  // C comes last and its box (19,14)-(39,20) shares a corner pixel with the box of A and one with
  // that of B. It joins them although A and B do not meet each other.
  EXPECT_EQ(ObjectsOf(s.ocv.m_Chars[0]), (std::vector<YListItem*>{s.Object(2), s.Object(0), s.Object(1)}));
  EXPECT_EQ(Box(s.ocv.m_Chars[0]), (std::vector<int>{9, 4, 49, 20}));
}

TEST(VerifierTemplate, TouchingBoxesMergeAndApartBoxesDoNot) {
  // Diagonal neighbours: separate blobs under 4-connexity, boxes meeting at
  // one corner pixel.
  Scene touching({{10, 10, 19, 19}, {20, 20, 29, 29}});
  // The boxes are (9,9)-(19,19) and (19,19)-(29,29), with the pixel (19, 19) in common. Moving the
  // second blob by one pixel starts its box at 20, and nothing is shared.
  touching.ocv.CreateTemplateChars(Y_SELECTED_ANY, OCV_CREATE_CHAR_OVERLAP);
  EXPECT_EQ(touching.ocv.m_Chars.GetNumElements(), 1u);
  Scene apart({{10, 10, 19, 19}, {21, 21, 29, 29}});
  apart.ocv.CreateTemplateChars(Y_SELECTED_ANY, OCV_CREATE_CHAR_OVERLAP);
  EXPECT_EQ(apart.ocv.m_Chars.GetNumElements(), 2u);
}

TEST(VerifierTemplate, GroupModeMakesOneCharacterAfterTheExistingOnes) {
  Scene s({{10, 5, 19, 14}, {40, 5, 49, 14}, {70, 5, 79, 14}, {10, 40, 19, 49}});
  // The last object becomes a character of its own first.
  s.ocv.m_Objects[3].m_bSelected = 0;
  // Takes only the deselected object, which becomes character 0.
  s.ocv.CreateTemplateChars(Y_SELECTED_FALSE, OCV_CREATE_CHAR_GROUP);
  ASSERT_EQ(s.ocv.m_Chars.GetNumElements(), 1u);
  EXPECT_EQ(s.ocv.m_Objects.GetNumElements(), 3u) << "objects not chosen stay, in order";
  EXPECT_EQ(s.ocv.m_Objects[0].m_pObject, s.Object(0));
  s.ocv.CreateTemplateChars(Y_SELECTED_TRUE, OCV_CREATE_CHAR_GROUP);
  ASSERT_EQ(s.ocv.m_Chars.GetNumElements(), 2u);
  EXPECT_EQ(ObjectsOf(s.ocv.m_Chars[0]), (std::vector<YListItem*>{s.Object(3)})) << "never merged";
  // Group mode lists the chosen objects from last to first, so code that relies on their order
  // must not expect scan order.
  EXPECT_EQ(ObjectsOf(s.ocv.m_Chars[1]), (std::vector<YListItem*>{s.Object(2), s.Object(1), s.Object(0)}));
  // No chosen object: no character.
  s.ocv.CreateTemplateChars(Y_SELECTED_ANY, OCV_CREATE_CHAR_GROUP);
  // An empty choice must not add a character without objects.
  EXPECT_EQ(s.ocv.m_Chars.GetNumElements(), 2u);
}

TEST(VerifierTemplate, DeletedCharactersGiveTheirObjectsBack) {
  Scene s(kABC);
  s.ocv.CreateTemplateChars(Y_SELECTED_ANY, OCV_CREATE_CHAR_SEPARATE);
  std::vector<std::vector<int>> before;
  for (unsigned i = 0; i < 3; ++i) before.push_back(Box(s.ocv.m_Chars[i]));
  s.ocv.m_Chars[1].m_bSelected = 0;
  // Removes characters 0 and 2. Their objects return to the free list selected, so the selection
  // can pick them up again.
  s.ocv.DeleteTemplateChars(Y_SELECTED_TRUE);
  ASSERT_EQ(s.ocv.m_Chars.GetNumElements(), 1u);
  EXPECT_EQ(Box(s.ocv.m_Chars[0]), before[1]);
  ASSERT_EQ(s.ocv.m_Objects.GetNumElements(), 2u);
  EXPECT_EQ(s.ocv.m_Objects[0].m_bSelected, 1);
  s.ocv.CreateTemplateChars(Y_SELECTED_TRUE, OCV_CREATE_CHAR_SEPARATE);
  ASSERT_EQ(s.ocv.m_Chars.GetNumElements(), 3u);
  // The character that was kept holds index 0 and the rebuilt ones follow it. Their boxes come
  // from the blobs again and so equal the earlier ones.
  EXPECT_EQ(Box(s.ocv.m_Chars[1]), before[0]);
  EXPECT_EQ(Box(s.ocv.m_Chars[2]), before[2]);
}

TEST(VerifierTemplate, RectanglesToggleWhatTheyMeet) {
  // A ring: a rectangle in its hole meets only background between runs.
  Scene s({{10, 10, 29, 12}, {10, 13, 12, 26}, {27, 13, 29, 26}, {10, 27, 29, 29}, {60, 10, 69, 19}});
  // The first four rectangles touch and form one blob, the ring; the square on the right is the
  // second.
  ASSERT_EQ(s.ocv.m_Objects.GetNumElements(), 2u);
  // Covers columns and rows 15 to 22, inside the hole from 13 to 26. Objects are tested by their
  // runs; a test of the bounding box would toggle the ring here.
  s.ocv.SelectTemplateObjects(15, 15, 8, 8, Y_SELECTED_ANY);
  EXPECT_EQ(s.ocv.m_Objects[0].m_bSelected, 1) << "the hole";
  // Covers columns 29 to 68 and so meets the ring's last column and the square, both of which are
  // toggled off.
  s.ocv.SelectTemplateObjects(29, 18, 40, 4, Y_SELECTED_ANY);
  EXPECT_EQ(s.ocv.m_Objects[0].m_bSelected, 0);
  EXPECT_EQ(s.ocv.m_Objects[1].m_bSelected, 0);
  s.ocv.SelectTemplateObjects(29, 18, 40, 4, Y_SELECTED_ANY);
  EXPECT_EQ(s.ocv.m_Objects[0].m_bSelected, 1) << "twice restores";
  s.ocv.CreateTemplateChars(Y_SELECTED_ANY, OCV_CREATE_CHAR_SEPARATE);
  // Character boxes: the rectangle touching the right column selects.
  const int right = s.ocv.m_Chars[0].m_n32Right;
  s.ocv.SelectTemplateChars(right, 15, 5, 5, Y_SELECTED_ANY);
  EXPECT_EQ(s.ocv.m_Chars[0].m_bSelected, 0);
  s.ocv.SelectTemplateChars(right + 1, 15, 5, 5, Y_SELECTED_ANY);
  EXPECT_EQ(s.ocv.m_Chars[0].m_bSelected, 0) << "one column further meets nothing";
  s.ocv.SelectTemplateChars(right, 15, 5, 5, Y_SELECTED_ANY);
  EXPECT_EQ(s.ocv.m_Chars[0].m_bSelected, 1);
  // All objects went into characters above, so this runs on an empty list and has to leave it
  // empty.
  s.ocv.DeleteTemplateObjects(Y_SELECTED_ANY);
  EXPECT_EQ(s.ocv.m_Objects.GetNumElements(), 0u);
}

// Adds a free character without blobs or contour. The half sizes are set by hand because no object
// supplies them; they must match the box.
void AddChar(YOCV& m, int l, int t, int r, int b) {
  YOCVChar c;
  c.m_n32Left = l;
  c.m_n32Top = t;
  c.m_n32Right = r;
  c.m_n32Bottom = b;
  c.m_bSelected = 1;
  c.m_f32HalfWidth = static_cast<float>(r - l) * 0.5f;
  c.m_f32HalfHeight = static_cast<float>(b - t) * 0.5f;
  m.m_Chars.AddElementByRef(c);
}

TEST(VerifierTemplate, TextsGroupCharactersAndGiveThemBack) {
  YOCV m;
  AddChar(m, 10, 20, 30, 40);
  AddChar(m, 35, 18, 50, 39);
  AddChar(m, 60, 60, 70, 70);
  m.m_Chars[2].m_bSelected = 0;
  m.CreateTemplateTexts(Y_SELECTED_TRUE);
  ASSERT_EQ(m.GetNumTexts(), 1u);
  const YOCVText& t = m.m_Texts[0];
  EXPECT_EQ((std::vector<int>{t.m_n32Left, t.m_n32Top, t.m_n32Right, t.m_n32Bottom}),
            (std::vector<int>{10, 18, 50, 40}));
  // The text's box is the union of its characters' boxes, and its half sizes follow from it: (50 -
  // 10) / 2 = 20 and (40 - 18) / 2 = 11.
  EXPECT_EQ(t.m_f32HalfWidth, 20.0f);
  EXPECT_EQ(t.m_f32HalfHeight, 11.0f);
  EXPECT_EQ(t.m_bSelected, 1);
  EXPECT_EQ(m.m_Chars.GetNumElements(), 1u);
  // Only characters inside texts count; the free third one does not.
  EXPECT_EQ(m.GetTotalChars(), 2u);
  m.CreateTemplateTexts(Y_SELECTED_TRUE);
  EXPECT_EQ(m.GetNumTexts(), 1u) << "no selected character: no text";
  EXPECT_EQ(m.m_Chars.GetNumElements(), 1u);

  // Starts on the text's last column, 50, which still belongs to the box. Starting at 51 in the
  // next call meets nothing and changes nothing.
  m.SelectTemplateTexts(50, 0, 5, 100, Y_SELECTED_ANY);
  EXPECT_EQ(m.m_Texts[0].m_bSelected, 0);
  m.SelectTemplateTexts(51, 0, 5, 100, Y_SELECTED_ANY);
  EXPECT_EQ(m.m_Texts[0].m_bSelected, 0);
  m.SelectTemplateTexts(50, 0, 5, 100, Y_SELECTED_ANY);
  EXPECT_EQ(m.m_Texts[0].m_bSelected, 1);

  // Deselected on purpose: deleting the text must give the character back selected.
  m.m_Texts[0].m_Chars[0].m_bSelected = 0;
  m.DeleteTemplateTexts(Y_SELECTED_ANY);
  EXPECT_EQ(m.GetNumTexts(), 0u);
  ASSERT_EQ(m.m_Chars.GetNumElements(), 3u);
  // Returned characters are appended after the free one already there, in their order within the
  // text.
  EXPECT_EQ(m.m_Chars[1].m_n32Left, 10);
  EXPECT_EQ(m.m_Chars[2].m_n32Left, 35);
  EXPECT_EQ(m.m_Chars[1].m_bSelected, 1);
}

TEST(VerifierTemplate, SampleSelectionUsesTheLocatedBoxes) {
  YOCV m;
  AddChar(m, 0, 0, 10, 10);
  m.CreateTemplateTexts(Y_SELECTED_ANY);
  m.m_f32OriginX = 100;
  m.m_f32OriginY = 50;
  YOCVText& t = m.m_Texts[0];
  // Sample centres are chained: the text's is relative to the model's origin and the character's
  // to the text's.
  t.m_f32SampleCenterX = 10;
  t.m_f32SampleCenterY = 0;
  t.m_Chars[0].m_f32SampleCenterX = 2;
  // Text centre at (110.5, 50.5), half sizes 5.
  m.SelectSampleTexts(116, 40, 10, 10, Y_SELECTED_ANY);
  EXPECT_EQ(t.m_bSelected, 1) << "starts past the right edge";
  // The box ends at 110.5 + 5 = 115.5, so a rectangle starting at 115 meets it and one starting at
  // 116 does not.
  m.SelectSampleTexts(115, 40, 10, 10, Y_SELECTED_ANY);
  EXPECT_EQ(t.m_bSelected, 0);
  m.SelectSampleTextsChars(117, 40, 10, 10, Y_SELECTED_ANY, Y_SELECTED_ANY);
  // Its centre is at 112.5, so its box reaches 117.5. The text's own box ends at 115.5 and would
  // not be met from 117.
  EXPECT_EQ(t.m_Chars[0].m_bSelected, 0) << "the character lies 2 pixels further right";
}

TEST(VerifierTemplate, ObjectsAreDrawnByTheirBlobContainer) {
  Scene s(kABC);
  HDC dc = lumarix::platform::CreateRasterDC(4, 4);
  lumarix::platform::SetRecording(dc, true);
  s.ocv.m_Objects[1].m_bSelected = 0;
  s.ocv.DrawTemplateObjects(dc, Y_SELECTED_TRUE);
  // Taken as a copy, because the recording is cleared before the expected calls are drawn into the
  // same context.
  const auto ours = lumarix::platform::RecordedCalls(dc);
  lumarix::platform::ClearRecordedCalls(dc);
  s.coded.DrawObject(dc, s.Object(0));
  s.coded.DrawObject(dc, s.Object(2));
  EXPECT_EQ(ours, lumarix::platform::RecordedCalls(dc));
  // Two empty recordings would compare equal as well, so this makes sure that something was drawn.
  EXPECT_FALSE(ours.empty());
  DeleteDC(dc);
}

}  // namespace
