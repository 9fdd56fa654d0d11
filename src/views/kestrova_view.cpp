#include "views/kestrova_view.h"

#include <QAccessible>
#include <QAction>
#include <QKeyEvent>

#include <algorithm>

#include "document/kestrova_doc.h"
#include "platform/prompts.h"
#include "ui/keyboard_navigation.h"
#include "views/editor_accessibility.h"
#include "views/editor_style.h"
#include "views/find_replace_dialog.h"

namespace {

// As long as desktops let a caret blink after the last input (GTK's default).
constexpr int kDefaultCaretBlinkDuration = 10000;
int caretBlinkDuration = kDefaultCaretBlinkDuration;

// QScintilla answers each notification of inserted or deleted text by counting
// the characters from the start of the text up to the change, for assistive
// technology: a keystroke near the end of a page of megabytes took a tenth of
// a second and more, and a Replace All over such a page minutes. The editor
// asks for the notifications Scintilla sends before a change instead, and for
// all of them only while assistive technology listens.
constexpr long kBeforeChange =
    QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;
constexpr long kEditorEvents = kBeforeChange | QsciScintillaBase::SC_MOD_CHANGEFOLD;

}  // namespace

void CKestrovaView::SetCaretBlinkDuration(int milliseconds) {
    caretBlinkDuration = milliseconds > 0 ? milliseconds : kDefaultCaretBlinkDuration;
}

CKestrovaView::CKestrovaView(QWidget* parent) : QsciScintilla(parent) {
    InstallEditorAccessibility(this);
    setAccessibleName(QStringLiteral("Code editor"));
    KeyboardNavigation::MarkFocusStop(*this, 1);
    SendScintilla(SCI_SETCODEPAGE, static_cast<long>(SC_CP_UTF8));
    AskForModificationEvents(QAccessible::isActive());
    QAccessible::installActivationObserver(this);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char*, int, int, int, int, int, int, int) { OnModified(type); });
    connect(this, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this, &CKestrovaView::savePointChanged);
    connect(this, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, &CKestrovaView::savePointChanged);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { emit editorUpdated(); });
    connect(this, &QsciScintillaBase::SCN_MODIFYATTEMPTRO, this,
            &CKestrovaView::OnModifyAttemptReadOnly);
    connect(this, &QsciScintillaBase::SCN_MARGINCLICK, this, &CKestrovaView::OnMarginClick);
    blinkPeriod_ = SendScintilla(SCI_GETCARETPERIOD);
    caretRest_.setSingleShot(true);
    connect(&caretRest_, &QTimer::timeout, this, [this] { SendScintilla(SCI_SETCARETPERIOD, 0L); });
}

// A blinking caret repaints the window twice a second, which costs CPU all the
// time a page is left open; it blinks only while someone works in the editor.
void CKestrovaView::NoteUserActivity(QEvent::Type type) {
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress && type != QEvent::FocusIn &&
        type != QEvent::InputMethod)
        return;
    if (SendScintilla(SCI_GETCARETPERIOD) != blinkPeriod_) SendScintilla(SCI_SETCARETPERIOD, blinkPeriod_);
    caretRest_.start(caretBlinkDuration);
}

// Scintilla's key map binds keys the window gives to its commands (Ctrl+U
// lower-cases the selection, where the window opens Preferences), and
// QScintilla claims every bound key before the window's shortcuts see it.
// Such a key is the window's: the editor leaves it to the shortcut.
bool CKestrovaView::IsWindowCommandKey(const QKeyEvent& key) const {
    const Qt::KeyboardModifiers typing = Qt::ShiftModifier | Qt::KeypadModifier;
    if (!(key.modifiers() & ~typing) && key.key() < Qt::Key_Escape) return false;  // a character
    const QKeySequence pressed(key.keyCombination());
    const QList<QAction*> commands = window()->findChildren<QAction*>();
    return std::any_of(commands.begin(), commands.end(), [&pressed](const QAction* command) {
        return command->shortcutContext() != Qt::WidgetShortcut && command->shortcuts().contains(pressed);
    });
}

bool CKestrovaView::event(QEvent* event) {
    NoteUserActivity(event->type());
    if (event->type() == QEvent::ShortcutOverride && IsWindowCommandKey(*static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return false;
    }
    return QsciScintilla::event(event);
}

bool CKestrovaView::viewportEvent(QEvent* event) {
    NoteUserActivity(event->type());
    return QsciScintilla::viewportEvent(event);
}

CKestrovaView::~CKestrovaView() { QAccessible::removeActivationObserver(this); }

CKestrovaView* ViewOf(const CKestrovaDoc* page) {
    return page ? dynamic_cast<CKestrovaView*>(page->GetView()) : nullptr;
}

void CKestrovaView::OnInitialUpdate(bool wrap) { ApplyEditorStyle(*this, wrap); }

void CKestrovaView::ApplyWordWrap(bool wrap) { SendScintilla(SCI_SETWRAPMODE, wrap ? 1L : 0L); }

QByteArray CKestrovaView::EditorText() const {
    const qsizetype length = EditorLength();
    QByteArray text(length + 1, Qt::Uninitialized);
    SendScintilla(SCI_GETTEXT, static_cast<unsigned long>(length + 1), text.data());
    text.truncate(length);
    return text;
}

qsizetype CKestrovaView::EditorLength() const { return SendScintilla(SCI_GETTEXTLENGTH); }

void CKestrovaView::SetEditorText(const QByteArray& text) {
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_CLEARALL);
    AppendUnwrapped(text);
    SendScintilla(SCI_ENDUNDOACTION);
}

