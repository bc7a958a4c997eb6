// Sorting the selected objects by a feature, and the feature's statistics
// over them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "YObject.h"
#include "lists/FeatureTypes.h"
#include "lists/Shared.h"

using namespace lumarix::blobs;

namespace {

// Sorts the selected front of the object list by a feature and computes statistics over the same
// objects. A sort collects the selected items, reads their values into a wider type, orders the
// pairs and relinks the list in a single last step, so an error before that leaves the old order.
// Integers take a radix sort, floating values a stable comparison sort. The statistics share one
// walk, Summarise, which fills a Summary from which each function derives its result.
constexpr const char* kSortTrace = "ObjSortObjectsUsingFeature";

template <class V>
struct Entry {
  // Wider than what is stored: long long for the integer types, double for the floating ones.
  V value;
  YListItem* item;
};

// Reads every selected object's value as V through element type T.
template <class V, class T>
short ReadAll(YCodedImage* c, YListItem* record, std::vector<YListItem*>& items, std::vector<Entry<V>>& computed,
              std::vector<YListItem*>& missing) {
  for (YListItem* it : items) {
    T v{};
    const short code = c->GetObjectFeature(record, Obj(it)->m_n32ObjNum, v);
    // Here 3013 means that this object has no value, which is no failure: it is set aside for the
    // end of the order. Another code abandons the sort.
    if (code == 3013) {
      missing.push_back(it);
    } else if (code != 0) {
      return code;
    } else {
      computed.push_back({static_cast<V>(v), it});
    }
  }
  return 0;
}

// Stable sort of integer values by their 32-bit keys, a byte at a time
// from the lowest (bytes that every key shares are skipped).
struct Keyed {
  std::uint32_t key;
  YListItem* item;
};

// Working storage kept from one sort to the next: large fresh buffers would
// cost their page faults on every call.
template <class V>
struct Scratch {
  std::vector<YListItem*> items, missing;
  std::vector<Entry<V>> computed;
  std::vector<Keyed> a, b;
  static Scratch& Get() {
    // One set per thread and value type, so threads do not share buffers. The vectors keep their
    // capacity until the thread ends.
    static thread_local Scratch s;
    return s;
  }
};

template <class V>
void RadixSort(std::vector<Entry<V>>& entries, bool descending) {
  const std::size_t n = entries.size();
  std::vector<Keyed>& a = Scratch<V>::Get().a;
  std::vector<Keyed>& b = Scratch<V>::Get().b;
  // These may throw bad_alloc; SortSelected catches it and returns 3005.
  a.resize(n);
  b.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Flipping the sign bit makes unsigned order equal signed order: -1 becomes 0x7FFFFFFF, 0
    // becomes 0x80000000. Nothing is lost in the cast, as the values were read as char, short or
    // int.
    const std::uint32_t key = static_cast<std::uint32_t>(static_cast<std::int32_t>(entries[i].value)) ^ 0x80000000u;
    // Descending inverts the keys instead of reversing the result, so equal values still keep
    // their list order.
    a[i] = {descending ? ~key : key, entries[i].item};
  }
  for (int shift = 0; shift < 32; shift += 8) {
    // Counts sit one place up, so that after summing, count[d] is where digit d starts. Digits 2,
    // 0, 2 give start 0 for digit 0 and start 1 for digit 2.
    std::size_t count[257] = {};
    for (const Keyed& k : a) ++count[((k.key >> shift) & 255u) + 1];
    if (std::any_of(count + 1, count + 257, [n](std::size_t c) { return c == n; })) continue;
    for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
    for (const Keyed& k : a) b[count[(k.key >> shift) & 255u]++] = k;
    // The latest order is always in a, however many passes were skipped.
    a.swap(b);
  }
  // Only the items are put in order; entries[i].value no longer belongs to entries[i].item after
  // this.
  for (std::size_t i = 0; i < n; ++i) entries[i].item = a[i].item;
}

