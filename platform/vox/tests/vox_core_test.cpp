// The parameter text, the result text and the model folders, without audio.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "model_locator.h"
#include "result_text.h"
#include "session_params.h"
#include "test_support.h"

namespace {

using namespace vox;

// One parameter text and the values readSessionParams must give for it; eosMs 0 and partials false
// are what these texts give when they have no eos or dwa part.
struct ParamsCase {
    const char* text;
    const char* language;
    const char* accent;
    int eosMs;
    bool partials;
    bool json;
};

// The module's Mandarin text; its text with an empty language part (",,") defaulting to zh_cn with
// no accent; "EN_US" lowered to en_us, with "plain" turning json off; empty and null texts taking
// the defaults; and spaces trimmed, empty parts skipped and the later language winning.
TEST(VoxParams, ModuleTexts) {
    const ParamsCase cases[] = {
        {"sub = iat, domain = iat,language = zh_cn, accent = mandarin,sample_rate = 16000, eos=1800, "
         "dwa=wpgs, "
         "result_type = json, result_encoding = utf8",
         "zh_cn", "mandarin", 1800, true, true},
        {"sub = iat, domain = iat,,sample_rate = 16000, eos=1800, dwa=wpgs, result_type = json, "
         "result_encoding = utf8",
         "zh_cn", "", 1800, true, true},
        {"language = EN_US, result_type = plain", "en_us", "", 0, false, false},
        {"", "zh_cn", "", 0, false, true},
        {nullptr, "zh_cn", "", 0, false, true},
        {" language=en_us ,language = zh_cn,, ", "zh_cn", "", 0, false, true},
    };
    for (const ParamsCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        SessionParams p;
        std::string error;
        ASSERT_TRUE(readSessionParams(c.text, p, error)) << error;
        EXPECT_EQ(c.language, p.language);
        EXPECT_EQ(c.accent, p.accent);
        // 16000 holds in every case, including texts without sample_rate, so it is also the
        // default.
        EXPECT_EQ(16000, p.sampleRate);
        EXPECT_EQ(c.eosMs, p.eosMs);
        EXPECT_EQ(c.partials, p.partials);
        EXPECT_EQ(c.json, p.json);
    }
}

// A part without "=", an empty key, an unsupported rate, an eos that is not a whole number, an
// empty eos value, an unknown result type and an unknown encoding; each case must also leave an
// error text.
TEST(VoxParams, RefusedTexts) {
    const char* const cases[] = {"language", "a = 1, =2",         "sample_rate = 44100",     "eos = 1.5",
                                 "eos =",    "result_type = xml", "result_encoding = gb2312"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        SessionParams p;
        std::string error;
        EXPECT_FALSE(readSessionParams(text, p, error));
        EXPECT_FALSE(error.empty());
    }
}

// The expected strings fix the exact layout: no spaces, keys in the order sn, ls, pgs, ws, and
// "pgs" only for Replace. Each slot has bg 0 and one candidate with sc 0, and words are kept as
// given, with the leading space of " world" and UTF-8 text unchanged and quote, backslash and
// newline escaped.
TEST(VoxResultText, JsonAndPlain) {
    struct Case {
        int sn;
        bool last;
        Correction correction;
        std::vector<std::string> words;
        const char* expected;
    } cases[] = {
        {1,
         false,
         Correction::Replace,
         {"hello", " world"},
         R"({"sn":1,"ls":false,"pgs":"rpl","ws":[{"bg":0,"cw":[{"w":"hello","sc":0}]},{"bg":0,"cw":[{"w":" world","sc":0}]}]})"},
        {2,
         true,
         Correction::None,
         {"你好"},
         R"({"sn":2,"ls":true,"ws":[{"bg":0,"cw":[{"w":"你好","sc":0}]}]})"},
        {3, true, Correction::Replace, {}, R"({"sn":3,"ls":true,"pgs":"rpl","ws":[]})"},
        {4,
         false,
         Correction::None,
         {"a\"b\\c\n"},
         R"({"sn":4,"ls":false,"ws":[{"bg":0,"cw":[{"w":"a\"b\\c\n","sc":0}]}]})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, ResultText::json(c.sn, c.last, c.correction, c.words));
    // spaced puts spaces between English words and none between Chinese ones; plain then returns
    // that text.
    EXPECT_EQ("hello world", ResultText::plain(ResultText::spaced({"hello", "world"}, "en_us")));
    EXPECT_EQ("你好世界", ResultText::plain(ResultText::spaced({"你好", "世界"}, "zh_cn")));
}

