// Runs of trimmed lines, kept sorted so that a line is found by a binary search.
#include "document/trim_set.h"

#include <algorithm>
#include <new>

namespace bt {

bool Trim_set::contains(int64_t line) const {
  // The first run that ends after the line is the only one that may hold it.
  const auto it =
      std::upper_bound(runs_.begin(), runs_.end(), line, [](int64_t l, const Run& r) { return l < r.end; });
  return it != runs_.end() && it->first <= line;
}

int64_t Trim_set::first_from(int64_t line) const {
  const auto it =
      std::upper_bound(runs_.begin(), runs_.end(), line, [](int64_t l, const Run& r) { return l < r.end; });
  if (it == runs_.end()) return INT64_MAX;
  return it->first <= line ? line : it->first;
}

bool Trim_set::insert(int64_t line) {
  auto next =
      std::upper_bound(runs_.begin(), runs_.end(), line, [](int64_t l, const Run& r) { return l < r.first; });
  // next is the first run that starts after the line; the one before it may hold or end at it.
  if (next != runs_.begin()) {
    auto prev = next - 1;
    if (line < prev->end) return true;
    if (line == prev->end) {
      ++prev->end;
      if (next != runs_.end() && next->first == prev->end) {
        prev->end = next->end;
        runs_.erase(next);
      }
      return true;
    }
  }
  if (next != runs_.end() && next->first == line + 1) {
    next->first = line;
    return true;
  }
  try {
    runs_.insert(next, Run{line, line + 1});
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace bt
