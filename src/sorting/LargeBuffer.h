#pragma once
// A large float array of one sort (the map buffer, the records' values), left
// uninitialised for its owner to fill. On Linux it asks for huge pages: the sorter
// reads rows at random across buffers of tens of megabytes, where small pages cost
// a translation miss on almost every row. Internal to the sorting engine.

#include <cstddef>
#include <memory>

namespace vorla {

class LargeBuffer {
  public:
    LargeBuffer() = default;
    explicit LargeBuffer(size_t count);

    float* data() { return data_.get(); }
    const float* data() const { return data_.get(); }
    size_t size() const { return size_; }

  private:
    struct Free {
        void operator()(float* p) const;
    };
    std::unique_ptr<float, Free> data_;
    size_t size_ = 0;
};

}  // namespace vorla
