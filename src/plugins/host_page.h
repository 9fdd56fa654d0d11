#pragma once

#include <QString>
#include <functional>

class QWidget;
class QsciScintilla;

// The active page as the host object works on it: its code editor, its file
// path and title, and its "Menu Preview" page. The page window code provides
// it; the host object never keeps it beyond one call.
class HostPage {
public:
    virtual ~HostPage() = default;
    virtual QsciScintilla* editor() = 0;
    // Empty for a page never saved.
    virtual QString pathName() const = 0;
    virtual QString title() const = 0;
    // The path the page was assumed to have when a plug-in asked for it.
    virtual void setProvisionalPath(const QString& path) = 0;
    // Null when the page has no preview page.
    virtual QWidget* menuPreviewPage() = 0;
    // Shows the current editor text in the design view at once.
    virtual void refreshPreview() = 0;
};

// How the host object finds the active page; unset, there is none.
struct PluginHostHooks {
    std::function<HostPage*()> activePage;

    static PluginHostHooks& instance();
};
