// The cloud dictionary browser: twelve categories (regions for "地理信息"),
// the catalogue table, the steps of the program's downloads and the dictionary
// commands to the module ("addRes", "delRes" as "SpecificThesaurus"). The
// downloads themselves belong to the program (CellDownloads): they go on when
// the browser closes or goes.
#pragma once

#include <DDialog>
#include <QString>
#include <QVector>

#include "imegrpcclientmgri.h"
#include "userdict.h"

class CellTable;
class QComboBox;
class ThesaurusForwarder;

class CellDictDialog : public Dtk::Widget::DDialog, public GrpcClient::GrpcClientNotify {
    Q_OBJECT

public:
    // Messages go through `ipc` when given (tests), else through the process's
    // client library and its one forwarding listener.
    explicit CellDictDialog(QWidget* parent = nullptr, GrpcClient::ImeGrpcClientMgrI* ipc = nullptr);
    ~CellDictDialog() override;

    CellDictDialog(const CellDictDialog&) = delete;
    CellDictDialog& operator=(const CellDictDialog&) = delete;

    // The installed dictionaries (id first); shows the recommended list.
    void setValue(QVector<UserDict>& installed);

    // Sends one dictionary command for the dictionary's file. Any command
    // other than "addRes" deletes the file first, unless `keepFile`. An id
    // that could not name a file is refused.
    void notifyServer(QString id, QString cmd, bool withId, bool keepFile = false);

    // Folder of the dictionary files, with a trailing slash.
    const QString& folderPath() const { return m_folder; }
    CellTable* table() const { return m_table; }
    const QVector<UserDict>& installedList() const { return m_installed; }
    int categoryIndex() const { return m_index; }
    // The program's downloads whose workers have not ended.
    int runningDownloads() const;
    // A list asked for has not arrived yet.
    bool loading() const;

    void onNotify(ImeParamsBody& body) override;
    void onResponse(ImeParamsBody& body) override;

public slots:
    void on_download(UserDict* dict, QString url);
    // A step of one of the program's downloads: the row of its dictionary in the
    // list shown, if any, shows it; an install joins the installed list.
    void download_finished(UserDict* dict, int rc, int index);

private slots:
    void on_comboBox_currentIndexChanged(int index);
    void on_comboBox_2_currentIndexChanged(int index);

private:
    void buildForm();
    void addRegions(const QMap<QString, QString>& regions);
    // Rows of dictionaries still downloading show their step, not "下载".
    void showRunningDownloads();
    GrpcClient::ImeGrpcClientMgrI* client();

    CellTable* m_table = nullptr;
    QComboBox* m_categories = nullptr;
    QComboBox* m_regions = nullptr;
    QVector<UserDict> m_installed;
    GrpcClient::ImeGrpcClientMgrI* m_ipc = nullptr;
    ThesaurusForwarder* m_forwarder = nullptr;
    QString m_folder;
    int m_index = 0;
    // No list was asked for since the ones of the start.
    bool m_startLists = true;
    bool m_regionsLoading = true;
};
