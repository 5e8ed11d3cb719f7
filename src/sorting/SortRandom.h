#pragma once
// A private pseudo-random generator that yields exactly the sequence of the C
// library's rand() after srand(seed) on glibc (its additive feedback generator
// with 31 words of state). Each sort owns one, so no other code can disturb a
// sort and two sorts never disturb each other. Not thread-safe.

#include <array>
#include <cstdint>

namespace vorla {

class SortRandom {
  public:
    explicit SortRandom(uint32_t seed);

    // The next value in 0 .. 2147483647.
    int32_t next();

  private:
    std::array<int32_t, 31> state_{};
    int front_ = 3;
    int rear_ = 0;
};

}  // namespace vorla
