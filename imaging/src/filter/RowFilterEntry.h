// Entry points of the three-row filters on the filter frame: a filter whose
// every worker repeats the edge, and one whose plain source-to-destination
// worker is the 3x3 engine with an outside value of 0.
#pragma once
#include "filter/Convol3x3Engine.h"
#include "filter/FilterFrame.h"
#include "filter/NeighbourRows.h"

namespace lumarix::imaging {

// `kel`: the in-place worker's own trace name, raised before the operation's
// when its line buffers cannot be had (null: none).
inline void ReplicatingFilter(const char* trace, int op, YROIBW8* src, YROIBW8* dst, const char* kel = nullptr,
                              const char* kelVector = nullptr) {
  RunFilterFrame(
      trace, src, dst,
      [op](YROIBW8* from, YROIBW8* to, Level level) {
        FilterRows(op, level, core::RowsOf(from), core::RowsOf(to));
        return Y_ERRORS{0};
      },
      [op, kel, kelVector](YROIBW8* img, Level level) {
        const Y_ERRORS code = FilterRowsInPlace(op, level, core::RowsOf(img));
        const char* own = level == Level::kPlain ? kel : kelVector;
        if (code != 0 && own != nullptr) core::Fail(code, own);
        return code;
      });
}

inline void EngineFilterEntry(const char* trace, int op, EngineFilter engine, YROIBW8* src, YROIBW8* dst) {
  RunFilterFrame(
      trace, src, dst,
      [op, engine](YROIBW8* from, YROIBW8* to, Level level) {
        if (level == Level::kPlain) RunEngineFilter(engine, from, to);
        else FilterRows(op, level, core::RowsOf(from), core::RowsOf(to));
        return Y_ERRORS{0};
      },
      [op](YROIBW8* img, Level level) { return FilterRowsInPlace(op, level, core::RowsOf(img)); });
}

}  // namespace lumarix::imaging
