// Checks of the outputs a command line asks for, before anything is written: the parsers
// call them, so they hold whichever parser reads the options.
#pragma once
#include <string>
#include <vector>

namespace host {

// One output as the command line names it: the option as typed ("--shot 3:x.png", "--hash")
// and where it goes ("-" for standard output).
struct NamedOutput {
  std::string option;
  std::string path;
};

// Empty when no two of them go to one file or stream; else one line naming two that do.
// Links are followed and standard output is also known by its file (/dev/stdout); a
// character device (/dev/null) may take several.
std::string SharedOutput(const std::vector<NamedOutput>& outputs);

// Whether the output goes to standard output: "-", or a name for its file or pipe
// (/dev/stdout), which the program's own text must then leave to it.
bool IsStandardOutput(const std::string& path);

// Empty when --video's file is of a container that writes one file; else one line that
// lists those.
std::string CheckVideoContainer(const std::string& path);

}  // namespace host
