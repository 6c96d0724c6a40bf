// The built shared libraries as a host sees them: libquorixc with exactly the ten exports, the
// engine ready in mode 2 as soon as it is loaded, everything released when it is unloaded; libquorix
// with only quorix_ names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "quorixc.h"

namespace {

const std::set<std::string> kExports = {"CreateFPCode", "CreateTemplate", "GetLengthTemplate", "GetQualityTemplate",
                                        "IdentifyFind", "IdentifyInit",   "InitQuorix",        "Verify",
                                        "VerifyFPCode", "VersionQuorix"};

// The names a library defines (any symbol kind), as nm lists them; empty when nm is missing.
std::set<std::string> DefinedNames(const char* library, bool functionsOnly) {
  const std::string command = std::string("nm -D --defined-only ") + library + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::set<std::string> defined;
  if (pipe == nullptr) return defined;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    char address[64], kind[8], name[400];
    if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3 && (!functionsOnly || std::string(kind) == "T")) {
      defined.insert(name);
    }
  }
  pclose(pipe);
  return defined;
}

TEST(SharedLibrary, ExportsExactlyTheTenFunctions) {
  const std::set<std::string> defined = DefinedNames(QUORIXC_LIBRARY, true);
  if (defined.empty()) GTEST_SKIP() << "nm is not available";
  EXPECT_EQ(defined, kExports);
}

TEST(SharedLibrary, TheCApiLibraryExportsOnlyItsOwnNames) {
  const std::set<std::string> defined = DefinedNames(QUORIX_LIBRARY, false);
  if (defined.empty()) GTEST_SKIP() << "nm is not available";
  for (const std::string& name : defined) {
    // The version node the linker adds names the symbol version, not a function.
    if (name == "QUORIX_1.0") continue;
    EXPECT_EQ(name.rfind("quorix_", 0), 0u) << name;
  }
  EXPECT_TRUE(defined.count("quorix_engine_create") == 1 && defined.count("quorix_status_message") == 1);
  void* library = dlopen(QUORIX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto version = reinterpret_cast<const char* (*)()>(dlsym(library, "quorix_version"));
  ASSERT_NE(version, nullptr);
  EXPECT_STREQ(version(), "1.0.0");
  EXPECT_EQ(dlsym(library, "CreateFPCode"), nullptr) << "the classic exports live in libquorixc only";
  EXPECT_EQ(dlclose(library), 0);
}

TEST(SharedLibrary, LoadsReadyInModeTwoAndUnloadsCleanly) {
  for (int round = 0; round < 2; ++round) {
    void* library = dlopen(QUORIXC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const std::string& name : kExports) EXPECT_NE(dlsym(library, name.c_str()), nullptr) << name;
    EXPECT_EQ(dlsym(library, "_ZN6quorix10InitEngineERNS_6EngineEs"), nullptr) << "internals stay hidden";

    auto version = reinterpret_cast<const char* (*)()>(dlsym(library, "VersionQuorix"));
    EXPECT_STREQ(version(), "Version 1.01.02 quorixc.dll");
    auto createFPCode =
        reinterpret_cast<int16_t (*)(const uint8_t*, int32_t, int32_t, uint8_t*)>(dlsym(library, "CreateFPCode"));
    std::vector<uint8_t> image(64 * 64, 200);
    std::vector<uint8_t> code(QUORIX_FPCODE_MAX_SIZE);
    EXPECT_EQ(createFPCode(image.data(), 64, 64, code.data()), 9);
    auto identifyFind = reinterpret_cast<int16_t (*)(const uint8_t*)>(dlsym(library, "IdentifyFind"));
    std::vector<uint8_t> templ(QUORIX_TEMPLATE_SIZE, 0);
    EXPECT_EQ(identifyFind(templ.data()), QUORIX_STATUS_BAD_KIND) << "the FP code capture is current";
    EXPECT_EQ(dlclose(library), 0);
  }
}

}  // namespace
