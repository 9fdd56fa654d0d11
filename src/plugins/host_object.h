#pragma once

#include <QByteArray>

#include "quorvane_plugin.h"

class CKestrovaDoc;

// The host object a plug-in obtains by evaluating "ZDHost": one process-wide
// IHost with its IHostContainers member. It has no state of its own beyond the
// texts it hands out; every slot works on the studio's current state.
class PluginStudio;

class CHost : public IHost {
public:
    static CHost* instance();
    // The studio the slots work on (not owned); until attached they find nothing.
    void Attach(PluginStudio* studio) { studio_ = studio; }
    IHostContainers* containers() { return &containers_; }

private:
    CHost();
    static CHost* self(IHost* host) { return static_cast<CHost*>(host); }

    static int GetVersion(IHost*);
    static const char* GetSiteRoot(IHost*);
    static const char* GetPagePath(IHost*);
    static int Reserved3(IHost*);
    static const char* Reserved4(IHost*, MMValue);
    static const char* GetPageText(IHost*);
    static void SetPageText(IHost*, const char* text);
    static void GetSelection(IHost*, int* start, int* end);
    static void SetSelection(IHost*, int anchor, int caret);
    static void ShowManageSites(IHost*);
    static IHostContainers* GetContainers(IHost*);
    static void Reserved11(IHost*);
    static void SetNotifySink(IHost*, IPluginNotify* sink);
    static const char* GetProductCode(IHost*);
    static void Release(IHost*, int);

    static int GetContainersVersion(IHostContainers*);
    static void* GetPreviewWindow(IHostContainers*);
    static void* GetStructurePane(IHostContainers*);
    static void* GetSettingsPane(IHostContainers*);
    static void* PaneContent(int index);

    static const IHostVtbl kHostTable;
    static const IHostContainersVtbl kContainersTable;

    static PluginStudio* studio() { return instance()->studio_; }
    static CKestrovaDoc* ActivePage();

    IHostContainers containers_;
    PluginStudio* studio_ = nullptr;
    QByteArray siteRoot_;
    QByteArray pagePath_;
    QByteArray pageText_;
};
