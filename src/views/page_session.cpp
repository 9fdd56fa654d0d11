/*
 * Adapts the pages template's open page windows to the SessionFrames interface that the session
 * record uses. Saving reads each listed window's path, normal rectangle, show state and design
 * flag in the template's order, plus the active window's path. Restoring opens a document by path,
 * finds the window that shows it, and then applies placement and the design flag to that window.
 */
#include "views/page_session.h"

#include "document/kestrova_doc.h"
#include "views/child_frame.h"
#include "views/doc_template.h"

namespace {

// Minimized is checked first, so a window that reports both states is recorded as minimized.
int showCmdOf(const CChildFrame& frame) {
    if (frame.isMinimized()) return ShowMinimized;
    return frame.isMaximized() ? ShowMaximized : ShowNormal;
}

}  // namespace

QList<SessionFrames::Frame> PageSession::framesInOrder() const {
    QList<Frame> frames;
    for (CChildFrame* frame : pages_.PageWindows())
        frames.append({frame, frame->document()->GetPathName(), frame->normalRect(), showCmdOf(*frame),
                       frame->IsDesignShown()});
    return frames;
}

std::optional<QString> PageSession::activeFramePath() const {
    const CChildFrame* active = pages_.ActivePageWindow();
    if (!active) return std::nullopt;
    return active->document()->GetPathName();
}

// Returns the first listed window whose document is the one just opened, or null when opening
// fails or no listed window shows it.
QObject* PageSession::openDocument(const QString& path) {
    const CKestrovaDoc* document = pages_.OpenDocumentFile(path);
    if (!document) return nullptr;
    for (CChildFrame* frame : pages_.PageWindows())
        if (frame->document() == document) return frame;
    return nullptr;
}

// Expects a window returned by openDocument; an empty or inverted rectangle leaves the normal
// geometry alone, and ShowNormal changes nothing beyond the rectangle.
void PageSession::applyPlacement(QObject* window, const QRect& normalRect, int showCmd) {
    auto* frame = static_cast<CChildFrame*>(window);
    if (normalRect.width() > 0 && normalRect.height() > 0) frame->SetNormalRect(normalRect);
    if (showCmd == ShowMaximized) frame->showMaximized();
    if (showCmd == ShowMinimized) frame->showMinimized();
}

// Always reports success.
bool PageSession::showDesign(QObject* window, bool shown) {
    static_cast<CChildFrame*>(window)->SetDesignShown(shown);
    return true;
}
