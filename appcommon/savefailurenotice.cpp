#include "savefailurenotice.h"

#include <QDebug>
#include <QFileInfo>
#include <QWidget>

#include "suredialog.h"

namespace appcommon {

void showSaveFailure(QWidget* parent, const QString& file, const QString& reason) {
    qWarning().noquote() << "showSaveFailure | told the user:" << file << "not saved," << reason;
    SureDialog notice(parent);
    notice.setObjectName("saveFailureDialog");
    // Over a floating panel (above the others, outside the window manager) the
    // message floats the same way, or it would open beneath the panel.
    if (parent) {
        const Qt::WindowFlags floating =
            parent->window()->windowFlags() & (Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
        notice.setWindowFlags(notice.windowFlags() | floating);
    }
    notice.setTitleString(QObject::tr("保存失败"));
    // The name alone: a whole path does not wrap in the message's width.
    notice.setContentString(
        QString("<font color = #333333>%1</font><br><font color = #999999>%2</font><br>"
                "<font color = #333333>%3</font>")
            .arg(QObject::tr("无法写入 %1").arg(QFileInfo(file).fileName()).toHtmlEscaped(),
                 reason.toHtmlEscaped(), QObject::tr("本次修改未生效")));
    notice.showLeftButtonOnly();
    notice.exec();
}

}  // namespace appcommon
