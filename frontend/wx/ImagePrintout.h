// Printing an image window: the printout draws the page the view renders for
// the printer's resolution (one image pixel per 1/100 inch), scaled to the
// printer's device context.
#pragma once
#include <wx/print.h>
#include <wx/wx.h>

#include "Gdi.h"
#include "docs/ImageFrame.h"
#include "docs/YAccImgView.h"

namespace lumarix::frontend {

class ImagePrintout : public wxPrintout {
 public:
  explicit ImagePrintout(YAccImgView& view) : wxPrintout("Image"), m_View(view) {}

  bool HasPage(int page) override { return page == 1; }
  void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override { *minPage = *maxPage = *from = *to = 1; }

  bool OnPrintPage(int) override {
    wxDC* dc = GetDC();
    if (!dc) return false;
    int dpiX = 0, dpiY = 0;
    GetPPIPrinter(&dpiX, &dpiY);
    HDC page = RenderPrintedPage(m_View, dpiX > 0 ? dpiX : 300);
    if (!page) return false;
    int w = 0, h = 0, stride = 0, bpp = 0;
    const unsigned char* bits = platform::RasterBits(page, &w, &h, &stride, &bpp);
    wxImage image(w, h);
    unsigned char* rgb = image.GetData();
    for (int y = 0; bits && y < h; ++y) {
      const unsigned char* row = bits + static_cast<std::ptrdiff_t>(y) * stride;
      for (int x = 0; x < w; ++x, rgb += 3) {
        rgb[0] = row[3 * x + 2];
        rgb[1] = row[3 * x + 1];
        rgb[2] = row[3 * x];
      }
    }
    DeleteDC(page);
    // The page was drawn at the printer's resolution: one page pixel per
    // device pixel.
    MapScreenSizeToDevice();
    dc->SetUserScale(1.0, 1.0);
    dc->DrawBitmap(wxBitmap(image), 0, 0);
    return true;
  }

 private:
  YAccImgView& m_View;
};

// Installs the print command's handler: the platform's print dialog, then
// the printout.
inline void InstallImagePrinting(wxWindow* parent) {
  SetImagePrintHandler([parent](YAccImgView& view) {
    wxPrinter printer;
    ImagePrintout printout(view);
    if (!printer.Print(parent, &printout, true) && wxPrinter::GetLastError() == wxPRINTER_ERROR)
      wxMessageBox("The image could not be printed.", "Error while printing Image", wxOK | wxICON_ERROR, parent);
  });
}

}  // namespace lumarix::frontend
