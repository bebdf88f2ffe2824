// The print command (F3): the whole dump queued at once with page headers, page numbers and
// form feeds, then printed in the background while the user goes on working.
#pragma once

#include "document/editor.h"
#include "platform/printing/spooler.h"

namespace bt {

constexpr const char* Init_printer_msg = "Initializing printer....";
constexpr const char* No_printer_msg =
    "No printer installed? Insufficient space on Hard Drive? Other? Esc Exits.";
constexpr const char* Printing_msg =
    "Printing in background.    Don't Exit until done!!    F1 Opens. F2 Saves.";
constexpr const char* Offline_msg = "Bring Printer Online.";
constexpr const char* Paper_msg = "Printer out of paper!";

// How often the printer is asked while the command waits for it to come online or get paper.
constexpr int Printer_poll_ms = 250;

// Queues the printout of the document: a five-line header on every page, 51 hex lines on the
// first page and 50 on every later one, "Page: N" at each page break, a form feed after every
// page. Queues nothing before the spooler has been opened once.
void print_hex(Editor_rec* editor, Print_rec* p);

// F3: opens the printer, queues the printout, waits until the printer is online and has paper
// (ESC gives the printout up) and leaves the rest to the idle function.
void print_command();

}  // namespace bt
