#pragma once

#include <string>

#include "picture/raster.h"

namespace morvelin::picture {

// `raster` as a Windows bitmap: the 14-byte file header, the 40-byte
// information header, then 24 bits a pixel (blue, green, red), the rows
// from the bottom up, each padded to a multiple of 4 bytes.
std::string BmpFile(const Raster& raster);

// `raster` as a PNG: 8 bits a channel of red, green and blue, no filter,
// the zlib stream in stored (uncompressed) deflate blocks. As large as the
// bitmap, and read wherever PNG is.
std::string PngFile(const Raster& raster);

}  // namespace morvelin::picture
