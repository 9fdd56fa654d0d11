/*
 * A bar, hidden at first, with a wrapping message and Reload and Keep mine buttons. ShowState
 * chooses the message and buttons from the document's disk state, and the buttons only re-emit
 * their clicks as signals for the page window to act on.
 */
#include "views/disk_change_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "document/kestrova_doc.h"

DiskChangeBar::DiskChangeBar(QWidget* parent)
    : QFrame(parent),
      message_(new QLabel),
      reload_(new QPushButton(QStringLiteral("&Reload"))),
      keepMine_(new QPushButton(QStringLiteral("&Keep mine"))) {
    // The stylesheet's selector matches this object name, so the yellow background colours the bar
    // and not its label or buttons.
    setObjectName(QStringLiteral("DiskChangeBar"));
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("#DiskChangeBar { background: #fff4c4; }"));
    setAccessibleName(QStringLiteral("File changed on disk"));
    message_->setWordWrap(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(message_, 1);
    layout->addWidget(reload_);
    layout->addWidget(keepMine_);
    connect(reload_, &QPushButton::clicked, this, &DiskChangeBar::reloadRequested);
    connect(keepMine_, &QPushButton::clicked, this, &DiskChangeBar::keepMineRequested);
    hide();
}

void DiskChangeBar::ShowState(int state) {
    using State = CKestrovaDoc::DiskState;
    // The int is read as CKestrovaDoc::DiskState.
    if (State(state) == State::Unchanged) {
        hide();
        return;
    }
    const bool gone = State(state) == State::Gone;
    message_->setText(gone ? QStringLiteral("Another program deleted or moved this page's file.")
                           : QStringLiteral("Another program changed this page's file. Reload it, or keep "
                                            "your version (saving will ask before writing over the other)."));
    message_->setAccessibleName(message_->text());
    // A file that is gone has nothing to reload, so only Keep mine stays.
    reload_->setVisible(!gone);
    show();
}
