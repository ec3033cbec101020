/*
 * Turns a file into a Recording, and a Recording into the Settings of a run, with every refusal
 * handed back as one line of text. LoadRecording vets and reads the bytes and leaves their parsing
 * to ReadRecording. ApplyRecording then fills the settings, keeping a program path already given,
 * so MusicMismatch has to be asked about the path the run will really use. Nothing is kept between
 * calls.
 */
#include "host/run/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "driver/dialogue.h"
#include "pc/machine_class.h"

namespace host {

bool LoadRecording(const std::string& path, Recording* recording, std::string* error) {
  // Opened without blocking (a FIFO with no writer) and looked at before it is read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  // Zeroed because the mode is read below even when fstat fails; it then matches neither a folder
  // nor a regular file and gets the last message.
  struct stat st {};
  std::string text;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<uint64_t>(st.st_size) <= kMaxRecordingBytes;
  if (!ok) {
    *error = path + (S_ISDIR(st.st_mode)   ? ": is a folder, not a recording"
                     : S_ISREG(st.st_mode) ? ": too large to be a recording"
                                           : ": not a regular file, not a recording");
  }
  // The limit is checked again here, since the file can grow after fstat: exactly 67108864 bytes
  // pass, one more is refused.
  while (ok) {
    char buffer[65536];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = path + ": " + std::strerror(errno);
      // Leaves the loop instead of returning, so that the one close below serves failures too.
      ok = false;
    } else if (n == 0) {
      break;
    } else if (text.size() + static_cast<size_t>(n) > kMaxRecordingBytes) {
      *error = path + ": too large to be a recording";
      ok = false;
    } else {
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  close(fd);
  if (!ok) return false;
  std::string why;
  if (!ReadRecording(text, recording, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}

bool ApplyRecording(const Recording& recording, Settings* settings, std::string* error) {
  // The first one set, in this order, is the one named: with both a seed and a machine given, the
  // message says --seed.
  const char* given = settings->answers         ? "--answers"
                      : settings->seed          ? "--seed"
                      : settings->machine       ? "--machine"
                      : settings->blaster       ? "--blaster"
                      : !settings->args.empty() ? "the program's command line"
                                                : nullptr;
  if (given) {
    *error = std::string("--replay takes the run's settings from the recording; ") + given +
             " cannot be given with it";
    return false;
  }
  // Still unset at this point, or the check above would have returned, so an unknown class leaves
  // the settings as they came.
  settings->machine = pc::FindMachineClass(recording.machine);
  if (!settings->machine) {
    *error = "the recording's machine \"" + EscapeText(recording.machine) +
             "\" is not one this program has (" + pc::MachineClassNames() + ")";
    return false;
  }
  settings->seed = recording.seed;
  settings->blaster = recording.card ? *recording.card : std::string("none");
  if (!settings->program_path) settings->program_path = recording.program_path;
  settings->args = recording.args;
  return true;
}

std::string MusicMismatch(const Recording& recording, const std::string& program_path) {
  const MusicId here = IdentifyMusic(program_path);
  if (here == recording.music) return {};
  const std::string path = driver::MusicFileNameFor(program_path);
  const std::string recorded = recording.music.name.empty()
                                   ? "no music file"
                                   : "the music file " + recording.music.name + " of " +
                                         std::to_string(recording.music.size) + " bytes";
  // An empty name means no file was found, so the message shows the path that was tried.
  const std::string found = here.name.empty()
                                ? "there is none at " + path
                                : path + " is another (" + std::to_string(here.size) + " bytes)";
  return "the recording was made with " + recorded + ", and " + found +
         "; --program-path names the folder of the one it was made with";
}

}  // namespace host
