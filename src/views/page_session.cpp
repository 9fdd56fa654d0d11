#include "views/page_session.h"

#include <QMdiArea>

#include "document/kestrova_doc.h"
#include "views/child_frame.h"
#include "views/doc_template.h"

QList<SessionFrames::Frame> PageSession::framesTopFirst() const {
    QList<Frame> frames;
    const QList<CChildFrame*> open = pages_.PageWindows();
    if (open.isEmpty()) return frames;
    // The most recently activated window is the top of the window order.
    QList<QMdiSubWindow*> order = open.first()->mdiArea()->subWindowList(QMdiArea::ActivationHistoryOrder);
    std::reverse(order.begin(), order.end());
    for (QMdiSubWindow* window : order) {
        auto* frame = qobject_cast<CChildFrame*>(window);
        if (!frame || !open.contains(frame)) continue;
        frames.append({frame, frame->document()->GetPathName(), frame->normalRect(),
                       frame->isMaximized() ? ShowMaximized : ShowNormal, frame->IsDesignShown()});
    }
    return frames;
}

std::optional<QString> PageSession::activeFramePath() const {
    const CChildFrame* active = pages_.ActivePageWindow();
    if (!active) return std::nullopt;
    return active->document()->GetPathName();
}

QWidget* PageSession::openDocument(const QString& path) {
    const CKestrovaDoc* document = pages_.OpenDocumentFile(path);
    if (!document) return nullptr;
    for (CChildFrame* frame : pages_.PageWindows())
        if (frame->document() == document) return frame;
    return nullptr;
}

void PageSession::applyPlacement(QWidget* window, const QRect& normalRect, int showCmd) {
    auto* frame = static_cast<CChildFrame*>(window);
    if (normalRect.width() > 0 && normalRect.height() > 0) frame->SetNormalRect(normalRect);
    if (showCmd == ShowMaximized) frame->showMaximized();
}

bool PageSession::showDesign(QWidget* window, bool shown) {
    static_cast<CChildFrame*>(window)->SetDesignShown(shown);
    return true;
}
