/*
 * Builds argument 0 from up to three folders and stops at the first that applies, so the disk is
 * looked at only when no data folder was given.
 */
#include "host/launch/data_dir.h"

#include <filesystem>

#include "vecballs/version.h"

namespace host {

std::string DefaultProgramPath(const std::string& executable, const char* data_dir) {
  namespace fs = std::filesystem;
  if (data_dir && *data_dir) return (fs::path(data_dir) / kProgramFileName).string();
  const fs::path folder = fs::path(executable).parent_path();
  std::error_code ec;
  // A failed lookup counts as absent instead of throwing.
  if (executable.empty() || fs::exists(folder / kModuleFileName, ec)) {
    return (folder / kProgramFileName).string();
  }
  return (folder / VECBALLS_DATA_FROM_BIN / kProgramFileName).lexically_normal().string();
}

}  // namespace host
