// Pooled lists, the coded image's parameters, its run and object lists,
// selection state and feature storage.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "YObject.h"
#include "blob_fixtures.h"

using namespace blobtest;

namespace {

// Follows the next pointers by hand and reads each payload as an int, so it suits only lists whose
// items hold ints. An empty list gives an empty vector.
std::vector<int> Values(YItemList& list) {
  std::vector<int> out;
  for (YListItem* it = list.GetFirstItem(); it; it = it->next) out.push_back(*static_cast<int*>(it->data));
  return out;
}

// A list holding 0 to n - 1, so each value at first equals its position and a result such as {0,
// 3, 4, 1, 2} shows directly which items moved. Initialize has to come first, since adding to an
// uninitialised list is refused with 1801.
struct IntList {
  YItemList list;
  explicit IntList(int n) {
    list.Initialize(1, sizeof(int));
    for (int i = 0; i < n; ++i) list.AddItem(&i);
  }
};

TEST(ItemList, MoveItemsByPositionFollowsItsRules) {
  struct Case {
    int n, from, after, count;
    short code;
    std::vector<int> order;
  };
  // With from 3, after 0 and count 2, items 3 and 4 land behind item 0, giving 0 3 4 1 2; after -1
  // means the front. Placing an item after itself succeeds before the count is looked at, so even
  // count 5 on a one-item list returns 0. Otherwise a block running past the end gives 1805, and a
  // zero count or a destination inside the block gives 1802.
  const std::vector<Case> cases = {
      {0, 0, 1, 1, 1803, {}},
      {1, 0, 0, 5, 0, {0}},
      {5, 5, 1, 1, 1802, {0, 1, 2, 3, 4}},
      {5, 1, -2, 1, 1802, {0, 1, 2, 3, 4}},
      {5, 2, 2, 1, 0, {0, 1, 2, 3, 4}},
      {5, 3, 0, 3, 1805, {0, 1, 2, 3, 4}},
      {5, 1, 2, 2, 1802, {0, 1, 2, 3, 4}},
      {5, 2, -1, 2, 0, {2, 3, 0, 1, 4}},
      {5, 0, 4, 2, 0, {2, 3, 4, 0, 1}},
      {5, 2, 1, 3, 0, {0, 1, 2, 3, 4}},
      {5, 3, 0, 2, 0, {0, 3, 4, 1, 2}},
      {5, 0, -1, 1, 0, {0, 1, 2, 3, 4}},
      {5, 1, 3, 0, 1802, {0, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    // A fresh list for each case, so that the order check also proves a refused move left the list
    // untouched.
    IntList l(c.n);
    EXPECT_EQ(l.list.MoveItems(c.from, c.after, c.count), c.code) << c.from << " " << c.after << " " << c.count;
    EXPECT_EQ(Values(l.list), c.order) << c.from << " " << c.after << " " << c.count;
  }
}

TEST(ItemList, MoveItemsByItemMatchesThePositionForm) {
  IntList l(6);
  YListItem* i2 = l.list.GetItem(2);
  EXPECT_EQ(l.list.MoveItems(i2, l.list.GetItem(4), 2), 0);
  EXPECT_EQ(Values(l.list), (std::vector<int>{0, 1, 4, 2, 3, 5}));
  // A null destination means the front, like -1 in the position form. Five items counted from
  // position 3 of six run past the end.
  EXPECT_EQ(l.list.MoveItems(l.list.GetItem(3), nullptr, 5), 1805);
  EXPECT_EQ(l.list.MoveItems(l.list.GetItem(1), l.list.GetItem(2), 3), 1802);
  // The two items already lead the list, so the move succeeds and changes nothing.
  EXPECT_EQ(l.list.MoveItems(l.list.GetItem(0), nullptr, 2), 0);
  EXPECT_EQ(Values(l.list), (std::vector<int>{0, 1, 4, 2, 3, 5}));
}

TEST(ItemList, TraversalInsertionAndReuse) {
  IntList l(3);
  int v = -1;
  EXPECT_EQ(l.list.GetFirstData(&v), 0);
  EXPECT_EQ(l.list.GetNextData(&v), 0);
  EXPECT_EQ(v, 1);
  l.list.GetLastData(&v);
  v = -1;
  // Stepping past the end fails but still writes to v: it was reset to -1 just before and now
  // holds the last item's 2.
  EXPECT_EQ(l.list.GetNextData(&v), 1805);
  EXPECT_EQ(v, 2);
  const int x = 9;
  EXPECT_EQ(l.list.InsertItem(&x, 2), 0);  // n - 1: appended
  // Insertion goes behind the given position, so -1 puts the new item first.
  EXPECT_EQ(l.list.InsertItem(&x, -1), 0);
  EXPECT_EQ(l.list.InsertItem(&x, 7), 1802);
  EXPECT_EQ(Values(l.list), (std::vector<int>{9, 0, 1, 2, 9}));
  YListItem* removed = l.list.GetItem(1);
  EXPECT_EQ(l.list.RemoveItem(removed), 0);
  // A removed item is refused, not unlinked a second time.
  EXPECT_EQ(l.list.RemoveItem(removed), 1802);
  EXPECT_EQ(l.list.ModifyItem(&x, removed), 1802);
  l.list.AddItem(&x);
  EXPECT_EQ(l.list.GetLastItem(), removed) << "the most recently freed item comes back first";

  IntList one(1);
  // Removing the only item has to clear both ends of the list, or one would still point at a freed
  // item.
  EXPECT_EQ(one.list.RemoveItem(0), 0);
  EXPECT_EQ(one.list.GetFirstItem(), nullptr);
  EXPECT_EQ(one.list.GetLastItem(), nullptr);
  EXPECT_EQ(one.list.GetFirstData(&v), 1803);
  YItemList fresh;
  EXPECT_EQ(fresh.AddItem(&x), 1801);
  EXPECT_EQ(fresh.Initialize(1, 4), 0);
  EXPECT_EQ(fresh.Initialize(1, 4), 1800);
}

TEST(ItemList, GrowsPastItsBlocks) {
  IntList l(20000);
  EXPECT_EQ(l.list.GetNumItems(), 20000);
  int v = 0;
  EXPECT_EQ(l.list.GetData(&v, 12345), 0);
  EXPECT_EQ(v, 12345);
  l.list.RemoveAllItems();
  EXPECT_EQ(l.list.GetNumItems(), 0);
  for (int i = 0; i < 100; ++i) l.list.AddItem(&i);
  EXPECT_EQ(Values(l.list).back(), 99);
  // Removing while the emptied list is being refilled: the freed item is
  // the next one handed out, and every item stays distinct.
  YListItem* third = l.list.GetItem(2);
  EXPECT_EQ(l.list.RemoveItem(third), 0);
  const int x = -5;
  l.list.AddItem(&x);
  EXPECT_EQ(l.list.GetLastItem(), third);
  for (int i = 0; i < 30000; ++i) l.list.AddItem(&i);
  std::set<YListItem*> distinct;
  for (YListItem* it = l.list.GetFirstItem(); it; it = it->next) distinct.insert(it);
  // Items are compared by address: a slot handed out twice would make the set smaller than the
  // count. The total is 100 - 1 + 1 + 30000 = 30100.
  EXPECT_EQ(static_cast<int>(distinct.size()), l.list.GetNumItems());
  EXPECT_EQ(l.list.GetNumItems(), 30100);
}

// Emptying lets go of every item, whether few or most of the slots were in
// use: none is held afterwards, and each is handed out again.
TEST(ItemList, RemoveAllLetsGoOfEveryItem) {
  for (int count : {100, 4000}) {
    IntList l(count);
    std::set<YListItem*> before;
    for (YListItem* it = l.list.GetFirstItem(); it; it = it->next) before.insert(it);
    EXPECT_EQ(l.list.RemoveAllItems(), 0);
    int held = 0;
    for (YListItem* it : before) held += l.list.Holds(it);
    EXPECT_EQ(held, 0) << count;
    for (int i = 0; i < count; ++i) l.list.AddItem(&i);
    std::set<YListItem*> after;
    for (YListItem* it = l.list.GetFirstItem(); it; it = it->next) after.insert(it);
    // The sets ignore order, so the slots may come back in a different sequence as long as they
    // are the same ones.
    EXPECT_EQ(after, before) << count;
  }
}

TEST(CodedImage, DefaultsAndSetters) {
  Quiet q;
  // SetLimitAngle(90.0f) below is meant in degrees. The unit is global, so the test puts
  // revolutions back at its end.
  YSetAngleUnit(Y_ANGLE_UNIT_DEGREES);
  YCodedImage c;
  EXPECT_EQ(c.GetThresholdMode(), 0);
  EXPECT_EQ(c.GetThreshold(), 4294967292u);
  EXPECT_EQ(c.GetHighThreshold(), 4294967292u);
  EXPECT_EQ(c.GetTrueThreshold(), 4294967292u);
  EXPECT_EQ(c.GetLowThreshold(), 0u);
  EXPECT_EQ(c.GetWhiteClass(), 1);
  EXPECT_EQ(c.GetNeutralClass(), 0);
  EXPECT_EQ(c.GetBlackClass(), 0);
  EXPECT_EQ(c.GetConnexity(), 1);
  EXPECT_EQ(c.GetMaxObjects(), 4294967295u);
  EXPECT_EQ(c.GetLimitAngle(), 0.0f);

  // A neutral class is refused while the low threshold is still 0; once that is 10, the same call
  // succeeds.
  EXPECT_EQ(c.SetNeutralClass(2), 3017);
  EXPECT_EQ(YGetError(), 3017);
  EXPECT_EQ(c.GetNeutralClass(), 0);
  c.SetLowThreshold(10);
  EXPECT_EQ(c.SetNeutralClass(2), 0);
  EXPECT_EQ(c.GetNeutralClass(), 2);
  // Clears the error state, so the 0 read below shows that SetWhiteClass returns 1007 without
  // recording it as an error.
  YOk();
  EXPECT_EQ(c.SetWhiteClass(4), 1007);
  EXPECT_EQ(YGetError(), 0);
  EXPECT_EQ(c.GetWhiteClass(), 1);
  EXPECT_EQ(c.SetWhiteClass(-1), 0);
  EXPECT_EQ(c.GetWhiteClass(), -1);

  YImageBW8 img(4, 4);
  c.SetLowImage(&img);
  c.SetHighImage(&img);
  // Setting the single threshold drops both threshold images and takes the low threshold from 10
  // back to 0.
  c.SetThreshold(100);
  EXPECT_EQ(c.GetLowImage(), nullptr);
  EXPECT_EQ(c.GetHighImage(), nullptr);
  EXPECT_EQ(c.GetLowThreshold(), 0u);
  EXPECT_EQ(c.GetThresholdMode(), 0);

  c.SetLimitAngle(90.0f);
  EXPECT_EQ(c.GetLimitCos(), 0);
  // Sine and cosine are kept in fixed point with 65536 for 1.0, so 90 degrees gives exactly 65536
  // and 0.
  EXPECT_EQ(c.GetLimitSin(), 65536);
  EXPECT_FLOAT_EQ(c.GetLimitAngle(), 90.0f);
  c.Deallocate();
  YSetAngleUnit(Y_ANGLE_UNIT_REVOLUTIONS);
}

// Three objects built from three separate pixels.
struct ThreeDots {
  Quiet q;
  YImageBW8 img;
  YCodedImage c;
  ThreeDots() {
    // The blank columns keep the pixels at x = 0, 2 and 4 from touching, even with diagonal
    // neighbours counted.
    Paint(img, {"#.#.#"});
    c.SetThreshold(100);
    ObjBuildObjects(&img, &c);
  }
};

TEST(CodedImage, SelectionMovesObjects) {
  ThreeDots d;
  YCodedImage& c = d.c;
  ASSERT_EQ(c.GetNumObjects(), 3);
  ASSERT_EQ(c.GetNumSelectedObjects(), 3);
  // Selected objects stay ahead of unselected ones: selecting moves an object to the front,
  // unselecting moves it to the end. Selecting one that is already selected leaves both order and
  // count alone.
  c.UnselectAllObjects();
  EXPECT_EQ(c.SelectObject(2), 0);
  EXPECT_EQ(Order(c), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(c.SelectObject(1), 0);
  EXPECT_EQ(Order(c), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(c.GetNumSelectedObjects(), 2);
  EXPECT_EQ(c.SelectObject(1), 0);
  EXPECT_EQ(Order(c), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(c.UnselectObject(1), 0);
  EXPECT_EQ(Order(c), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(c.UnselectObject(2), 0);
  EXPECT_EQ(c.GetNumSelectedObjects(), 0);
  EXPECT_EQ(c.SelectObject(7), 1806);
  int selected = -1;
  EXPECT_EQ(c.IsObjectSelected(0, selected), 0);
  EXPECT_EQ(selected, 0);

  c.SelectObject(0);
  // Removing an unselected object must leave the selected count at 1; only removing the selected
  // one lowers it.
  EXPECT_EQ(c.RemoveObj(1), 0);  // unselected
  EXPECT_EQ(c.GetNumSelectedObjects(), 1);
  EXPECT_EQ(c.RemoveObj(0), 0);  // selected
  EXPECT_EQ(c.GetNumSelectedObjects(), 0);
  EXPECT_EQ(c.GetNumObjectRuns(9), -1);
}

TEST(CodedImage, LookupsAndRecordEdits) {
  ThreeDots d;
  YCodedImage& c = d.c;
  // List position and object number now differ, so the lookups below cannot pass by treating one
  // as the other.
  c.UnselectObject(0);  // moved to the end
  EXPECT_EQ(c.GetObjDataPtr(c.GetObjPtrByCoordinates(0, 0))->m_n32ObjNum, 0);
  EXPECT_EQ(c.GetObjPtrByCoordinates(1, 0), nullptr);
  EXPECT_EQ(c.GetNumObjectRuns(2), 1);

  YObjectData rec{};
  ASSERT_EQ(c.GetObjectData(&rec, 1), 0);
  rec.m_un8Selected = 0;
  EXPECT_EQ(c.ModifyObj(&rec, 1), 0);  // by number: the flag as given
  int selected = -1;
  c.IsObjectSelected(1, selected);
  EXPECT_EQ(selected, 0);
  ASSERT_EQ(c.GetObjectData(&rec, 2), 0);
  rec.m_un8Selected = 0;
  rec.m_n32Class = 3;
  EXPECT_EQ(c.ModifyObj(&rec, c.GetObjPtrByNum(2)), 0);  // by item: the item keeps its flag
  c.IsObjectSelected(2, selected);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(c.GetObjDataPtr(c.GetObjPtrByNum(2))->m_n32Class, 3);
  // Unselecting object 0 left a count of 2. Clearing object 1's flag through ModifyObj does not
  // change that count, although only object 2 still carries the flag.
  EXPECT_EQ(c.GetNumSelectedObjects(), 2);
}

TEST(CodedImage, FeatureStorage) {
  ThreeDots d;
  YCodedImage& c = d.c;
  YFeatureData rec{};
  // Valid feature ids run from 1 to 48, so 0 and 49 test both edges.
  EXPECT_EQ(c.SetFeatInfo(&rec, 0), 3012);
  EXPECT_EQ(c.SetFeatInfo(&rec, 49), 3012);
  ASSERT_EQ(c.SetFeatInfo(&rec, OBJ_AREA), 0);
  EXPECT_EQ(rec.m_n32DataType, 2);
  EXPECT_EQ(rec.m_n32DataSize, 8);
  YFeatureData g{};
  c.SetFeatInfo(&g, OBJ_GRAVITY_CENTER_X);
  EXPECT_EQ(g.m_n32DataType, 4);

  int iv = 0;
  float fv = 0;
  double dv = 0;
  // An unregistered feature gives 3003. Once AddFeat has made room, a value not yet set gives 3013
  // and an object number outside 0 to 2 gives 3014.
  EXPECT_EQ(c.GetObjectFeature(OBJ_AREA, 0, iv), 3003);
  ASSERT_EQ(c.AddFeat(&rec, 3), 0);
  EXPECT_EQ(c.GetObjectFeature(OBJ_AREA, 0, iv), 3013);
  EXPECT_EQ(c.SetObjectFeature(OBJ_AREA, 1, 42), 0);
  EXPECT_EQ(c.GetObjectFeature(OBJ_AREA, 1, iv), 0);
  EXPECT_EQ(iv, 42);
  EXPECT_EQ(c.GetObjectFeature(OBJ_AREA, 1, fv), 1005);
  EXPECT_EQ(c.GetObjectFeature(OBJ_AREA, 3, iv), 3014);
  EXPECT_EQ(c.GetObjectFeature(OBJ_AREA, -1, iv), 3014);
  // This bit pattern marks an empty int slot, so storing it succeeds but reads back as not
  // computed.
  EXPECT_EQ(c.SetObjectFeature(OBJ_AREA, 1, static_cast<int>(0x80000000u)), 0);
  EXPECT_EQ(c.GetObjectFeature(OBJ_AREA, 1, iv), 3013);

  c.SetObjectFeature(OBJ_AREA, 2, 7);
  EXPECT_EQ(c.AddFeat(&rec, 2), 0);  // smaller: values kept
  EXPECT_EQ(c.GetObjectFeature(OBJ_AREA, 2, iv), 0);
  EXPECT_EQ(c.AddFeat(&rec, 5), 0);  // larger: every value blanked
  EXPECT_EQ(c.GetObjectFeature(OBJ_AREA, 2, iv), 3013);

  c.AddFeat(&g, 3);
  c.SetObjectFeature(OBJ_GRAVITY_CENTER_X, 0, 1.5f);
  EXPECT_EQ(c.GetObjectFeature(OBJ_GRAVITY_CENTER_X, 0, dv), 1006);
  // The item form reports what the number form reports.
  EXPECT_EQ(c.GetObjectFeature(OBJ_GRAVITY_CENTER_X, c.GetObjPtrByNum(0), fv), 0);
  EXPECT_EQ(fv, 1.5f);
  EXPECT_EQ(c.GetObjectFeature(OBJ_GRAVITY_CENTER_X, c.GetObjPtrByNum(1), fv), 3013);

  // Rebuilding blanks every stored value.
  ObjBuildObjects(&d.img, &c);
  EXPECT_EQ(c.GetObjectFeature(OBJ_GRAVITY_CENTER_X, 0, fv), 3013);
  // Rebuilding empties the values but keeps both features, area and gravity centre x, registered.
  EXPECT_EQ(c.GetNumFeatures(), 2);
}

}  // namespace
