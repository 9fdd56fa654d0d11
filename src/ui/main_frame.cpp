/*
 * Builds the studio's main window: a tabbed page area, a menu bar and standard tool bar generated
 * from tables, dockable plug-in panes on the right, keyboard navigation and the first-run sheet.
 * makeAction creates each command's QAction once and keeps it in actions_; setHandler replaces
 * what that action runs. Each menu entry is tagged for the menu without a page (128), the menu
 * with a page (129) or both. showPageMenu shows one of these sets, greys the editor commands and
 * emits pageMenuShown, which the tool bar twins and the first-run page follow. closeEvent saves
 * the window layout to the registry, and showWithLayout restores it.
 */
#include "ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMimeData>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

#include "core/settings_store.h"
#include "platform/registry_hive.h"
#include "ui/accessibility.h"
#include "ui/command_ids.h"
#include "ui/first_run_page.h"
#include "ui/keyboard_navigation.h"
#include "ui/page_arrangement.h"
#include "ui/window_menu.h"
#include "ui/windows_dialog.h"
#include "ui/zdk_ext_tab_mdi_window.h"

namespace {

// These are the registry section and value names under which saveLayout stores the dock and bar
// state and the window geometry, and from which restoreLayout reads them back.
const QString kBarsSection = QStringLiteral("Bars");
const QString kBarState = QStringLiteral("State");
const QString kPlacement = QStringLiteral("Placement");

// The values are bit flags, so InBoth equals In128 | In129, and showPageMenu tests an item against
// one mask; for example InBoth & In129 is non-zero, so a shared item shows in both states.
enum InMenu { In128 = 1, In129 = 2, InBoth = 3 };

// The desktop theme's icon of that freedesktop name, else the studio's own.
QIcon themeIcon(const char* name) {
    // When the theme has no such icon, the name selects a resource; "document-new" falls back to
    // ":/icons/document-new.svg".
    const QString icon = QString::fromLatin1(name);
    return QIcon::fromTheme(icon, QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)));
}

// This is one row of kMenus: `menus` is an InMenu mask, and an empty `keys` means no shortcut is
// set.
struct MenuItem {
    int command;  // 0 for a separator, -1 for a submenu title
    const char* text;
    const char* keys;
    int menus;
};

// The title keeps its mnemonic ampersand; buildMenus strips it to form the object name that
// menuNamed searches for.
struct MenuDef {
    const char* title;
    std::initializer_list<MenuItem> items;
};

// The items of menus 128 and 129, column by column.
const MenuDef kMenus[] = {
    {"&File",
     {{Cmd::FileNew, "&New", "Ctrl+N", InBoth},
      {Cmd::FileOpen, "&Open...", "Ctrl+O", InBoth},
      {Cmd::FileClose, "&Close", "", In129},
      {Cmd::FileSave, "&Save", "Ctrl+S", In129},
      {Cmd::FileSaveAs, "Save &As...", "", In129},
      {0, "", "", InBoth},
      {Cmd::FilePrint, "&Print...", "Ctrl+P", In129},
      {Cmd::FilePrintPreview, "Print Pre&view", "", In129},
      {Cmd::FilePrintSetup, "P&rint Setup...", "", InBoth},
      {0, "", "", InBoth},
      {Cmd::FileMruFirst, "Recent File", "", InBoth},
      {0, "", "", InBoth},
      {Cmd::AppExit, "E&xit", "", InBoth}}},
    {"&Edit",
     {{Cmd::EditUndo, "&Undo", "Ctrl+Z", InBoth},
      {Cmd::EditRedo, "&Redo", "Ctrl+Y", InBoth},
      {0, "", "", InBoth},
      {Cmd::EditCut, "Cu&t", "Ctrl+X", InBoth},
      {Cmd::EditCopy, "&Copy", "Ctrl+C", InBoth},
      {Cmd::EditPaste, "&Paste", "Ctrl+V", InBoth},
      {0, "", "", InBoth},
      {Cmd::EditFind, "&Find...", "Ctrl+F", InBoth},
      {Cmd::EditRepeat, "Find &Next", "F3", InBoth},
      {Cmd::EditReplace, "Replace...", "Ctrl+H", InBoth},
      {0, "", "", InBoth},
      {Cmd::Preferences, "Preferences...", "Ctrl+U", InBoth}}},
    {"&View",
     {{Cmd::ViewDesign, "&Design", "", In129},
      {Cmd::ViewRefresh, "&Refresh", "F5", In129},
      {0, "", "", In129},
      {Cmd::ViewToolbar, "&Toolbar", "", InBoth},
      {Cmd::ViewPluginBar, "&Plugin bar", "", InBoth},
      {Cmd::ViewStatusBar, "&Status Bar", "", InBoth},
      {0, "", "", In129},
      {-1, "Dynamic Bars", "", In129}}},
    {"&Plugins", {{Cmd::PluginsStub, "Stub", "", In129}}},
    {"&Site",
     {{Cmd::NewSite, "&New Site...", "", InBoth},
      {Cmd::ManageSites, "&Manage Sites...", "", InBoth},
      {0, "", "", In129},
      {Cmd::UpdateTestingServer, "&Update Testing Server", "", In129}}},
    {"&Window",
     {{Cmd::WindowCascade, "&Cascade", "", In129},
      {Cmd::WindowTile, "&Tile", "", In129},
      {Cmd::WindowArrange, "&Arrange Icons", "", In129}}},
    {"&Help", {{Cmd::AppAbout, "&About Zondrivet Quorvane...", "", InBoth}}},
};

