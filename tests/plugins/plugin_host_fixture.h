#pragma once

#include <gtest/gtest.h>

#include <QStringList>

#include "app/kestrova_app.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"

class CMainFrame;

// The test plug-ins in catalogue order.
enum Plugin { CPlugin, QtPlugin, NoInit, NoOpenDialog, OpenDialogFails, Missing, OtherAbi, NewerApi };

// The studio in a fresh home with the test plug-ins copied into the data
// folder, listed as installed and in the catalogue (the last one's module is
// missing).
// Plug-ins write what they see to a log file in the home.
class PluginHost : public ::testing::Test {
protected:
    void SetUp() override;

    CZDKPluginItem* item(Plugin plugin) { return app.plugins().item(plugin); }
    void press(Plugin plugin);
    PluginSession& session() { return app.pluginSession(); }
    // Whether the plug-in's module is mapped into the process.
    bool isLoaded(Plugin plugin);
    QStringList checkedButtons() const;
    QStringList log() const;
    QWidget* paneContent(int index) const;

    TempHome home;
    RecordingPrompts prompts;
    CKestrovaApp app;
    CMainFrame* frame = nullptr;
    QList<PluginDescription> entries;
};

// Closes the next modal dialog once it waits for the user (the "Plug-in"
// dialog that a load failure leaves open, Manage Sites), as the user would.
void closeTheDialogWhenItWaits();
