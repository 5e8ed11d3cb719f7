#pragma once
// Hand-overs between threads through code that is not built with
// ThreadSanitizer: Qt's event queues (a queued call to an object on another
// thread) and QThread's start and wait. A lock inside Qt's own library orders
// the two sides, but the sanitizer cannot see it and would report the
// hand-over as a data race.
// - `handedOver(block)`, called on the posting thread, returns the block to
//   post: when it runs, and when it is destroyed on either thread, the
//   sanitizer knows what the other side wrote before.
// - `releaseHandOver(mark)` on one thread and a later `acquireHandOver(mark)`
//   on another order everything before the first before everything after the
//   second (the end of QThread::run and the return of QThread::wait).
// In every other build (the build defines VORLA_THREAD_SANITIZER in the
// ThreadSanitizer one) they do nothing and `handedOver` returns the block.

#include <utility>

#ifdef VORLA_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace vorla {

#ifdef VORLA_THREAD_SANITIZER
inline void releaseHandOver(const void* mark) {
    __tsan_release(const_cast<void*>(mark));
}
inline void acquireHandOver(const void* mark) {
    __tsan_acquire(const_cast<void*>(mark));
}

// One mark for every queue: the block's own fields cannot say which mark to
// take before they may be read. Every copy marks a release after it is made,
// since Qt allocates the posted copy after the block was handed over.
inline char handOverMark;

template <typename Block>
class HandedOverBlock {
  public:
    explicit HandedOverBlock(Block block) : block_(std::move(block)) {
        releaseHandOver(&handOverMark);
    }
    HandedOverBlock(const HandedOverBlock& other) : block_(other.block_) {
        releaseHandOver(&handOverMark);
    }
    HandedOverBlock(HandedOverBlock&& other) : block_(std::move(other.block_)) {
        releaseHandOver(&handOverMark);
    }
    HandedOverBlock& operator=(const HandedOverBlock&) = delete;
    ~HandedOverBlock() { acquireHandOver(&handOverMark); }

    void operator()() {
        acquireHandOver(&handOverMark);
        block_();
        releaseHandOver(&handOverMark);
    }

  private:
    Block block_;
};

template <typename Block>
HandedOverBlock<Block> handedOver(Block block) {
    return HandedOverBlock<Block>(std::move(block));
}
#else
inline void releaseHandOver(const void*) {}
inline void acquireHandOver(const void*) {}

template <typename Block>
Block handedOver(Block block) {
    return block;
}
#endif

}  // namespace vorla
