// Small conversions shared by the adapter's sources.
#pragma once
#include <wx/wx.h>

#include <string>

#include "Gdi.h"

namespace lumarix::ui {
class Menu;
}

namespace lumarix::uiwx {

inline wxColour ToWx(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF FromWx(const wxColour& c) { return RGB(c.Red(), c.Green(), c.Blue()); }
inline wxString W(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
inline std::string U(const wxString& s) { return std::string(s.utf8_str()); }

// Moves a top-level window into the screen it is on, as far as it fits.
void KeepOnScreen(wxWindow* window);

// Virtual-key code of a wx key code (0 when there is none).
int VirtualKeyOf(int wxKey);
unsigned ModsOf(const wxKeyboardState& k);

// A model menu as a wx menu (menu bar entries and pop-up menus alike).
wxMenu* BuildMenu(const ui::Menu& m);

}  // namespace lumarix::uiwx
