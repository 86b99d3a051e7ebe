// Backup and restore of the account page: the confirmation of the chosen
// kinds, the progress box, the time stamp of the last success, and after a
// restore the reload of the settings. The page's buttons call backup() and
// restore(); the window connects the two after-restore signals.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "nimbo_account_types.h"
#include "useruploaddialog.h"

class AppConfiguration;
class QWidget;

class AccountSync : public QObject {
    Q_OBJECT

public:
    // `page` holds the six choice boxes and the two time labels (by object
    // name); `config` is the window's store. Both outlive this object.
    AccountSync(AppConfiguration* config, QWidget* page, QObject* parent = nullptr);

    // The kinds in the order they go to the service: 2, 4, 18.
    static std::vector<ZqAccountResourceType> chosenKinds(bool userDict, bool customPhrases, bool settings);

    // Kinds from "checkBox_28", "checkBox_29", "checkBox_30".
    bool backup();
    // Kinds from "checkBox_16", "checkBox_18", "checkBox_21".
    bool restore();
    // The same with the kinds given; false when nothing ran (no kind chosen,
    // confirmation declined, another account operation still running).
    bool backup(std::vector<ZqAccountResourceType> kinds);
    bool restore(std::vector<ZqAccountResourceType> kinds);

    UserUploadDialog& dialog() { return m_dialog; }

    // "yyyy-MM-dd HH:mm:ss", the form of the two time keys.
    static QString stampNow();

signals:
    // After a restore's progress box was closed with "确定", in this order, once
    // the settings store has re-read the file: the installed cloud
    // dictionaries are to be compared with the module's and the pages filled
    // again.
    void cloudDictsResyncRequested();
    void settingsReloaded();

public slots:
    // The progress box's result: a success stamps the time key and its label.
    void notify_upload_result(int mode, bool ok);

private:
    bool confirm(bool backup, bool anyKind);
    // The box until it closes; its result.
    int runBox();
    bool boxTicked(const char* name) const;

    AppConfiguration* m_config;
    QWidget* m_page;
    // Top-level and reused for every transfer.
    UserUploadDialog m_dialog;
};
