// The simulator's executable, embedded by the build (see embed_image.cmake).
#pragma once

#include <cstddef>

extern const unsigned char benchImage[];
extern const std::size_t benchImageSize;
