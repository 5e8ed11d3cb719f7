#include "sorting/SortRandom.h"

namespace vorla {

SortRandom::SortRandom(uint32_t seed) {
    // glibc treats seed 0 as 1 and fills the table with a Lehmer generator
    // (16807 mod 2^31 - 1, Schrage's method), then discards 310 outputs.
    int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
    state_[0] = word;
    for (int i = 1; i < 31; ++i) {
        const int32_t hi = word / 127773;
        const int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        state_[i] = word;
    }
    for (int i = 0; i < 310; ++i)
        next();
}

int32_t SortRandom::next() {
    // The sum wraps modulo 2^32, which is why it is done unsigned.
    const uint32_t sum =
        static_cast<uint32_t>(state_[front_]) + static_cast<uint32_t>(state_[rear_]);
    state_[front_] = static_cast<int32_t>(sum);
    const int32_t result = static_cast<int32_t>(sum >> 1);
    if (++front_ == 31)
        front_ = 0;
    if (++rear_ == 31)
        rear_ = 0;
    return result;
}

}  // namespace vorla
