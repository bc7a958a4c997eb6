// The front-end's side of the exchange with the outside grab program: up to
// nine acquisition sources, each a control block and an image block in
// shared memory and a command/acknowledge event pair, opened by name from
// the grab program's namespace. The link polls for live sources, lists them
// in the grab toolbar, sends the grab command and copies the grabbed pixels
// into the chosen image document.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Sys.h"

class YGenericROI;

namespace lumarix::ui {
class Form;
}

namespace lumarix::frontend {

class YAccApp;

// What the link needs of an image document it writes into.
class GrabTarget {
 public:
  virtual ~GrabTarget() = default;
  virtual std::string Title() const = 0;  // the entry in the image list
  virtual int GetImageType() const = 0;   // 1 grey (YImageBW8), 2 colour (YImageC24)
  virtual YGenericROI* Image() = 0;       // the document's own image
  virtual void ImageSizeChanged() = 0;
  virtual void RefreshViews() = 0;
  virtual void SetModified() = 0;
  virtual void MakeCurrent() = 0;  // the application's current image document
};

// The control block's fields (little-endian, at these byte offsets).
namespace grab {
constexpr std::size_t kCommand = 4, kStatus = 8, kWidth = 16, kHeight = 20, kVersion = 24, kBoardType = 28,
                      kPixelFormat = 32, kFirstSource = 36, kSecondSource = 38;
constexpr std::size_t kControlBlockSize = 40;
constexpr std::int32_t kCommandGrab = 2, kStatusOk = 1, kFormatGrey = 2, kFormatColour = 13;
constexpr int kSlotCount = 9;
// The largest width or height a grab may announce.
constexpr std::int32_t kMaxSide = 16384;
// The namespace the grab program publishes its objects in.
constexpr const char* kNamespace = "orvagrab";
// Bytes of one row of an image of this width at the library's pitch.
std::int64_t RowPitch(std::int64_t width, int bytesPerPixel);
}  // namespace grab

class YAccGrabberLink {
 public:
  // `ns`: the grab program's namespace (tests use their own).
  explicit YAccGrabberLink(YAccApp& app, std::string ns = grab::kNamespace);
  ~YAccGrabberLink();
  YAccGrabberLink(const YAccGrabberLink&) = delete;
  YAccGrabberLink& operator=(const YAccGrabberLink&) = delete;

  // The destinations that exist now (the open image documents, installed
  // by the documents at start; none before); destinations are checked
  // against them on every use.
  void SetTargets(std::function<std::vector<GrabTarget*>()> targets) { m_Targets = std::move(targets); }
  // The grab toolbar's strip (board list 241, image list 242); none in a
  // program without the toolbar.
  void AttachToolbar(ui::Form* strip) { m_Strip = strip; }

  void OpenEvents();
  // The poll: opens every slot again; leaves the frame's grab-available
  // flag at whether some slot is live.
  void Refresh();
  void FillBoardList();
  void Grab();
  void Transfer();
  void SetDestinationFromImageList();

  // Grab toolbar handlers.
  void OnBoardSelected();
  void OnImageSelected() { SetDestinationFromImageList(); }
  void OnImageListDropDown();
  // The grab command while no source is available: tells the user.
  void GrabCommand();

  bool Available() const { return m_AnySource != 0; }
  int CurrentSlot() const { return m_Current; }
  bool SlotLive(int i) const { return m_Slots[static_cast<std::size_t>(i)].live != 0; }
  GrabTarget* Destination(int i) const { return m_Slots[static_cast<std::size_t>(i)].destination; }
  void SetDestination(int i, GrabTarget* target) { m_Slots[static_cast<std::size_t>(i)].destination = target; }
  // Handles and views now held (none once every slot is closed).
  int OpenHandleCount() const;

 private:
  struct Slot {
    GrabTarget* destination = nullptr;
    sys::HANDLE command = sys::kNullHandle;
    sys::HANDLE acknowledge = sys::kNullHandle;
    int controlPresent = 0;
    sys::HANDLE controlMapping = sys::kNullHandle;
    void* controlView = nullptr;
    std::size_t controlSize = 0;
    sys::HANDLE imageMapping = sys::kNullHandle;
    void* imageView = nullptr;
    std::size_t imageSize = 0;
    int live = 0;
  };

  void CloseEvents(Slot& s);
  void CloseMappings(Slot& s);
  std::int32_t Field(const Slot& s, std::size_t offset) const;
  std::int16_t Field16(const Slot& s, std::size_t offset) const;
  // The destination when it is still a live document, else null (cleared).
  GrabTarget* LiveDestination(Slot& s);
  bool IsLive(const GrabTarget* t) const;
  void FillImageList();
  void Tell(const char* caption, const std::string& text, bool error);
  // Waits for the acknowledge event on the platform's tick count.
  std::uint32_t WaitForAcknowledge(sys::HANDLE ack);

  YAccApp& m_App;
  std::string m_Namespace;
  std::array<Slot, grab::kSlotCount> m_Slots;
  std::int16_t m_Current = -1;
  int m_AnySource = 0;
  std::function<std::vector<GrabTarget*>()> m_Targets;
  ui::Form* m_Strip = nullptr;
};

// The display name of a board type (1..17), "Unknown Board" for others.
std::string GrabBoardName(std::int32_t type);

}  // namespace lumarix::frontend
