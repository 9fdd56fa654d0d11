/*
 * Prints and previews a page's editor text through a QsciPrinter subclass that draws a header and
 * a footer band on each page and keeps the text between them. Margins are kept in the "PageSetup"
 * section of the registry hive as DWORDs in locale-dependent units and converted to millimetres on
 * the way in and out. Page setup edits a plain QPrinter that starts from the stored margins, and
 * writes them back only when the dialog is accepted.
 */
#include "views/page_printing.h"

#include <Qsci/qsciprinter.h>

#include <QDateTime>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>

#include "core/settings_store.h"
#include "platform/registry_hive.h"
#include "views/kestrova_view.h"

namespace {

const QString kPageSetupSection = QStringLiteral("PageSetup");
const char* const kMarginNames[] = {"LeftMargin", "TopMargin", "RightMargin", "BottomMargin"};

// Stored units per millimetre: hundredths of a millimetre in metric locales,
// thousandths of an inch elsewhere.
double unitsPerMillimetre() {
    // Example: 20 mm is stored as 2000 in a metric locale, and elsewhere as 787 (20 × 1000 / 25.4,
    // rounded).
    return QLocale().measurementSystem() == QLocale::MetricSystem ? 100.0 : 1000.0 / 25.4;
}

class CodePrinter : public QsciPrinter {
public:
    explicit CodePrinter(QString title) : title_(std::move(title)) {
        setPageMargins(PagePrinting::StoredMargins(), QPageLayout::Millimeter);
    }

    // The area is shrunk whether or not the page is drawn, so a pass that only measures and a pass
    // that draws fit the same text onto each page.
    void formatPage(QPainter& painter, bool drawing, QRect& area, int pageNumber) override {
        const QFontMetrics metrics(painter.font());
        // The band is one and a half line heights. With a line height of 14 it is 21, and the
        // header rule is drawn 19 below the area's top.
        const int band = metrics.height() + metrics.height() / 2;
        const QString header =
            QStringLiteral("%1 - Printed on %2")
                .arg(title_, QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
        const QString footer = QStringLiteral("Page %1").arg(pageNumber);
        if (drawing) {
            const QRect top(area.left(), area.top(), area.width(), metrics.height());
            const QRect bottom(area.left(), area.bottom() - metrics.height(), area.width(),
                               metrics.height());
            painter.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, header);
            painter.drawLine(area.left(), area.top() + band - 2, area.right(), area.top() + band - 2);
            painter.drawLine(area.left(), area.bottom() - band + 2, area.right(),
                             area.bottom() - band + 2);
            painter.drawText(bottom, Qt::AlignHCenter | Qt::AlignVCenter, footer);
        }
        // Leaves the text only the space between the two bands.
        area.adjust(0, band, 0, -band);
    }

private:
    QString title_;
};

}  // namespace

namespace PagePrinting {

QMarginsF StoredMargins() {
    RegistryHive& hive = RegistryHive::instance();
    // 20 mm is used for any margin that has no stored value.
    double values[4] = {20, 20, 20, 20};
    for (int i = 0; i < 4; ++i) {
        if (const auto stored = hive.readDword(sectionPath(kPageSetupSection), kMarginNames[i]))
            values[i] = static_cast<int32_t>(*stored) / unitsPerMillimetre();
    }
    return {values[0], values[1], values[2], values[3]};
}

void StoreMargins(const QMarginsF& millimetres) {
    const double values[4] = {millimetres.left(), millimetres.top(), millimetres.right(),
                              millimetres.bottom()};
    RegistryHive& hive = RegistryHive::instance();
    for (int i = 0; i < 4; ++i)
        hive.writeDword(sectionPath(kPageSetupSection), kMarginNames[i],
                        static_cast<uint32_t>(qRound(values[i] * unitsPerMillimetre())));
}

void Print(CKestrovaView& view, const QString& title, QWidget* parent) {
    CodePrinter printer(title);
    QPrintDialog dialog(&printer, parent);
    // The printer's range is left as it is, so the page prints only once the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted) printer.printRange(&view);
}

void PrintPreview(CKestrovaView& view, const QString& title, QWidget* parent) {
    CodePrinter printer(title);
    QPrintPreviewDialog preview(&printer, parent);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&printer, &view](QPrinter*) { printer.printRange(&view); });
    preview.exec();
}

void PageSetup(QWidget* parent) {
    QPrinter printer;
    // The dialog opens on the stored margins, and its other page settings stay in this printer.
    printer.setPageMargins(StoredMargins(), QPageLayout::Millimeter);
    QPageSetupDialog dialog(&printer, parent);
    if (dialog.exec() == QDialog::Accepted)
        StoreMargins(printer.pageLayout().margins(QPageLayout::Millimeter));
}

}  // namespace PagePrinting
