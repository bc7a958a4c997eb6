// Pooled item lists: blocks of items and records, a free chain used as a
// stack at its end, and the position and block moves of the list API.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ObjItemList.h"

namespace {
constexpr short kOk = 0;
constexpr short kNoMemory = 1303;
constexpr short kAlreadyInitialized = 1800;
constexpr short kNotInitialized = 1801;
constexpr short kBadPosition = 1802;
constexpr short kEmpty = 1803;
constexpr short kTop = 1804;
constexpr short kBottom = 1805;
// Items per block: the blocks asked for (of 682 items each) in one, up to
// 4096 items, so that a segmentation's runs lie in few, long, sequential
// stretches of memory while small lists stay small.
constexpr std::uint32_t kItemsPerBlock = 4096;
}  // namespace

YItemList::~YItemList() {
  for (Block* b = blocks_; b;) {
    Block* next = b->next;
    std::free(b->slots);
    std::free(b);
    b = next;
  }
}

short YItemList::Initialize(short blocks, short recordSize) {
  if (initialized_) return kAlreadyInitialized;
  if (blocks < 1) blocks = 1;
  recordSize_ = recordSize > 0 ? static_cast<std::uint32_t>(recordSize) : 1u;
  slotSize_ = static_cast<std::uint32_t>((sizeof(YListItem) + recordSize_ + 7u) & ~7u);
  const std::uint32_t asked = static_cast<std::uint32_t>(blocks) * 682u;
  itemsPerBlock_ = asked < kItemsPerBlock ? asked : kItemsPerBlock;
  initialized_ = true;
  const std::uint32_t wanted = (asked + itemsPerBlock_ - 1) / itemsPerBlock_;
  for (std::uint32_t i = 0; i < wanted; ++i)
    if (short code = AllocateBlock()) return code;
  return kOk;
}

short YItemList::AllocateBlock() {
  if (fresh_) MakeFreeChain();
  // The slots are not cleared: an item is written whole (links, owner,
  // record) as it is taken, and a slot never taken is never read.
  auto* node = static_cast<Block*>(std::calloc(1, sizeof(Block)));
  auto* slots = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(itemsPerBlock_) * slotSize_));
  if (!node || !slots) {
    std::free(node);
    std::free(slots);
    return kNoMemory;
  }
  node->slots = slots;
  if (lastBlock_) lastBlock_->next = node;
  else blocks_ = node;
  lastBlock_ = node;
  ++numBlocks_;
  if (free_ == 0) {
    // No item is free: the new ones are handed out in memory order, as the
    // chain below would hand them out, without making the chain.
    fresh_ = true;
    freshBlock_ = node;
    freshIndex_ = 0;
    free_ = itemsPerBlock_;
    return kOk;
  }
  // The free chain is taken from its end: chain the new items from the last
  // to the first, so that consecutive takes walk the block forward.
  for (std::uint32_t k = 0; k < itemsPerBlock_; ++k) Release(Slot(node, itemsPerBlock_ - 1 - k));
  return kOk;
}

void YItemList::MakeFreeChain() {
  // The items not handed out yet, from the last to the first.
  fresh_ = false;
  firstFree_ = lastFree_ = nullptr;
  const std::uint32_t untaken = free_;
  free_ = 0;
  if (untaken == 0) return;
  std::vector<Block*> order;
  for (Block* b = freshBlock_; b; b = b->next) order.push_back(b);
  for (std::size_t i = order.size(); i-- > 0;) {
    const std::uint32_t from = order[i] == freshBlock_ ? freshIndex_ : 0;
    for (std::uint32_t k = itemsPerBlock_; k-- > from;) Release(Slot(order[i], k));
  }
}

void YItemList::Release(YListItem* item) {
  if (fresh_) MakeFreeChain();
  item->owner = nullptr;
  item->next = nullptr;
  item->prev = lastFree_;
  if (lastFree_) lastFree_->next = item;
  else firstFree_ = item;
  lastFree_ = item;
  ++free_;
}

