#include "host/capture/png_writer.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/capture/output_file.h"
#include "host/capture/palette_picture.h"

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

// libpng and zlib ask for the same few blocks for every picture: the last picture's are
// handed out again, which spares the system's zeroed pages (the faults, the trimming) each
// time. Each block starts with its size; one cache a thread.
class BlockCache {
 public:
  ~BlockCache() {
    for (void* block : free_) std::free(block);
  }
  void* Take(size_t size) {
    for (size_t i = 0; i < free_.size(); ++i) {
      if (SizeOf(free_[i]) == size) {
        void* block = free_[i];
        free_[i] = free_.back();
        free_.pop_back();
        return static_cast<char*>(block) + kHeader;
      }
    }
    void* block = std::malloc(size + kHeader);
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    return static_cast<char*>(block) + kHeader;
  }
  void Give(void* pointer) {
    if (!pointer) return;
    void* block = static_cast<char*>(pointer) - kHeader;
    if (free_.size() < kKept) {
      free_.push_back(block);
    } else {
      std::free(block);
    }
  }

 private:
  static constexpr size_t kHeader = alignof(std::max_align_t);
  static constexpr size_t kKept = 32;
  static size_t SizeOf(const void* block) {
    size_t size;
    std::memcpy(&size, block, sizeof size);
    return size;
  }
  std::vector<void*> free_;
};

thread_local BlockCache t_blocks;

png_voidp Allocate(png_structp, png_alloc_size_t size) {
  return t_blocks.Take(size);
}

void Release(png_structp, png_voidp pointer) {
  t_blocks.Give(pointer);
}

// Nothing with a destructor is made in this frame after setjmp, so libpng's longjmp out of
// it is safe. palette: nullptr for 8-bit RGB (or RGBA) rows, else the rows are its indices.
bool Encode(int width, int height, bool alpha, const png_byte* rows, const png_color* palette,
            int colours, std::vector<uint8_t>* out, Failure* failure) {
  png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, failure, OnError, OnWarning,
                                              nullptr, Allocate, Release);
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
  // The indices come from the palette itself: libpng need not look at each one again.
  png_set_check_for_invalid_index(png, 0);
  const int type = palette ? PNG_COLOR_TYPE_PALETTE
                   : alpha ? PNG_COLOR_TYPE_RGBA
                           : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, palette, colours);
  png_write_info(png, info);
  const size_t row_bytes = static_cast<size_t>(width) * (palette ? 1 : alpha ? 4 : 3);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, rows + static_cast<size_t>(y) * row_bytes);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// A frame of the show compresses to about 10 KB; the worst case is a little over raw.
void Begin(std::vector<uint8_t>* png, size_t pixels) {
  png->clear();
  png->reserve(pixels / 8);
}

bool Encoded(bool encoded, const Failure& failure, std::string* error) {
  if (!encoded && error) *error = std::string("cannot encode a picture: ") + failure.message;
  return encoded;
}

// alpha: the pixels are 0xAARRGGBB and written as 8-bit RGBA.
bool EncodeAny(int width, int height, const uint32_t* pixels, bool alpha, std::vector<uint8_t>* png,
               std::string* error) {
  // Kept from picture to picture, as the blocks above.
  thread_local PalettePicture indexed;
  if (!alpha && ToPalette(width, height, pixels, &indexed)) return EncodePng(indexed, png, error);
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  Begin(png, count);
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
  Failure failure;
  return Encoded(Encode(width, height, alpha, bytes.data(), nullptr, 0, png, &failure), failure,
                 error);
}

bool WriteAny(const std::string& path, int width, int height, const uint32_t* pixels, bool alpha,
              std::string* error) {
  thread_local std::vector<uint8_t> png;
  if (!EncodeAny(width, height, pixels, alpha, &png, error)) return false;
  OutputFile out;
  if (!out.Open(path) || !out.Write(png.data(), png.size()) || !out.Commit()) {
    if (error) *error = out.error();
    return false;
  }
  return true;
}

}  // namespace

bool EncodePng(const PalettePicture& picture, std::vector<uint8_t>* png, std::string* error) {
  std::array<png_color, 256> palette{};
  const size_t colours = std::min(picture.palette.size(), palette.size());
  for (size_t i = 0; i < colours; ++i) {
    const std::array<uint8_t, 3>& c = picture.palette[i];
    palette[i] = {c[0], c[1], c[2]};
  }
  Begin(png, picture.indices.size());
  Failure failure;
  return Encoded(Encode(picture.width, picture.height, false, picture.indices.data(),
                        palette.data(), static_cast<int>(colours), png, &failure),
                 failure, error);
}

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
