// x_covered_drawings COUNT: for the test of x_presents, on $DISPLAY, makes an input-only
// window (which takes no watch of drawings) and a window wholly covered by another, prints
// the covered one's id (decimal), and once a line comes on standard input draws into it
// COUNT times, each drawing finished before the next.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

xcb_window_t Make(xcb_connection_t* c, const xcb_screen_t* screen, uint16_t window_class, int16_t x,
                  int16_t y, uint16_t size) {
  const xcb_window_t id = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, x, y, size, size, 0, window_class,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_map_window(c, id);
  return id;
}

void Sync(xcb_connection_t* c) {
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x_covered_drawings COUNT\n");
    return 2;
  }
  const int count = std::atoi(argv[1]);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "x_covered_drawings: no X server\n");
    return 1;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  Make(c, screen, XCB_WINDOW_CLASS_INPUT_ONLY, 0, 0, 50);
  const xcb_window_t covered = Make(c, screen, XCB_WINDOW_CLASS_INPUT_OUTPUT, 20, 20, 100);
  Make(c, screen, XCB_WINDOW_CLASS_INPUT_OUTPUT, 10, 10, 200);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  const uint32_t white = screen->white_pixel;
  xcb_create_gc(c, gc, covered, XCB_GC_FOREGROUND, &white);
  Sync(c);
  std::printf("%u\n", covered);
  std::fflush(stdout);
  if (std::getchar() == EOF) return 1;
  for (int i = 0; i < count; ++i) {
    const xcb_rectangle_t box = {static_cast<int16_t>(i % 50), 0, 10, 10};
    xcb_poly_fill_rectangle(c, covered, gc, 1, &box);
    Sync(c);
  }
  xcb_disconnect(c);
  return 0;
}
