// Showing images and regions in a device context at a zoom factor, lending
// an image to drawing code through a memory device context, and the colour
// histogram and relief renders.
#pragma once
#include "Gdi.h"
#include "YBaseImage.h"
#include "YPlotVectors.h"
#include "YROI.h"

// Every form draws at the device context's origin. A zoomY of 0 means zoomX.
// Both zooms exactly 1 copy the pixels; any other zoom stretches them.
// Regions draw their own pixels straight out of their top image.
void YDrawImageInWindow(YImageBW1* image, HDC dc, float zoomX, float zoomY);
void YDrawImageInWindow(YROIBW1* roi, HDC dc, float zoomX, float zoomY);
// Returns 0 or the error code.
short YDrawImageInWindow(YImageBW8* image, HDC dc, float zoomX, float zoomY);
void YDrawImageInWindow(YROIBW8* roi, HDC dc, float zoomX, float zoomY);
// Grey lookup (entry i shown as grey v[i]) or colour lookup (entry i shown as
// colour v[i]); the vector must hold exactly 256 elements (1613).
void YDrawImageInWindow(YImageBW8* image, HDC dc, YBW8Vector* lookup, float zoomX, float zoomY);
void YDrawImageInWindow(YROIBW8* roi, HDC dc, YBW8Vector* lookup, float zoomX, float zoomY);
void YDrawImageInWindow(YImageBW8* image, HDC dc, YC24Vector* lookup, float zoomX, float zoomY);
void YDrawImageInWindow(YROIBW8* roi, HDC dc, YC24Vector* lookup, float zoomX, float zoomY);
// Through an 8-bit copy holding the high byte of each pixel.
void YDrawImageInWindow(YROIBW16* roi, HDC dc, float zoomX, float zoomY);
void YDrawImageInWindow(YROIC15* roi, HDC dc, float zoomX, float zoomY);
void YDrawImageInWindow(YROIC16* roi, HDC dc, float zoomX, float zoomY);
void YDrawImageInWindow(YROIC24* roi, HDC dc, float zoomX, float zoomY);
void YDrawImageInWindow(YROIC24A* roi, HDC dc, float zoomX, float zoomY);

// Marks the cached 256-entry palette of palette displays for rebuilding
// (call it after changing the lookup given to a palette draw).
void YUpdatePalette();

// A memory device context holding a copy of the image (null with 1021 when
// the device context cannot be made). YCloseImageDC copies the drawing back
// into the image and releases the device context; a null dc means the one
// opened last.
HDC YOpenImageDC(YImageBW8* image);
HDC YOpenImageDC(YImageC24* image);
void YCloseImageDC(YImageBW8* image, HDC dc);
void YCloseImageDC(YImageC24* image, HDC dc);

// Colour histogram: the colours of a region as a point cloud in the RGB cube
// seen under the angles alpha and beta (in the current angle unit), with a
// depth buffer, and the cube's twelve edges. The second form places each
// point by the coordinates held in `system` and paints it with `rgb`.
void YRenderColorHistogram(YROIC24* src, YROIC24* dst, float alpha, float beta, float sx, float sy, float sz);
void YRenderColorHistogram(YROIC24* rgb, YROIC24* system, YROIC24* dst, float alpha, float beta, float sx, float sy,
                           float sz);
// Relief: each pixel raised by its grey level and projected back to front;
// splat is 1, 4, 5 or 9 pixels a point. The grey form takes the angles in the
// current angle unit, the colour form in radians.
void YRender3D(YROIBW8* src, YROIBW8* dst, float alpha, float beta, float sx, float sy, float sz, int splat);
void YRender3D(YROIC24* color, YROIBW8* height, YROIC24* dst, float alpha, float beta, float sx, float sy, float sz,
               int splat);
