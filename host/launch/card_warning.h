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

// One line for a dialogue's interrupt answer that is not the line of a card the program
// drives: the player hooks the answered line, the card raises another, and the music stops
// after its first block. Empty when they agree (or the card was warned about already).
std::string AnsweredIrqWarning(const std::optional<pc::BlasterSettings>& card, int answered);

}  // namespace host
