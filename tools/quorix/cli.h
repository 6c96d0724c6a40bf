// What every subcommand shares: its description for --help, argument parsing, exit codes and the
// one-line messages ("quorix: FILE: what is wrong").
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorix::tool {

constexpr int kExitOk = 0;        // done; verify: accepted
constexpr int kExitRejected = 1;  // verify with a threshold: rejected
constexpr int kExitError = 2;     // bad usage, a file problem or a library failure

struct OptionSpec {
  const char* name;       // "--mode"
  const char* shortName;  // "-o", or nullptr
  bool takesValue;
};

struct Arguments {
  std::vector<std::string> positionals;
  std::map<std::string, std::string> values;  // by long name; the last one given wins
  std::set<std::string> flags;
  bool Has(const std::string& name) const { return flags.count(name) != 0 || values.count(name) != 0; }
  const std::string* Value(const std::string& name) const;
};

struct Command;
using RunCommand = int (*)(const Command& command, const Arguments& arguments);

struct Command {
  const char* name;
  const char* summary;      // one line for the command list
  const char* usage;        // "quorix extract IMAGE... [--mode N] [-o DIR] [--json]"
  const char* description;  // what it does
  const char* optionLines;  // its own options, one "  --name  what" line each ("" when none)
  const char* examples;     // one or two command lines
  std::vector<OptionSpec> options;
  RunCommand run;
};

// Parses the arguments after the subcommand's name. --help anywhere sets `wantsHelp`.
bool ParseArguments(const Command& command, int argc, char** argv, Arguments& arguments, bool& wantsHelp,
                    std::string& error);

void PrintHelp(const Command& command);

// "quorix: SUBJECT: WHAT" on standard error.
void ReportError(const std::string& subject, const std::string& what);
// "quorix: SUBJECT: note: WHAT" on standard error.
void ReportNote(const std::string& subject, const std::string& what);
// "quorix COMMAND: WHAT" and where to find the usage; returns kExitError.
int UsageError(const Command& command, const std::string& what);

// Whole decimal number within [low, high].
bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value);

// The --mode option (default 2); false after reporting a bad value.
bool ReadModeOption(const Command& command, const Arguments& arguments, int16_t& mode);

// The --threshold option, 0 to 100 (-1 when not given); false after reporting a bad value.
bool ReadThresholdOption(const Command& command, const Arguments& arguments, int64_t& threshold);

// Shared option descriptions.
inline const OptionSpec kModeOption{"--mode", nullptr, true};
inline const OptionSpec kOutputOption{"--output", "-o", true};
inline constexpr const char* kModeOptionLines =
    "  --mode N     processing mode: 2 (default: one enhancement pass), 1 and 4 (two passes,\n"
    "               keeping more of the print as foreground, 4 the most), 3 (two passes on\n"
    "               inverted grey levels: the dark lines are traced instead of the light\n"
    "               ones); make a Template and the probes scored against it in one mode\n";

}  // namespace quorix::tool
