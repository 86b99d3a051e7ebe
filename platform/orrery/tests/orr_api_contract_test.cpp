// The library's boundary: what it exports and how it answers bad calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "orr_client.h"

using namespace orrtest;

namespace {

const std::string kRes = ORRERY_FIXTURE_RES;

// Runs nm over the built shared library and collects the name of every dynamic symbol it defines.
// The set must equal these eighteen names exactly, so a helper that leaks into the export table
// fails the test, and so does a dropped or renamed entry point. The test needs nm on the PATH and
// POSIX popen.
TEST(Exports, OnlyTheEntryPoints) {
    FILE* p = popen(("nm -D --defined-only " + std::string(ORRERY_LIBRARY_PATH)).c_str(), "r");
    ASSERT_NE(nullptr, p);
    std::set<std::string> names;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        if (name.empty()) name = kind;  // absolute symbols print without an address
        names.insert(name);
    }
    // pclose returns nm's exit status. A nonzero status means nm failed, for example on a wrong
    // library path, so an empty or partial name set never reaches the comparison.
    ASSERT_EQ(0, pclose(p));
    const std::set<std::string> expected = {
        "Orr_Create",           "Orr_Destory",         "Orr_ResLoad",         "Orr_ResUnLoad",
        "Orr_ResSave",          "Orr_ResModify",       "Orr_ResQuery",        "Orr_SetParam",
        "Orr_GetParam",         "Orr_CreateInst",      "Orr_DestoryInst",     "Orr_Control",
        "Orr_ProcessKeys",      "Orr_GetResult",       "Orr_WordAssociation", "Orr_PhoneNotation",
        "Orr_UtilSimpleToTrad", "Orr_UtilWordToPinyin"};
    EXPECT_EQ(expected, names);
}

// Every entry point must answer ORR_E_INVALID_ARG for two kinds of handle: a null handle, and a
// pointer the library never returned, here the address of a local int. A non-null check alone
// therefore cannot pass this test.
TEST(BadArguments, NullAndForeignHandles) {
    const Api& a = api();
    int foreign = 0;
    auto* fakeEngine = reinterpret_cast<OrrInterface*>(&foreign);
    auto* fakeInst = reinterpret_cast<OrrInstHandle*>(&foreign);
    // The records themselves are well formed, so the handle is the only thing wrong in each call.
    // For example, load carries the 3 bytes "abc" with a declared size of 3.
    ResLoadParam load{RESID_MAIN_DICT, "x", "abc", 3};
    ResUnLoadParam unload{RESID_MAIN_DICT, "x"};
    ResSaveParam save{RESID_USER_DICT, "x", nullptr, -1};
    ResModifyUserDictParam modify{};
    ResQueryParam query{RESID_MAIN_DICT, "x", 0};
    ControlParam control{CTRL_START, 0, nullptr, 0};
    KeyLabel label{'a', -1, -1, 0};
    KeyParam key{KP_KEY, 1, 0, &label};
    GetRltParWord result{};
    WordAssociateParam assoc{};
    pyUInt16 text[2] = {0x4E2D, 0};
    pyUInt16 out[8];
    InWordParam in{text, 1};
    OutWordParam o{out, 8};
    SimpleToTradParam cvt{TRAD_TO_SIMPLE, text, 1};
    OrrInstHandle* inst = nullptr;
    char value[16];
    int32_t status = 0;
    // Each engine-level call is made twice: once with null and once with the fake engine.
    for (OrrInterface* e : {static_cast<OrrInterface*>(nullptr), fakeEngine}) {
        EXPECT_EQ(ORR_E_INVALID_ARG, a.destroy(e));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.resLoad(e, &load, RES_LOAD_BIN));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.resUnload(e, &unload));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.resSave(e, &save, RES_SAVE_BIN));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.resModify(e, &modify, RES_ADD));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.resQuery(e, &query));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.setParam(e, nullptr, "par_param_method", "2"));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.getParam(e, nullptr, "par_param_method", value, 16));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.createInst(e, &inst));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.destroyInst(e, fakeInst));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.phoneNotation(e, &in, &o));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.simpleToTrad(e, &cvt, &o));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.wordToPinyin(e, &in, &o));
    }
    // Instance-level calls take only the instance handle, so they are checked the same way, with
    // null and with the fake instance.
    for (OrrInstHandle* i : {static_cast<OrrInstHandle*>(nullptr), fakeInst}) {
        EXPECT_EQ(ORR_E_INVALID_ARG, a.control(i, &control, &status));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.processKeys(i, &key, &status));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.getResult(i, &result));
        EXPECT_EQ(ORR_E_INVALID_ARG, a.wordAssociation(i, &assoc));
    }
}

