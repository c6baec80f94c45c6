// Which width of vector the pixel kernels use. The build targets every
// x86-64 processor, whose vectors are 128 bits (SSE2); the kernels that
// cost the most per frame also have a 256-bit form (AVX2), compiled for
// that instruction set alone and chosen while the program runs, on a
// processor that has it. Both forms give the same results, byte for byte.
#pragma once

namespace platform::simd {

// The processor runs AVX2 instructions (and the system keeps their state).
bool ProcessorHasAvx2();

// Whether the kernels use their AVX2 form now: where the processor has it,
// unless the environment held QUORVALIN_VECTORS=sse2 when the program
// started, or UseWideVectors(false) was called since.
bool WideVectors();

// Turns the AVX2 forms off (false) or back on where the processor has them
// (true): tests run each kernel both ways, benchmarks compare them. Kernels
// that fit themselves to a size (SharpScaler::Fit) choose when they do.
void UseWideVectors(bool wide);

}  // namespace platform::simd
