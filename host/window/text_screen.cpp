#include "host/window/text_screen.h"

#include <algorithm>

namespace host {

void TextScreen::Cells::LineFeed() {
  if (row + 1 < kRows) {
    ++row;
    return;
  }
  // Past the bottom: everything moves up a row and the new bottom row is blank.
  std::copy(chars.begin() + kColumns, chars.end(), chars.begin());
  std::fill(chars.end() - kColumns, chars.end(), ' ');
}

void TextScreen::Cells::Put(char c) {
  switch (c) {
    case '\n':  // the console's line end: a carriage return and a line feed
      column = 0;
      LineFeed();
      return;
    case '\r':
      column = 0;
      return;
    case '\b':
      column = std::max(0, column - 1);
      return;
    case '\a':  // the bell: no speaker here
      return;
    case '\t':
      do {
        Put(' ');
      } while (column % 8 != 0);
      return;
    default:
      chars[Index(column, row)] = c;
      // The cursor never rests past the last column: the line goes on at the next row's start.
      if (++column == kColumns) {
        column = 0;
        LineFeed();
      }
  }
}

void TextScreen::Write(std::string_view text) {
  for (char c : text) cells_.Put(c);
  Update();
}

void TextScreen::Clear() {
  cells_.chars.fill(' ');
  cells_.column = cells_.row = 0;
  Update();
}

void TextScreen::Type(std::string_view chars) {
  for (char c : chars) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F && typed_.size() < kMaxTyped) typed_.push_back(c);
  }
  Update();
}

void TextScreen::Backspace() {
  if (typed_.empty()) return;
  typed_.pop_back();
  Update();
}

void TextScreen::CancelAnswer() {
  typed_.clear();
  Update();
}

std::string TextScreen::TakeAnswer() {
  std::string line;
  line.swap(typed_);
  Update();
  return line;
}

std::string TextScreen::Row(int row) const {
  std::string text(shown_.chars.begin() + row * kColumns,
                   shown_.chars.begin() + (row + 1) * kColumns);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

void TextScreen::Update() {
  shown_ = cells_;
  for (char c : typed_) shown_.Put(c);
  ++version_;
}

}  // namespace host
