/*
 * Builds the Preferences dialog: a category list, a caption bar and a stack of pages, one page per
 * category, in the order General, Editor, New document, Browser. Choosing a row shows the page at
 * the same index and copies the row's text into the caption. OK saves the category shown and
 * stores the first three pages into the settings. The browser page's list is not stored here;
 * callers read it through browsers().
 */
#include "dialogs/preferences_dlg.h"

#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QStackedWidget>

#include "dialogs/embedded_dlg.h"
#include "dialogs/preference_pages.h"
#include "dialogs/prop_browser_dlg.h"

namespace {

// The category the dialog opens on: `requested` when it is a category, else
// `editingItem`, else the first.
int PreferencesStartPosition(int requested, int editingItem) {
    // For example, a requested -1 with a stored 2 opens on 2; when both fall outside 0 to
    // CategoryCount - 1, the dialog opens on General.
    const auto isCategory = [](int position) {
        return position >= 0 && position < CZDKPreferencesDlg::CategoryCount;
    };
    if (isCategory(requested)) return requested;
    return isCategory(editingItem) ? editingItem : CZDKPreferencesDlg::General;
}

}  // namespace

CZDKCaptionBar::CZDKCaptionBar(QWidget* parent) : QLabel(parent) {
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    // Leaves 10 pixels of room around the bold text height.
    setMinimumHeight(fontMetrics().height() + 10);
}

void CZDKCaptionBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Shrunk by one pixel so the right and bottom edge lines fall inside the widget.
    const QRect bar = rect().adjusted(0, 0, -1, -1);
    // The gradient runs from the darker blue at the left to the lighter blue at the right.
    QLinearGradient blue(bar.topLeft(), bar.topRight());
    blue.setColorAt(0, QColor(66, 120, 203));
    blue.setColorAt(1, QColor(163, 197, 234));
    painter.fillRect(bar, blue);
    // A sunken edge: dark on the top and left, light on the bottom and right.
    painter.setPen(QColor(150, 150, 150));
    painter.drawLine(bar.topLeft(), bar.topRight());
    painter.drawLine(bar.topLeft(), bar.bottomLeft());
    painter.setPen(QColor(220, 220, 220));
    painter.drawLine(bar.bottomLeft(), bar.bottomRight());
    painter.drawLine(bar.topRight(), bar.bottomRight());
    painter.setPen(Qt::white);
    // The text is inset 8 pixels on the left and 4 on the right, and centred vertically.
    painter.drawText(bar.adjusted(8, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

CZDKPreferencesDlg::CZDKPreferencesDlg(CZDKSettings& settings, BrowserList browsers,
                                       QStringList charsets, QStringList descriptions,
                                       int startPosition, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      categories_(new QListWidget),
      caption_(new CZDKCaptionBar),
      pages_(new QStackedWidget),
      general_(new CDlgPropGeneral(settings)),
      editor_(new CDlgPropEditor(settings)),
      newDocument_(new CDlgPropNewDoc(settings, std::move(charsets), std::move(descriptions))),
      browser_(new CDlgPropBrowser(std::move(browsers))) {
    setWindowTitle(QStringLiteral("Preferences"));
    LayOutCategoryDialog(this, categories_, caption_, pages_);

    // This order fixes the row numbers that editingItem and startPosition refer to.
    for (CZDKEmbeddedDlg* page : {static_cast<CZDKEmbeddedDlg*>(general_), static_cast<CZDKEmbeddedDlg*>(editor_),
                                  static_cast<CZDKEmbeddedDlg*>(newDocument_),
                                  static_cast<CZDKEmbeddedDlg*>(browser_)})
        addPage(page);
    // Fixed to the widest caption, plus the frame on both sides and 16 pixels of room.
    categories_->setFixedWidth(categories_->sizeHintForColumn(0) + 2 * categories_->frameWidth() + 16);
    connect(categories_, &QListWidget::currentRowChanged, this, &CZDKPreferencesDlg::showPage);
    // Connected before the row is set, so the first page and its caption are shown through
    // showPage.
    categories_->setCurrentRow(PreferencesStartPosition(startPosition, settings.editingItem.value()));
    resize(640, 420);
}

void CZDKPreferencesDlg::addPage(CZDKEmbeddedDlg* page) {
    categories_->addItem(page->caption());
    pages_->addWidget(page);
}

void CZDKPreferencesDlg::showPage(int position) {
    // -1, sent when the list has no current row, is ignored.
    if (position < 0 || position >= pages_->count()) return;
    pages_->setCurrentIndex(position);
    caption_->setText(categories_->item(position)->text());
}

int CZDKPreferencesDlg::currentPosition() const { return pages_->currentIndex(); }
QWidget* CZDKPreferencesDlg::currentPage() const { return pages_->currentWidget(); }
const BrowserList& CZDKPreferencesDlg::browsers() const { return browser_->browsers(); }

void CZDKPreferencesDlg::accept() {
    // The category shown is saved, so the next opening starts there when no valid category is
    // requested.
    settings_.editingItem.setValue(currentPosition());
    general_->Store(settings_);
    editor_->Store(settings_);
    newDocument_->Store(settings_);
    QDialog::accept();
}
