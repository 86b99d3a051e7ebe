// The wizard's choices as plain values: how init() turns the stored settings
// into them and which keys save() writes, in which order. The window only
// copies them to and from its controls.
#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <array>

namespace firstrun {

constexpr int kPinyinMode = 1;
constexpr int kWubiMode = 2;

// 中英文切换
enum class Exchange { None = 0, Shift = 1, Ctrl = 2 };

constexpr int kFuzzyPairs = 9;       // z=zh c=ch s=sh r=l l=n f=h an=ang en=eng in=ing
constexpr int kPageTurningKeys = 3;  // 逗号句号 减号等号 左右方括号

struct WizardChoices {
    int inputMode = kPinyinMode;
    QString candidateCount = "5";  // 候选词个数
    bool hideStatusBar = false;    // 是
    bool exclusiveMode = true;     // 独占模式
    bool fullPinyin = true;        // 全拼, else 双拼
    bool initials = true;          // 首字母简拼
    QString plan = "1";            // the chosen double-pinyin scheme
    std::array<bool, kFuzzyPairs> fuzzy{};
    bool wubiPinyin = true;    // 五笔拼音, else 纯五笔
    bool autoCommit = true;    // 四码唯一时自动上屏
    bool remind = true;        // 编码逐渐提示
    bool enterCommits = true;  // 上屏编码, else 清除编码
    Exchange exchange = Exchange::Shift;
    bool keepOnSwitch = true;  // commit the typed letters when switching to English
    std::array<bool, kPageTurningKeys> pageTurning{{true, true, true}};
};

// The entries of 候选词个数.
QStringList candidateCounts();

// Applies the stored values ("group/key" -> value) to the choices the form
// starts with. Choices whose key is absent or whose rule leaves them alone
// keep their value.
void applyStoredSettings(const QMap<QString, QVariant>& stored, WizardChoices& choices);

// The scheme to write when the user keeps double pinyin without opening the
// chooser: the stored one when it is a scheme the chooser knows, else "1".
QString storedPlan(const QVariant& stored);

using SettingsEntry = QPair<QString, QString>;

// The keys save() writes, in order; only the chosen mode's own keys.
QVector<SettingsEntry> settingsToWrite(const WizardChoices& choices);

}  // namespace firstrun
