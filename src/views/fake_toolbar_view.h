#pragma once

#include <QFrame>
#include <QWidget>

class QLabel;
class QToolButton;

// The area the design engine draws a page into. Until the engine draws, it
// shows the window colour.
class CZDPreviewHTML : public QFrame {
    Q_OBJECT
public:
    explicit CZDPreviewHTML(QWidget* parent = nullptr);

    // A text shown over the whole area, above whatever the engine drew.
    void ShowNotice(const QString& text);
    void HideNotice();
    // The notice while it is shown, else empty.
    QString Notice() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* notice_ = nullptr;
};

// The "Page View" page: the tool strip at the top (refresh and the edit-mode
// toggle) above the browser area.
class CFakeToolbarView : public QWidget {
    Q_OBJECT
public:
    // The edit-mode toggle starts checked when `editMode` is non-zero.
    explicit CFakeToolbarView(int editMode, QWidget* parent = nullptr);

    CZDPreviewHTML* browserArea() const { return browserArea_; }
    QToolButton* refreshButton() const { return refreshButton_; }
    QToolButton* editModeButton() const { return editModeButton_; }
    bool editModeChecked() const;

signals:
    void refreshRequested();
    void editModeToggled(bool on);

private:
    QWidget* createToolStrip(int editMode);

    QToolButton* refreshButton_ = nullptr;
    QToolButton* editModeButton_ = nullptr;
    CZDPreviewHTML* browserArea_ = nullptr;
};
