#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace brisolde {

// An 8-bit grey and alpha image (two bytes a pixel, rows top down) as a PNG
// file, its image data in stored (uncompressed) deflate blocks: the small
// icons we pack need no compressor.
std::string EncodeGreyAlphaPng(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels);

}  // namespace brisolde