// Entry i is the caption and object name of fixed pane i in pluginPanes_, and RefreshPaneCaptions
// also appends it to the running plug-in's titles.
const char* const kPaneCaptions[CMainFrame::kPluginPaneCount] = {"Menu Structure", "Menu Settings"};

// Commands that act on a page's editor: without a page they are greyed.
const int kEditorCommands[] = {Cmd::EditUndo,  Cmd::EditRedo,  Cmd::EditCut,    Cmd::EditCopy,
                               Cmd::EditPaste, Cmd::EditFind,  Cmd::EditRepeat, Cmd::EditReplace};

// A pane takes this size each time it is undocked, whatever size it had while docked.
const QSize kFloatingPaneSize(400, 400);
// This is the object name of the View submenu created from the -1 row, which makePluginPane looks
// up to add each pane's show/hide toggle.
const QString kDynamicBars = QStringLiteral("Dynamic Bars");

}  // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Zondrivet Quorvane"));
    setObjectName(QStringLiteral("MainFrame"));
    InstallAccessibility();
    menuBar()->setAccessibleName(QStringLiteral("Menu bar"));
    statusBar()->setAccessibleName(QStringLiteral("Status bar"));
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setViewMode(QMdiArea::TabbedView);
    mdiArea_->setTabsClosable(true);
    mdiArea_->setDocumentMode(true);
    mdiArea_->setAccessibleName(QStringLiteral("Pages"));
    documentTabs_ = new CZDKExtTabMDIWindow(mdiArea_);
    setCentralWidget(mdiArea_);
    // The order matters: buildToolBars needs the actions and the menuItems_ masks that buildMenus
    // creates, and buildFirstRunPage needs pluginsBar_.
    buildMenus();
    buildToolBars();
    buildStatusBar();
    buildPluginPanes();
    buildFirstRunPage();
    // The window starts in the no-page state, which also makes the first-run sheet visible through
    // pageMenuShown.
    showPageMenu(false);
    connect(menuNamed(QStringLiteral("View")), &QMenu::aboutToShow, this, &CMainFrame::updateBarChecks);
    setHandler(Cmd::AppExit, [this] { close(); });
    setHandler(Cmd::WindowCascade, [this] { CascadePages(*mdiArea_); });
    setHandler(Cmd::WindowTile, [this] { mdiArea_->tileSubWindows(); });
    setHandler(Cmd::WindowArrange, [this] { ArrangePageIcons(*mdiArea_); });
    // KeyboardNavigation receives pluginPanes_ as it stands now, holding the fixed panes that
    // buildPluginPanes just created.
    buildPaneKeys();
    new WindowListMenu(menuNamed(QStringLiteral("Window")), mdiArea_,
                       makeAction(Cmd::Windows, QStringLiteral("&Windows...")));
    setHandler(Cmd::Windows, [this] {
        CWindowsDlg dialog(mdiArea_, this);
        dialog.exec();
    });
    // The timer fires refreshDue once for each start, because the timeout handler stops the timer
    // before emitting.
    refreshTimer_ = new QTimer(this);
    connect(refreshTimer_, &QTimer::timeout, this, [this] {
        refreshTimer_->stop();
        emit refreshDue();
    });
}

