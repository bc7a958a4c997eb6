// The automation control module LUMARIX (libLUMARIX.so): its entry points,
// and the windowless-control interface through which a container hosts a
// control (drawing context, size, scroll bars, menus, cursor, mouse and
// keys). Everything else a host reaches through the dispatch layer (Com.h):
// create a class by ProgID ("ORVAX.YBW8ImageCtrl.1") and call it by name or
// dispatch identifier.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Com.h"
#include "ComModule.h"
#include "Gdi.h"


namespace lumarix::activex {

// The identifier family: class n (1..50) uses Family + 4(n-1) + which, with
// which 0 dispatch interface, 1 event interface, 2 control class, 3 page.
enum class Id { Dispatch = 0, Events = 1, Control = 2, Page = 3 };
com::GUID ClassGuid(int classNo, Id which);
com::GUID LibraryGuid();
// Where registration says the module lives (this module's file).
std::string ModulePath();

// A popup menu: entries with command ids, sub-menus, marks and states.
struct MenuItem {
  std::string text;  // empty: a separator
  int id = 0;        // 0 for a sub-menu or separator
  bool checked = false;
  bool enabled = true;
  std::vector<MenuItem> items;  // a sub-menu's entries
};

struct ScrollBarState {
  int min = 0, max = 0, page = 0, pos = 0;
  bool visible = false;
};

// What the container gives a windowless control.
class IControlSite {
 public:
  virtual ~IControlSite() = default;
  // The window's drawing context (a raster DC), or null; given back by ReleaseDC.
  virtual HDC GetDC() = 0;
  virtual void ReleaseDC(HDC dc) = 0;
  virtual void GetClientSize(int* cx, int* cy) = 0;
  virtual void Invalidate() = 0;
  // Repaint now: the container calls the control's Draw with its DC.
  virtual void UpdateNow() = 0;
  virtual void ScrollBarChanged(int bar, const ScrollBarState& state, bool redraw) = 0;
  // Shows a popup menu at a client point; the chosen command id, or 0.
  virtual int TrackPopupMenu(const MenuItem& menu, int x, int y) = 0;
  virtual void SetCursor(int cursorId) = 0;
  // A 32-bit window handle of the container's window for the control.
  virtual std::uint32_t WindowHandle() = 0;
};

enum : int { SB_HORZ = 0, SB_VERT = 1 };
enum : int {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};
enum : unsigned { MK_LBUTTON = 0x1, MK_RBUTTON = 0x2, MK_SHIFT = 0x4, MK_CONTROL = 0x8 };

// Cursor resources of the image controls, and the default arrow.
enum : int { kCursorArrow = 0, kCursorHand = 240, kCursorMagnifier = 242, kCursorGrab = 243, kCursorReducer = 244 };

// The window side of a control, in client pixels. Obtained from a control's
// dispatch pointer by WindowlessOf (null for objects of other modules).
class IWindowlessControl {
 public:
  virtual void SetSite(IControlSite* site) = 0;
  virtual void Draw(HDC dc, const RECT& bounds) = 0;
  virtual void OnSize(int cx, int cy) = 0;
  virtual void OnLButtonDown(unsigned flags, int x, int y) = 0;
  virtual void OnLButtonUp(unsigned flags, int x, int y) = 0;
  virtual void OnMouseMove(unsigned flags, int x, int y) = 0;
  virtual void OnMouseWheel(unsigned flags, int delta, int x, int y) = 0;
  virtual void OnSetCursor(bool inClient) = 0;
  virtual void OnContextMenu(int x, int y) = 0;  // (-1, -1) from the keyboard
  virtual void OnCommand(int id) = 0;
  virtual void OnScroll(int bar, int code, int thumbPos) = 0;
  virtual void OnChar(unsigned ch, bool shift) = 0;
  virtual void OnKeyDown(unsigned key, bool ctrl, bool shift) = 0;
  virtual ScrollBarState ScrollBar(int bar) const = 0;
  virtual bool Modified() const = 0;
  virtual void SetModified(bool modified) = 0;
  // Event sinks (the connection point of the class's event interface).
  virtual std::uint32_t Advise(com::IDispatch* sink) = 0;
  virtual com::HRESULT Unadvise(std::uint32_t cookie) = 0;
  // The extent the control keeps, in HIMETRIC (picture controls).
  virtual void SetExtent(int* cx, int* cy) = 0;

 protected:
  virtual ~IWindowlessControl() = default;
};

IWindowlessControl* WindowlessOf(com::IDispatch* control);

// Host procedures the transform members call back. A host registers one and
// passes the handle it gets (a long) where a member takes a Transformation;
// the module never calls an address a script gives. A handle of another
// kind, or one released, is refused with library error 1011.
//   pixel: one grey value in, the new value in the low byte of the result;
//   quantized colour: components 0, 1, 2 in, three bytes out;
//   colour: components 0, 1, 2 in, three floats out.
using PixelProcedure = std::function<std::int32_t(std::int32_t value)>;
using QuantizedColorProcedure = std::function<void(std::int16_t c0, std::int16_t c1, std::int16_t c2, std::uint8_t* r0,
                                                   std::uint8_t* r1, std::uint8_t* r2)>;
using ColorProcedure = std::function<void(float c0, float c1, float c2, float* r0, float* r1, float* r2)>;
std::uint32_t RegisterHostProcedure(PixelProcedure procedure);
std::uint32_t RegisterHostProcedure(QuantizedColorProcedure procedure);
std::uint32_t RegisterHostProcedure(ColorProcedure procedure);
bool ReleaseHostProcedure(std::uint32_t handle);

}  // namespace lumarix::activex

namespace lumarix::ui {
class Form;
}

namespace lumarix::activex {

// ---------------------------------------------------------------- verbs and property pages
// The verbs a control offers its container (shown in its context menu):
// every class has the standard Properties verb.
constexpr int kVerbProperties = -7;
struct VerbInfo {
  int verb = 0;
  std::string name;
};
std::vector<VerbInfo> ControlVerbs(com::IDispatch* control);
// Runs a verb. Properties shows the control's property pages in a modal
// frame (headless: the UI model's scripted run) and answers S_OK whatever
// the user chose; E_NOTIMPL for a verb the control lacks, E_INVALIDARG for
// an object of another module.
com::HRESULT DoVerb(com::IDispatch* control, int verb);
// The class ids of the control's property pages, in order: the class's own
// page, then the standard font page for classes with a font property.
std::vector<com::CLSID> PropertyPages(com::IDispatch* control);

// The standard font page (created through this module's DllGetClassObject).
extern const com::CLSID CLSID_StockFontPage;
extern const com::IID IID_IPropertyPage;

struct PageInfo {
  std::string title;
  int cx = 0, cy = 0;  // dialog units
};

// A property page object: it edits the objects it is given; its window is
// a form of the UI model, made by CreateForm and owned by the caller (the
// frame's tab), alive while the page applies.
class IPropertyPage : public com::IUnknown {
 public:
  virtual com::HRESULT SetObjects(std::vector<com::IDispatch*> objects) = 0;
  virtual PageInfo GetPageInfo() = 0;
  virtual std::unique_ptr<ui::Form> CreateForm() = 0;
  // The data exchange from the form into the objects.
  virtual com::HRESULT Apply() = 0;
  virtual bool IsPageDirty() = 0;
};

}  // namespace lumarix::activex
