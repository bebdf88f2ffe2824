// The spool file of the printout, in the current directory, and its removal.
#pragma once

namespace bt {

constexpr const char* Spool_file = "p.buf";

// Removes the spool file "p.buf" when it exists; a link planted under the name is removed
// as well, never followed.
void del_print_buff();

}  // namespace bt