YListItem* YItemList::TakeFree() {
  if (free_ == 0 && AllocateBlock() != kOk) return nullptr;
  if (fresh_) {
    if (freshIndex_ == itemsPerBlock_) {
      freshBlock_ = freshBlock_->next;
      freshIndex_ = 0;
    }
    YListItem* it = Slot(freshBlock_, freshIndex_++);
    --free_;
    ++used_;
    it->data = it + 1;
    it->owner = this;
    it->prev = it->next = nullptr;
    return it;
  }
  YListItem* it = lastFree_;
  lastFree_ = it->prev;
  if (lastFree_) lastFree_->next = nullptr;
  else firstFree_ = nullptr;
  --free_;
  ++used_;
  it->data = it + 1;
  it->owner = this;
  it->prev = it->next = nullptr;
  return it;
}

void YItemList::Unlink(YListItem* item) {
  if (item->prev) item->prev->next = item->next;
  else first_ = item->next;
  if (item->next) item->next->prev = item->prev;
  else last_ = item->prev;
  item->prev = item->next = nullptr;
}

void YItemList::LinkAfter(YListItem* item, YListItem* after) {
  item->prev = after;
  item->next = after ? after->next : first_;
  if (item->next) item->next->prev = item;
  else last_ = item;
  if (after) after->next = item;
  else first_ = item;
}

YListItem* YItemList::AppendItem() {
  if (!initialized_) return nullptr;
  // The next slot of a block handed out in memory order, the common case
  // of a segmentation filling its lists, taken and linked here at once.
  YListItem* it;
  if (fresh_ && free_ > 0 && freshIndex_ < itemsPerBlock_) {
    it = Slot(freshBlock_, freshIndex_++);
    --free_;
    ++used_;
    it->data = it + 1;
    it->owner = this;
  } else {
    it = TakeFree();
    if (!it) return nullptr;
  }
  // The record cleared in whole words (the slot holds it rounded up to
  // them), of a size known here for the few-word records of the blob
  // lists.
  switch ((recordSize_ + 7) / 8) {
    case 1: std::memset(it->data, 0, 8); break;
    case 2: std::memset(it->data, 0, 16); break;
    case 3: std::memset(it->data, 0, 24); break;
    case 4: std::memset(it->data, 0, 32); break;
    default: std::memset(it->data, 0, recordSize_); break;
  }
  it->prev = last_;
  it->next = nullptr;
  if (last_) last_->next = it;
  else first_ = it;
  last_ = it;
  current_ = it;
  return it;
}

short YItemList::AddItem(const void* record) {
  if (!initialized_) return kNotInitialized;
  YListItem* it = TakeFree();
  if (!it) return kNoMemory;
  std::memcpy(it->data, record, recordSize_);
  LinkAfter(it, last_);
  current_ = it;
  return kOk;
}

short YItemList::InsertItem(const void* record, int position) {
  if (used_ == 0) return AddItem(record);
  const int n = static_cast<int>(used_);
  if (position < -1 || position > n) return kBadPosition;
  YListItem* after = nullptr;
  if (position >= n - 1) {
    after = last_;
  } else if (position >= 0) {
    if (short code = Locate(position, after)) return code;
  }
  YListItem* it = TakeFree();
  if (!it) return kNoMemory;
  std::memcpy(it->data, record, recordSize_);
  LinkAfter(it, after);
  current_ = last_;
  return kOk;
}

short YItemList::InsertItem(const void* record, YListItem* after) {
  if (used_ == 0) return AddItem(record);
  if (after && !Holds(after)) return kBadPosition;
  YListItem* it = TakeFree();
  if (!it) return kNoMemory;
  std::memcpy(it->data, record, recordSize_);
  LinkAfter(it, after);
  current_ = last_;
  return kOk;
}

short YItemList::Locate(int position, YListItem*& item) {
  if (used_ == 0) return kEmpty;
  const int n = static_cast<int>(used_);
  if (position < 0 || position >= n) return kBadPosition;
  YListItem* it;
  if (position < n / 2) {
    it = first_;
    for (int i = 0; i < position; ++i) it = it->next;
  } else {
    it = last_;
    for (int i = n - 1; i > position; --i) it = it->prev;
  }
  cursor_ = it;
  item = it;
  return kOk;
}

YListItem* YItemList::GetItem(int position) {
  YListItem* it = nullptr;
  return Locate(position, it) == kOk ? it : nullptr;
}

