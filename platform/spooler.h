// The kit's printer spooler: output queued in a spool file and passed to the printer from the
// idle function, so that the program stays usable while it prints.
#pragma once
#include <cstdint>
#include <memory>

namespace bt {

struct Spool_state;  // the spooler's own working, private to spooler.cpp

struct Print_rec {
  std::unique_ptr<Spool_state> st;  // null while the record is closed
};

// The program's one spooler record.
extern Print_rec Print;

int init_printer(const char* device, const char* spool_name, int32_t size, int32_t limit, Print_rec* p);
int print_printf(Print_rec* p, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int print_char(int c, Print_rec* p);
int print_in_bkgrnd();
void end_printer(Print_rec* p);

}  // namespace bt
