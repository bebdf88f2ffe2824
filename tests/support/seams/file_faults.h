// A file system for tests that fails where they say, and lists directories as they say.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace bt {

// Called before every file operation with its kind and path (for a descriptor, the path it was
// opened under); a nonzero result is the errno with which the operation then fails, as if the
// system had reported it. Null: no failures.
using Fault_fn = std::function<int(Fop op, const std::string& path)>;
void set_fault(Fault_fn f);

// What lists a directory in place of the system (after the fault function, if any); it answers
// as fs_list_dir does. Null: the system lists.
using Dir_lister = std::function<bool(const std::string& dir, std::vector<Dir_entry>& out)>;
void set_dir_lister(Dir_lister f);

// The system's own listing, for a lister that falls back on it.
bool system_list_dir(const std::string& dir, std::vector<Dir_entry>& out);

}  // namespace bt
