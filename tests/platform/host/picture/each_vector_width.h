// Runs a test's body once for each width of vector the kernels can use on
// this processor: the baseline (SSE2) always, AVX2 where it has it; each
// run traced by its name. The choice is put back afterwards.
#pragma once

#include "host/picture/vector_width.h"

#include <gtest/gtest.h>

namespace platform::simd {

template <class Body>
void ForEachVectorWidth(Body body) {
  const bool before = WideVectors();
  for (const bool wide : {false, true}) {
    if (wide && !ProcessorHasAvx2()) continue;  // only the baseline here
    UseWideVectors(wide);
    SCOPED_TRACE(wide ? "AVX2 kernels" : "SSE2 kernels");
    body();
  }
  UseWideVectors(before);
}

}  // namespace platform::simd
