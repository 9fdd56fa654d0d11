// The Menu Settings pane: the menu's name and look, and the button that
// writes the menu into the page.
#pragma once

#include <QWidget>

#include "menu_model.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class SettingsPane : public QWidget {
    Q_OBJECT
public:
    SettingsPane(Menu& menu, QWidget* parent);
    // Shows the menu's settings again after it was replaced as a whole.
    void reload();
    // "Insert" for a menu not yet in the page, "Update" for one that is.
    void setInPage(bool inPage);

signals:
    void changed();
    void writeRequested();

private:
    void store();
    QLineEdit* colourField(const QString& label);

    Menu& menu_;
    QLineEdit* name_;
    QComboBox* orientation_;
    QLineEdit* normal_;
    QLineEdit* hover_;
    QLineEdit* current_;
    QLineEdit* font_;
    QSpinBox* spacing_;
    QComboBox* opening_;
    QSpinBox* breakpoint_;
    QPushButton* write_;
    bool filling_ = false;
};
