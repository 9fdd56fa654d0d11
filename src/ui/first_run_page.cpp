/*
 * Builds the sheet shown in the page area while no page is open: a large heading, three command
 * links and a block of recent-page links that starts hidden. Each command link asks the Commands
 * callback for the window's action only when it is clicked, and triggers it if one comes back.
 * SetRecentPages swaps the recent links for new ones and shows the block only when at least one
 * path is given. BuildFirstMenu chains two steps: a new page, then the Menu Builder button on the
 * Plugins bar.
 */
#include "ui/first_run_page.h"

#include <QAction>
#include <QCommandLinkButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include "ui/command_ids.h"

namespace {

// The heading is bold, and its size is the label's default point size plus pointSizeStep; a
// 9-point default with step 6 gives 15 points.
QLabel* heading(const QString& text, int pointSizeStep, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSize(font.pointSize() + pointSizeStep);
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

FirstRunPage::FirstRunPage(Commands commands, const QToolBar& pluginsBar, QWidget* parent)
    : QWidget(parent), commands_(std::move(commands)), pluginsBar_(pluginsBar) {
    setObjectName(QStringLiteral("FirstRunPage"));
    setAccessibleName(QStringLiteral("Getting started"));
    // A sheet of its own on the page area's dark background.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading(QStringLiteral("Build navigation menus for your pages"), 6, this));
    addCommandLink(*layout, Cmd::FileOpen, QStringLiteral("Open a page..."),
                   QStringLiteral("An HTML page of yours, to edit and to give a menu"));
    addCommandLink(*layout, Cmd::NewSite, QStringLiteral("Define a site..."),
                   QStringLiteral("The folder of your pages, and the testing server the studio keeps up to "
                                  "date before each preview"));
    QCommandLinkButton* firstMenu = addLink(
        *layout, QStringLiteral("Build your first menu"),
        QStringLiteral("Starts a new page and the Menu Builder: its panes hold the menu's items and look, "
                       "and Insert writes the menu into the page"));
    // This link is not a single command, so its click goes to BuildFirstMenu and not to
    // addCommandLink.
    connect(firstMenu, &QCommandLinkButton::clicked, this, &FirstRunPage::BuildFirstMenu);

    // The recent links get their own layout with zero margins so they line up with the command
    // links above; the block stays hidden until SetRecentPages receives a non-empty list.
    recentPages_ = new QWidget(this);
    recentLinks_ = new QVBoxLayout(recentPages_);
    recentLinks_->setContentsMargins(0, 0, 0, 0);
    recentLinks_->addWidget(heading(QStringLiteral("Recent pages"), 2, recentPages_));
    layout->addWidget(recentPages_);
    recentPages_->hide();
    layout->setContentsMargins(24, 16, 24, 16);
    // The width cap keeps the sheet narrow; the main frame places it centred at the top of the
    // page area.
    setMaximumWidth(640);
}

QCommandLinkButton* FirstRunPage::addLink(QVBoxLayout& layout, const QString& caption,
                                          const QString& description) {
    // The link's parent is the layout's widget, so links added to recentLinks_ become children of
    // recentPages_, which is where SetRecentPages' findChildren looks for them.
    auto* link = new QCommandLinkButton(caption, description, layout.parentWidget());
    link->setFocusPolicy(Qt::StrongFocus);
    layout.addWidget(link);
    return link;
}

void FirstRunPage::addCommandLink(QVBoxLayout& layout, int command, const QString& caption,
                                  const QString& description) {
    QCommandLinkButton* link = addLink(layout, caption, description);
    // If the callback returns null, the click does nothing.
    connect(link, &QCommandLinkButton::clicked, this, [this, command] {
        if (QAction* action = commands_(command)) action->trigger();
    });
}

void FirstRunPage::SetRecentPages(const QStringList& paths) {
    // The list changes while one of its links is being clicked (the page it
    // opens moves to the front), so the old links go once the click is over.
    for (QCommandLinkButton* old : recentPages_->findChildren<QCommandLinkButton*>()) {
        // Clearing the parent takes the link out of recentPages_ at once, so a later findChildren
        // cannot return it while its deletion is still pending.
        old->setParent(nullptr);
        old->deleteLater();
    }
    for (const QString& path : paths) {
        const QFileInfo file(path);
        QCommandLinkButton* link =
            addLink(*recentLinks_, file.fileName(), QDir::toNativeSeparators(file.absolutePath()));
        // The path is captured by value, so each link emits its own path however the list changes
        // later.
        connect(link, &QCommandLinkButton::clicked, this, [this, path] { emit recentPageChosen(path); });
    }
    recentPages_->setVisible(!paths.isEmpty());
}

// A new page, then the Menu Builder's button on the Plugins bar once the page
// has enabled it; without the plug-in installed, the new page alone.
void FirstRunPage::BuildFirstMenu() {
    if (QAction* newPage = commands_(Cmd::FileNew)) newPage->trigger();
    // The button is found by text containing "Menu Builder" and must be enabled; the first match
    // is triggered, and if nothing matches, only the new page remains.
    for (QAction* plugin : pluginsBar_.actions())
        if (plugin->text().contains(QStringLiteral("Menu Builder")) && plugin->isEnabled()) {
            plugin->trigger();
            return;
        }
}
