// Image files: reading TIFF (uncompressed or PackBits), BMP and baseline
// JPEG files into images and regions (the format is recognised by content),
// and writing them, with the three writer settings.
#pragma once
#include "YBaseImage.h"
#include "YROI.h"

// Reads `path` into `dst`. An image is resized to the file; a region must
// already have the file's size. `fileType` receives the IMAGE_FILE_TYPES
// value that describes the file (left untouched when the file cannot be
// opened or recognised). Returns 0 or the failure code, after its trace.
short YLoadImage(YImageBW1* dst, const char* path, short& fileType);
short YLoadImage(YROIBW8* dst, const char* path, short& fileType);
short YLoadImage(YROIBW16* dst, const char* path, short& fileType);
short YLoadImage(YROIC15* dst, const char* path, short& fileType);
short YLoadImage(YROIC16* dst, const char* path, short& fileType);
short YLoadImage(YROIC24* dst, const char* path, short& fileType);

// Writes the pixels of `src` (its width and height, walked through its
// parent's rows) to `path` as the IMAGE_FILE_TYPES `type`; 12 chooses by the
// extension ".bmp", ".tif" or ".jpg" (compared exactly). Returns 0 or the
// failure code, after its trace.
short YSaveImage(YImageBW1* src, const char* path, short type);
short YSaveImage(YROIBW8* src, const char* path, short type);
short YSaveImage(YROIBW16* src, const char* path, short type);
short YSaveImage(YROIC24* src, const char* path, short type);
short YSaveImage(YROIC15* src, const char* path, short type);
short YSaveImage(YROIC16* src, const char* path, short type);

// Writer settings, kept for the life of the process: JPEG quality (50),
// grey threshold of bilevel TIFF files (the low byte; 128) and TIFF strip
// size in bytes (8192; 0 writes one strip).
void YSetJpegQuality(unsigned int quality);
void YSetTiffThreshold(unsigned int threshold);
void YSetTiffStripSize(unsigned int size);
