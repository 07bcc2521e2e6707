# Hardening for the optimised builds a package is made from, as Debian's
# dpkg-buildflags would give them: fortified libc calls, a stack protector and
# a read-only relocation table bound at start (relro, bindnow). Debug builds go
# without: fortify needs optimisation and warns at -O0. Sanitizer builds (the
# fuzz targets are optimised) go without fortify too: its checked calls hide
# the accesses the sanitizers watch.
option(TUNEWELL_HARDENING "Harden optimised builds (fortify, stack protector, relro, bindnow)" ON)
if(TUNEWELL_HARDENING)
  set(optimised $<NOT:$<CONFIG:Debug>>)
  if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    # Undefined first: a compiler that defines its own level does not warn twice.
    add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
  add_compile_options($<${optimised}:-fstack-protector-strong>)
  add_link_options("$<${optimised}:LINKER:-z,relro;LINKER:-z,now>")
endif()
