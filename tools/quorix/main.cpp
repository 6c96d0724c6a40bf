// quorix: the command-line face of the quorixc library. One binary, one subcommand per job.
#include <cstdio>
#include <exception>
#include <string>

#include "commands.h"
#include "quorix.hpp"

namespace {

using quorix::tool::Command;

// This order is both the listing order in the overview and the search order when a command is
// looked up. The unknown-command message writes the names out by hand, so it must be kept in step
// with this array.
const Command* const kCommands[] = {&quorix::tool::kExtractCommand,  &quorix::tool::kShowCommand,
                                    &quorix::tool::kEnrollCommand,   &quorix::tool::kVerifyCommand,
                                    &quorix::tool::kInspectCommand,  &quorix::tool::kIdentifyCommand,
                                    &quorix::tool::kEvaluateCommand, &quorix::tool::kConvertCommand,
                                    &quorix::tool::kCompareCommand,  &quorix::tool::kGalleryCommand};

// Prints each command's name, padded to 9 columns, and its summary, between a fixed header and
// footer.
void PrintOverview() {
  std::printf(
      "quorix: fingerprint minutiae, enrollment and matching with the quorixc library\n\n"
      "Usage: quorix COMMAND [ARGUMENTS...]\n\nCommands:\n");
  for (const Command* command : kCommands) std::printf("  %-9s %s\n", command->name, command->summary);
  std::printf(
      "\n'quorix COMMAND --help' describes a command. Images: PGM/PPM, PNG, BMP, JPEG, TIFF (colour is\n"
      "converted to grey). Records: FP codes (.fpc) and Templates (.tpl); ISO/IEC 19794-2,\n"
      "ANSI INCITS 378 and NIST .xyt minutiae records wherever an FP code is taken.\n"
      "Exit status: 0 done (verify: accepted), 1 verify rejected, 2 an error.\n"
      "  --version    print the SDK and library versions\n");
}

// With no command, the overview is printed and the error status returned. An explicit help request
// returns success instead.
int Run(int argc, char** argv) {
  if (argc < 2) {
    PrintOverview();
    return quorix::tool::kExitError;
  }
  const std::string first = argv[1];
  if (first == "--help" || first == "-h" || first == "help") {
    // "help" followed by a name that matches no command falls through to the overview, still with
    // success.
    if (first == "help" && argc > 2) {
      for (const Command* command : kCommands) {
        if (argv[2] == std::string(command->name)) {
          quorix::tool::PrintHelp(*command);
          return quorix::tool::kExitOk;
        }
      }
    }
    PrintOverview();
    return quorix::tool::kExitOk;
  }
  if (first == "--version") {
    std::printf("quorix %s (%s)\n", quorix::SdkVersion(), quorix::Version());
    return quorix::tool::kExitOk;
  }
  // The arguments after the command name are parsed against that command's own options. A parse
  // failure becomes a usage error, and a help flag among the arguments prints that command's help
  // in place of running it.
  for (const Command* command : kCommands) {
    if (first != command->name) continue;
    quorix::tool::Arguments arguments;
    bool wantsHelp = false;
    std::string error;
    if (!quorix::tool::ParseArguments(*command, argc - 2, argv + 2, arguments, wantsHelp, error)) {
      return quorix::tool::UsageError(*command, error);
    }
    if (wantsHelp) {
      quorix::tool::PrintHelp(*command);
      return quorix::tool::kExitOk;
    }
    // The command's own exit status becomes the tool's exit status.
    return command->run(*command, arguments);
  }
  std::fprintf(stderr,
               "quorix: unknown command '%s'; the commands are extract, show, enroll, verify, inspect, identify, "
               "evaluate, convert, compare, gallery\n",
               first.c_str());
  return quorix::tool::kExitError;
}

}  // namespace

int main(int argc, char** argv) {
  // Anything thrown (a std::bad_alloc on a huge input, a filesystem error) ends the tool with one
  // line and the error status, never with an abort.
  try {
    return Run(argc, argv);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "quorix: %s\n", failure.what());
  } catch (...) {
    std::fprintf(stderr, "quorix: an unexpected error\n");
  }
  return quorix::tool::kExitError;
}
