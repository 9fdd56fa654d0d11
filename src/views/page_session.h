/*
 * Declares PageSession, which answers the session record's questions about open page windows and
 * reopens them through the pages template.
 */
#pragma once

#include "core/session_restore.h"

class CZDKMultiDocTemplate;

// The session record's view of the open page windows.
class PageSession : public SessionFrames {
public:
    explicit PageSession(CZDKMultiDocTemplate& pages) : pages_(pages) {}

    QList<Frame> framesInOrder() const override;
    std::optional<QString> activeFramePath() const override;
    QObject* openDocument(const QString& path) override;
    void applyPlacement(QObject* window, const QRect& normalRect, int showCmd) override;
    bool showDesign(QObject* window, bool shown) override;

private:
    // Held by reference, so the template must outlive this object.
    CZDKMultiDocTemplate& pages_;
};
