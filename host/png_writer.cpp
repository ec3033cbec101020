/*
 * Packs a frame's pixels into RGB bytes, has libpng encode them in memory, and then writes the
 * result to a file. WritePng opens the file only once the encoding has succeeded, so an encoding
 * failure does not touch the path.
 */
#include "host/png_writer.h"

#include <png.h>

#include "host/output_file.h"

namespace host {

bool EncodePng(const pc::Frame& frame, std::vector<uint8_t>* png, std::string* error) {
  std::vector<uint8_t> rgb(frame.pixels.size() * 3);
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    uint32_t p = frame.pixels[i];
    // The red byte is bits 16 to 23 and the top byte is dropped: 0x00FF8040 becomes FF, 80, 40.
    rgb[3 * i] = static_cast<uint8_t>(p >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(p >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(p);
  }
  // The simplified API reports failures in the image record instead of through longjmp.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = pc::Frame::kWidth;
  image.height = pc::Frame::kHeight;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (png_image_write_get_memory_size(image, size, 0, rgb.data(), pc::Frame::kWidth * 3, nullptr) ==
      0) {
    if (error) *error = std::string("cannot encode a picture: ") + image.message;
    png_image_free(&image);
    return false;
  }
  png->resize(size);
  if (png_image_write_to_memory(&image, png->data(), &size, 0, rgb.data(), pc::Frame::kWidth * 3,
                                nullptr) == 0) {
    if (error) *error = std::string("cannot encode a picture: ") + image.message;
    png_image_free(&image);
    return false;
  }
  // The size goes in as the buffer's capacity and comes back as the bytes written, so the vector
  // is cut to the real length.
  png->resize(size);
  return true;
}

bool WritePng(const std::string& path, const pc::Frame& frame, std::string* error) {
  std::vector<uint8_t> png;
  if (!EncodePng(frame, &png, error)) return false;
  OutputFile out;
  // The order matters: a failed Open or Write stops the chain before Commit.
  if (!out.Open(path) || !out.Write(png.data(), png.size()) || !out.Commit()) {
    if (error) *error = out.error();
    return false;
  }
  return true;
}

}  // namespace host
