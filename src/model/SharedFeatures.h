#pragma once
// A feature vector that never changes once it is made. Copies share its
// values, so a reader that took one from a record reads it without the
// record's lock for as long as it holds it; a writer gives the record a new
// vector instead of changing the old one under such a reader. The values, their
// count and a reference count lie in one allocation of the vector's own size
// plus 8 bytes. Any thread: copies of one vector may be made and dropped on
// several threads at once; one object is used by one thread at a time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vorla {

class SharedFeatures {
  public:
    SharedFeatures() noexcept = default;
    explicit SharedFeatures(std::span<const float> values);
    // `count` values that fill(float*) writes before anyone else sees them.
    template <class Fill>
    static SharedFeatures filled(std::size_t count, Fill&& fill) {
        SharedFeatures features;
        features.block_ = allocate(count);
        if (features.block_)
            std::forward<Fill>(fill)(features.block_->values());
        return features;
    }
    SharedFeatures(const SharedFeatures& other) noexcept : block_(other.block_) { retain(); }
    SharedFeatures(SharedFeatures&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)) {}
    SharedFeatures& operator=(const SharedFeatures& other) noexcept {
        SharedFeatures(other).swap(*this);
        return *this;
    }
    SharedFeatures& operator=(SharedFeatures&& other) noexcept {
        SharedFeatures(std::move(other)).swap(*this);
        return *this;
    }
    ~SharedFeatures() { release(); }

    void swap(SharedFeatures& other) noexcept { std::swap(block_, other.block_); }

    std::span<const float> values() const noexcept {
        return block_ ? std::span<const float>(block_->values(), block_->count)
                      : std::span<const float>();
    }
    const float* data() const noexcept { return block_ ? block_->values() : nullptr; }
    std::size_t size() const noexcept { return block_ ? block_->count : 0; }
    bool empty() const noexcept { return size() == 0; }
    std::vector<float> toVector() const {
        const std::span<const float> v = values();
        return {v.begin(), v.end()};
    }

  private:
    struct Block {
        std::atomic<std::uint32_t> references;
        std::uint32_t count;
        float* values() noexcept { return reinterpret_cast<float*>(this + 1); }
    };
    static_assert(sizeof(Block) == 8 && alignof(Block) <= alignof(float) * 2);

    // None for no values (an empty vector holds no storage), and for a count
    // past 2^32 - 1.
    static Block* allocate(std::size_t count);
    void retain() const noexcept {
        if (block_)
            block_->references.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept;

    Block* block_ = nullptr;
};

}  // namespace vorla