short YItemList::ModifyItem(const void* record, int position) {
  YListItem* it = nullptr;
  if (short code = Locate(position, it)) return code;
  std::memcpy(it->data, record, recordSize_);
  return kOk;
}

short YItemList::ModifyItem(const void* record, YListItem* item) {
  if (!Holds(item)) return kBadPosition;
  std::memcpy(item->data, record, recordSize_);
  return kOk;
}

short YItemList::RemoveItem(int position) {
  YListItem* it = nullptr;
  if (short code = Locate(position, it)) return code;
  return RemoveItem(it);
}

short YItemList::RemoveItem(YListItem* item) {
  if (!Holds(item)) return kBadPosition;
  if (cursor_ == item) cursor_ = nullptr;
  Unlink(item);
  --used_;
  Release(item);
  current_ = last_;
  return kOk;
}

short YItemList::RemoveAllItems() {
  // Every item in use is let go. When most of the slots are in use they are
  // cleared block by block, in memory order: a list reordered (the runs, by
  // object) sends a walk along it all over memory. Free slots have no owner
  // already.
  if (2ULL * used_ >= static_cast<unsigned long long>(numBlocks_) * itemsPerBlock_) {
    for (Block* b = blocks_; b; b = b->next)
      for (std::uint32_t k = 0; k < itemsPerBlock_; ++k) Slot(b, k)->owner = nullptr;
  } else {
    for (YListItem* it = first_; it; it = it->next) it->owner = nullptr;
  }
  free_ += used_;
  used_ = 0;
  first_ = last_ = current_ = cursor_ = nullptr;
  // Every item is free again: hand them out in memory order, so that the
  // next fill writes its records one after the other.
  fresh_ = blocks_ != nullptr;
  freshBlock_ = blocks_;
  freshIndex_ = 0;
  firstFree_ = lastFree_ = nullptr;
  return kOk;
}

void YItemList::MoveBlock(YListItem* first, YListItem* end, YListItem* after) {
  // Unlink first..end, closing the gap.
  if (first->prev) first->prev->next = end->next;
  else first_ = end->next;
  if (end->next) end->next->prev = first->prev;
  else last_ = first->prev;
  // Relink behind `after` (null: at the front).
  YListItem* next = after ? after->next : first_;
  first->prev = after;
  end->next = next;
  if (after) after->next = first;
  else first_ = first;
  if (next) next->prev = end;
  else last_ = end;
}

short YItemList::MoveItems(int from, int after, int count) {
  if (used_ == 0) return kEmpty;
  if (used_ == 1) return kOk;
  const int n = static_cast<int>(used_);
  if (from < 0 || from >= n || after < -1 || after >= n) return kBadPosition;
  if (from == after) return kOk;
  if (count < 1) return kBadPosition;
  if (static_cast<long long>(from) + count - 1 >= n) return kBottom;
  if (after >= from && after < from + count) return kBadPosition;
  if (after == from - 1) return kOk;
  YListItem* first = nullptr;
  Locate(from, first);
  YListItem* end = first;
  for (int i = 1; i < count; ++i) end = end->next;
  YListItem* target = nullptr;
  if (after >= 0) Locate(after, target);
  MoveBlock(first, end, target);
  return kOk;
}

YListItem* YItemList::BlockEnd(YListItem* first, YListItem* after, int count, short& code) {
  YListItem* end = first;
  if (end == after) {
    code = kBadPosition;
    return nullptr;
  }
  for (int i = 1; i < count; ++i) {
    if (!end->next) {
      code = kBottom;
      return nullptr;
    }
    end = end->next;
    if (end == after) {
      code = kBadPosition;
      return nullptr;
    }
  }
  code = kOk;
  return end;
}

short YItemList::MoveItems(YListItem* first, YListItem* after, int count) {
  if (used_ == 0) return kEmpty;
  if (used_ == 1) return kOk;
  if (first == after) return kOk;
  if (!Holds(first) || (after && !Holds(after)) || count < 1) return kBadPosition;
  short code = kOk;
  YListItem* end = BlockEnd(first, after, count, code);
  if (!end) return code;
  if (!after && first == first_) return kOk;
  if (after == last_ && end == last_) return kOk;
  if (after && after == first->prev) return kOk;
  MoveBlock(first, end, after);
  return kOk;
}

