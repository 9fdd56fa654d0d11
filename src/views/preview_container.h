#pragma once

#include <QByteArray>
#include <QWidget>

class CFakeToolbarView;
class DesignEngineBinding;
class QTabWidget;

// The lower row of a page window: the tabs "Page View" (the design engine's
// view of the page under its tool strip) and "Menu Preview" (where a running
// plug-in puts its preview).
class CZDPreviewContainer : public QWidget {
    Q_OBJECT
public:
    enum Tab { PageViewTab = 0, MenuPreviewTab = 1 };

    explicit CZDPreviewContainer(DesignEngineBinding& engine, QWidget* parent = nullptr);

    // Builds the two pages once; later calls do nothing.
    void CreatePages(int editMode);
    // The "Menu Preview" page, the parent of a plug-in's preview window.
    QWidget* GetDesignPageWindow() const { return designPage_; }
    // The "Page View" browser area, the design engine's output window.
    QWidget* GetBrowserAreaWindow() const;
    CFakeToolbarView* pageView() const { return pageView_; }
    QTabWidget* tabs() const { return tabs_; }

    // Remembers `text` and, while "Page View" is selected, points the design
    // engine at the browser area and shows the text there.
    void ShowPreviewText(const QByteArray& text);

private:
    void OnTabChanged(int index);
    void ShowInEngine();

    DesignEngineBinding& engine_;
    QTabWidget* tabs_ = nullptr;
    CFakeToolbarView* pageView_ = nullptr;
    QWidget* designPage_ = nullptr;
    QByteArray lastText_;
};
