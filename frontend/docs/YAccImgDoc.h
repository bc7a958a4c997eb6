// The image document: one grey (YImageBW8) or colour (YImageC24) image with
// its work image, up to 15 regions of interest, the file list behind Load
// Next / Load Previous, and the display flags through which every dialog and
// tool window asks the image views to draw its overlay. It loads and saves
// its image, exchanges it with the clipboard as a device-independent bitmap
// and records what the user does into both scripts.
//
// Creating one: NewImageDocument(app, spec) (a new, cleared image, declared
// in both scripts) or OpenImageDocument(app, path, spec) (the spec's name
// and type, loaded from the file), `spec` giving name, imageType (1 grey,
// 2 colour), width and height. Both hand the document to the
// application (AdoptDocument) and give it one view; the document adds itself
// to app.imageDocs in its constructor and removes itself in its destructor.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orva.h"
#include "shell/Document.h"
#include "shell/ToolWindows.h"

namespace lumarix::frontend {

class YAccApp;
class YAccImgView;
class YAccImageInfoDlg;

// Records a region's placement in both scripts ("R.SetPlacement(x, y, w, h)").
// Records the region's SetPlacement in both scripts unless the scripts
// already hold that placement for it.
void RecordPlacement(YAccApp& app, YGenericROI& roi);

// The names recorded for each file format ("Y_FILE_FORMAT_GRAY_LEVEL_TIFF"
// for any value without its own name).
const char* FileFormatName(int format);

class YAccImgRender3DView;

class YAccImgDoc : public YAccDocument {
 public:
  static constexpr int kMaxRois = 15;
  static constexpr int kGrey = 1, kColour = 2;

  // Name, type (anything but 2 makes a grey image) and size (512 x 512 when
  // either side is not positive) from `spec`.
  YAccImgDoc(YAccApp& app, const NewDocumentSpec& spec);
  ~YAccImgDoc() override;

  // ---- lifecycle and files
  // Path = name, cleared image, declaration recorded.
  bool OnNewDocument();
  // Loads the file; on failure nothing changes and false is returned.
  bool OnOpenDocument(const std::string& path);
  // Writes the image in the current file format to a temporary file renamed
  // over `path`; records the save. False (nothing recorded, old file kept)
  // on failure.
  bool OnSaveDocument(const std::string& path);
  bool SaveModified() override;
  // Shows the full path in the title or not, as the application's setting says.
  void OnOptionsChanged() override;
  // RecordPlacement for each region whose script already knows it (made
  // through AddRoi).
  void RecordChangedPlacements() override;
  void OnFileSave();
  // True when the image was saved.
  bool OnFileSaveAs();
  // Loads a file into the existing image; the library error code, 0 on
  // success. A failed load keeps the image and records nothing.
  int LoadFile(const std::string& path);
  // Replaces the list; `index` is the current file (nothing is loaded).
  void SetFileList(std::vector<std::string> files, int index = 0);
  const std::vector<std::string>& FileList() const { return m_FileList; }
  int CurrentFileIndex() const { return m_FileIndex; }
  int LoadNextFile();
  int LoadPreviousFile();
  std::string GetNextFileName() const;
  std::string GetPreviousFileName() const;
  void UpdateTitle();
  void SetFilePath(const std::string& path);
  void SetShowFullPath(int flag) { m_ShowFullPath = flag; }
  int GetShowFullPath() const { return m_ShowFullPath; }

  // ---- image
  int GetImageType() const { return m_ImageType; }
  bool IsGrey() const { return m_ImageType == kGrey; }
  int GetImageWidth() const;
  int GetImageHeight() const;
  YImageBW8* GetImageBW8() { return m_ImageBW8.get(); }
  YImageC24* GetImageC24() { return m_ImageC24.get(); }
  YImageBW8* GetWorkImageBW8() { return m_WorkBW8.get(); }
  YImageC24* GetWorkImageC24() { return m_WorkC24.get(); }
  // The document's image, whatever its type.
  YGenericROI* GetImage();
  const std::string& GetName() const { return m_Name; }      // script variable name
  const std::string& GetPath() const { return m_Path; }
  const std::string& GetFileName() const { return m_FileName; }
  int GetFileFormat() const { return m_FileFormat; }
  void SetFileFormat(int format) { m_FileFormat = static_cast<std::int16_t>(format); }
  const std::string& GetImageTitleFromFile() const { return m_TitleFromFile; }

