/*
 * Talks to the grab program through named events and shared memory blocks, one set for each slot.
 * Refresh reopens them and decides which slots are live; FillBoardList shows those in the toolbar
 * and keeps m_Current on a live slot or at -1. Grab writes the command, signals the event, waits
 * for the acknowledge and hands over to Transfer, which checks the announced image and copies it
 * into the destination. Views last only until the next Refresh, so no pointer into a block may be
 * kept across it. Destinations are raw pointers this code does not own, looked up among the
 * current targets before they are written to.
 */
#include "shell/YAccGrabberLink.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "MessageBox.h"
#include "Orva.h"
#include "Ui.h"
#include "shell/MainFrame.h"
#include "shell/RecordedResize.h"
#include "shell/ShellWindows.h"
#include "shell/YAccApp.h"

namespace lumarix::frontend {
namespace {

constexpr const char* kCommandPrefix = "YATxEv";
constexpr const char* kAcknowledgePrefix = "YAAckEv";
constexpr const char* kControlPrefix = "YAInfo";
constexpr const char* kImagePrefix = "YAImage";
constexpr const char* kNoSourceCaption = "Unable to grab an image";
constexpr const char* kErrorCaption = "Error !";
constexpr const char* kCheckGrab = "\nPlease, check your OrvaGrab.";
constexpr std::uint32_t kAcknowledgeMs = 10000;
// Longest single wait in WaitForAcknowledge; the time limit is looked at again after each slice.
constexpr std::uint32_t kWaitSliceMs = 20;

std::string SlotName(const char* prefix, int i) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%d", prefix, i);
  return name;
}

// Board models of the grab program's maker, by board type 1..17.
constexpr const char* kBoardNames[17] = {
    "Skarnel Vega Mono",  "Skarnel Orion Mono", "Skarnel Vega",      "Skarnel Lyra Mono", "Skarnel Orion",
    "Skarnel Orion RGB",  "Skarnel Lyra",       "Skarnel Lyra Dual", "Skarnel Lyra RGB",  "Skarnel Atlas",
    "Skarnel Atlas Dual", "Skarnel Atlas RGB",  "Skarnel Nova",      "Skarnel Nova RGB",  "Skarnel Digital",
    "Skarnel Digital 2",  "Skarnel Link"};

}  // namespace

// Rounds a row up to a multiple of four bytes by counting in 32-bit units. A grey row of 101
// pixels has 808 bits, (808 + 31) / 32 is 26 units, so the pitch is 104 bytes; in colour its 303
// bytes become 304.
std::int64_t grab::RowPitch(std::int64_t width, int bytesPerPixel) { return (width * bytesPerPixel * 8 + 31) / 32 * 4; }

// Types count from 1 and the table from 0, so type 3 reads entry 2, "Skarnel Vega".
std::string GrabBoardName(std::int32_t type) {
  if (type >= 1 && type <= 17) return kBoardNames[type - 1];
  return "Unknown Board";
}

YAccGrabberLink::YAccGrabberLink(YAccApp& app, std::string ns) : m_App(app), m_Namespace(std::move(ns)) {}

YAccGrabberLink::~YAccGrabberLink() {
  for (Slot& s : m_Slots) {
    CloseEvents(s);
    CloseMappings(s);
  }
}

// A fully open slot adds six: two events, two mappings and two views.
int YAccGrabberLink::OpenHandleCount() const {
  int n = 0;
  for (const Slot& s : m_Slots) {
    n += (s.command != sys::kNullHandle) + (s.acknowledge != sys::kNullHandle) +
         (s.controlMapping != sys::kNullHandle) + (s.imageMapping != sys::kNullHandle) + (s.controlView != nullptr) +
         (s.imageView != nullptr);
  }
  return n;
}

// Nulls both handles after closing, so a second call on the same slot closes nothing twice.
void YAccGrabberLink::CloseEvents(Slot& s) {
  if (s.command) sys::CloseHandle(s.command);
  if (s.acknowledge) sys::CloseHandle(s.acknowledge);
  s.command = s.acknowledge = sys::kNullHandle;
}

