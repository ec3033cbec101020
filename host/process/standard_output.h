// Whether everything the program wrote to standard output arrived.
#pragma once
#include <string>

namespace host {

// Remembers why a write to standard output failed (the first reason), for StdoutWritten; a
// reader gone (EPIPE) is also told to host/process/interrupt.h (NoteBrokenStandardOutput).
void NoteStdoutError(int err);
// Flushes standard output and reports whether everything written to it arrived; false with
// a message such as "cannot write standard output: No space left on device".
bool StdoutWritten(std::string* error);

}  // namespace host
