// The cursors the coded-image control keeps over the run list, the object
// list and the runs of the current object.
#include "blobs/CodedImageControl.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace {
// A cursor move: the cursor takes the library's answer, then the check.
template <class Step>
Method Move(YListItem*& cursor, Step step) {
  // The cursor is captured by reference and must therefore be a member of the control, not a
  // local. It takes the answer before the check, so a null answer, or one that comes with an
  // error, still replaces the old position.
  return [&cursor, step](Args&) {
    cursor = step();
    CheckLibraryError();
    return Variant();
  };
}

// Fills the six values of a run read through a list item; RunIndex is 0.
void RunOut(const YRunData* r, Args& a) {
  // Without run data the outputs keep what the caller passed in.
  if (!r) return;
  a.Out(0) = Variant::I4(r->m_n32Start);
  a.Out(1) = Variant::I4(r->m_n32Row);
  a.Out(2) = Variant::I4(r->m_n32Length);
  a.Out(3) = Variant::I4(r->m_n32Class);
  a.Out(4) = Variant::I4(0);
  a.Out(5) = Variant::I4(r->m_n32ObjNum);
}
}  // namespace

// Returns only a non-null item, so callers can hand the result straight to the library. The text
// names the operation that was refused.
YListItem* CodedImageControl::CurrentObject(const char* refusal) const {
  if (!object_) TypeMismatch(refusal);
  return object_;
}

void CodedImageControl::BindRunCursors(Binder& b) {
  // The jumps to either end need no current run, so they are how a script places the cursor after
  // a build has reset it.
  b.Fn("GoToFirstRun", Move(run_, [this] { return coded_.GetFirstRunPtr(); }));
  b.Fn("GoToLastRun", Move(run_, [this] { return coded_.GetLastRunPtr(); }));
  b.Fn("GoToNextRun", [this](Args&) {
    if (!run_) TypeMismatch("Unable to go to next run: there is no current run");
    // Both refusals come before the move, so run_ stays on the last run. With three runs, two
    // moves from the first reach the third; another move raises and GetRunData still reads the
    // third.
    if (run_ == coded_.GetLastRunPtr()) TypeMismatch("Unable to go to next run: current run is last run");
    run_ = coded_.GetNextRunPtr(run_);
    CheckLibraryError();
    return Variant();
  });
  b.Fn("GoToPreviousRun", [this](Args&) {
    if (!run_) TypeMismatch("Unable to go to previous run: there is no current run");
    if (run_ == coded_.GetFirstRunPtr()) TypeMismatch("Unable to go to previous run: current run is first run");
    run_ = coded_.GetPreviousRunPtr(run_);
    CheckLibraryError();
    return Variant();
  });
  b.Fn("GetRunData", [this](Args& a) {
    if (!run_) TypeMismatch("Unable to get run data: there is no current run");
    const YRunData* r = coded_.GetRunDataPtr(run_);
    CheckLibraryError();
    RunOut(r, a);
    return Variant();
  });
}