// An existing action is returned unchanged, so a command listed in several places shares one
// action and the first text given wins. A new action stores its command in data() and is owned by
// the frame.
QAction* CMainFrame::makeAction(int command, const QString& text) {
    QAction* action = actions_.value(command);
    if (!action) {
        action = new QAction(text, this);
        action->setData(command);
        actions_.insert(command, action);
    }
    return action;
}

void CMainFrame::buildMenus() {
    for (const MenuDef& def : kMenus) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(def.title));
        menu->setObjectName(QString::fromUtf8(def.title).remove('&'));
        // target is where items are added; after a -1 row, the rest of that column goes into the
        // new submenu instead of the menu itself.
        QMenu* target = menu;
        for (const MenuItem& item : def.items) {
            QAction* entry = nullptr;
            if (item.command == 0) {
                entry = target->addSeparator();
            } else if (item.command == -1) {
                target = menu->addMenu(QString::fromUtf8(item.text));
                target->setObjectName(QString::fromUtf8(item.text));
                entry = target->menuAction();
            } else {
                entry = makeAction(item.command, QString::fromUtf8(item.text));
                if (*item.keys) entry->setShortcut(QKeySequence(QString::fromUtf8(item.keys)));
                target->addAction(entry);
            }
            // Every entry, including separators and submenu titles, is recorded with its mask so
            // that showPageMenu can hide it.
            menuItems_.append({entry, item.menus});
        }
    }
    for (int bar : {Cmd::ViewToolbar, Cmd::ViewPluginBar, Cmd::ViewStatusBar})
        action(bar)->setCheckable(true);
}

void CMainFrame::buildToolBars() {
    standardBar_ = addToolBar(QStringLiteral("ToolBar"));
    standardBar_->setObjectName(QStringLiteral("ToolBar"));
    struct Button {
        int command;
        const char* icon;  // a freedesktop icon name
    };
    const Button buttons[] = {{Cmd::FileNew, "document-new"},  {Cmd::FileOpen, "document-open"},
                              {Cmd::FileSave, "document-save"}, {Cmd::FilePrint, "document-print"},
                              {0, nullptr},                     {Cmd::EditCut, "edit-cut"},
                              {Cmd::EditCopy, "edit-copy"},     {Cmd::EditPaste, "edit-paste"},
                              {0, nullptr},                     {Cmd::ViewDesign, "view-preview"},
                              {0, nullptr},                     {Cmd::AppAbout, "help-about"}};
    for (const Button& button : buttons) {
        // A command of 0 in the buttons table marks a separator.
        if (!button.command) {
            standardBar_->addSeparator();
            continue;
        }
        QAction* a = action(button.command);
        // An icon the action already has is kept; only an action without one gets the theme icon.
        if (a->icon().isNull()) a->setIcon(themeIcon(button.icon));
        // Commands tagged only In129 are hidden when no page is open, so the bar gets a twin for
        // them instead of the command itself.
        standardBar_->addAction(isPageOnly(a) ? toolBarTwin(a) : a);
    }
    pluginsBar_ = addToolBar(QStringLiteral("Plugins bar"));
    pluginsBar_->setObjectName(QStringLiteral("Plugins bar"));
    connect(action(Cmd::ViewToolbar), &QAction::toggled, standardBar_, &QToolBar::setVisible);
    connect(action(Cmd::ViewPluginBar), &QAction::toggled, pluginsBar_, &QToolBar::setVisible);
    // setChecked emits toggled, and the connections just above turn that into showing the bars, so
    // the connections must come first.
    action(Cmd::ViewToolbar)->setChecked(true);
    action(Cmd::ViewPluginBar)->setChecked(true);
}

bool CMainFrame::isPageOnly(const QAction* command) const {
    // Only an entry tagged exactly In129 counts as page-only; InBoth entries, and actions not
    // found in any menu, return false.
    for (const auto& [item, menus] : menuItems_)
        if (item == command) return menus == In129;
    return false;
}

