// text_screen_picture OUT.ppm TEXT-FILE [TYPED [WIDTHxHEIGHT]]: the window's text screen after
// the program wrote the file's text, with TYPED typed after it, as a binary PPM picture at its
// own size, or stretched to WIDTHxHEIGHT as the window shows it; for the window tests to
// compare what the window shows against.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/capture/output_file.h"
#include "host/window/text_screen.h"
#include "host/window/text_screen_view.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: text_screen_picture OUT.ppm TEXT-FILE [TYPED [WIDTHxHEIGHT]]\n");
    return 2;
  }
  int width = host::kTextPictureWidth, height = host::kTextPictureHeight;
  if (argc == 5 && std::sscanf(argv[4], "%dx%d", &width, &height) != 2) {
    std::fprintf(stderr, "text_screen_picture: WIDTHxHEIGHT, not %s\n", argv[4]);
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "text_screen_picture: cannot read %s\n", argv[2]);
    return 1;
  }
  host::TextScreen screen;
  screen.Write(std::string(std::istreambuf_iterator<char>(in), {}));
  if (argc >= 4) screen.Type(argv[3]);
  std::vector<uint32_t> pixels;
  host::DrawTextScreen(screen, true, &pixels);
  std::vector<uint32_t> shown(static_cast<size_t>(width) * height);
  host::StretchTextPicture(pixels, width, height, shown.data(), static_cast<size_t>(width));
  std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  for (uint32_t p : shown) {
    ppm.push_back(static_cast<char>(p >> 16));
    ppm.push_back(static_cast<char>(p >> 8));
    ppm.push_back(static_cast<char>(p));
  }
  host::OutputFile out;
  if (!out.Open(argv[1]) || !out.Write(ppm.data(), ppm.size()) || !out.Commit()) {
    std::fprintf(stderr, "text_screen_picture: %s\n", out.error().c_str());
    return 1;
  }
  return 0;
}
