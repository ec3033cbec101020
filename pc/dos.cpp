/*
 * Carries the program's DOS calls out on the host: text and lines pass through the machine's
 * Console, files through C streams held in the machine's open-file table. A DosFile holds only a
 * position in that table, counted from one, so every file call first turns the handle back into
 * its entry, and one that finds none does nothing or returns 0. Ending the program empties the
 * exit chain first and then unwinds by exception.
 */
#include "pc/dos.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "pc/machine.h"

namespace pc {

namespace {

constexpr size_t kMaxLine = 255;
constexpr size_t kMaxOpenFiles = 15;

std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for the negative values a plain
  // char may hold.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// DOS names are case-insensitive: find the file as written, or the one entry of its
// directory whose name matches without regard to case.
std::optional<std::filesystem::path> Resolve(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path path(name);
  // The exact spelling wins, so where a host directory holds both DATA.BIN and data.bin, the name
  // as given decides.
  if (fs::is_regular_file(path, ec)) return path;
  fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string wanted = Lower(path.filename().string());
  if (wanted.empty()) return std::nullopt;
  // With ec, a directory that cannot be opened yields an empty loop instead of an exception, and
  // OpenFile then returns 2.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (Lower(entry.path().filename().string()) == wanted && entry.is_regular_file(ec)) {
      return entry.path();
    }
  }
  return std::nullopt;
}

Machine::OpenFileState* Lookup(const DosFile& file) {
  auto& files = M().files();
  if (file.handle <= 0 || static_cast<size_t>(file.handle) > files.size()) return nullptr;
  return files[static_cast<size_t>(file.handle - 1)].get();
}

}  // namespace

void Write(std::string_view text) {
  Machine& m = M();
  // One port access is charged per call, whatever the text's length; WriteLn therefore joins the
  // line end on before calling.
  m.Access(m.port_cost());
  m.console().Write(text);
}

void WriteLn(std::string_view text) {
  std::string line(text);
  line += '\n';
  Write(line);
}

std::string ReadLn() {
  Console& console = M().console();
  std::string line = console.ReadLine().value_or(std::string());
  // The carriage return goes before the cut, so it never counts towards the 255, and the echo
  // below shows exactly what the program receives.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxLine) line.resize(kMaxLine);
  if (!console.IsTerminal()) console.Echo(line);
  return line;
}

int ParamCount() {
  return static_cast<int>(M().config().args.size());
}

std::string ParamStr(int index) {
  const MachineConfig& c = M().config();
  if (index == 0) return c.program_path;
  if (index < 0 || index > static_cast<int>(c.args.size())) return {};
  return c.args[static_cast<size_t>(index - 1)];
}

int OpenFile(const std::string& name, DosFile& file) {
  file.handle = 0;
  auto path = Resolve(name);
  if (!path) return 2;
  auto state = std::make_unique<Machine::OpenFileState>();
  // The C library's stream: iostreams and their locales would weigh on the web build.
  state->stream.reset(std::fopen(path->c_str(), "rb"));
  if (!state->stream) return 5;
  std::error_code ec;
  auto size = std::filesystem::file_size(*path, ec);
  if (ec) return 5;
  state->size = static_cast<uint32_t>(std::min<uintmax_t>(size, 0xFFFFFFFFu));
  auto& files = M().files();
  // The lowest empty slot is reused: with handles 1 and 3 open, the next file gets 2. The limit
  // matters only when no slot is empty.
  for (size_t i = 0; i < files.size(); ++i) {
    if (!files[i]) {
      files[i] = std::move(state);
      file.handle = static_cast<int>(i + 1);
      return 0;
    }
  }
  if (files.size() >= kMaxOpenFiles) return 4;
  files.push_back(std::move(state));
  file.handle = static_cast<int>(files.size());
  return 0;
}

void CloseFile(DosFile& file) {
  // The slot is emptied, not erased, since erasing would shift the files behind it away from their
  // handles.
  if (Lookup(file)) M().files()[static_cast<size_t>(file.handle - 1)].reset();
  file.handle = 0;
}

uint32_t FileSize(const DosFile& file) {
  auto* state = Lookup(file);
  return state ? state->size : 0;
}

void SeekFile(DosFile& file, uint32_t position) {
  if (auto* state = Lookup(file)) {
    std::fseek(state->stream.get(), static_cast<long>(position), SEEK_SET);
  }
}

uint32_t ReadFile(DosFile& file, void* dest, uint32_t count) {
  auto* state = Lookup(file);
  if (!state || count == 0) return 0;
  const auto got = static_cast<uint32_t>(std::fread(dest, 1, count, state->stream.get()));
  // Drops the end-of-file or error mark of a short read, so that the next read tries the stream
  // afresh.
  if (got < count) std::clearerr(state->stream.get());
  return got;
}

uint32_t ReadFile(DosFile& file, FarPtr dest, uint32_t count) {
  // At most one segment's worth is read: a count of 70000 gives 65536 bytes, as more would wrap
  // onto bytes just written.
  std::vector<uint8_t> buffer(std::min<uint32_t>(count, 0x10000));
  uint32_t got = ReadFile(file, buffer.data(), static_cast<uint32_t>(buffer.size()));
  Machine& m = M();
  for (uint32_t i = 0; i < got; ++i) {
    m.WriteByte(Linear(dest.seg, static_cast<uint16_t>(dest.off + i)), buffer[i]);
  }
  return got;
}

ExitProcType& ExitProc() {
  return M().exit_proc;
}

void RunExitChain() {
  Machine& m = M();
  while (ExitProcType proc = m.exit_proc) {
    // Cleared first, so a procedure that itself calls Halt runs only the rest of the chain; its
    // exit code then replaces the outer one.
    m.exit_proc = nullptr;
    proc();
  }
}

void Halt(int code) {
  RunExitChain();
  throw ProgramExit{code};
}

}  // namespace pc
