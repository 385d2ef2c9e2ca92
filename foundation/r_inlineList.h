#pragma once
// A list that keeps one element in itself and takes a block for more: a
// drawing of points holds most of its lines with a single point, and a
// vector would give each its own heap block. Blocks of up to 128 bytes come
// from pools of equal slots (r_slotPool.h), without a heap header each, and
// larger ones from the heap. It has the vector's calls and the same size for
// small elements (a point list is 24 bytes either way).
//
// Differences from std::vector: elements of a list of one move when the
// list does (a vector's stay put), so references and iterators into a list
// are lost when it is moved or swapped; counts are below 2^32; `data()` is
// never null.
#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "foundation/r_slotPool.h"

namespace korvane {

template <class T> class TinlineList {
public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  TinlineList() noexcept {}
  explicit TinlineList(size_t n) { resize(n); }
  TinlineList(size_t n, const T& v) { assign(n, v); }
  template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
  TinlineList(It first, It last) {
    append(first, last);
  }
  TinlineList(std::initializer_list<T> il) { append(il.begin(), il.end()); }
  TinlineList(const TinlineList& o) { append(o.begin(), o.end()); }
  TinlineList(TinlineList&& o) noexcept { take(o); }
  ~TinlineList() {
    destroyAll();
    if (onHeap()) release(fheap, fcap);
  }

  TinlineList& operator=(const TinlineList& o) {
    if (this != &o) {
      clear();
      append(o.begin(), o.end());
    }
    return *this;
  }
  TinlineList& operator=(TinlineList&& o) noexcept {
    if (this != &o) {
      destroyAll();
      if (onHeap()) release(fheap, fcap);
      fcap = 1;
      take(o);
    }
    return *this;
  }
  TinlineList& operator=(std::initializer_list<T> il) {
    clear();
    append(il.begin(), il.end());
    return *this;
  }

  void assign(size_t n, const T& v) {
    const T copy(v); // v may be one of ours
    clear();
    reserve(n);
    std::uninitialized_fill_n(data(), n, copy);
    fn = uint32_t(n);
  }
  template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
  void assign(It first, It last) {
    if (aliases(first, last)) {
      TinlineList copy(first, last);
      swap(copy);
      return;
    }
    clear();
    append(first, last);
  }
  void assign(std::initializer_list<T> il) { assign(il.begin(), il.end()); }

  // ---- access ----
  T* data() noexcept { return onHeap() ? fheap : inlineSlot(); }
  const T* data() const noexcept { return onHeap() ? fheap : inlineSlot(); }
  T& operator[](size_t i) noexcept { return data()[i]; }
  const T& operator[](size_t i) const noexcept { return data()[i]; }
  T& at(size_t i) {
    if (i >= fn) throw std::out_of_range("TinlineList::at");
    return data()[i];
  }
  const T& at(size_t i) const {
    if (i >= fn) throw std::out_of_range("TinlineList::at");
    return data()[i];
  }
  T& front() noexcept { return data()[0]; }
  const T& front() const noexcept { return data()[0]; }
  T& back() noexcept { return data()[fn - 1]; }
  const T& back() const noexcept { return data()[fn - 1]; }

  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + fn; }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + fn; }
  const_iterator cbegin() const noexcept { return begin(); }
  const_iterator cend() const noexcept { return end(); }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  const_reverse_iterator crbegin() const noexcept { return rbegin(); }
  const_reverse_iterator crend() const noexcept { return rend(); }

  // ---- size ----
  bool empty() const noexcept { return fn == 0; }
  size_t size() const noexcept { return fn; }
  size_t capacity() const noexcept { return fcap; }
  static constexpr size_t max_size() noexcept { return std::numeric_limits<uint32_t>::max(); }
  void reserve(size_t n) {
    if (n > fcap) regrow(n);
  }
  void shrink_to_fit() {
    if (onHeap() && fn < fcap) regrow(fn);
  }

  // ---- changes ----
  void clear() noexcept {
    destroyAll();
    fn = 0;
  }
  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }
  template <class... A> T& emplace_back(A&&... a) {
    if (fn < fcap) {
      T* p = ::new (static_cast<void*>(data() + fn)) T(std::forward<A>(a)...);
      ++fn;
      return *p;
    }
    // The new element is made in the new block before the old ones move,
    // so an argument that is one of them is still whole.
    const size_t cap = grown(fn + 1);
    T* block = allocate(cap);
    T* p;
    try {
      p = ::new (static_cast<void*>(block + fn)) T(std::forward<A>(a)...);
    } catch (...) {
      release(block, cap);
      throw;
    }
    moveInto(block);
    adopt(block, cap);
    ++fn;
    return *p;
  }
  void pop_back() noexcept {
    --fn;
    std::destroy_at(data() + fn);
  }
  void resize(size_t n) {
    if (n < fn) {
      std::destroy(data() + n, data() + fn);
      fn = uint32_t(n);
      return;
    }
    reserve(n);
    std::uninitialized_value_construct(data() + fn, data() + n);
    fn = uint32_t(n);
  }
  void resize(size_t n, const T& v) {
    if (n <= fn) {
      resize(n);
      return;
    }
    const T copy(v);
    reserve(n);
    std::uninitialized_fill(data() + fn, data() + n, copy);
    fn = uint32_t(n);
  }

  iterator insert(const_iterator at, const T& v) { return emplace(at, v); }
  iterator insert(const_iterator at, T&& v) { return emplace(at, std::move(v)); }
  template <class... A> iterator emplace(const_iterator at, A&&... a) {
    const size_t k = size_t(at - begin());
    if (k == fn) {
      emplace_back(std::forward<A>(a)...);
      return begin() + k;
    }
    T v(std::forward<A>(a)...); // made before anything moves
    emplace_back(std::move(back()));
    T* d = data();
    std::move_backward(d + k, d + fn - 2, d + fn - 1);
    d[k] = std::move(v);
    return d + k;
  }
  iterator insert(const_iterator at, size_t n, const T& v) {
    const size_t k = size_t(at - begin());
    if (n == 0) return begin() + k;
    TinlineList copies(n, v);
    return insertMoved(k, copies.data(), n);
  }
  template <class It, class = std::enable_if_t<!std::is_integral_v<It>>>
  iterator insert(const_iterator at, It first, It last) {
    const size_t k = size_t(at - begin());
    if (k == fn && !aliases(first, last)) {
      append(first, last);
      return begin() + k;
    }
    TinlineList items(first, last);
    if (items.empty()) return begin() + k;
    return insertMoved(k, items.data(), items.size());
  }
  iterator insert(const_iterator at, std::initializer_list<T> il) {
    return insert(at, il.begin(), il.end());
  }

  iterator erase(const_iterator at) { return erase(at, at + 1); }
  iterator erase(const_iterator first, const_iterator last) {
    T* d = data();
    T* f = d + (first - d);
    T* l = d + (last - d);
    if (f != l) {
      T* e = std::move(l, d + fn, f);
      std::destroy(e, d + fn);
      fn = uint32_t(e - d);
    }
    return f;
  }

  void swap(TinlineList& o) noexcept {
    TinlineList t(std::move(o));
    o = std::move(*this);
    *this = std::move(t);
  }
  friend void swap(TinlineList& a, TinlineList& b) noexcept { a.swap(b); }

  friend bool operator==(const TinlineList& a, const TinlineList& b) {
    return a.fn == b.fn && std::equal(a.begin(), a.end(), b.begin());
  }
  friend auto operator<=>(const TinlineList& a, const TinlineList& b) requires
      requires(const T& t) {
    t < t;
  }
  { return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end()); }

