#include "views/preview_container.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "views/design_engine_binding.h"
#include "views/fake_toolbar_view.h"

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

void CZDPreviewContainer::ShowPreviewText(const QByteArray& text) {
    lastText_ = text;
    if (tabs_ && tabs_->currentIndex() == PageViewTab) ShowInEngine();
}

void CZDPreviewContainer::OnTabChanged(int index) {
    if (index == PageViewTab) ShowInEngine();
}

void CZDPreviewContainer::ShowInEngine() {
    QWidget* area = GetBrowserAreaWindow();
    engine_.SetOutWindow(area);
    area->show();
    engine_.Navigate(lastText_);
}
