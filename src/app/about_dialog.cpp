/*
 * Builds the About dialog: the application icon, top-aligned, beside a column holding the product
 * name (with the version when one is given) and the legal notice, above a single OK button that
 * accepts the dialog. nameText and legalText read those two labels back, so callers can check what
 * the dialog shows.
 */
#include "app/about_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const char kLegalNotice[] = "Copyright (C) 2026 Zondrivet. All rights reserved.";
}

CAboutDlg::CAboutDlg(const QString& version, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Zondrivet Quorvane"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    icon->setAccessibleName(QStringLiteral("Application icon"));
    // An empty version leaves the bare product name, so the label never ends in a dangling
    // "version".
    name_ = new QLabel(version.isEmpty() ? QStringLiteral("Zondrivet Quorvane")
                                         : QStringLiteral("Zondrivet Quorvane version ") + version,
                       this);
    legal_ = new QLabel(QString::fromUtf8(kLegalNotice), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(name_);
    texts->addWidget(legal_);
    auto* row = new QHBoxLayout;
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

QString CAboutDlg::nameText() const { return name_->text(); }

QString CAboutDlg::legalText() const { return legal_->text(); }
