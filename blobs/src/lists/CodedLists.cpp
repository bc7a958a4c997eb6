// The coded image's run list, object list and selection members.
#include "YObject.h"
#include "lists/Shared.h"

using lumarix::blobs::Obj;
using lumarix::blobs::Run;

namespace {
// Gives access to the coded image's two lists, runs and objects, mostly by passing calls straight
// to the list. An object can be named by its list item, by its position or by its number; the
// number forms search with GetObjPtrByNum and mostly return this code when nothing matches. A run
// refers to its object by number, while an object points to its first and last run. Selection is a
// flag in each object plus the count numSelected, and SelectObject, UnselectObject and their bulk
// forms set both.
constexpr short kNoSuchObject = 1806;
}

// ---- Runs ----

short YCodedImage::AddRun(YRunData* r) { return m_pRuns->list.AddItem(r); }
short YCodedImage::InsertRun(YRunData* r, int position) { return m_pRuns->list.InsertItem(r, position); }
short YCodedImage::InsertRun(YRunData* r, YListItem* after) { return m_pRuns->list.InsertItem(r, after); }
short YCodedImage::ModifyRun(YRunData* r, int position) { return m_pRuns->list.ModifyItem(r, position); }
short YCodedImage::ModifyRun(YRunData* r, YListItem* item) { return m_pRuns->list.ModifyItem(r, item); }
short YCodedImage::RemoveRun(int position) { return m_pRuns->list.RemoveItem(position); }
// Only the run list changes here. An object's run count and its first and last run pointers are
// not adjusted, so a caller that removes a run belonging to an object has to bring them up to date
// first.
short YCodedImage::RemoveRun(YListItem* item) { return m_pRuns->list.RemoveItem(item); }
short YCodedImage::RemoveAllRuns() {
  // The objects chain the runs: they go with them.
  lumarix::blobs::ForgetObjects(this);
  return m_pRuns->list.RemoveAllItems();
}
short YCodedImage::MoveRuns(int from, int after, int count) { return m_pRuns->list.MoveItems(from, after, count); }
short YCodedImage::MoveRuns(YListItem* first, YListItem* after, int count) {
  return m_pRuns->list.MoveItems(first, after, count);
}
short YCodedImage::GetFirstRunData(YRunData* r) { return m_pRuns->list.GetFirstData(r); }
short YCodedImage::GetLastRunData(YRunData* r) { return m_pRuns->list.GetLastData(r); }
short YCodedImage::GetNextRunData(YRunData* r) { return m_pRuns->list.GetNextData(r); }
short YCodedImage::GetPreviousRunData(YRunData* r) { return m_pRuns->list.GetPreviousData(r); }
short YCodedImage::GetCurrentRunData(YRunData* r) { return m_pRuns->list.GetCurrentData(r); }
short YCodedImage::GetRunData(YRunData* r, int position) { return m_pRuns->list.GetData(r, position); }
short YCodedImage::GetRunData(YRunData* r, YListItem* item) { return m_pRuns->list.GetData(r, item); }
short YCodedImage::GetNextRunData(YRunData* r, YListItem* item) { return m_pRuns->list.GetNextData(r, item); }
short YCodedImage::GetPreviousRunData(YRunData* r, YListItem* item) { return m_pRuns->list.GetPreviousData(r, item); }
YListItem* YCodedImage::GetFirstRunPtr() { return m_pRuns->list.GetFirstItem(); }
YListItem* YCodedImage::GetLastRunPtr() { return m_pRuns->list.GetLastItem(); }
YListItem* YCodedImage::GetCurrentRunPtr() { return m_pRuns->list.GetCurrentItem(); }
YListItem* YCodedImage::GetNextRunPtr(YListItem* item) { return YItemList::GetNextItem(item); }
YListItem* YCodedImage::GetPreviousRunPtr(YListItem* item) { return YItemList::GetPreviousItem(item); }
YListItem* YCodedImage::GetRunPtr(int position) { return m_pRuns->list.GetItem(position); }
int YCodedImage::GetNumRuns() { return m_pRuns->list.GetNumItems(); }
YRunData* YCodedImage::GetRunDataPtr(YListItem* item) { return static_cast<YRunData*>(YItemList::GetDataPtr(item)); }