// Computed values first, in order of value (equal values keep their list
// order), then the objects without a value in their list order.
template <class V>
short SortSelected(YCodedImage* c, YListItem* record, bool descending) {
  const int n = std::min(c->GetNumSelectedObjects(), c->GetNumObjects());
  Scratch<V>& scratch = Scratch<V>::Get();
  std::vector<YListItem*>& items = scratch.items;
  std::vector<Entry<V>>& computed = scratch.computed;
  std::vector<YListItem*>& missing = scratch.missing;
  items.clear();
  computed.clear();
  missing.clear();
  try {
    // Each vector gets room for all n objects here, inside the try, so the push_back calls in
    // ReadAll need no further memory.
    items.reserve(static_cast<std::size_t>(std::max(n, 0)));
    computed.reserve(items.capacity());
    missing.reserve(items.capacity());
  } catch (const std::bad_alloc&) {
    return 3005;
  }
  YListItem* rest = nullptr;
  if (n > 1 && n == c->GetNumObjects()) {
    // The whole list: walked from both ends at once, two chains of loads
    // in flight instead of one.
    items.resize(static_cast<std::size_t>(n));
    YListItem* front = c->GetFirstObjPtr();
    YListItem* back = c->GetLastObjPtr();
    int i = 0, j = n - 1;
    for (; i < j; ++i, --j) {
      items[static_cast<std::size_t>(i)] = front;
      items[static_cast<std::size_t>(j)] = back;
      front = front->next;
      back = back->prev;
    }
    // With an odd count the two ends meet at the middle item, index 2 of 5, which is still to be
    // stored. `rest` stays null, as nothing follows the selection.
    if (i == j) items[static_cast<std::size_t>(i)] = front;
  } else {
    YListItem* it = c->GetFirstObjPtr();
    for (int i = 0; i < n && it; ++i, it = it->next) items.push_back(it);
    // The first object behind the selection, from which the list goes on after the sorted part.
    rest = it;
  }
  const int size = c->GetFeatDataSize(record);
  short code;
  if constexpr (std::is_integral_v<V>) {
    code = size == 2   ? ReadAll<V, char>(c, record, items, computed, missing)
           : size == 4 ? ReadAll<V, short>(c, record, items, computed, missing)
                       : ReadAll<V, int>(c, record, items, computed, missing);
  } else {
    code = size == 16 ? ReadAll<V, double>(c, record, items, computed, missing)
                      : ReadAll<V, float>(c, record, items, computed, missing);
  }
  if (code) return code;
  auto before = [descending](const Entry<V>& a, const Entry<V>& b) {
    if constexpr (!std::is_integral_v<V>) {
      // Puts NaN after every number in both directions and treats two NaNs as equal. Plain
      // comparisons would break the strict weak ordering that stable_sort requires.
      if (std::isnan(a.value) || std::isnan(b.value)) return !std::isnan(a.value) && std::isnan(b.value);
    }
    return descending ? a.value > b.value : a.value < b.value;
  };
  try {
    if constexpr (std::is_integral_v<V>) RadixSort(computed, descending);
    else std::stable_sort(computed.begin(), computed.end(), before);
  } catch (const std::bad_alloc&) {
    return 3005;
  }
  // Values and missing ones together make up all collected items, so items can be overwritten in
  // place: 5 objects with 2 missing fill 0 to 2, then 3 and 4.
  for (std::size_t i = 0; i < computed.size(); ++i) items[i] = computed[i].item;
  std::copy(missing.begin(), missing.end(), items.begin() + static_cast<std::ptrdiff_t>(computed.size()));
  c->GetObjects()->list.ReorderFront(items.data(), static_cast<int>(items.size()), rest);
  return 0;
}

// The statistics' walk: every selected object's value as a float.
struct Summary {
  // Starting at the far ends of the float range lets the first finite value replace both.
  float minimum = 3.4028235e38f, maximum = -3.4028235e38f;
  double sum = 0.0, squares = 0.0;
  int count = 0;
};

