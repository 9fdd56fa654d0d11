#pragma once

// What a page document tells the plug-in host. The host installs its sink; with
// none installed (or while no plug-in runs) the page goes about its work alone.
class PageNotifySink {
public:
    virtual ~PageNotifySink() = default;

    // A plug-in is running (the catalogue has a current item).
    virtual bool PluginRunning() const = 0;
    // The running plug-in registered a notification sink of its own.
    virtual bool HasPluginSink() const = 0;
    // Forwarded to the plug-in's sink.
    virtual void OnBeforePageChange(int reason) = 0;
    virtual void OnPageSync() = 0;
    // The plug-in session's page state.
    virtual void SetPluginPageState(int state) = 0;

    static PageNotifySink* installed();
    // Not owned; nullptr removes the sink.
    static void install(PageNotifySink* sink);
};
