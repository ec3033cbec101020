// Card settings the program cannot drive. A PC set up that way played the show without
// music; the front ends keep that and say why at the start.
#pragma once
#include <optional>
#include <string>

#include "pc/blaster_settings.h"

namespace host {

// One line (without the program's name) for a setting on a DMA channel or an interrupt line
// the program never programs; empty when the card is one it drives, or there is none.
std::string UndrivableCardWarning(const std::optional<pc::BlasterSettings>& card);

}  // namespace host
