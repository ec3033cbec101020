// Where the program's argument 0 points. The program finds its music by its own rule, the
// last three letters of argument 0 replaced by MOD, so the front ends place argument 0 in
// the folder that holds the shipped module.
#pragma once
#include <string>

namespace host {

inline constexpr const char* kProgramFileName = "vecballs.EXE";
inline constexpr const char* kModuleFileName = "vecballs.MOD";

// data_dir: the value of VECBALLS_DATA_DIR, or nullptr. executable: the running binary's path.
// In order: the folder VECBALLS_DATA_DIR names; the binary's own folder when the module lies
// there (a build tree); the installed data folder relative to the binary.
std::string DefaultProgramPath(const std::string& executable, const char* data_dir);

}  // namespace host
