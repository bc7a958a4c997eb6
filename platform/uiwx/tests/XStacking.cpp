// The stacking order of the X server's top-level windows, kept apart from
// the tests (Xlib's macros clash with the model's names).
#include <X11/Xlib.h>

#include <cstring>

int StackingPlace(void* display, const char* title) {
  auto* dpy = static_cast<Display*>(display);
  if (dpy == nullptr) return -1;
  XSync(dpy, False);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return -1;
  int place = -1;
  for (unsigned i = 0; i < count; ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, children[i], &name) && name) {
      if (std::strcmp(name, title) == 0) place = static_cast<int>(i);
      XFree(name);
    }
  }
  if (children) XFree(children);
  return place;
}
