# orvane_incbin_source(<out-var> <symbol> <file> [<symbol> <file>...])
# The text of an assembler source (.S) that holds each file in read-only data
# from <symbol> to <symbol>_end, followed by a zero byte, for ELF and PE/COFF.
# Large files cost no compile time; the compiler cache never sees them, as
# assembler sources do not go through it.
function(orvane_incbin_source out)
  set(text "#ifdef _WIN32\n.section .rdata,\"dr\"\n#else\n.section .rodata\n#endif\n")
  while(ARGN)
    list(POP_FRONT ARGN symbol file)
    string(APPEND text ".balign 16\n.globl ${symbol}\n.globl ${symbol}_end\n"
           "${symbol}:\n.incbin \"${file}\"\n${symbol}_end:\n.byte 0\n")
  endwhile()
  # No executable stack for the ELF programs that link it.
  string(APPEND text "#ifndef _WIN32\n.section .note.GNU-stack,\"\",@progbits\n#endif\n")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
