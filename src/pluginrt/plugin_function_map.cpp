/*
 * Calls a function the plug-in registered, looked up by name, and turns a missing function or a
 * return other than 1 into a warning that names it.
 */
#include "pluginrt/plugin_function_map.h"

#include "platform/prompts.h"
#include "pluginrt/plugin_faults.h"

int PluginFunctionMap::call(QWidget* owner, const QByteArray& name, unsigned argc,
                            MMValue* argv, MMValue* result) const {
    const PluginFunction function = find(name);
    const char* problem = nullptr;
    if (!function) {
        problem = "\" function not found.";
    } else {
        // Only the plug-in's own call counts as inside the plug-in; the warning below opens after
        // this object has gone.
        const PluginCall call;
        if (function(nullptr, nullptr, argc, argv, result) != 1) problem = "\" function failed.";
    }
    if (!problem) return 1;
    Prompts::current().message(owner, '"' + QString::fromUtf8(name) + QString::fromUtf8(problem),
                               {}, Prompts::Icon::Warning);
    return 0;
}
