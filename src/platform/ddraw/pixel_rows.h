// The pixel work behind Blt and BltFast on 8-bit surfaces: row fills, plain
// copies and colour-keyed copies. Callers (the surface methods) have already
// clipped and validated every rectangle; these never look outside the rows
// and widths they are given. Pitches may differ between source and
// destination and may be larger than the width.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::ddraw {

// Sets width x height pixels to value.
void FillRows(std::uint8_t* dst, std::ptrdiff_t dstPitch, int width, int height, std::uint8_t value);

// Copies width x height pixels. Source and destination may overlap (a copy
// within one surface): the result is as if the source had been read first.
void CopyRows(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src, std::ptrdiff_t srcPitch, int width,
              int height);

// Copies width x height pixels, leaving the destination as it is wherever the
// source pixel equals key. Source and destination must not overlap. Uses the
// fastest variant this build has.
void CopyRowsKeyed(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src, std::ptrdiff_t srcPitch,
                   int width, int height, std::uint8_t key);

// The variants behind CopyRowsKeyed, each with the same contract, so tests can
// hold them against one another: one pixel at a time (the reference), eight
// pixels per step in plain 64-bit integers (for targets without SIMD),
// sixteen per step with SSE2 where the compiler targets it, and 32 with
// AVX2 (only where simd::ProcessorHasAvx2(); CopyRowsKeyed uses it when
// simd::WideVectors()).
void CopyRowsKeyedReference(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src,
                            std::ptrdiff_t srcPitch, int width, int height, std::uint8_t key);
void CopyRowsKeyedPortable(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src, std::ptrdiff_t srcPitch,
                           int width, int height, std::uint8_t key);
#if defined(__SSE2__)
#define QUORVALIN_HAVE_SSE2_BLIT 1
void CopyRowsKeyedSse2(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src, std::ptrdiff_t srcPitch,
                       int width, int height, std::uint8_t key);
void CopyRowsKeyedAvx2(std::uint8_t* dst, std::ptrdiff_t dstPitch, const std::uint8_t* src, std::ptrdiff_t srcPitch,
                       int width, int height, std::uint8_t key);
#endif

}  // namespace platform::ddraw
