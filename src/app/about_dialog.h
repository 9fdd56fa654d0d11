#pragma once

#include <QDialog>

class QLabel;

// The About box: product name with `version` (none when empty), and the legal notice.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(const QString& version, QWidget* parent = nullptr);
    QString nameText() const;
    QString legalText() const;

private:
    QLabel* name_;
    QLabel* legal_;
};
