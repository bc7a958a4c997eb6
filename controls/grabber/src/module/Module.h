// What the classes of the module share: the module tag, error reports
// with a class's text, and the creation of the call-back object.
#pragma once
#include <string>

#include "Com.h"
#include "YQuentaACL.h"

namespace lumarix::grabber {

extern const int kGrabberModuleTag;

// Reports a failure of a member: the call returns DISP_E_EXCEPTION with the
// text as its description.
[[noreturn]] void ReportError(const std::string& text);

// A failed call's exception names `progId` as its source when the failure
// is the class's own (a text of its own); failures passed through from COM
// calls carry no text and no source.
void SetErrorSource(com::HRESULT hr, com::EXCEPINFO* excep, const char* progId);

// The type information of one of the module's interfaces, through the
// registered type library (as a host sees it).
com::HRESULT LoadModuleTypeInfo(const com::IID& iid, com::ITypeInfo** out);

// printf-style formatting into a string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The toolbox pictures (24-bit, top-down) of the two controls.
enum DesignBitmap { kCameraBitmap = 201, kConfigBitmap = 202 };
void DrawDesignBitmap(DesignBitmap which, HDC dc, const RECT& bounds);
void DesignExtent(DesignBitmap which, int* cx, int* cy);

}  // namespace lumarix::grabber
