#include <cxxabi.h>

#include "app/zido9.h"
#include "platform/process/signals.h"

// The C++ runtime's default handler of std::terminate names the exception and so brings the
// symbol demangler along. Defined here, the runtime's own is never linked in, and an uncaught
// exception before the handlers are installed also gives the terminal back quietly.
namespace __gnu_cxx {
void __verbose_terminate_handler() { bt::terminate_quietly(); }
}  // namespace __gnu_cxx

int main(int argc, char** argv) { return bt::zido9_main(argc, argv); }
