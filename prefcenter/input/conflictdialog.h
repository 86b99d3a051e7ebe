// The editor of the conflicting programs ("common/conflict_name"), opened by
// "独占设置". Its rows live for the whole run; every closing writes the
// non-empty names back and drops the empty rows.
#pragma once

#include <DDialog>

#include "appconfiguration.h"

class MyCustomTable;
class QLabel;
class QPushButton;
class QTableWidgetItem;

class ConflictDialog : public Dtk::Widget::DDialog {
    Q_OBJECT

public:
    explicit ConflictDialog(QWidget* parent = nullptr);
    ~ConflictDialog() override;

    ConflictDialog(const ConflictDialog&) = delete;
    ConflictDialog& operator=(const ConflictDialog&) = delete;

    // Writes the names of the table and drops its empty rows; run after every closing.
    void flushContent();

    MyCustomTable* table() const { return m_table; }
    int selectedRow() const { return m_selected; }

public slots:
    void eventHandle(QTableWidgetItem* it);

private slots:
    void on_pushButton_add_clicked();
    void on_pushButton_del_clicked();

private:
    AppConfiguration m_config;
    MyCustomTable* m_table = nullptr;
    int m_selected = 0;
};
