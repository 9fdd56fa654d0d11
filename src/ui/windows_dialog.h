#pragma once

#include <QDialog>

class QListWidget;
class QMdiArea;
class QPushButton;

// Lists the open page windows to activate one of them or close several at once.
class CWindowsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CWindowsDlg(QMdiArea* area, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QPushButton* activateButton() const { return activate_; }
    QPushButton* closeWindowsButton() const { return closeWindows_; }

    // Fills the list with the page windows' captions, the active one selected;
    // false when there is no active page window.
    bool fillList();
    void activateSelected();
    void closeSelected();

private:
    void updateButtons();

    QMdiArea* area_;
    QListWidget* list_;
    QPushButton* activate_;
    QPushButton* closeWindows_;
};
