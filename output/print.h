// The printout of the print command (F3): the dump with page headers, page numbers and form
// feeds, made as the printer takes it and printed in the background while the user goes on
// working, and followed to its end on the message line.
#pragma once
#include <memory>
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
// A printout of more pages than this is printed only once the user says so.
constexpr int64_t Pages_unasked = 120;

// Gives the spooler the printout of the document as it stands now, made as the printer takes it:
// a five-line header on every page, 51 hex lines on the first page and 50 on every later one,
// "Page: N" at each page break, a form feed after every page. For a printer that takes text
// (print_as_text) the printout is UTF-8, as text_line and text_name make it. Queues nothing
// before the spooler has been opened once.
void print_hex(Editor_rec* editor, Print_rec* p);
// The printout print_hex queues, for a caller that passes it on through a source of its own; null
// when there is nothing to print (the spooler never opened, the document's line store gone).
std::unique_ptr<Print_source> hex_printout(Editor_rec* editor, const Print_rec* p);

// The name of the print service job of the printout of file: the file's own name without its
// folders, "(standard input)" for "-".
std::string job_name(const std::string& file);

// A printout line as UTF-8 text: bytes 32 to 126, CR, LF and form feed as they are, every other
// byte as its code page 437 glyph.
std::string text_line(const std::string& bytes);
// The file name of the header as UTF-8 text: valid UTF-8 as it is, any other byte above 126 as
// its code page 437 glyph, a byte below 32 as '?'. A name too long for its line (behind the
// margin, at most Page_columns in all) keeps its end, cut at the start with "...".
std::string text_name(const std::string& name);

// What the message line says of a printout that has ended or is held: "Printing done.",
// "Printing failed: REASON" ("; nothing was printed" after it when none of it reached the
// printer), "Printing held: REASON", or, for a job whose end the service no longer tells,
// "Printing: the print service does not answer; job N may still print"; cut to fit the line.
std::string job_message(const Job_report& r);
// The same words in full, without the keys' hint and uncut, for a report outside the screen.
std::string job_outcome(const Job_report& r);

// The header's file name for a printer that takes the exact bytes: code page 437 like the dump,
// each character that code page 437 has as its byte, any other as '?'; a byte that begins no
// UTF-8 character stays as it is.
std::string cp437_name(const std::string& name);

// Hands a queued printout over to the idle function print_idle, with the printing message.
void follow_printout();
// The idle function of a printout: the spooler's background output, and the printout's end
// told on the message line once the line shows the printing message or the function-key line.
int print_idle();

}  // namespace bt
