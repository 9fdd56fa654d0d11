#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

#include "pluginrt/plugin_function_map.h"
#include "quorvane_plugin.h"

class PluginSession;

// The environment table a plug-in's MM_InitWrapper receives, the functions the
// plug-in registers through it, and what the expressions it evaluates stand
// for: "ZDHostName", "ZDHost" and "ZDWebViews". The table's functions carry no
// object of ours, so they reach the one environment that exists; the
// application object owns it for the whole run of the studio, because a
// resident plug-in may still call them.
class PluginEnvironment {
public:
    // Null when no web views can be made (no design engine).
    using WebViewsSource = std::function<IWebViews*()>;

    PluginEnvironment(PluginSession& session, IHost* host, WebViewsSource webViews);
    ~PluginEnvironment();
    PluginEnvironment(const PluginEnvironment&) = delete;
    PluginEnvironment& operator=(const PluginEnvironment&) = delete;

    // Forgets the functions registered before, loads the module at `path` into
    // the session, refuses a module that states another ABI than ours, and
    // hands the table to its MM_InitWrapper. Returns the message to show when
    // that failed, otherwise an empty text.
    QString LoadAndInitialise(const QString& path);

    PluginFunctionMap& functions() { return functions_; }
    const PluginFunctionMap& functions() const { return functions_; }
    // The table handed to MM_InitWrapper.
    const MMEnvTable& table() const { return table_; }
    // Sets `result` for a known expression; leaves it alone otherwise.
    void Evaluate(const QByteArray& expression, MMValue* result) const;

    // The environment the table's functions work on; null when none exists.
    static PluginEnvironment* current();

private:
    PluginSession& session_;
    IHost* host_;
    WebViewsSource webViews_;
    PluginFunctionMap functions_;
    MMEnvTable table_{};
};
