/*
 * Snapshots destination images so that a call can put them back, and builds the main control from
 * separate families of operations. SizedDestinations records form a per-thread stack whose top
 * Current returns; Keep copies an image's size and pixels, and Restore writes them back. The
 * control's constructor hands one binder to each family in turn.
 */
#include "main/OrvaMainControl.h"

#include <algorithm>
#include <cstring>

#include "main/MainArgs.h"

namespace lumarix::activex {

using namespace lumarix::com;

namespace mainops {
namespace {
thread_local SizedDestinations* t_sizedRecord = nullptr;
}  // namespace

// A record remembers the one it covers, so nested records must be destroyed in reverse order, as
// scoped locals are.
SizedDestinations::SizedDestinations() : outer_(t_sizedRecord) { t_sizedRecord = this; }
SizedDestinations::~SizedDestinations() { t_sizedRecord = outer_; }
SizedDestinations* SizedDestinations::Current() { return t_sizedRecord; }

void SizedDestinations::Keep(YGenericROI* dst) {
  // The first snapshot wins; a second one could replace it with contents already changed.
  for (const Kept& k : kept_)
    if (k.roi == dst) return;
  Kept k{dst, dst->GetWidth(), dst->GetHeight(), 0, {}};
  // Rounded up to whole bytes: 10 pixels of 1 bit give (10 + 7) / 8 = 2.
  k.rowBytes = (static_cast<std::size_t>(k.width) * static_cast<std::size_t>(dst->GetBitsPerPixel()) + 7) / 8;
  k.rows.resize(k.rowBytes * static_cast<std::size_t>(k.height));
  for (int y = 0; y < k.height && k.rowBytes; ++y)
    if (const void* row = dst->GetGenericImagePtr(0, y))
      std::memcpy(k.rows.data() + k.rowBytes * static_cast<std::size_t>(y), row, k.rowBytes);
  kept_.push_back(std::move(k));
}

void SizedDestinations::Restore() {
  const Y_ERRORS error = YGetError();  // the refusal stays the call's error
  for (auto k = kept_.rbegin(); k != kept_.rend(); ++k) {
    k->roi->SetSize(k->width, k->height);
    // The saved rows fit only the saved width, so the copy is skipped when the resize did not
    // take.
    if (k->roi->GetWidth() != k->width) continue;
    const int rows = std::min(k->height, k->roi->GetHeight());
    for (int y = 0; y < rows && k->rowBytes; ++y)
      if (void* row = k->roi->GetGenericImagePtr(0, y))
        std::memcpy(row, k->rows.data() + k->rowBytes * static_cast<std::size_t>(y), k->rowBytes);
  }
  kept_.clear();
  YSetError(error);
}
}  // namespace mainops

OrvaMainControl::OrvaMainControl() : Control(43) {
  mainops::MainBinder ops(*this);
  mainops::BindSettingsOps(ops);
  mainops::BindDeviceContextOps(ops);
  mainops::BindImageOps(ops);
  mainops::BindColourOps(ops);
  mainops::BindFilterOps(ops);
  mainops::BindStatisticsOps(ops);
}
OrvaMainControl::~OrvaMainControl() = default;

void OrvaMainControl::Draw(HDC dc, const RECT& bounds) {
  // The control's 34 x 34 picture at the top-left corner.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
  Rectangle(dc, bounds.left, bounds.top, bounds.left + 34, bounds.top + 34);
  SelectObject(dc, oldBrush);
}

}  // namespace lumarix::activex
