// Test helper: writes an INI file with the real QSettings, or prints what QSettings
// reads from one, so the INI parser's round trip can be checked against Qt itself.
//   qsettings_writer write <file>
//   qsettings_writer dump <file>     one "group/key<TAB>value" line per key, sorted
#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <QTextStream>
#include <QVariant>
#include <cstdio>

namespace {

void writeFixture(const QString& path) {
    QSettings s(path, QSettings::IniFormat);
    s.clear();
    s.setValue("version", 3);  // a top-level key: Qt puts it in [General]
    s.beginGroup("common");
    s.setValue("input_mode", 2);
    s.setValue("print_decoding_log", false);
    s.endGroup();
    s.beginGroup("phonetic");
    s.setValue("fuzzy_syllables", "zh=z;ch=c;sh=s");   // ";" makes Qt quote the value
    s.setValue("double_phonetic_plan", "  padded  ");  // outer blanks are quoted too
    s.endGroup();
    s.beginGroup("shortcut");
    s.setValue("speech_shortcut_value", QString::fromUtf8("Ctrl+\xe8\xaf\xad\xe9\x9f\xb3"));
    s.setValue("page_turning_shortcut", "a\\b\"c");                  // backslash and quote are escaped
    s.setValue("input_engine_value", QStringList{"Ctrl", "Shift"});  // a list: "Ctrl, Shift"
    s.endGroup();
    s.sync();
}

int dump(const QString& path) {
    QSettings s(path, QSettings::IniFormat);
    QStringList keys = s.allKeys();
    keys.sort();
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    for (const QString& key : keys) {
        QVariant v = s.value(key);
        QString text = v.type() == QVariant::StringList ? v.toStringList().join("|") : v.toString();
        out << key << '\t' << text << '\n';
    }
    return s.status() == QSettings::NoError ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        fprintf(stderr, "usage: %s write|dump <file>\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (mode == "write") {
        writeFixture(path);
        return 0;
    }
    if (mode == "dump") return dump(path);
    fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
}