short Summarise(YCodedImage* c, OBJECT_FEATURES feature, Summary& s, const char* trace, float* runningMin = nullptr,
                float* runningMax = nullptr) {
  YListItem* record = c->GetFeatPtrByNum(feature);
  short code = 0;
  if (!record) {
    code = 3013;
  } else if (c->GetNumSelectedObjects() == 0) {
    code = 3015;
  } else {
    const int n = c->GetNumSelectedObjects(), type = c->GetFeatDataType(record);
    YListItem* it = c->GetFirstObjPtr();
    for (int i = 0; i < n && it && code == 0; ++i, it = it->next) {
      float v = 0.0f;
      bool has = false;
      if (type == kTypeInteger) {
        int iv = 0;
        code = c->GetObjectFeature(record, Obj(it)->m_n32ObjNum, iv);
        // Above 16777216 a float cannot hold every integer, so large values enter the statistics
        // rounded.
        v = static_cast<float>(iv);
        has = true;
      } else if (type == kTypeFloat) {
        code = c->GetObjectFeature(record, Obj(it)->m_n32ObjNum, v);
        has = true;
      }
      if (code) break;
      ++s.count;
      // A feature of neither type is counted but adds no value, leaving the sum at 0 and the
      // extremes at their start.
      if (!has) continue;
      s.minimum = std::min(s.minimum, v);
      s.maximum = std::max(s.maximum, v);
      s.sum += v;
      s.squares += static_cast<double>(v) * v;
      // Written at each step, so the caller keeps the extreme found so far if a later object
      // fails.
      if (runningMin) *runningMin = s.minimum;
      if (runningMax) *runningMax = s.maximum;
    }
  }
  if (code) {
    YSetError(code);
    YTraceError(trace);
  }
  return code;
}

}  // namespace

short ObjSortObjectsUsingFeature(YCodedImage* coded, OBJECT_FEATURES feature, SORT_OPTIONS option) {
  YOk();
  short code = 0;
  YListItem* record = nullptr;
  if (option != OBJ_SORT_ASCENDING && option != OBJ_SORT_DESCENDING) {
    code = 3006;
  } else if (!(record = coded->GetFeatPtrByNum(feature))) {
    code = 3013;
  } else {
    const int type = coded->GetFeatDataType(record);
    const bool descending = option == OBJ_SORT_DESCENDING;
    // A feature of another type leaves the order alone and reports success.
    if (type == kTypeInteger) code = SortSelected<long long>(coded, record, descending);
    else if (type == kTypeFloat) code = SortSelected<double>(coded, record, descending);
  }
  if (code == 0) return YShortCode(YOk());
  YSetError(code);
  return YShortCode(YTraceError(kSortTrace));
}

void ObjFeatureMinimum(YCodedImage* coded, OBJECT_FEATURES feature, float& minimum) {
  YOk();
  minimum = 3.4028235e38f;
  Summary s;
  if (Summarise(coded, feature, s, "ObjFeatureMinimum", &minimum)) return;
  minimum = s.minimum;
}

void ObjFeatureMaximum(YCodedImage* coded, OBJECT_FEATURES feature, float& maximum) {
  YOk();
  maximum = -3.4028235e38f;
  Summary s;
  if (Summarise(coded, feature, s, "ObjFeatureMaximum", nullptr, &maximum)) return;
  maximum = s.maximum;
}

void ObjFeatureAverage(YCodedImage* coded, OBJECT_FEATURES feature, float& average) {
  YOk();
  Summary s;
  if (Summarise(coded, feature, s, "ObjFeatureAverage")) return;
  // On an error the function has returned before this, with average untouched.
  average = static_cast<float>(s.sum / s.count);
}

void ObjFeatureVariance(YCodedImage* coded, OBJECT_FEATURES feature, float& average, float& variance) {
  YOk();
  Summary s;
  if (Summarise(coded, feature, s, "ObjFeatureVariance")) return;
  const double n = s.count;
  average = static_cast<float>(s.sum / n);
  // The population variance from the two sums: values 1 and 3 give (2 * 10 - 4 * 4) / 4 = 1.
  // Rounding can push the difference slightly below zero, hence the floor at 0.
  variance = static_cast<float>(std::max(0.0, (n * s.squares - s.sum * s.sum) / (n * n)));
}

void ObjFeatureDeviation(YCodedImage* coded, OBJECT_FEATURES feature, float& average, float& deviation) {
  float variance = 0.0f;
  ObjFeatureVariance(coded, feature, average, variance);
  // ObjFeatureVariance returns nothing, so the error state tells whether it failed; deviation is
  // then left as it was.
  if (YGetError() >= 1000) return;
  deviation = variance > 0.0f ? std::sqrt(variance) : 0.0f;
}