  void RefreshViews();
  void ImageSizeChanged();
  void ClearImage();
  void SetModified();

  // ---- views: each view registers itself; refresh listeners (tool windows)
  // are called by RefreshViews after the views were invalidated.
  void AddView(YAccImgView* view);
  void RemoveView(YAccImgView* view);
  const std::vector<YAccImgView*>& Views() const { return m_Views; }
  YAccImgView* FirstView() const { return m_Views.empty() ? nullptr : m_Views.front(); }
  int AddRefreshListener(std::function<void()> listener);
  void RemoveRefreshListener(int id);
  // Counts RefreshViews calls that redrew (tests check "no redraw").
  int RefreshCount() const { return m_RefreshCount; }

  // ---- regions of interest (slots of the document's type; null when empty)
  // 0 on success, -1 when all slots are used, 1401 when the library refused
  // the region. `parent` is the image or another region of this document.
  int AddRoi(const std::string& parentName, YGenericROI* parent, int orgX, int orgY, int width, int height,
             const std::string& roiName, YGenericROI** result);
  void RemoveRoi(YGenericROI* roi);
  YROIBW8* RoiBW8(int slot) const { return m_RoisBW8[slot].get(); }
  YROIC24* RoiC24(int slot) const { return m_RoisC24[slot].get(); }
  YGenericROI* Roi(int slot) const;
  int RoiCount() const;

  // ---- commands
  void OnImageInformation();
  void OnNewRoi();
  void OnResize();
  void OnCopy();
  void OnPaste();
  void OnPasteAsNewImage();
  bool CanPaste() const;  // the update handler of both paste commands
  // Paste As New Image wherever it is offered (an image window, a script
  // pane, the main frame): the clipboard's 8- or 24-bit bitmap becomes a new
  // image document named with the New Image dialog. `owner` opens the clipboard.
  static void PasteAsNewImage(YAccApp& app, const void* owner);
  static bool ClipboardHasBitmap();
  // Asks the name of a pasted new image (`spec` holds its type and size):
  // sets spec.name, false when cancelled. Until the New Image dialog
  // replaces it, the default takes the next free default name.
  static std::function<bool(YAccApp&, NewDocumentSpec&)>& PasteAsNewPrompt();
  YAccImageInfoDlg& InfoDialog() { return *m_InfoDlg; }

  // ---- display modes (each setter's rules in the .cpp; getters Get...)
  // Turns every overlay off but the region display, the don't-care areas,
  // the finder's display, the calibration dots and the 3D view; ends the
  // picker's preview and the grey and colour previews as asked.
  void ClearDisplayModes(bool resetPick, bool endGreyPreview, bool endColourPreview);
  void SetObjectsDisplay(int on);
  void SetProjectionDisplay(int on);
  void SetMatchDisplay(int on);
  void SetFindDisplay(int on);
  void SetMatchDontCareDisplay(int on);
  void SetFindDontCareDisplay(int on);
  void SetContourDisplay(int on) { m_F.contourPath = on; }
  void ShowContour();
  void SetContourMode(int on);
  void SetMeasureDisplay(int on);
  void SetProfileDisplay(int on);
  void SetRoiEditMode(int on);
  void SetRoiDisplay(int on);
  void SetOcrCharsDisplay(int on, int value);
  void SetOcrLearnMode(int on, int index);
  void SetOcrSegmentationDisplay(int on, int index);
  void SetPreviewBW8(int on, YImageBW8* image);
  void SetPreviewC24(int on, YImageC24* image);
  void SetScaleRotatePreview(int on, YGenericROI* image);
  void SetDstCenterDisplay(int on);
  void SetOcvDisplay(int on);
  void SetMatrixCodeDisplay(int on);
  void SetColorThresholdDisplay(int on);
  void SetThresholdDisplay(int on, int aboveStyle, int belowStyle);
  void SetThresholdValues(int aboveStyle, int belowStyle);
  void SetRegisterDisplay(int on);
  void SetRegisterPreview(int on, YGenericROI* image);
  void SetRingWarpDisplay(int on) { m_F.ringWarp = on; }
  void SetBgaWorldDisplay(int on) { m_F.bgaWorld = on; }
  void SetBgaInspectDisplay(int on) { m_F.bgaInspect = on; }
  void SetBgaInspectOption1(int on) { m_F.bgaOption1 = on; }
  void SetBgaInspectOption2(int on) { m_F.bgaOption2 = on; }
  void SetBgaShowBlobs(int on) { m_F.bgaBlobs = on; }
  void SetBgaCalibDotsDisplay(int on) { m_F.bgaCalibDots = on; }
  void SetNewRoiPending(int on) { m_F.newRoi = on; }
  void Set3DViewOpen(int on) { m_F.view3D = on; }
  // The 3D view the image menu opens ("&3D Rendering", "3D &Histogram"):
  // kept by the document and destroyed before its other views.
  void Open3DWindow();
  void Close3DWindow();
  YAccImgRender3DView* ThreeDView() const { return m_3DView.get(); }