// Text inserted into a wrapping view is wrapped whole on the spot (seconds
// for a page of megabytes); wrapping turned on again afterwards wraps what
// shows at once and the rest while the program is idle.
void CKestrovaView::AppendUnwrapped(const QByteArray& text) {
    const long wrapMode = SendScintilla(SCI_GETWRAPMODE);
    SendScintilla(SCI_SETWRAPMODE, static_cast<long>(SC_WRAP_NONE));
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.constData());
    SendScintilla(SCI_SETWRAPMODE, wrapMode);
}

QByteArrayView CKestrovaView::EditorBytes() const {
    const auto* text = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return {text, EditorLength()};
}

// Collecting undo data and sending a notification for the inserted text
// (which QScintilla turns into a QString) would cost most of a page load.
// Scintilla still updates its own view of the text; what the notifications
// would have told is told once afterwards. Scintilla's buffers are sized for
// the whole text before it goes in: a large page then goes in several times
// faster than when the insertion grows them. They keep room for typing: the
// first keystroke would otherwise copy both whole buffers into larger ones, a
// pause of a tenth of a second on a page of twenty megabytes.
void CKestrovaView::LoadEditorText(const QByteArray& text) {
    LoadEditorPieces(text.size(), [&text](const auto& take) { take(text); });
}

void CKestrovaView::LoadEditorPieces(qsizetype sizeHint, const PieceFeed& feed) {
    const long eventMask = SendScintilla(SCI_GETMODEVENTMASK);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    SendScintilla(SCI_CLEARALL);
    const qsizetype typingRoom = 4096 + sizeHint / 64;
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(sizeHint + typingRoom));
    feed([this](const QByteArray& piece) { AppendUnwrapped(piece); });
    // The caret starts at the top, so the buffers' gap goes there now: the
    // first keystroke would otherwise move the whole text to make room, a
    // fifth of a second on a page of a gigabyte.
    SendScintilla(SCI_INSERTTEXT, 0UL, " ");
    SendScintilla(SCI_DELETERANGE, 0UL, 1L);
    SendScintilla(SCI_SETMODEVENTMASK, eventMask);
    SendScintilla(SCI_SETUNDOCOLLECTION, 1L);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    emit textModified();
}

void CKestrovaView::EmptyUndoBuffer() { SendScintilla(SCI_EMPTYUNDOBUFFER); }

bool CKestrovaView::EditorModified() const { return SendScintilla(SCI_GETMODIFY) != 0; }

void CKestrovaView::SetSavePoint() { SendScintilla(SCI_SETSAVEPOINT); }

void CKestrovaView::SetEditorReadOnly(bool readOnly) {
    SendScintilla(SCI_SETREADONLY, readOnly ? 1L : 0L);
}

int CKestrovaView::CurrentPosition() const {
    return static_cast<int>(SendScintilla(SCI_GETCURRENTPOS));
}

void CKestrovaView::GotoPosition(int position) {
    SendScintilla(SCI_GOTOPOS, static_cast<long>(position));
}

void CKestrovaView::AskForModificationEvents(bool accessible) {
    SendScintilla(SCI_SETMODEVENTMASK, accessible ? long(SC_MODEVENTMASKALL) : kEditorEvents);
}

void CKestrovaView::accessibilityActiveChanged(bool active) { AskForModificationEvents(active); }

void CKestrovaView::OnModified(int type) {
    if (type & kBeforeChange) emit textModified();
    if (type & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO)) emit undoneOrRedone();
}

// One edit can try twice (typing over a selection deletes, then inserts): a
// refusal holds for the rest of it, which would otherwise ask again and could
// insert without the deletion.
void CKestrovaView::OnModifyAttemptReadOnly() {
    if (readOnlyKept_) return;
    if (Prompts::current().message(
            this, QStringLiteral("Do you want to allow modification of this read only document?"),
            {}, Prompts::Icon::Question, Prompts::Buttons::YesNo) == Prompts::Yes) {
        SetEditorReadOnly(false);
        return;
    }
    readOnlyKept_ = true;
    QTimer::singleShot(0, this, [this] { readOnlyKept_ = false; });
}

void CKestrovaView::OnMarginClick(int position, int, int margin) {
    if (margin != 2) return;
    const long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<long>(position));
    SendScintilla(SCI_TOGGLEFOLD, line);
}

void CKestrovaView::ShowFindDialog(bool replace) {
    if (!findDialog_) findDialog_ = new CFindReplaceDlg(this);
    findDialog_->Show(replace, selectedText());
}

void CKestrovaView::OnEditFind() { ShowFindDialog(false); }

void CKestrovaView::OnEditReplace() { ShowFindDialog(true); }

void CKestrovaView::OnEditRepeat() {
    if (!findDialog_ || findDialog_->FindWhat().isEmpty())
        OnEditFind();
    else
        findDialog_->FindNext();
}

// Scintilla's key handling passes on only text whose first unit is printable,
// which a surrogate pair (a character beyond U+FFFF typed on the keyboard) is
// not; such text is typed here instead.
void CKestrovaView::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (text.isEmpty() || !text.front().isHighSurrogate() || (event->modifiers() & commandKeys)) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    SendScintilla(SCI_REPLACESEL, 0UL, text.toUtf8().constData());
    event->accept();
}
