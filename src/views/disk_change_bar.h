#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The bar above a page's editor that says its file was changed or removed by
// another program, with Reload (changed only) and Keep mine.
class DiskChangeBar : public QFrame {
    Q_OBJECT
public:
    explicit DiskChangeBar(QWidget* parent = nullptr);

    // Shows the bar for a page state (CKestrovaDoc::DiskState); Unchanged hides it.
    void ShowState(int state);

    QLabel* message() const { return message_; }
    QPushButton* reloadButton() const { return reload_; }
    QPushButton* keepMineButton() const { return keepMine_; }

signals:
    void reloadRequested();
    void keepMineRequested();

private:
    QLabel* message_;
    QPushButton* reload_;
    QPushButton* keepMine_;
};