// Each test gets an engine on the fixture's wubi folder with only the main dictionary loaded from
// a file. createResult runs first, and both steps must return 0 or the test stops.
class Contract : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, engine.createResult());
        ASSERT_EQ(0, engine.loadFile(RESID_MAIN_DICT, "MAIN_DICT", kRes + "/ime/ime.lit"));
    }
    Engine engine{kRes + "/wubi"};
};

// Null parameter records are refused even on a good handle. An instance handle stops being
// accepted once it is destroyed: both a later control and a second destroy return
// ORR_E_INVALID_ARG.
TEST_F(Contract, NullRecordsAndDestroyedInstances) {
    const Api& a = api();
    EXPECT_EQ(ORR_E_INVALID_ARG, a.resLoad(engine.handle(), nullptr, RES_LOAD_BIN));
    EXPECT_EQ(ORR_E_INVALID_ARG, a.createInst(engine.handle(), nullptr));
    EXPECT_EQ(ORR_E_INVALID_ARG, a.setParam(engine.handle(), nullptr, nullptr, "1"));
    OrrInstHandle* inst = nullptr;
    ASSERT_EQ(0, a.createInst(engine.handle(), &inst));
    EXPECT_EQ(ORR_E_INVALID_ARG, a.control(inst, nullptr, nullptr));
    EXPECT_EQ(ORR_E_INVALID_ARG, a.processKeys(inst, nullptr, nullptr));
    // A key record that declares a count of 1 but has a null label array is refused.
    KeyParam empty{KP_KEY, 1, 0, nullptr};
    EXPECT_EQ(ORR_E_INVALID_ARG, a.processKeys(inst, &empty, nullptr));
    ASSERT_EQ(0, a.destroyInst(engine.handle(), inst));
    ControlParam c{CTRL_START, 0, nullptr, 0};
    EXPECT_EQ(ORR_E_INVALID_ARG, a.control(inst, &c, nullptr));
    EXPECT_EQ(ORR_E_INVALID_ARG, a.destroyInst(engine.handle(), inst));
}

// An instance belongs to the engine that created it. Another engine cannot destroy it. Destroying
// its own engine makes the handle invalid, so a later control on it is refused.
TEST_F(Contract, InstancesDieWithTheirEngine) {
    Engine other(kRes + "/wubi");
    OrrInstHandle* inst = nullptr;
    ASSERT_EQ(0, api().createInst(other.handle(), &inst));
    EXPECT_EQ(ORR_E_INVALID_ARG, api().destroyInst(engine.handle(), inst)) << "not this engine's";
    ASSERT_EQ(0, api().destroy(other.handle()));
    ControlParam c{CTRL_START, 0, nullptr, 0};
    EXPECT_EQ(ORR_E_INVALID_ARG, api().control(inst, &c, nullptr));
}

// One row of the resLoad table: resource type, payload bytes, declared size, load mode and
// expected return code. The type is a plain int so that out-of-range values such as -1 fit.
struct LoadCase {
    int type;
    std::string bytes;
    uint64_t size;  // 0: the size of bytes
    int how;
    int rc;
};

