#pragma once
// What every process of ours sets first, before other work: the program, its
// tests, benchmarks and tools, so that each measures and behaves as the
// program does. Call setUpProcess() at the top of main (the test entry does it
// for every test process).
//
// - BLAS runs on the calling thread only (blasThreadCount): the sorter and the
//   feature projection call it from their own worker threads on small
//   matrices, where OpenBLAS's threads would only spin beside them and slow
//   every call down.

namespace vorla {

inline constexpr int blasThreadCount = 1;

void setUpProcess();

}  // namespace vorla
