#include "host/capture/png_writer.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>

#include "host/capture/output_file.h"

namespace host {

namespace {

// libpng reports a failure by jumping back to Encode, with its message kept here.
struct Failure {
  char message[256] = "";
};

void OnError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void Append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void Flush(png_structp) {}

// A frame's pixels as palette indices. The VGA shows at most 256 colours at once, so a
// frame always fits a palette; one byte a pixel gives zlib a third of the data to compress.
struct Indexed {
  std::vector<png_byte> pixels;
  std::vector<png_color> palette;
};

// False when the frame holds more than 256 colours (never for a scanned-out frame).
bool IndexColours(const uint32_t* pixels, size_t count, Indexed* out) {
  // Open addressing over 1024 slots keeps the probes short for at most 256 colours.
  constexpr uint32_t kSlots = 1024;
  constexpr uint32_t kEmpty = 0xFFFFFFFF;
  std::array<uint32_t, kSlots> colours;
  std::array<uint8_t, kSlots> indices{};
  colours.fill(kEmpty);
  out->pixels.resize(count);
  out->palette.clear();
  uint32_t last = kEmpty;
  uint8_t last_index = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i] & 0xFFFFFF;
    if (p != last) {
      uint32_t slot = (p * 2654435761u) >> 22;
      while (colours[slot] != p && colours[slot] != kEmpty) slot = (slot + 1) & (kSlots - 1);
      if (colours[slot] == kEmpty) {
        if (out->palette.size() == 256) return false;
        colours[slot] = p;
        indices[slot] = static_cast<uint8_t>(out->palette.size());
        out->palette.push_back({static_cast<png_byte>(p >> 16), static_cast<png_byte>(p >> 8),
                                static_cast<png_byte>(p)});
      }
      last = p;
      last_index = indices[slot];
    }
    out->pixels[i] = last_index;
  }
  return true;
}

// Nothing with a destructor is made in this frame after setjmp, so libpng's longjmp out of
// it is safe. palette: nullptr for 8-bit RGB (or RGBA) rows, else the rows are its indices.
bool Encode(int width, int height, bool alpha, const png_byte* rows,
            const std::vector<png_color>* palette, std::vector<uint8_t>* out, Failure* failure) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, OnError, OnWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, Append, Flush);
  // The show's pictures are large areas of one colour: zlib's quick level 2 without row
  // filters makes files a little smaller than libpng's defaults do, in a fraction of the time,
  // so a frame series keeps up with the show.
  png_set_compression_level(png, 2);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  const int type = palette ? PNG_COLOR_TYPE_PALETTE
                   : alpha ? PNG_COLOR_TYPE_RGBA
                           : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, palette->data(), static_cast<int>(palette->size()));
  png_write_info(png, info);
  const size_t row_bytes = static_cast<size_t>(width) * (palette ? 1 : alpha ? 4 : 3);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, rows + static_cast<size_t>(y) * row_bytes);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// alpha: the pixels are 0xAARRGGBB and written as 8-bit RGBA.
bool EncodeAny(int width, int height, const uint32_t* pixels, bool alpha, std::vector<uint8_t>* png,
               std::string* error) {
  const size_t count = static_cast<size_t>(width) * height;
  png->clear();
  // A frame of the show compresses to about 10 KB; the worst case is a little over raw.
  png->reserve(count / 8);
  Failure failure;
  bool encoded;
  if (Indexed indexed; !alpha && IndexColours(pixels, count, &indexed)) {
    encoded = Encode(width, height, false, indexed.pixels.data(), &indexed.palette, png, &failure);
  } else {
    const size_t channels = alpha ? 4 : 3;
    std::vector<png_byte> bytes(count * channels);
    for (size_t i = 0; i < count; ++i) {
      uint32_t p = pixels[i];
      png_byte* out = &bytes[channels * i];
      out[0] = static_cast<png_byte>(p >> 16);
      out[1] = static_cast<png_byte>(p >> 8);
      out[2] = static_cast<png_byte>(p);
      if (alpha) out[3] = static_cast<png_byte>(p >> 24);
    }
    encoded = Encode(width, height, alpha, bytes.data(), nullptr, png, &failure);
  }
  if (!encoded) {
    if (error) *error = std::string("cannot encode a picture: ") + failure.message;
    return false;
  }
  return true;
}

bool WriteAny(const std::string& path, int width, int height, const uint32_t* pixels, bool alpha,
              std::string* error) {
  std::vector<uint8_t> png;
  if (!EncodeAny(width, height, pixels, alpha, &png, error)) return false;
  OutputFile out;
  if (!out.Open(path) || !out.Write(png.data(), png.size()) || !out.Commit()) {
    if (error) *error = out.error();
    return false;
  }
  return true;
}

}  // namespace

bool EncodePng(int width, int height, const uint32_t* pixels, std::vector<uint8_t>* png,
               std::string* error) {
  return EncodeAny(width, height, pixels, false, png, error);
}

bool EncodePng(const pc::Frame& frame, std::vector<uint8_t>* png, std::string* error) {
  return EncodePng(pc::Frame::kWidth, pc::Frame::kHeight, frame.pixels.data(), png, error);
}

bool WritePng(const std::string& path, int width, int height, const uint32_t* pixels,
              std::string* error) {
  return WriteAny(path, width, height, pixels, false, error);
}

bool WriteAlphaPng(const std::string& path, int width, int height, const uint32_t* pixels,
                   std::string* error) {
  return WriteAny(path, width, height, pixels, true, error);
}

bool WritePng(const std::string& path, const pc::Frame& frame, std::string* error) {
  return WritePng(path, pc::Frame::kWidth, pc::Frame::kHeight, frame.pixels.data(), error);
}

}  // namespace host