  int GetObjectsDisplay() const { return m_F.objects; }
  int GetProjectionDisplay() const { return m_F.projection; }
  int GetMatchDisplay() const { return m_F.match; }
  int GetFindDisplay() const { return m_F.find; }
  int GetMatchDontCareDisplay() const { return m_F.matchDontCare; }
  int GetFindDontCareDisplay() const { return m_F.findDontCare; }
  int GetContourDisplay() const { return m_F.contourPath; }
  int GetContourMode() const { return m_F.contourMode; }
  int GetPointMeasureDisplay() const { return m_F.pointMeasure; }
  int GetLineMeasureDisplay() const { return m_F.lineMeasure; }
  int GetCircleMeasureDisplay() const { return m_F.circleMeasure; }
  int GetMeasureInteraction(MeasureKind kind) const { return m_F.measureInteract[KindIndex(kind)]; }
  int GetProfileDisplay() const { return m_F.profile; }
  int GetProfileEditDisplay() const { return m_F.profileEdit; }
  int GetRoiEditMode() const { return m_F.roiEdit; }
  int GetRoiHighlight() const { return m_F.roiHighlight; }
  int GetRoiDisplay() const { return m_F.roiDisplay; }
  int GetNewRoiPending() const { return m_F.newRoi; }
  int GetOcrCharsDisplay() const { return m_F.ocrChars; }
  int GetOcrLearnMode() const { return m_F.ocrLearn; }
  int GetOcrSegmentationDisplay() const { return m_F.ocrSegmentation; }
  int GetOcrToolIndex() const { return m_F.ocrToolIndex; }
  int GetPreviewBW8() const { return m_F.greyPreview; }
  int GetPreviewC24() const { return m_F.colourPreview; }
  YImageBW8* GetPreviewImageBW8() const { return m_PreviewBW8; }
  YImageC24* GetPreviewImageC24() const { return m_PreviewC24; }
  int GetScaleRotatePreview() const { return m_F.scaleRotate; }
  int GetDstCenterDisplay() const { return m_F.dstCenterDisplay; }
  int GetOcvDisplay() const { return m_F.ocv; }
  int GetMatrixCodeDisplay() const { return m_F.matrixCode; }
  int GetColorThresholdDisplay() const { return m_F.colourThreshold; }
  int GetThresholdDisplay() const { return m_F.threshold; }
  int GetAboveThresholdStyle() const { return m_AboveStyle; }
  int GetBelowThresholdStyle() const { return m_BelowStyle; }
  int GetRegisterDisplay() const { return m_F.registerDisplay; }
  int GetRegisterPreview() const { return m_F.registerPreview; }
  int GetRingWarpDisplay() const { return m_F.ringWarp; }
  int GetBgaWorldDisplay() const { return m_F.bgaWorld; }
  int GetBgaInspectDisplay() const { return m_F.bgaInspect; }
  int GetBgaInspectOption1() const { return m_F.bgaOption1; }
  int GetBgaInspectOption2() const { return m_F.bgaOption2; }
  int GetBgaShowBlobs() const { return m_F.bgaBlobs; }
  int GetBgaCalibDotsDisplay() const { return m_F.bgaCalibDots; }
  int Get3DViewOpen() const { return m_F.view3D; }