// Unmapping needs the sizes noted when the views were made, so they are zeroed only afterwards.
// The destination and the live flag are left to Refresh, and a slot that stays live keeps its
// destination from poll to poll.
void YAccGrabberLink::CloseMappings(Slot& s) {
  if (s.controlView) sys::UnmapViewOfFile(s.controlView, s.controlSize);
  if (s.controlMapping) sys::CloseHandle(s.controlMapping);
  if (s.imageView) sys::UnmapViewOfFile(s.imageView, s.imageSize);
  if (s.imageMapping) sys::CloseHandle(s.imageMapping);
  s.controlView = s.imageView = nullptr;
  s.controlSize = s.imageSize = 0;
  s.controlMapping = s.imageMapping = sys::kNullHandle;
}

// Old handles are closed before the members are overwritten, or they would leak at each poll. One
// slot with both events is enough to set m_AnySource; Refresh then narrows it to slots whose
// blocks can be mapped.
void YAccGrabberLink::OpenEvents() {
  int both = 0;
  for (int i = 0; i < grab::kSlotCount; ++i) {
    Slot& s = m_Slots[static_cast<std::size_t>(i)];
    CloseEvents(s);
    s.command = sys::OpenObject(m_Namespace, SlotName(kCommandPrefix, i));
    s.acknowledge = sys::OpenObject(m_Namespace, SlotName(kAcknowledgePrefix, i));
    if (s.command && s.acknowledge) both = 1;
  }
  m_AnySource = both;
}

void YAccGrabberLink::Refresh() {
  OpenEvents();
  if (!m_AnySource) {
    // The grab program is gone: every slot lets go of its blocks and its
    // destination, not only the first.
    for (Slot& s : m_Slots) {
      CloseMappings(s);
      s.controlPresent = 0;
      s.destination = nullptr;
      s.live = 0;
    }
    m_App.MainFrame().grabAvailable = 0;
    return;
  }
  int anyLive = 0;
  for (int i = 0; i < grab::kSlotCount; ++i) {
    Slot& s = m_Slots[static_cast<std::size_t>(i)];
    CloseMappings(s);
    // Assumed live until the check below, which wants both views and at least 40 bytes of control
    // block. The image block's size is left to Transfer, which knows the announced image.
    s.live = 1;
    s.controlMapping = sys::OpenObject(m_Namespace, SlotName(kControlPrefix, i));
    s.controlPresent = s.controlMapping != sys::kNullHandle;
    if (s.controlMapping) s.controlView = sys::MapViewOfFile(s.controlMapping, &s.controlSize);
    s.imageMapping = sys::OpenObject(m_Namespace, SlotName(kImagePrefix, i));
    if (s.imageMapping) s.imageView = sys::MapViewOfFile(s.imageMapping, &s.imageSize);
    // A control block too small for its fields is not read at all.
    const bool ok = s.controlView && s.imageView && s.controlSize >= grab::kControlBlockSize;
    if (!ok) {
      CloseMappings(s);
      s.destination = nullptr;
      s.live = 0;
    }
    anyLive |= s.live;
  }
  // From here the flag means that some slot has usable blocks, no longer just that an event pair
  // exists.
  m_AnySource = anyLive;
  m_App.MainFrame().grabAvailable = anyLive;
}

// Puts the bytes together lowest first, so neither the machine's byte order nor alignment matters:
// 80 02 00 00 in hex gives 640. Call it for a live slot only, as that guarantees a mapped view
// that covers the fields.
std::int32_t YAccGrabberLink::Field(const Slot& s, std::size_t offset) const {
  std::uint8_t b[4];
  std::memcpy(b, static_cast<const std::uint8_t*>(s.controlView) + offset, 4);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                   static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

std::int16_t YAccGrabberLink::Field16(const Slot& s, std::size_t offset) const {
  std::uint8_t b[2];
  std::memcpy(b, static_cast<const std::uint8_t*>(s.controlView) + offset, 2);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | b[1] << 8));
}

