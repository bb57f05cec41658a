#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace colvanta {

// A growable run of bytes that is never zero-filled and keeps its memory when cleared,
// so hot loops can write through raw pointers and reuse it part after part.
class ByteBuffer {
  public:
    explicit ByteBuffer(std::size_t capacity = 0) { Grow(capacity); }

    char* data() { return data_.get(); }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    std::string_view view() const { return {data_.get(), size_}; }

    // Room for `n` more bytes after the current end; returns where they go.
    char* Reserve(std::size_t n) {
        if (capacity_ - size_ < n) Grow(std::max(capacity_ * 2, size_ + n));
        return data_.get() + size_;
    }
    // Marks everything up to `end` (inside the reserved room) as written.
    void CommitUpTo(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    void Resize(std::size_t size) {
        Reserve(size > size_ ? size - size_ : 0);
        size_ = size;
    }
    void Clear() { size_ = 0; }
    // Doubles the capacity, but not beyond `limit`, keeping the bytes.
    void GrowCapacityUpTo(std::size_t limit) {
        Grow(std::min(std::max<std::size_t>(capacity_ * 2, 64), std::max(limit, capacity_)));
    }

  private:
    void Grow(std::size_t capacity) {
        if (capacity <= capacity_) return;
        std::unique_ptr<char[]> bigger(new char[capacity]);
        if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace colvanta
