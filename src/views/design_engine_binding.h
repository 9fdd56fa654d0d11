#pragma once

#include <QLibrary>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <functional>
#include <future>
#include <map>
#include <memory>

struct CCallbacks;

// The studio's side of the design engine library: loads it, finds its eight
// entry points by name and forwards the calls. Every call answers 0 when its
// entry point is missing, so without the library the studio simply has no
// design view. The application object owns the one binding and hands it to
// the page windows.
class DesignEngineBinding {
public:
    DesignEngineBinding() = default;
    DesignEngineBinding(const DesignEngineBinding&) = delete;
    DesignEngineBinding& operator=(const DesignEngineBinding&) = delete;
    ~DesignEngineBinding();

    // Starts linking the library at `path` on a thread of its own, so that the
    // studio builds its window meanwhile; Load then finds it in the process.
    // The library is very large (the browser engine), and linking it is most
    // of what loading costs. `linked` then runs on that thread; at once, on
    // this one, when the engine cannot start (Load tells why). Nothing happens
    // when there is no such file, nor when the same library is already under way.
    void BeginLoad(const QString& path, std::function<void()> linked = {});
    // True once the library BeginLoad started is linked, or when it started none.
    bool linkFinished() const;
    // True when BeginLoad found the library file.
    bool foundLibrary() const { return libraryFound_; }

    // Forgets the entry points and frees the library.
    void Unload();

    // `callbacks` is handed to the engine's Initialize; true when it answered ready.
    bool Load(const QString& path, CCallbacks* callbacks, QWidget* window = nullptr);
    bool isLoaded() const { return loaded_; }
    // Why an engine library that is there could not be loaded; empty otherwise.
    const QString& failure() const { return failure_; }
    bool hasEngine() const { return library_.isLoaded(); }

    int Navigate(const QByteArray& html);
    // True when the last Navigate showed `html` in `window`, the window the
    // engine still draws into.
    bool Shows(const QWidget* window, const QByteArray& html) const;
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
    void FinishEarlyLoad();

    // The handle the early load took; released once Load holds its own.
    std::future<void*> earlyLoad_;
    QString earlyPath_;
    bool libraryFound_ = false;
    QLibrary library_;
    std::map<QString, void*> functions_;
    QPointer<QWidget> outWindow_;
    QPointer<QWidget> shownWindow_;
    QByteArray shownText_;
    bool loaded_ = false;
    QString failure_;
};

// The file name of the design engine library beside the executable.
inline const QString kDesignEngineFile = QStringLiteral("libdesignengine.so");