// Names a row in gtest output by its type and expected code, instead of printing raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << "type" << c.type << " rc" << c.rc; }

// Parameterised over LoadCase on top of Contract, so each row loads into an engine that already
// holds the main dictionary.
class Loads : public Contract, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(Loads, Answer) {
    const LoadCase& c = GetParam();
    // A size of 0 in the row stands for the length of bytes, so "abcdef" gives 6. The 1<<40 row
    // declares far more than the 6 bytes actually present.
    ResLoadParam p{static_cast<ResType>(c.type), "R", c.bytes.data(), c.size ? c.size : c.bytes.size()};
    EXPECT_EQ(c.rc, api().resLoad(engine.handle(), &p, static_cast<ResLoadType>(c.how)));
}

// Expected results by row: unsupported types, including -1 and RESID_COUNT, give
// ORR_E_RES_UNSUPPORTED. An impossible size or the unknown load mode 7 gives ORR_E_INVALID_ARG.
// Short or malformed payloads give ORR_E_RES_FORMAT. The last row, type RESID_CLASS_DICT + 3 with
// one tab-separated line, loads with 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Loads,
    ::testing::Values(LoadCase{RESID_RNN, "abcdef", 0, RES_LOAD_BIN, ORR_E_RES_UNSUPPORTED},
                      LoadCase{RESID_COUNT, "abcdef", 0, RES_LOAD_BIN, ORR_E_RES_UNSUPPORTED},
                      LoadCase{-1, "abcdef", 0, RES_LOAD_BIN, ORR_E_RES_UNSUPPORTED},
                      LoadCase{RESID_MAIN_DICT, "abcdef", uint64_t(1) << 40, RES_LOAD_BIN, ORR_E_INVALID_ARG},
                      LoadCase{RESID_MAIN_DICT, "abcdef", 0, 7, ORR_E_INVALID_ARG},
                      LoadCase{RESID_MAIN_DICT, "garbage without tabs", 0, RES_LOAD_BIN, ORR_E_RES_FORMAT},
                      LoadCase{RESID_STROKE, std::string("OCTB\x01\0\0\0\x05\0\0\0", 12), 0, RES_LOAD_BIN,
                               ORR_E_RES_FORMAT},
                      LoadCase{RESID_TRAD_SIMPLE, "OTSC", 0, RES_LOAD_BIN, ORR_E_RES_FORMAT},
                      LoadCase{RESID_USER_DICT, "ORUDxxxxxxxxxxxxxxxxxxxxxxxx", 0, RES_LOAD_BIN,
                               ORR_E_RES_FORMAT},
                      LoadCase{RESID_CUSTOM, "abc", 0, RES_LOAD_TXT_UNICODE, ORR_E_RES_FORMAT},
                      LoadCase{RESID_SYLLABLE_TABLE, "lve\tnosuch\n", 0, RES_LOAD_BIN, ORR_E_RES_FORMAT},
                      LoadCase{RESID_CLASS_DICT + 3, "词\tci\t1\n", 0, RES_LOAD_BIN, 0}));

// Null memory is accepted only for the user dictionary, with a size of either 0 or 3. The main
// dictionary with null memory is refused, and so is any load whose name is null.
TEST_F(Contract, NullBufferOnlyForTheUserDictionary) {
    ResLoadParam user{RESID_USER_DICT, "U", nullptr, 0};
    EXPECT_EQ(0, api().resLoad(engine.handle(), &user, RES_LOAD_BIN));
    ResLoadParam main{RESID_MAIN_DICT, "M", nullptr, 0};
    EXPECT_EQ(ORR_E_INVALID_ARG, api().resLoad(engine.handle(), &main, RES_LOAD_BIN));
    ResLoadParam shortFile{RESID_USER_DICT, "U", nullptr, 3};  // the module passes the size it saw
    EXPECT_EQ(0, api().resLoad(engine.handle(), &shortFile, RES_LOAD_BIN));
    ResLoadParam unnamed{RESID_MAIN_DICT, nullptr, "a\tb", 3};
    EXPECT_EQ(ORR_E_INVALID_ARG, api().resLoad(engine.handle(), &unnamed, RES_LOAD_BIN));
}

