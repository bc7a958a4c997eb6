// The convolution kernel: coefficients and settings.
#include "YKernel.h"

#include <algorithm>
#include <new>

#include "YError.h"
#include "core/Frame.h"

namespace {
constexpr Y_ERRORS kNoAllocation = 1303;
constexpr Y_ERRORS kNoKernelArray = 1704;
// A bad row has its own code, while a bad column is reported as kErrParameter.
constexpr Y_ERRORS kRow = 1012;

// Rows from the top of the fourteen predefined kernels.
constexpr float kPredefined[14][9] = {
    {0, 0, 0, -1, 1, -1, 1, 1, 1},   {0, 0, 0, -1, 0, -1, 1, 1, 1},       {1, 1, 1, 1, 1, 1, 1, 1, 1},
    {-1, 0, 1, -2, 0, 2, -1, 0, 1},  {-1, -2, -1, 0, 0, 0, 1, 2, 1},      {-1, 0, 1, -1, 0, 1, -1, 0, 1},
    {-1, -1, -1, 0, 0, 0, 1, 1, 1},  {0, 1, 0, 1, -4, 1, 0, 1, 0},        {1, 1, 1, 1, -8, 1, 1, 1, 1},
    {1, 2, 1, 2, 4, 2, 1, 2, 1},     {1, 1, 1, 1, 0, 1, 1, 1, 1},         {1, 1, 1, 1, 1, 1, 1, 1, 1},
    {0, -1, 0, -1, 5, -1, 0, -1, 0}, {-1, -1, -1, -1, 9, -1, -1, -1, -1},
};
}  // namespace

YKernel::YKernel() { YOk(); }

YKernel::YKernel(short width, short height, float gain, unsigned int offset, short rectifier, unsigned int outside)
    : width_(width), height_(height), gain_(gain), offset_(offset), rectifier_(rectifier), outside_(outside) {
  YOk();
  // Tested before the cast below, which would turn a negative size into a huge count.
  if (width < 0 || height < 0) {
    width_ = height_ = 0;
    lumarix::core::Fail(lumarix::core::kErrParameter, "YKernel::YKernel");
    return;
  }
  if (!Reserve(static_cast<unsigned int>(width) * static_cast<unsigned int>(height))) {
    lumarix::core::Fail(kNoAllocation, "YKernel::YKernel");
    return;
  }
  YOk();
}

YKernel::YKernel(KERNEL_TYPE type) { SetKernel(type); }

YKernel::~YKernel() { delete[] data_; }

// Frees the array and allocates `count` zeroed coefficients when the array is
// missing or smaller; false (array null, size 0) when that fails.
bool YKernel::Reserve(unsigned int count) {
  // An array that is large enough is kept with its old values, neither shrunk nor zeroed.
  if (data_ != nullptr && allocated_ >= count) return true;
  delete[] data_;
  // Cleared before the allocation, so that a failure leaves no freed pointer for the destructor to
  // delete again.
  data_ = nullptr;
  allocated_ = 0;
  // A count of 0 still allocates one float, so data_ is not null although allocated_ is 0.
  float* p = new (std::nothrow) float[count == 0 ? 1 : count]();
  if (p == nullptr) return false;
  data_ = p;
  allocated_ = count;
  return true;
}

short YKernel::SetKernel(KERNEL_TYPE type) {
  YOk();
  width_ = height_ = 3;
  if (!Reserve(9)) return lumarix::core::Fail(kNoAllocation, "YKernel::SetKernel");
  gain_ = 0.0f;
  offset_ = 0;
  rectifier_ = DO_NOT_RECTIFY;
  outside_ = 0;
  const int t = static_cast<int>(type);
  // The size and settings are already reset here, so a type out of range leaves a 3x3 kernel with
  // gain 0 and whatever coefficients the array held.
  if (t < 1 || t > 14) return lumarix::core::Fail(lumarix::core::kErrParameter, "YKernel::SetKernel");
  // Types count from 1 and rows from 0: type 8 takes row 7, the one with -4 in the centre.
  std::copy(kPredefined[t - 1], kPredefined[t - 1] + 9, data_);
  // Types 1 to 3 keep the gain of 0 and DO_NOT_RECTIFY set above.
  if (t >= 4) {
    gain_ = 1.0f;
    rectifier_ = RECTIFY_KEEP_POSITIVE;
  }
  YOk();
  return 0;
}

// Common path of the three square overloads. It copies n * n values and, unlike SetKernel, leaves
// gain, offset, rectifier and outside value alone. If the allocation fails, the size is already n
// but the array is null, which the element accessors test for.
short YKernel::Fill(int n, const float* values, const char* trace) {
  YOk();
  width_ = height_ = static_cast<short>(n);
  if (!Reserve(static_cast<unsigned int>(n * n))) return lumarix::core::Fail(kNoAllocation, trace);
  std::copy(values, values + n * n, data_);
  YOk();
  return 0;
}

// Values run row by row from the top: a3 is column 0 of row 1, index 0 + 1 * 3.
short YKernel::SetKernelData(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8) {
  const float v[9] = {a0, a1, a2, a3, a4, a5, a6, a7, a8};
  return Fill(3, v, "YKernel::SetKernelData 3x3");
}

short YKernel::SetKernelData(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8,
                             float a9, float a10, float a11, float a12, float a13, float a14, float a15, float a16,
                             float a17, float a18, float a19, float a20, float a21, float a22, float a23, float a24) {
  const float v[25] = {a0,  a1,  a2,  a3,  a4,  a5,  a6,  a7,  a8,  a9,  a10, a11, a12,
                       a13, a14, a15, a16, a17, a18, a19, a20, a21, a22, a23, a24};
  return Fill(5, v, "YKernel::SetKernelData 5x5");
}

