// The containers --video may write, apart from the recorder so that the command line's checks
// (also built into the web page, which runs no ffmpeg) can name them.
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "host/capture/video_recorder.h"

namespace host {
namespace {

std::string Extension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

const std::vector<std::string>& VideoRecorder::Containers() {
  // Each writes one file holding picture and sound, and its players expect 4:2:0 colour.
  static const std::vector<std::string> kContainers = {".mp4",  ".m4v", ".mov", ".mkv",
                                                       ".webm", ".avi", ".ts",  ".flv"};
  return kContainers;
}

bool VideoRecorder::IsContainer(const std::string& path) {
  const std::string ext = Extension(path);
  for (const std::string& e : Containers()) {
    if (ext == e) return true;
  }
  return false;
}

}  // namespace host
