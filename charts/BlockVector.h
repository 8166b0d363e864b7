#pragma once
// A vector that grows a block at a time. Elements never move once added and growing never
// copies: a large vector built up gradually (a treemap's tiles) leaves no outgrown copies
// behind, which the heap would otherwise keep as free but resident memory.

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

template <typename T, size_t BlockSize = 1024>
class TBlockVector {
public:
  TBlockVector() = default;
  TBlockVector(const TBlockVector& other) { *this = other; }
  TBlockVector(TBlockVector&&) noexcept = default;
  TBlockVector& operator=(TBlockVector&&) noexcept = default;
  TBlockVector& operator=(const TBlockVector& other) {
    if (this == &other) return *this;
    clear();
    for (const T& value : other) push_back(value);
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](size_t i) { return blocks_[i / BlockSize][i % BlockSize]; }
  const T& operator[](size_t i) const { return blocks_[i / BlockSize][i % BlockSize]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  void push_back(const T& value) {
    if (size_ == blocks_.size() * BlockSize) blocks_.push_back(std::make_unique<T[]>(BlockSize));
    (*this)[size_] = value;
    ++size_;
  }
  void clear() {
    blocks_.clear();
    size_ = 0;
  }

  template <bool Const>
  class TIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const T*, T*>;
    using reference = std::conditional_t<Const, const T&, T&>;
    using Owner = std::conditional_t<Const, const TBlockVector, TBlockVector>;

    TIterator() = default;
    TIterator(Owner* owner, size_t at) : owner_(owner), at_(at) {}
    reference operator*() const { return (*owner_)[at_]; }
    pointer operator->() const { return &(*owner_)[at_]; }
    TIterator& operator++() {
      ++at_;
      return *this;
    }
    TIterator operator++(int) {
      TIterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const TIterator& other) const { return at_ == other.at_; }
    bool operator!=(const TIterator& other) const { return at_ != other.at_; }

  private:
    Owner* owner_ = nullptr;
    size_t at_ = 0;
  };
  using iterator = TIterator<false>;
  using const_iterator = TIterator<true>;

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

private:
  std::vector<std::unique_ptr<T[]>> blocks_;
  size_t size_ = 0;
};
