/*
 * Turns one table of options into a parser, a help text and a bash completion script.
 * ParseCommandLine builds getopt_long's inputs from the table, then hands each value or word to
 * its setter, and the first setter to return a message ends the parse. The setters write through
 * pointers they captured, so the caller's options struct is filled as the line is read and may be
 * half filled after an error. Parsing works on getopt_long's global state, so two parses must not
 * run at once.
 */
#include "host/launch/option_table.h"

#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/launch/values.h"
#include "vecballs/version.h"

namespace host {

namespace {

// getopt_long's code for option i: its short form, else a number past every character.
constexpr int kLongOnly = 256;
// The code is unique per option: a short form 'o' gives 111, while the option at index 3 without a
// short form gives 259. The cast to unsigned char keeps letters in 0 to 255, below kLongOnly.
int CodeOf(const CommandLine& line, size_t i) {
  const char s = line.options[i].short_name;
  return s ? static_cast<unsigned char>(s) : kLongOnly + static_cast<int>(i);
}

// The reverse of CodeOf, which also accepts the second short form, since getopt_long returns that
// letter itself. Returns null for a code outside the table. The pointer is into line.options and
// lives as long as that does.
const Option* ByCode(const CommandLine& line, int code) {
  for (size_t i = 0; i < line.options.size(); ++i) {
    const char second = line.options[i].second_short;
    if (CodeOf(line, i) == code || (second && static_cast<unsigned char>(second) == code)) {
      return &line.options[i];
    }
  }
  return nullptr;
}

// "-o, -w, " for an option's short forms; empty without one.
std::string ShortForms(const Option& o) {
  std::string forms;
  for (char s : {o.short_name, o.second_short}) {
    if (s) forms += std::string("-") + s + ", ";
  }
  return forms;
}

// Why getopt_long refused the word: it names no option, more than one, or gives a value to
// an option that takes none.
std::string Refusal(const CommandLine& line, const std::string& word, int code) {
  // In a cluster such as -xyz only the refused letter is named, which is what code holds here.
  if (!word.starts_with("--")) {
    return "unknown option -" + std::string(1, static_cast<char>(code ? code : '?'));
  }
  const size_t eq = word.find('=');
  // For "--name=x" the = is at 6, so 4 characters are taken after the dashes.
  const std::string name = word.substr(2, eq == std::string::npos ? eq : eq - 2);
  std::vector<std::string> matches;
  for (const Option& o : line.options) {
    // An exact name beats longer names that begin with it: with "shot" and "shots" in the table,
    // --shot is not ambiguous. getopt_long matches abbreviations the same way.
    if (o.name == name) {
      matches = {o.name};
      break;
    }
    if (o.name.starts_with(name)) matches.push_back(o.name);
  }
  // One match means the name itself was good, so the refusal can only be about a value given to an
  // option without one.
  if (matches.size() == 1) return "--" + matches[0] + " takes no value";
  if (matches.empty()) return "unknown option --" + name;
  std::string list;
  for (const std::string& m : matches) {
    list += list.empty() ? "--" : ", --";
    list += m;
  }
  return "--" + name + " is ambiguous (" + list + ")";
}

std::string Unexpected(const std::string& word) {
  std::string text = "unexpected argument \"";
  text += word;
  text += '"';
  return text;
}

// For text inside single quotes in the shell: each quote closes the string, adds an escaped quote
// and opens it again, so it's becomes it'\''s.
std::string Escaped(const std::string& word) {
  std::string out;
  for (char c : word) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out;
}

// The shell command that fills COMPREPLY for one kind of completion. The words are joined by
// blanks because compgen -W splits its list there, and escaped because the list stands in single
// quotes.
std::string CompgenFor(Completion completion, const std::vector<std::string>& words) {
  switch (completion) {
    case Completion::kFile:
      return "compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\"))";
    case Completion::kDirectory:
      return "compopt -o filenames; COMPREPLY=($(compgen -d -- \"$cur\"))";
    case Completion::kWords: {
      std::string list;
      for (const std::string& w : words) {
        if (!list.empty()) list += ' ';
        list += Escaped(w);
      }
      return std::string("COMPREPLY=($(compgen -W '") + list + "' -- \"$cur\"))";
    }
    case Completion::kNothing:
      break;
  }
  return "COMPREPLY=()";
}

}  // namespace

// getopt_long wants a writable, null-terminated array of char pointers, so the words are copied
// first. The pointers are taken only once words is complete: growing it later could move the
// strings and leave them dangling.
std::string ParseCommandLine(const CommandLine& line, const std::vector<std::string>& argv) {
  std::vector<std::string> words;
  words.reserve(argv.size() + 1);
  words.push_back(line.program);
  words.insert(words.end(), argv.begin(), argv.end());
  std::vector<char*> pointers;
  for (std::string& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  // "-": words come back in order as code 1; ":": a missing value is told apart from an
  // unknown option, and nothing is printed.
  std::string short_forms = "-:";
  std::vector<option> long_forms;
  for (size_t i = 0; i < line.options.size(); ++i) {
    const Option& o = line.options[i];
    for (char s : {o.short_name, o.second_short}) {
      if (!s) continue;
      short_forms += s;
      if (!o.value.empty()) short_forms += ':';
    }
    // With a null flag pointer getopt_long returns the last field, the option's code, which ByCode
    // maps back. The name pointers borrow from line.options.
    long_forms.push_back({o.name.c_str(), o.value.empty() ? no_argument : required_argument,
                          nullptr, CodeOf(line, i)});
  }
  // getopt_long finds the end of the table by this all-zero entry.
  long_forms.push_back({nullptr, 0, nullptr, 0});

  // getopt_long keeps its place in globals; 0 starts it afresh on every C library.
  optind = 0;
  opterr = 0;
  std::string error;
  while (error.empty()) {
    // optind is still 0 before the first call, though scanning starts at word 1, after the program
    // name.
    const int before = std::max(optind, 1);
    const int code =
        getopt_long(argc, pointers.data(), short_forms.c_str(), long_forms.data(), nullptr);
    if (code == -1) break;
    // The word getopt_long was looking at: the one it stepped past, or the one it is still
    // in (a cluster of short forms).
    const std::string word = words[std::min(optind > before ? optind - 1 : optind, argc - 1)];
    if (code == 1) {
      if (!line.word || !line.words_before_dashes) return Unexpected(word);
      error = line.word(optarg);
    } else if (code == '?') {
      return Refusal(line, word, optopt);
    } else if (code == ':') {
      const Option* o = ByCode(line, optopt);
      if (!o) return "an option needs a value";
      // The short form as typed: optopt is its letter.
      const std::string name =
          word.starts_with("--") ? "--" + o->name : std::string("-") + static_cast<char>(optopt);
      return name + " needs a value";
    } else if (const Option* o = ByCode(line, code)) {
      // optarg is null for an option without a value, and a std::string must not be built from
      // null.
      error = o->set(optarg ? optarg : "");
    }
  }
  // What is left after getopt_long stops are the words behind --. They go to the same setter even
  // when words_before_dashes is false.
  for (int i = optind; error.empty() && i < argc; ++i) {
    if (!line.word) return Unexpected(words[static_cast<size_t>(i)]);
    error = line.word(words[static_cast<size_t>(i)]);
  }
  // Runs only after each setter has succeeded, so it can rely on the values. ReadCommandLine
  // answers --help after this, so a check that demands a word has to let a help request through.
  if (error.empty() && line.check) error = line.check();
  return error;
}

// Two passes: the first builds the left column and finds its width, the second lays the help text
// beside it.
std::string CommandLineUsage(const CommandLine& line) {
  std::string text = "usage: " + line.usage + "\n" + line.summary + "\n\n";
  std::vector<std::string> lefts;
  size_t width = 0;
  bool any_short = false;
  for (const Option& o : line.options) any_short |= o.short_name != 0;
  for (const Option& o : line.options) {
    // Four blanks are as wide as "-h, ", which keeps the long names in line when some options have
    // a short form.
    std::string left = o.short_name ? ShortForms(o) : any_short ? "    " : "";
    left += "--" + o.name;
    if (!o.value.empty()) left += " " + o.value;
    lefts.push_back(left);
    width = std::max(width, left.size());
  }
  // Past this the help starts on a line of its own.
  constexpr size_t kMaxLeft = 24;
  width = std::min(width, kMaxLeft);
  // Two blanks before the left column and two after it: at the full width of 24 the help starts at
  // column 28.
  const std::string indent(2 + width + 2, ' ');
  for (size_t i = 0; i < line.options.size(); ++i) {
    std::string left = "  " + lefts[i];
    // A left part of 30 characters is wider than the column, so its help moves to the next line at
    // the same indent.
    if (lefts[i].size() > width) {
      left += "\n" + indent;
    } else {
      left.resize(indent.size(), ' ');
    }
    text += left;
    const std::string& help = line.options[i].help;
    for (size_t start = 0; start < help.size();) {
      size_t end = help.find('\n', start);
      if (end == std::string::npos) end = help.size();
      // The first line of help follows the left column directly; only the later ones need the
      // indent.
      if (start > 0) text += indent;
      text += help.substr(start, end - start) + "\n";
      start = end + 1;
    }
  }
  if (!line.epilogue.empty()) text += line.epilogue;
  return text;
}

std::string BashCompletion(const CommandLine& line) {
  std::string function = "_";
  // Gives the shell function a plain name: my-tool.x becomes _my_tool_x.
  for (char c : line.program) function += (c == '-' || c == '.') ? '_' : c;
  std::string names;
  std::string cases;
  for (const Option& o : line.options) {
    names += (names.empty() ? "--" : " --") + o.name;
    // After an option without a value the next word is completed as usual, so it needs no case.
    if (o.value.empty()) continue;
    std::string pattern = "--" + o.name;
    for (char s : {o.short_name, o.second_short}) {
      if (s) pattern += std::string("|-") + s;
    }
    cases += "        " + pattern + ")\n            " + CompgenFor(o.completion, o.words) +
             "\n            return ;;\n";
  }
  const std::string words = line.word ? CompgenFor(line.word_completion, {}) : "COMPREPLY=()";
  // The order inside the script matters. The = repair comes first, because bash splits --name=val
  // into three words and the option is then two words back. The search for an earlier -- comes
  // next, so nothing behind it is offered as an option. Only then are an option's value, the
  // option names and plain words tried.
  return "# bash completion for " + line.program + ", made from its option table\n" + function +
         "()\n"
         "{\n"
         "    local cur=${COMP_WORDS[COMP_CWORD]} prev= i\n"
         "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
         "    # bash splits --name=value at the =\n"
         "    if [[ $cur == = ]]; then\n"
         "        cur=\n"
         "    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
         "        prev=${COMP_WORDS[COMP_CWORD-2]}\n"
         "    fi\n"
         "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "        if [[ ${COMP_WORDS[i]} == -- ]]; then\n"
         "            " +
         words +
         "\n"
         "            return\n"
         "        fi\n"
         "    done\n"
         "    case $prev in\n" +
         cases +
         "    esac\n"
         "    if [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W '" +
         names +
         " --' -- \"$cur\"))\n"
         "        return\n"
         "    fi\n"
         "    " +
         words +
         "\n"
         "}\n"
         "complete -F " +
         function + " " + line.program + "\n";
}

Option WithSecondShort(Option option, char second_short) {
  option.second_short = second_short;
  return option;
}

// The setter keeps the pointer, so *into must outlive the table. Giving the flag twice leaves it
// true.
Option Flag(std::string name, char short_name, std::string help, bool* into) {
  return {std::move(name), short_name, "", std::move(help), [into](const std::string&) {
            *into = true;
            return std::string();
          }};
}

Option Named(const std::string& name, char short_name, std::string value, std::string help,
             std::string* into, const std::string& wants, Completion completion) {
  return {name,
          short_name,
          std::move(value),
          std::move(help),
          [into, name, wants](const std::string& v) {
            // name and wants are captured by copy, since the setter runs long after the caller's
            // strings may be gone. An empty value leaves *into as it was.
            if (v.empty()) return "--" + name + " needs " + wants;
            *into = v;
            return std::string();
          },
          completion};
}

Option HelpOption(bool* help) {
  return {"help", 'h', "", "this text", [help](const std::string&) {
            *help = true;
            return std::string();
          }};
}

Option VersionOption(bool* version) {
  return {"version", 'V', "", "the version", [version](const std::string&) {
            *version = true;
            return std::string();
          }};
}

Option CompletionOption(bool* completion) {
  return {"bash-completion", 0, "", "print a bash completion script for this program",
          [completion](const std::string&) {
            *completion = true;
            return std::string();
          }};
}

std::vector<Option> InfoOptions(InfoRequests* requests) {
  return {HelpOption(&requests->help), VersionOption(&requests->version),
          CompletionOption(&requests->completion)};
}

std::optional<int> AnswerInfoOptions(const CommandLine& line, bool help, bool version,
                                     bool completion) {
  if (!help && !version && !completion) return std::nullopt;
  // Cleared so that a failure below is not explained with an older error; if it stays 0, the
  // message gives no reason.
  errno = 0;
  if (help) {
    std::fputs(CommandLineUsage(line).c_str(), stdout);
  } else if (version) {
    std::printf("%s %s\n", line.program.c_str(), VECBALLS_VERSION);
  } else {
    std::fputs(BashCompletion(line).c_str(), stdout);
  }
  // What did not arrive is an error, as for any program's output (> /dev/full).
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  // Saved at once, because the fprintf below may change errno.
  const int err = errno;
  std::fprintf(stderr, "%s: cannot write standard output%s%s\n", line.program.c_str(),
               err ? ": " : "", err ? std::strerror(err) : "");
  return 1;
}

int RefuseCommandLine(const CommandLine& line, const std::string& error) {
  std::fprintf(stderr, "%s: %s (see %s --help)\n", line.program.c_str(),
               VisibleControls(error).c_str(), line.program.c_str());
  return 2;
}

}  // namespace host