  // The nine blob drawing options (no redraw).
  enum BlobOption { kDrawObjects, kDrawEllipse, kDrawFeretBox, kDrawCentroid, kDrawLimitRect, kDrawLimit45Rect,
                    kDrawLimit22Rect, kDrawLimit68Rect, kDrawGravityCenter, kBlobOptionCount };
  void SetBlobOption(BlobOption option, int on) { m_BlobOptions[option] = on; }
  int GetBlobOption(BlobOption option) const { return m_BlobOptions[option]; }
  void SetDrawObjects(int on) { SetBlobOption(kDrawObjects, on); }
  void SetDrawEllipse(int on) { SetBlobOption(kDrawEllipse, on); }
  void SetDrawFeretBox(int on) { SetBlobOption(kDrawFeretBox, on); }
  void SetDrawCentroid(int on) { SetBlobOption(kDrawCentroid, on); }
  void SetDrawLimitRect(int on) { SetBlobOption(kDrawLimitRect, on); }
  void SetDrawLimit45Rect(int on) { SetBlobOption(kDrawLimit45Rect, on); }
  void SetDrawLimit22Rect(int on) { SetBlobOption(kDrawLimit22Rect, on); }
  void SetDrawLimit68Rect(int on) { SetBlobOption(kDrawLimit68Rect, on); }
  void SetDrawGravityCenter(int on) { SetBlobOption(kDrawGravityCenter, on); }

  // Measurement tools attached to the image: index 0..99 of the shell's
  // point, line and circle tool arrays (kind 0, 1, 2). The tool windows keep
  // their measure objects; the document keeps which are attached and the
  // drag in progress (drag kind 6 point, 7 line, 8 circle; index -1: none).
  static constexpr int kMaxMeasures = 100;
  void AttachPointMeasure(int index) { AttachMeasure(MeasureKind::Point, index); }
  void AttachLineMeasure(int index) { AttachMeasure(MeasureKind::Line, index); }
  void AttachCircleMeasure(int index) { AttachMeasure(MeasureKind::Circle, index); }
  void DetachPointMeasure(int index) { DetachMeasure(MeasureKind::Point, index); }
  void DetachLineMeasure(int index) { DetachMeasure(MeasureKind::Line, index); }
  void DetachCircleMeasure(int index) { DetachMeasure(MeasureKind::Circle, index); }
  void UpdatePointMeasure(int index) { UpdateMeasure(MeasureKind::Point, index); }
  void UpdateLineMeasure(int index) { UpdateMeasure(MeasureKind::Line, index); }
  void UpdateCircleMeasure(int index) { UpdateMeasure(MeasureKind::Circle, index); }
  bool IsMeasureAttached(MeasureKind kind, int index) const;
  struct MeasureDrag {
    int inProgress = 0;
    int kind = 0;
    std::int16_t point = -1, line = -1, circle = -1;
  };
  MeasureDrag& GetMeasureDrag() { return m_MeasureDrag; }

  // A borrowed coded image shown over the image (set by the coded-image
  // document); `codedImageDoc` is opaque here.
  void AttachCodedImage(void* codedImage, void* codedImageDoc);
  void DetachCodedImage();
  void* GetCodedImage() const { return m_CodedImage; }
  void* GetCodedImageDoc() const { return m_CodedImageDoc; }

  // The 236-entry palette: entry i is grey i + 20.
  const std::array<std::uint8_t, 236>& Palette() const { return m_Palette; }

