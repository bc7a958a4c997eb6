#include <wx/dcscreen.h>
#include "ScreenGrab.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "Convert.h"
#include "UiWx.h"

namespace lumarix::uiwx {

bool SaveScreenshot(wxWindow* window, const std::string& path) {
  if (!window || !window->IsShownOnScreen()) return false;
  // The toolkit draws on its own clock: ask for a repaint and wait until it
  // has reached the window (or a part of it) before reading the screen.
  // A window under another cannot be read off the screen: bring its window up.
  if (wxWindow* top = wxGetTopLevelParent(window)) top->Raise();
  std::vector<wxWindow*> all{window};
  for (std::size_t i = 0; i < all.size(); ++i)
    for (wxWindow* child : all[i]->GetChildren()) all.push_back(child);
  bool painted = false;
  struct Seen {
    bool* painted;
    void operator()(wxPaintEvent& e) const {
      *painted = true;
      e.Skip();
    }
    bool operator==(const Seen& o) const { return painted == o.painted; }
  } seen{&painted};
  for (wxWindow* w : all) w->Bind(wxEVT_PAINT, seen);
  window->Refresh();
  PumpUntil([&] { return painted; }, 3000);
  Pump(40);
  for (wxWindow* w : all) w->Unbind(wxEVT_PAINT, seen);
  const wxRect r = window->GetScreenRect();
  if (r.width <= 0 || r.height <= 0) return false;
  wxImage image;
  // Straight from the screen as it is now (a screen device context may hand back an older copy of it).
  std::vector<unsigned char> rgb;
  if (GrabScreen(r.x, r.y, r.width, r.height, &rgb)) {
    image.Create(r.width, r.height, false);
    std::copy(rgb.begin(), rgb.end(), image.GetData());
  }
  if (!image.IsOk()) {
    wxBitmap bmp(r.width, r.height, 24);
    {
      wxMemoryDC mem(bmp);
      wxScreenDC screen;
      if (!mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y)) return false;
    }
    image = bmp.ConvertToImage();
  }
  std::error_code ec;
  const std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  image.SetOption(wxIMAGE_OPTION_PNG_COMPRESSION_LEVEL, 3);  // quick; these are looked at, not kept
  return image.SaveFile(W(path), wxBITMAP_TYPE_PNG);
}

bool CheckScreenshot(const std::string& path, int width, int height, std::string* why) {
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  wxImage img;
  {
    wxLogNull quiet;
    if (!img.LoadFile(W(path), wxBITMAP_TYPE_PNG)) return fail("cannot load " + path);
  }
  if ((width && img.GetWidth() != width) || (height && img.GetHeight() != height))
    return fail("size " + std::to_string(img.GetWidth()) + "x" + std::to_string(img.GetHeight()) + ", expected " +
                std::to_string(width) + "x" + std::to_string(height));
  // Not blank: no one colour covers (nearly) all of it.
  std::map<std::uint32_t, long> counts;
  const unsigned char* p = img.GetData();
  const long n = static_cast<long>(img.GetWidth()) * img.GetHeight();
  for (long i = 0; i < n; ++i, p += 3) ++counts[(p[0] << 16) | (p[1] << 8) | p[2]];
  long most = 0;
  for (const auto& [c, k] : counts) most = std::max(most, k);
  if (counts.size() < 3 || most > n * 98 / 100)
    return fail("blank: " + std::to_string(counts.size()) + " colours, the commonest covers " +
                std::to_string(100 * most / std::max(n, 1L)) + "%");
  return true;
}

std::string ArtifactsDir() {
  if (const char* env = std::getenv("LUMARIX_ARTIFACTS")) return env;
  return "build-test/artifacts";
}

}  // namespace lumarix::uiwx
