#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QAction;
class QCommandLinkButton;
class QToolBar;
class QVBoxLayout;

// What the page area shows while no page is open: the first steps, each a
// link the keyboard reaches with Tab, running a command of the window.
class FirstRunPage : public QWidget {
    Q_OBJECT
public:
    // The window's command actions by identifier, and its Plugins bar.
    using Commands = std::function<QAction*(int command)>;
    FirstRunPage(Commands commands, const QToolBar& pluginsBar, QWidget* parent = nullptr);

    // One link for each page, newest first; none hides the recent pages.
    void SetRecentPages(const QStringList& paths);

signals:
    void recentPageChosen(const QString& path);

private:
    QCommandLinkButton* addLink(QVBoxLayout& layout, const QString& caption, const QString& description);
    void addCommandLink(QVBoxLayout& layout, int command, const QString& caption, const QString& description);
    void BuildFirstMenu();

    Commands commands_;
    const QToolBar& pluginsBar_;
    QWidget* recentPages_ = nullptr;
    QVBoxLayout* recentLinks_ = nullptr;
};
