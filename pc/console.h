// Where the DOS console goes on the host: a terminal, a pipe, or a test's strings (the
// front ends' consoles are in host/).
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace pc {

class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view text) = 0;
  // One line without its line end; nullopt at end of input.
  virtual std::optional<std::string> ReadLine() = 0;
  // A terminal echoes what is typed itself and can be cleared.
  virtual bool IsTerminal() const = 0;
  // Shows an answer read from elsewhere than a terminal, as a terminal would have.
  virtual void Echo(std::string_view line) { Write(std::string(line) + "\n"); }
  virtual void Clear() {}
};

// Scripted input and captured output: the machine's own console when the host gives none,
// and the tests'.
class StringConsole : public Console {
 public:
  explicit StringConsole(std::string input = {}) : input_(std::move(input)) {}
  void Write(std::string_view text) override { output_ += text; }
  std::optional<std::string> ReadLine() override;
  bool IsTerminal() const override { return false; }
  const std::string& output() const { return output_; }
  void set_input(std::string input) { input_ = std::move(input), pos_ = 0; }

 private:
  std::string input_;
  size_t pos_ = 0;
  std::string output_;
};

}  // namespace pc
