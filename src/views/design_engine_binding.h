#pragma once

#include <QLibrary>
#include <QString>
#include <map>
#include <memory>

struct CCallbacks;
class QWidget;

// The studio's side of the design engine library: loads it, finds its eight
// entry points by name and forwards the calls. Every call answers 0 when its
// entry point is missing, so without the library the studio simply has no
// design view. The application object owns the one binding and hands it to
// the page windows.
class DesignEngineBinding {
public:
    // Forgets the entry points and frees the library.
    void Unload();

    // `callbacks` is handed to the engine's Initialize; true when it answered ready.
    bool Load(const QString& path, CCallbacks* callbacks, QWidget* window = nullptr);
    bool isLoaded() const { return loaded_; }
    bool hasEngine() const { return library_.isLoaded(); }

    int Navigate(const QByteArray& html);
    int SetOutWindow(QWidget* window);
    int Activate(int state, QWidget* other, int minimized);
    int IsEngineBusy();
    int SetEditMode(int mode);
    // Web views for plug-in previews; null and 0 when the engine has none.
    bool hasWebViews() const { return loaded_ && entry("CreateWebView") && entry("ShowWebViewHtml"); }
    void* CreateWebView(QWidget* parent);
    int ShowWebViewHtml(void* view, const QByteArray& html);

    // The names looked up, in their order.
    static const char* const kExports[8];
    // Entry points a newer engine adds; an engine without them still loads.
    static const char* const kWebViewExports[2];

private:
    void* entry(const char* name) const;

    QLibrary library_;
    std::map<QString, void*> functions_;
    bool loaded_ = false;
};

// The file name of the design engine library beside the executable.
inline const QString kDesignEngineFile = QStringLiteral("libdesignengine.so");
