// Memory made short for one size of allocation, for the paths a program takes when the heap
// refuses it. The test binary that links this replaces the global operator new and delete.
#pragma once
#include <cstddef>

namespace bt::test {

// Allocations of exactly size bytes fail (std::bad_alloc, or null from the nothrow forms) once
// `after` of them have succeeded; every other size is served as usual.
void refuse_allocations(size_t size, int after);
// Memory is plentiful again.
void allow_allocations();

// refuse_allocations for the life of the object.
struct Refused_allocations {
  Refused_allocations(size_t size, int after) { refuse_allocations(size, after); }
  ~Refused_allocations() { allow_allocations(); }
  Refused_allocations(const Refused_allocations&) = delete;
  Refused_allocations& operator=(const Refused_allocations&) = delete;
};

}  // namespace bt::test
