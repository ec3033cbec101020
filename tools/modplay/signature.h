// The signature at offset 1080 of a module, where trackers mark how many channels it has.
#pragma once
#include <optional>
#include <string>

namespace modplay {

// The signature when it marks a module of more than four channels (6CHN, 8CHN, xxCH, CD81,
// OKTA, FLT8); nullopt for any other file, or one too short to have a signature.
std::optional<std::string> ManyChannelSignature(const std::string& path);

}  // namespace modplay
