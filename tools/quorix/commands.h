// The subcommands of the quorix tool, one file each.
#pragma once

#include "cli.h"

namespace quorix::tool {

extern const Command kExtractCommand;
extern const Command kShowCommand;
extern const Command kEnrollCommand;
extern const Command kVerifyCommand;
extern const Command kInspectCommand;
extern const Command kIdentifyCommand;
extern const Command kEvaluateCommand;
extern const Command kConvertCommand;
extern const Command kGalleryCommand;
extern const Command kCompareCommand;

// The pair matcher's comparison of two prints (compare, and verify --matcher pairs).
int ComparePrints(const Command& command, const Arguments& arguments);

}  // namespace quorix::tool
