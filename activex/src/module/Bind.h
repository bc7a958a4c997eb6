// Dispatch-map bindings whose declaration (identifier, kind, types and
// parameters) comes from the type-library data: a control's map is a list
// of (name, call) pairs, and a name the data lacks stops the module at once.
#pragma once
#include "Com.h"

namespace lumarix::activex {

class Binder {
 public:
  Binder(com::DispatchMap& map, const char* stem) : map_(map), stem_(stem) {}
  // `name` is the control's own name (the data's mapname where they differ);
  // the library's name, when another, becomes an alias.
  Binder& Fn(const char* name, com::Method call);
  Binder& Prop(const char* name, com::Getter get, com::Setter put = nullptr);

 private:
  com::DispatchMap& map_;
  const char* stem_;
};

}  // namespace lumarix::activex
