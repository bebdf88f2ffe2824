/* Placed after the rest of the program's code: the commands a session may never use (the
   export, the printout and printing, the print command's keys, the file dialog and line prompt,
   find, go to, the inspector's decoding, the critical-error prompt), the run without a screen,
   the block reader of --whole, the progress line of the long commands, the terminal library's
   parts that the program's own terminal code stands in for, the shortest form of a float that
   only the inspector asks for, and the unwinder and the exceptions' texts that only a thrown
   exception runs. The kernel maps a program's code 64 KiB at a time around each page it
   touches, so code that start-up and browsing use, kept together and next to the call stubs
   that every call to the C library goes through, takes fewer of those. */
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
    *libapp.a:batch.cpp.o(.text .text.unlikely)
    *libapp.a:print_keys.cpp.o(.text .text.unlikely)
    *libview.a:inspect_decode.cpp.o(.text .text.unlikely)
    *libplatform_files.a:block_file.cpp.o(.text .text.unlikely)
    *libplatform_files.a:read_wait.cpp.o(.text .text.unlikely)
    *libplatform_kit.a:progress.cpp.o(.text .text.unlikely)
    *libtinfo.a:lib_raw.o(.text .text.unlikely)
    *libtinfo.a:lib_tputs.o(.text .text.unlikely)
    *libtinfo.a:lib_options.o(.text .text.unlikely)
    *libtinfo.a:comp_error.o(.text .text.unlikely)
    *libstdc++.a:floating_to_chars.o(.text .text.*)
    *libstdc++.a:eh_personality.o(.text .text.*)
    *libstdc++.a:cow-stdexcept.o(.text .text.*)
    *libstdc++.a:stdexcept.o(.text .text.*)
    *libstdc++.a:snprintf_lite.o(.text .text.*)
    *libgcc_eh.a:unwind-dw2.o(.text .text.unlikely)
    *libgcc_eh.a:unwind-dw2-fde-dip.o(.text .text.unlikely)
  }
}
INSERT AFTER .text;

/* The same for read-only data: the tables of the shortest float form (about 115 kB) go after
   the rest, beside the unwinder's tables that only a thrown exception reads. */
SECTIONS
{
  .rodata.commands :
  {
    *libstdc++.a:floating_to_chars.o(.rodata .rodata.*)
    *libview.a:inspect_decode.cpp.o(.rodata)
    *libgcc_eh.a:unwind-dw2.o(.rodata)
  }
}
INSERT AFTER .rodata;
