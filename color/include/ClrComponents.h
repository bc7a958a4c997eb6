// Moving colour components between a C24 region and grey regions, optionally
// through a colour lookup so that the planes hold another colour system.
// Component k of a pixel is byte 2 - k (component 0 in byte 2).
#pragma once
#include "ClrLookup.h"
#include "YROI.h"

// dst = component `component` of src (or of the lookup's transform of it).
void ClrGetComponent(YROIC24* src, YROIBW8* dst, unsigned component, YColorLookup* lookup = nullptr);
// Component `component` of dst = src; the other two components are kept.
void ClrSetComponent(YROIBW8* src, YROIC24* dst, unsigned component);
// dst0, dst1, dst2 = components 0, 1, 2 of src (or of its transform).
void ClrDecompose(YROIC24* src, YROIBW8* dst0, YROIBW8* dst1, YROIBW8* dst2, YColorLookup* lookup = nullptr);
// dst = (src0, src1, src2) as components 0, 1, 2 (or the lookup's transform);
// dst is labelled with the lookup's output system, or RGB without a lookup.
void ClrCompose(YROIBW8* src0, YROIBW8* src1, YROIBW8* src2, YROIC24* dst, YColorLookup* lookup = nullptr);
