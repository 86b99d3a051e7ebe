// The generated classes live in the global namespace; a shared object that links the
// schema library must not export any of them, or they would clash with other code
// loaded into the same process.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Names that would appear in the demangled dynamic symbol table if anything leaked.
const char* const kNeverExported[] = {
    "CommonRequest",       "CommonResponse",   "MimePart",     "AnonLoginRequest", "UserInfo",
    "ActiveResponse",      "ParamConf",        "UplogRequest", "ThesaurusResItem", "TranslationItem",
    "AreaThesaurusCtgRes", "AreaThesaurusRes", "UpdateInfo",   "FeedParam",        "GetConfigResponse",
    "descriptor_table_",   "_2eproto",
};

std::string dynamicSymbols(const std::string& path) {
    const std::string cmd = "nm -D --defined-only -C '" + path + "'";
    std::string out;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
    return out;
}

TEST(SchemaVisibility, LinkingSharedObjectExportsOnlyItsOwnApi) {
    const std::string symbols = dynamicSymbols(NIMBO_PROBE_PATH);
    ASSERT_NE(symbols.find("nimboProbeRegisteredSchemas"), std::string::npos) << symbols;
    for (const char* name : kNeverExported) {
        EXPECT_EQ(symbols.find(name), std::string::npos) << name << " leaked:\n" << symbols;
    }
}

TEST(SchemaVisibility, LoadingRegistersAllElevenFiles) {
    void* handle = dlopen(NIMBO_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using CountFn = int (*)();
    auto count = reinterpret_cast<CountFn>(dlsym(handle, "nimboProbeRegisteredSchemas"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 11);
    EXPECT_EQ(dlsym(handle, "_ZTI13CommonRequest"), nullptr);
    EXPECT_EQ(dlsym(handle, "descriptor_table_Common_2eproto"), nullptr);
    // Unloading would try to unregister generated descriptors; keep it loaded.
}

}  // namespace
