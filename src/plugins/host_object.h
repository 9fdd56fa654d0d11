#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include "quorvane_plugin.h"

class CKestrovaDoc;
class PluginStudio;
class QWidget;

// The host object a plug-in obtains by evaluating "ZDHost": an IHost with its
// IHostContainers member. It has no state of its own beyond the texts it hands
// out and the windows it lent; every slot works on the studio's current
// state. The application object owns it.
class CHost : public QObject, public IHost {
    Q_OBJECT
public:
    explicit CHost(PluginStudio& studio);
    IHostContainers* containers() { return &containers_; }

private:
    struct Containers : IHostContainers {
        CHost* host;
    };

    static CHost& self(IHost* host) { return *static_cast<CHost*>(host); }
    static CHost& self(IHostContainers* containers) { return *static_cast<Containers*>(containers)->host; }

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
    static void* GetNamedPane(IHostContainers*, const char* name);

    static const IHostVtbl kHostTable;
    static const IHostContainersVtbl kContainersTable;

    CKestrovaDoc* ActivePage() const;
    void* PaneContent(int index);
    // Remembers a window lent to the plug-in, whose children are the
    // plug-in's and must not outlive its code.
    QWidget* Lend(QWidget* window);
    void DeleteWhatThePluginLeft();

    PluginStudio& studio_;
    Containers containers_;
    QList<QPointer<QWidget>> lent_;
    QByteArray siteRoot_;
    QByteArray pagePath_;
    QByteArray pageText_;
};