// variableName upper-cases the language, turns "-", "/" and "." into "_" ("a/.b" gives A__B) and
// appends the accent after "_" when there is one. Here mandarin, which has no variable of its own,
// takes the language variable; an unset en_us gives the built-in test model; a variable set to an
// empty value gives an empty folder; and a later setting replaces the built-in model.
TEST(VoxModelLocator, SettingsPerLanguageAndAccent) {
    testsupport::ScopedEnv zh("VOX_MODEL_ZH_CN", "/models/zh"),
        yue("VOX_MODEL_ZH_CN_CANTONESE", "/models/yue"), en("VOX_MODEL_EN_US", nullptr),
        fr("VOX_MODEL_FR_FR", "");
    EXPECT_EQ("VOX_MODEL_ZH_CN_CANTONESE", ModelLocator::variableName("zh_cn", "cantonese"));
    EXPECT_EQ("VOX_MODEL_ZH_CN", ModelLocator::variableName("zh-cn", ""));
    EXPECT_EQ("VOX_MODEL_A__B", ModelLocator::variableName("a/.b", ""));
    EXPECT_EQ("/models/zh", ModelLocator::folderFor("zh_cn", "mandarin"));
    EXPECT_EQ("/models/yue", ModelLocator::folderFor("zh_cn", "cantonese"));
    EXPECT_EQ(VOX_TEST_EN_US_MODEL, ModelLocator::folderFor("en_us", ""));
    EXPECT_EQ("", ModelLocator::folderFor("fr_fr", ""));
    testsupport::ScopedEnv en2("VOX_MODEL_EN_US", "/models/en");
    EXPECT_EQ("/models/en", ModelLocator::folderFor("en_us", ""));
}

// Parts of a folder are searched in the order acoustic, language model, dictionary, and the error
// names the first one missing. A subfolder holding mdef is taken as the acoustic part,
// "<name>.lm.bin" as the language model and "<name>.dic" as the dictionary, and a folder that does
// not exist fails.
TEST(VoxModelLocator, FindsThePartsOfAFolder) {
    ModelFiles f;
    std::string error;
    ASSERT_TRUE(ModelLocator::findFiles(VOX_TEST_EN_US_MODEL, f, error)) << error;
    EXPECT_EQ(std::string(VOX_TEST_EN_US_MODEL) + "/en-us", f.acoustic);
    EXPECT_EQ(std::string(VOX_TEST_EN_US_MODEL) + "/en-us.lm.bin", f.languageModel);  // not the phone model
    EXPECT_EQ(std::string(VOX_TEST_EN_US_MODEL) + "/cmudict-en-us.dict", f.dictionary);

    testsupport::TempDir dir;
    auto touch = [](const std::string& path) { std::ofstream(path) << "x"; };
    EXPECT_FALSE(ModelLocator::findFiles(dir.path(), f, error));
    EXPECT_NE(std::string::npos, error.find("acoustic")) << error;
    mkdir(dir.file("zh_cn.cd_cont_5000").c_str(), 0755);
    touch(dir.file("zh_cn.cd_cont_5000/mdef"));
    EXPECT_FALSE(ModelLocator::findFiles(dir.path(), f, error));
    EXPECT_NE(std::string::npos, error.find("language model")) << error;
    touch(dir.file("zh_cn.lm.bin"));
    EXPECT_FALSE(ModelLocator::findFiles(dir.path(), f, error));
    EXPECT_NE(std::string::npos, error.find("dictionary")) << error;
    touch(dir.file("zh_cn.dic"));
    ASSERT_TRUE(ModelLocator::findFiles(dir.path(), f, error)) << error;
    EXPECT_EQ(dir.file("zh_cn.cd_cont_5000"), f.acoustic);
    EXPECT_EQ(dir.file("zh_cn.lm.bin"), f.languageModel);
    EXPECT_EQ(dir.file("zh_cn.dic"), f.dictionary);
    EXPECT_FALSE(ModelLocator::findFiles(dir.file("missing"), f, error));
}

}  // namespace