// Compares addresses and does not follow t, so a pointer to a closed document can be tested too.
// Until a target list is installed, nothing counts as live.
bool YAccGrabberLink::IsLive(const GrabTarget* t) const {
  if (!t || !m_Targets) return false;
  const std::vector<GrabTarget*> live = m_Targets();
  return std::find(live.begin(), live.end(), t) != live.end();
}

GrabTarget* YAccGrabberLink::LiveDestination(Slot& s) {
  if (!IsLive(s.destination)) s.destination = nullptr;
  return s.destination;
}

// Each entry carries its target's address as item data, which SetDestinationFromImageList reads
// back. The slot's destination is selected again if it is still open.
void YAccGrabberLink::FillImageList() {
  if (!m_Strip) return;
  ui::Control& list = m_Strip->Ctrl(kImageList);
  list.ClearItems();
  GrabTarget* dest = m_Current >= 0 ? LiveDestination(m_Slots[static_cast<std::size_t>(m_Current)]) : nullptr;
  if (!m_Targets) return;
  for (GrabTarget* t : m_Targets()) {
    const int index = list.AddItem(t->Title(), reinterpret_cast<std::uintptr_t>(t));
    if (t == dest) list.SetSel(index);
  }
}

// Rebuilds the board list from the live slots and corrects m_Current. Without a toolbar it still
// does the second part.
void YAccGrabberLink::FillBoardList() {
  ui::Control* boards = m_Strip ? &m_Strip->Ctrl(kBoardList) : nullptr;
  if (boards) {
    boards->Enable(true);
    boards->ClearItems();
  }
  for (int i = 0; i < grab::kSlotCount; ++i) {
    const Slot& s = m_Slots[static_cast<std::size_t>(i)];
    if (!s.live) continue;
    const std::string name = GrabBoardName(Field(s, grab::kBoardType));
    char entry[96];
    // Above version 2 the block's two source numbers are shown: sources 1 and 2 on a type 3 board
    // read "Skarnel Vega #1:2". Otherwise the slot number is shown, as in "Skarnel Vega #0".
    if (Field(s, grab::kVersion) > 2) {
      std::snprintf(entry, sizeof entry, "%s #%d:%d", name.c_str(), Field16(s, grab::kFirstSource),
                    Field16(s, grab::kSecondSource));
    } else {
      std::snprintf(entry, sizeof entry, "%s #%d", name.c_str(), i);
    }
    if (boards) {
      // The entry keeps its slot number because dead slots are left out: with slots 0 and 3 live,
      // the second entry added stands for slot 3.
      const int index = boards->AddItem(entry, static_cast<std::uintptr_t>(i));
      if (i == m_Current) boards->SetSel(index);
    }
  }
  // A current slot that has died is given up first, so that the search below can move to the first
  // live one.
  if (m_Current >= 0 && !m_Slots[static_cast<std::size_t>(m_Current)].live) m_Current = -1;
  if (m_Current == -1) {
    for (int i = 0; i < grab::kSlotCount; ++i) {
      if (m_Slots[static_cast<std::size_t>(i)].live) {
        m_Current = static_cast<std::int16_t>(i);
        if (boards) boards->SetSel(0);
        break;
      }
    }
  }
  if (m_Strip) {
    ui::Control& images = m_Strip->Ctrl(kImageList);
    if (m_Current == -1) {
      images.Enable(false);
    } else {
      images.Enable(true);
      // Refilled only when a change was marked; otherwise the user's selection stays untouched.
      if (m_App.TakeImageListChange()) FillImageList();
    }
  }
  if (!m_AnySource && boards) boards->Enable(false);
}

void YAccGrabberLink::OnBoardSelected() {
  if (!m_Strip) return;
  ui::Control& boards = m_Strip->Ctrl(kBoardList);
  const int sel = boards.Sel();
  if (sel < 0) return;
  const auto slot = boards.ItemData(sel);
  // Checked at full width before the cast to 16 bits, so item data that is no slot number cannot
  // become an index.
  if (slot >= static_cast<std::uintptr_t>(grab::kSlotCount)) return;
  m_Current = static_cast<std::int16_t>(slot);
  boards.SetSel(sel);
  m_Strip->Ctrl(kImageList).Enable(true);
  FillImageList();
}

