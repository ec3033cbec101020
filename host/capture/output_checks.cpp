#include "host/capture/output_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "host/capture/video_recorder.h"

namespace host {

namespace {

// What decides that two outputs are one: the file's identity where it exists, else the
// name it would be created under, with the links on the way resolved.
struct Where {
  bool stream = false;  // standard output
  dev_t dev = 0;
  ino_t ino = 0;
  std::string name;
  bool operator==(const Where&) const = default;
};

std::optional<Where> Locate(const std::string& path) {
  Where w;
  if (path == "-") {
    w.stream = true;
    return w;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISCHR(st.st_mode)) return std::nullopt;
    // Standard output's own file or pipe, under another name (/dev/stdout).
    struct stat out {};
    if (fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino) {
      w.stream = true;
      return w;
    }
    w.dev = st.st_dev;
    w.ino = st.st_ino;
    return w;
  }
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  std::filesystem::path p = std::filesystem::weakly_canonical(absolute, ec);
  w.name = (ec ? absolute.lexically_normal() : p.lexically_normal()).string();
  return w;
}

}  // namespace

bool IsStandardOutput(const std::string& path) {
  const std::optional<Where> where = Locate(path);
  return where && where->stream;
}

std::string SharedOutput(const std::vector<NamedOutput>& outputs) {
  std::vector<std::optional<Where>> places;
  for (const NamedOutput& o : outputs) places.push_back(Locate(o.path));
  for (size_t i = 0; i < outputs.size(); ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (!places[i] || places[i] != places[j]) continue;
      const bool stream = places[i]->stream;
      return outputs[j].option + " and " + outputs[i].option + " are one " +
             (stream ? "stream: standard output" : "file: " + outputs[i].path);
    }
  }
  return "";
}

std::string CheckVideoContainer(const std::string& path) {
  if (VideoRecorder::IsContainer(path)) return "";
  // ffmpeg picks the container by the extension.
  if (std::filesystem::path(path).extension().string().size() < 2) {
    return "--video wants a file name with an extension such as .mp4 or .webm";
  }
  std::string list;
  for (const std::string& e : VideoRecorder::Containers()) list += (list.empty() ? "" : " ") + e;
  return "--video writes one file: " + path + " is not of " + list;
}

}  // namespace host