// Hiding a page command for the menu without a page would take its tool bar
// button away too, so the bar holds a twin that stays and is greyed instead.
QAction* CMainFrame::toolBarTwin(QAction* command) {
    auto* twin = new QAction(command->icon(), command->text(), this);
    twin->setData(command->data());
    // A checkable twin is followed when it toggles, not when it triggers:
    // assistive technology's "Toggle" checks a button without triggering it.
    connect(twin, &QAction::triggered, command, [twin, command] {
        // A plain click is forwarded only for a non-checkable button; checkable ones are handled
        // by the toggled connection below.
        if (!twin->isCheckable()) command->trigger();
    });
    connect(twin, &QAction::toggled, command, [command](bool checked) {
        // The trigger is forwarded only when the states differ. The command's own toggle then runs
        // follow, which sets the twin to the same state, so the two actions do not keep
        // re-triggering each other.
        if (checked != command->isChecked()) command->trigger();
    });
    // Checkability too: a command may become checkable after the bar is built.
    const auto follow = [this, twin, command] {
        // The twin is greyed whenever no page is open, even if its command is enabled;
        // pageMenuShown reruns this on every switch.
        twin->setEnabled(pageMenu_ && command->isEnabled());
        twin->setCheckable(command->isCheckable());
        twin->setChecked(command->isChecked());
        twin->setToolTip(command->toolTip());
        twin->setStatusTip(command->statusTip());
    };
    connect(command, &QAction::changed, twin, follow);
    connect(this, &CMainFrame::pageMenuShown, twin, follow);
    follow();
    return twin;
}

// F6 and Shift+F6 move the focus through the page's views and the open
// plug-in panes.
void CMainFrame::buildPaneKeys() {
    navigation_ = new KeyboardNavigation(*this, *mdiArea_, pluginPanes_);
    const std::pair<int, const char*> keys[] = {{Cmd::NextPane, "F6"}, {Cmd::PrevPane, "Shift+F6"}};
    for (const auto& [command, key] : keys) {
        QAction* move = makeAction(command, command == Cmd::NextPane ? QStringLiteral("Next Pane")
                                                                     : QStringLiteral("Previous Pane"));
        move->setShortcut(QKeySequence(QString::fromUtf8(key)));
        // A window-wide shortcut fires from anywhere in the main window, docked panes included;
        // adding the action to the frame arms it without any menu entry.
        move->setShortcutContext(Qt::WindowShortcut);
        addAction(move);
        // Only PrevPane moves backwards, so F6 goes forward and Shift+F6 goes back.
        setHandler(command, [this, command] { navigation_->MoveFocus(command == Cmd::PrevPane); });
    }
}

void CMainFrame::buildStatusBar() {
    statusBar()->showMessage(QStringLiteral("Ready"));
    connect(action(Cmd::ViewStatusBar), &QAction::toggled, statusBar(), &QStatusBar::setVisible);
    action(Cmd::ViewStatusBar)->setChecked(true);
}

// The first steps fill the empty page area while no page is open.
void CMainFrame::buildFirstRunPage() {
    // The sheet is a child of the page area's viewport and looks actions up through this callback
    // only when a link is clicked.
    firstRunPage_ = new FirstRunPage([this](int command) { return action(command); }, *pluginsBar_,
                                     mdiArea_->viewport());
    auto* layout = new QVBoxLayout(mdiArea_->viewport());
    // The page area may be smaller than the page; it is never widened for it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(firstRunPage_, 0, Qt::AlignHCenter | Qt::AlignTop);
    connect(this, &CMainFrame::pageMenuShown, firstRunPage_, [this](bool pageOpen) {
        firstRunPage_->setVisible(!pageOpen);
    });
}

