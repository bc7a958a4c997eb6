// The base of the dialogs that pick their images through several image
// slots (a thumbnail, a list of the open images and their regions, New,
// Open, Previous and Next, and for slots loaded from a file list Load Next
// File and Load Previous File). The source slot is the operation dialog's
// own; a derived dialog adds its further slots with their control ids and
// hears every change of a slot through OnSlotChanged.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "dialogs/OperationDialog.h"

namespace lumarix::frontend {

// One image slot of a dialog: the choice it fills and its controls (0: the
// template has none).
struct ImageSlot {
  ImageChoice* choice = nullptr;
  ui::CtrlId thumb = 0, combo = 0, make = 0, open = 0, prev = 0, next = 0, loadPrev = 0, loadNext = 0;
  bool severalFiles = false;      // Open picks a file list
  bool frontAfterStep = false;    // Previous and Next bring the document's window to the front
  bool frontAfterChoice = false;  // a list choice brings it to the front
  std::unique_ptr<YAccThumbnail> view;
};

class YAccSourceImageDlg : public YAccOperationDialog {
 public:
  // Load Next File and Load Previous File of the source slot.
  static constexpr ui::CtrlId kLoadPrevFile = 2161, kLoadNextFile = 2162;

  YAccSourceImageDlg(YAccApp& app, ui::DialogTemplate t, std::string windowName, int sourceFilter,
                     int destinationFilter);
  ~YAccSourceImageDlg() override;
  struct SplitTemplate {
    ui::DialogTemplate t;
    std::vector<ui::ControlTemplate> later;
  };

  // False while the dialog is being initialised or files are opening: the
  // application's notifications are then ignored.
  bool Ready() const { return m_Ready; }

  // The ids of the source block, and of the destination block placed below
  // or beside it in the templates that number it 1297 to 1301 and 2167.
  static ImageSlot SourceSlotIds();
  static ImageSlot LowerDestinationSlotIds();

  // The Load File buttons of a choice: enabled by its document's file list,
  // their tool-tips naming the file they load.
  void UpdateLoadFileButtons(const ImageChoice& choice, ui::CtrlId prevId, ui::CtrlId nextId);

 protected:
  void OnInitDialog() override;

  // Adds a slot (its thumbnail view is made, its controls wired).
  ImageSlot& AddSlot(ImageChoice& choice, ImageSlot ids);
  // Puts a document (and its image or region) into a slot and redraws it.
  void SetSlot(ImageSlot& slot, YAccImgDoc* doc, YGenericROI* image);
  void DrawSlot(ImageSlot& slot);
  void FillSlotLists();
  void ValidateSlots();
  ImageSlot* SlotOf(const ImageChoice& choice);
  // A slot's choice changed (former document given); `how` says by what.
  enum class SlotChange { Button, List, LoadFile };
  virtual void OnSlotChanged(ImageSlot& slot, YAccImgDoc* former, SlotChange how) {
    (void)slot, (void)former, (void)how;
  }
  // The document a slot's Previous and Next skip.
  virtual YAccImgDoc* ExcludedFor(const ImageSlot& slot) {
    (void)slot;
    return nullptr;
  }
  // Whether a list choice is accepted (refused: the former choice stays).
  virtual bool AcceptChoice(ImageSlot& slot, YAccImgDoc* doc) {
    (void)slot, (void)doc;
    return true;
  }
  // The source's file was replaced by Load Next File or Load Previous File.
  virtual void OnSourceFileLoaded() {}
  // Refreshes the Load File buttons of every slot that has them.
  void UpdateAllLoadFileButtons();

  // Tracks a user's choice in the source list (the notices the handlers
  // raise in turn are the program's and leave it).
  void OnNotice(ui::Event& e) override;
  // After a new source was taken: whether it clashes with the destination
  // (another pixel type, or the destination's own document). A clash from
  // the list (or with the destination's document) is refused: the former
  // source is back. A clash from a button asks the caller to empty the
  // destination.
  enum class SourceClash { None, Refused, EmptyDestination };
  SourceClash CheckSourceClash(YAccImgDoc* former);
  bool m_ListChoice = false;
  ImageChoice m_Kept;  // the source before a list choice

  bool m_Ready = false;
  std::vector<std::unique_ptr<ImageSlot>> m_Slots;

 private:
  YAccSourceImageDlg(YAccApp& app, SplitTemplate split, std::string windowName, int sourceFilter,
                     int destinationFilter);
  void OnSlotButton(ImageSlot& slot, int which);
  void OnSlotList(ImageSlot& slot);
  void OnLoadFile(const ImageChoice& choice, bool next);
};

// A slot's block of controls in a template: a group box named `label`,
// the list, the thumbnail at the right, the four buttons and, when the
// slot has them, the two Load File buttons (`width` x 74 dialog units).
void AddSlotBlock(std::vector<ui::ControlTemplate>& rows, const char* label, int x, int y, int width,
                  const ImageSlot& ids);

// A template's controls whose ids the operation-dialog base reads as its
// own destination block, moved out of `t` (to be added once the base is
// built) when the template has no destination list of that block.
std::vector<ui::ControlTemplate> TakeCollidingControls(ui::DialogTemplate& t);

}  // namespace lumarix::frontend
