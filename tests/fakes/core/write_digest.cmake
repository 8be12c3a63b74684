# cmake -DCORE=<file> | -DDIGEST=<hex> -DOUT=<header> -P write_digest.cmake
# Writes the header only when its content changes, so dependants rebuild only
# when the digest does.
if(NOT DIGEST)
  file(SHA256 ${CORE} DIGEST)
endif()
set(content "#pragma once\n// Generated at build time: the expected SHA-256 of tovraCore.exe.\n#define TOVRA_CORE_SHA256 \"${DIGEST}\"\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUT} "${content}")
