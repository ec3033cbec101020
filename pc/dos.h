// DOS services the program uses: the console, the command line, files, the exit-procedure
// chain and ending the program.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/memory.h"

namespace pc {

// Console output, as DOS writes it.
void Write(std::string_view text);
void WriteLn(std::string_view text = {});
// Reads one line of up to 255 characters, without its line end. When the input is not a
// terminal the line is echoed with its line end; at end of input the line is empty.
std::string ReadLn();

// The command line: ParamStr(0) is the program's full path.
int ParamCount();
std::string ParamStr(int index);

// Files, opened read-only. A name that does not exist as written is matched case-insensitively
// within its directory. Handles are small positive numbers; 0 is not a handle.
struct DosFile {
  int handle = 0;
};
// Returns 0 on success or a DOS error code (2 file not found, 3 path not found, 4 too many
// open files, 5 access denied).
int OpenFile(const std::string& name, DosFile& file);
void CloseFile(DosFile& file);
uint32_t FileSize(const DosFile& file);
void SeekFile(DosFile& file, uint32_t position);
// Reads into modelled memory at dest (offsets wrap inside the segment). Returns bytes read.
uint32_t ReadFile(DosFile& file, FarPtr dest, uint32_t count);
// Reads into the program's own variables.
uint32_t ReadFile(DosFile& file, void* dest, uint32_t count);

// The exit-procedure chain: at program end the runtime calls ExitProc while it is not nil,
// clearing it before each call, so each procedure may install the one it saved.
using ExitProcType = void (*)();
ExitProcType& ExitProc();
// Calls ExitProc while it is set, clearing it before each call, as the runtime does at
// program end (and a front end when it ends the program itself).
void RunExitChain();

// Ends the program: runs the exit chain, then unwinds to the front end with the code.
[[noreturn]] void Halt(int code);

struct ProgramExit {
  int code;
};

}  // namespace pc
