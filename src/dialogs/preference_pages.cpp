/*
 * Builds three preference pages that read their settings when constructed and write them back only
 * when Store is called. Each page lays its controls out in one labelled column through FieldColumn
 * and names each field after its label through nameField. Check boxes are stored as 0 or 1, and
 * most drop-downs store their selected row. The encoding drop-down instead stores a charset name,
 * found through the parallel lists of charset names and display names.
 */
#include "dialogs/preference_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The drop-downs the dialog keeps sorted list their texts in this order.
QStringList sortedTexts(QStringList texts) {
    // Case is ignored, so "apple" sorts before "Banana".
    std::sort(texts.begin(), texts.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return texts;
}

// The texts are added in the order given; no sorting happens here.
QComboBox* dropDown(const QStringList& texts) {
    auto* box = new QComboBox;
    box->addItems(texts);
    return box;
}

// A page whose fields stand in one column under each other, labelled on the left.
class FieldColumn {
public:
    // The stretch under the form keeps the fields at the top when the page is taller than they
    // are.
    explicit FieldColumn(QWidget* page) : form_(new QFormLayout) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addLayout(form_);
        layout->addStretch();
    }
    // A field without a label takes the whole row.
    void add(QWidget* field) { form_->addRow(field); }
    // Returns the label so the page can name the field after it.
    QLabel* add(const QString& label, QWidget* field) {
        auto* text = new QLabel(label);
        form_->addRow(text, field);
        return text;
    }

private:
    QFormLayout* form_;
};

}  // namespace

CDlgPropGeneral::CDlgPropGeneral(const CZDKSettings& settings, QWidget* parent)
    : CZDKEmbeddedDlg(QStringLiteral("General"), parent),
      reopen_(new QCheckBox(QStringLiteral("Reopen documents on startup"))),
      lineBreak_(dropDown(sortedTexts(
          {QStringLiteral("CL RF (Windows)"), QStringLiteral("CR (Macintosh)"), QStringLiteral("LF (UNIX)")}))) {
    FieldColumn column(this);
    column.add(reopen_);
    nameField(column.add(QStringLiteral("Line break type:"), lineBreak_), lineBreak_);
    reopen_->setChecked(settings.showLastOpenDocuments.value() != 0);
    lineBreak_->setCurrentIndex(settings.returnCaretType.value());
}

void CDlgPropGeneral::Store(CZDKSettings& settings) const {
    settings.showLastOpenDocuments.setValue(reopen_->isChecked() ? 1 : 0);
    settings.returnCaretType.setValue(lineBreak_->currentIndex());
}

CDlgPropEditor::CDlgPropEditor(const CZDKSettings& settings, QWidget* parent)
    : CZDKEmbeddedDlg(QStringLiteral("Editor"), parent),
      wrap_(new QCheckBox(QStringLiteral("Automatic line wrapping"))),
      reloadChanged_(new QCheckBox(QStringLiteral("Reload pages changed by other programs when "
                                                  "they have no unsaved changes"))),
      largePageSize_(new QSpinBox) {
    FieldColumn column(this);
    column.add(wrap_);
    column.add(reloadChanged_);
    nameField(column.add(QStringLiteral("Ask before opening pages larger than:"), largePageSize_),
              largePageSize_);
    wrap_->setChecked(settings.automaticWrapping.value() != 0);
    // Only the value 1 ticks this box, whereas the wrapping box is ticked by any non-zero value.
    reloadChanged_->setChecked(settings.reloadChangedPages.value() == 1);
    largePageSize_->setRange(1, 1024 * 1024);
    largePageSize_->setSuffix(QStringLiteral(" MB"));
    // Shown in whole megabytes, rounded down: 5,767,168 bytes shows as 5 MB.
    largePageSize_->setValue(int(settings.LargePageBytes() / (1024 * 1024)));
}

void CDlgPropEditor::Store(CZDKSettings& settings) const {
    settings.automaticWrapping.setValue(wrap_->isChecked() ? 1 : 0);
    settings.reloadChangedPages.setValue(reloadChanged_->isChecked() ? 1 : 0);
    // The number stored is the count of megabytes shown, not bytes.
    settings.largePageSize.setValue(largePageSize_->value());
}

CDlgPropNewDoc::CDlgPropNewDoc(const CZDKSettings& settings, QStringList charsets,
                               QStringList descriptions, QWidget* parent)
    : CZDKEmbeddedDlg(QStringLiteral("New document"), parent),
      charsets_(std::move(charsets)),
      descriptions_(std::move(descriptions)),
      documentType_(dropDown({QStringLiteral("None"), QStringLiteral("HTML 4.01 Transitional"),
                              QStringLiteral("XHTML 1.0 Transitional")})),
      extension_(new QLineEdit),
      encoding_(dropDown(sortedTexts(descriptions_))),
      detect_(dropDown({QStringLiteral("Default"), QStringLiteral("Auto")})) {
    FieldColumn column(this);
    nameField(column.add(QStringLiteral("Document type:"), documentType_), documentType_);
    nameField(column.add(QStringLiteral("Default extension:"), extension_), extension_);
    nameField(column.add(QStringLiteral("Default encoding:"), encoding_), encoding_);
    nameField(column.add(QStringLiteral("Encoding for pages missing charset spec:"), detect_), detect_);
    extension_->setMaxLength(kExtensionLimit);

    documentType_->setCurrentIndex(settings.defaultDocumentType.value());
    extension_->setText(settings.defaultDocumentExtension.value());
    // The drop-down shows display names sorted by text, so its rows do not line up with charsets_,
    // and the stored charset is matched to its line through its display name.
    encoding_->setCurrentIndex(encodingLineOf(settings.encodeType.value()));
    detect_->setCurrentIndex(settings.detectType.value());
}

int CDlgPropNewDoc::encodingLineOf(QString charset) const {
    if (charset.isEmpty()) charset = QStringLiteral("iso-8859-1");
    const qsizetype listed = charsets_.indexOf(charset);
    // A charset missing from charsets_, or one whose index has no display name, picks the first
    // line.
    if (listed < 0 || listed >= descriptions_.size()) return 0;
    // Sorted without regard to case, the exact name comes before longer names
    // it begins, so the prefix search finds the line itself.
    return std::max(0, encoding_->findText(descriptions_[listed], Qt::MatchStartsWith));
}

QString CDlgPropNewDoc::selectedCharset() const {
    // The selected text is looked up in the unsorted descriptions_ to reach the parallel charset;
    // text with no match stores an empty name.
    const qsizetype described = descriptions_.indexOf(encoding_->currentText());
    return described >= 0 && described < charsets_.size() ? charsets_[described] : QString();
}

void CDlgPropNewDoc::Store(CZDKSettings& settings) const {
    settings.defaultDocumentType.setValue(documentType_->currentIndex());
    settings.detectType.setValue(detect_->currentIndex());
    settings.encodeType.setValue(selectedCharset());
    settings.defaultDocumentExtension.setValue(extension_->text());
}
