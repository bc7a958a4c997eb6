// A rectangular array of single-precision coefficients with the settings the
// kernel convolution applies around the weighted sum: gain, offset, rectifier
// and the value of neighbours outside the image.
//
// Coefficient (x, y) lives at index x + y * width, x from the left column and
// y from the top row. Every operation clears the error code on success; the
// short results are 0 or the failure code. New coefficient arrays start at 0.
#pragma once
#include "YTypes.h"

// The fourteen predefined 3x3 kernels (SetKernel).
enum KERNEL_TYPE {
  KERNEL_HITMISS_1 = 1,  // 0 0 0 / -1 1 -1 / 1 1 1
  KERNEL_HITMISS_2 = 2,  // 0 0 0 / -1 0 -1 / 1 1 1
  KERNEL_ONES = 3,       // all 1
  KERNEL_SOBEL_X = 4,
  KERNEL_SOBEL_Y = 5,
  KERNEL_PREWITT_X = 6,
  KERNEL_PREWITT_Y = 7,
  KERNEL_LAPLACIAN_4 = 8,
  KERNEL_LAPLACIAN_8 = 9,
  KERNEL_LOWPASS_1 = 10,
  KERNEL_LOWPASS_2 = 11,
  KERNEL_LOWPASS_3 = 12,
  KERNEL_HIGHPASS_1 = 13,
  KERNEL_HIGHPASS_2 = 14,
};

// Treatment of negative weighted sums.
enum {
  DO_NOT_RECTIFY = 0,         // signed result, clipped to 0..255
  RECTIFY_KEEP_NEGATIVE = 1,  // -v for v <= 0, else 0
  RECTIFY_KEEP_POSITIVE = 2,  // v for v >= 0, else 0
  RECTIFY_ABSOLUTE = 3,       // |v|
};

class YKernel {
 public:
  YKernel();
  // Width, height, gain, offset, rectifier, outside value; allocates
  // width x height coefficients (1303 on failure; negative sizes: 1011).
  YKernel(short width, short height, float gain, unsigned int offset, short rectifier, unsigned int outside);
  explicit YKernel(KERNEL_TYPE type);
  virtual ~YKernel();
  YKernel(const YKernel&) = delete;
  YKernel& operator=(const YKernel&) = delete;

  // Loads a predefined kernel (types 1..14, else 1011).
  short SetKernel(KERNEL_TYPE type);
  // Whole 3x3, 5x5 or 7x7 arrays in row order, top-left first.
  short SetKernelData(float, float, float, float, float, float, float, float, float);
  short SetKernelData(float, float, float, float, float, float, float, float, float, float, float, float, float, float,
                      float, float, float, float, float, float, float, float, float, float, float);
  short SetKernelData(float, float, float, float, float, float, float, float, float, float, float, float, float, float,
                      float, float, float, float, float, float, float, float, float, float, float, float, float, float,
                      float, float, float, float, float, float, float, float, float, float, float, float, float, float,
                      float, float, float, float, float, float, float);
  // Coefficient (column, row): 1704 without array, 1011 column, 1012 row.
  short GetKernelData(int column, int row, float& value);
  short SetKernelData(int column, int row, float value);

  short GetSizeX();
  short GetSizeY();
  // New sizes; a larger array when width x height exceeds the allocated size
  // (the coefficients are not moved). Negative sizes: 1011.
  short SetSizeX(short width);
  short SetSizeY(short height);
  short SetAllocatedSize(unsigned int count);
  unsigned int GetAllocatedSize();
  float* GetDataPtr();

  void SetGain(float gain);
  float GetGain();
  void SetOffset(unsigned int offset);
  unsigned int GetOffset();
  void SetRectifier(short rectifier);
  short GetRectifier();
  void SetOutsideValue(unsigned int value);
  unsigned int GetOutsideValue();

 private:
  short Fill(int n, const float* values, const char* trace);
  bool Reserve(unsigned int count);

  short width_ = 0;
  short height_ = 0;
  float gain_ = 1.0f;
  unsigned int offset_ = 0;
  short rectifier_ = RECTIFY_KEEP_POSITIVE;
  unsigned int outside_ = 0;
  float* data_ = nullptr;
  unsigned int allocated_ = 0;
};
