# Writes the SHA-256 of the named files' paths and contents to OUTPUT, and touches OUTPUT only
# when the digest differs from what it holds: `npm ci` gives the dice kit's files new times
# but the same bytes, and that must not embed the front end again.
#   cmake -DOUTPUT=<file> -DROOT=<folder> -DFILES=<a;b;…> -P content_digest.cmake
set(listing "")
foreach(file IN LISTS FILES)
  file(SHA256 "${file}" digest)
  file(RELATIVE_PATH name "${ROOT}" "${file}")
  string(APPEND listing "${name} ${digest}\n")
endforeach()
string(SHA256 total "${listing}")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL total)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${total}")
