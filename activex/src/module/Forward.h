// A property of a tool control that forwards to its library object: the
// getter and setter each followed by the library-error check, the setter by
// the control's modified flag.
#pragma once
#include <functional>

#include "module/Bind.h"
#include "module/Control.h"

namespace lumarix::activex {

template <class Get, class Set>
void Forward(Binder& b, const char* name, Get get, Set set, std::function<void()> modified) {
  b.Prop(
      name,
      [get](com::Args&) {
        com::Variant v = get();
        CheckLibraryError();
        return v;
      },
      [set, modified](com::Args&, const com::Variant& v) {
        set(v);
        CheckLibraryError();
        modified();
      });
}

// A read-only property forwarding to a getter, then the check.
template <class Get>
void ForwardGet(Binder& b, const char* name, Get get) {
  b.Prop(name, [get](com::Args&) {
    com::Variant v = get();
    CheckLibraryError();
    return v;
  });
}

}  // namespace lumarix::activex