 private:
  struct Flags {
    int objects = 0, projection = 0, match = 0, find = 0, matchDontCare = 0, findDontCare = 0;
    int contourPath = 0, contourMode = 0;
    int pointMeasure = 0, lineMeasure = 0, circleMeasure = 0;
    int measureInteract[kMeasureKindCount] = {1, 1, 1};
    int profile = 0, profileEdit = 0;
    int roiEdit = 0, roiHighlight = 0, roiDisplay = 0, newRoi = 0;
    int ocrChars = 0, ocrLearn = 0, ocrSegmentation = 0, ocrToolIndex = -1;
    int greyPreview = 0, colourPreview = 0;
    int scaleRotate = 0;
    int dstCenterDisplay = 0, ocv = 0, matrixCode = 0, colourThreshold = 0, threshold = 0;
    int registerDisplay = 0, registerPreview = 0, ringWarp = 0;
    int bgaWorld = 0, bgaInspect = 0, bgaOption1 = 0, bgaOption2 = 0, bgaBlobs = 0, bgaCalibDots = 0;
    int view3D = 0;
  };

  void AttachMeasure(MeasureKind kind, int index);
  void DetachMeasure(MeasureKind kind, int index);
  void UpdateMeasure(MeasureKind kind, int index);

  template <class Img>
  int LoadInto(Img& image, const std::string& path, int* format);
  void RecordDeclaration(bool withSize);
  void RecordLoad(const std::string& path);
  // Writes the image through a temporary file renamed over `path`; false
  // (with the message shown) on failure.
  bool WriteImage(const std::string& path, int format);
  void RecordSetSize(int width, int height);
  // Image > Resize in both scripts: the scaling and the new size.
  void RecordResize(bool shrink, float sx, float sy, int width, int height);
  bool ResizeImage(int width, int height);  // resizes image and work image; records
  // The image's current title becomes the title from file; the image is
  // titled with the document's name.
  void TakeFileTitle();
  void TellPreviewEnded(bool grey);
  // The preview flag and image of the document's own type.
  void SetPreviewOfType(int on, YGenericROI* image);
  void Redraw() { RefreshViews(); }

  std::unique_ptr<YImageBW8> m_ImageBW8, m_WorkBW8;
  std::unique_ptr<YImageC24> m_ImageC24, m_WorkC24;
  YImageBW8* m_PreviewBW8 = nullptr;
  YImageC24* m_PreviewC24 = nullptr;
  void* m_CodedImage = nullptr;
  void* m_CodedImageDoc = nullptr;
  std::int16_t m_FileFormat = Y_FILE_FORMAT_GRAY_LEVEL_TIFF;
  std::string m_Name, m_Path, m_FileName, m_TitleFromFile;
  bool m_HasFileTitle = false;
  std::vector<std::string> m_FileList;
  int m_FileIndex = 0;
  int m_AboveStyle = 0, m_BelowStyle = 3;
  std::array<int, kBlobOptionCount> m_BlobOptions{};
  std::array<std::unique_ptr<YROIBW8>, kMaxRois> m_RoisBW8;
  std::array<std::unique_ptr<YROIC24>, kMaxRois> m_RoisC24;
  std::array<std::uint8_t, 236> m_Palette{};
  std::unique_ptr<YAccImageInfoDlg> m_InfoDlg;
  std::unique_ptr<YAccImgRender3DView> m_3DView;
  int m_ImageType = kGrey;
  int m_ShowFullPath = 0;
  Flags m_F;
  std::vector<YAccImgView*> m_Views;
  std::vector<std::pair<int, std::function<void()>>> m_RefreshListeners;
  int m_NextListenerId = 1;
  int m_RefreshCount = 0;
  std::array<std::array<bool, kMaxMeasures>, kMeasureKindCount> m_Measures{};
  MeasureDrag m_MeasureDrag;
};

// The image template: a new document from `spec`, cleared and declared,
// with one view; it becomes the current image document.
YAccImgDoc& NewImageDocument(YAccApp& app, const NewDocumentSpec& spec);
// The same, loading `path` instead; null (nothing created) when the file
// cannot be loaded.
YAccImgDoc* OpenImageDocument(YAccApp& app, const std::string& path, const NewDocumentSpec& spec);
// Opens the files as one document (the shell's Load of several files): the
// first file that loads opens it, the list stays behind Load Next. Null when
// none loads.
YAccImgDoc* OpenImageFiles(YAccApp& app, const std::vector<std::string>& files, const NewDocumentSpec& spec);
// Brings the frame of the document's first view to the front.
void ActivateDocFrame(YAccImgDoc& doc);

}  // namespace lumarix::frontend
