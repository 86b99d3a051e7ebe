// What each step of the wizard shows: which bottom buttons change, which page
// is on top and how the step labels look. No widget is involved, so the table
// is tested on its own.
#pragma once

#include <QString>
#include <vector>

namespace firstrun {

// Pages in stack order.
enum Page { kBasicPage = 0, kWubiPage = 1, kPinyinPage = 2, kKeysPage = 3, kFinishPage = 4 };

// The four step labels, left to right: 基本设置, 输入习惯, 按键, 完成.
constexpr int kStepLabels = 4;

enum class Visibility { Keep, Show, Hide };

struct StepLabelLook {
    int label;            // 0..3
    const char* picture;  // "flow1" .. "flow33"
    bool current;         // white text on the current step, black otherwise
};

struct StepView {
    bool known = false;                      // steps outside 0..3 change nothing
    Visibility previous = Visibility::Keep;  // 上一步
    Visibility next = Visibility::Keep;      // 下一步
    Visibility finish = Visibility::Keep;    // 完成
    int page = kBasicPage;
    std::vector<StepLabelLook> looks;
};

// The first and last steps the buttons can reach.
constexpr int kFirstStep = 0;
constexpr int kLastStep = 3;

StepView stepView(int step, bool pinyinChosen);

// Style sheet of a step label: its picture behind 9-point text.
QString stepLabelStyle(const char* picture, bool current);

}  // namespace firstrun
