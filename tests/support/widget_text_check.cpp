#include "widget_text_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QToolButton>
#include <QtMath>

namespace textcheck {
namespace {

// Anti-aliased edges and the rounding of glyph boxes may reach this far
// outside the area without anything being cut.
constexpr qreal kSlack = 0.75;

struct Report {
    QWidget* top;
    std::vector<TextProblem>* out;
};

QString widgetPath(QWidget* top, QWidget* w) {
    QStringList parts;
    for (QWidget* p = w; p; p = p->parentWidget()) {
        parts.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                : p->objectName());
        if (p == top) break;
    }
    return parts.join('/') + " (" + w->metaObject()->className() + ")";
}

void add(const Report& r, QWidget* w, const QString& kind, const QString& text, const QString& detail) {
    r.out->push_back({kind, widgetPath(r.top, w), text, detail});
}

QString removeMnemonics(const QString& text) {
    QString plain;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    return plain;
}

bool looksLikeMarkup(const QString& text) {
    static const QRegularExpression tag(
        QStringLiteral(
            "<\\s*/?\\s*(font|br|p|span|b|i|u|a|div|html|body|img|h[1-6]|strong|em|center)\\b[^>]*>"
            "|&(nbsp|lt|gt|amp|quot);"),
        QRegularExpression::CaseInsensitiveOption);
    return tag.match(text).hasMatch();
}

// Characters that take no glyph of their own: spaces, controls, format marks
// and combining marks (drawn with the character before them).
bool drawsOnItsOwn(uint ucs4) {
    switch (QChar::category(ucs4)) {
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return false;
        default:
            return true;
    }
}

bool hasMissingGlyph(const QList<QGlyphRun>& runs) {
    for (const QGlyphRun& run : runs)
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0) return true;
    return false;
}

// The glyphs as the lines place them (a line's runs carry its position).
QList<QGlyphRun> lineRuns(const QTextLayout& layout) {
    QList<QGlyphRun> runs;
    for (int i = 0; i < layout.lineCount(); ++i) runs += layout.lineAt(i).glyphRuns();
    return runs;
}

// The union of the glyphs' ink; a run's own bounding rect is its line box.
QRectF inkOf(const QGlyphRun& run) {
    QRectF ink;
    const QVector<quint32> glyphs = run.glyphIndexes();
    const QVector<QPointF> positions = run.positions();
    for (int i = 0; i < glyphs.size(); ++i) {
        const QRectF r = run.rawFont().boundingRect(glyphs[i]).translated(positions[i]);
        if (!r.isEmpty()) ink = ink.united(r);
    }
    return ink;
}

bool drawsWithoutGlyph(uint ucs4, const QFont& font) {
    QTextLayout layout(QString::fromUcs4(&ucs4, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return hasMissingGlyph(lineRuns(layout));
}

// The text laid out as the widget lays it out: rich or plain, in the widget's
// font, wrapped at `wrapWidth` when it is positive.
struct Laid {
    QRectF ink;  // union of the glyphs' ink, layout coordinates
    QSizeF box;  // the layout's size (ideal width when not wrapped)
    QStringList missing;
};

Laid layOut(const QString& text, bool rich, const QFont& font, qreal wrapWidth) {
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(wrapWidth > 0 ? QTextOption::WordWrap : QTextOption::ManualWrap);
    doc.setDefaultTextOption(option);
    if (rich)
        doc.setHtml(text);
    else
        doc.setPlainText(text);
    doc.setTextWidth(wrapWidth > 0 ? wrapWidth : -1);
    Laid laid;
    laid.box = QSizeF(wrapWidth > 0 ? doc.idealWidth() : doc.size().width(), doc.size().height());
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextLayout* layout = block.layout();
        const QList<QGlyphRun> runs = lineRuns(*layout);
        for (const QGlyphRun& run : runs)
            laid.ink = laid.ink.united(inkOf(run).translated(layout->position()));
        if (!hasMissingGlyph(runs)) continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QFont fragmentFont = fragment.charFormat().font();
            for (uint c : fragment.text().toUcs4())
                if (drawsOnItsOwn(c) && drawsWithoutGlyph(c, fragmentFont)) {
                    QString ch = QString::fromUcs4(&c, 1);
                    if (!laid.missing.contains(ch)) laid.missing << ch;
                }
        }
    }
    return laid;
}