// The centre is a24, index 3 + 3 * 7.
short YKernel::SetKernelData(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8,
                             float a9, float a10, float a11, float a12, float a13, float a14, float a15, float a16,
                             float a17, float a18, float a19, float a20, float a21, float a22, float a23, float a24,
                             float a25, float a26, float a27, float a28, float a29, float a30, float a31, float a32,
                             float a33, float a34, float a35, float a36, float a37, float a38, float a39, float a40,
                             float a41, float a42, float a43, float a44, float a45, float a46, float a47, float a48) {
  const float v[49] = {a0,  a1,  a2,  a3,  a4,  a5,  a6,  a7,  a8,  a9,  a10, a11, a12, a13, a14, a15, a16,
                       a17, a18, a19, a20, a21, a22, a23, a24, a25, a26, a27, a28, a29, a30, a31, a32, a33,
                       a34, a35, a36, a37, a38, a39, a40, a41, a42, a43, a44, a45, a46, a47, a48};
  return Fill(7, v, "YKernel::SetKernelData 7x7");
}

short YKernel::GetKernelData(int column, int row, float& value) {
  YOk();
  // This test comes first because a failed allocation can leave a nonzero size without an array.
  // On every failure value stays as it was.
  if (data_ == nullptr) return lumarix::core::Fail(kNoKernelArray, "YKernel::GetKernelData");
  if (column < 0 || column >= width_)
    return lumarix::core::Fail(lumarix::core::kErrParameter, "YKernel::GetKernelData");
  if (row < 0 || row >= height_) return lumarix::core::Fail(kRow, "YKernel::GetKernelData");
  // Column 1 of row 2 in a kernel 3 wide is index 7. The index relies on width_ * height_ staying
  // within allocated_ while an array exists, which the size setters maintain.
  value = data_[column + row * width_];
  return 0;
}

short YKernel::SetKernelData(int column, int row, float value) {
  YOk();
  if (data_ == nullptr) return lumarix::core::Fail(kNoKernelArray, "YKernel::SetKernelData");
  if (column < 0 || column >= width_)
    return lumarix::core::Fail(lumarix::core::kErrParameter, "YKernel::SetKernelData");
  if (row < 0 || row >= height_) return lumarix::core::Fail(kRow, "YKernel::SetKernelData");
  data_[column + row * width_] = value;
  return 0;
}

short YKernel::GetSizeX() {
  YOk();
  return width_;
}
short YKernel::GetSizeY() {
  YOk();
  return height_;
}

// Within the allocated count the values stay but are read with the new width: going from 3 columns
// to 2, index 3 changes from column 0 to column 1 of row 1. Beyond that count a new array replaces
// them with zeros.
short YKernel::SetSizeX(short width) {
  YOk();
  if (width < 0) return lumarix::core::Fail(lumarix::core::kErrParameter, "YKernel::SetSizeX");
  const long long need = static_cast<long long>(width) * height_;
  if (need > static_cast<long long>(allocated_)) {
    // On failure the old width stays, but the old array has already been freed.
    if (SetAllocatedSize(static_cast<unsigned int>(need)) != 0) return YTraceError("YKernel::SetSizeX");
  }
  width_ = width;
  YOk();
  return 0;
}

// The index does not depend on the height, so coefficients keep their places unless the array must
// grow: a 3x3 kernel in an array of 9 needs 12 for height 4, and starts again from zeros.
short YKernel::SetSizeY(short height) {
  YOk();
  if (height < 0) return lumarix::core::Fail(lumarix::core::kErrParameter, "YKernel::SetSizeY");
  const long long need = static_cast<long long>(width_) * height;
  if (need > static_cast<long long>(allocated_)) {
    if (SetAllocatedSize(static_cast<unsigned int>(need)) != 0) return YTraceError("YKernel::SetSizeY");
  }
  height_ = height;
  YOk();
  return 0;
}

short YKernel::SetAllocatedSize(unsigned int count) {
  YOk();
  if (!Reserve(count)) return lumarix::core::Fail(kNoAllocation, "YKernel::SetAllocatedSize");
  YOk();
  return 0;
}

// This is the capacity, not width times height: a 3x3 fill after a 7x7 one still reports 49.
unsigned int YKernel::GetAllocatedSize() {
  YOk();
  return allocated_;
}
// The kernel keeps ownership. The pointer goes stale once a later call reallocates, and is null
// while there is no array.
float* YKernel::GetDataPtr() {
  YOk();
  return data_;
}
// SetKernel overwrites gain, offset, rectifier and outside value, so custom settings must be made
// after it.
void YKernel::SetGain(float gain) {
  gain_ = gain;
  YOk();
}
float YKernel::GetGain() {
  YOk();
  return gain_;
}
void YKernel::SetOffset(unsigned int offset) {
  offset_ = offset;
  YOk();
}
unsigned int YKernel::GetOffset() {
  YOk();
  return offset_;
}
void YKernel::SetRectifier(short rectifier) {
  rectifier_ = rectifier;
  YOk();
}
short YKernel::GetRectifier() {
  YOk();
  return rectifier_;
}
void YKernel::SetOutsideValue(unsigned int value) {
  outside_ = value;
  YOk();
}
unsigned int YKernel::GetOutsideValue() {
  YOk();
  return outside_;
}
