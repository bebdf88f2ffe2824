// The spool file of the printout: made afresh in the current directory, or in a directory of the
// user's own where the current one cannot hold it, and removed only while it is the file made.
#pragma once
#include <string>

#include "platform/files/files.h"

namespace bt {

constexpr const char* Spool_file = "p.buf";

// Creates the spool file name afresh (never through a file or link already there, readable by
// the user alone): in the current directory, else in $XDG_RUNTIME_DIR, else in a private 0700
// directory under $TMPDIR or /tmp. out is open for writing, in for reading, both the same file.
// False when no directory holds it; *cause then says why the current directory could not.
bool spool_create(const std::string& name, File& out, File& in, std::string* cause);
// The spool file made last, while it is there; empty when there is none.
const std::string& spool_path();
// Removes the spool file this process made, when the name still leads to that very file; a
// file of the same name that the user keeps there is never touched.
void del_print_buff();

}  // namespace bt
