// Prints every SendEvent request that any client of the X server makes, as the server takes
// it (its RECORD extension), one line each:
//   DESTINATION CLIENT
// DESTINATION the window it names (decimal, as xdotool gives it), CLIENT the resource base of
// the client that sent it (hexadecimal). The first line, "recording", says when the record
// began; it goes on until the server goes away.
//   x_send_events
// The display is $DISPLAY. Exit status 1 when it cannot record (no server, no RECORD).
#include <xcb/record.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The categories of a record's replies.
constexpr uint8_t kFromClient = 1;
constexpr uint8_t kStartOfData = 4;

uint32_t Card32(const uint8_t* p, bool swapped) {
  return swapped ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
                 : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
}

int Fail(const char* why) {
  std::fprintf(stderr, "x_send_events: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char**) {
  if (argc != 1) {
    std::fprintf(stderr, "usage: x_send_events\n");
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return Fail("no X server");
  const xcb_query_extension_reply_t* record = xcb_get_extension_data(c, &xcb_record_id);
  if (!record || !record->present) return Fail("the server has no RECORD extension");
  std::free(xcb_record_query_version_reply(c, xcb_record_query_version(c, 1, 13), nullptr));

  const xcb_record_context_t context = xcb_generate_id(c);
  const xcb_record_client_spec_t clients = XCB_RECORD_CS_ALL_CLIENTS;
  xcb_record_range_t range{};
  range.core_requests.first = XCB_SEND_EVENT;
  range.core_requests.last = XCB_SEND_EVENT;
  xcb_generic_error_t* error = xcb_request_check(
      c, xcb_record_create_context_checked(c, context, 0, 1, 1, &clients, &range));
  if (error) {
    std::free(error);
    return Fail("the server refused the record");
  }
  // The replies come one for each piece of the record, until the server goes away.
  const xcb_record_enable_context_cookie_t cookie = xcb_record_enable_context(c, context);
  while (xcb_record_enable_context_reply_t* reply =
             xcb_record_enable_context_reply(c, cookie, nullptr)) {
    if (reply->category == kStartOfData) {
      std::printf("recording\n");
    } else if (reply->category == kFromClient) {
      const uint8_t* data = xcb_record_enable_context_data(reply);
      const int size = xcb_record_enable_context_data_length(reply);
      const bool swapped = reply->client_swapped != 0;
      // The requests one after the other, each as long as its length (in 4-byte units) says.
      for (int at = 0; at + 8 <= size;) {
        const uint8_t* request = data + at;
        const int words = swapped ? request[2] << 8 | request[3] : request[3] << 8 | request[2];
        if (words == 0) break;
        if (request[0] == XCB_SEND_EVENT) {
          std::printf("%u %#x\n", Card32(request + 4, swapped), reply->xid_base);
        }
        at += 4 * words;
      }
    }
    std::fflush(stdout);
    std::free(reply);
  }
  return 0;
}
