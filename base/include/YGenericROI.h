// The abstract base of every image and region of interest, whatever its
// pixel type: placement within the parent, descriptive texts, colour system,
// the links of the image/region tree, and the generic virtual interface
// through which file readers and writers, drawing and the argument checks of
// image operations work on any region without knowing its pixel type.
#pragma once
#include "Gdi.h"
#include "YError.h"
#include "YTypes.h"

// Node of the blob library's object lists; only passed through here.
struct YListItem;
class YMeasurementUnit;
template <class T>
class YROI;

// Where DrawFrame puts the frame relative to the region's border.
enum Y_FRAME_POSITION : std::int32_t {
  Y_FRAME_ON = 0,
  Y_FRAME_INSIDE = 1,
  Y_FRAME_OUTSIDE = 2,
};

class YGenericROI {
 public:
  YGenericROI();
  YGenericROI(const YGenericROI&) = delete;
  YGenericROI& operator=(const YGenericROI&) = delete;

  // The generic virtual interface. The order of these declarations is part of
  // the interface (other libraries' objects are laid out against it): do not
  // reorder, insert or remove entries. YROI<T> appends Attach and Detach.
  virtual ~YGenericROI();
  virtual YGenericROI* GetTopParent() = 0;
  virtual void ResetMask() = 0;
  virtual void SetRectangleMask(int orgX, int orgY, int width, int height) = 0;
  virtual void SetEllipseMask(int orgX, int orgY, int width, int height) = 0;
  virtual void SetBinarizedMask(unsigned int threshold) = 0;
  virtual void SetObjectMask(YListItem* object) = 0;
  virtual void SetColorSystem() = 0;  // the pixel type's default system
  virtual void GetPixelDimensions(float& width, float& height, YMeasurementUnit*& unit) = 0;
  virtual void GetResolution(float& x, float& y, YMeasurementUnit*& unit) = 0;
  virtual void SetPixelDimensions(float width, float height, YMeasurementUnit* unit) = 0;
  virtual void SetResolution(float x, float y, YMeasurementUnit* unit) = 0;
  virtual int IsAnROI() = 0;
  virtual Y_IMAGE_TYPES GetType() = 0;
  virtual int GetBitsPerPixel() = 0;
  virtual int GetPlanesPerPixel() = 0;
  virtual short SameSize(YGenericROI* other);
  virtual int Void() = 0;
  virtual void SetSize(YGenericROI* model) = 0;
  virtual void SetSize(int width, int height) = 0;
  virtual void* GetGenericImagePtr(int x, int y) = 0;
  virtual int GetColPitch() = 0;
  virtual int GetRowPitch() = 0;
  virtual int GetImgPitch() = 0;
  virtual void Serialize(void* stream, int save, unsigned int version) = 0;
  virtual void DrawMask(HDC dc, float zoomX, float zoomY, float panX, float panY) = 0;
  virtual void Draw(HDC dc, float zoomX, float zoomY) = 0;
  virtual unsigned int GetBitIndex(int x, int y) = 0;
  virtual void NotVoid() = 0;
  virtual int GetSkip() = 0;
  virtual short GetBitsPerPixelCode() = 0;
  virtual short GetDataType() = 0;
  virtual short SameDataType(YGenericROI* other);
  virtual short SameSizeDepthType(YGenericROI* other, short depthMask, short typeMask);
  virtual short SameDepth(YGenericROI* other);
  virtual short PermittedDepth(short depthMask);
  virtual short PermittedDataType(short typeMask);

  // Placement and links.
  int GetOrgX() const { return orgX; }
  int GetOrgY() const { return orgY; }
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  YGenericROI* GetParent() const { return parent; }
  YGenericROI* GetNextSiblingROI() const { return nextSibling; }
  YGenericROI* GetFirstSubROI() const { return firstSubROI; }

  // Sum of the origins up to (not including) the root: the region's place in
  // the top image. A detached region answers (0, 0).
  int GetTotalOrgX();
  int GetTotalOrgY();
  // Size of the top image; 0 with 1416 when the region is detached.
  int GetTotalWidth();
  int GetTotalHeight();

  // Depth-first, parent-before-children walk. Start at an image's first
  // sub-region and call GetNextROI(image) until it answers null; with any
  // `end` the walk stops (null) when it would leave the tree or reach `end`.
  // The walk may detach the region it is at, or one of that region's
  // ancestors: the detached subtree is no longer below `end`, so the walk
  // goes on with the region that followed it. Any other change to a region
  // tree (attach, another detach, destruction) after that detach ends the
  // resumed walk (null) rather than follow links that may no longer hold.
  YGenericROI* GetNextROI(YGenericROI* end);

  // Colour system: any value is stored unchecked.
  Y_COLOR_SYSTEM GetColorSystem() const { return colorSystem; }
  void SetColorSystem(Y_COLOR_SYSTEM system) { colorSystem = system; }

  // Descriptive texts: owned copies, null when unset. The getters' pointers
  // stay owned by the region. The setters accept their own current text.
  const char* GetAuthor() const { return author; }
  const char* GetComment() const { return comment; }
  const char* GetDate() const { return date; }
  const char* GetTitle() const { return title; }
  void SetAuthor(const char* text);
  void SetComment(const char* text);
  void SetTitle(const char* text);
  // The empty string stores the current local date and time,
  // "YYYY:MM:DD hh:mm:ss" (the TIFF date-and-time layout).
  void SetDate(const char* text);

  // Address of the region's pixel (x, y), untyped (YROI<T> adds a typed form).
  void* GetImagePtr(int x, int y) { return GetGenericImagePtr(x, y); }

  // Draws the border with the DC's current pen (and handle squares with its
  // current brush). Device coordinate = (image coordinate + pan) x zoom; a
  // zoomY of exactly 0 means zoomX.
  void DrawFrame(HDC dc, Y_FRAME_POSITION position, int handles, float zoomX, float zoomY, float panX, float panY);

 protected:
  char* author = nullptr;
  char* comment = nullptr;
  char* date = nullptr;
  char* title = nullptr;
  int orgX = 0;
  int orgY = 0;
  int width = 0;
  int height = 0;
  Y_COLOR_SYSTEM colorSystem = Y_COLOR_SYSTEM_NONE;
  YGenericROI* parent = nullptr;
  YGenericROI* nextSibling = nullptr;
  YGenericROI* firstSubROI = nullptr;

  // Where the region stood when it was last detached, for a walk that was at
  // it; meaningful only while no region tree has changed since
  // (JustDetached), so these links are never followed once stale.
  YGenericROI* formerParent = nullptr;
  YGenericROI* formerNext = nullptr;
  std::uint64_t detachStamp = 0;
  // Every change to any region tree (link, unlink, destruction) takes a new
  // stamp; NoteDetached records the region's old place under a new one.
  static void NoteTreeChange();
  void NoteDetached(YGenericROI* oldParent, YGenericROI* oldNext);
  bool JustDetached() const;

  template <class T>
  friend class YROI;
};
