// Per-row workers of the pixel-format conversions over raw rows of n pixels.
// The plain workers are the reference; the AVX2 workers convert the body of
// a row and hand the tail to the plain code, with identical results.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/Simd.h"

namespace lumarix::imaging {

using ConvertRowFn = void (*)(const std::uint8_t* s, std::uint8_t* d, std::size_t n);

enum class ConvertKind {
  kBw8ToC24,  // 1 byte -> 3 bytes
  kC24ToBw8,  // 3 bytes -> 1 byte, ((b0 + b1 + b2) * 85) >> 8
  kC24ToC15,  // 3 bytes -> 16-bit word, bit 15 of the destination kept
  kC15ToC24,
  kC24ToC16,
  kC16ToC24,
};

// The worker for a kind at a level (levels without a SIMD body give the plain
// one). `stream` asks for stores past the caches (see
// core::simd::UseStreaming); it changes no result. Streaming needs
// destination rows whose pixels can reach aligned addresses (any 8-bit or
// 24-bit row, 16-bit rows at even addresses); the caller fences once after
// its last row (core::simd::StreamFence).
ConvertRowFn ConvertRow(ConvertKind kind, core::simd::Level level, bool stream = false);

namespace simd_avx2 {
ConvertRowFn ConvertRow(ConvertKind kind, bool stream);
}  // namespace simd_avx2

}  // namespace lumarix::imaging
