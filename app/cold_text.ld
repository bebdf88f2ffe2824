/* Placed before the rest of the program's code: the commands a session may never use (the
   export, the printout and printing, the file dialog and line prompt, find, go to, the
   critical-error prompt). The kernel maps a program's code 64 KiB at a time around each page
   it touches, so code that start-up and browsing use, kept together, takes fewer of those. */
SECTIONS
{
  .text.commands :
  {
    *liboutput.a:*(.text .text.unlikely)
    *libplatform_printing.a:*(.text .text.unlikely)
    *libplatform_widgets.a:*(.text .text.unlikely)
    *libapp.a:critical.cpp.o(.text .text.unlikely)
    *libapp.a:find.cpp.o(.text .text.unlikely)
    *libapp.a:go_to.cpp.o(.text .text.unlikely)
  }
}
INSERT BEFORE .text;
