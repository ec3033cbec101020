#include "pc/blaster_settings.h"

namespace pc {
std::optional<BlasterSettings> ParseBlaster(std::string_view, std::string* error) {
  if (error) *error = "not implemented";
  return BlasterSettings{};
}
}  // namespace pc
