// Checks a dispatch map against a type library's description of the same
// interface, both ways: every member of the description is in the map with
// the same name, kind, type, access and parameters, and the map has nothing
// more. Used by the control modules whose libraries come from data files.
#pragma once
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Com.h"

namespace testsupport {

inline const lumarix::com::TypeLibData::Type* TypeNamed(const lumarix::com::TypeLibData& lib, const std::string& name) {
  for (const auto& t : lib.types)
    if (t.name == name) return &t;
  return nullptr;
}

inline void CompareWithMap(const lumarix::com::TypeLibData::Type& type, const lumarix::com::DispatchMap& map) {
  using namespace lumarix::com;
  SCOPED_TRACE(type.name);
  std::set<DISPID> ids;
  for (const auto& t : type.members) {
    ids.insert(t.dispid);
    const MemberDecl* m = map.Find(t.dispid);
    ASSERT_NE(m, nullptr) << "the map lacks " << t.name << " (" << t.dispid << ")";
    EXPECT_EQ(m->name, t.name) << t.dispid;
    EXPECT_EQ(map.FindByName(t.name), m) << t.name;
    EXPECT_EQ(m->isProperty, t.isProperty) << t.name;
    EXPECT_EQ(m->type, t.type) << t.name;
    if (t.isProperty) {
      EXPECT_EQ(static_cast<bool>(m->get), t.get) << t.name;
      EXPECT_EQ(static_cast<bool>(m->put), t.put) << t.name;
    }
    ASSERT_EQ(m->params.size(), t.params.size()) << t.name;
    for (std::size_t k = 0; k < t.params.size(); ++k) {
      EXPECT_EQ(m->params[k].type, t.params[k].type) << t.name << " parameter " << k;
      EXPECT_EQ(m->params[k].name, t.params[k].name) << t.name << " parameter " << k;
    }
  }
  for (const auto& m : map.Members()) EXPECT_TRUE(ids.count(m.dispid)) << "the library lacks " << m.name;
  EXPECT_EQ(map.Members().size(), type.members.size());
}

}  // namespace testsupport
