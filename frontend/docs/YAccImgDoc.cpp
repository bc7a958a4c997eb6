/*
 * Holds one grey or colour image with its regions, views and overlays, and records loads, saves,
 * resizes and region changes as lines for a C++ and a Visual Basic script. Files are read through
 * LoadInto and written through WriteImage; both juggle the image's title, which otherwise carries
 * the document's name for the scripts. Recording follows success, so a failed command leaves no
 * line. Overlay setters mostly go through ClearDisplayModes first and redraw last. A document
 * needs its view before OnNewDocument or OnOpenDocument runs, since these size the view frames, as
 * NewImageDocument and OpenImageDocument show.
 */
#include "docs/YAccImgDoc.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "Clipboard.h"
#include "Dib.h"
#include "YImage.h"
#include "docs/ImageDialogs.h"
#include "docs/YAccImgRender3DView.h"
#include "docs/YAccImgView.h"
#include "shell/YAccApp.h"
#include "shell/YAccScriptDoc.h"
#include "shell/YAccScriptDocVB.h"

namespace lumarix::frontend {

namespace {

// Used for both sides when a requested size is not positive, and for the first size of the colour
// work image.
constexpr int kDefaultSide = 512;
constexpr int kFirstFailure = 1000;  // lower codes are warnings

// One file format in three forms: the number kept in m_FileFormat and the names written into the
// two scripts.
struct FormatNames {
  int format;
  const char* cpp;
  const char* vb;
};
// The numbers have gaps (5, 6 and 9), so entries are found by search and not by index. Entry 1
// must stay the gray level TIFF, because FormatOf falls back on it.
constexpr FormatNames kFormats[] = {
    {0, "Y_FILE_FORMAT_BILEVEL_TIFF", "yBilevelTiff"},
    {1, "Y_FILE_FORMAT_GRAY_LEVEL_TIFF", "yGrayLevelTiff"},
    {2, "Y_FILE_FORMAT_COLOR_TIFF", "yColorTiff"},
    {3, "Y_FILE_FORMAT_PACKED_BILEVEL_TIFF", "yPackedBilevelTiff"},
    {4, "Y_FILE_FORMAT_PACKED_GRAY_LEVEL_TIFF", "yPackedGrayLevelTiff"},
    {7, "Y_FILE_FORMAT_BMP", "yGrayLevelBmp"},
    {8, "Y_FILE_FORMAT_COLOR_BMP", "yColorBmp"},
    {10, "Y_FILE_FORMAT_GRAY_LEVEL_JPEG", "yGrayLevelJpeg"},
    {11, "Y_FILE_FORMAT_COLOR_JPEG", "yColorJpeg"},
};

// The reference is valid for any number: an unlisted one such as 5 gives the gray level TIFF
// entry.
const FormatNames& FormatOf(int format) {
  for (const FormatNames& f : kFormats)
    if (f.format == format) return f;
  return kFormats[1];
}

// The recorded format argument: the C++ enumerator and the module's own
// enumerator for Visual Basic (the runner knows only the latter).
Enumerator FormatArg(int format) {
  const FormatNames& f = FormatOf(format);
  return Enumerator{f.cpp, f.vb};
}

// Both separators count, so "a\\b/c.tif" gives "c.tif"; a path ending in a separator gives an
// empty name.
std::string FileNameOf(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

// The library's error code outlasts the call that set it. Clearing it before an operation makes
// the YGetError that follows speak of that operation alone.
void ClearError() { YSetError(0); }

template <class Img>
void ZeroImage(Img* image) {
  if (!image || image->Void()) return;
  // Just the pixels of a row are cleared, and the address is asked for again per row, so nothing
  // is assumed about the distance between rows.
  const std::size_t row = static_cast<std::size_t>(image->GetWidth()) * sizeof(typename Img::PixelType);
  for (int y = 0; y < image->GetHeight(); ++y) std::memset(image->GetImagePtr(0, y), 0, row);
}

template <class Img>
void CopyPixels(Img& src, Img& dst) {
  // Copies the area both images share: from 100 x 50 into 80 x 60 that is 80 x 50, and the last
  // ten rows of the target stay as they were.
  if (src.Void() || dst.Void()) return;
  const int w = std::min(src.GetWidth(), dst.GetWidth());
  const std::size_t row = static_cast<std::size_t>(w) * sizeof(typename Img::PixelType);
  for (int y = 0; y < std::min(src.GetHeight(), dst.GetHeight()); ++y)
    std::memcpy(dst.GetImagePtr(0, y), src.GetImagePtr(0, y), row);
}

// The clipboard bitmap of an image: header, grey colour table for 8 bits,
// rows bottom-up at the 4-byte row length.
template <class Img>
std::vector<std::uint8_t> MakeDib(Img& image, int bits) {
  const int w = image.GetWidth(), h = image.GetHeight();
  // Rows are rounded up to 4 bytes: 5 pixels of 24 bits give (120 + 31) / 32 * 4 = 16 bytes for 15
  // bytes of pixels.
  const std::size_t stride = (static_cast<std::size_t>(w) * bits + 31) / 32 * 4;
  const std::size_t table = bits == 8 ? 1024 : 0;
  // The zero fill matters: header fields not set below, the fourth byte of each colour entry and
  // the row padding must be the same each time, because RecordPastedPixels compares whole blocks.
  std::vector<std::uint8_t> block(40 + table + stride * static_cast<std::size_t>(h), 0);
  // Writes the low byte first, the order a bitmap header uses, whatever the machine's own order
  // is.
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) block[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(w));
  put32(8, static_cast<std::uint32_t>(h));
  // Planes and bit count are 16-bit fields at 12 and 14; their high bytes stay 0 from the fill.
  block[12] = 1;
  block[14] = static_cast<std::uint8_t>(bits);
  for (std::size_t i = 0; i < table / 4; ++i) {
    block[40 + 4 * i] = block[41 + 4 * i] = block[42 + 4 * i] = static_cast<std::uint8_t>(i);
  }
  const std::size_t row = static_cast<std::size_t>(w) * (bits / 8);
  // A positive height means the bottom row is stored first, so with three rows image row 0 goes to
  // slot 2.
  for (int y = 0; y < h; ++y)
    std::memcpy(block.data() + 40 + table + stride * static_cast<std::size_t>(h - 1 - y), image.GetImagePtr(0, y), row);
  return block;
}

template <class Img>
void CopyDibRows(const clipboard::DibView& dib, Img& image) {
  // Copies nothing unless the sizes agree, so the target must be resized beforehand. The depth is
  // not checked here: callers must pair 8 bits with a grey and 24 bits with a colour image.
  if (image.Void() || image.GetWidth() != dib.width || image.GetHeight() != dib.height) return;
  const std::size_t row = static_cast<std::size_t>(dib.width) * (dib.bitCount / 8);
  for (int y = 0; y < dib.height; ++y) std::memcpy(image.GetImagePtr(0, y), dib.Row(y), row);
}

// Pasted pixels in the scripts: when the clipboard holds exactly the pixels
// of an image of the session (copied from it and not changed since), the
// scripts copy that image into the target; other pixels have no script form.
void RecordPastedPixels(YAccApp& app, const std::vector<std::uint8_t>& block, const YAccImgDoc& target) {
  for (YAccImgDoc* doc : app.openDocs.images) {
    // The target itself is passed over, so pasting an image back into itself gives no copy line.
    // Images of the other pixel type cannot match.
    if (doc == &target || doc->IsGrey() != target.IsGrey()) continue;
    const bool same = doc->IsGrey() ? (doc->GetImageBW8() && MakeDib(*doc->GetImageBW8(), 8) == block)
                                    : (doc->GetImageC24() && MakeDib(*doc->GetImageC24(), 24) == block);
    if (!same) continue;
    // The first matching image is taken and the search ends, as further images with the same
    // pixels would give the same result.
    app.Record(RecordedCall<"ImgOper(IMG_COPY, &%s, &%s)", "OrvaMain1.Op12 yImgCopy, %s.Object, %s.Object">(
        Code{doc->GetName()}, Code{target.GetName()}));
    return;
  }
}

// The clipboard's bitmap when it holds a readable 8- or 24-bit one.
bool ReadClipboardDib(const void* owner, std::shared_ptr<const std::vector<std::uint8_t>>& block,
                      clipboard::DibView& dib) {
  if (!clipboard::OpenClipboard(owner)) return false;
  block = clipboard::IsClipboardFormatAvailable(clipboard::CF_DIB) ? clipboard::GetClipboardBlock(clipboard::CF_DIB)
                                                                   : nullptr;
  // The shared block stays with the caller, so the clipboard can be released before the bitmap is
  // parsed.
  clipboard::CloseClipboard();
  if (!block) return false;
  if (!clipboard::ParseDib(*block, &dib)) return false;
  return dib.bitCount == 8 || dib.bitCount == 24;
}

}  // namespace

const char* FileFormatName(int format) { return FormatOf(format).cpp; }

// KeepPlacement decides whether the placement gives a line; when it declines, nothing is recorded.
// The region's title is its name in the scripts and must be set before this is called.
void RecordPlacement(YAccApp& app, YGenericROI& roi) {
  const std::array<int, 4> placement{roi.GetOrgX(), roi.GetOrgY(), roi.GetWidth(), roi.GetHeight()};
  if (!app.KeepPlacement(roi, placement)) return;
  app.Record(RecordedCall<"%s.SetPlacement(%ld, %ld, %ld, %ld)", "%s.SetPlacement %ld, %ld, %ld, %ld">(
      Code{roi.GetTitle() ? roi.GetTitle() : ""}, roi.GetOrgX(), roi.GetOrgY(), roi.GetWidth(), roi.GetHeight()));
}

void YAccImgDoc::RecordChangedPlacements() {
  YAccApp& app = App();
  for (int i = 0; i < kMaxRois; ++i) {
    YGenericROI* roi = Roi(i);
    // A region without a recorded placement is passed over; the first record is made by AddRoi.
    if (roi && app.HasRecordedPlacement(*roi)) RecordPlacement(app, *roi);
  }
}

void YAccImgDoc::OnOptionsChanged() {
  SetShowFullPath(App().options.showImagePath);
  UpdateTitle();
}

// ---------------------------------------------------------------- lifecycle
YAccImgDoc::YAccImgDoc(YAccApp& app, const NewDocumentSpec& pending) : YAccDocument(app, Kind::Image) {
  m_Name = pending.name;
  m_ImageType = pending.imageType == kColour ? kColour : kGrey;
  int w = pending.width, h = pending.height;
  // One bad side replaces both, so 640 x 0 becomes 512 x 512.
  if (w <= 0 || h <= 0) w = h = kDefaultSide;
  // Just the pair of images for the document's pixel type is made. The other two pointers stay
  // null, which the rest of the class relies on when it branches on IsGrey.
  if (m_ImageType == kGrey) {
    m_ImageBW8 = std::make_unique<YImageBW8>(w, h);
    m_WorkBW8 = std::make_unique<YImageBW8>(w, h);
  } else {
    m_ImageC24 = std::make_unique<YImageC24>(w, h);
    m_WorkC24 = std::make_unique<YImageC24>(kDefaultSide, kDefaultSide);
  }
  // Entry 0 holds 20. The values are bytes, so the sum wraps to 0 from index 236 on.
  for (std::size_t i = 0; i < m_Palette.size(); ++i) m_Palette[i] = static_cast<std::uint8_t>(i + 20);
  m_ShowFullPath = app.options.showImagePath;
  m_InfoDlg = std::make_unique<YAccImageInfoDlg>();
  m_InfoDlg->SetImage(GetImage());
  m_Path = m_Name;
  m_FileName = m_Name;
  SetTitle(m_Name);
  app.openDocs.images.push_back(this);
}

YAccImgDoc::~YAccImgDoc() {
  YAccApp& app = App();
  // The document leaves the list before UpdateImageLists runs, so the lists are not rebuilt with
  // an image that is about to go. If it was the current image, the last one left takes its place.
  auto& docs = app.openDocs.images;
  docs.erase(std::remove(docs.begin(), docs.end(), this), docs.end());
  if (app.openDocs.currentImage == this) app.openDocs.currentImage = docs.empty() ? nullptr : docs.back();
  app.UpdateImageLists();
  // The dialog was given the image's address, so it has to go while the image still exists. The
  // views below are deleted from a copy of m_Views, which stays valid when a view is taken out of
  // the original.
  m_InfoDlg.reset();
  m_3DView.reset();
  // Views go first (they hold the Roi Management dialog), then the regions,
  // deepest slots first, then the images.
  for (YAccImgView* v : std::vector<YAccImgView*>(m_Views)) delete v;
  for (int i = kMaxRois - 1; i >= 0; --i) {
    m_RoisBW8[i].reset();
    m_RoisC24[i].reset();
  }
}

// The declaration carries the size, since no load line follows that would give the script's image
// its dimensions. The views must be attached by now, or their frames are not sized.
bool YAccImgDoc::OnNewDocument() {
  m_Path = m_Name;
  m_FileName = m_Name;
  TakeFileTitle();
  UpdateTitle();
  for (YAccImgView* v : m_Views) v->SizeFrameToImage(GetImageWidth(), GetImageHeight());
  ZeroImage(m_ImageBW8.get());
  ZeroImage(m_ImageC24.get());
  RecordDeclaration(true);
  SetModifiedFlag(false);
  return true;
}

bool YAccImgDoc::OnOpenDocument(const std::string& path) {
  int format = m_FileFormat;
  const int code = IsGrey() ? LoadInto(*m_ImageBW8, path, &format) : LoadInto(*m_ImageC24, path, &format);
  // Nothing has been changed or recorded at this point, so the caller can simply drop the
  // document.
  if (code != 0) return false;
  m_FileFormat = static_cast<std::int16_t>(format);
  for (YAccImgView* v : m_Views) v->SizeFrameToImage(GetImageWidth(), GetImageHeight());
  m_Path = path;
  m_FileName = FileNameOf(path);
  TakeFileTitle();
  m_InfoDlg->Refresh();
  UpdateTitle();
  // Declared without a size because the load line comes next; the declaration has to precede it,
  // as that line uses the name.
  RecordDeclaration(false);
  RecordLoad(path);
  SetModifiedFlag(false);
  return true;
}

// Runs after a load, when the image's title is the one from the file. That title is put aside for
// WriteImage, and the image takes the document's name. m_HasFileTitle keeps "no title" apart from
// an empty one.
void YAccImgDoc::TakeFileTitle() {
  const char* title = GetImage()->GetTitle();
  m_HasFileTitle = title != nullptr;
  m_TitleFromFile = title ? title : "";
  GetImage()->SetTitle(m_Name.c_str());
}

template <class Img>
int YAccImgDoc::LoadInto(Img& image, const std::string& path, int* format) {
  ClearError();
  // The image's title becomes the file's (none when the file has none).
  const std::optional<std::string> oldTitle =
      image.GetTitle() ? std::optional<std::string>(image.GetTitle()) : std::nullopt;
  image.SetTitle(nullptr);
  // Only a regular file is read: a pipe or a device (one named on the
  // command line, say) would block the program until something writes to
  // it. It is refused as a file that cannot be opened (1102).
  std::error_code ec;
  const auto kind = std::filesystem::status(path, ec).type();
  // A folder, pipe or device is refused here. A missing file, or one whose status cannot be read,
  // goes on to Load, so that the library sets its own error for it.
  const bool special = kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::not_found &&
                       kind != std::filesystem::file_type::none;
  if (special) YSetError(1102);
  // The library leaves the image as it was when the file cannot be read.
  const IMAGE_FILE_TYPES type = special ? IMAGE_FILE_TYPES{} : image.Load(path.c_str());
  const int code = YGetError();
  // Codes from 1 to 999 pass as success. On a failure the old title is put back, the user is told
  // and the error is cleared, so callers have just the returned code to check.
  if (code >= kFirstFailure) {
    image.SetTitle(oldTitle ? oldTitle->c_str() : nullptr);
    App().GetPrompts().Ask("Error while loading image !", YGetErrorText(), platform::kMbOk | platform::kMbIconError);
    ClearError();
    return code;
  }
  *format = type;
  return 0;
}

// Loads into a document already open. Unlike OnOpenDocument it declares nothing, because the
// image's name is already in the scripts, but it has to redraw and mark the image list as changed.
int YAccImgDoc::LoadFile(const std::string& path) {
  int format = m_FileFormat;
  const int code = IsGrey() ? LoadInto(*m_ImageBW8, path, &format) : LoadInto(*m_ImageC24, path, &format);
  // A failed load keeps the image, its path and title and records nothing.
  if (code != 0) return code;
  m_FileFormat = static_cast<std::int16_t>(format);
  // While the 3D view is open the work images are sized again: the grey one follows the new image,
  // the colour one gets a fixed 444 x 444.
  if (m_View3DOpen) {
    if (m_WorkBW8) m_WorkBW8->SetSize(GetImageWidth(), GetImageHeight());
    if (m_WorkC24) m_WorkC24->SetSize(444, 444);
  }
  for (YAccImgView* v : m_Views) v->SizeFrameToImage(GetImageWidth(), GetImageHeight());
  RefreshViews();
  m_Path = path;
  m_FileName = FileNameOf(path);
  TakeFileTitle();
  m_InfoDlg->Refresh();
  UpdateTitle();
  RecordLoad(path);
  App().MarkImageListChanged();
  SetModifiedFlag(false);
  return 0;
}

void YAccImgDoc::SetFileList(std::vector<std::string> files, int index) {
  m_FileList = std::move(files);
  // The index is forced into the list: with three files 7 becomes 2 and -1 becomes 0. The empty
  // list is handled apart because clamp must not be given an upper bound below the lower one.
  m_FileIndex = m_FileList.empty() ? 0 : std::clamp(index, 0, static_cast<int>(m_FileList.size()) - 1);
}

// Files that fail are skipped. From the first of three files with the second unreadable, the user
// sees the error for the second, the third is loaded and 0 is returned. If the third fails too,
// its code is returned and the index stays on it. At the end of the list the last file is loaded
// again.
int YAccImgDoc::LoadNextFile() {
  if (m_FileList.empty()) return 0;
  for (;;) {
    m_FileIndex = std::min(m_FileIndex + 1, static_cast<int>(m_FileList.size()) - 1);
    const int code = LoadFile(m_FileList[static_cast<std::size_t>(m_FileIndex)]);
    if (code == 0 || GetNextFileName().empty()) return code;
  }
}

int YAccImgDoc::LoadPreviousFile() {
  if (m_FileList.empty()) return 0;
  // One attempt only: a file that fails is not skipped, and the index stays on it. At the first
  // file that file is loaded again.
  m_FileIndex = std::max(m_FileIndex - 1, 0);
  return LoadFile(m_FileList[static_cast<std::size_t>(m_FileIndex)]);
}

// An empty string means there is no further file; LoadNextFile ends its loop on it.
std::string YAccImgDoc::GetNextFileName() const {
  const std::size_t next = static_cast<std::size_t>(m_FileIndex) + 1;
  return next < m_FileList.size() ? m_FileList[next] : std::string();
}

std::string YAccImgDoc::GetPreviousFileName() const {
  if (m_FileIndex <= 0 || static_cast<std::size_t>(m_FileIndex) > m_FileList.size()) return {};
  return m_FileList[static_cast<std::size_t>(m_FileIndex) - 1];
}

void YAccImgDoc::UpdateTitle() {
  m_FileName = FileNameOf(m_Path);
  // A path equal to the name marks an image not yet tied to a file, and its title is the name
  // alone. Otherwise the title reads like "YBW8Image1 (part.tif)", or has the full path in the
  // brackets.
  if (m_Path != m_Name) SetTitle(m_Name + " (" + (m_ShowFullPath ? m_Path : m_FileName) + ")");
  else SetTitle(m_Path);
}

void YAccImgDoc::SetFilePath(const std::string& path) {
  m_Path = path;
  UpdateTitle();
}

// ---------------------------------------------------------------- saving
bool YAccImgDoc::WriteImage(const std::string& path, int format) {
  // The old file stays until the new one is complete.
  const std::string temp = path + ".saving";
  ClearError();
  YGenericROI* image = GetImage();
  // The file gets back the title it was loaded with, or none, and not the document's name. The
  // name returns right after Save, before any exit, because recorded lines depend on it.
  image->SetTitle(m_HasFileTitle ? m_TitleFromFile.c_str() : nullptr);
  if (IsGrey()) m_ImageBW8->Save(temp.c_str(), static_cast<IMAGE_FILE_TYPES>(format));
  else m_ImageC24->Save(temp.c_str(), static_cast<IMAGE_FILE_TYPES>(format));
  image->SetTitle(m_Name.c_str());
  // Warnings below 1000 count as a successful save.
  int code = YGetError() >= kFirstFailure ? YGetError() : 0;
  std::error_code ec;
  if (code == 0) {
    std::filesystem::rename(temp, path, ec);
    // A failed rename sets no library error. The 1 merely marks the failure, and the message below
    // then falls back on its fixed text.
    if (ec) code = 1;
  }
  if (code != 0) {
    // The unfinished file is removed on either kind of failure, while the file at path keeps its
    // old content.
    std::filesystem::remove(temp, ec);
    const std::string text = YGetError() >= kFirstFailure ? YGetErrorText() : "The file could not be written.";
    App().GetPrompts().Ask("Error while saving image !", text, platform::kMbOk | platform::kMbIconError);
    ClearError();
    return false;
  }
  return true;
}

bool YAccImgDoc::OnSaveDocument(const std::string& path) {
  // Nothing is recorded, and the modified flag stays, when the write fails.
  if (!WriteImage(path, m_FileFormat)) return false;
  YAccApp& app = App();
  const std::string file = FileNameOf(path);
  app.Comment(RecordedText<"Save %s image (%s) on disk", "Save %s image (%s) on disk">(Literal{file}, Code{m_Name}));
  app.Record(
      RecordedCall<"%s.Save (\"%s\", %s)", "%s.Save \"%s\", %s">(Code{m_Name}, Literal{path}, FormatArg(m_FileFormat)));
  SetFilePath(path);
  SetModifiedFlag(false);
  return true;
}

void YAccImgDoc::OnFileSave() {
  std::error_code ec;
  const auto status = std::filesystem::status(m_Path, ec);
  // Saving in place needs an existing regular file with owner write permission. A new document's
  // path is just its name, so unless a file of that name exists the user is led to Save As.
  const bool writable = !ec && std::filesystem::is_regular_file(status) &&
                        (status.permissions() & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
  if (!writable) {
    OnFileSaveAs();
    return;
  }
  if (OnSaveDocument(m_Path)) {
    UpdateTitle();
    SetModifiedFlag(false);
  }
}

bool YAccImgDoc::OnFileSaveAs() {
  YAccApp& app = App();
  std::string dir;
  if (!app.GetLastSavePath(dir) || dir.empty()) dir = DefaultImagesFolder();
  std::string proposal = m_FileName.empty() ? std::string("YAccImg") : m_FileName;
  // Drops the last extension: "part.v2.tif" becomes "part.v2". A name that merely begins with a
  // dot, such as ".tif", is kept whole.
  if (const std::size_t dot = proposal.rfind('.'); dot != std::string::npos && dot > 0) proposal.resize(dot);
  ui::FileRequest request;
  request.save = true;
  request.title = "Save As";
  request.initialDir = dir;
  request.fileName = proposal;
  request.overwritePrompt = true;
  // The order of these entries must match kGreyFormats and kColourFormats below, as the answer
  // brings back just the entry's position.
  request.filter = IsGrey() ? "TIFF File - Gray Level (*.tif)|*.tif|TIFF File - Compressed Gray Level (*.tif)|*.tif|"
                              "TIFF File - Black and White (*.tif)|*.tif|TIFF File - Compressed Black and White "
                              "(*.tif)|*.tif|BITMAP Files - Gray Level (*.bmp)|*.bmp|JPEG Files - Gray Level "
                              "(*.jpg)|*.jpg||"
                            : "TIFF File - Color (*.tif)|*.tif|BITMAP Files - Color (*.bmp)|*.bmp|JPEG Files - Color "
                              "(*.jpg)|*.jpg||";
  ui::FileAnswer answer;
  if (!ui::ChooseFile(request, &answer) || !answer.ok || answer.paths.empty()) return false;
  // filterIndex counts from 1: for a grey image 3 picks format 0, the black and white TIFF.
  // Positions outside the list are clamped, so 0 gives the first entry.
  static const int kGreyFormats[] = {1, 4, 0, 3, 7, 10};
  static const int kColourFormats[] = {2, 8, 11};
  const int index = answer.filterIndex;
  int format;
  if (IsGrey()) format = kGreyFormats[std::clamp(index, 1, 6) - 1];
  else format = kColourFormats[std::clamp(index, 1, 3) - 1];
  const std::string path = answer.paths.front();
  if (!WriteImage(path, format)) return false;
  m_FileFormat = static_cast<std::int16_t>(format);
  const std::size_t sep = path.find_last_of("/\\");
  // The folder is kept with its closing separator. A path without a separator leaves the
  // remembered folder alone.
  if (sep != std::string::npos) app.SetLastSavePath(path.substr(0, sep + 1));
  if (!app.Closing()) {
    // Recorded before SetFilePath, because the comment names the file the image had until now
    // together with the new path.
    app.Comment(RecordedText<"Save %s image (%s) on disk as %s", "Save %s image (%s) on disk as %s">(
        Literal{m_FileName}, Code{m_Name}, Literal{path}));
    app.Record(
        RecordedCall<"%s.Save(\"%s\", %s)", "%s.Save \"%s\", %s">(Code{m_Name}, Literal{path}, FormatArg(format)));
  }
  SetFilePath(path);
  SetModifiedFlag(false);
  return true;
}

// True means the document may go. "No" also gives true and drops the changes. CancelClosing is
// needed with each false, so that an application on its way out stays open as well.
bool YAccImgDoc::SaveModified() {
  YAccApp& app = App();
  if (app.DoNotSave() || !IsModified()) return true;
  const int answer = app.GetPrompts().Ask("Deleting YImage", "Save file " + m_FileName + " ?",
                                          platform::kMbYesNoCancel | platform::kMbIconQuestion);
  if (answer == platform::kIdCancel) {
    app.CancelClosing();
    return false;
  }
  // "Yes" closes only once the image is saved: a cancelled or failed Save As
  // keeps the document open.
  if (answer == platform::kIdYes && !OnFileSaveAs()) {
    app.CancelClosing();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- recording
void YAccImgDoc::RecordDeclaration(bool withSize) {
  YAccApp& app = App();
  const bool grey = IsGrey();
  const int w = GetImageWidth(), h = GetImageHeight();
  // A new image is declared with its size in both scripts (a Visual Basic
  // image control is sized by an operation line), so that every later
  // line finds the image the front-end had.
  const Code name{m_Name};
  if (grey && withSize) {
    app.Declare(
        RecordedText<"YImageBW8 %s(%d, %d);  // YImageBW8 class instance", "'%s (YImageBW8) YImageBW8 object instance">(
            name, w, h));
  } else if (grey) {
    app.Declare(
        RecordedText<"YImageBW8 %s;  // YImageBW8 class instance", "'%s (YImageBW8) YImageBW8 object instance">(name));
  } else if (withSize) {
    app.Declare(RecordedText<"YImageC24 %s(%d, %d);  // YImageC24 class instance",
                             "'%s (YImageC24)  YImageC24 object instance">(name, w, h));
  } else {
    app.Declare(
        RecordedText<"YImageC24 %s;  // YImageC24 class instance", "'%s (YImageC24)  YImageC24 object instance">(name));
  }
  // The C++ declaration holds the size; the Visual Basic control is sized by a line of its own.
  if (withSize) app.Record(RecordedCall<"", "%s.SetSize %d, %d">(name, w, h));
}

void YAccImgDoc::RecordLoad(const std::string& path) {
  YAccApp& app = App();
  // The script variable yFileFormat is declared first, because the load line assigns to it.
  app.Declare(CppDecl::ImageFileType);
  app.Comment(RecordedText<"Load %s image into %s", "Load %s image into %s">(Literal{FileNameOf(path)}, Code{m_Name}));
  app.Record(
      RecordedCall<"yFileFormat = %s.Load(\"%s\")", "yFileFormat = %s.Load(\"%s\")">(Code{m_Name}, Literal{path}));
}

void YAccImgDoc::RecordSetSize(int width, int height) {
  App().Record(RecordedCall<"%s.SetSize(%d, %d)", "%s.SetSize %d, %d">(Code{m_Name}, width, height));
}

void YAccImgDoc::RecordResize(bool shrink, float sx, float sy, int width, int height) {
  // The scripts scale the pixels as the command did: into a work image of
  // the new size, then back into the resized image.
  YAccApp& app = App();
  const bool grey = IsGrey();
  app.Declare(grey ? CppDecl::ResizeWorkBW8 : CppDecl::ResizeWorkC24,
              grey ? VbDecl::ResizeWorkBW8 : VbDecl::ResizeWorkC24);
  const Code work{grey ? "YBW8ResizeWork" : "YC24ResizeWork"}, name{m_Name};
  const long long w = width, h = height;
  app.Record(RecordedCall<"%s.SetSize(%d, %d)", "%s.SetSize %d, %d">(work, w, h));
  // Must choose the same operation as ResizeImage, or the script's pixels would differ from the
  // ones on screen. The factors are written with RecordedReal at 3.
  if (shrink) {
    app.Record(RecordedCall<"ImgShrink(&%s,&%s)", "OrvaMain1.Shrink %s.Object, %s.Object">(name, work));
  } else {
    const Code x{RecordedReal(sx, 3)}, y{RecordedReal(sy, 3)};
    app.Record(RecordedCall<"ImgScaleRotate(&%s, 0.0f, 0.0f, 0.0f, 0.0f, %sf, %sf, 0.0f, &%s, 8)",
                            "OrvaMain1.ScaleRotate %s.Object, 0.0, 0.0, 0.0, 0.0, %s, %s, 0.0, %s.Object, 8">(name, x,
                                                                                                              y, work));
  }
  // The image takes its new size after the scaling has read its old pixels and before the work
  // image is copied back.
  RecordSetSize(width, height);
  app.Record(RecordedCall<"ImgOper(IMG_COPY, &%s, &%s)", "OrvaMain1.Op12 yImgCopy, %s.Object, %s.Object">(work, name));
}

// ---------------------------------------------------------------- image
YGenericROI* YAccImgDoc::GetImage() {
  // The casts give both branches one pointer type, which the conditional operator needs.
  return IsGrey() ? static_cast<YGenericROI*>(m_ImageBW8.get()) : static_cast<YGenericROI*>(m_ImageC24.get());
}

int YAccImgDoc::GetImageWidth() const {
  return IsGrey() ? (m_ImageBW8 ? m_ImageBW8->GetWidth() : 0) : (m_ImageC24 ? m_ImageC24->GetWidth() : 0);
}

int YAccImgDoc::GetImageHeight() const {
  return IsGrey() ? (m_ImageBW8 ? m_ImageBW8->GetHeight() : 0) : (m_ImageC24 ? m_ImageC24->GetHeight() : 0);
}

void YAccImgDoc::RefreshViews() {
  YAccApp& app = App();
  // Views and listeners are left alone while the application closes.
  if (app.Closing()) return;
  ++m_RefreshCount;
  for (YAccImgView* v : m_Views) {
    v->Invalidate();
    v->Render();
  }
  // Runs over a copy, so a listener may add or remove listeners while it is called. One removed
  // during the round is still called in that round if its turn had not come.
  for (auto& [id, listener] : std::vector<std::pair<int, std::function<void()>>>(m_RefreshListeners)) listener();
}

void YAccImgDoc::ImageSizeChanged() {
  // Both the scroll range and the frame depend on the image size and are updated before the
  // redraw.
  for (YAccImgView* v : m_Views) {
    v->UpdateScrollSizes();
    v->SizeFrameToImage(GetImageWidth(), GetImageHeight());
  }
  RefreshViews();
  App().MarkImageListChanged();
}

void YAccImgDoc::ClearImage() {
  ZeroImage(m_ImageBW8.get());
  ZeroImage(m_ImageC24.get());
  RefreshViews();
  App().MarkImageListChanged();
  SetModified();
}

void YAccImgDoc::SetModified() {
  SetModifiedFlag(true);
  App().SetWorkspaceModified(1);
}

void YAccImgDoc::AddView(YAccImgView* view) {
  if (std::find(m_Views.begin(), m_Views.end(), view) == m_Views.end()) m_Views.push_back(view);
}

void YAccImgDoc::RemoveView(YAccImgView* view) {
  m_Views.erase(std::remove(m_Views.begin(), m_Views.end(), view), m_Views.end());
}

int YAccImgDoc::AddRefreshListener(std::function<void()> listener) {
  // The listener is stored under the number returned on the next line. Numbers only count up, so
  // removing one listener does not change the ids of the others.
  m_RefreshListeners.emplace_back(m_NextListenerId, std::move(listener));
  return m_NextListenerId++;
}

void YAccImgDoc::RemoveRefreshListener(int id) {
  std::erase_if(m_RefreshListeners, [id](const auto& l) { return l.first == id; });
}

// ---------------------------------------------------------------- regions
YGenericROI* YAccImgDoc::Roi(int slot) const {
  if (slot < 0 || slot >= kMaxRois) return nullptr;
  return IsGrey() ? static_cast<YGenericROI*>(m_RoisBW8[slot].get()) : static_cast<YGenericROI*>(m_RoisC24[slot].get());
}

int YAccImgDoc::RoiCount() const {
  int n = 0;
  for (int i = 0; i < kMaxRois; ++i) n += Roi(i) != nullptr;
  return n;
}

// Returns 0 when the region was made, -1 when every slot is taken and 1401 when the region could
// not be made. On both failures *result, if asked for, becomes null.
int YAccImgDoc::AddRoi(const std::string& parentName, YGenericROI* parent, int orgX, int orgY, int width, int height,
                       const std::string& roiName, YGenericROI** result) {
  YAccApp& app = App();
  const bool grey = IsGrey();
  // The first free slot is used, so a slot emptied by RemoveRoi is filled again and slot order
  // need not be the order of creation.
  int slot = 0;
  while (slot < kMaxRois && Roi(slot)) ++slot;
  if (slot == kMaxRois) {
    app.GetPrompts().Ask("Error !",
                         grey ? "You have reached the maximum number of ROIs!\n Unable to create a new ROI."
                              : "You have reached the maximum number of ROIs!\nUnable to create a new ROI.",
                         platform::kMbOk | platform::kMbIconError);
    if (result) *result = nullptr;
    return -1;
  }
  YGenericROI* made = nullptr;
  if (grey) {
    // A null parent, or one of the other pixel type, leaves the slot empty and ends in the 1401
    // branch below.
    auto* p = dynamic_cast<YROIBW8*>(parent);
    if (p) m_RoisBW8[slot] = std::make_unique<YROIBW8>(p, orgX, orgY, width, height);
    made = m_RoisBW8[slot].get();
  } else {
    auto* p = dynamic_cast<YROIC24*>(parent);
    if (p) m_RoisC24[slot] = std::make_unique<YROIC24>(p, orgX, orgY, width, height);
    made = m_RoisC24[slot].get();
  }
  // A region whose origin and size are all 0 counts as not made; the slot is emptied so that it
  // can be used again.
  if (!made || (made->GetOrgX() == 0 && made->GetOrgY() == 0 && made->GetWidth() == 0 && made->GetHeight() == 0)) {
    app.GetPrompts().Ask("Error while creating new Roi !", YGetErrorText(1401),
                         platform::kMbOk | platform::kMbIconError);
    m_RoisBW8[slot].reset();
    m_RoisC24[slot].reset();
    if (result) *result = nullptr;
    ClearError();
    return 1401;
  }
  // The title must be in place before RecordPlacement, which takes the region's script name from
  // it.
  made->SetTitle(roiName.c_str());
  if (result) *result = made;
  const Code roi{roiName}, image{m_Name}, parentCode{parentName};
  if (grey) {
    app.DeclarationComment(
        RecordedText<"Declare add a Roi (%s) to Image %s (new Roi's parent is %s)",
                     "Declare add a Roi (%s) to Image %s (new Roi's parent is %s)">(roi, image, parentCode));
    app.Declare(RecordedText<"YROIBW8 %s;  // YROIBW8 class instance", "'%s (YROIBW8) YROIBW8 object instance">(roi));
  } else {
    app.DeclarationComment(
        RecordedText<"Declare and add a Roi (%s) to Image %s (new Roi's parent is %s)",
                     "Declare and add a Roi (%s) to Image %s (new Roi's parent is %s)">(roi, image, parentCode));
    app.Declare(RecordedText<"YROIC24 %s;  // YROIC24 class instance", "'%s (YROIC24) YROIC24 object instance">(roi));
  }
  app.Comment(RecordedText<"Add the Roi (%s) to Image %s (new Roi's parent is %s)",
                           "Add the Roi (%s) to Image %s (new Roi's parent is %s)">(roi, image, parentCode));
  // The script attaches the region to its parent first; the placement line follows.
  app.Record(RecordedCall<"%s.Attach(&%s)", "%s.ParentImage = %s.Object">(Code{roiName}, Code{parentName}));
  // The placement the region is made with, recorded now (once).
  app.ForgetPlacement(*made);
  RecordPlacement(app, *made);
  return 0;
}

void YAccImgDoc::RemoveRoi(YGenericROI* roi) {
  for (int i = 0; i < kMaxRois; ++i) {
    if (roi && Roi(i) == roi) {
      // Has to come before the reset, as it needs the region itself. A null region matches no slot
      // and ends in the message below.
      App().ForgetPlacement(*roi);
      m_RoisBW8[i].reset();
      m_RoisC24[i].reset();
      return;
    }
  }
  App().GetPrompts().Ask("Error !", "The requested ROI was not found !\nIt was probably already removed.",
                         platform::kMbOk | platform::kMbIconError);
}

// ---------------------------------------------------------------- commands
void YAccImgDoc::OnImageInformation() {
  // The dialog's window is made on first use and kept; the refresh brings its values up to date
  // each time.
  if (!m_InfoDlg->IsCreated()) m_InfoDlg->Create();
  m_InfoDlg->Refresh();
  m_InfoDlg->ShowWindow(true);
}

void YAccImgDoc::OnNewRoi() {
  YAccImgView* view = FirstView();
  if (!view) return;
  m_Overlays.roiEdit.newRegion = 1;
  YAccRoiManagementDlg& dlg = view->EnsureRoiManagementDlg();
  dlg.FillTree(nullptr);
  dlg.AddRoiToImage();
}

bool YAccImgDoc::ResizeImage(int width, int height) {
  const int w = GetImageWidth(), h = GetImageHeight();
  // Shrinking needs both sides to get smaller: 100 x 100 to 50 x 50 qualifies, to 50 x 100 or 50 x
  // 200 does not and is scaled.
  const bool shrink = width < w && height < h;
  // The factor is new over old, so 100 to 150 gives 1.5. An empty side gives 1 and avoids a
  // division by zero.
  const float sx = w > 0 ? static_cast<float>(width) / static_cast<float>(w) : 1.0f;
  const float sy = h > 0 ? static_cast<float>(height) / static_cast<float>(h) : 1.0f;
  auto resize = [&](auto& image) {
    using Img = std::remove_reference_t<decltype(image)>;
    // The result is built in a separate image while the original still has its old size and
    // pixels. If the temporary comes out empty, the original has not been touched.
    Img temp(width, height);
    if (temp.Void()) return false;
    if (shrink) ImgShrink(&image, &temp);
    else ImgScaleRotate(&image, 0.0f, 0.0f, 0.0f, 0.0f, sx, sy, 0.0f, &temp, 8);
    // The old pixels are given up here; CopyPixels then fills the new size from the temporary
    // image.
    image.SetSize(width, height);
    RecordResize(shrink, sx, sy, width, height);
    CopyPixels(temp, image);
    return true;
  };
  ClearError();
  const bool done = IsGrey() ? resize(*m_ImageBW8) : resize(*m_ImageC24);
  ClearError();
  return done;
}

void YAccImgDoc::OnResize() {
  YAccImageResizeDlg dlg(App(), GetImageWidth(), GetImageHeight());
  if (dlg.DoModal() != ui::kIdOk) return;
  // A zero side would empty the image; such a size is refused.
  if (dlg.NewWidth() <= 0 || dlg.NewHeight() <= 0) return;
  if (!ResizeImage(dlg.NewWidth(), dlg.NewHeight())) return;
  SetModified();
  ImageSizeChanged();
}

void YAccImgDoc::OnCopy() {
  if (!clipboard::OpenClipboard(this)) return;
  clipboard::EmptyClipboard();
  // RecordPastedPixels builds the same block again to recognise an image copied here, so both must
  // go on using MakeDib.
  clipboard::SetClipboardData(clipboard::CF_DIB, IsGrey() ? MakeDib(*m_ImageBW8, 8) : MakeDib(*m_ImageC24, 24));
  clipboard::CloseClipboard();
}

bool YAccImgDoc::CanPaste() const { return ClipboardHasBitmap(); }

bool YAccImgDoc::ClipboardHasBitmap() {
  return clipboard::IsClipboardFormatAvailable(clipboard::CF_DIB) ||
         clipboard::IsClipboardFormatAvailable(clipboard::CF_BITMAP);
}

void YAccImgDoc::OnPaste() {
  std::shared_ptr<const std::vector<std::uint8_t>> block;
  clipboard::DibView dib;
  if (!ReadClipboardDib(this, block, dib)) return;
  // Pixels are not converted between grey and colour: a mismatch is reported and the image stays
  // unchanged.
  if (dib.bitCount == 8 && !IsGrey()) {
    App().GetPrompts().Ask("Copy failure !", "Type mismatch: The clipboard format is BW8, and this image is C24!",
                           platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  if (dib.bitCount == 24 && IsGrey()) {
    App().GetPrompts().Ask("Copy failure !", "Type mismatch: The clipboard format is YC24, and this image is BW8!",
                           platform::kMbOk | platform::kMbIconWarning);
    return;
  }
  // Needed before CopyDibRows, which copies just between equal sizes. The size line is also
  // recorded before any copy line, so the script's target has its size by then.
  GetImage()->SetSize(dib.width, dib.height);
  RecordSetSize(dib.width, dib.height);
  ImageSizeChanged();
  RecordPastedPixels(App(), *block, *this);
  if (IsGrey()) CopyDibRows(dib, *m_ImageBW8);
  else CopyDibRows(dib, *m_ImageC24);
  RefreshViews();
}

void YAccImgDoc::OnPasteAsNewImage() { PasteAsNewImage(App(), this); }

void YAccImgDoc::PasteAsNewImage(YAccApp& app, const void* owner) {
  std::shared_ptr<const std::vector<std::uint8_t>> block;
  clipboard::DibView dib;
  if (!ReadClipboardDib(owner, block, dib)) return;
  NewDocumentSpec spec;
  spec.imageType = dib.bitCount == 8 ? kGrey : kColour;
  spec.width = dib.width;
  spec.height = dib.height;
  // The prompt gets the bitmap's type and size and can fill in the name. Without a prompt, or when
  // it returns false, no document is made.
  if (!PasteAsNewPrompt() || !PasteAsNewPrompt()(app, spec)) return;
  YAccImgDoc& doc = NewImageDocument(app, spec);
  // The new document has already recorded its declaration, so a copy line can refer to its name.
  RecordPastedPixels(app, *block, doc);
  if (doc.IsGrey()) CopyDibRows(dib, *doc.m_ImageBW8);
  else CopyDibRows(dib, *doc.m_ImageC24);
  doc.RefreshViews();
}

std::function<bool(YAccApp&, NewDocumentSpec&)>& YAccImgDoc::PasteAsNewPrompt() {
  // Until the New Image dialog is wired in: the next default name.
  static std::function<bool(YAccApp&, NewDocumentSpec&)> prompt = [](YAccApp& app, NewDocumentSpec& spec) {
    const bool grey = spec.imageType != kColour;
    int& counter = app.names.counters[kCountImages];
    for (;;) {
      // Grey and colour names share one counter, so YBW8Image1 can be followed by YC24Image2. A
      // refused name costs its number: if YBW8Image3 is refused, YBW8Image4 is tried next.
      std::string name = (grey ? "YBW8Image" : "YC24Image") + std::to_string(++counter);
      if (CheckVariableName(name, app.names.used) == NameCheck::Ok) {
        spec.name = name;
        // Enters the name in the list that CheckVariableName is given, so that later names are
        // checked against it.
        app.names.used.push_back(name);
        return true;
      }
    }
  };
  return prompt;
}

// ---------------------------------------------------------------- display modes
void YAccImgDoc::ClearDisplayModes(bool resetPick, bool endGreyPreview, bool endColourPreview) {
  // Copied first, because what was shown before the overlays are turned off decides whether the
  // views are told below. A caller about to start a preview of the same type passes false and
  // informs the views itself. Redrawing is left to the caller.
  const PreviewOverlay before = m_Overlays.preview;
  for (ImageOverlay* overlay : m_Overlays.All()) overlay->TurnOff();
  if (resetPick) App().thresholdPreview.pickerPreviewOn = 0;
  if (before.grey && endGreyPreview) TellPreviewEnded(true);
  if (before.colour && endColourPreview) TellPreviewEnded(false);
}

void YAccImgDoc::TellPreviewEnded(bool grey) {
  for (YAccImgView* v : m_Views) {
    if (grey) v->ShowGreyPreview(0);
    else v->ShowColourPreview(0);
  }
}

// A setter whose overlay, switched on, replaces whatever was shown.
#define LMX_CLEARING_SETTER(Name, field)         \
  void YAccImgDoc::Name(int on) {                \
    if (on) ClearDisplayModes(true, true, true); \
    m_Overlays.field = on;                       \
    Redraw();                                    \
  }
// Switching one of these off leaves the other overlays as they are.
LMX_CLEARING_SETTER(SetObjectsDisplay, blobs.objects)
LMX_CLEARING_SETTER(SetProjectionDisplay, projection.on)
LMX_CLEARING_SETTER(SetMatchDisplay, match.positions)
LMX_CLEARING_SETTER(SetFindDisplay, find.instances)
LMX_CLEARING_SETTER(SetDstCenterDisplay, scaleRotate.dstCentre)
LMX_CLEARING_SETTER(SetRegisterDisplay, registration.pivots)
#undef LMX_CLEARING_SETTER

void YAccImgDoc::SetMatchDontCareDisplay(int on) {
  // Does not clear the other modes, since these areas are shown on top of whatever is on.
  m_Overlays.match.dontCare = on;
  Redraw();
}

void YAccImgDoc::SetFindDontCareDisplay(int on) {
  m_Overlays.find.dontCare = on;
  Redraw();
}

void YAccImgDoc::ShowContour() {
  // Shows the path without entering contour mode, and other overlays stay; SetContourMode sets
  // both.
  m_Overlays.contour.path = 1;
  Redraw();
}

void YAccImgDoc::SetContourMode(int on) {
  if (on) ClearDisplayModes(true, true, true);
  m_Overlays.contour.mode = on;
  m_Overlays.contour.path = on;
  Redraw();
}

void YAccImgDoc::SetMeasureDisplay(int on) {
  if (on) ClearDisplayModes(true, true, true);
  // One switch for every kind of measure; AttachMeasure instead turns on just the kind it is
  // given.
  m_Overlays.measure.shown.fill(on);
  m_Overlays.measure.interactive.fill(on);
  Redraw();
}

void YAccImgDoc::SetProfileDisplay(int on) {
  if (on) ClearDisplayModes(true, true, true);
  m_Overlays.profile.line = m_Overlays.profile.edit = on;
  Redraw();
}

void YAccImgDoc::SetRoiEditMode(int on) {
  if (on) ClearDisplayModes(true, true, true);
  RoiEditOverlay& roi = m_Overlays.roiEdit;
  roi.edit = roi.highlight = roi.newRegion = on;
  Redraw();
}

void YAccImgDoc::SetRoiDisplay(int on) {
  m_RoiDisplay = on;
  Redraw();
}

// value has two meanings: with on set it is the tool index, otherwise the new segmentation flag.
void YAccImgDoc::SetOcrCharsDisplay(int on, int value) {
  if (App().Closing()) return;
  OcrOverlay& ocr = m_Overlays.ocr;
  if (on) {
    // Clearing the modes would lose the segmentation flag, so it is carried across. The false
    // argument leaves the picker preview alone.
    const int segmentation = ocr.segmentation;
    ClearDisplayModes(false, true, true);
    ocr.segmentation = segmentation;
    ocr.toolIndex = value;
  } else {
    ocr.toolIndex = -1;
    ocr.segmentation = value;
  }
  ocr.chars = on;
  Redraw();
}

void YAccImgDoc::SetOcrLearnMode(int on, int index) {
  OcrOverlay& ocr = m_Overlays.ocr;
  if (on) {
    ClearDisplayModes(true, true, true);
    ocr.toolIndex = index;
    // With index -1 there is no tool, so the characters are not switched on.
    if (index != -1) ocr.chars = 1;
  } else {
    ocr.toolIndex = -1;
  }
  ocr.learn = on;
  Redraw();
}

void YAccImgDoc::SetOcrSegmentationDisplay(int on, int index) {
  OcrOverlay& ocr = m_Overlays.ocr;
  if (on) {
    ClearDisplayModes(true, true, true);
    ocr.toolIndex = index;
  } else {
    ocr.toolIndex = -1;
  }
  ocr.segmentation = on;
  Redraw();
}

void YAccImgDoc::SetPreviewBW8(int on, YImageBW8* image) {
  PreviewOverlay& preview = m_Overlays.preview;
  // Asking again for the preview already shown changes nothing, and so does not clear the other
  // overlays.
  if (preview.grey == on && preview.greyImage == image) return;
  // The ocv overlay is the one mode kept beside a grey preview; its flag is saved and set again
  // around the clearing.
  const int ocv = m_Overlays.ocv.on;
  ClearDisplayModes(true, false, true);
  m_Overlays.ocv.on = ocv;
  preview.grey = on;
  preview.greyImage = image;
  // The views are told here, which is why ClearDisplayModes was told not to end the grey preview.
  for (YAccImgView* v : m_Views) v->ShowGreyPreview(on);
  Redraw();
}

void YAccImgDoc::SetPreviewC24(int on, YImageC24* image) {
  PreviewOverlay& preview = m_Overlays.preview;
  if (preview.colour == on && preview.colourImage == image) return;
  // The mirror of the grey case: the colour preview is not ended, as the views get its new state
  // below. Here no other mode is kept.
  ClearDisplayModes(true, true, false);
  preview.colour = on;
  preview.colourImage = image;
  for (YAccImgView* v : m_Views) v->ShowColourPreview(on);
  Redraw();
}

// Sets flag and image for the document's own pixel type; an image of the other type becomes null.
// Clearing the modes before and redrawing after are the caller's part.
void YAccImgDoc::SetPreviewOfType(int on, YGenericROI* image) {
  PreviewOverlay& preview = m_Overlays.preview;
  if (IsGrey()) {
    preview.grey = on;
    preview.greyImage = dynamic_cast<YImageBW8*>(image);
  } else {
    preview.colour = on;
    preview.colourImage = dynamic_cast<YImageC24*>(image);
  }
}

void YAccImgDoc::SetScaleRotatePreview(int on, YGenericROI* image) {
  ClearDisplayModes(true, true, true);
  m_Overlays.scaleRotate.preview = on;
  SetPreviewOfType(on, image);
  Redraw();
}

void YAccImgDoc::SetRegisterPreview(int on, YGenericROI* image) {
  ClearDisplayModes(true, true, true);
  m_Overlays.registration.preview = on;
  SetPreviewOfType(on, image);
  Redraw();
}

void YAccImgDoc::SetOcvDisplay(int on) {
  if (m_Overlays.ocv.on == on) return;
  // Reached when switching off as well, so leaving this mode also clears the other overlays.
  // SetMatrixCodeDisplay works the same way.
  ClearDisplayModes(true, true, true);
  m_Overlays.ocv.on = on;
  Redraw();
}

void YAccImgDoc::SetMatrixCodeDisplay(int on) {
  if (m_Overlays.matrixCode.on == on) return;
  ClearDisplayModes(true, true, true);
  m_Overlays.matrixCode.on = on;
  Redraw();
}

void YAccImgDoc::SetColorThresholdDisplay(int on) {
  ThresholdOverlay& threshold = m_Overlays.threshold;
  if (threshold.colour == on) return;
  // The preview state is put back after the clearing, so a colour threshold can be shown together
  // with it. The new state is also copied to the application.
  const PreviewOverlay preview = m_Overlays.preview;
  ClearDisplayModes(true, true, true);
  m_Overlays.preview = preview;
  threshold.colour = on;
  App().colorThresholdDisplay = on;
  Redraw();
}

void YAccImgDoc::SetThresholdDisplay(int on, int aboveStyle, int belowStyle) {
  if (App().Closing()) return;
  ThresholdOverlay& threshold = m_Overlays.threshold;
  // The styles are taken over even when the display state does not change, but then nothing is
  // redrawn; SetThresholdValues is the call that redraws.
  threshold.aboveStyle = aboveStyle;
  threshold.belowStyle = belowStyle;
  if (threshold.grey == on) return;
  ClearDisplayModes(false, true, true);
  threshold.grey = on;
  App().grayThresholdDisplay = on;
  Redraw();
}

void YAccImgDoc::SetThresholdValues(int aboveStyle, int belowStyle) {
  m_Overlays.threshold.aboveStyle = aboveStyle;
  m_Overlays.threshold.belowStyle = belowStyle;
  Redraw();
}

bool YAccImgDoc::IsMeasureAttached(MeasureKind kind, int index) const {
  return index >= 0 && index < kMaxMeasures &&
         m_Overlays.measure.attached[KindIndex(kind)][static_cast<std::size_t>(index)];
}

void YAccImgDoc::AttachMeasure(MeasureKind kind, int index) {
  if (index < 0 || index >= kMaxMeasures) return;
  MeasureOverlay& measure = m_Overlays.measure;
  measure.attached[KindIndex(kind)][static_cast<std::size_t>(index)] = true;
  // Shows the whole kind, not just this tool. DetachMeasure does not undo it.
  measure.shown[KindIndex(kind)] = 1;
  RefreshViews();
}

void YAccImgDoc::DetachMeasure(MeasureKind kind, int index) {
  if (index < 0 || index >= kMaxMeasures) return;
  MeasureOverlay& measure = m_Overlays.measure;
  measure.attached[KindIndex(kind)][static_cast<std::size_t>(index)] = false;
  // A point tool ends only its own drag; a line or circle tool any measure drag.
  MeasureDrag& drag = measure.drag;
  // Detaching point tool 2 while point 1 is being dragged lets that drag go on; detaching a line
  // tool ends it.
  const bool endDrag = kind == MeasureKind::Point ? drag.inProgress && drag.point == index : true;
  if (endDrag) {
    if (kind == MeasureKind::Point) drag.point = -1;
    if (kind == MeasureKind::Line) drag.line = -1;
    if (kind == MeasureKind::Circle) drag.circle = -1;
    drag.kind = 0;
    drag.inProgress = 0;
  }
  RefreshViews();
}

void YAccImgDoc::UpdateMeasure(MeasureKind kind, int index) {
  // A tool not attached to this image, or an index out of range, causes no redraw.
  if (IsMeasureAttached(kind, index)) RefreshViews();
}

void YAccImgDoc::AttachCodedImage(void* codedImage, void* codedImageDoc) {
  // Does not redraw, so the caller has to follow up; DetachCodedImage refreshes the views itself.
  BlobOverlay& blobs = m_Overlays.blobs;
  blobs.codedImage = codedImage;
  blobs.codedImageDoc = codedImageDoc;
  blobs.objects = 1;
}

void YAccImgDoc::DetachCodedImage() {
  if (App().Closing()) return;
  BlobOverlay& blobs = m_Overlays.blobs;
  blobs.codedImage = nullptr;
  blobs.codedImageDoc = nullptr;
  blobs.objects = 0;
  RefreshViews();
}

// ---------------------------------------------------------------- template
YAccImgDoc& NewImageDocument(YAccApp& app, const NewDocumentSpec& spec) {
  auto owned = std::make_unique<YAccImgDoc>(app, spec);
  // Taken before the move, which leaves owned empty.
  YAccImgDoc& doc = *owned;
  app.AdoptDocument(std::move(owned));
  // The view must exist before OnNewDocument, which sizes the frames of the views attached.
  new YAccImgView(doc);  // owned by the document
  doc.OnNewDocument();
  app.openDocs.currentImage = &doc;
  return doc;
}

YAccImgDoc* OpenImageDocument(YAccApp& app, const std::string& path, const NewDocumentSpec& spec) {
  auto owned = std::make_unique<YAccImgDoc>(app, spec);
  new YAccImgView(*owned);
  // The document is handed to the application after a successful load. On a failure owned still
  // holds it, and returning destroys it together with its view.
  if (!owned->OnOpenDocument(path)) return nullptr;
  YAccImgDoc& doc = static_cast<YAccImgDoc&>(app.AdoptDocument(std::move(owned)));
  app.openDocs.currentImage = &doc;
  return &doc;
}

YAccImgDoc* OpenImageFiles(YAccApp& app, const std::vector<std::string>& files, const NewDocumentSpec& spec) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (YAccImgDoc* doc = OpenImageDocument(app, files[i], spec)) {
      // The whole list is kept, with the failed files in it: if the first of three cannot be
      // opened, the second opens with index 1 and "next" goes on to the third.
      doc->SetFileList(files, static_cast<int>(i));
      return doc;
    }
  }
  return nullptr;
}

void ActivateDocFrame(YAccImgDoc& doc) {
  // A document without a view is not made the current image.
  if (YAccImgView* v = doc.FirstView()) {
    v->OnActivate(true);
    doc.App().openDocs.currentImage = &doc;
  }
}

void YAccImgDoc::Open3DWindow() {
  // An open 3D window is kept, so repeated calls do not make a second one.
  if (!m_3DView) m_3DView = Open3DView(*this);
}

void YAccImgDoc::Close3DWindow() { m_3DView.reset(); }

}  // namespace lumarix::frontend
