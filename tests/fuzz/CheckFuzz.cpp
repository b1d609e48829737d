// libFuzzer target for one check of FuzzChecks.h, named by KV_FUZZ_CHECK: a check that fails is
// a finding.
#include "FuzzChecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Made once and removed at the end of the run; never destroyed, so the removal can still name it.
const std::string& WorkDir() {
    static const std::string* const dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvfuzz.XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        return new std::string(pattern);
    }();
    static const bool removed = [] {
        return std::atexit([] {
                   std::error_code ignored;
                   std::filesystem::remove_all(*dir, ignored);
               }) == 0;
    }();
    (void)removed;
    return *dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem =
        KV_FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(data), size), WorkDir());
    if (!problem.empty()) {
        std::fprintf(stderr, "finding: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
