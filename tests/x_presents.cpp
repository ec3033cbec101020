// Watches the pictures of every top-level window from outside the programs that draw them:
// the X server's DAMAGE extension reports each drawing into a window, one line each,
//   MOMENT WINDOW SERVER-MS LEFT
// MOMENT when the report arrived on the host's steady clock (CLOCK_MONOTONIC, nanoseconds),
// WINDOW its id (decimal, as xdotool gives it), SERVER-MS the server's time of the drawing
// (milliseconds), LEFT the leftmost column it drew in (a part of a window told apart). The
// windows are redirected (Composite), so a window hidden behind another
// still reports what is drawn into it. The first line, "watching MOMENT", says when the
// watch began, and "watch WINDOW" when each window's began; it goes on until the server
// goes away.
//   x_presents
// The display is $DISPLAY. Exit status 1 when it cannot watch (no server, no DAMAGE or
// Composite).
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

constexpr uint8_t kMore = 0x80;  // in a report's level: more boxes of the same drawing follow

int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Once the server has taken the watch (a round trip after it), says so: "watch WINDOW".
void Watch(xcb_connection_t* c, xcb_window_t window) {
  xcb_damage_create(c, xcb_generate_id(c), window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  std::printf("watch %u\n", window);
  std::fflush(stdout);
}

int Fail(const char* why) {
  std::fprintf(stderr, "x_presents: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char**) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: x_presents\n");
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return Fail("no X server");
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c, &xcb_damage_id);
  const xcb_query_extension_reply_t* composite = xcb_get_extension_data(c, &xcb_composite_id);
  if (!damage || !damage->present) return Fail("the server has no DAMAGE extension");
  if (!composite || !composite->present) return Fail("the server has no Composite extension");
  // The server takes a client's requests of an extension only once it said which version it
  // speaks.
  std::free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
  std::free(xcb_composite_query_version_reply(c, xcb_composite_query_version(c, 0, 4), nullptr));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // Drawn off the screen, each window keeps all it is given whatever covers it.
  xcb_composite_redirect_subwindows(c, root, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
  const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &events);
  xcb_flush(c);
  std::printf("watching %lld\n", static_cast<long long>(Now()));
  std::fflush(stdout);
  std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
      xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) Watch(c, children[i]);
  }
  int left = 0x7FFF;  // of the drawing's boxes so far
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    const int64_t at = Now();
    const uint8_t type = event->response_type & 0x7f;
    if (type == damage->first_event + XCB_DAMAGE_NOTIFY) {
      const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
      if (notify->area.x < left) left = notify->area.x;
      if (!(notify->level & kMore)) {
        std::printf("%lld %u %u %d\n", static_cast<long long>(at), notify->drawable,
                    notify->timestamp, left);
        std::fflush(stdout);
        left = 0x7FFF;
      }
    } else if (type == XCB_CREATE_NOTIFY) {
      Watch(c, reinterpret_cast<const xcb_create_notify_event_t*>(event)->window);
    } else if (type == 0) {
      const auto* e = reinterpret_cast<const xcb_generic_error_t*>(event);
      // A window may be gone before its watch is set up, or take none (input only).
      if (e->major_code != damage->major_opcode) {
        std::fprintf(stderr, "x_presents: X error %d\n", e->error_code);
        std::free(event);
        return 1;
      }
    }
    std::free(event);
  }
  return 0;
}
