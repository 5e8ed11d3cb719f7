#include "model/SharedFeatures.h"

#include <algorithm>
#include <limits>
#include <new>

namespace vorla {

SharedFeatures::SharedFeatures(std::span<const float> values) : block_(allocate(values.size())) {
    if (block_)
        std::copy(values.begin(), values.end(), block_->values());
}

SharedFeatures::Block* SharedFeatures::allocate(std::size_t count) {
    if (count == 0)
        return nullptr;
    // No archive or generator makes a vector of more values than the count
    // holds; such a count gives no vector rather than a cut one.
    if (count > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    void* storage = ::operator new(sizeof(Block) + count * sizeof(float));
    return new (storage) Block{{1}, static_cast<std::uint32_t>(count)};
}

void SharedFeatures::release() noexcept {
    if (!block_)
        return;
    // The last owner sees every write the others made before they let go.
    if (block_->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block_->~Block();
        ::operator delete(block_);
    }
    block_ = nullptr;
}

}  // namespace vorla
