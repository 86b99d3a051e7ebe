/*
 * Builds the https addresses of the agreement pages from a host that the environment may override,
 * and the HTML sentence that links to both.
 */
#include "agreementlinks.h"

#include <QDebug>
#include <QRegularExpression>
#include <cstdlib>

#ifndef KESTIME_WEB_HOST
// Used when the build defines no host, and whenever the environment variable is unset, empty or
// rejected.
#define KESTIME_WEB_HOST "www.kestime.invalid"
#endif

namespace prefcenter {

namespace {

bool validHost(const QString& host) {
    static const QRegularExpression pattern("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?$");
    return pattern.match(host).hasMatch();
}

QUrl page(const char* path) {
    QUrl url;
    url.setScheme("https");
    const QString host = webHost();
    // Splits at the first colon: "host:8443" gives host "host" and port 8443; with no colon the
    // port stays unset, so the https default applies.
    const int colon = host.indexOf(':');
    url.setHost(colon < 0 ? host : host.left(colon));
    if (colon >= 0) url.setPort(host.mid(colon + 1).toInt());
    url.setPath(path);
    return url;
}

}  // namespace

QString webHost() {
    const char* configured = std::getenv("KESTIME_WEB_HOST");
    if (configured && *configured) {
        const QString host = QString::fromUtf8(configured);
        if (validHost(host)) return host;
        qWarning().noquote() << "prefcenter::webHost | KESTIME_WEB_HOST is not a host name, ignored";
    }
    return QString(KESTIME_WEB_HOST);
}

QUrl agreementUrl() { return page("/linux/help/agreement.html"); }
QUrl privacyUrl() { return page("/linux/help/private.html"); }

QString agreementSentence() {
    const QString link("<a href=\"%1\"><font color='#1987F6'>%2</font></a>");
    // Each address is fully encoded and then HTML-escaped to sit inside href; the "&" between the
    // two links is written as "&amp;".
    return QString::fromUtf8("我已阅读并接受") +
           link.arg(agreementUrl().toString(QUrl::FullyEncoded).toHtmlEscaped(),
                    QString::fromUtf8("用户协议")) +
           "&amp;" +
           link.arg(privacyUrl().toString(QUrl::FullyEncoded).toHtmlEscaped(), QString::fromUtf8("隐私政策"));
}

}  // namespace prefcenter
