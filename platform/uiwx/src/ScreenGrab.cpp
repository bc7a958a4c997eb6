/*
 * Copies a rectangle of the X11 root window into packed RGB bytes, over a display connection
 * opened and closed within the call; a build without X11 returns false, so callers need another
 * way.
 */
#include "ScreenGrab.h"

#include <algorithm>

#if LUMARIX_UIWX_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace lumarix::uiwx {

bool GrabScreen(int x, int y, int width, int height, std::vector<unsigned char>* rgb) {
#if LUMARIX_UIWX_X11
  if (width <= 0 || height <= 0) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  bool ok = false;
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // XGetImage fails for a rectangle reaching outside the root window, so only the visible part is
  // read: x = -10 and width 100 read screen columns 0 to 89.
  const int x1 = std::min(x + width, sw), y1 = std::min(y + height, sh);
  if (x1 > x0 && y1 > y0) {
    if (XImage* xi = XGetImage(d, DefaultRootWindow(d), x0, y0, static_cast<unsigned>(x1 - x0),
                               static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap)) {
      rgb->assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
      // Masks of a true-colour visual: the shift of each is where its lowest bit is.
      auto shift = [](unsigned long m) {
        // A mask of 0xff0000 gives 16; an empty mask gives 0, as the test of m ends the loop.
        int s = 0;
        while (m && !(m & 1)) m >>= 1, ++s;
        return s;
      };
      const int rs = shift(xi->red_mask), gs = shift(xi->green_mask), bs = shift(xi->blue_mask);
      for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) {
          const unsigned long p = XGetPixel(xi, xx - x0, yy - y0);
          // Placed by the requested corner, not the clipped one: with x = -10, screen column 0
          // lands in column 10.
          unsigned char* out = &(*rgb)[(static_cast<std::size_t>(yy - y) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(xx - x)) *
                                       3];
          out[0] = static_cast<unsigned char>((p & xi->red_mask) >> rs);
          out[1] = static_cast<unsigned char>((p & xi->green_mask) >> gs);
          out[2] = static_cast<unsigned char>((p & xi->blue_mask) >> bs);
        }
      XDestroyImage(xi);
      ok = true;
    }
  }
  XCloseDisplay(d);
  return ok;
#else
  (void)x, (void)y, (void)width, (void)height, (void)rgb;
  return false;
#endif
}

}  // namespace lumarix::uiwx
