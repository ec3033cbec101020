// The signature at offset 1080 of a module, where trackers mark how many channels it has.
// The player's loader takes any signature by its own rule and plays four channels; the
// front ends warn when the file says it has more.
#pragma once
#include <optional>
#include <string>

namespace host {

// The signature when it marks a module of more than four channels (6CHN, 8CHN, xxCH, CD81,
// OKTA, FLT8); nullopt for any other file, or one too short to have a signature.
std::optional<std::string> ManyChannelSignature(const std::string& path);

// One line (without the program's name) for such a module, naming it as `shown_name`;
// empty for any other file.
std::string ManyChannelWarning(const std::string& path, const std::string& shown_name);

}  // namespace host
