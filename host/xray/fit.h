// The X-ray view fitted to a front end's room: enlarged by whole steps where they fit, else
// scaled down by averaging, so that its labels stay legible and nothing is cut off.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/xray/picture.h"

namespace host::xray {

struct Fit {
  int width = 0, height = 0;  // the view's size in the room
  int scale = 1;              // the whole step, or 0: scaled down
};
// The view of view_w x view_h in a room of room_w x room_h (at least 1 x 1).
Fit FitView(int view_w, int view_h, int room_w, int room_h);

// `picture` at fit.width x fit.height into `out` (`stride` pixels a row): each pixel
// repeated by a whole step, or each the average of the part of the picture it covers.
void DrawFitted(const Picture& picture, const Fit& fit, uint32_t* out, size_t stride);

}  // namespace host::xray