// Scans the whole list and so does not depend on the runs being in row order; the first match
// wins. The end is exclusive: a run with start 10 and length 3 covers x = 10, 11 and 12, not 13.
YListItem* YCodedImage::GetRunPtrByCoordinates(int x, int y) {
  for (YListItem* it = m_pRuns->list.GetFirstItem(); it; it = it->next) {
    const YRunData* r = Run(it);
    if (r->m_n32Row == y && r->m_n32Start <= x && x < r->m_n32Start + r->m_n32Length) return it;
  }
  return nullptr;
}

// ---- Objects ----

short YCodedImage::AddObj(YObjectData* o) {
  // A new object enters unselected, which keeps numSelected right without touching it. The flag is
  // cleared in the caller's own record.
  o->m_un8Selected = 0;
  return m_pObjects->list.AddItem(o);
}

// The number names the object to insert after, not the number of the new one. The lookup comes
// first, so when it fails the caller's record is left unchanged.
short YCodedImage::InsertObj(YObjectData* o, int number) {
  YListItem* at = GetObjPtrByNum(number);
  if (!at) return kNoSuchObject;
  o->m_un8Selected = 0;
  return m_pObjects->list.InsertItem(o, at);
}

short YCodedImage::InsertObj(YObjectData* o, YListItem* after) {
  o->m_un8Selected = 0;
  return m_pObjects->list.InsertItem(o, after);
}

short YCodedImage::ModifyObj(YObjectData* o, int number) {
  YListItem* at = GetObjPtrByNum(number);
  if (!at) return kNoSuchObject;
  return m_pObjects->list.ModifyItem(o, at);
}

short YCodedImage::ModifyObj(YObjectData* o, YListItem* item) {
  // The check has to come before Obj(item) is read below; an item that is not in this list gives
  // 1802.
  if (!m_pObjects->list.Holds(item)) return 1802;
  // The selected flag goes with the object's place in the list and the
  // selected count, which a record copy cannot change: the item keeps its own.
  YObjectData copy = *o;
  copy.m_un8Selected = Obj(item)->m_un8Selected;
  return m_pObjects->list.ModifyItem(&copy, item);
}

short YCodedImage::RemoveObj(int number) {
  YListItem* at = GetObjPtrByNum(number);
  if (!at) return kNoSuchObject;
  return RemoveObj(at);
}

short YCodedImage::RemoveObj(YListItem* item) {
  if (!m_pObjects->list.Holds(item)) return 1802;
  // The flag is read before the removal, as the item may not be read after it. The count goes down
  // only if the list reports success.
  const bool selected = Obj(item)->m_un8Selected != 0;
  const short code = m_pObjects->list.RemoveItem(item);
  // The test for a positive count matters because SetNbSelectedObjects can store a number that
  // does not match the flags.
  if (code == 0 && selected && m_pObjects->numSelected > 0) --m_pObjects->numSelected;
  return code;
}

// Clears the objects and the selected count together. Runs stay in their list and still carry the
// numbers of the removed objects; ForgetObjects is the form that resets the features as well.
short YCodedImage::RemoveAllObjects() {
  m_pObjects->numSelected = 0;
  return m_pObjects->list.RemoveAllItems();
}

short YCodedImage::MoveObjs(int from, int after, int count) { return m_pObjects->list.MoveItems(from, after, count); }
short YCodedImage::MoveObjs(YListItem* first, YListItem* after, int count) {
  return m_pObjects->list.MoveItems(first, after, count);
}
short YCodedImage::GetFirstObjData(YObjectData* o) { return m_pObjects->list.GetFirstData(o); }
short YCodedImage::GetLastObjData(YObjectData* o) { return m_pObjects->list.GetLastData(o); }
short YCodedImage::GetNextObjData(YObjectData* o) { return m_pObjects->list.GetNextData(o); }
short YCodedImage::GetPreviousObjData(YObjectData* o) { return m_pObjects->list.GetPreviousData(o); }
short YCodedImage::GetCurrentObjData(YObjectData* o) { return m_pObjects->list.GetCurrentData(o); }

// Copies the whole record, so the run pointers in the copy refer to the image's own runs and are
// of use only while those runs exist.
short YCodedImage::GetObjectData(YObjectData* o, int number) {
  YListItem* at = GetObjPtrByNum(number);
  if (!at) return kNoSuchObject;
  *o = *Obj(at);
  return 0;
}