private:
  bool onHeap() const noexcept { return fcap > 1; }
  T* inlineSlot() noexcept { return std::launder(reinterpret_cast<T*>(finline)); }
  const T* inlineSlot() const noexcept { return std::launder(reinterpret_cast<const T*>(finline)); }

  // Blocks of up to slotpool::listBlockPooled bytes come from the pools of
  // equal slots (8-byte aligned), larger ones from the heap.
  static constexpr bool pooled(size_t n) {
#if KV_SLOT_POOL
    return alignof(T) <= 8 && n * sizeof(T) <= slotpool::listBlockPooled;
#else
    (void)n;
    return false;
#endif
  }
  static T* allocate(size_t n) {
    if (n > max_size()) throw std::length_error("TinlineList: too many elements");
#if KV_SLOT_POOL
    if (pooled(n)) return static_cast<T*>(slotpool::listBlockPool(n * sizeof(T)).take());
#endif
    return std::allocator<T>().allocate(n);
  }
  static void release(T* p, size_t n) noexcept {
#if KV_SLOT_POOL
    if (pooled(n)) {
      slotpool::listBlockPool(n * sizeof(T)).give(p);
      return;
    }
#endif
    std::allocator<T>().deallocate(p, n);
  }
  size_t grown(size_t need) const {
    if (need > max_size()) throw std::length_error("TinlineList: too many elements");
    return std::max<size_t>(need, std::min<size_t>(max_size(), size_t(fcap) * 2));
  }

  void destroyAll() noexcept {
    std::destroy(data(), data() + fn);
  }

  // Moves the elements into `block` and destroys them where they were.
  void moveInto(T* block) noexcept {
    T* d = data();
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (fn) std::memcpy(static_cast<void*>(block), d, fn * sizeof(T));
    } else {
      std::uninitialized_move(d, d + fn, block);
      std::destroy(d, d + fn);
    }
  }
  // Takes `block` of `cap` (holding the elements) as the storage.
  void adopt(T* block, size_t cap) noexcept {
    if (onHeap()) release(fheap, fcap);
    fheap = block;
    fcap = uint32_t(cap);
  }
  void regrow(size_t cap) {
    if (cap <= 1) {
      // Back to the inline slot: only from the heap with at most one element.
      T* old = fheap;
      const uint32_t oldCap = fcap;
      if (fn) {
        T v(std::move(old[0]));
        std::destroy_at(old);
        ::new (static_cast<void*>(finline)) T(std::move(v));
      }
      release(old, oldCap);
      fcap = 1;
      return;
    }
    T* block = allocate(cap);
    moveInto(block);
    adopt(block, cap);
  }
  // Steals another list's elements; ours are gone already.
  void take(TinlineList& o) noexcept {
    if (o.onHeap()) {
      fheap = o.fheap;
      fcap = o.fcap;
    } else if (o.fn) {
      ::new (static_cast<void*>(finline)) T(std::move(*o.inlineSlot()));
      std::destroy_at(o.inlineSlot());
    }
    fn = o.fn;
    o.fn = 0;
    o.fcap = 1;
  }

  template <class It> bool aliases(It first, It last) const {
    if constexpr (std::is_pointer_v<It>) {
      if (first == last) return false;
      const T* b = data();
      const T* e = b + fcap;
      return !std::less<const T*>()(&*first, b) && std::less<const T*>()(&*first, e);
    } else {
      (void)first;
      (void)last;
      return false;
    }
  }

  // Appends a range.
  template <class It> void append(It first, It last) {
    if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                    typename std::iterator_traits<It>::iterator_category>) {
      const size_t n = size_t(std::distance(first, last));
      if (fn + n <= fcap) {
        std::uninitialized_copy(first, last, data() + fn);
      } else {
        // Copied into the new block before the old elements move, as a
        // vector does, in case the range reads them.
        const size_t cap = grown(fn + n);
        T* block = allocate(cap);
        try {
          std::uninitialized_copy(first, last, block + fn);
        } catch (...) {
          release(block, cap);
          throw;
        }
        moveInto(block);
        adopt(block, cap);
      }
      fn += uint32_t(n);
    } else {
      for (; first != last; ++first) emplace_back(*first);
    }
  }

  // Moves n elements from p (not ours) in at k.
  iterator insertMoved(size_t k, T* p, size_t n) {
    const size_t old = fn;
    if (old + n > fcap) regrow(grown(old + n));
    T* d = data();
    // Make the new tail: the last n of the old elements, or the new items
    // past the old end.
    const size_t tail = old - k; // elements after the insertion point
    if (tail >= n) {
      std::uninitialized_move(d + old - n, d + old, d + old);
      fn = uint32_t(old + n);
      std::move_backward(d + k, d + old - n, d + old);
      std::move(p, p + n, d + k);
    } else {
      std::uninitialized_move(p + tail, p + n, d + old);
      std::uninitialized_move(d + k, d + old, d + k + n);
      fn = uint32_t(old + n);
      std::move(p, p + tail, d + k);
    }
    return d + k;
  }

  union {
    T* fheap = nullptr;                          // the elements, while fcap > 1
    alignas(T) unsigned char finline[sizeof(T)]; // the element, while fcap is 1
  };
  uint32_t fn = 0;   // elements
  uint32_t fcap = 1; // room; 1 is the inline slot
};

// std::erase_if's form for the list: removes the elements the test holds
// for and answers how many.
template <class T, class P> size_t erase_if(TinlineList<T>& l, P test) {
  const auto at = std::remove_if(l.begin(), l.end(), test);
  const size_t n = size_t(l.end() - at);
  l.erase(at, l.end());
  return n;
}

} // namespace korvane
