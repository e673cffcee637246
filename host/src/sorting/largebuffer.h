// A large zero-filled array taken straight from the system: the pages come zeroed, so nothing
// is written twice, and they go back to the system as soon as the array is destroyed.
#pragma once

#include <cstddef>
#include <utility>

#include "host/largearrays.h"

namespace host {

template <class T>
class LargeArray {
 public:
  LargeArray() = default;
  explicit LargeArray(size_t n) : n_(n) {
    if (n == 0) return;
    bytes_ = n * sizeof(T);
    data_ = static_cast<T*>(mapLargeArray(bytes_));
  }
  ~LargeArray() {
    if (data_) unmapLargeArray(data_, bytes_);
  }
  LargeArray(LargeArray&& o) noexcept { swap(o); }
  LargeArray& operator=(LargeArray&& o) noexcept {
    swap(o);
    return *this;
  }
  void swap(LargeArray& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(n_, o.n_);
    std::swap(bytes_, o.bytes_);
  }
  T* data() const { return data_; }
  size_t size() const { return n_; }
  T& operator[](size_t i) const { return data_[i]; }
  T* begin() const { return data_; }
  T* end() const { return data_ + n_; }

 private:
  T* data_ = nullptr;
  size_t n_ = 0;
  size_t bytes_ = 0;
};

}  // namespace host
