// Nearest-centre colour classification: the distance is the squared
// Euclidean distance on the three bytes; on equal distances the centre with
// the lowest index wins. Statistics are in byte units, component 0 from
// byte 2.
#pragma once
#include "ClrVectors.h"
#include "YPlotVectors.h"
#include "YROI.h"

// dst pixel = the nearest centre colour.
void ClrAssignNearestClassCenter(YROIC24* src, YROIC24* dst, YC24Vector* centers);
// dst pixel = (nearest centre index + 1) modulo 256.
void ClrAssignNearestClass(YROIC24* src, YROIBW8* dst, YC24Vector* centers);
// One k-means step: every centre with pixels moves to their mean (truncated).
void ClrImproveClassCenters(YROIC24* src, YC24Vector* centers);
// Mean colour per class ((0, 0, 0) for a class without pixels).
void ClrClassAverages(YROIC24* src, YC24Vector* centers, YColorVector* averages);
// Mean and population variance per class.
void ClrClassVariances(YROIC24* src, YC24Vector* centers, YColorVector* averages, YColorVector* variances);
