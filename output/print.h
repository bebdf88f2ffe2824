// The print command (F3): the whole dump queued at once with page headers, page numbers and
// form feeds, then printed in the background while the user goes on working, and followed to
// its end on the message line.
#pragma once
#include <string>

#include "document/editor.h"
#include "platform/printing/print_report.h"
#include "platform/printing/spooler.h"

namespace bt {

constexpr const char* Init_printer_msg = "Initializing printer....";
constexpr const char* No_printer_msg =
    "No printer installed? Insufficient space on Hard Drive? Other? Esc Exits.";
constexpr const char* Printing_msg =
    "Printing in background.    Don't Exit until done!!    F1 Opens. F2 Saves.";
constexpr const char* Offline_msg = "Bring Printer Online.";
constexpr const char* Paper_msg = "Printer out of paper!";
constexpr const char* Done_msg = "Printing done. F1 Opens. F2 Saves. F3 Prints. ESC Quits.";

// How often the printer is asked while the command waits for it to come online or get paper.
constexpr int Printer_poll_ms = 250;
// The widest line of a printout page, in characters, and the most lines a page has.
constexpr int Page_columns = 66;
constexpr int Page_lines = 59;

// Queues the printout of the document: a five-line header on every page, 51 hex lines on the
// first page and 50 on every later one, "Page: N" at each page break, a form feed after every
// page. For a printer that takes text (print_as_text) the printout is UTF-8, as text_line and
// text_name make it. Queues nothing before the spooler has been opened once.
void print_hex(Editor_rec* editor, Print_rec* p);

// A printout line as UTF-8 text: bytes 32 to 126, CR, LF and form feed as they are, every other
// byte as its code page 437 glyph.
std::string text_line(const std::string& bytes);
// The file name of the header as UTF-8 text: valid UTF-8 as it is, any other byte above 126 as
// its code page 437 glyph, a byte below 32 as '?'. A name too long for its line (behind the
// margin, at most Page_columns in all) keeps its end, cut at the start with "...".
std::string text_name(const std::string& name);

// What the message line says of a printout that has ended or is held: "Printing done.",
// "Printing failed: REASON" or "Printing held: REASON", the reason cut to fit the line.
std::string job_message(const Job_report& r);

// F3: opens the printer, queues the printout, waits until the printer is online and has paper
// (ESC gives the printout up) and leaves the rest to the idle function print_idle.
void print_command();
// The idle function of a printout: the spooler's background output, and the printout's end
// told on the message line once the line shows the printing message or the function-key line.
int print_idle();

}  // namespace bt
