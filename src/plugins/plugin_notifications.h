#pragma once

#include <QObject>

class PageEvents;
class PluginStudio;

// Tells the running plug-in about the page events of the hub, through the
// notification object it registered, and keeps the page state they leave.
class PluginNotifications : public QObject {
    Q_OBJECT
public:
    PluginNotifications(PluginStudio& studio, PageEvents& events);

private:
    void PageChanging(int pageState);
    void SaveAsStarting();
    void SaveAsFinished();
    void BeforeManageSites();
    void AfterManageSites();
    void PreviewStarting();
    void BeforeTabChange();
    void AfterTabChange();
    void PageWindowClosed();
    void LastTabRemoved();
    void UndoneOrRedone();

    bool PluginActive() const;

    PluginStudio& studio_;
    bool syncQueued_ = false;
};
