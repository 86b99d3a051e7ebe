// The engine binding through the real engine library: binding failures,
// resource loading and unloading, instances and the one-shot services.
#include <algorithm>

#include "engine_fixture.h"
#include "orr_library.h"
#include "own_process_case.h"

using namespace enginetest;

namespace {

// Each binding case closes the library, which the other cases of the process
// keep open for its life (the engine's registry stays on the heap): a process
// of its own for each.
TEST(EngineBinding, MissingLibraryRunsWithoutConversion) {
    // A true result means this case already ran in a process started for it, so this process
    // returns without touching the library that the other cases keep open.
    if (testsupport::ranInAProcessOfItsOwn()) return;
    Engine e;
    // With no library bound, each call below must fail with -1 or null instead of reaching an
    // entry point: first the static load, then Init, the instance, the resource load and the
    // one-shot services.
    EXPECT_EQ(-1, Engine::LoadLibrary("/nonexistent/liborrery.so"));
    EXPECT_EQ(-1, e.Init(wubiDir().c_str()));
    EXPECT_EQ(nullptr, e.NewEngineInst());
    const OrrResource res{"MAIN_DICT", imeDir() + "/ime.lit", RESID_MAIN_DICT};
    EXPECT_EQ(-1, e.LoadResource(&res, 1));
    std::vector<std::string> words;
    int count = 0;
    EXPECT_EQ(-1, e.WordAssociation("中国", words, count));
    // A failed association leaves the output vector as it was, here empty.
    EXPECT_TRUE(words.empty());
    // Pre-filled so that any write by the failing conversion would show.
    std::string out = "unchanged";
    EXPECT_EQ(-1, e.TradToSimple("漢", out));
    EXPECT_EQ("unchanged", out);
    // Unloading when nothing was ever bound still returns 0.
    EXPECT_EQ(0, Engine::UnloadLibrary());
}

TEST(EngineBinding, LibraryWithoutTheEntryPointsIsNotBound) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    // A library that opens but lacks the names: nothing may stay half bound.
    EXPECT_EQ(-1, Engine::LoadLibrary("libm.so.6"));
    // Each slot is checked with its name streamed, so a failure names the slot left set; hdll null
    // means the library that did open was closed again.
    for (const OrrFnPointer& fn : fnPointers) EXPECT_EQ(nullptr, fn.address) << fn.name;
    EXPECT_EQ(nullptr, hdll);
}

TEST(EngineBinding, EveryNameBindsInByteOrder) {
    if (testsupport::ranInAProcessOfItsOwn()) return;
    // Binding must succeed first, since every check below reads the bound table, so a failure
    // stops the case.
    ASSERT_EQ(0, Engine::LoadLibrary(ORR_TEST_LIBRARY));
    for (int i = 0; i < ORR_FN_COUNT; ++i) {
        EXPECT_NE(nullptr, fnPointers[i].address) << fnPointers[i].name;
        // Each name must compare strictly greater than the one before it as a std::string, so the
        // table is in byte order and a duplicate name fails as well.
        if (i > 0) {
            EXPECT_LT(std::string(fnPointers[i - 1].name), std::string(fnPointers[i].name));
        }
    }
    // After unloading, the create slot is checked as a sample that the bound addresses were
    // cleared.
    Engine::UnloadLibrary();
    EXPECT_EQ(nullptr, fnPointers[ORR_FN_CREATE].address);
}

