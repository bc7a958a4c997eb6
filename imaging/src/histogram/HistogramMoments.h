// Operations on histograms that the library uses internally: the running
// sum of a histogram and its raw and centred moments with the statistics
// built on them. Ranges are inclusive bin numbers of a 256-bin histogram.
// Moments fail with 1613 (not 256 bins), 1011 / 1012 (first / last beyond
// the histogram) and 1051 (no pixel in the range), outputs unwritten; the
// named statistics then raise their own trace as well and return 0.
#pragma once
#include "ImgVectors.h"

// cumulated[i] = hist[0] + ... + hist[i].
void ImgCumulateHistogram(YBW8HistogramVector* hist, YBW8HistogramVector* cumulated);

void ImgHistogramMoments(YBW8HistogramVector* hist, float& m1, unsigned first, unsigned last);
void ImgHistogramMoments(YBW8HistogramVector* hist, float& m1, float& m2, unsigned first, unsigned last);
void ImgHistogramMoments(YBW8HistogramVector* hist, float& m1, float& m2, float& m3, unsigned first, unsigned last);
void ImgHistogramMoments(YBW8HistogramVector* hist, float& m1, float& m2, float& m3, float& m4, unsigned first,
                         unsigned last);
void ImgHistogramCenteredMoments(YBW8HistogramVector* hist, float& mean, float& c2, unsigned first, unsigned last);
void ImgHistogramCenteredMoments(YBW8HistogramVector* hist, float& mean, float& c2, float& c3, unsigned first,
                                 unsigned last);
void ImgHistogramCenteredMoments(YBW8HistogramVector* hist, float& mean, float& c2, float& c3, float& c4,
                                 unsigned first, unsigned last);

float ImgHistogramMean(YBW8HistogramVector* hist, unsigned first, unsigned last);
float ImgHistogramVariance(YBW8HistogramVector* hist, float& mean, unsigned first, unsigned last);
float ImgHistogramStandardDeviation(YBW8HistogramVector* hist, float& mean, unsigned first, unsigned last);
float ImgHistogramSkewness(YBW8HistogramVector* hist, float& mean, float& variance, unsigned first, unsigned last);
float ImgHistogramKurtosis(YBW8HistogramVector* hist, float& mean, float& variance, float& skewness, unsigned first,
                           unsigned last);
