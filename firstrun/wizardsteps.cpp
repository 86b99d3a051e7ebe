/*
 * Turns a step number into a StepView: which bottom buttons to show or hide, which page to raise
 * and how to restyle the step labels around the current one. Step 1 raises the pinyin or wubi page
 * depending on the chosen mode. Only labels near the current step are restyled.
 */
#include "wizardsteps.h"

namespace firstrun {

StepView stepView(int step, bool pinyinChosen) {
    StepView view;
    switch (step) {
        case 0:
            view.previous = Visibility::Hide;
            view.finish = Visibility::Hide;
            view.page = kBasicPage;
            view.looks = {{0, "flow11", true}, {1, "flow2", false}};
            break;
        // Step 1 leaves 下一步 and 完成 as the previous step left them.
        case 1:
            view.previous = Visibility::Show;
            view.page = pinyinChosen ? kPinyinPage : kWubiPage;
            view.looks = {{0, "flow1", false}, {1, "flow22", true}, {2, "flow2", false}};
            break;
        case 2:
            view.previous = Visibility::Show;
            view.next = Visibility::Show;
            view.finish = Visibility::Hide;
            view.page = kKeysPage;
            view.looks = {{1, "flow2", false}, {2, "flow22", true}, {3, "flow3", false}};
            break;
        case 3:
            view.previous = Visibility::Show;
            view.next = Visibility::Hide;
            view.finish = Visibility::Show;
            view.page = kFinishPage;
            view.looks = {{2, "flow2", false}, {3, "flow33", true}};
            break;
        // Any other step returns the default view with known false, every button Keep and no
        // looks, so the caller changes nothing.
        default:
            return view;
    }
    view.known = true;
    return view;
}

// For example, ("flow22", true) gives white text over ":/images/flow22.png".
QString stepLabelStyle(const char* picture, bool current) {
    return QString("font: 9pt 'Noto Sans Display';color:%1;border-image: url(:/images/%2.png);")
        .arg(current ? "#ffffff" : "#000000", QLatin1String(picture));
}

}  // namespace firstrun
