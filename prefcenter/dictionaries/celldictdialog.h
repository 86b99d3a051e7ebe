// The cloud dictionary browser: twelve categories (regions for "地理信息"),
// the catalogue table, downloads on worker threads and the dictionary
// commands to the module ("addRes", "delRes" as "SpecificThesaurus").
#pragma once

#include <DDialog>
#include <QPointer>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

#include "imegrpcclientmgri.h"
#include "userdict.h"

class AppConfiguration;
class CellDownload;
class CellTable;
class QComboBox;
class ThesaurusForwarder;

class CellDictDialog : public Dtk::Widget::DDialog, public GrpcClient::GrpcClientNotify {
    Q_OBJECT

public:
    // Messages go through `ipc` when given (tests), else through the process's
    // client library and its one forwarding listener.
    explicit CellDictDialog(QWidget* parent = nullptr, GrpcClient::ImeGrpcClientMgrI* ipc = nullptr);
    // Cancels the running downloads and waits for their workers to end.
    ~CellDictDialog() override;

    CellDictDialog(const CellDictDialog&) = delete;
    CellDictDialog& operator=(const CellDictDialog&) = delete;

    // The installed dictionaries (id first); shows the recommended list.
    void setValue(QVector<UserDict>& installed);

    // Sends one dictionary command for the dictionary's file. Any command
    // other than "addRes" deletes the file first. An id that could not name a
    // file is refused.
    void notifyServer(QString id, QString cmd, bool withId);

    // Folder of the dictionary files, with a trailing slash.
    const QString& folderPath() const { return m_folder; }
    CellTable* table() const { return m_table; }
    const QVector<UserDict>& installedList() const { return m_installed; }
    int categoryIndex() const { return m_index; }
    int runningDownloads() const;
    // A list asked for has not arrived yet.
    bool loading() const;

    // Closing the browser cancels the running downloads: nothing of them is
    // installed or recorded.
    void done(int result) override;

    void onNotify(ImeParamsBody& body) override;
    void onResponse(ImeParamsBody& body) override;

public slots:
    void on_download(UserDict* dict, QString url);
    void download_finished(UserDict* dict, int rc, int index);

private slots:
    void on_comboBox_currentIndexChanged(int index);
    void on_comboBox_2_currentIndexChanged(int index);

private:
    void buildForm();
    void addRegions(const QMap<QString, QString>& regions);
    void cancelDownloads();
    GrpcClient::ImeGrpcClientMgrI* client();

    CellTable* m_table = nullptr;
    QComboBox* m_categories = nullptr;
    QComboBox* m_regions = nullptr;
    std::unique_ptr<AppConfiguration> m_config;
    QVector<UserDict> m_installed;
    GrpcClient::ImeGrpcClientMgrI* m_ipc = nullptr;
    ThesaurusForwarder* m_forwarder = nullptr;
    QString m_folder;
    int m_index = 0;
    // No list was asked for since the ones of the start.
    bool m_startLists = true;
    bool m_regionsLoading = true;
    // Records of the downloads still reporting, and the workers not yet ended.
    std::vector<std::unique_ptr<UserDict>> m_records;
    QVector<QPointer<CellDownload>> m_workers;
};
