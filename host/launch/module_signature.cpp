/*
 * Reads the four bytes at offset 1080 of a file and turns a known many-channel mark into one line
 * of warning text. The warning rests wholly on the signature lookup, so a file that cannot be
 * opened gives no warning.
 */
#include "host/launch/module_signature.h"

#include <cctype>
#include <cstdio>
#include <memory>

namespace host {

std::optional<std::string> ManyChannelSignature(const std::string& path) {
  // The C library's stream, not iostreams, which would weigh on the web build.
  struct Close {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  const std::unique_ptr<std::FILE, Close> in(std::fopen(path.c_str(), "rb"));
  char tag[4];
  // A seek past the end can succeed, so the read's count is what turns away files under 1084
  // bytes.
  if (!in || std::fseek(in.get(), 1080, SEEK_SET) != 0 || std::fread(tag, 1, 4, in.get()) != 4)
    return std::nullopt;
  const std::string s(tag, 4);
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  if (s == "6CHN" || s == "8CHN" || s == "CD81" || s == "OKTA" || s == "FLT8") return s;
  // "12CH" passes here, "M.K." does not.
  if (digit(s[0]) && digit(s[1]) && s[2] == 'C' && s[3] == 'H') return s;
  return std::nullopt;
}

std::string ManyChannelWarning(const std::string& path, const std::string& shown_name) {
  auto signature = ManyChannelSignature(path);
  if (!signature) return {};
  return "warning: " + shown_name + " has the signature \"" + *signature +
         "\" of a module with more than four channels; only four-channel modules play correctly";
}

}  // namespace host
