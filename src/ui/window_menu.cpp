/*
 * Keeps the Window menu's list of open page windows current. windowMenuEntries turns captions into
 * entries without touching any widget; WindowListMenu, on each aboutToShow, removes the actions it
 * added last time and appends actions for the new entries.
 */
#include "ui/window_menu.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace {
const int kNumberedWindows = 9;
}

QVector<WindowMenuEntry> windowMenuEntries(const QStringList& captions, int active) {
    QVector<WindowMenuEntry> entries;
    if (captions.isEmpty()) return entries;
    entries.append(WindowMenuEntry{WindowMenuEntry::Separator, {}});
    // Only the first nine windows get numbered entries; captions {"a", "b"} with active 1 give a
    // separator, "&1 a", "&2 b" checked, a separator and "&Windows...".
    const int shown = std::min<int>(captions.size(), kNumberedWindows);
    for (int i = 0; i < shown; ++i)
        entries.append(WindowMenuEntry{WindowMenuEntry::Window, QStringLiteral("&%1 %2").arg(i + 1).arg(captions[i]),
                        i, i == active});
    // With ten or more windows the closing separator is left out.
    if (captions.size() <= kNumberedWindows) entries.append(WindowMenuEntry{WindowMenuEntry::Separator, {}});
    entries.append(WindowMenuEntry{WindowMenuEntry::Windows, QStringLiteral("&Windows...")});
    return entries;
}

WindowListMenu::WindowListMenu(QMenu* menu, QMdiArea* area, QAction* windowsDialog)
    : QObject(menu), menu_(menu), area_(area), windowsDialog_(windowsDialog) {
    windowsDialog_->setStatusTip(QStringLiteral("Manages the currently open windows"));
    windowsDialog_->setToolTip(QStringLiteral("&Windows..."));
    connect(menu_, &QMenu::aboutToShow, this, &WindowListMenu::rebuild);
}

void WindowListMenu::rebuild() {
    for (QAction* action : added_) {
        menu_->removeAction(action);
        // The Windows... action belongs to the caller, so it is only taken out of the menu; the
        // per-window actions made here are deleted later.
        if (action != windowsDialog_) action->deleteLater();
    }
    added_.clear();
    const QList<QMdiSubWindow*> windows = area_->subWindowList();
    QStringList captions;
    for (const QMdiSubWindow* window : windows) captions << window->windowTitle();
    // With no callback set, the area's current window decides the checked entry; a window not in
    // the list gives -1, so none is checked.
    const int active = windows.indexOf(active_ ? active_() : area_->currentSubWindow());
    for (const WindowMenuEntry& entry : windowMenuEntries(captions, active)) {
        QAction* action = nullptr;
        switch (entry.kind) {
            case WindowMenuEntry::Separator: action = menu_->addSeparator(); break;
            case WindowMenuEntry::Windows:
                action = windowsDialog_;
                menu_->addAction(action);
                break;
            case WindowMenuEntry::Window: {
                action = menu_->addAction(entry.text);
                action->setCheckable(true);
                action->setChecked(entry.checked);
                QMdiSubWindow* window = windows[entry.window];
                connect(action, &QAction::triggered, area_,
                        [area = area_, window] { area->setActiveSubWindow(window); });
                break;
            }
        }
        added_ << action;
    }
}
