// An offscreen look at every text a window shows. Given a shown top-level
// widget, it walks the visible labels, buttons, check boxes, radio buttons,
// combo boxes, line edits and item views under it and reports:
//   - "clipped": the text, measured with the widget's own font (wrapped where
//     the widget wraps, rich text laid out as it is rendered), does not fit
//     the area the widget draws it in, or an item view elides it;
//   - "markup": a label that shows its text plainly holds tags ("<font", "<br>");
//   - "no glyph": a character that no font of the fallback chain Qt uses for
//     the widget's font can draw (found from the glyph runs Qt lays out, so it
//     sees the same fontconfig fallback the screen does).
// Each problem names the widget by its object-name path and quotes the text.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QFont;
class QWidget;

namespace textcheck {

struct TextProblem {
    QString kind;    // "clipped", "markup" or "no glyph"
    QString widget;  // object-name path from the top-level widget, with the class
    QString text;    // the text as the widget holds it
    QString detail;  // sizes or the characters concerned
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
