/*
 * Sets up the PluginHost fixture. It starts the application, copies each built test plug-in into
 * its own folder under the data folder, hands the installer a matching list of descriptions, and
 * rebuilds the catalogue so that each entry gets a button. The helpers press a plug-in's button,
 * ask the dynamic loader whether its module is mapped, list checked buttons, read the shared
 * plug-in log, find a pane's content widget, and close a modal dialog once one appears.
 */
#include "plugin_host_fixture.h"

#include <dlfcn.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QTimer>
#include <QToolBar>

#include "platform/environment.h"
#include "open_page.h"
#include "ui/main_frame.h"

namespace {

struct Installed {
    const char* name;
    const char* module;  // in the build's test plug-in folder; empty: not installed
    const char* file;    // its name in the data folder
};
// The order sets the command ids: the first entry gets 313, so Tree Menu gets 314. "Broken
// Missing" copies nothing, so its "absent.so" does not exist; Plain Menu's "MENU.SO" differs from
// the others' "menu.so" only in case.
const Installed kInstalled[] = {
    {"Zondrivet Plain Menu", "zd_c_plugin.so", "MENU.SO"},
    {"Zondrivet Tree Menu", "zd_qt_plugin.so", "menu.so"},
    {"Broken NoInit", "zd_broken_plugin_1.so", "menu.so"},
    {"Broken NoOpen", "zd_broken_plugin_2.so", "menu.so"},
    {"Broken Fails", "zd_broken_plugin_3.so", "menu.so"},
    {"Broken Missing", "", "absent.so"},
    {"Broken Abi", "zd_broken_plugin_4.so", "menu.so"},
    {"Broken Api", "zd_broken_plugin_5.so", "menu.so"},
};

}  // namespace

void PluginHost::SetUp() {
    // Set before any plug-in runs so that every module logs to this home's file.
    qputenv("QUORVANE_TEST_PLUGIN_LOG", home.file("plugin.log").toLocal8Bit());
    ASSERT_TRUE(app.InitInstance());
    frame = theApp()->mainWindow();
    for (const Installed& plugin : kInstalled) {
        const QString folder = QStringLiteral("Plugins/%1/").arg(plugin.name);
        if (*plugin.module) {
            QDir().mkpath(Environment::dataFolder() + folder);
            ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVANE_TEST_PLUGIN_DIR "/") + plugin.module,
                                    Environment::dataFolder() + folder + plugin.file));
        }
        PluginDescription entry;
        entry.name = plugin.name;
        // The DLL path starts with a slash and is relative to the data folder, e.g.
        // "/Plugins/Broken Fails/menu.so".
        entry.dll = '/' + folder + plugin.file;
        entry.description = QStringLiteral("A test plug-in");
        entries.append(entry);
    }
    // Replaces the installer's list wholesale before the catalogue is rebuilt from it.
    app.extensionInstaller().extensions().entries() = entries;
    app.plugins().RebuildCatalogue();
}

void PluginHost::press(Plugin plugin) { item(plugin)->action()->trigger(); }

bool PluginHost::isLoaded(Plugin plugin) {
    const QByteArray path = QFile::encodeName(item(plugin)->dllPath());
    // RTLD_NOLOAD never loads the module; it returns a handle only if the module is already
    // mapped. dlclose then drops the extra reference that this call took.
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

QStringList PluginHost::checkedButtons() const {
    QStringList names;
    for (QAction* action : frame->pluginsBar()->actions())
        if (action->isChecked()) names << action->text();
    return names;
}

QStringList PluginHost::log() const {
    QFile file(home.file("plugin.log"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Empty lines are skipped, so a trailing newline adds no entry.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QWidget* PluginHost::paneContent(int index) const {
    QDockWidget* pane = frame->pluginPane(index);
    // The content widget is found by its name: the pane's object name followed by " content".
    return pane->findChild<QWidget*>(pane->objectName() + " content");
}

void closeTheDialogWhenItWaits() {
    // Owned by the application, so that it goes even when no dialog came or
    // its deferred deletion never ran.
    auto* closer = new QTimer(qApp);
    // Polls every 10 ms. The timer deletes itself only after it has closed a dialog; otherwise it
    // runs on under the application.
    QObject::connect(closer, &QTimer::timeout, closer, [closer] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->close();
            closer->deleteLater();
        }
    });
    closer->start(10);
}
