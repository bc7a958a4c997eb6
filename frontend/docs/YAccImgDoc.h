// The image document: one grey (YImageBW8) or colour (YImageC24) image with
// its work image, up to 15 regions of interest, the file list behind Load
// Next / Load Previous, and the overlays (ImageOverlays, one per tool)
// through which every dialog and tool window asks the image views to draw.
// It loads and saves its image, exchanges it with the clipboard as a
// device-independent bitmap and records what the user does into both
// scripts.
//
// Creating one: NewImageDocument(app, spec) (a new, cleared image, declared
// in both scripts) or OpenImageDocument(app, path, spec) (the spec's name
// and type, loaded from the file), `spec` giving name, imageType (1 grey,
// 2 colour), width and height. Both hand the document to the
// application (AdoptDocument) and give it one view; the document adds itself
// to app.openDocs.images in its constructor and removes itself in its destructor.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orva.h"
#include "docs/ImageOverlays.h"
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
  const std::string& GetName() const { return m_Name; }  // script variable name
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
  // Each tool's overlay state; the setters and getters below forward to it.
  ImageOverlays& Overlays() { return m_Overlays; }
  const ImageOverlays& Overlays() const { return m_Overlays; }
  // Turns every tool's overlay off (each keeps what outlives that) and
  // leaves the region display and the 3D view alone; ends the picker's
  // preview and the grey and colour previews as asked.
  void ClearDisplayModes(bool resetPick, bool endGreyPreview, bool endColourPreview);
  void SetObjectsDisplay(int on);
  void SetProjectionDisplay(int on);
  void SetMatchDisplay(int on);
  void SetFindDisplay(int on);
  void SetMatchDontCareDisplay(int on);
  void SetFindDontCareDisplay(int on);
  void SetContourDisplay(int on) { m_Overlays.contour.path = on; }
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
  void SetRingWarpDisplay(int on) { m_Overlays.ringWarp.on = on; }
  void SetBgaWorldDisplay(int on) { m_Overlays.bga.world = on; }
  void SetBgaInspectDisplay(int on) { m_Overlays.bga.inspect = on; }
  void SetBgaInspectOption1(int on) { m_Overlays.bga.option1 = on; }
  void SetBgaInspectOption2(int on) { m_Overlays.bga.option2 = on; }
  void SetBgaShowBlobs(int on) { m_Overlays.bga.blobs = on; }
  void SetBgaCalibDotsDisplay(int on) { m_Overlays.bga.calibDots = on; }
  void SetNewRoiPending(int on) { m_Overlays.roiEdit.newRegion = on; }
  void Set3DViewOpen(int on) { m_View3DOpen = on; }
  // The 3D view the image menu opens ("&3D Rendering", "3D &Histogram"):
  // kept by the document and destroyed before its other views.
  void Open3DWindow();
  void Close3DWindow();
  YAccImgRender3DView* ThreeDView() const { return m_3DView.get(); }

  int GetObjectsDisplay() const { return m_Overlays.blobs.objects; }
  int GetProjectionDisplay() const { return m_Overlays.projection.on; }
  int GetMatchDisplay() const { return m_Overlays.match.positions; }
  int GetFindDisplay() const { return m_Overlays.find.instances; }
  int GetMatchDontCareDisplay() const { return m_Overlays.match.dontCare; }
  int GetFindDontCareDisplay() const { return m_Overlays.find.dontCare; }
  int GetContourDisplay() const { return m_Overlays.contour.path; }
  int GetContourMode() const { return m_Overlays.contour.mode; }
  int GetPointMeasureDisplay() const { return m_Overlays.measure.shown[KindIndex(MeasureKind::Point)]; }
  int GetLineMeasureDisplay() const { return m_Overlays.measure.shown[KindIndex(MeasureKind::Line)]; }
  int GetCircleMeasureDisplay() const { return m_Overlays.measure.shown[KindIndex(MeasureKind::Circle)]; }
  int GetMeasureInteraction(MeasureKind kind) const { return m_Overlays.measure.interactive[KindIndex(kind)]; }
  int GetProfileDisplay() const { return m_Overlays.profile.line; }
  int GetProfileEditDisplay() const { return m_Overlays.profile.edit; }
  int GetRoiEditMode() const { return m_Overlays.roiEdit.edit; }
  int GetRoiHighlight() const { return m_Overlays.roiEdit.highlight; }
  int GetRoiDisplay() const { return m_RoiDisplay; }
  int GetNewRoiPending() const { return m_Overlays.roiEdit.newRegion; }
  int GetOcrCharsDisplay() const { return m_Overlays.ocr.chars; }
  int GetOcrLearnMode() const { return m_Overlays.ocr.learn; }
  int GetOcrSegmentationDisplay() const { return m_Overlays.ocr.segmentation; }
  int GetOcrToolIndex() const { return m_Overlays.ocr.toolIndex; }
  int GetPreviewBW8() const { return m_Overlays.preview.grey; }
  int GetPreviewC24() const { return m_Overlays.preview.colour; }
  YImageBW8* GetPreviewImageBW8() const { return m_Overlays.preview.greyImage; }
  YImageC24* GetPreviewImageC24() const { return m_Overlays.preview.colourImage; }
  int GetScaleRotatePreview() const { return m_Overlays.scaleRotate.preview; }
  int GetDstCenterDisplay() const { return m_Overlays.scaleRotate.dstCentre; }
  int GetOcvDisplay() const { return m_Overlays.ocv.on; }
  int GetMatrixCodeDisplay() const { return m_Overlays.matrixCode.on; }
  int GetColorThresholdDisplay() const { return m_Overlays.threshold.colour; }
  int GetThresholdDisplay() const { return m_Overlays.threshold.grey; }
  int GetAboveThresholdStyle() const { return m_Overlays.threshold.aboveStyle; }
  int GetBelowThresholdStyle() const { return m_Overlays.threshold.belowStyle; }
  int GetRegisterDisplay() const { return m_Overlays.registration.pivots; }
  int GetRegisterPreview() const { return m_Overlays.registration.preview; }
  int GetRingWarpDisplay() const { return m_Overlays.ringWarp.on; }
  int GetBgaWorldDisplay() const { return m_Overlays.bga.world; }
  int GetBgaInspectDisplay() const { return m_Overlays.bga.inspect; }
  int GetBgaInspectOption1() const { return m_Overlays.bga.option1; }
  int GetBgaInspectOption2() const { return m_Overlays.bga.option2; }
  int GetBgaShowBlobs() const { return m_Overlays.bga.blobs; }
  int GetBgaCalibDotsDisplay() const { return m_Overlays.bga.calibDots; }
  int Get3DViewOpen() const { return m_View3DOpen; }

  // The nine blob drawing options (no redraw).
  using BlobOption = BlobOverlay::Option;
  using enum BlobOverlay::Option;
  void SetBlobOption(BlobOption option, int on) { m_Overlays.blobs.options[option] = on; }
  int GetBlobOption(BlobOption option) const { return m_Overlays.blobs.options[option]; }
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
  static constexpr int kMaxMeasures = MeasureOverlay::kMaxTools;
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
  using MeasureDrag = MeasureOverlay::Drag;
  MeasureDrag& GetMeasureDrag() { return m_Overlays.measure.drag; }

  // A borrowed coded image shown over the image (set by the coded-image
  // document); `codedImageDoc` is opaque here.
  void AttachCodedImage(void* codedImage, void* codedImageDoc);
  void DetachCodedImage();
  void* GetCodedImage() const { return m_Overlays.blobs.codedImage; }
  void* GetCodedImageDoc() const { return m_Overlays.blobs.codedImageDoc; }

  // The 236-entry palette: entry i is grey i + 20.
  const std::array<std::uint8_t, 236>& Palette() const { return m_Palette; }

 private:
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
  std::int16_t m_FileFormat = Y_FILE_FORMAT_GRAY_LEVEL_TIFF;
  std::string m_Name, m_Path, m_FileName, m_TitleFromFile;
  bool m_HasFileTitle = false;
  std::vector<std::string> m_FileList;
  int m_FileIndex = 0;
  std::array<std::unique_ptr<YROIBW8>, kMaxRois> m_RoisBW8;
  std::array<std::unique_ptr<YROIC24>, kMaxRois> m_RoisC24;
  std::array<std::uint8_t, 236> m_Palette{};
  std::unique_ptr<YAccImageInfoDlg> m_InfoDlg;
  std::unique_ptr<YAccImgRender3DView> m_3DView;
  int m_ImageType = kGrey;
  int m_ShowFullPath = 0;
  ImageOverlays m_Overlays;
  // The document's own displays: its region tree and the 3D view.
  int m_RoiDisplay = 0, m_View3DOpen = 0;
  std::vector<YAccImgView*> m_Views;
  std::vector<std::pair<int, std::function<void()>>> m_RefreshListeners;
  int m_NextListenerId = 1;
  int m_RefreshCount = 0;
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
