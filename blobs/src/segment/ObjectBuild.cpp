// Object building: one top-to-bottom pass connects the runs of each row
// with the touching runs of the row above. Objects that meet are merged
// into the older row's object through a union of sets, and each object
// keeps the chain of its runs, so a merge costs a constant time.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "YObject.h"
#include "core/Frame.h"
#include "lists/Shared.h"

namespace lumarix::blobs {
namespace {

constexpr Y_ERRORS kTooManyObjects = 3008;

// The objects of one pass, by creation index: each object's fields side
// by side, as the pass reads and writes them together.
struct PassObjects {
  struct Object {
    std::int32_t parent, cls, numRuns;
    YListItem* first;
    YListItem* last;
  };
  std::vector<Object> objects;

  std::size_t Count() const { return objects.size(); }
  int Find(int a) {
    Object* o = objects.data();
    while (o[a].parent != a) {
      o[a].parent = o[o[a].parent].parent;
      a = o[a].parent;
    }
    return a;
  }
  int Create(YListItem* run, int runClass) {
    const int id = static_cast<int>(objects.size());
    objects.push_back(Object{id, runClass, 1, run, run});
    return id;
  }
  void Append(int object, YListItem* run) {
    Object& o = objects[static_cast<std::size_t>(object)];
    Run(o.last)->m_pNextRun = run;
    o.last = run;
    ++o.numRuns;
  }
  // Merges a into b (both roots): b's chain continues with a's.
  void Merge(int a, int b) {
    Object& from = objects[static_cast<std::size_t>(a)];
    Object& to = objects[static_cast<std::size_t>(b)];
    to.numRuns += from.numRuns;
    from.numRuns = 0;
    Run(to.last)->m_pNextRun = from.first;
    to.last = from.last;
    from.parent = b;
  }
  void Clear() { objects.clear(); }
};

// Its address taken once: left to itself, the compiler works a thread's
// address out again (a call in a shared library) at every use in the pass.
PassObjects& Scratch() {
  static thread_local PassObjects objects;
  PassObjects* at = &objects;
  __asm__("" : "+r"(at));
  return *at;
}

bool Before(const YRunData* a, const YRunData* b) {
  return a->m_n32Row != b->m_n32Row ? a->m_n32Row < b->m_n32Row : a->m_n32Start < b->m_n32Start;
}

// The pass needs the runs by row, then by start column: runs carried over
// object by object, or edited by the application, are put in that order.
void OrderRuns(YItemList& runs) {
  bool ordered = true;
  for (YListItem* it = runs.GetFirstItem(); it && it->next && ordered; it = it->next)
    ordered = !Before(Run(it->next), Run(it));
  if (ordered) return;
  std::vector<YListItem*> items;
  items.reserve(static_cast<std::size_t>(runs.GetNumItems()));
  for (YListItem* it = runs.GetFirstItem(); it; it = it->next) items.push_back(it);
  std::stable_sort(items.begin(), items.end(), [](YListItem* a, YListItem* b) { return Before(Run(a), Run(b)); });
  runs.ReorderFront(items.data(), static_cast<int>(items.size()), nullptr);
}

bool Touch(const YRunData* p, const YRunData* c, bool eight) {
  const long long ps = p->m_n32Start, pe = ps + p->m_n32Length, cs = c->m_n32Start, ce = cs + c->m_n32Length;
  return eight ? (ps <= ce && pe >= cs) : (ps < ce && pe > cs);
}

long long End(const YRunData* r) { return static_cast<long long>(r->m_n32Start) + r->m_n32Length; }

// Writes the pass's objects into the object list. With `final`, objects
// emptied by merges are dropped, the others numbered in creation order and
// their runs made consecutive in the run list; otherwise (a stopped pass)
// every object created is written as it stands.
void WriteObjects(YCodedImage* coded, PassObjects& objs, bool final) {
  YItemList& list = coded->GetObjects()->list;
  YItemList& runs = coded->GetRuns()->list;
  const int created = static_cast<int>(objs.Count());
  YListItem* head = nullptr;
  YListItem* tail = nullptr;
  int number = 0;
  for (int i = 0; i < created; ++i) {
    const PassObjects::Object& made = objs.objects[static_cast<std::size_t>(i)];
    if (final && made.numRuns == 0) continue;
    YListItem* item = list.AppendItem();
    if (!item) break;
    YObjectData* o = Obj(item);
    o->m_n32Class = made.cls;
    o->m_n32NumRuns = made.numRuns;
    o->m_pFirstRun = made.first;
    o->m_pLastRun = made.last;
    if (final) {
      o->m_n32ObjNum = number;
      o->m_un8Selected = 1;
      // The run list is relinked in chain order as the chain is walked.
      YListItem* r = made.first;
      for (int k = 0; k < made.numRuns; ++k, r = Run(r)->m_pNextRun) {
        Run(r)->m_n32ObjNum = number;
        r->prev = tail;
        if (tail) tail->next = r;
        else head = r;
        tail = r;
      }
      ++number;
    } else {
      o->m_n32ObjNum = i;
    }
  }
  if (final) {
    if (tail) tail->next = nullptr;
    runs.SetChainEnds(head, tail);
    coded->SetNbSelectedObjects(number);
  }
}

}  // namespace
}  // namespace lumarix::blobs

