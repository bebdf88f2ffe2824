/* Placed after the rest of the program's read-only data: the tables of the shortest float form
   (about 115 kB) that only the inspector reads, the inspector's own tables, and the unwinder's
   that only a thrown exception reads. The kernel maps a file 64 KiB at a time around each page
   touched, so data that start-up reads, kept together, takes fewer of those. */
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
