// The logging configuration: defaults, the configuration file, filters and
// the change test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include "log_test_helpers.h"

using testsupport::TempDir;
using testsupport::writeFile;

namespace {

// Pointer to an accessor that reads one configuration field widened to long, so a single table can
// check fields of different types.
typedef long (*Field)(const sr_donglelog_Cfg&);

// Each accessor widens one getter to long; the boolean getters (flush, overwrite, head) come back
// as 0 or 1.
long levelOf(const sr_donglelog_Cfg& c) { return c.level(); }
long consoleOf(const sr_donglelog_Cfg& c) { return c.console_level(); }
long styleOf(const sr_donglelog_Cfg& c) { return c.style(); }
long outputOf(const sr_donglelog_Cfg& c) { return c.output(); }
long maxSizeOf(const sr_donglelog_Cfg& c) { return static_cast<long>(c.max_size()); }
long maxCountOf(const sr_donglelog_Cfg& c) { return c.max_count(); }
long flushOf(const sr_donglelog_Cfg& c) { return c.flush_always(); }
long overwriteOf(const sr_donglelog_Cfg& c) { return c.overwrite(); }
long charsetOf(const sr_donglelog_Cfg& c) { return c.charset(); }
long headOf(const sr_donglelog_Cfg& c) { return c.has_head(); }

// One table row: the ini text written to a file, the field to read after read_config, and the
// value that field must then hold.
struct FileCase {
    const char* name;
    const char* ini;
    Field field;
    long expected;
};

// The base configuration sets level -1, output 3, flush on, 10 backups.
const FileCase kFileCases[] = {
    {"level name", "[logger]\nlevel=info\n", levelOf, 15},
    {"level debug", "[logger]\nlevel=debug\n", levelOf, 63},
    {"level hex", "[logger]\nlevel=0x80\n", levelOf, 128},
    {"level octal", "[logger]\nlevel=010\n", levelOf, 8},
    {"level none", "[logger]\nlevel=none\n", levelOf, 0},
    {"level unknown name", "[logger]\nlevel=loud\n", levelOf, 0},
    {"level case and blanks", "[Logger]\n  LEVEL =  Info \n", levelOf, 15},
    {"first line wins", "[logger]\nlevel=info\nlevel=debug\n", levelOf, 15},
    {"first line wins even empty", "[logger]\nlevel=\nlevel=debug\n", levelOf, -1},
    {"outside section", "level=info\n[logger]\nflush=0\n", levelOf, -1},
    {"other section", "[other]\nlevel=info\n[logger]\n", levelOf, -1},
    {"comment lines", "[logger]\n# level=info\n; level=debug\n", levelOf, -1},
    {"console follows level", "[logger]\nlevel=info\n", consoleOf, 15},
    {"console by name", "[logger]\nlevel=info\nconsole_level=debug\n", consoleOf, 63},
    {"console unknown name", "[logger]\nconsole_level=loud\n", consoleOf, 0},
    {"style short", "[logger]\nstyle=short\n", styleOf, 61},
    {"style none", "[logger]\nstyle=NONE\n", styleOf, 256},
    {"style number", "[logger]\nstyle=0x7f\n", styleOf, 127},
    {"output text reads 0", "[logger]\noutput=abc\n", outputOf, 0},
    {"output number", "[logger]\noutput=1\n", outputOf, 1},
    {"maxsize raised", "[logger]\nmaxsize=100\n", maxSizeOf, 20480},
    {"maxsize hex", "[logger]\nmaxsize=0x100000\n", maxSizeOf, 1048576},
    {"maxcount zero", "[logger]\nmaxcount=0\n", maxCountOf, 0},
    {"flush off", "[logger]\nflush=0\n", flushOf, 0},
    {"flush kept when absent", "[logger]\nlevel=info\n", flushOf, 1},
    {"overwrite kept when absent", "[logger]\nlevel=info\n", overwriteOf, 0},
    {"overwrite on", "[logger]\noverwrite=1\n", overwriteOf, 1},
    {"charset in range", "[logger]\ncharset=2\n", charsetOf, 2},
    {"charset out of range", "[logger]\ncharset=5\n", charsetOf, 0},
    {"head off", "[logger]\nhead=0\n", headOf, 0},
};

// Builds the configuration that each table row starts from, so a row whose key is missing or
// ignored must still show these values afterwards. It is returned by value, so rows never share
// state.
sr_donglelog_Cfg baseConfig(const std::string& file) {
    sr_donglelog_Cfg cfg(file.c_str(), "dongle log", lgm_text);
    cfg.flush_always(true);
    cfg.max_count(10);
    cfg.level(lgl_all);
    cfg.output(lgo_file | lgo_console);
    return cfg;
}

// Checks what the constructor sets before any file is read; the mode decides the style, with
// lgs_all for text and lgs_none for binary.
TEST(DongleLogCfg, ConstructorDefaults) {
    sr_donglelog_Cfg cfg("a.log", "title", lgm_text);
    EXPECT_STREQ(cfg.file_name(), "a.log");
    EXPECT_STREQ(cfg.title(), "title");
    EXPECT_EQ(cfg.max_size(), 10485760u);
    EXPECT_EQ(cfg.max_count(), DONGLELOG_MAXCOUNT);
    EXPECT_EQ(cfg.output(), lgo_file);
    EXPECT_EQ(cfg.level(), lgl_low);
    EXPECT_EQ(cfg.console_level(), lgl_low);
    EXPECT_EQ(cfg.style(), lgs_all);
    EXPECT_TRUE(cfg.has_head());
    EXPECT_FALSE(cfg.flush_always());
    EXPECT_STREQ(cfg.locale(), ".ACP");
    EXPECT_STREQ(cfg.section(), "donglelogger");
    EXPECT_EQ(sr_donglelog_Cfg("b.log", "t", lgm_binary).style(), lgs_none);
    cfg.max_count(0);  // the setter ignores values below 1
    EXPECT_EQ(cfg.max_count(), DONGLELOG_MAXCOUNT);
    // DongleLog_Cfg_T accepts the same three constructor arguments and reports the same file name.
    DongleLog_Cfg_T deduced("c.log", "t", lgm_text);
    EXPECT_STREQ(deduced.file_name(), "c.log");
}

// Each row gets its own folder and a fresh base configuration, so no row can see another's file.
// Bad values still read without error: "level=loud" gives 0, "charset=5" falls back to 0 and
// "maxsize=100" is raised to 20480.
TEST(DongleLogCfg, ConfigurationFileTable) {
    for (const FileCase& c : kFileCases) {
        TempDir tmp;
        const std::string ini = tmp.file("app.ini");
        writeFile(ini, c.ini);
        sr_donglelog_Cfg cfg = baseConfig(tmp.file("app.log"));
        // The section name comes first and the file path second; 0 is expected for every row,
        // including rows whose values are rejected.
        EXPECT_EQ(cfg.read_config("logger", ini.c_str()), 0);
        // Streaming the row's name labels which case failed.
        EXPECT_EQ(c.field(cfg), c.expected) << c.name;
    }
}

TEST(DongleLogCfg, TextKeysAndOverlongLines) {
    TempDir tmp;
    const std::string ini = tmp.file("app.ini");
    // A line over 999 bytes is read as several lines; the tail looks like a key.
    writeFile(ini, "[logger]\ntitle='a=b'\nfile=" + tmp.file("other.log") + "\n" +
                       "junk=" + std::string(994, 'x') + "level=info\n");
    // "junk=" is 5 bytes and the 994 x's bring it to exactly 999, so "level=info" on the same
    // physical line is read as its own line and sets level 15 instead of leaving -1.
    sr_donglelog_Cfg cfg = baseConfig(tmp.file("app.log"));
    cfg.read_config("logger", ini.c_str());
    // The value is everything after the first '=' with no quote stripping, so both quotes and the
    // inner '=' survive.
    EXPECT_STREQ(cfg.title(), "'a=b'");
    // The file key replaces the log path given to the constructor.
    EXPECT_EQ(cfg.file_name(), tmp.file("other.log"));
    EXPECT_EQ(cfg.level(), 15);
    // read_config records the path it read; config_changed later compares against that file.
    EXPECT_EQ(cfg.cfg_file(), ini);
}

// With no ini file the return value is not checked; only the point that every value set in code,
// plus the default max_size, is left untouched.
TEST(DongleLogCfg, MissingFileKeepsCodeValues) {
    TempDir tmp;
    sr_donglelog_Cfg cfg = baseConfig(tmp.file("app.log"));
    cfg.read_config("logger", tmp.file("none.ini").c_str());
    EXPECT_EQ(cfg.level(), -1);
    EXPECT_EQ(cfg.output(), 3);
    EXPECT_TRUE(cfg.flush_always());
    EXPECT_EQ(cfg.max_count(), 10);
    EXPECT_EQ(cfg.max_size(), 10485760u);
}

// Include and exclude lists as written to the ini, a message, and whether is_output must let it
// through.
struct FilterCase {
    const char* include;
    const char* exclude;
    const char* msg;
    bool expected;
};

// By the cases: include entries are split on ';' and matched as case-sensitive substrings, an
// empty include passes everything, and a matching exclude overrides a matching include.
TEST(DongleLogCfg, IncludeExcludeFilters) {
    const FilterCase cases[] = {
        {"", "", "anything", true},
        {"Grpc", "", "GrpcWapper::onNotify | x", true},
        {"Grpc", "", "Engine::load | x", false},
        {"Grpc;Engine", "", "Engine::load | x", true},
        {"", "secret", "has secret inside", false},
        {"", "secret", "plain", true},
        {"Grpc", "Grpc", "GrpcWapper::onNotify", false},  // exclude wins
        {"grpc", "", "GrpcWapper", false},                // case-sensitive
    };
    for (const FilterCase& c : cases) {
        TempDir tmp;
        const std::string ini = tmp.file("f.ini");
        // Both keys are always written, even with empty values, so the empty case is read from the
        // file rather than from defaults.
        writeFile(ini, std::string("[logger]\ninclude=") + c.include + "\nexclude=" + c.exclude + "\n");
        sr_donglelog_Cfg cfg = baseConfig(tmp.file("f.log"));
        cfg.read_config("logger", ini.c_str());
        // The second argument is nullptr, so only the message text can decide the result.
        EXPECT_EQ(cfg.is_output(c.msg, nullptr), c.expected)
            << c.include << " / " << c.exclude << " / " << c.msg;
    }
}

// Sets both the access and the modification time to t whole seconds; the result of utimes is
// ignored.
void setMtime(const std::string& path, time_t t) {
    struct timeval times[2] = {{t, 0}, {t, 0}};
    utimes(path.c_str(), times);
}

// A change is reported once and then no longer: a new modification time counts even with the same
// content, and so does the file disappearing.
TEST(DongleLogCfg, ChangeTestCountsEachChangeOnce) {
    TempDir tmp;
    const std::string ini = tmp.file("c.ini");
    writeFile(ini, "[logger]\n");
    setMtime(ini, 1000);
    sr_donglelog_Cfg cfg = baseConfig(tmp.file("c.log"));
    // Reading the file stores its modification time of 1000 as the baseline, so the first check
    // finds nothing.
    cfg.read_config("logger", ini.c_str());
    EXPECT_FALSE(cfg.config_changed());
    setMtime(ini, 2000);  // touched, same content
    EXPECT_TRUE(cfg.config_changed());
    EXPECT_FALSE(cfg.config_changed());
    unlink(ini.c_str());
    EXPECT_TRUE(cfg.config_changed());
    EXPECT_FALSE(cfg.config_changed());
}

}  // namespace
