#pragma once

#include <QByteArray>
#include <QHash>

#include "quorvane_plugin.h"

class QWidget;

// The functions the loaded plug-in registered, by exact (case-sensitive) name.
// Emptied at the start of every run.
class PluginFunctionMap {
public:
    void clear() { functions_.clear(); }
    // A name registered again keeps the later function.
    void add(const QByteArray& name, PluginFunction function) { functions_.insert(name, function); }
    PluginFunction find(const QByteArray& name) const { return functions_.value(name); }

    // Calls the function registered as `name`; reports a missing function or a
    // failure (a return other than 1) in a message box owned by `owner`.
    // Returns 1 when the function returned 1, otherwise 0.
    int call(QWidget* owner, const QByteArray& name, unsigned argc, MMValue* argv,
             MMValue* result) const;

private:
    QHash<QByteArray, PluginFunction> functions_;
};