void YAccGrabberLink::OnImageListDropDown() {
  // Marked first, so that FillBoardList finds the change and refills the image list.
  m_App.MarkImageListChanged();
  if (m_App.MainFrame().grabAvailable && m_App.MainFrame().grabToolbarWanted) FillBoardList();
}

void YAccGrabberLink::SetDestinationFromImageList() {
  if (m_Current < 0) return;
  Slot& s = m_Slots[static_cast<std::size_t>(m_Current)];
  // Cleared before the early returns, so an empty selection or a closed document leaves no
  // destination rather than the former one.
  s.destination = nullptr;
  if (!m_Strip) return;
  ui::Control& images = m_Strip->Ctrl(kImageList);
  const int sel = images.Sel();
  if (sel < 0) return;
  // The entry's data is only trusted once it is found among live documents.
  auto* t = reinterpret_cast<GrabTarget*>(images.ItemData(sel));
  if (IsLive(t)) s.destination = t;
}

void YAccGrabberLink::Tell(const char* caption, const std::string& text, bool error) {
  m_App.GetPrompts().Ask(caption, text,
                         platform::kMbOk | (error ? platform::kMbIconError : platform::kMbIconInformation));
}

void YAccGrabberLink::GrabCommand() {
  if (Available()) {
    Grab();
    return;
  }
  Tell(kNoSourceCaption, "Please start OrvaGrab and select a destination image in the Skarnel Toolbar.", false);
}

std::uint32_t YAccGrabberLink::WaitForAcknowledge(sys::HANDLE ack) {
  const std::uint32_t limit = sys::TimeoutSetting("GrabAcknowledge", kAcknowledgeMs);
  const std::uint32_t start = sys::GetTickCount();
  for (;;) {
    // The unsigned difference stays right when the tick count wraps to zero. At 9990 ms of a 10000
    // ms limit the next wait is 10 ms, not a full slice.
    const std::uint32_t elapsed = sys::GetTickCount() - start;
    if (elapsed >= limit) return sys::WAIT_TIMEOUT;
    const std::uint32_t r = sys::WaitForSingleObject(ack, std::min(limit - elapsed, kWaitSliceMs));
    if (r != sys::WAIT_TIMEOUT) return r;
  }
}

void YAccGrabberLink::Grab() {
  if (m_Current < 0) {
    Tell(kNoSourceCaption, "Please select an OrvaGrab and a destination image in the Skarnel Toolbar.", false);
    return;
  }
  Slot& s = m_Slots[static_cast<std::size_t>(m_Current)];
  if (!s.live) return;
  if (!LiveDestination(s)) {
    Tell(kNoSourceCaption, "Please select a destination image in the Skarnel Toolbar.", false);
    return;
  }
  const std::int32_t command = grab::kCommandGrab;
  // The command must be in the block before the event is set, since the peer may read it as soon
  // as it wakes.
  std::memcpy(static_cast<std::uint8_t*>(s.controlView) + grab::kCommand, &command, 4);
  sys::SetEvent(s.command);
  const std::uint32_t r = WaitForAcknowledge(s.acknowledge);
  if (r == sys::WAIT_TIMEOUT) {
    Tell(kErrorCaption, std::string("Time out!") + kCheckGrab, true);
    // Drops an acknowledge that came in just after the wait gave up, so the next Grab does not
    // take it for its own.
    sys::ResetEvent(s.acknowledge);
    return;
  }
  if (r != sys::WAIT_OBJECT_0) {
    // Nothing answered: whatever status the block holds is an old one.
    Tell(kErrorCaption, std::string("Waiting for OrvaGrab failed!") + kCheckGrab, true);
    return;
  }
  sys::ResetEvent(s.acknowledge);
  if (Field(s, grab::kStatus) == grab::kStatusOk) {
    Transfer();
  } else {
    Tell(kErrorCaption, std::string("An error occured during OrvaGrab's Operation!") + kCheckGrab, true);
  }
}

