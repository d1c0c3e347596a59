#pragma once

#include <cstdint>
#include <vector>

#include "tools/resgen/rgba_image.h"

namespace veltrane::resgen {

// A PNG file of an RGBA picture: 8-bit RGBA, no interlace, each row with filter 0, the image
// data zlib-wrapped in stored (uncompressed) deflate blocks, so no compression library is
// needed. Icons of at most 256 x 256 pixels stay small enough for that.
std::vector<std::uint8_t> buildPng(const RgbaImage& image);

}  // namespace veltrane::resgen
