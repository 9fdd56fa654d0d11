/*
 * Builds the function table that a plug-in receives when it starts, and checks a newly loaded
 * module before calling its init entry. The free callbacks in the table reach the environment
 * through one file-level pointer. That pointer is set by the most recently constructed environment
 * and cleared by its destructor, so only that environment receives registrations and evaluations.
 * LoadAndInitialise clears the registered functions, loads the module through the session and
 * checks the ABI and API markers in that order. It returns an empty string on success, or
 * otherwise a message for the user.
 */
#include "pluginrt/plugin_environment.h"

#include <dlfcn.h>

#include "pluginrt/plugin_faults.h"
#include "pluginrt/plugin_session.h"

namespace {

// Set by the latest constructor and null once that environment is destroyed; while it is null, the
// callbacks do nothing but still return 1.
PluginEnvironment* existing = nullptr;

// The text value that "ZDHostName" evaluates to.
constexpr char kHostName[] = "ZDExternalHost";

int RegisterFunction(void*, const char* name, PluginFunction function, unsigned) {
    if (name && existing) existing->functions().add(QByteArray(name), function);
    return 1;
}

// Values are raw pointers here, so a text value is the pointer itself, read as a C string.
const char* ValueToText(void*, MMValue value, unsigned*) {
    return reinterpret_cast<const char*>(value);
}

int ValueToObject(void*, MMValue value, void*, MMValue* object) {
    if (object) *object = value;
    return 1;
}

int EvaluateExpression(void*, void*, const char* expression, unsigned, const char*, unsigned,
                       MMValue* result) {
    if (expression && result && existing) existing->Evaluate(QByteArray(expression), result);
    return 1;
}

}  // namespace

PluginEnvironment::PluginEnvironment(PluginSession& session, IHost* host, WebViewsSource webViews)
    : session_(session), host_(host), webViews_(std::move(webViews)) {
    table_.slot[ZD_ENV_REGISTER_FUNCTION] = reinterpret_cast<void*>(&RegisterFunction);
    table_.slot[ZD_ENV_VALUE_TO_TEXT] = reinterpret_cast<void*>(&ValueToText);
    table_.slot[ZD_ENV_VALUE_TO_OBJECT] = reinterpret_cast<void*>(&ValueToObject);
    table_.slot[ZD_ENV_EVALUATE_EXPRESSION] = reinterpret_cast<void*>(&EvaluateExpression);
    existing = this;
}

PluginEnvironment::~PluginEnvironment() {
    if (existing == this) existing = nullptr;
}

PluginEnvironment* PluginEnvironment::current() { return existing; }

// An unknown expression leaves *result untouched; for ZDWebViews the source is called only when it
// is set, and a null view also leaves *result unchanged.
void PluginEnvironment::Evaluate(const QByteArray& expression, MMValue* result) const {
    if (expression == "ZDHostName")
        *result = reinterpret_cast<MMValue>(kHostName);
    else if (expression == "ZDHost")
        *result = reinterpret_cast<MMValue>(host_);
    else if (IWebViews* views = expression == "ZDWebViews" && webViews_ ? webViews_() : nullptr)
        *result = reinterpret_cast<MMValue>(views);
}

QString PluginEnvironment::LoadAndInitialise(const QString& path) {
    functions_.clear();
    QString reason;
    if (!session_.LoadModule(path, &reason))
        return QStringLiteral("Error due loading of plug-in dll\n\n") + reason;
    // A plug-in that states the ABI it was built for must match ours.
    const auto abi = reinterpret_cast<ZDPluginAbiFunction>(
        dlsym(session_.LoadedPluginModule, ZD_PLUGIN_ABI_NAME));
    // A module without the ABI marker skips this check, and abi() is called again to build the
    // message.
    if (abi && abi() != ZD_PLUGIN_ABI_VERSION)
        return QStringLiteral("The plug-in was built for plug-in interface %1, but this studio "
                              "offers interface %2. It needs to be rebuilt for this studio.\n\n%3")
            .arg(abi())
            .arg(ZD_PLUGIN_ABI_VERSION)
            .arg(path);
    // A plug-in that needs a newer interface than ours would call slots we lack.
    const auto* required = static_cast<const int*>(dlsym(session_.LoadedPluginModule, ZD_PLUGIN_REQUIRED_API_NAME));
    if (required && *required > ZD_PLUGIN_API_VERSION)
        return QStringLiteral("The plug-in needs version %1 of the plug-in interface, but this version of "
                              "Zondrivet Quorvane offers version %2. Update Zondrivet Quorvane to run it.\n\n%3")
            .arg(*required)
            .arg(ZD_PLUGIN_API_VERSION)
            .arg(path);
    auto init = reinterpret_cast<MMInitWrapperFunction>(
        dlsym(session_.LoadedPluginModule, ZD_INIT_WRAPPER_NAME));
    if (!init) return QStringLiteral("Can't find MM_InitWrapper entry in the dll\n\n") + path;
    const PluginCall call;
    // The result of init is not examined: reaching this call counts as success.
    init(&table_, sizeof(table_));
    return {};
}
