// Every program's command line as one table: each option's name, short form, value, help
// text and setter. The parser (the C library's getopt_long), --help and the bash completion
// are all made from the same table, so the three never disagree.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// Takes an option's value (or a word); returns an error message, empty when it is good.
using OptionSetter = std::function<std::string(const std::string& value)>;

// What the shell offers for an option's value.
enum class Completion { kNothing, kFile, kDirectory, kWords };

struct Option {
  Option(std::string name_, char short_name_, std::string value_, std::string help_,
         OptionSetter set_, Completion completion_ = Completion::kNothing,
         std::vector<std::string> words_ = {})
      : name(std::move(name_)),
        short_name(short_name_),
        value(std::move(value_)),
        help(std::move(help_)),
        set(std::move(set_)),
        completion(completion_),
        words(std::move(words_)) {}

  std::string name;       // the long name, without its dashes
  char short_name = 0;    // 0: no short form
  char second_short = 0;  // a second short form of the same option (0: none)
  std::string value;      // the value's name in --help (FILE, T:NAME); empty: takes none
  std::string help;       // one or more lines, without indentation
  OptionSetter set;       // given "" for an option without a value
  Completion completion = Completion::kNothing;
  std::vector<std::string> words;  // the values offered with Completion::kWords
};

// The option with a second short form beside its first, where programs differ in the
// letter they give it.
Option WithSecondShort(Option option, char second_short);
// An option without a value that sets *into.
Option Flag(std::string name, char short_name, std::string help, bool* into);
// An option whose value is a name that must not be empty ("--NAME needs WANTS").
Option Named(const std::string& name, char short_name, std::string value, std::string help,
             std::string* into, const std::string& wants, Completion completion);

struct CommandLine {
  std::string program;  // the program's name, for messages and the completion
  std::string usage;    // the synopsis after "usage: ", one or more lines
  std::string summary;  // what the program does, before the options
  std::vector<Option> options;
  // Words that are not options, in order; those after -- too. Unset: words are refused.
  OptionSetter word;
  bool words_before_dashes = true;  // false: only the words after -- are taken
  Completion word_completion = Completion::kFile;
  std::string epilogue;  // after the options: the words, the environment, the exit status
  // After every option and word was taken, for rules across options: one line of what is
  // wrong, empty when all is well. Unset: none.
  std::function<std::string()> check;
};

// argv without the program name. Options are taken in order, --name=value and --name value
// alike, short forms as -o value, -ovalue and clustered; -- ends the options. Returns one
// line saying what is wrong, without the program's name; empty when the line is good.
std::string ParseCommandLine(const CommandLine& line, const std::vector<std::string>& argv);

template <typename Options>
struct ParsedCommandLine {
  Options options;
  std::string error;  // empty when the command line is good
};

// A program's table for its options struct, parsed into a fresh one.
template <typename Options>
ParsedCommandLine<Options> ParseWith(CommandLine (*table)(Options*),
                                     const std::vector<std::string>& argv) {
  ParsedCommandLine<Options> parsed;
  parsed.error = ParseCommandLine(table(&parsed.options), argv);
  return parsed;
}

// The --help text.
std::string CommandLineUsage(const CommandLine& line);

// A bash completion script for the program.
std::string BashCompletion(const CommandLine& line);

// What the options every program has ask for: they end the program before it does its work.
struct InfoRequests {
  bool help = false;
  bool version = false;
  bool completion = false;  // --bash-completion
};
// The three options, writing into *requests.
std::vector<Option> InfoOptions(InfoRequests* requests);

// Options every program has: -h/--help, -V/--version, --bash-completion.
Option HelpOption(bool* help);
Option VersionOption(bool* version);
Option CompletionOption(bool* completion);

// Prints what these asked for on standard output (the help first): nullopt when none did,
// else the exit status, 1 with a message when standard output could not take it.
std::optional<int> AnswerInfoOptions(const CommandLine& line, bool help, bool version,
                                     bool completion);
// "PROGRAM: ERROR (see PROGRAM --help)" on standard error, its control bytes shown as ^X;
// returns 2, the status for it.
int RefuseCommandLine(const CommandLine& line, const std::string& error);

// A main's first step: the options from argv (without argument 0), or the exit status when
// the line is bad (2) or asks only for --help, --version or --bash-completion (0; 1 when
// they could not be written). Options
// has the fields help, version and completion.
template <typename Options>
std::optional<int> ReadCommandLine(const CommandLine& line, int argc, char** argv,
                                   const Options& options) {
  const std::string error = ParseCommandLine(line, {argv + 1, argv + argc});
  if (!error.empty()) return RefuseCommandLine(line, error);
  return AnswerInfoOptions(line, options.help, options.version, options.completion);
}

}  // namespace host
