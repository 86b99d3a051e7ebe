#include "engine_fixture.h"

#include <cstring>

#include "fixed_resources.h"
#include "kestime_cfg.h"
#include "orr_library.h"
#include "session_keys.h"
#include "utf_convert.h"

namespace enginetest {

std::string imeDir() { return std::string(ORR_TEST_RES) + "/ime"; }
std::string wubiDir() { return std::string(ORR_TEST_RES) + "/wubi"; }

std::vector<OrrResource> standardResources(const std::string& userdict, const std::string& usercustom) {
    return fixedResourceTable(imeDir(), userdict, usercustom);
}

std::string utf16leFile(const std::string& utf8) {
    std::string out("\xFF\xFE", 2);
    for (char16_t c : utf8ToUtf16(utf8, 100000)) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

void EngineTest::SetUp() {
    settings({});
    // Bound once for the process: binding again closes the library first.
    if (!hdll) ASSERT_EQ(0, Engine::LoadLibrary(ORR_TEST_LIBRARY));
    ASSERT_EQ(0, e.Init(wubiDir().c_str()));
    const std::vector<OrrResource> list = standardResources(userdictPath(), usercustomPath());
    ASSERT_EQ(0, e.LoadResource(list.data(), static_cast<int>(list.size())));
}

void EngineTest::TearDown() {
    e.UnloadResource(-1);
    e.Release();
    // The library stays open until the test process ends, also for the tests
    // after this one: the engine keeps a registry on its heap for the life of
    // the process, which closing the library would turn into a leak report.
}

void EngineTest::settings(const std::vector<Setting>& values) {
    // Sections in the order the keys name them.
    std::vector<std::pair<std::string, std::string>> sections;
    for (const Setting& s : values) {
        const std::string full = s.key;
        const size_t slash = full.find('/');
        const std::string section = full.substr(0, slash);
        const std::string line = full.substr(slash + 1) + "=" + s.value + "\n";
        bool found = false;
        for (auto& sec : sections) {
            if (sec.first == section) {
                sec.second += line;
                found = true;
            }
        }
        if (!found) sections.emplace_back(section, line);
    }
    std::string text;
    for (const auto& sec : sections) text += "[" + sec.first + "]\n" + sec.second;
    const std::string path = home.file("inputmethod.ini");
    testsupport::writeFile(path, text);
    KestimeCfg::instance().loadCfg(path.c_str());
}

void SessionTest::TearDown() {
    sess.Destroy(&e);
    EngineTest::TearDown();
}

ProcessKeyResult SessionTest::type(const std::string& keys) {
    ProcessKeyResult r = ORR_TO_PROCESS;
    for (OrrKeySym sym : keySequence(keys)) {
        r = sess.ProcessKey(&e, sym);
        rime_context_t shown;
        if (r == ORR_DISPLAY_CANDWORDS) context(shown);  // fcitx redraws after every taken key
    }
    return r;
}

std::string SessionTest::choose(OrrKeySym sym) {
    if (sess.ProcessKey(&e, sym) != ORR_COMMIT_RESULT) return std::string();
    std::string text;
    if (sess.GetCommit(&e, sym, text)) return text;
    rime_context_t shown;
    context(shown);  // no commit: the key counts as taken and fcitx redraws
    return std::string();
}

std::string SessionTest::chooseShown(const std::string& text) {
    const std::vector<std::string> shown = page();
    for (size_t i = 0; i < shown.size() && i < 9; ++i) {
        if (shown[i] == text) return choose(static_cast<OrrKeySym>('1' + i));
    }
    ADD_FAILURE() << "\"" << text << "\" is not on the page";
    return std::string();
}

bool SessionTest::context(rime_context_t& out) {
    memset(&out, 0, sizeof(out));
    return sess.GetContext(&out);
}

std::vector<std::string> SessionTest::page() {
    rime_context_t ctx;
    std::vector<std::string> words;
    if (!context(ctx)) return words;
    for (int i = 0; i < ctx.menu.num_candidates; ++i) words.push_back(ctx.menu.candidates[i].text);
    return words;
}

}  // namespace enginetest