short YCodedImage::GetObjectData(YObjectData* o, YListItem* item) { return m_pObjects->list.GetData(o, item); }
short YCodedImage::GetNextObjData(YObjectData* o, YListItem* item) { return m_pObjects->list.GetNextData(o, item); }
short YCodedImage::GetPreviousObjData(YObjectData* o, YListItem* item) {
  return m_pObjects->list.GetPreviousData(o, item);
}
YListItem* YCodedImage::GetFirstObjPtr() { return m_pObjects->list.GetFirstItem(); }
YListItem* YCodedImage::GetLastObjPtr() { return m_pObjects->list.GetLastItem(); }
YListItem* YCodedImage::GetCurrentObjPtr() { return m_pObjects->list.GetCurrentItem(); }
YListItem* YCodedImage::GetNextObjPtr(YListItem* item) { return YItemList::GetNextItem(item); }
YListItem* YCodedImage::GetPreviousObjPtr(YListItem* item) { return YItemList::GetPreviousItem(item); }
YListItem* YCodedImage::GetObjPtrByPos(int position) { return m_pObjects->list.GetItem(position); }

// Compares the number stored in the object, which is independent of its place in the list, and
// returns the first match. Each call is a linear search, so loops over many objects do better to
// hold the list item.
YListItem* YCodedImage::GetObjPtrByNum(int number) {
  for (YListItem* it = m_pObjects->list.GetFirstItem(); it; it = it->next)
    if (Obj(it)->m_n32ObjNum == number) return it;
  return nullptr;
}

YListItem* YCodedImage::GetObjPtr(int number) { return GetObjPtrByNum(number); }

// Two searches in a row: the run covering the pixel, then the object with that run's number. The
// result is null when no run covers the pixel and also when no object has the number, as after
// RemoveAllObjects.
YListItem* YCodedImage::GetObjPtrByCoordinates(int x, int y) {
  YListItem* run = GetRunPtrByCoordinates(x, y);
  return run ? GetObjPtrByNum(Run(run)->m_n32ObjNum) : nullptr;
}

int YCodedImage::GetNumObjects() { return m_pObjects->list.GetNumItems(); }
YObjectData* YCodedImage::GetObjDataPtr(YListItem* item) {
  return static_cast<YObjectData*>(YItemList::GetDataPtr(item));
}

// Takes a position, unlike most int forms here, which take an object number. Without an item
// there, an empty list gives 1803 and any other list 1802. Only the count goes up; linking the run
// is left to the caller.
short YCodedImage::AddRunToObj(int position) {
  YListItem* at = m_pObjects->list.GetItem(position);
  if (!at) return m_pObjects->list.GetNumItems() == 0 ? 1803 : 1802;
  ++Obj(at)->m_n32NumRuns;
  return 0;
}

void YCodedImage::AddRunToObj(YListItem* item) { ++Obj(item)->m_n32NumRuns; }

int YCodedImage::GetNumObjectRuns(int number) {
  YListItem* at = GetObjPtrByNum(number);
  // -1 tells a missing object from one that has 0 runs.
  return at ? Obj(at)->m_n32NumRuns : -1;
}

int YCodedImage::GetNumObjectRuns(YListItem* item) { return Obj(item)->m_n32NumRuns; }

// Stores the pointer alone. The last run and the run count have their own calls, and a caller
// building an object by hand must make all of them agree.
short YCodedImage::SetFirstRunPtr(YListItem* run, int number) {
  YListItem* at = GetObjPtrByNum(number);
  if (!at) return kNoSuchObject;
  Obj(at)->m_pFirstRun = run;
  return 0;
}
short YCodedImage::SetFirstRunPtr(YListItem* run, YListItem* object) {
  Obj(object)->m_pFirstRun = run;
  return 0;
}
short YCodedImage::SetLastRunPtr(YListItem* run, int number) {
  YListItem* at = GetObjPtrByNum(number);
  if (!at) return kNoSuchObject;
  Obj(at)->m_pLastRun = run;
  return 0;
}
short YCodedImage::SetLastRunPtr(YListItem* run, YListItem* object) {
  Obj(object)->m_pLastRun = run;
  return 0;
}
short YCodedImage::DetachRunsFromObj(int number) {
  YListItem* at = GetObjPtrByNum(number);
  if (!at) return kNoSuchObject;
  return DetachRunsFromObj(at);
}
// Clears only the two end pointers. The run count stays, and the runs keep their object number, so
// GetObjPtrByCoordinates still finds the object through them.
short YCodedImage::DetachRunsFromObj(YListItem* object) {
  Obj(object)->m_pFirstRun = nullptr;
  Obj(object)->m_pLastRun = nullptr;
  return 0;
}
YListItem* YCodedImage::GetObjFirstRunPtr(int number) {
  YListItem* at = GetObjPtrByNum(number);
  return at ? Obj(at)->m_pFirstRun : nullptr;
}
YListItem* YCodedImage::GetObjFirstRunPtr(YListItem* object) { return Obj(object)->m_pFirstRun; }
YListItem* YCodedImage::GetObjLastRunPtr(int number) {
  YListItem* at = GetObjPtrByNum(number);
  return at ? Obj(at)->m_pLastRun : nullptr;
}
YListItem* YCodedImage::GetObjLastRunPtr(YListItem* object) { return Obj(object)->m_pLastRun; }