QString sizeText(const QSizeF& s) {
    return QString::number(qCeil(s.width())) + "x" + QString::number(qCeil(s.height()));
}

// Places the laid-out text in `area` by `align` (the box is aligned, as Qt
// aligns it; rich text that is taller than the area stays at the top) and
// reports ink outside the area.
void checkPlaced(const Report& r, QWidget* w, const QString& text, const Laid& laid, const QRect& area,
                 Qt::Alignment align, bool topWhenTaller) {
    if (!laid.missing.isEmpty())
        add(r, w, "no glyph", text, "in " + w->font().family() + ": " + laid.missing.join(' '));
    if (laid.ink.isNull()) return;
    qreal x = area.left();
    if (align & Qt::AlignRight)
        x = area.right() + 1 - laid.box.width();
    else if (align & Qt::AlignHCenter)
        x = area.left() + (area.width() - laid.box.width()) / 2;
    qreal y = area.top();
    const qreal spare = area.height() - laid.box.height();
    if (align & Qt::AlignBottom)
        y = area.bottom() + 1 - laid.box.height();
    else if (align & Qt::AlignVCenter)
        y = area.top() + ((topWhenTaller && spare < 0) ? 0 : spare / 2);
    const QRectF ink = laid.ink.translated(x, y);
    const QRectF allowed = QRectF(area).adjusted(-kSlack, -kSlack, kSlack, kSlack);
    if (allowed.contains(ink)) return;
    add(r, w, "clipped", text,
        QString("text %1 (ink %2 at %3,%4) in an area of %5 at %6,%7 of a %8 widget")
            .arg(sizeText(laid.box), sizeText(ink.size()))
            .arg(ink.left() - area.left(), 0, 'f', 1)
            .arg(ink.top() - area.top(), 0, 'f', 1)
            .arg(sizeText(area.size()))
            .arg(area.left())
            .arg(area.top())
            .arg(sizeText(w->size())));
}

void checkLabel(const Report& r, QLabel* label) {
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull()) return;
    // DTK's label paints its text itself, always as plain text.
    const bool rich = !label->inherits("Dtk::Widget::DLabel") &&
                      (label->textFormat() == Qt::RichText ||
                       (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)));
    if (!rich && looksLikeMarkup(text)) add(r, label, "markup", text, "tags shown as plain text");
    QRect area = label->contentsRect();
    const int m = label->margin();
    area.adjust(m, m, -m, -m);
    if (label->indent() > 0) {
        const Qt::Alignment a = label->alignment();
        if (a & Qt::AlignLeft) area.setLeft(area.left() + label->indent());
        if (a & Qt::AlignRight) area.setRight(area.right() - label->indent());
        if (a & Qt::AlignTop) area.setTop(area.top() + label->indent());
        if (a & Qt::AlignBottom) area.setBottom(area.bottom() - label->indent());
    }
    const Laid laid = layOut(text, rich, label->font(), label->wordWrap() ? area.width() : 0);
    checkPlaced(r, label, text, laid, area, label->alignment(), rich);
}

// The area a button draws its text in, less the icon beside it.
QRect buttonTextArea(QAbstractButton* button) {
    QStyle* style = button->style();
    QRect area = button->rect();
    if (auto* push = qobject_cast<QPushButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
        area = style->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    } else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const bool check = qobject_cast<QCheckBox*>(button);
        area = style->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                     &option, button);
        if (!button->icon().isNull()) area.setLeft(area.left() + button->iconSize().width() + 4);
        return area;
    }
    if (!button->icon().isNull()) {
        const int taken = button->iconSize().width() + 4;
        area.adjust(taken / 2, 0, -(taken - taken / 2), 0);
    }
    return area;
}

