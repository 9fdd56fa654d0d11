/*
 * Adds browser preview to the main frame: the F12 and Ctrl+F12 shortcuts, a standard toolbar
 * button for one chosen browser with a drop-down of the rest, a File menu submenu before Exit, and
 * an Edit Browser List command that opens the Preferences page. Every preview request goes to the
 * `preview` callback with its command id; a per-browser item sends PreviewBrowserFirst plus its
 * index. The submenu and drop-down are refilled from the list each time they are about to show.
 * The button is rebuilt only by RebuildBrowserButton, which the constructor and
 * SelectButtonBrowser call, and its browser is kept in the button-browser setting.
 */
#include "ui/browser_bar.h"

#include <QAction>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "core/settings_store.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"

namespace {
// The Preferences dialog's "Preview in browser" category.
constexpr int kBrowserPreferencesPage = 3;
}  // namespace

CBrowserBar::CBrowserBar(CMainFrame& frame, const BrowserList& browsers, CZDKSettingValueString& buttonBrowser,
                         const QList<DesktopBrowser>& desktopBrowsers, std::function<void(int)> preview)
    : QObject(&frame),
      frame_(frame),
      browsers_(browsers),
      buttonBrowser_(buttonBrowser),
      desktopBrowsers_(desktopBrowsers),
      preview_(std::move(preview)) {
    const std::pair<int, const char*> keys[] = {{Cmd::PreviewPrimary, "F12"}, {Cmd::PreviewSecondary, "Ctrl+F12"}};
    for (const auto& [command, key] : keys) {
        QAction* action = frame_.makeAction(command, QStringLiteral("Preview in Browser"));
        action->setShortcut(QKeySequence(QString::fromUtf8(key)));
        // Adding the action to the frame makes its shortcut work though it appears in no menu or
        // toolbar.
        frame_.addAction(action);
        frame_.setHandler(command, [this, command] { preview_(command); });
    }
    button_ = frame_.makeAction(Cmd::PreviewButtonBrowser, QStringLiteral("Preview in Browser"));
    frame_.setHandler(Cmd::PreviewButtonBrowser, [this] { preview_(Cmd::PreviewButtonBrowser); });
    // Without a page there is nothing to preview, as in the File menu's submenu.
    button_->setEnabled(frame_.showsPageMenu());
    // The button then follows the page menu as it is shown or hidden.
    connect(&frame_, &CMainFrame::pageMenuShown, button_, &QAction::setEnabled);
    frame_.makeAction(Cmd::EditBrowserList, QStringLiteral("&Edit Browser List"));
    frame_.setHandler(Cmd::EditBrowserList, [this] { emit frame_.preferencesRequested(kBrowserPreferencesPage); });

    QMenu* fileMenu = frame_.menuNamed(QStringLiteral("File"));
    QAction* exit = frame_.action(Cmd::AppExit);
    previewMenu_ = new QMenu(QStringLiteral("&Preview in Browser"), fileMenu);
    previewMenu_->setObjectName(QStringLiteral("Preview in Browser"));
    fileMenu->insertMenu(exit, previewMenu_);
    // Both are inserted before Exit, so the order is the submenu, a separator, then Exit.
    fileMenu->insertSeparator(exit);
    // Tied to the File menu rather than the submenu, so the entries are current before the submenu
    // can open.
    connect(fileMenu, &QMenu::aboutToShow, this, &CBrowserBar::FillPreviewMenu);
    dropDown_ = new QMenu(&frame_);
    dropDown_->setObjectName(QStringLiteral("Browsers"));
    connect(dropDown_, &QMenu::aboutToShow, this, &CBrowserBar::FillDropDown);
    RebuildBrowserButton();
}

QIcon CBrowserBar::browserIcon(const QString& application) const {
    QIcon icon;
    // An absolute icon path is loaded as a file; anything else is taken as a theme icon name.
    if (const DesktopBrowser* entry = FindDesktopBrowser(desktopBrowsers_, application); entry && !entry->icon.isEmpty())
        icon = QFileInfo(entry->icon).isAbsolute() ? QIcon(entry->icon) : QIcon::fromTheme(entry->icon);
    // With no desktop entry, an empty icon or a missing theme icon, the file-type icon of the
    // application path is used.
    return icon.isNull() ? QFileIconProvider().icon(QFileInfo(application)) : icon;
}

// The browser's name, with its key when it is the primary or the secondary.
QAction* CBrowserBar::addBrowserItem(QMenu* menu, int index) {
    QString text = browsers_.names.value(index);
    // A browser that is both primary and secondary shows both keys.
    if (index == browsers_.primary) text += QStringLiteral("\tF12");
    if (index == browsers_.secondary) text += QStringLiteral("\tCtrl+F12");
    QAction* item = menu->addAction(browserIcon(browsers_.applications.value(index)), text);
    // The third browser, index 2, sends PreviewBrowserFirst + 2.
    const int command = Cmd::PreviewBrowserFirst + index;
    connect(item, &QAction::triggered, this, [this, command] { preview_(command); });
    return item;
}

void CBrowserBar::FillPreviewMenu() {
    previewMenu_->clear();
    for (int i = 0; i < browsers_.names.size(); ++i)
        addBrowserItem(previewMenu_, i)->setEnabled(frame_.showsPageMenu());
    previewMenu_->addSeparator();
    previewMenu_->addAction(frame_.action(Cmd::EditBrowserList));
}

void CBrowserBar::FillDropDown() {
    dropDown_->clear();
    for (int i = 0; i < browsers_.names.size(); ++i)
        if (!browsers_.applications[i].contains(buttonBrowser_.value())) addBrowserItem(dropDown_, i);
}

void CBrowserBar::SelectButtonBrowser(const QString& application) {
    // The setting receives BrowserFileName(application), not the string given.
    buttonBrowser_.setValue(BrowserFileName(application));
    RebuildBrowserButton();
}

void CBrowserBar::RebuildBrowserButton() {
    // Removed first, so an empty browser list leaves no button on the bar.
    frame_.standardBar()->removeAction(button_);
    if (browsers_.names.isEmpty()) return;
    int index = ButtonBrowserIndex(browsers_, buttonBrowser_.value());
    if (index < 0) {
        index = 0;
        // When the stored browser is no longer listed, the first browser takes its place and the
        // setting is rewritten.
        buttonBrowser_.setValue(BrowserFileName(browsers_.applications.first()));
    }
    const QString name = browsers_.names[index];
    button_->setText(name);
    button_->setToolTip(name);
    button_->setStatusTip(name);
    button_->setIcon(browserIcon(browsers_.applications[index]));
    // The drop-down is attached only when there is another browser to offer.
    button_->setMenu(browsers_.names.size() > 1 ? dropDown_ : nullptr);
    placeButton();
}

// Right after the "Design" button; the tool button is made again each time so
// that it gains or loses its drop-down part.
void CBrowserBar::placeButton() {
    QToolBar* bar = frame_.standardBar();
    const QList<QAction*> buttons = bar->actions();
    QAction* before = nullptr;
    for (qsizetype i = 0; i < buttons.size(); ++i)
        if (buttons[i]->data().toInt() == Cmd::ViewDesign) before = buttons.value(i + 1);
    bar->insertAction(before, button_);
    if (auto* tool = qobject_cast<QToolButton*>(bar->widgetForAction(button_)))
        tool->setPopupMode(button_->menu() ? QToolButton::MenuButtonPopup : QToolButton::DelayedPopup);
}