// Each pane holds one content window, inset by 4 pixels, in which a running
// plug-in places its own windows. Docked on the right, one above the other, and
// hidden until a plug-in asks for them.
void CMainFrame::buildPluginPanes() {
    QAction* manage = makeAction(Cmd::ManagePlugins, QStringLiteral("Manage Plugins..."));
    manage->setToolTip(manage->text());
    manage->setStatusTip(QStringLiteral("Install/Uninstall plugins"));
    manage->setIcon(themeIcon("system-software-install"));
    for (int i = 0; i < kPluginPaneCount; ++i) {
        const QString caption = QString::fromUtf8(kPaneCaptions[i]);
        // A fixed pane uses its caption as its object name, so ShowPluginPaneContent finds its
        // content under, for example, "Menu Structure content".
        makePluginPane(caption, caption);
    }
    // These sizes apply to the panes present at this point, which are the fixed ones.
    resizeDocks(pluginPanes_, {500, 500}, Qt::Vertical);
    resizeDocks(pluginPanes_, {460, 460}, Qt::Horizontal);
    RefreshPaneCaptions({});
}

QDockWidget* CMainFrame::makePluginPane(const QString& caption, const QString& objectName) {
    auto* pane = new QDockWidget(caption, this);
    pane->setObjectName(objectName);
    pane->setAccessibleName(caption);
    auto* holder = new QWidget(pane);
    holder->setAccessibleName(caption);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* content = new QWidget(holder);
    content->setObjectName(objectName + QStringLiteral(" content"));
    content->setAccessibleName(caption);
    // With click focus only, the content window is not a Tab stop, so F6 lands on the first
    // tab-focusable control a plug-in places inside it.
    content->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(content);
    pane->setWidget(holder);
    addDockWidget(Qt::RightDockWidgetArea, pane, Qt::Vertical);
    // The size is applied each time the pane floats; docking again does not restore it.
    connect(pane, &QDockWidget::topLevelChanged, pane, [pane](bool floating) {
        if (floating) pane->resize(kFloatingPaneSize);
    });
    // The pane stays hidden until ShowPluginPaneContent shows it.
    pane->hide();
    pluginPanes_.append(pane);
    // View > Dynamic Bars reopens a pane the user closed.
    if (QMenu* dynamicBars = menuNamed(QStringLiteral("View"))->findChild<QMenu*>(kDynamicBars))
        dynamicBars->addAction(pane->toggleViewAction());
    return pane;
}

// value() returns null for an index out of range, which ShowPluginPaneContent checks.
QDockWidget* CMainFrame::pluginPane(int index) const { return pluginPanes_.value(index); }

// Named panes follow the fixed ones and are matched by object name. A name such as "Preview"
// reuses or creates "Plug-in pane Preview", and a new pane is the last one in the list.
QWidget* CMainFrame::ShowNamedPluginPaneContent(const QString& name) {
    const QString objectName = QStringLiteral("Plug-in pane ") + name;
    for (int i = kPluginPaneCount; i < pluginPanes_.size(); ++i)
        if (pluginPanes_[i]->objectName() == objectName) return ShowPluginPaneContent(i);
    makePluginPane(name, objectName);
    return ShowPluginPaneContent(int(pluginPanes_.size() - 1));
}

QWidget* CMainFrame::ShowPluginPaneContent(int index) {
    QDockWidget* pane = pluginPane(index);
    if (!pane) return nullptr;
    pane->show();
    // The content is found by the object name given to it in makePluginPane.
    return pane->widget()->findChild<QWidget*>(pane->objectName() + QStringLiteral(" content"));
}

void CMainFrame::HidePluginPanes() {
    // The focus is read before the panes hide, because hiding them moves it.
    const QWidget* focus = QApplication::focusWidget();
    const bool focusInPanes = std::any_of(pluginPanes_.cbegin(), pluginPanes_.cend(),
                                          [focus](const QDockWidget* pane) { return pane->isAncestorOf(focus); });
    for (QDockWidget* pane : std::as_const(pluginPanes_)) pane->hide();
    // Left to Qt, the focus would go to whatever follows the pane in the chain.
    if (focusInPanes) navigation_->FocusActivePage();
}

