# Writes the bytes of INPUT as a C++ initialiser list ("0x24, 0xff, ...", twelve a line) to
# OUTPUT, for a source to #include inside braces.
# Run as: cmake -DINPUT=... -DOUTPUT=... -P embed-bytes.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
set(list "")
set(column 0)
foreach(at RANGE 0 ${digits} 2)
  if(at LESS digits)
    string(SUBSTRING "${hex}" ${at} 2 byte)
    string(APPEND list "0x${byte},")
    math(EXPR column "${column} + 1")
    if(column EQUAL 12)
      string(APPEND list "\n")
      set(column 0)
    else()
      string(APPEND list " ")
    endif()
  endif()
endforeach()
file(WRITE "${OUTPUT}.tmp" "${list}\n")
# Copied only when it changed, so an unchanged file rebuilds nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
