/*
 * Runs a find-and-replace dialog over one QScintilla editor, which is also its parent. Show
 * switches between the find layout, with a direction choice, and the replace layout, which adds
 * the replace field and buttons and always searches forward. Find Next and Replace go through
 * FindFrom, which calls QScintilla's findFirst from the caret or selection, while Replace All
 * walks Scintilla's target over the whole text as one undo step. A search with no match reports it
 * in a message.
 */
#include "views/find_replace_dialog.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

#include "platform/prompts.h"

CFindReplaceDlg::CFindReplaceDlg(QsciScintilla* editor) : QDialog(editor), editor_(editor) {
    findWhat_ = new QLineEdit(this);
    replaceWith_ = new QLineEdit(this);
    wholeWord_ = new QCheckBox(QStringLiteral("Match &whole word only"), this);
    matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Fi&nd what:"), findWhat_);
    form->addRow(QStringLiteral("Re&place with:"), replaceWith_);
    findWhat_->setAccessibleName(QStringLiteral("Find what"));
    replaceWith_->setAccessibleName(QStringLiteral("Replace with"));
    // The label is kept so Show can hide it together with its field.
    replaceRow_ = form->labelForField(replaceWith_);

    auto* directionBox = new QGroupBox(QStringLiteral("Direction"), this);
    up_ = new QRadioButton(QStringLiteral("&Up"), directionBox);
    auto* down = new QRadioButton(QStringLiteral("&Down"), directionBox);
    down->setChecked(true);
    auto* directionLayout = new QHBoxLayout(directionBox);
    directionLayout->addWidget(up_);
    directionLayout->addWidget(down);
    direction_ = directionBox;

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* findNext = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::ActionRole);
    replace_ = buttons->addButton(QStringLiteral("&Replace"), QDialogButtonBox::ActionRole);
    replaceAll_ = buttons->addButton(QStringLiteral("Replace &All"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    findNext->setDefault(true);
    connect(findNext, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(replace_, &QPushButton::clicked, this, &CFindReplaceDlg::ReplaceCurrent);
    connect(replaceAll_, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    // Cancel only hides the dialog, so its fields and options are still there at the next Show.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);

    auto* options = new QVBoxLayout;
    options->addLayout(form);
    options->addWidget(wholeWord_);
    options->addWidget(matchCase_);
    options->addWidget(directionBox);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(buttons);
}

void CFindReplaceDlg::Show(bool replace, const QString& selection) {
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    // The null check covers a label the form did not create.
    for (QWidget* w : {static_cast<QWidget*>(replaceWith_), replaceRow_,
                       static_cast<QWidget*>(replace_), static_cast<QWidget*>(replaceAll_)})
        if (w) w->setVisible(replace);
    direction_->setVisible(!replace);
    // Only a one-line selection replaces the search text; otherwise the previous text stays.
    if (!selection.isEmpty() && !selection.contains('\n')) findWhat_->setText(selection);
    findWhat_->selectAll();
    findWhat_->setFocus();
    show();
    raise();
    activateWindow();
}

QString CFindReplaceDlg::FindWhat() const { return findWhat_->text(); }

bool CFindReplaceDlg::FindFrom(bool fromSelectionStart) {
    // In replace mode the direction box is hidden, so the search is forward even if Up was left
    // checked.
    const bool forward = !up_->isChecked() || replace_->isVisible();
    int line = -1;
    int index = -1;
    // Starting at the selection's start lets an already selected match be found again; with no
    // selection the line stays -1 and the caret is used.
    if (fromSelectionStart) {
        int endLine = 0;
        int endIndex = 0;
        editor_->getSelection(&line, &index, &endLine, &endIndex);
        if (line < 0) editor_->getCursorPosition(&line, &index);
    } else if (!forward && editor_->hasSelectedText()) {
        int endLine = 0;
        int endIndex = 0;
        editor_->getSelection(&line, &index, &endLine, &endIndex);
    }
    // No regular expression and no wrap-around: a search stops at the end (or start) of the text,
    // and a match found is selected and shown.
    return editor_->findFirst(findWhat_->text(), false, matchCase_->isChecked(),
                              wholeWord_->isChecked(), false, forward, line, index, true);
}

void CFindReplaceDlg::ReportNotFound() {
    Prompts::current().message(this, QStringLiteral("Cannot find the string '%1'.").arg(findWhat_->text()),
                               {}, Prompts::Icon::Information);
}

bool CFindReplaceDlg::FindNext() {
    // An empty search text does nothing and shows no message.
    if (findWhat_->text().isEmpty()) return false;
    if (FindFrom(false)) return true;
    ReportNotFound();
    return false;
}

namespace {

struct SelectionRange {
    // -1 throughout means nothing is selected; equality compares all four ends.
    int line = -1, index = -1, endLine = -1, endIndex = -1;
    bool operator==(const SelectionRange&) const = default;
};

SelectionRange selectionOf(QsciScintilla* editor) {
    SelectionRange range;
    if (editor->hasSelectedText())
        editor->getSelection(&range.line, &range.index, &range.endLine, &range.endIndex);
    return range;
}

}  // namespace

// Replaces the selection only when it is itself the match; otherwise the next
// match is selected and shown, and the next press replaces it.
void CFindReplaceDlg::ReplaceCurrent() {
    if (findWhat_->text().isEmpty()) return;
    const SelectionRange selected = selectionOf(editor_);
    if (!FindFrom(true)) {
        ReportNotFound();
        return;
    }
    if (selected.line < 0 || selectionOf(editor_) != selected) return;
    editor_->replace(replaceWith_->text());
    // Moves on to and selects the next match, so repeated presses step through the text.
    FindNext();
}

// From the start of the text to its end, each match replaced once, as one
// undoable step; the last replacement is left selected. The matches are found
// and replaced through Scintilla's target, not the selection: selecting each
// one took the X selection every time, seconds for a page with thousands.
int CFindReplaceDlg::ReplaceAll() {
    const QByteArray what = findWhat_->text().toUtf8();
    if (what.isEmpty()) return 0;
    const QByteArray with = replaceWith_->text().toUtf8();
    const auto send = [this](unsigned message, unsigned long wParam = 0, long lParam = 0) {
        return editor_->SendScintilla(message, wParam, lParam);
    };
    // These flags govern SEARCHINTARGET below; it always searches plain text, never a regular
    // expression.
    send(QsciScintillaBase::SCI_SETSEARCHFLAGS,
         (matchCase_->isChecked() ? QsciScintillaBase::SCFIND_MATCHCASE : 0) |
             (wholeWord_->isChecked() ? QsciScintillaBase::SCFIND_WHOLEWORD : 0));
    int count = 0;
    bool anyFound = false;
    long from = 0;
    std::pair<long, long> last;
    editor_->beginUndoAction();
    for (;;) {
        // The end is read again each time because every replacement changes the text's length.
        send(QsciScintillaBase::SCI_SETTARGETRANGE, from, send(QsciScintillaBase::SCI_GETLENGTH));
        const long found = editor_->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET,
                                                  static_cast<unsigned long>(what.size()), what.constData());
        if (found < 0) break;
        anyFound = true;
        const long replaced = editor_->SendScintilla(
            QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(with.size()), with.constData());
        // A read-only page the user keeps read-only took nothing: no other match is tried.
        if (send(QsciScintillaBase::SCI_GETREADONLY)) break;
        // The next search starts after the inserted text, so a replacement containing the search
        // text is not matched again; e.g. "a" to "aa" at 5 gives the range 5 to 7 and the search
        // resumes at 7.
        last = {found, found + replaced};
        from = last.second;
        ++count;
    }
    editor_->endUndoAction();
    // The last replacement is selected by its byte positions, with nothing selected when no
    // replacement was made.
    if (count > 0) {
        send(QsciScintillaBase::SCI_SETSELECTIONSTART, last.first);
        send(QsciScintillaBase::SCI_SETSELECTIONEND, last.second);
    }
    // The message appears only when nothing matched at all; a match that a read-only page refused
    // gives 0 without it.
    if (!anyFound) ReportNotFound();
    return count;
}