// ---- Selection ----

int YCodedImage::GetNumSelectedObjects() { return m_pObjects->numSelected; }
// Overwrites the count without looking at the flags; the caller has to pass the number of objects
// that are really flagged.
void YCodedImage::SetNbSelectedObjects(int n) { m_pObjects->numSelected = n; }

short YCodedImage::SelectObject(int number) {
  YListItem* at = GetObjPtrByNum(number);
  if (!at) return kNoSuchObject;
  return SelectObject(at);
}

short YCodedImage::SelectObject(YListItem* object) {
  if (!m_pObjects->list.Holds(object)) return 1802;
  // An object already selected returns here, so selecting it twice neither counts it twice nor
  // moves it again.
  if (Obj(object)->m_un8Selected) return 0;
  Obj(object)->m_un8Selected = 1;
  // Selecting moves the object with no item to go after, and unselecting moves it behind the last
  // one. Positions taken earlier may therefore no longer fit, and a loop that selects while it
  // walks the list should fetch the next item before the call.
  if (short code = m_pObjects->list.MoveItems(object, nullptr, 1)) return code;
  ++m_pObjects->numSelected;
  return 0;
}

short YCodedImage::UnselectObject(int number) {
  YListItem* at = GetObjPtrByNum(number);
  if (!at) return kNoSuchObject;
  return UnselectObject(at);
}

short YCodedImage::UnselectObject(YListItem* object) {
  if (!m_pObjects->list.Holds(object)) return 1802;
  // Mirrors SelectObject: without this return, unselecting an object that is not selected would
  // take the count one too low.
  if (!Obj(object)->m_un8Selected) return 0;
  Obj(object)->m_un8Selected = 0;
  if (short code = m_pObjects->list.MoveItems(object, m_pObjects->list.GetLastItem(), 1)) return code;
  --m_pObjects->numSelected;
  return 0;
}

// When the number is unknown, selected is not written, so the return code has to be checked before
// the value is used.
short YCodedImage::IsObjectSelected(int number, int& selected) {
  YListItem* at = GetObjPtrByNum(number);
  if (!at) return kNoSuchObject;
  selected = Obj(at)->m_un8Selected ? 1 : 0;
  return 0;
}

short YCodedImage::IsObjectSelected(YListItem* object, int& selected) {
  selected = Obj(object)->m_un8Selected ? 1 : 0;
  return 0;
}

// Sets the flags in place and moves nothing, unlike SelectObject called on each item. The count is
// taken from the list size, which also corrects any earlier mismatch.
void YCodedImage::SelectAllObjects() {
  for (YListItem* it = m_pObjects->list.GetFirstItem(); it; it = it->next) Obj(it)->m_un8Selected = 1;
  m_pObjects->numSelected = m_pObjects->list.GetNumItems();
}

void YCodedImage::UnselectAllObjects() {
  for (YListItem* it = m_pObjects->list.GetFirstItem(); it; it = it->next) Obj(it)->m_un8Selected = 0;
  m_pObjects->numSelected = 0;
}

namespace lumarix::blobs {
// RemoveAllRuns calls this before it empties the run list, so that no object is left pointing to a
// removed run. The runs themselves are not touched here.
void ForgetObjects(YCodedImage* coded) {
  coded->RemoveAllObjects();
  coded->BlankFeatures();
}
}  // namespace lumarix::blobs
