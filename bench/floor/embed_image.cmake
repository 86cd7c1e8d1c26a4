# cmake -DIN=<file> -DOUT=<source> -P embed_image.cmake
# Writes a C++ source that holds IN's bytes as benchImage / benchImageSize.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# 16 bytes to a line keeps the generated file readable by editors and diff.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" body "${body}")
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN}; do not edit.\n"
  "#include \"bench/floor/image.h\"\n"
  "extern const unsigned char benchImage[] = {\n${body}\n};\n"
  "extern const std::size_t benchImageSize = ${size};\n")
file(RENAME "${OUT}.tmp" "${OUT}")
