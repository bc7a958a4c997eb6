// Linear grey-level correction (gain and offset) and the correction of
// uneven lighting against reference images of a uniform background.
#pragma once
#include "YBaseImage.h"
#include "YROI.h"
#include "YTypes.h"

// dst = clamp(floor(G * src / 32) + O, 0, 255) with G = trunc(gain * 32)
// (steps of 1/32) and O = trunc(offset). The destination may be the source.
// Trace "ImgGainOffset".
void ImgGainOffset(YROIBW8* src, YROIBW8* dst, float gain, float offset);
// Per component k: clamp(trunc(v * gain.c[k] + offset.c[k]), 0, 255), no
// quantisation of the gain.
void ImgGainOffset(YROIC24* src, YROIC24* dst, YColor gain, YColor offset);
// dst = min(255, src * lightLevel / lightRef) (255 where the reference is 0).
// Trace "ImgUniformize (light background)".
void ImgUniformize(YROIBW8* src, YBW8 lightLevel, YROIBW8* lightRef, YROIBW8* dst);
// Maps, per pixel, the dark reference to darkLevel and the light reference
// to lightLevel (255 where they are equal), clamped to 0..255.
// Trace "ImgUniformize (light/dark background)".
void ImgUniformize(YROIBW8* src, YBW8 lightLevel, YROIBW8* lightRef, YBW8 darkLevel, YROIBW8* darkRef, YROIBW8* dst);
