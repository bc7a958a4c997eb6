// Pooled item lists: the doubly linked lists of fixed-size records that a
// coded image keeps its runs, objects and feature records in. Items and
// records are carved out of blocks allocated in bulk and recycled through a
// free list, so adding tens of thousands of runs allocates a handful of
// times. Every member returns a 16-bit status (0 success, else a list code
// 1303, 1800-1805) and leaves the process-wide error code alone.
#pragma once
#include <cstddef>
#include <cstdint>

class YItemList;

// One item of a list: its neighbours and its record. Callers treat it as a
// handle; the record address of an item never changes. `owner` names the
// list while the item is in use and is null while it is free, so an item
// that was removed (or belongs to another list) is refused instead of
// corrupting the chains.
struct YListItem {
  YListItem* prev;
  void* data;
  YListItem* next;
  YItemList* owner;
};

class YItemList {
 public:
  YItemList() = default;
  ~YItemList();
  YItemList(const YItemList&) = delete;
  YItemList& operator=(const YItemList&) = delete;

  // 1800 when already initialised; blocks below 1 count as 1.
  short Initialize(short blocks, short recordSize);

  short AddItem(const void* record);
  short InsertItem(const void* record, int position);      // after the position; -1: at the front
  short InsertItem(const void* record, YListItem* after);  // null: at the front
  short ModifyItem(const void* record, int position);
  short ModifyItem(const void* record, YListItem* item);
  short RemoveItem(int position);
  short RemoveItem(YListItem* item);
  short RemoveAllItems();
  // Moves `count` items starting at `from` behind `after` (-1 / null: to the front).
  short MoveItems(int from, int after, int count);
  short MoveItems(YListItem* first, YListItem* after, int count);

  // Traversal with the list's current item.
  short GetFirstData(void* record);
  short GetLastData(void* record);
  short GetNextData(void* record);
  short GetPreviousData(void* record);
  short GetCurrentData(void* record);
  short GetData(void* record, int position);
  short GetData(void* record, YListItem* item);
  // The neighbour's record; the current item is not changed.
  short GetNextData(void* record, YListItem* item);
  short GetPreviousData(void* record, YListItem* item);

  YListItem* GetFirstItem() const { return first_; }
  YListItem* GetLastItem() const { return last_; }
  YListItem* GetCurrentItem() const { return current_; }
  static YListItem* GetNextItem(YListItem* item) { return item ? item->next : nullptr; }
  static YListItem* GetPreviousItem(YListItem* item) { return item ? item->prev : nullptr; }
  YListItem* GetItem(int position);
  int GetNumItems() const { return static_cast<int>(used_); }
  static void* GetDataPtr(YListItem* item) { return item ? item->data : nullptr; }
  int GetRecordSize() const { return static_cast<int>(recordSize_); }
  bool IsInitialized() const { return initialized_; }
  // True while `item` is an item in use of this list.
  bool Holds(const YListItem* item) const { return item && item->owner == this; }

  // For the library's builders: a new item appended at the end whose record
  // the caller fills in place (zeroed); null when memory runs out.
  YListItem* AppendItem();
  // For the library's reordering passes: `items` are the first `count`
  // items of the list in a new order and `rest` the item that follows them
  // (null when they are the whole list); they are relinked in that order in
  // front of `rest`. Takes no memory.
  void ReorderFront(YListItem* const* items, int count, YListItem* rest);
  // For passes that relink every item of the list themselves (prev and
  // next): the new ends of the chain.
  void SetChainEnds(YListItem* first, YListItem* last);

 private:
  // One allocation per block: each item directly followed by its record,
  // so that a walk touches one place per item.
  struct Block {
    unsigned char* slots;
    Block* next;
  };
  YListItem* Slot(Block* b, std::uint32_t k) const {
    return reinterpret_cast<YListItem*>(b->slots + static_cast<std::size_t>(k) * slotSize_);
  }
  // Every item is free and they are handed out in memory order from
  // (freshBlock_, freshIndex_) on; the free chain is not kept meanwhile.
  void MakeFreeChain();
  short AllocateBlock();
  short Locate(int position, YListItem*& item);
  YListItem* TakeFree();
  void Release(YListItem* item);
  void Unlink(YListItem* item);
  void LinkAfter(YListItem* item, YListItem* after);  // after null: at the front
  // Walks `count` items from `first`: the block's last item, or null with
  // the list code in `code`.
  YListItem* BlockEnd(YListItem* first, YListItem* after, int count, short& code);
  void MoveBlock(YListItem* first, YListItem* end, YListItem* after);

  Block* blocks_ = nullptr;
  Block* lastBlock_ = nullptr;
  std::uint32_t itemsPerBlock_ = 0;
  std::uint32_t recordSize_ = 0;
  std::uint32_t slotSize_ = 0;
  bool fresh_ = false;
  Block* freshBlock_ = nullptr;
  std::uint32_t freshIndex_ = 0;
  std::uint32_t numBlocks_ = 0;
  bool initialized_ = false;
  YListItem* first_ = nullptr;
  YListItem* cursor_ = nullptr;
  YListItem* last_ = nullptr;
  YListItem* firstFree_ = nullptr;
  YListItem* lastFree_ = nullptr;
  YListItem* current_ = nullptr;
  std::uint32_t free_ = 0;
  std::uint32_t used_ = 0;
};

// The record of the run list: one horizontal stretch of pixels of one class.
struct YRunData {
  std::int32_t m_n32Start;   // first column, relative to the source region
  std::int32_t m_n32Row;     // row, relative to the source region plus the Y origin offset
  std::int32_t m_n32Length;  // pixels, at least 1
  std::int32_t m_n32Class;   // never 0
  std::int32_t m_n32ObjNum;  // object number; -1 for a run carried over
  YListItem* m_pNextRun;     // next run of the same object, null for the last
};

// The record of the object list.
struct YObjectData {
  std::int32_t m_n32Class;
  std::int32_t m_n32ObjNum;  // index into every feature array
  std::int32_t m_n32NumRuns;
  std::uint8_t m_un8Selected;
  YListItem* m_pFirstRun;
  YListItem* m_pLastRun;
};

// The record of the feature list: one array holding one feature for every object.
struct YFeatureData {
  std::int32_t m_n32NumElements;
  std::int32_t m_n32FeatureNum;  // OBJECT_FEATURES id, 1..48
  std::int32_t m_n32DataType;    // 2 signed integer, 4 floating
  std::int32_t m_n32DataSize;    // 2 = 8 bits, 4 = 16, 8 = 32, 16 = 64
  void* m_pArray;
};

// The three owners of a coded image's lists.
class YRuns {
 public:
  YRuns();
  explicit YRuns(short expectedRuns);  // below 1: 10000
  YItemList list;
};

class YObjects {
 public:
  YObjects();
  explicit YObjects(short expectedObjects);  // below 1: 500
  YItemList list;
  std::int32_t numSelected = 0;
};

class YFeatures {
 public:
  YFeatures();
  ~YFeatures();  // frees every record's array
  YFeatures(const YFeatures&) = delete;
  YFeatures& operator=(const YFeatures&) = delete;
  // The item of the record with that feature id, or null.
  YListItem* FindFeature(int id);
  void RemoveAll();
  YItemList list;
};