short YItemList::GetFirstData(void* record) {
  if (used_ == 0) return kEmpty;
  current_ = first_;
  std::memcpy(record, current_->data, recordSize_);
  return kOk;
}

short YItemList::GetLastData(void* record) {
  if (used_ == 0) return kEmpty;
  current_ = last_;
  std::memcpy(record, current_->data, recordSize_);
  return kOk;
}

short YItemList::GetNextData(void* record) {
  if (used_ == 0) return kEmpty;
  if (!current_) current_ = first_;
  if (current_ == last_) {
    std::memcpy(record, current_->data, recordSize_);
    return kBottom;
  }
  current_ = current_->next;
  std::memcpy(record, current_->data, recordSize_);
  return kOk;
}

short YItemList::GetPreviousData(void* record) {
  if (used_ == 0) return kEmpty;
  if (!current_) current_ = last_;
  if (current_ == first_) {
    std::memcpy(record, current_->data, recordSize_);
    return kTop;
  }
  current_ = current_->prev;
  std::memcpy(record, current_->data, recordSize_);
  return kOk;
}

short YItemList::GetCurrentData(void* record) {
  if (used_ == 0) return kEmpty;
  if (!current_) current_ = last_;
  std::memcpy(record, current_->data, recordSize_);
  return kOk;
}

short YItemList::GetData(void* record, int position) {
  YListItem* it = nullptr;
  if (short code = Locate(position, it)) return code;
  std::memcpy(record, it->data, recordSize_);
  return kOk;
}

short YItemList::GetData(void* record, YListItem* item) {
  if (!Holds(item)) return kBadPosition;
  std::memcpy(record, item->data, recordSize_);
  return kOk;
}

short YItemList::GetNextData(void* record, YListItem* item) {
  if (!Holds(item)) return kBadPosition;
  if (!item->next) return kBottom;
  std::memcpy(record, item->next->data, recordSize_);
  return kOk;
}

short YItemList::GetPreviousData(void* record, YListItem* item) {
  if (!Holds(item)) return kBadPosition;
  if (!item->prev) return kTop;
  std::memcpy(record, item->prev->data, recordSize_);
  return kOk;
}

void YItemList::ReorderFront(YListItem* const* items, int count, YListItem* rest) {
  if (count <= 0) return;
  YListItem* prev = nullptr;
  for (int i = 0; i < count; ++i) {
    YListItem* it = items[i];
    it->prev = prev;
    if (prev) prev->next = it;
    else first_ = it;
    prev = it;
  }
  prev->next = rest;
  if (rest) rest->prev = prev;
  else last_ = prev;
  cursor_ = nullptr;
}

void YItemList::SetChainEnds(YListItem* first, YListItem* last) {
  first_ = first;
  last_ = last;
  cursor_ = nullptr;
}

// ---- Owners ----

namespace {
short BlocksFor(int expected) { return static_cast<short>((expected + 681) / 682); }
}  // namespace

YRuns::YRuns() { list.Initialize(10, sizeof(YRunData)); }
YRuns::YRuns(short expectedRuns) {
  list.Initialize(BlocksFor(expectedRuns < 1 ? 10000 : expectedRuns), sizeof(YRunData));
}
YObjects::YObjects() { list.Initialize(3, sizeof(YObjectData)); }
YObjects::YObjects(short expectedObjects) {
  list.Initialize(BlocksFor(expectedObjects < 1 ? 500 : expectedObjects), sizeof(YObjectData));
}
YFeatures::YFeatures() { list.Initialize(1, sizeof(YFeatureData)); }
YFeatures::~YFeatures() { RemoveAll(); }

YListItem* YFeatures::FindFeature(int id) {
  for (YListItem* it = list.GetFirstItem(); it; it = it->next)
    if (static_cast<YFeatureData*>(it->data)->m_n32FeatureNum == id) return it;
  return nullptr;
}

void YFeatures::RemoveAll() {
  for (YListItem* it = list.GetFirstItem(); it; it = it->next) {
    auto* f = static_cast<YFeatureData*>(it->data);
    std::free(f->m_pArray);
    f->m_pArray = nullptr;
  }
  list.RemoveAllItems();
}
