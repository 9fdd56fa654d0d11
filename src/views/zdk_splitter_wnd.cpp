/*
 * Keeps a vertical splitter's rows in stored proportions. The weights and their total are applied
 * as sizes on every non-empty resize and when all rows are shown again. A user's drag replaces
 * them with the current sizes and height. While one row is shown alone, weights are neither
 * applied nor captured, and the handle width is set aside to restore later.
 */
#include "views/zdk_splitter_wnd.h"

#include <QResizeEvent>

CZDKSplitterWnd::CZDKSplitterWnd(QWidget* parent) : QSplitter(Qt::Vertical, parent) {
    setChildrenCollapsible(false);
    connect(this, &QSplitter::splitterMoved, this, &CZDKSplitterWnd::captureWeights);
}

void CZDKSplitterWnd::SetWeights(const QVector<int>& weights, int total) {
    weights_ = weights;
    total_ = total;
    applyWeights();
}

void CZDKSplitterWnd::CopyWeights(const CZDKSplitterWnd& other) {
    SetWeights(other.weights_, other.total_);
}

// Only a nonzero handle width is saved, so a second call keeps the original gap.
void CZDKSplitterWnd::ShowOnlyRow(int row) {
    for (int i = 0; i < count(); ++i) widget(i)->setVisible(i == row);
    singleRow_ = row;
    if (handleWidth() > 0) savedGap_ = handleWidth();
    setHandleWidth(0);
}

void CZDKSplitterWnd::ShowAllRows() {
    for (int i = 0; i < count(); ++i) widget(i)->setVisible(true);
    singleRow_ = -1;
    if (savedGap_ > 0) setHandleWidth(savedGap_);
    applyWeights();
}

// Each row gets height * weight / total, so the rows keep their proportions.
void CZDKSplitterWnd::applyWeights() {
    if (singleRow_ != -1 || total_ <= 0 || height() <= 0) return;
    QList<int> sizes;
    for (int i = 0; i < count(); ++i)
        sizes << int(qint64(height()) * weights_.value(i) / total_);
    // The flag keeps captureWeights from taking these sizes as a user's drag.
    applying_ = true;
    setSizes(sizes);
    applying_ = false;
}

// The user moved the bar: the rows' sizes become the weights.
void CZDKSplitterWnd::captureWeights() {
    if (applying_ || singleRow_ != -1) return;
    const QList<int> current = sizes();
    weights_ = QVector<int>(current.begin(), current.end());
    // The height becomes the total, so the captured sizes scale back to the same proportions at
    // any later height.
    total_ = height();
}

void CZDKSplitterWnd::resizeEvent(QResizeEvent* event) {
    QSplitter::resizeEvent(event);
    if (event->size().width() > 0 && event->size().height() > 0) applyWeights();
}