void checkButton(const Report& r, QAbstractButton* button) {
    const QString text = removeMnemonics(button->text());
    if (text.isEmpty()) return;
    if (auto* tool = qobject_cast<QToolButton*>(button);
        tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return;
    if (looksLikeMarkup(text)) add(r, button, "markup", text, "tags shown as plain text");
    const bool leftAligned = qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button);
    const Laid laid = layOut(text, false, button->font(), 0);
    checkPlaced(r, button, text, laid, buttonTextArea(button),
                leftAligned ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter, false);
}

void checkComboBox(const Report& r, QComboBox* combo) {
    QStringList missing;
    for (int i = 0; i < combo->count(); ++i) {
        const Laid laid = layOut(combo->itemText(i), false, combo->font(), 0);
        for (const QString& c : laid.missing)
            if (!missing.contains(c)) missing << c;
    }
    if (!missing.isEmpty())
        add(r, combo, "no glyph", combo->currentText(), "in its items: " + missing.join(' '));
    if (combo->isEditable() || combo->currentText().isEmpty()) return;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.currentText = combo->currentText();
    option.frame = combo->hasFrame();
    const QRect area =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    Laid laid = layOut(combo->currentText(), false, combo->font(), 0);
    laid.missing.clear();  // reported above with the items
    checkPlaced(r, combo, combo->currentText(), laid, area, Qt::AlignLeft | Qt::AlignVCenter, false);
}

void checkLineEdit(const Report& r, QLineEdit* edit) {
    const bool showsPlaceholder = edit->text().isEmpty() && !edit->placeholderText().isEmpty();
    const QString text = showsPlaceholder ? edit->placeholderText() : edit->displayText();
    if (text.isEmpty()) return;
    Laid laid = layOut(text, false, edit->font(), 0);
    if (!showsPlaceholder) {  // typed text scrolls; only its glyphs matter
        if (!laid.missing.isEmpty()) add(r, edit, "no glyph", text, laid.missing.join(' '));
        return;
    }
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    QRect area = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    area = area.marginsRemoved(edit->textMargins());
    constexpr int kLineEditMargin = 2;  // QLineEdit's own horizontal margin
    area.adjust(kLineEditMargin, 0, -kLineEditMargin, 0);
    checkPlaced(r, edit, text, laid, area, edit->alignment(), false);
}

// Item views elide what does not fit: every shown item's text must fit its cell.
void checkItems(const Report& r, QAbstractItemView* view, const QModelIndex& parent) {
    QAbstractItemModel* model = view->model();
    if (!model) return;
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            const QRect cell = view->visualRect(index);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty() || !cell.isValid() || !view->viewport()->rect().intersects(cell)) continue;
            const QVariant itemFont = index.data(Qt::FontRole);
            const QFont font = itemFont.isValid() ? itemFont.value<QFont>() : view->font();
            // A cell is cut by its column and by the viewport.
            QRect area = cell.intersected(view->viewport()->rect()).adjusted(margin, 0, -margin, 0);
            if (!index.data(Qt::DecorationRole).isNull())
                area.setLeft(area.left() + view->iconSize().width() + 4);
            const QVariant alignment = index.data(Qt::TextAlignmentRole);
            const Qt::Alignment align =
                alignment.isValid() ? Qt::Alignment(alignment.toInt()) : (Qt::AlignLeft | Qt::AlignVCenter);
            const Laid laid = layOut(text, false, font, 0);
            const int before = int(r.out->size());
            checkPlaced(r, view, text, laid, area, align, false);
            for (size_t i = before; i < r.out->size(); ++i)
                (*r.out)[i].widget += QString(" item %1,%2").arg(row).arg(column);
        }
        if (model->hasChildren(model->index(row, 0, parent)))
            checkItems(r, view, model->index(row, 0, parent));
    }
}

void checkWidget(const Report& r, QWidget* w) {
    w->ensurePolished();
    if (auto* label = qobject_cast<QLabel*>(w))
        checkLabel(r, label);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        checkButton(r, button);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        checkComboBox(r, combo);
    else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !qobject_cast<QComboBox*>(w->parentWidget()))
        checkLineEdit(r, edit);
    else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !qobject_cast<QHeaderView*>(w))
        checkItems(r, view, view->rootIndex());
}

// A dialog parented to the window is a window of its own, checked by itself.
bool inOtherWindow(QWidget* top, QWidget* w) {
    for (QWidget* p = w; p && p != top; p = p->parentWidget())
        if (p->isWindow()) return true;
    return false;
}

