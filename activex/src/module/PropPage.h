// The property-page classes of the module: each control class's own page
// and the standard font page, created by class id.
#pragma once
#include "Com.h"

namespace lumarix::activex {

// The factory of a page class id (a class's page or the font page), or null.
com::IClassFactory* PageFactoryOf(const com::CLSID& clsid);

}  // namespace lumarix::activex
