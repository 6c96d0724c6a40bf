// The C++ API moved beside the C API it wraps: include <quorix/quorix.hpp>.
#pragma once

#include "quorix/quorix.hpp"
