/*
 * Supplies the small steps the operation dialogs repeat: checking a choice, listing and validating
 * colour lookups, reading pixel blocks, and correcting the text of edit boxes. Results go back
 * through the return value, a reference argument or the control itself. The lookup functions walk
 * the slots in app.tools.colorLookup, where a null slot is a closed lookup, and compare lookups by
 * address. The pixel and region functions are thin BW8 wrappers around private templates.
 */
#include "dialogs/DialogHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ImgStatistics.h"
#include "ImgThreshold.h"
#include "shell/RecordedText.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {
namespace {

// The pointer is only tested for null and never followed, so any selection type can be passed.
int ShowCheck(YAccApp& app, const void* what, const char* text) {
  if (what) return 1;
  app.GetPrompts().Ask("Error while initializing operation !", text, platform::kMbOk | platform::kMbIconError);
  return 0;
}

// Escapes as a C string literal's body (backslash, quote, control characters).
std::string CppLiteral(const std::string& text) { return EscapeLiteral(text, ScriptLanguage::Cpp); }

}  // namespace

// ---- scripts and small state -------------------------------------------------

YAccScriptDoc& GetCppScriptDoc(YAccApp& app) { return static_cast<YAccScriptDoc&>(app.Script(ScriptLanguage::Cpp)); }
YAccScriptDocVB& GetVbScriptDoc(YAccApp& app) {
  return static_cast<YAccScriptDocVB&>(app.Script(ScriptLanguage::VisualBasic));
}

void SetWorkspaceModified(YAccApp& app, int value) { app.SetWorkspaceModified(value); }

void EscapeBackslashes(const std::string& text, std::string& out) { out = CppLiteral(text); }
std::string EscapeBackslashes(const std::string& text) { return CppLiteral(text); }

// Only the exact value 1 counts as true: a flag holding 2 or -1 gives "FALSE", so callers must
// pass 0 or 1.
const char* BoolToCppText(int value) { return value == 1 ? "TRUE" : "FALSE"; }
const char* BoolToVbText(int value) { return value == 1 ? "True" : "False"; }

// ---- checks -------------------------------------------------------------------

int CheckSourceSelected(YAccApp& app, const void* s) { return ShowCheck(app, s, "You must select a source image !!!"); }
int CheckDestinationSelected(YAccApp& app, const void* d) {
  return ShowCheck(app, d, "You must select a destination image !!!");
}

// ---- colour lookups ------------------------------------------------------------

void FillColorLookupCombo(YAccApp& app, ui::Control& combo, YColorLookup* chosen) {
  combo.ClearItems();
  int selected = -1;
  for (auto& w : app.tools.colorLookup) {
    if (!w) continue;
    const int i = combo.AddItem(w->variableName, reinterpret_cast<std::uintptr_t>(w->GetLookup()));
    // Empty slots are skipped, so item and slot numbers can differ; the index AddItem returned is
    // the one to select.
    if (chosen && w->GetLookup() == chosen) selected = i;
  }
  // Without a wanted lookup no selection is set here; one that is no longer open gives -1.
  if (chosen) combo.SetSel(selected);
}

int FindColorLookupIndex(YAccApp& app, const YColorLookup* lookup) {
  // Tested first so that null cannot match an open window whose GetLookup() is null.
  if (!lookup) return -1;
  for (int i = 0; i < kMaxColorLookups; ++i) {
    const auto& w = app.tools.colorLookup[static_cast<std::size_t>(i)];
    if (w && w->GetLookup() == lookup) return i;
  }
  return -1;
}

// Keeps a lookup that is still open, else takes the first open slot's, else null. The old pointer
// is only compared, so it may belong to a lookup that has already been destroyed.
void ValidateColorLookup(YAccApp& app, YColorLookup*& lookup) {
  if (FindColorLookupIndex(app, lookup) >= 0) return;
  lookup = nullptr;
  for (auto& w : app.tools.colorLookup) {
    if (w) {
      lookup = w->GetLookup();
      return;
    }
  }
}

int NewColorLookup(YAccApp& app, YColorLookup*& lookup) {
  // Cancelled, or no lookup made (all slots taken, or the window failed).
  YAccToolWindow* w = app.OnNewColorLookup();
  // On this path the caller's lookup keeps its former value.
  if (!w) return 0;
  lookup = w->GetLookup();
  return 1;
}

// ---- pixels and thresholds ------------------------------------------------------

