// Test helper: writes "inputmethod.ini" the way the graphical programs do, with
// the real QSettings (INI format), or changes one key of an existing file.
//   cfg_qsettings_writer defaults <file>                 every default the programs write
//   cfg_qsettings_writer set <file> <group/key> <value>  one key, the rest kept
//   cfg_qsettings_writer get <file> <group/key>          prints the value QSettings reads
#include <QCoreApplication>
#include <QSettings>
#include <QString>
#include <QTextStream>
#include <QVariant>
#include <cstdio>

namespace {

void writeDefaults(QSettings& s) {
    s.beginGroup("common");
    s.setValue("enzh", 1);
    s.setValue("input_mode", 1);
    s.setValue("status_bar_display", 1);
    s.setValue("preliminary_word_num", 5);
    s.setValue("oneself_mode", 0);
    // ";" makes QSettings quote the value.
    s.setValue("conflict_name",
               "sogou-qimpanel-watchdog;sogou-qimpanel;sogouImeService;sogouImeService-watchdog");
    s.setValue("print_decoding_log", false);
    s.setValue("skin", QString::fromUtf8("\xe9\xbb\x98\xe8\xae\xa4"));  // non-ASCII: escaped by Qt
    s.endGroup();
    s.beginGroup("phonetic");
    s.setValue("phonetic_habit", 1);
    s.setValue("double_phonetic_plan", 1);
    s.setValue("fuzzy_syllables", "000000000");
    s.endGroup();
    s.beginGroup("shortcut");
    s.setValue("page_turning_shortcut", "111");
    s.setValue("exchange_handle", 1);
    s.setValue("speech_shortcut_enable", true);
    s.setValue("speech_shortcut_value", "Ctrl+Alt+Z");
    s.setValue("input_engine_enable", false);
    s.setValue("input_engine_value", "Ctrl+Alt+X");
    s.endGroup();
    s.beginGroup("speech");
    s.setValue("speech_language", 1);
    s.endGroup();
    s.beginGroup("five_stroke");
    s.setValue("five_stroke_habit_decklink", 1);
    s.setValue("five_stroke_enter_function", 1);
    s.endGroup();
    s.beginGroup("user_info");
    s.setValue("auto_sync_imconfig_enable", false);
    s.setValue("auto_sync_userdict_enable", false);
    s.setValue("user_name", "demo, user");  // "," is quoted too
    s.endGroup();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        fprintf(stderr, "usage: %s defaults|set|get <file> [key] [value]\n", argv[0]);
        return 2;
    }
    QString mode = QString::fromLocal8Bit(argv[1]);
    QSettings s(QString::fromLocal8Bit(argv[2]), QSettings::IniFormat);
    if (mode == "defaults") {
        writeDefaults(s);
    } else if (mode == "set" && argc == 5) {
        s.setValue(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    } else if (mode == "get" && argc == 4) {
        QTextStream(stdout) << s.value(QString::fromLocal8Bit(argv[3])).toString() << '\n';
    } else {
        fprintf(stderr, "unknown mode\n");
        return 2;
    }
    s.sync();
    return s.status() == QSettings::NoError ? 0 : 1;
}