// Saving or learning returns ORR_E_RES_NOT_LOADED until a user dictionary is loaded. Saving under
// a name other than the loaded one returns the same. The main dictionary cannot be saved at all.
// resModify checks the header size before the word, and it rejects the unknown modify type 9.
TEST_F(Contract, SaveAndModifyNeedALoadedResource) {
    int rc = -1;
    engine.save(RESID_USER_DICT, "USER_DICT", RES_SAVE_BIN, &rc);
    EXPECT_EQ(ORR_E_RES_NOT_LOADED, rc);
    engine.save(RESID_MAIN_DICT, "MAIN_DICT", RES_SAVE_BIN, &rc);
    EXPECT_EQ(ORR_E_RES_UNSUPPORTED, rc);
    EXPECT_EQ(ORR_E_RES_NOT_LOADED, engine.learn(u16("你")));
    ASSERT_EQ(0, engine.loadBytes(RESID_USER_DICT, "USER_DICT", ""));
    engine.save(RESID_USER_DICT, "OTHER", RES_SAVE_BIN, &rc);
    EXPECT_EQ(ORR_E_RES_NOT_LOADED, rc);
    ResModifyUserDictParam p{};
    // The expected message marks 12 as a wrong ext_size, so this first call fails on the header
    // alone, before any word is read.
    p.head = {RESID_USER_DICT, 12};
    EXPECT_EQ(ORR_E_INVALID_ARG, api().resModify(engine.handle(), &p, RES_ADD)) << "wrong ext_size";
    p.head.ext_size = sizeof(ModifyUserDictParam);
    EXPECT_EQ(ORR_E_INVALID_ARG, api().resModify(engine.handle(), &p, RES_ADD)) << "no word";
    EXPECT_EQ(ORR_E_INVALID_ARG, api().resModify(engine.handle(), &p, static_cast<ResModifyType>(9)));
}

// An unknown key gives ORR_E_BAD_PARAM_KEY, and a value that is not purely a number, such as
// "12x", gives ORR_E_BAD_PARAM_VALUE. getParam writes the value as decimal text. It returns
// ORR_E_BUFFER_TOO_SMALL when the 6 digits plus terminator do not fit in 3 chars.
TEST_F(Contract, ParametersAndControls) {
    const Api& a = api();
    Instance in(engine, ORR_METHOD_PINYIN);
    EXPECT_EQ(ORR_E_BAD_PARAM_KEY, a.setParam(engine.handle(), in.handle(), "nope", "1"));
    EXPECT_EQ(ORR_E_BAD_PARAM_VALUE, a.setParam(engine.handle(), in.handle(), "par_param_method", "12x"));
    char value[16];
    ASSERT_EQ(0, a.getParam(engine.handle(), in.handle(), "par_param_method", value, sizeof value));
    EXPECT_STREQ("196873", value);
    EXPECT_EQ(ORR_E_BUFFER_TOO_SMALL, a.getParam(engine.handle(), in.handle(), "par_param_method", value, 3));
    // Engine-wide defaults reach instances created afterwards.
    ASSERT_EQ(0, a.setParam(engine.handle(), nullptr, "par_param_method", "65796"));
    Instance later(engine, ORR_METHOD_WUBI);
    ASSERT_EQ(0, a.getParam(engine.handle(), later.handle(), "par_param_method", value, sizeof value));
    EXPECT_STREQ("65796", value);

    // Control type 42 is outside the enum, so it is invalid, while CTRL_CHOOSE_PINYIN is a known
    // type that returns ORR_E_UNSUPPORTED. Choosing index 0 with nothing typed is out of range,
    // and so is index count() after typing, so valid indices run from 0 to count()-1.
    EXPECT_EQ(ORR_E_INVALID_ARG, in.control(static_cast<ControlType>(42)));
    EXPECT_EQ(ORR_E_UNSUPPORTED, in.control(CTRL_CHOOSE_PINYIN));
    EXPECT_EQ(ORR_E_INDEX_RANGE, in.control(CTRL_CHOOSE_WORD, 0)) << "nothing typed";
    in.type("ni");
    EXPECT_EQ(ORR_E_INDEX_RANGE, in.control(CTRL_CHOOSE_WORD, in.count()));
    // Set-content with a null buffer but a length of 3 is refused.
    ControlParam content{CTRL_SET_CONTENT, 0, nullptr, 3};
    EXPECT_EQ(ORR_E_INVALID_ARG, a.control(in.handle(), &content, nullptr));
}

