/*
 * Measures and draws the X-ray view's labels in one fixed-width font, handing the shared text
 * routine the picture's own pixels to write into.
 */
#include "host/xray/label_font.h"

#include "host/text/draw_text.h"
#include "host/xray/picture.h"

namespace host::xray {

int TextAdvance() {
  return text::kLabelFont.width;
}

int LineHeight() {
  // The extra pixel row keeps stacked labels apart.
  return text::kLabelFont.height + 1;
}

int TextWidth(std::string_view s) {
  return static_cast<int>(s.size()) * TextAdvance();
}

int DrawText(Picture& picture, int x, int y, std::string_view s, uint32_t colour) {
  const text::Canvas<uint32_t> canvas{picture.data(), picture.width(), picture.height(),
                                      static_cast<size_t>(picture.width())};
  return text::DrawText(canvas, text::kLabelFont, x, y, s, colour);
}

}  // namespace host::xray