using namespace lumarix;
using namespace lumarix::blobs;

namespace lumarix::blobs {
namespace {

// The pass over the run list; `ordered`: the runs are known to come by row,
// then by start column (just built from an image), and are not looked at
// for their order first.
short ConnectRuns(YCodedImage* coded, bool ordered) {
  core::OpFrame op("ObjBuildObjects");
  YItemList& runs = coded->GetRuns()->list;
  if (!ordered) OrderRuns(runs);
  ForgetObjects(coded);

  PassObjects& objs = Scratch();
  objs.Clear();
  const bool eight = coded->GetConnexity() == OBJ_CONNEXITY_8;
  const unsigned limit = coded->GetMaxObjects();
  YListItem* cur = runs.GetFirstItem();
  YListItem* prev = nullptr;
  bool fresh = true;
  long long r = cur ? Run(cur)->m_n32Row : 0;
  long long q = r - 1;
  // cur joins the object of the run p above it: the first time it is
  // appended to that object's chain, later its own object merges into it.
  auto join = [&](YRunData* p, YRunData* c) {
    const int b = objs.Find(p->m_n32ObjNum);
    if (fresh) {
      c->m_n32ObjNum = b;
      c->m_pNextRun = nullptr;
      objs.Append(b, cur);
      fresh = false;
    } else {
      const int a = objs.Find(c->m_n32ObjNum);
      if (a != b) objs.Merge(a, b);
    }
  };
  while (cur) {
    for (;;) {
      YRunData* c = cur ? Run(cur) : nullptr;
      YRunData* p = prev ? Run(prev) : nullptr;
      const bool prevOnRow = p && p->m_n32Row == q;
      if (c && c->m_n32Row == r) {
        if (prevOnRow) {
          if (Touch(p, c, eight) && p->m_n32Class == c->m_n32Class) join(p, c);
          if (End(p) < End(c)) {
            prev = prev->next;
            continue;
          }
          // In 8-connexity the next run above may meet cur at a corner
          // though this one ends where cur ends (runs of another class in
          // between): look at it without moving on, so that it is still
          // there for the next run of the row.
          YListItem* ahead = prev->next;
          YRunData* n = ahead ? Run(ahead) : nullptr;
          if (eight && End(p) == End(c) && n && n->m_n32Row == q && Touch(n, c, eight) &&
              n->m_n32Class == c->m_n32Class)
            join(n, c);
        }
        if (fresh) {
          if (objs.Count() >= limit) {
            WriteObjects(coded, objs, false);
            // Runs keep the number of the object that holds them now.
            for (YListItem* it = runs.GetFirstItem(); it != cur; it = it->next)
              Run(it)->m_n32ObjNum = objs.Find(Run(it)->m_n32ObjNum);
            op.Fail(kTooManyObjects);
            return kTooManyObjects;
          }
          c->m_n32ObjNum = objs.Create(cur, c->m_n32Class);
          c->m_pNextRun = nullptr;
        }
        cur = cur->next;
        fresh = true;
        continue;
      }
      if (prevOnRow) {
        prev = prev->next;
        continue;
      }
      break;
    }
    if (!prev) prev = runs.GetFirstItem();
    // Rows without runs are passed at once: the next row is that of the
    // next run when it lies further down.
    q = r;
    r = cur && Run(cur)->m_n32Row > r + 1 ? Run(cur)->m_n32Row : r + 1;
    if (r != q + 1) q = r - 1;
    // The runs above the previous row are behind us.
    while (prev && Run(prev)->m_n32Row < q) prev = prev->next;
  }
  WriteObjects(coded, objs, true);
  coded->BlankFeatures();
  objs.Clear();
  return 0;
}

}  // namespace
}  // namespace lumarix::blobs

short ObjBuildObjects(YCodedImage* coded) { return lumarix::blobs::ConnectRuns(coded, false); }

short ObjBuildObjects(YROI<unsigned char>* roi, YCodedImage* coded) {
  YOk();
  ObjBuildRuns(roi, coded);
  // Runs built from a grey-level image without an error come row by row,
  // each row from left to right.
  if (YGetError() < 1000) lumarix::blobs::ConnectRuns(coded, true);
  if (YGetError() >= 1000) return YShortCode(YTraceError("ObjBuildObjects"));
  return 0;
}

short ObjBuildObjects(YROI<YC24>* roi, YCodedImage* coded) {
  YOk();
  ObjBuildRuns(roi, coded);
  if (YGetError() < 1000) ObjBuildObjects(coded);
  if (YGetError() >= 1000) return YShortCode(YTraceError("ObjBuildObjects"));
  return 0;
}

void ObjBuildLabeledObjects(YROI<unsigned char>* roi, YCodedImage* coded) {
  YOk();
  ObjBuildLabeledRuns(roi, coded);
  if (YGetError() < 1000) ObjBuildObjects(coded);
  if (YGetError() >= 1000) YTraceError("ObjBuildLabeledObjects (BW8)");
}

void ObjBuildLabeledObjects(YROI<unsigned short>* roi, YCodedImage* coded) {
  YOk();
  ObjBuildLabeledRuns(roi, coded);
  if (YGetError() < 1000) ObjBuildObjects(coded);
  if (YGetError() >= 1000) YTraceError("ObjBuildLabeledObjects (BW16)");
}