// ---- places ----

// A widget a person reads or uses: a control, or a label that shows a text or
// a picture. Bare containers, frames, empty labels (coloured bars), disabled
// buttons with neither text nor icon (blank placeholders) and scroll areas
// without a frame (containers of what scrolls in them) are not.
bool showsContent(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w))
        return !label->text().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull() || label->movie() ||
               label->styleSheet().contains(QLatin1String("image"), Qt::CaseInsensitive);
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->isEnabled() || !button->text().isEmpty() || !button->icon().isNull();
    if (auto* group = qobject_cast<QGroupBox*>(w)) return !group->title().isEmpty();
    if (auto* area = qobject_cast<QScrollArea*>(w)) return area->frameWidth() > 0;
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
           qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractScrollArea*>(w) ||
           qobject_cast<QProgressBar*>(w) || qobject_cast<QTabBar*>(w);
}

// The inner parts of a control (a combo box's edit, a view's header, scroll
// bars and cell widgets) are placed by the control; the control is checked.
bool partOfAControl(QWidget* top, QWidget* w) {
    for (QWidget* p = w->parentWidget(); p && p != top; p = p->parentWidget())
        if ((qobject_cast<QAbstractScrollArea*>(p) && !qobject_cast<QScrollArea*>(p)) ||
            qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p))
            return true;
    return false;
}

// The viewport of a scroll area: what lies beyond it is scrolled out of sight.
bool isScrollViewport(QWidget* w) {
    auto* area = qobject_cast<QScrollArea*>(w->parentWidget());
    return area && area->viewport() == w;
}

QRect placeIn(QWidget* top, QWidget* w) { return QRect(w->mapTo(top, QPoint(0, 0)), w->size()); }

QString rectText(const QRect& r) {
    return QString("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

QString shownText(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text().isEmpty() ? edit->placeholderText() : edit->displayText();
    if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
    return QString();
}

// A control must lie wholly inside its window and inside each widget it is
// placed in (a parent cuts off what lies beyond its edges). In a scroll area
// only the part in its viewport counts: the rest is reached by scrolling.
void checkPlace(const Report& r, QWidget* w) {
    if (!showsContent(w) || partOfAControl(r.top, w)) return;
    const QRect place = placeIn(r.top, w);
    QRect shown = place;
    QWidget* cutBy = nullptr;
    for (QWidget* p = w->parentWidget(); p && p != r.top; p = p->parentWidget()) {
        const QRect parent = placeIn(r.top, p);
        if (isScrollViewport(p)) {
            shown &= parent;
            if (shown.isEmpty()) return;  // scrolled out of sight
        } else if (!cutBy && !parent.contains(shown)) {
            cutBy = p;
        }
    }
    if (!r.top->rect().contains(shown)) {
        add(r, w, "outside", shownText(w),
            QString("%1 lies %2 outside the %3 window")
                .arg(rectText(place), shown.intersects(r.top->rect()) ? "partly" : "wholly",
                     sizeText(r.top->size())));
    } else if (cutBy) {
        add(r, w, "outside", shownText(w),
            QString("%1 is cut by %2 of %3")
                .arg(rectText(place), widgetPath(r.top, cutBy), rectText(placeIn(r.top, cutBy))));
    }
}

}  // namespace

QStringList missingGlyphs(const QString& text, const QFont& font) {
    return layOut(text, false, font, 0).missing;
}

std::vector<TextProblem> checkWidgetTexts(QWidget* top) {
    std::vector<TextProblem> problems;
    const Report report{top, &problems};
    checkWidget(report, top);
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top) || w->width() <= 0 || w->height() <= 0 || inOtherWindow(top, w)) continue;
        checkWidget(report, w);
        checkPlace(report, w);
    }
    return problems;
}

QString describe(const std::vector<TextProblem>& problems) {
    QString text;
    for (const TextProblem& p : problems)
        text += p.kind + ": " + p.widget + " \"" + p.text.left(80) + "\": " + p.detail + "\n";
    return text;
}

}  // namespace textcheck
