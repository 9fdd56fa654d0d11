#include "views/preview_container.h"

#include <QLocale>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/keyboard_navigation.h"
#include "views/design_engine_binding.h"
#include "views/fake_toolbar_view.h"

namespace {

// The largest page the design view shows. Pages people lay out by hand are a
// hundred kilobytes or so; far above that are generated pages (data dumps,
// logs, whole manuals) that nobody designs visually, and the browser engine
// lays them out at a cost that grows with them on every refresh: measured, a
// 1 MB page took it 9 s and 350 MB, a 7 MB page 55 s and 1.2 GB. Those pages
// are edited in the code editor alone.
constexpr qsizetype kLargestDesignPage = 1024 * 1024;

QString tooLargeNotice(qsizetype size) {
    const QLocale locale;
    return QStringLiteral("This page is too large for the design view (%1; the limit is %2).\n"
                          "Edit it in the code editor above.")
        .arg(locale.formattedDataSize(size), locale.formattedDataSize(kLargestDesignPage));
}

}  // namespace

CZDPreviewContainer::CZDPreviewContainer(DesignEngineBinding& engine, QWidget* parent)
    : QWidget(parent), engine_(engine) {
    setObjectName(QStringLiteral("PreviewContainer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void CZDPreviewContainer::CreatePages(int editMode) {
    if (tabs_) return;
    designPage_ = new QWidget;
    designPage_->setObjectName(QStringLiteral("DesignView"));
    designPage_->setAccessibleName(QStringLiteral("Menu Preview"));
    // In the design view's place while its tab is chosen.
    KeyboardNavigation::MarkFocusStop(*designPage_, 2);
    designPage_->setBackgroundRole(QPalette::Base);
    designPage_->setAutoFillBackground(true);
    pageView_ = new CFakeToolbarView(editMode);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SubViewTab"));
    tabs_->setAccessibleName(QStringLiteral("Preview"));
    tabs_->setTabPosition(QTabWidget::South);
    tabs_->setDocumentMode(true);
    tabs_->addTab(pageView_, QStringLiteral("Page View"));
    tabs_->addTab(designPage_, QStringLiteral("Menu Preview"));
    tabs_->setCurrentIndex(PageViewTab);
    layout()->addWidget(tabs_);
    connect(tabs_, &QTabWidget::currentChanged, this, &CZDPreviewContainer::OnTabChanged);
}

QWidget* CZDPreviewContainer::GetBrowserAreaWindow() const {
    return pageView_ ? pageView_->browserArea() : nullptr;
}

void CZDPreviewContainer::ShowPreviewText(const QByteArray& text, bool reload) {
    lastText_ = text;
    if (tabs_ && tabs_->currentIndex() == PageViewTab) ShowInEngine(reload);
}

void CZDPreviewContainer::OnTabChanged(int index) {
    if (index == PageViewTab) ShowInEngine(false);
}

// Loading a page is the engine's dearest work: an open followed by the page's
// activation, or a tab switch back, must not load the same text twice.
void CZDPreviewContainer::ShowInEngine(bool reload) {
    CZDPreviewHTML* area = pageView_->browserArea();
    if (!engine_.failure().isEmpty()) {
        area->ShowNotice(engine_.failure());
        return;
    }
    if (lastText_.size() > kLargestDesignPage) {
        area->ShowNotice(tooLargeNotice(lastText_.size()));
        return;
    }
    area->HideNotice();
    if (!reload && engine_.Shows(area, lastText_)) return;
    engine_.SetOutWindow(area);
    area->show();
    engine_.Navigate(lastText_);
}
