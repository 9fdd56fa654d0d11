#pragma once

#include <QByteArray>

#include "design_engine.h"

class CZDKMultiDocTemplate;

// The callbacks the design engine calls. Every slot works on the active page
// of `pages`; a text handed out stays valid until the same slot is called
// again. The application object owns it; it must outlive the engine's use.
class CCallbackManager : public CCallbacks {
public:
    explicit CCallbackManager(CZDKMultiDocTemplate& pages);
    CCallbackManager(const CCallbackManager&) = delete;
    CCallbackManager& operator=(const CCallbackManager&) = delete;

    CZDKMultiDocTemplate& pages() const { return pages_; }

private:

    static void Activate(CCallbacks* self, void* other);
    static void SetPageHtml(CCallbacks* self, const char* html);
    static void GotoPosition(CCallbacks* self, int position);
    static void SetPosition(CCallbacks* self, int position, int anchor);
    static void FocusEditor(CCallbacks* self);
    static void GetPreviewText(CCallbacks* self, const char** text);
    static void GetEditorText(CCallbacks* self, const char** text, int first, int count);
    static unsigned char GetPreviewCurrent(CCallbacks* self);
    static void SetPreviewCurrent(CCallbacks* self, int value);
    static unsigned char GetDesignEngineMark(CCallbacks* self);
    static void SetDesignEngineMark(CCallbacks* self, int value);
    static unsigned char GetDesignInSync(CCallbacks* self);
    static void SetDesignInSync(CCallbacks* self, int value);
    static void GetPagePath(CCallbacks* self, const char** path);

    static const CCallbacksVtbl kTable;

    CZDKMultiDocTemplate& pages_;
    QByteArray previewText_;
    QByteArray editorText_;
    QByteArray pagePath_;
};
