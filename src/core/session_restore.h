#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <optional>

class QObject;

// Show states of a page window, in the numbers the session record keeps.
enum ShowCmd { ShowNormal = 1, ShowMinimized = 2, ShowMaximized = 3 };

// What recording and reopening the session needs of the open page windows.
class SessionFrames {
public:
    struct Frame {
        QObject* window = nullptr;
        QString path;                   // empty for a page without a file
        QRect normalRect;               // the restored rectangle in the page area
        int showCmd = ShowNormal;
        std::optional<bool> hasDesign;  // set for page windows only
    };

    virtual ~SessionFrames() = default;
    // Every page window in the order of its tab (the active page is recorded
    // apart), so reopening keeps the order the user had.
    virtual QList<Frame> framesInOrder() const = 0;
    // The path of the active page window's page; none when no window is active.
    virtual std::optional<QString> activeFramePath() const = 0;
    // Opens the page (or activates it when it is open); its window, or null.
    virtual QObject* openDocument(const QString& path) = 0;
    virtual void applyPlacement(QObject* window, const QRect& normalRect, int showCmd) = 0;
    // False for windows that are not page windows: they have no design view.
    virtual bool showDesign(QObject* window, bool shown) = 0;
};

// Records the open page windows in "Open Files"; always true.
bool SaveSession(const SessionFrames& frames);
// Reopens the recorded pages with their placements; always true.
bool RestoreSession(SessionFrames& frames);
