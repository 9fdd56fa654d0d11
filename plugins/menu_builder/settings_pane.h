// The Menu Settings pane: the menu's name and look, and the button that
// writes the menu into the page.
#pragma once

#include <QWidget>

#include "menu_model.h"

class QComboBox;
class QLabel;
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
    // Says where the last Insert put the menu when it was not at the caret, and
    // why; empty to say nothing.
    void setNote(const QString& note);

signals:
    void changed();
    void writeRequested();

private:
    struct ColourRow {
        QLineEdit* field;
        QLabel* contrast;  // the live contrast figure of text and focus ring
        QString* colour;   // where the setting is kept
    };

    void store();
    void showContrast();
    QWidget* colourRow(ColourRow& row, const QString& label);
    void chooseColour(ColourRow& row);

    Menu& menu_;
    QLineEdit* name_;
    QComboBox* orientation_;
    ColourRow colours_[3];
    QLineEdit* font_;
    QSpinBox* spacing_;
    QComboBox* opening_;
    QSpinBox* breakpoint_;
    QLabel* colourWarning_;
    QLabel* note_;
    QPushButton* write_;
    bool filling_ = false;
};
