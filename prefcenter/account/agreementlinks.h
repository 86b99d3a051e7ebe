// Where the user agreement and the privacy policy are read: pages of the web
// site, whose host is a setting. The environment variable KESTIME_WEB_HOST
// ("host" or "host:port") wins over the host chosen when the program was built.
#pragma once

#include <QString>
#include <QUrl>

namespace prefcenter {

QString webHost();
QUrl agreementUrl();
QUrl privacyUrl();
// The sentence under the registration form with its two links.
QString agreementSentence();

}  // namespace prefcenter
