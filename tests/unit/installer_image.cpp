// The image the installer carries in the native tests, in place of the
// simulator that the real build embeds: NUL, high bytes and CR LF, so that a
// conversion of any kind shows.
#include "installer/installer.h"

namespace installer {
const unsigned char appImage[] = {'M', 'Z', 0x90, 0x00, 0x03, 0x00, 0xFF, 0xFE, 'T',
                                  'W', '\r', '\n', 0x00, 0x80, 0x7F, 'i', 'm', 'g'};
const std::size_t appImageSize = sizeof appImage;
}  // namespace installer
