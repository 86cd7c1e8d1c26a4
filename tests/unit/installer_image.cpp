// The image the installer carries in the native tests, in place of the
// simulator that the real build embeds: NUL, high bytes and CR LF, so that a
// conversion of any kind shows.
#include "installer/installer.h"

namespace installer {
const unsigned char appImage[] = {'M', 'Z', 0x90, 0x00, 0x03, 0x00, 0xFF, 0xFE, 'T',
                                  'W', '\r', '\n', 0x00, 0x80, 0x7F, 'i', 'm', 'g'};
const std::size_t appImageSize = sizeof appImage;
// sha256sum of these 18 bytes, as the build records it for the real image.
const unsigned char appImageSha256[32] = {0xb2, 0x89, 0xcc, 0x3a, 0x75, 0xcb, 0xae, 0x9e, 0x31, 0x04, 0x93,
                                          0xe0, 0x44, 0x61, 0x9f, 0xa8, 0xb0, 0x63, 0xae, 0x49, 0x16, 0xd1,
                                          0x53, 0xcc, 0xe4, 0x1d, 0xfa, 0xab, 0x26, 0x60, 0x68, 0x34};
}  // namespace installer
