// An offscreen look at every text a window shows. Given a shown top-level
// widget, it walks the visible labels, buttons, check boxes, radio buttons,
// combo boxes, line edits and item views under it and reports:
//   - "clipped": the text, measured with the widget's own font (wrapped where
//     the widget wraps, rich text laid out as it is rendered), does not fit
//     the area the widget draws it in, or an item view elides it;
//   - "markup": a label that shows its text plainly holds tags ("<font", "<br>");
//   - "no glyph": a character that no font of the fallback chain Qt uses for
//     the widget's font can draw (found from the glyph runs Qt lays out, so it
//     sees the same fontconfig fallback the screen does);
//   - "outside": a control (a button, a label with a text or a picture, an
//     edit, a combo box, a view, ...) that does not lie wholly inside the
//     window, or is cut by a widget it is placed in, so part of it cannot be
//     seen. In a scroll area only the part inside its viewport counts (the
//     rest is reached by scrolling); the inner parts of a control are left to
//     the control; empty labels, blank disabled buttons and bare containers
//     are not controls.
// Each problem names the widget by its object-name path and quotes the text.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QFont;
class QWidget;

namespace textcheck {

struct TextProblem {
    QString kind;    // "clipped", "markup", "no glyph" or "outside"
    QString widget;  // object-name path from the top-level widget, with the class
    QString text;    // the text as the widget holds it
    QString detail;  // sizes, places or the characters concerned
};

// Every problem under `top` (itself included). Widgets hidden under `top` are
// skipped; `top` should be shown so layouts have placed its children.
std::vector<TextProblem> checkWidgetTexts(QWidget* top);

// One line per problem, for a test's failure message.
QString describe(const std::vector<TextProblem>& problems);

// The characters of `text` that `font` and its fallbacks have no glyph for,
// laid out as plain text. Exposed for tests of the checker itself.
QStringList missingGlyphs(const QString& text, const QFont& font);

}  // namespace textcheck
