#pragma once

#include <QSplitter>
#include <QVector>

// The page window's two rows (code editor above, preview below). The rows keep
// their proportions through resizes; a user's drag sets new proportions; the
// lower row can be hidden and shown again with the proportions it had.
class CZDKSplitterWnd : public QSplitter {
    Q_OBJECT
public:
    explicit CZDKSplitterWnd(QWidget* parent = nullptr);

    void SetWeights(const QVector<int>& weights, int total);
    void CopyWeights(const CZDKSplitterWnd& other);
    void ShowOnlyRow(int row);
    void ShowAllRows();

    const QVector<int>& weights() const { return weights_; }
    int weightTotal() const { return total_; }
    // The only row shown, or -1 when every row is shown.
    int singleRow() const { return singleRow_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWeights();
    void captureWeights();

    QVector<int> weights_{1, 1};
    int total_ = 2;
    int singleRow_ = -1;
    int savedGap_ = 0;
    bool applying_ = false;
};