// Fixture whose engine starts with the standard resources loaded; the tests below expect twelve
// records at the start.
class EngineResources : public EngineTest {
protected:
    // Linear search of the output records by name, giving the first match's index or -1; cloud
    // dictionaries are named by their path, so a path can be passed here.
    int indexOfName(const std::string& name) const {
        for (size_t i = 0; i < e.vecORes().size(); ++i) {
            if (e.vecORes()[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }
    // The first candidate of the keys in full pinyin.
    std::string first(const std::string& keys) {
        // A fresh instance per call carries no state from one lookup to the next; if none can be
        // made, the empty result makes any expected word mismatch.
        EngineInst* inst = e.NewEngineInst();
        if (!inst) return "";
        e.SetParam(inst, "par_param_method", ORR_METHOD_PINYIN);
        // Processing starts before the keys, each byte of keys then goes in as one key, and
        // candidate 0 is read before the instance is deleted.
        inst->Control(CTRL_START_PROCESSING, 0);
        for (char c : keys) inst->ProcessKey(c, KP_KEY, 0);
        std::string word, pinyin;
        std::u16string code;
        WordNode node{};
        inst->GetResult(0, word, pinyin, code, node);
        e.DeleteEngineInst(inst);
        return word;
    }
};

TEST_F(EngineResources, FixedListLoadsInOrderWithParallelRecords) {
    // The two lists are parallel: record i of each describes the same resource, its id matching
    // res_type_id and its name matching res_str_id.
    ASSERT_EQ(12u, e.vecIRes().size());
    ASSERT_EQ(e.vecIRes().size(), e.vecORes().size());
    for (size_t i = 0; i < e.vecIRes().size(); ++i) {
        EXPECT_EQ(e.vecORes()[i].id, e.vecIRes()[i].res_type_id);
        EXPECT_EQ(e.vecORes()[i].name, e.vecIRes()[i].res_str_id);
    }
    // findIndex gives the first record of a type or -1; the standard list puts the user dictionary
    // at 6 and loads no class dictionary.
    EXPECT_EQ(6, e.findIndex(RESID_USER_DICT));
    EXPECT_EQ(-1, e.findIndex(RESID_CLASS_DICT));
}

// With no user files, the dictionary is handed over with no buffer and size 0, while the phrase
// resource receives a 24-byte seeded buffer whose phrase ranks first for qvsy.
TEST_F(EngineResources, MissingUserFilesLoadEmptyDictionaryAndSeededPhrase) {
    const ResLoadParam& dict = e.vecIRes()[e.findIndex(RESID_USER_DICT)];
    EXPECT_EQ(nullptr, dict.memory);
    EXPECT_EQ(0u, dict.memorysize);
    const ResLoadParam& custom = e.vecIRes()[e.findIndex(RESID_CUSTOM)];
    ASSERT_NE(nullptr, custom.memory);
    EXPECT_EQ(24u, custom.memorysize);
    // Only the first six bytes of the seeded buffer are compared.
    EXPECT_EQ(0, memcmp(custom.memory,
                        "\xFF\xFE"
                        "q\0v\0",
                        6));
    EXPECT_EQ("塔文栖语", first("qvsy"));
}

struct FileCase {
    const char* what;
    // Resource type, used both for the unload before the load and as the OrrResource id.
    int id;
    std::string bytes;  // the file's content; "<none>": no file
    // Return expected from LoadResource; any nonzero value means no record may be added.
    int expected;
    uint64_t handedOver;  // memorysize when loaded
};

class LoadOneFile : public EngineResources, public ::testing::WithParamInterface<FileCase> {};

TEST_P(LoadOneFile, ByTypeAndSize) {
    const FileCase& c = GetParam();
    const std::string path = home.file("res.bin");
    if (c.bytes != "<none>") testsupport::writeFile(path, c.bytes);
    // Unloading the type first leaves any record named R as the one this load adds.
    e.UnloadResource(c.id);
    const OrrResource res{"R", path, c.id};
    EXPECT_EQ(c.expected, e.LoadResource(&res, 1));
    const int pos = indexOfName("R");
    // A failed load must leave no record behind, so the name is not found.
    if (c.expected != 0) {
        EXPECT_EQ(-1, pos);
        return;
    }
    ASSERT_GE(pos, 0);
    // The size handed to the engine can differ from the file's: a short phrase file is handed the
    // seeded 24 bytes instead of its 4.
    EXPECT_EQ(c.handedOver, e.vecIRes()[pos].memorysize);
}

// Five bytes of cloud file load and four do not; four bytes and no file give -2 alike, while a
// malformed file returns the engine's format error and leaves no record.
INSTANTIATE_TEST_SUITE_P(
    Table, LoadOneFile,
    ::testing::Values(FileCase{"cloud5", RESID_CLASS_DICT, "a\tda\n", 0, 5},  // exactly 5 bytes: read
                      FileCase{"cloud4", RESID_CLASS_DICT, "a\tda", -2, 0},   // 4 bytes count as absent
                      FileCase{"cloudMissing", RESID_CLASS_DICT, "<none>", -2, 0},
                      FileCase{"userdictShort", RESID_USER_DICT, "abcd", 0, 4},  // no buffer, the size seen
                      FileCase{"customShort", RESID_CUSTOM, "abcd", 0, 24},      // the seeded phrase
                      FileCase{"cloudMalformed", RESID_CLASS_DICT, "OLIT\x07garbage", ORR_E_RES_FORMAT, 0}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.what); });

TEST_F(EngineResources, MissingMainDictionaryStopsTheList) {
    // Everything is unloaded so the list below starts from empty; its fourth item, index 3, then
    // gets a path that does not exist.
    e.UnloadResource(-1);
    std::vector<OrrResource> list = standardResources(userdictPath(), usercustomPath());
    list[3].path = home.file("no-such-ime.lit");
    // The load stops at the first failing item and returns that item's -2.
    EXPECT_EQ(-2, e.LoadResource(list.data(), static_cast<int>(list.size())));
    EXPECT_EQ(3u, e.vecORes().size()) << "the items before it stay, the ones after it are not tried";
}

TEST_F(EngineResources, TwoRecordsOfOneTypeUnloadOneAtATime) {
    const std::string a = home.file("a.bin");
    const std::string b = home.file("b.bin");
    testsupport::writeFile(a, "塔文栖语\tta wen qi yu\t100\n");
    testsupport::writeFile(b, "卡斯特\tka si te\t100\n");
    // Two cloud dictionaries add two class-dictionary records to the twelve, hence fourteen below.
    ASSERT_EQ(0, e.LoadCloudDictionaries({a, b}));
    EXPECT_EQ("塔文栖语", first("tawenqiyu"));
    // Unloading by a path that was never loaded returns 0 and changes nothing, so the count stays
    // at fourteen.
    EXPECT_EQ(0, e.UnloadThesaurusResource(home.file("not-loaded.bin")));
    EXPECT_EQ(14u, e.vecORes().size());
    EXPECT_EQ(0, e.UnloadResource(RESID_CLASS_DICT));  // only the first one
    // The type's first record, a's, is gone and its word no longer ranks first, while b's record
    // and word remain.
    EXPECT_EQ(-1, indexOfName(a));
    EXPECT_GE(indexOfName(b), 0);
    EXPECT_NE("塔文栖语", first("tawenqiyu"));
    EXPECT_EQ("卡斯特", first("kasite"));
    // Unloading b by its path empties the type, so the later unload by type has nothing to do and
    // twelve records remain.
    EXPECT_EQ(0, e.UnloadThesaurusResource(b));
    EXPECT_EQ(-1, indexOfName(b));
    EXPECT_EQ(0, e.UnloadResource(RESID_CLASS_DICT)) << "none left: nothing to do";
    EXPECT_EQ(12u, e.vecORes().size());
}

TEST_F(EngineResources, LoadingALoadedDictionaryReplacesItsRecord) {
    // Start-up loads the file, then a restore after login asks for it again.
    const std::string a = home.file("a.bin");
    testsupport::writeFile(a, "塔文栖语\tta wen qi yu\t100\n");
    ASSERT_EQ(0, e.LoadCloudDictionaries({a}));
    // The same path rewritten with other content and loaded again replaces its record instead of
    // adding one: 12 + 1 = 13 in both lists.
    testsupport::writeFile(a, "卡斯特\tka si te\t100\n");
    ASSERT_EQ(0, e.LoadCloudDictionaries({a}));
    EXPECT_EQ(13u, e.vecORes().size()) << "one record per loaded path";
    EXPECT_EQ(13u, e.vecIRes().size());
    const int pos = indexOfName(a);
    ASSERT_GE(pos, 0);
    EXPECT_EQ(std::string(e.vecIRes()[pos].res_str_id), a);
    // The record's size is the byte length of the second content, so the record follows the last
    // load.
    EXPECT_EQ(e.vecIRes()[pos].memorysize, std::string("卡斯特\tka si te\t100\n").size())
        << "the record holds the bytes of the last load";
    EXPECT_EQ("卡斯特", first("kasite"));
    // Unloading by path removes the record, and repeating it for a path no longer loaded returns 0
    // each time.
    EXPECT_EQ(0, e.UnloadThesaurusResource(a));
    EXPECT_EQ(-1, indexOfName(a));
    EXPECT_EQ(12u, e.vecORes().size());
    EXPECT_EQ(0, e.UnloadThesaurusResource(a)) << "no longer loaded: nothing to do";
    EXPECT_EQ(0, e.UnloadThesaurusResource(a));
}

TEST_F(EngineResources, DictionaryTheEngineNoLongerHoldsUnloadsAsSuccess) {
    const std::string a = home.file("a.bin");
    testsupport::writeFile(a, "卡斯特\tka si te\t100\n");
    ASSERT_EQ(0, e.LoadCloudDictionaries({a}));
    const int pos = indexOfName(a);
    ASSERT_GE(pos, 0);
    // unLoadRes goes to the engine directly, so the module still holds a record that the engine no
    // longer has.
    ASSERT_EQ(0, e.unLoadRes(RESID_CLASS_DICT, e.vecIRes()[pos].res_str_id));
    EXPECT_EQ(0, e.UnloadThesaurusResource(a)) << "not loaded is what was asked for";
    EXPECT_EQ(-1, indexOfName(a)) << "the stale record is dropped";
    EXPECT_EQ(12u, e.vecIRes().size());
}

TEST_F(EngineResources, OneBadCloudDictionaryDoesNotStopTheOthers) {
    const std::string bad = home.file("bad.bin");
    const std::string good = home.file("good.bin");
    testsupport::writeFile(bad, "OLIT\x07garbage");
    testsupport::writeFile(good, "卡斯特\tka si te\t100\n");
    // Every path is tried: the missing one fails with -2, the malformed one is not recorded, the
    // good one loads, and the call returns the first failure's code, not the later format error.
    EXPECT_EQ(-2, e.LoadCloudDictionaries({home.file("missing.bin"), bad, good}))
        << "the first failure's code";
    EXPECT_EQ(-1, indexOfName(bad));
    EXPECT_GE(indexOfName(good), 0);
    EXPECT_EQ("卡斯特", first("kasite"));
}

TEST_F(EngineResources, FailedUnloadKeepsTheRecord) {
    const int pos = e.findIndex(RESID_MAIN_DICT);
    ASSERT_GE(pos, 0);
    // The engine forgets the dictionary behind the module's back: the next
    // unload is refused and the module must keep (and still own) its record.
    ASSERT_EQ(0, e.unLoadRes(RESID_MAIN_DICT, e.vecIRes()[pos].res_str_id));
    // Unlike the path unload of a cloud dictionary, the unload by type passes the engine's refusal
    // through, and the record keeps its place at pos.
    EXPECT_EQ(ORR_E_RES_NOT_LOADED, e.UnloadResource(RESID_MAIN_DICT));
    EXPECT_EQ(pos, e.findIndex(RESID_MAIN_DICT));
    EXPECT_EQ(12u, e.vecORes().size());
    EXPECT_EQ(12u, e.vecIRes().size());
}

TEST_F(EngineResources, UnloadAllEmptiesBothLists) {
    // Type -1 unloads every record from both lists.
    EXPECT_EQ(0, e.UnloadResource(-1));
    EXPECT_TRUE(e.vecIRes().empty());
    EXPECT_TRUE(e.vecORes().empty());
    EXPECT_EQ(0, e.UnloadResource(RESID_MAIN_DICT)) << "a type that is not loaded";
}

TEST_F(EngineResources, ParametersAsDecimalText) {
    EngineInst* inst = e.NewEngineInst();
    ASSERT_NE(nullptr, inst);
    // A known key returns 0, an unknown key returns the engine's own error unchanged, and a null
    // instance is refused with -1.
    EXPECT_EQ(0, e.SetParam(inst, "par_param_method", ORR_METHOD_DOUBLE_PINYIN));
    EXPECT_EQ(ORR_E_BAD_PARAM_KEY, e.SetParam(inst, "no_such_param", 1))
        << "the engine's code passes through";
    EXPECT_EQ(-1, e.SetParam(nullptr, "par_param_method", 1));
    EXPECT_EQ(0, e.DeleteEngineInst(inst));
}

struct ServiceCase {
    // Picks WordToPinyin when true and TradToSimple when false; in is the input and out the
    // expected output.
    bool pinyin;
    std::string in;
    std::string out;
};

// Concatenates n copies of text; n of zero or less gives an empty string.
std::string repeated(const std::string& text, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

class OneShot : public EngineResources, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(OneShot, Converts) {
    std::string out;
    // Each service must return 0 and write exactly the expected text into out.
    const int rc =
        GetParam().pinyin ? e.WordToPinyin(GetParam().in, out) : e.TradToSimple(GetParam().in, out);
    EXPECT_EQ(0, rc);
    EXPECT_EQ(GetParam().out, out);
}

// Characters outside the conversion, such as Latin letters, pass through unchanged, and pinyin
// output separates syllables with single spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, OneShot,
    ::testing::Values(ServiceCase{false, "漢語", "汉语"}, ServiceCase{false, "學習abc", "学习abc"},
                      ServiceCase{true, "你好", "ni hao"}, ServiceCase{true, "中国人", "zhong guo ren"},
                      ServiceCase{false, repeated("漢", 70),
                                  repeated("汉", 63)},            // the word is cut to 63 units
                      ServiceCase{true, "你好\n吗", "ni hao"}));  // and at the first line break

TEST_F(EngineResources, WordAssociationUsesItsOwnInstance) {
    std::vector<std::string> words;
    // count starts at -1 so the test sees that the call set it; it must equal the number of words
    // returned, with 人 first for 中国.
    int count = -1;
    ASSERT_EQ(0, e.WordAssociation("中国", words, count));
    ASSERT_FALSE(words.empty());
    EXPECT_EQ("人", words.front());
    EXPECT_EQ(static_cast<size_t>(count), words.size());
}

TEST_F(EngineResources, ReleasedEngineIsNeverCalledAgain) {
    // Everything is unloaded before Release, which then returns 0 and clears the interface;
    // afterwards no instance can be made and a second Release returns -1.
    e.UnloadResource(-1);
    EXPECT_EQ(0, e.Release());
    EXPECT_EQ(nullptr, e.pInterface());
    EXPECT_EQ(nullptr, e.NewEngineInst());
    EXPECT_EQ(-1, e.Release());
    ASSERT_EQ(0, e.Init(wubiDir().c_str()));  // for the fixture's tear-down
}

}  // namespace
