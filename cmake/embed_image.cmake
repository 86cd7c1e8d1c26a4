# Turns a finished executable into a C++ source that carries its exact bytes.
#
#   cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -P embed_image.cmake
#
# The source defines installer::appImage, installer::appImageSize and
# installer::appImageSha256, the bytes' SHA-256, which the installer checks
# before it writes them anywhere. A plain
# brace-initialised array, rather than a string literal or .incbin, so that
# every standard C++ compiler (MSVC included, whose string literals are
# limited to 64 KB) builds it.
if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT)
  message(FATAL_ERROR "usage: cmake -DINPUT=<file> -DOUTPUT=<source> -P embed_image.cmake")
endif()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
if(size EQUAL 0)
  message(FATAL_ERROR "embed_image: ${INPUT} is empty")  # a zero-length array is not C++
endif()

# 32 bytes a line, then each byte as 0xNN.
string(REPEAT "[0-9a-f]" 64 line)
string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")

file(SHA256 "${INPUT}" sha256)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," digest "${sha256}")

get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${name} by cmake/embed_image.cmake; do not edit.
#include <cstddef>

namespace installer {
extern const unsigned char appImage[];
extern const std::size_t appImageSize;
extern const unsigned char appImageSha256[32];

const unsigned char appImage[] = {
${bytes}
};
const std::size_t appImageSize = ${size};
// sha256 ${sha256}
const unsigned char appImageSha256[32] = {${digest}};
}  // namespace installer
")
# Written beside and renamed, so an interrupted build never leaves half a source.
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
