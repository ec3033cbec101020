// The DOS text screen as the window shows it: 80 columns by 25 rows of characters, written
// by the program as the BIOS teletype writes them (a line end, a carriage return, a
// backspace, tabs to every eighth column, a line that reaches the last column going on at
// the start of the next, the screen scrolling up a row when text goes past the bottom), and
// the answer being typed, shown after the cursor until Enter takes it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  // The longest answer kept, as the DOS line input's buffer.
  static constexpr size_t kMaxTyped = 255;

  TextScreen() { Clear(); }

  // The program's text.
  void Write(std::string_view text);
  // A mode set: blank, the cursor at the top left.
  void Clear();

  // The answer being typed: printable characters only (others are ignored), at most
  // kMaxTyped of them.
  void Type(std::string_view chars);
  void Backspace();
  // Esc: the answer typed so far is dropped.
  void CancelAnswer();
  // Enter: the answer, taken off the screen; the console echoes it when the program reads it.
  std::string TakeAnswer();
  const std::string& typed() const { return typed_; }

  // What the screen shows: the program's text with the answer typed so far after it.
  char At(int column, int row) const { return shown_.chars[Index(column, row)]; }
  // The row as text, without trailing blanks.
  std::string Row(int row) const;
  int cursor_column() const { return shown_.column; }
  int cursor_row() const { return shown_.row; }
  // Changes whenever what the screen shows changes.
  uint64_t version() const { return version_; }

 private:
  struct Cells {
    std::array<char, kColumns * kRows> chars{};
    int column = 0;
    int row = 0;
    void Put(char c);
    void LineFeed();
  };
  static size_t Index(int column, int row) { return static_cast<size_t>(row * kColumns + column); }
  void Update();

  Cells cells_;  // the program's text and the answers echoed
  std::string typed_;
  Cells shown_;  // cells_ with typed_ written after the cursor
  uint64_t version_ = 0;
};

}  // namespace host