void CodedImageControl::BindObjectCursors(Binder& b) {
  b.Fn("GoToFirstObject", Move(object_, [this] { return coded_.GetFirstObjPtr(); }));
  b.Fn("GoToLastObject", Move(object_, [this] { return coded_.GetLastObjPtr(); }));
  b.Fn("GoToNextObject", [this](Args&) {
    // Called only for its refusal; the returned item is object_, which the lines below use
    // directly.
    CurrentObject("Unable to go to next object: there is no current object");
    if (object_ == coded_.GetLastObjPtr()) TypeMismatch("Unable to go to next object: current object is last object");
    object_ = coded_.GetNextObjPtr(object_);
    CheckLibraryError();
    return Variant();
  });
  b.Fn("GoToPreviousObject", [this](Args&) {
    CurrentObject("Unable to go to previous object: there is no current object");
    if (object_ == coded_.GetFirstObjPtr())
      TypeMismatch("Unable to go to previous object: current object is first object");
    object_ = coded_.GetPreviousObjPtr(object_);
    CheckLibraryError();
    return Variant();
  });
  b.Fn("GoToObjectByIndex", [this](Args& a) {
    // The number goes to the library without a range check here. If the answer is null there is no
    // current object, and the calls that need one refuse until the cursor is placed again.
    object_ = coded_.GetObjPtrByNum(a.I4(0));
    CheckLibraryError();
    return Variant();
  });
  b.Fn("GetObjectData", [this](Args& a) {
    // Reading leaves the cursor where it is and does not set the modified flag. The outputs are
    // written only after the check and only when there is data.
    const YObjectData* o = coded_.GetObjDataPtr(CurrentObject("Unable to get object data: there is no current object"));
    CheckLibraryError();
    if (o) {
      a.Out(0) = Variant::I4(o->m_n32Class);
      a.Out(1) = Variant::I4(o->m_n32ObjNum);
      a.Out(2) = Variant::I4(o->m_n32NumRuns);
      a.Out(3) = Variant::Bool(o->m_un8Selected != 0);
    }
    return Variant();
  });
  b.Fn("GetObjectIndex", [this](Args&) {
    const YObjectData* o =
        coded_.GetObjDataPtr(CurrentObject("Unable to get object index: there is no current object"));
    CheckLibraryError();
    // Answers 0 when the library gives no data, so 0 alone does not prove that an object was
    // found.
    return Variant::I4(o ? o->m_n32ObjNum : 0);
  });
  b.Fn("SelectObject", [this](Args&) {
    coded_.SelectObject(CurrentObject("Unable to select object: there is no current object"));
    CheckLibraryError();
    // Selection is part of the coded image's state and marks the control modified; moving a cursor
    // does not.
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("UnselectObject", [this](Args&) {
    coded_.UnselectObject(CurrentObject("Unable to unselect object: there is no current object"));
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("IsObjectSelected", [this](Args&) {
    // Starts at 0 so the answer is False if the library leaves it unwritten.
    int selected = 0;
    coded_.IsObjectSelected(CurrentObject("Unable to perform operation: there is no current object"), selected);
    CheckLibraryError();
    return Variant::Bool(selected != 0);
  });
  b.Fn("SelectAllObjects", [this](Args&) {
    // Works on the whole list, so it needs no current object and leaves object_ in place.
    coded_.SelectAllObjects();
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });
  b.Fn("UnselectAllObjects", [this](Args&) {
    coded_.UnselectAllObjects();
    CheckLibraryError();
    SetModifiedFlag();
    return Variant();
  });

  // The runs of the current object: a walk past the last run ends with no
  // current object run (no error); the next step then raises.
  b.Fn("GoToFirstObjectRun", [this](Args&) {
    // Together with GoToLastObjectRun this places objectRun_; the next and previous steps refuse
    // until one of them has run.
    objectRun_ =
        coded_.GetObjFirstRunPtr(CurrentObject("Unable to go to first object run: there is no current object"));
    CheckLibraryError();
    return Variant();
  });
  b.Fn("GoToLastObjectRun", [this](Args&) {
    objectRun_ = coded_.GetObjLastRunPtr(CurrentObject("Unable to go to last object run: there is no current object"));
    CheckLibraryError();
    return Variant();
  });
  b.Fn("GoToNextObjectRun", [this](Args&) {
    YListItem* o = CurrentObject("Unable to go to next object run: there is no current object");
    if (!objectRun_) TypeMismatch("Unable to go to next object run: there is no current object run");
    // The comparison with the object's own last run is what ends the walk: GetNextRunPtr is the
    // same call that moves run_ through the whole run list, so it knows nothing of the object's
    // end. For an object of two runs, the first move reaches the second run, the next clears the
    // cursor, and a third raises.
    objectRun_ = objectRun_ == coded_.GetObjLastRunPtr(o) ? nullptr : coded_.GetNextRunPtr(objectRun_);
    CheckLibraryError();
    return Variant();
  });
  b.Fn("GoToPreviousObjectRun", [this](Args&) {
    YListItem* o = CurrentObject("Unable to go to previous object run: there is no current object");
    if (!objectRun_) TypeMismatch("Unable to go to previous object run: there is no current object run");
    // Unlike the forward walk, stepping back from the first run raises and keeps the cursor there.
    // After a forward walk has cleared the cursor, stepping back raises as well; GoToLastObjectRun
    // places it again.
    if (objectRun_ == coded_.GetObjFirstRunPtr(o))
      TypeMismatch("Unable to go to previous object run: current object run is first object run");
    objectRun_ = coded_.GetPreviousRunPtr(objectRun_);
    CheckLibraryError();
    return Variant();
  });
  // The count suits a loop that reads a run and then moves on: with 3 runs, the third move clears
  // the cursor without an error, so the loop needs no special last step.
  b.Fn("GetNumberOfObjectRuns", [this](Args&) {
    const int n =
        coded_.GetNumObjectRuns(CurrentObject("Unable to get the number of object runs: there is no current object"));
    CheckLibraryError();
    return Variant::I4(n);
  });
  b.Fn("GetObjectRunData", [this](Args& a) {
    // Needs only the run cursor and does not consult object_. It raises after a walk past the last
    // run, since that leaves the cursor null.
    if (!objectRun_) TypeMismatch("Unable to get object run data: there is no current object run");
    const YRunData* r = coded_.GetRunDataPtr(objectRun_);
    CheckLibraryError();
    RunOut(r, a);
    return Variant();
  });
}

}  // namespace lumarix::activex
