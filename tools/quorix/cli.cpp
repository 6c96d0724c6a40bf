// Argument parsing and messages for every subcommand: GNU-style long options with a value either
// after '=' or as the next argument, "--" to end the options, and one message per problem.
#include "cli.h"

#include <cstdio>
#include <cstring>

#include "quorix.hpp"

namespace quorix::tool {

namespace {

// Matches either the long or the short name and returns the first such option. The pointer points
// into command.options and lives as long as `command`.
const OptionSpec* FindOption(const Command& command, const std::string& name) {
  for (const OptionSpec& option : command.options) {
    if (name == option.name || (option.shortName != nullptr && name == option.shortName)) return &option;
  }
  return nullptr;
}

}  // namespace

// Null when the option was not given. The pointer points into `values` and is good until that map
// changes.
const std::string* Arguments::Value(const std::string& name) const {
  const auto found = values.find(name);
  return found == values.end() ? nullptr : &found->second;
}

bool ParseArguments(const Command& command, int argc, char** argv, Arguments& arguments, bool& wantsHelp,
                    std::string& error) {
  // `arguments` is only added to, never cleared, so it should start empty.
  wantsHelp = false;
  bool optionsEnded = false;
  for (int i = 0; i < argc; ++i) {
    const std::string word = argv[i];
    // A lone "-" and any word not starting with '-' are positionals, and so is every word after
    // "--".
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      arguments.positionals.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    // Help is recognised before the option lookup, so it works for every command, and parsing goes
    // on so that later errors are still reported.
    if (word == "--help" || word == "-h") {
      wantsHelp = true;
      continue;
    }
    // Without '=' the name is the whole word, since substr to npos takes everything; "-o=DIR"
    // works for a short name too.
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const OptionSpec* option = FindOption(command, name);
    if (option == nullptr) {
      error = "unknown option " + name;
      return false;
    }
    if (!option->takesValue) {
      if (equals != std::string::npos) {
        error = std::string(option->name) + " takes no value";
        return false;
      }
      // Flags and values are keyed by the long name, so "-o X" and "--output X" fill the same
      // entry.
      arguments.flags.insert(option->name);
      continue;
    }
    if (equals != std::string::npos) {
      arguments.values[option->name] = word.substr(equals + 1);
    } else if (i + 1 < argc) {
      // The next word is taken whatever it looks like: "--mode --json" gives --mode the value
      // "--json".
      arguments.values[option->name] = argv[++i];
    } else {
      error = name + " needs a value";
      return false;
    }
  }
  return true;
}

void PrintHelp(const Command& command) {
  std::printf("Usage: %s\n\n%s\nOptions:\n%s", command.usage, command.description, command.optionLines);
  // The long --mode description is appended only to commands that accept --mode.
  for (const OptionSpec& option : command.options) {
    if (std::strcmp(option.name, kModeOption.name) == 0) std::printf("%s", kModeOptionLines);
  }
  std::printf("  -h, --help   show this help\n\nExample:\n%s", command.examples);
}

void ReportError(const std::string& subject, const std::string& what) {
  std::fprintf(stderr, "quorix: %s: %s\n", subject.c_str(), what.c_str());
}

void ReportNote(const std::string& subject, const std::string& what) {
  std::fprintf(stderr, "quorix: %s: note: %s\n", subject.c_str(), what.c_str());
}

int UsageError(const Command& command, const std::string& what) {
  std::fprintf(stderr, "quorix %s: %s\nUsage: %s\nTry 'quorix %s --help'.\n", command.name, what.c_str(), command.usage,
               command.name);
  return kExitError;
}

bool ParseInteger(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  // At most 12 characters, sign included, keeps the accumulated number far below the int64 limit
  // (999999999999 at most), so it cannot overflow. A lone "+" or "-" is refused at the next check.
  if (text.empty() || text.size() > 12) return false;
  size_t i = 0;
  const bool negative = text[0] == '-';
  if (negative || text[0] == '+') i = 1;
  if (i == text.size()) return false;
  int64_t number = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    number = number * 10 + (text[i] - '0');
  }
  value = negative ? -number : number;
  // `value` is written even when it is out of range; only the return tells the caller whether to
  // use it.
  return value >= low && value <= high;
}

bool ReadModeOption(const Command& command, const Arguments& arguments, int16_t& mode) {
  mode = kDefaultMode;
  const std::string* text = arguments.Value("--mode");
  if (text == nullptr) return true;
  int64_t value = 0;
  if (!ParseInteger(*text, 1, 4, value)) {
    UsageError(command, "--mode takes 1, 2, 3 or 4, not '" + *text + "'");
    return false;
  }
  mode = static_cast<int16_t>(value);
  return true;
}

bool ReadThresholdOption(const Command& command, const Arguments& arguments, int64_t& threshold) {
  // After a false return, `threshold` may hold the rejected out-of-range number rather than -1.
  threshold = -1;
  const std::string* text = arguments.Value("--threshold");
  // Both an absent option and a valid one return true. The -1 set above is what marks "not given".
  if (text == nullptr || ParseInteger(*text, 0, 100, threshold)) return true;
  UsageError(command, "--threshold takes a whole number from 0 to 100, not '" + *text + "'");
  return false;
}

}  // namespace quorix::tool