// A plug-in named "Zondrivet Tree Menu" titles its panes "  Tree Menu - Menu
// Structure"; with no plug-in running the titles are empty.
void CMainFrame::RefreshPaneCaptions(const QString& pluginName) {
    // With "Zondrivet Tree Menu" the first space is at index 9, so the short name is "Tree Menu".
    // A name without a space is used whole, and an empty name leaves the titles empty.
    const qsizetype space = pluginName.indexOf(' ');
    const QString shortName = space < 0 ? pluginName : pluginName.mid(space + 1);
    for (int i = 0; i < kPluginPaneCount; ++i) {
        const QString caption =
            shortName.isEmpty() ? QString()
                                : QStringLiteral("  ") + shortName + QStringLiteral(" - ") +
                                      QString::fromUtf8(kPaneCaptions[i]);
        pluginPanes_[i]->setWindowTitle(caption);
        // The toggle's menu text uses the title without its leading spaces, or the plain caption
        // when there is no title.
        pluginPanes_[i]->toggleViewAction()->setText(caption.isEmpty() ? QString::fromUtf8(kPaneCaptions[i])
                                                                      : caption.trimmed());
    }
}

// Every connection to the action's triggered signal is removed first, so calling this again
// replaces the handler. An unknown command is ignored.
void CMainFrame::setHandler(int command, std::function<void()> handler) {
    QAction* a = action(command);
    if (!a) return;
    disconnect(a, &QAction::triggered, nullptr, nullptr);
    connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
}

void CMainFrame::showPageMenu(bool pageOpen) {
    pageMenu_ = pageOpen;
    // With a page open, the mask is In129, so entries tagged In129 or InBoth show and In128-only
    // entries hide.
    const int mask = pageOpen ? In129 : In128;
    for (const auto& [item, menus] : menuItems_) item->setVisible(menus & mask);
    // The editor commands are greyed whenever no page is open.
    for (int command : kEditorCommands) action(command)->setEnabled(pageOpen);
    emit pageMenuShown(pageOpen);
}

QMenu* CMainFrame::menuNamed(const QString& title) const {
    // The ampersands are stripped before the search, so "&View" and "View" both find the View
    // menu.
    return menuBar()->findChild<QMenu*>(QString(title).remove('&'));
}

// The View menu checks each bar's item while the bar is shown.
void CMainFrame::updateBarChecks() {
    // isHidden reflects only an explicit hide, so a bar counts as shown even before the window
    // itself is shown, as happens in restoreLayout.
    action(Cmd::ViewToolbar)->setChecked(!standardBar_->isHidden());
    action(Cmd::ViewPluginBar)->setChecked(!pluginsBar_->isHidden());
    action(Cmd::ViewStatusBar)->setChecked(!statusBar()->isHidden());
}

void CMainFrame::saveLayout() const {
    RegistryHive& hive = RegistryHive::instance();
    RegistryBatch batch(hive);
    hive.writeBinary(sectionPath(kBarsSection), kBarState, saveState());
    hive.writeBinary(sectionPath(kBarsSection), kPlacement, saveGeometry());
}

bool CMainFrame::restoreLayout() {
    RegistryHive& hive = RegistryHive::instance();
    const auto state = hive.readBinary(sectionPath(kBarsSection), kBarState);
    const auto placement = hive.readBinary(sectionPath(kBarsSection), kPlacement);
    // Both values are needed. If either is missing, nothing is restored and false is returned, so
    // showWithLayout maximizes the window.
    if (!state || !placement) return false;
    const bool restored = restoreGeometry(*placement) && restoreState(*state);
    // restoreState can reopen panes that were saved as visible, so they are hidden again here.
    HidePluginPanes();  // no plug-in runs yet
    updateBarChecks();
    return restored;
}

void CMainFrame::showWithLayout() {
    if (restoreLayout())
        show();
    else
        showMaximized();
}

namespace {
QStringList localFiles(const QMimeData* data) {
    QStringList paths;
    // Only local file URLs count; other URLs are skipped.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}
}  // namespace

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    // A drag is accepted only when it carries at least one local file.
    if (!localFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    const QStringList paths = localFiles(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    emit filesDropped(paths);
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Listeners learn both whether the window is active and whether it is minimized.
    if (event->type() == QEvent::ActivationChange) emit activationChanged(isActiveWindow(), isMinimized());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    bool accept = true;
    // A receiver can veto the close by clearing accept; the close is then ignored and the layout
    // is not saved.
    emit closeRequested(&accept);
    if (!accept) {
        event->ignore();
        return;
    }
    saveLayout();
    event->accept();
}