void YAccGrabberLink::Transfer() {
  if (m_Current < 0) {
    Tell(kNoSourceCaption, "Please select an OrvaGrab and a destination image in the Skarnel Toolbar.", false);
    return;
  }
  Slot& s = m_Slots[static_cast<std::size_t>(m_Current)];
  if (!s.live) {
    m_Current = -1;
    return;
  }
  // With a toolbar, the list's selection replaces the stored destination here; without one, the
  // stored destination is used.
  if (m_Strip) SetDestinationFromImageList();
  GrabTarget* dest = LiveDestination(s);
  if (!dest) {
    Tell(kNoSourceCaption, "Please select a destination image in the Skarnel Toolbar.", false);
    return;
  }
  const std::int32_t board = Field(s, grab::kBoardType);
  if (board > 14 || board < 0) {
    Tell(kErrorCaption, "Unknown board !", true);
    return;
  }
  const std::int32_t version = Field(s, grab::kVersion);
  const std::int32_t format = Field(s, grab::kPixelFormat);
  int expected = 1;  // 1 grey, 2 colour, 0 a format we do not take
  // Types 1, 2 and 4 (Mono boards in the name table) and blocks up to version 2 count as grey
  // whatever the format field says. Otherwise the format decides: 2 is grey, 13 is colour, and
  // another value gives 0 and is refused below.
  if (board != 1 && board != 2 && board != 4 && version > 2) {
    expected = format == grab::kFormatGrey ? 1 : format == grab::kFormatColour ? 2 : 0;
  }
  if (expected == 1 && dest->GetImageType() != 1) {
    Tell(kErrorCaption, "You must select a 8 bit grayscale destination image!", true);
    return;
  }
  if (expected == 2 && dest->GetImageType() != 2) {
    Tell(kErrorCaption, "You must select a 24 bit color destination image!", true);
    return;
  }
  if (expected == 0) {
    Tell(kErrorCaption, "OrvaAccess doesn't support this image format !", true);
    return;
  }

  // The peer's numbers are checked before anything is resized or copied.
  const std::int32_t width = Field(s, grab::kWidth), height = Field(s, grab::kHeight);
  if (width <= 0 || height <= 0 || width > grab::kMaxSide || height > grab::kMaxSide) {
    Tell(kErrorCaption, std::string("OrvaGrab announced an image size out of range!") + kCheckGrab, true);
    return;
  }
  const int bytesPerPixel = expected == 2 ? 3 : 1;
  const std::int64_t pitch = grab::RowPitch(width, bytesPerPixel);
  // The side limits keep the product positive and at most 49152 * 16384 bytes, so the cast to
  // unsigned does not change its value.
  if (static_cast<std::uint64_t>(pitch * height) > s.imageSize) {
    Tell(kErrorCaption, std::string("OrvaGrab's image block is smaller than its image!") + kCheckGrab, true);
    return;
  }

  YGenericROI* image = dest->Image();
  if (!image) return;
  if (image->GetWidth() != width || image->GetHeight() != height) {
    RecordImageSetSize(m_App, image, width, height);
    dest->ImageSizeChanged();
    if (image->GetWidth() != width || image->GetHeight() != height) return;  // the library refused the size
  }
  // Fetched only after the resize, which may have moved the pixels.
  auto* to = static_cast<std::uint8_t*>(image->GetGenericImagePtr(0, 0));
  const auto* from = static_cast<const std::uint8_t*>(s.imageView);
  const std::int64_t imagePitch = image->GetRowPitch();
  if (!to) return;
  // Equal pitches allow one copy, padding included. Otherwise each row is copied without padding:
  // for a grey image 101 wide, 101 bytes from offset y * 104.
  if (imagePitch == pitch) {
    std::memcpy(to, from, static_cast<std::size_t>(pitch * height));
  } else {
    const auto rowBytes = static_cast<std::size_t>(std::int64_t{width} * bytesPerPixel);
    for (std::int32_t y = 0; y < height; ++y) std::memcpy(to + y * imagePitch, from + y * pitch, rowBytes);
  }
  dest->RefreshViews();
  dest->MakeCurrent();
  dest->SetModified();
}

}  // namespace lumarix::frontend
