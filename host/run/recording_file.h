// A recording read from a file and made the settings of a run, with the checks that refuse
// one that cannot be replayed here: damaged, of a newer version, of another machine class
// or card this program does not know, or made with another music file.
#pragma once
#include <string>

#include "host/launch/settings.h"
#include "host/run/recording.h"

namespace host {

// A recording is small: anything much larger is not one.
inline constexpr size_t kMaxRecordingBytes = size_t{64} << 20;

// False with one line ("FILE: line 3: ...").
bool LoadRecording(const std::string& path, Recording* recording, std::string* error);

// The recording's seed, machine, card, argument 0 and command line as the run's settings.
// False with one line when the command line gave one of them too (argument 0 may be given:
// the program then finds the music beside it) or the recording names a machine class this
// program does not have.
bool ApplyRecording(const Recording& recording, Settings* settings, std::string* error);

// Empty when the music file that argument 0 leads to is the recorded one; else one line.
std::string MusicMismatch(const Recording& recording, const std::string& program_path);

}  // namespace host
