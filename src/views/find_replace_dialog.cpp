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
    for (QWidget* w : {static_cast<QWidget*>(replaceWith_), replaceRow_,
                       static_cast<QWidget*>(replace_), static_cast<QWidget*>(replaceAll_)})
        if (w) w->setVisible(replace);
    direction_->setVisible(!replace);
    if (!selection.isEmpty() && !selection.contains('\n')) findWhat_->setText(selection);
    findWhat_->selectAll();
    findWhat_->setFocus();
    show();
    raise();
    activateWindow();
}

QString CFindReplaceDlg::FindWhat() const { return findWhat_->text(); }

bool CFindReplaceDlg::FindFrom(bool fromSelectionStart) {
    const bool forward = !up_->isChecked() || replace_->isVisible();
    int line = -1;
    int index = -1;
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
    return editor_->findFirst(findWhat_->text(), false, matchCase_->isChecked(),
                              wholeWord_->isChecked(), false, forward, line, index, true);
}

void CFindReplaceDlg::ReportNotFound() {
    Prompts::current().message(this, QStringLiteral("Cannot find the string '%1'.").arg(findWhat_->text()),
                               {}, Prompts::Icon::Information);
}

bool CFindReplaceDlg::FindNext() {
    if (findWhat_->text().isEmpty()) return false;
    if (FindFrom(false)) return true;
    ReportNotFound();
    return false;
}

namespace {

struct SelectionRange {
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
    FindNext();
}

int CFindReplaceDlg::ReplaceAll() {
    if (findWhat_->text().isEmpty()) return 0;
    int count = 0;
    editor_->beginUndoAction();
    editor_->setCursorPosition(0, 0);
    while (editor_->findFirst(findWhat_->text(), false, matchCase_->isChecked(),
                              wholeWord_->isChecked(), false, true, -1, -1, false)) {
        editor_->replace(replaceWith_->text());
        ++count;
    }
    editor_->endUndoAction();
    if (count == 0) ReportNotFound();
    return count;
}
