// The lines whose trailing blanks the viewer has removed, as runs of line numbers: walking the
// document line by line leaves one run, so the set stays small however long the file is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace bt {

class Trim_set {
 public:
  bool contains(int64_t line) const;
  // The first line of the set at or after line; INT64_MAX when there is none.
  int64_t first_from(int64_t line) const;
  // Adds the line; false when memory for it was short (the set is then unchanged).
  bool insert(int64_t line);
  void clear() { std::vector<Run>().swap(runs_); }
  // The number of runs held, for the record's memory.
  size_t runs() const { return runs_.size(); }

 private:
  struct Run {
    int64_t first, end;  // lines first to end - 1
  };
  // Sorted, disjoint and never touching: two runs always have a line between them.
  std::vector<Run> runs_;
};

}  // namespace bt
