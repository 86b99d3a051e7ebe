// Common part of the settings window's pages: the window's configuration
// store, the page's button groups (ids shared by every page) and small
// builders for the controls, each placed at a fixed position like the rest of
// the 666 x 462 window.
#pragma once

#include <QButtonGroup>
#include <QList>
#include <QString>
#include <QWidget>

class AppConfiguration;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

class SettingsPage : public QWidget {
    Q_OBJECT

public:
    SettingsPage(const QString& objectName, AppConfiguration* config, QWidget* parent);
    ~SettingsPage() override;

    // Fills the controls from the store's key cache and sets their look.
    virtual void readSettings() = 0;
    // "恢复本页默认": sets the controls; their own handlers write the keys.
    virtual void restoreDefaults() {}
    // Hides what the program does not offer (done once, after the first read).
    virtual void hideUnoffered() {}

    // Connects the groups to the writer. The window calls it after the first
    // read, so that read fills the grouped controls without writing.
    void connectGroups();
    const QList<QButtonGroup*>& groups() const { return m_groups; }

protected slots:
    void inputStyleChanged(int id, bool checked);

protected:
    // Side effects of a group change beyond the write (enabling controls).
    virtual void groupChanged(int id, bool checked) {}

    QButtonGroup* addGroup(bool exclusive, const QList<QPair<int, QAbstractButton*>>& members);
    void write(const QString& key, const QVariant& value);
    QString text(const QString& key) const;

    QLabel* addTitle(const char* name, const QString& text, int x, int y);
    QLabel* addLabel(const char* name, const QString& text, int x, int y, int w = 100, int h = 20);
    QCheckBox* addCheck(const char* name, const QString& text, int x, int y, int w = 120);
    QRadioButton* addRadio(const char* name, const QString& text, int x, int y, int w = 90);
    QPushButton* addButton(const char* name, const QString& text, int x, int y, int w, int h = 25);
    QWidget* area() const { return m_area; }
    void setArea(QWidget* area) { m_area = area; }

    // The look every read sets again.
    void applyLook();

    AppConfiguration* m_config;

private:
    QList<QButtonGroup*> m_groups;
    QWidget* m_area;
};
