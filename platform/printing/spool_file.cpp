// The removal of the spool file.
#include "platform/printing/spool_file.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/files/files.h"

namespace bt {

void del_print_buff() {
  File f;
  if (!f.open(Spool_file, O_RDONLY | O_NONBLOCK | O_NOFOLLOW) && errno != ELOOP) return;
  f.close();
  fs_remove(Spool_file);
}

}  // namespace bt