// A result header whose ext_size is 12 does not match and is refused. A GET_RLT_PINYINSTR header
// with the correct size returns ORR_E_UNSUPPORTED. Indices -1 and count() are both out of range.
TEST_F(Contract, ResultRecords) {
    Instance in(engine, ORR_METHOD_PINYIN);
    in.type("nihao");
    GetRltParWord p{};
    p.paramhead = {GET_RLT_WORD, 12};
    p.rltword.rltflag = GET_ALL_COUNT;
    EXPECT_EQ(ORR_E_INVALID_ARG, api().getResult(in.handle(), &p));
    p.paramhead = {GET_RLT_PINYINSTR, sizeof(ResultWord)};
    EXPECT_EQ(ORR_E_UNSUPPORTED, api().getResult(in.handle(), &p));
    int rc = 0;
    in.result(-1, &rc);
    EXPECT_EQ(ORR_E_INDEX_RANGE, rc);
    in.result(in.count(), &rc);
    EXPECT_EQ(ORR_E_INDEX_RANGE, rc);
    // Every text is zero-terminated within its 64 units, even for long inputs.
    Instance longer(engine, ORR_METHOD_PINYIN);
    // 53 letters, far more syllable marks than the field can hold. The intercode read back still
    // has at most 63 units, which leaves room for the terminator.
    longer.type("woshizhongguorenwoshizhongguorenwoshizhongguorennihao");
    const Result r = longer.result(0, &rc);
    EXPECT_EQ(0, rc);
    EXPECT_LE(r.intercode.size(), 63u);
}

// The reading of one character plus its terminator does not fit in 2 units, so the call returns
// ORR_E_BUFFER_TOO_SMALL. A null output buffer and a zero-length input are both invalid. Contract
// loads no conversion table, so simpleToTrad reports ORR_E_RES_NOT_LOADED. An unknown conversion
// type 5 is refused as invalid even without the table.
TEST_F(Contract, OutputBuffers) {
    pyUInt16 text[1] = {0x4F60};
    pyUInt16 out[2];
    InWordParam in{text, 1};
    OutWordParam small{out, 2};
    EXPECT_EQ(ORR_E_BUFFER_TOO_SMALL, api().wordToPinyin(engine.handle(), &in, &small));
    OutWordParam none{nullptr, 8};
    EXPECT_EQ(ORR_E_INVALID_ARG, api().wordToPinyin(engine.handle(), &in, &none));
    InWordParam empty{text, 0};
    OutWordParam ok{out, 2};
    EXPECT_EQ(ORR_E_INVALID_ARG, api().wordToPinyin(engine.handle(), &empty, &ok));
    SimpleToTradParam cvt{TRAD_TO_SIMPLE, text, 1};
    pyUInt16 wide[8];
    OutWordParam room{wide, 8};
    EXPECT_EQ(ORR_E_RES_NOT_LOADED, api().simpleToTrad(engine.handle(), &cvt, &room));
    cvt.cvt_type = static_cast<CodeCvtType>(5);
    EXPECT_EQ(ORR_E_INVALID_ARG, api().simpleToTrad(engine.handle(), &cvt, &room));
}

}  // namespace
