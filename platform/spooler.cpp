// The printer spooler.
#include "platform/spooler.h"

namespace bt {

struct Spool_state {};

Print_rec Print;

void end_printer(Print_rec* p) {
  if (!p->st) return;
  p->st.reset();
}

}  // namespace bt
