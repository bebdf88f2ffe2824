// The global operator new and delete over malloc and free, with the refusal of one size. Each
// plain form is replaced with its delete, so that a block goes back to the allocator that gave it
// (a sanitizer checks that pairing); the aligned forms keep their own pair.
#include "tests/support/alloc/refuse.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> Refused_size{0};
std::atomic<int> Left{-1};  // allocations of that size still served; -1 for all of them

bool refused(size_t n) {
  if (Left.load() < 0 || n != Refused_size.load()) return false;
  if (Left.load() == 0) return true;
  --Left;
  return false;
}

void* take(size_t n) {
  if (refused(n)) return nullptr;
  return std::malloc(n == 0 ? 1 : n);
}

void* take_or_throw(size_t n) {
  void* p = take(n);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

namespace bt::test {

void refuse_allocations(size_t size, int after) {
  Refused_size = size;
  Left = after;
}

void allow_allocations() { Left = -1; }

}  // namespace bt::test

void* operator new(size_t n) { return take_or_throw(n); }
void* operator new[](size_t n) { return take_or_throw(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return take(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