namespace {
template <class T, class Roi>
int CopyRoiPixels(Roi* roi, int x, int y, int width, int height, T* buffer) {
  if (!roi || !buffer) return 1400;
  if (x < 0 || y < 0 || width < 0 || height < 0) return 1405;
  // The block is checked in the top image's coordinates.
  const long long left = static_cast<long long>(roi->GetTotalOrgX()) + x;
  const long long top = static_cast<long long>(roi->GetTotalOrgY()) + y;
  const int totalWidth = roi->GetTotalWidth(), totalHeight = roi->GetTotalHeight();
  // The block may pass the region's right or bottom edge while it stays in the top image. With a
  // total origin of 100, x = 20 and an image 640 wide, width 520 just fits (100 + 20 + 520 = 640)
  // and 521 gives 1405. The long long sums cannot overflow.
  if (left + width > totalWidth || top + height > totalHeight) return 1405;
  if (width == 0 || height == 0) return 0;
  if (!roi->GetImagePtr(x, y)) return 1400;
  for (int row = 0; row < height; ++row) {
    const T* src = roi->GetImagePtr(x, y + row);
    // The source pointer is asked for again on each row, so row padding does not matter; the
    // buffer is packed, so with width 10 row 2 starts at element 20.
    std::memcpy(buffer + static_cast<std::size_t>(row) * static_cast<std::size_t>(width), src,
                static_cast<std::size_t>(width) * sizeof(T));
  }
  return 0;
}

// The region is allocated with new and stored in roi even when the result is 0, which means that
// its origin and size all read zero.
template <class Roi>
int CreateRoi(Roi*& roi, Roi* parent, int orgX, int orgY, int width, int height) {
  roi = new Roi(parent, orgX, orgY, width, height);
  return roi->GetOrgX() || roi->GetOrgY() || roi->GetWidth() || roi->GetHeight() ? 1 : 0;
}
}  // namespace

int GetRoiPixelsBW8(YROIBW8* roi, int x, int y, int width, int height, std::uint8_t* buffer) {
  // The cast relies on YBW8 being one byte; the buffer must hold width * height bytes.
  return CopyRoiPixels<YBW8>(roi, x, y, width, height, reinterpret_cast<YBW8*>(buffer));
}

int CreateRoiBW8(YROIBW8*& roi, YROIBW8* parent, int orgX, int orgY, int width, int height) {
  return CreateRoi(roi, parent, orgX, orgY, width, height);
}

std::uint8_t ComputeAutoThreshold(YROIBW8* roi, int mode) {
  if (!roi) return 0;
  YBW8HistogramVector histogram;
  ImgHistogram(roi, &histogram);
  float below = 0, above = 0;
  switch (mode) {
    case IMG_MAX_ENTROPY_THRESHOLD: return ImgMaxEntropyThreshold(&histogram, below, above);
    case IMG_MIN_RESIDUE_THRESHOLD: return ImgMinResidueThreshold(&histogram, below, above);
    default: return ImgIsodataThreshold(&histogram, 0, 255);
  }
}

// ---- edit controls ----------------------------------------------------------------

void InitSpinControl(ui::Control& spin, ui::Control& buddy, int lower, int upper, int position) {
  (void)buddy;  // the spin's buddy is fixed by its template
  spin.SetRange(lower, upper);
  // The position is narrowed to 16 bits, so callers must keep it within -32768..32767.
  spin.SetPos(static_cast<std::int16_t>(position));
}

void SetWindowTextFloat(ui::Control& window, const char* format, double value) {
  char text[256];
  std::snprintf(text, sizeof text, format, value);
  window.SetText(text);
}

void ClampEditFloat(ui::Control& edit, float minimum, float maximum, int decimals) {
  float value = 0;
  // A text that is not a number is replaced as if it read 0.
  const bool number = std::sscanf(edit.Text().c_str(), "%f", &value) == 1 && !std::isnan(value);
  if (!number) value = 0;
  float clamped = value;
  if (clamped < minimum) clamped = minimum;
  if (clamped > maximum) clamped = maximum;
  if (number && clamped == value) return;  // left exactly as typed
  char format[16], text[64];
  // Two decimals build "%.2f". The limit of 20 keeps even the largest float within text: sign, 39
  // digits, point and 20 decimals make 61 characters.
  std::snprintf(format, sizeof format, "%%.%df", std::clamp(decimals, 0, 20));
  std::snprintf(text, sizeof text, format, static_cast<double>(clamped));
  edit.SetText(text);
}

void ClampEditInt(ui::Control& edit, int minimum, int maximum) {
  const long long read = std::strtoll(edit.Text().c_str(), nullptr, 10);
  const int value = static_cast<int>(std::clamp<long long>(read, INT32_MIN, INT32_MAX));
  int clamped = value;
  if (clamped < minimum) clamped = minimum;
  if (clamped > maximum) clamped = maximum;
  // The second test catches numbers beyond int. With a maximum of 2147483647, the text 3000000000
  // saturates to that maximum and needs no clamping, yet must still be rewritten.
  if (clamped == value && read == value) return;
  edit.SetText(std::to_string(clamped));
}

void ClampEditUInt(ui::Control& edit, unsigned minimum, unsigned maximum) {
  // strtoull accepts a minus sign and wraps, so "-1" reads as a huge number and ends up at the
  // maximum, not the minimum.
  const unsigned long long read = std::strtoull(edit.Text().c_str(), nullptr, 10);
  const unsigned value = static_cast<unsigned>(std::min<unsigned long long>(read, UINT32_MAX));
  unsigned clamped = value;
  if (clamped < minimum) clamped = minimum;
  if (clamped > maximum) clamped = maximum;
  if (clamped == value && read == value) return;
  edit.SetText(std::to_string(clamped));
}

void ErrorBeep() { ui::MessageBeep(0); }

}  // namespace lumarix::frontend
