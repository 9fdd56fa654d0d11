/*
 * Builds the Menu Settings form over a menu held by reference. Each user edit runs `store`, which
 * copies every widget back into the menu, refreshes the contrast figures and emits `changed`.
 * `reload` works the other way after the menu was replaced, with `filling_` set so the widgets'
 * own change signals do not run `store`. The three colour rows each point at one settings string,
 * so `store`, `reload` and `showContrast` loop over them alike. The Insert/Update button only
 * emits `writeRequested`; the session does the writing and then sets the button's text and the
 * note.
 */
#include "settings_pane.h"

#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "menu_markup.h"

namespace {

// `QSpinBox` clamps to its range, so a stored value above `maximum` is shown as `maximum` and
// written back as that by the next store.
QSpinBox* pixels(int maximum, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(0, maximum);
    box->setSuffix(QStringLiteral(" px"));
    return box;
}

}  // namespace

SettingsPane::SettingsPane(Menu& menu, QWidget* parent) : QWidget(parent), menu_(menu) {
    MenuSettings& settings = menu_.settings;
    // These point into the menu object itself. Assigning a whole new menu to it keeps the
    // addresses, so they stay valid as long as that object lives.
    colours_[0].colour = &settings.normalColour;
    colours_[1].colour = &settings.hoverColour;
    colours_[2].colour = &settings.currentColour;
    name_ = new QLineEdit(this);
    orientation_ = new QComboBox(this);
    orientation_->addItems({QStringLiteral("Horizontal"), QStringLiteral("Vertical")});
    font_ = new QLineEdit(this);
    spacing_ = pixels(64, this);
    opening_ = new QComboBox(this);
    opening_->addItems({QStringLiteral("On hover"), QStringLiteral("On click")});
    breakpoint_ = pixels(4000, this);
    colourWarning_ = new QLabel(this);
    note_ = new QLabel(this);
    // Both labels stay hidden until they get text; their text can be selected and copied.
    for (QLabel* label : {colourWarning_, note_}) {
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
        label->hide();
    }
    colourWarning_->setAccessibleName(QStringLiteral("Colour warning"));
    note_->setAccessibleName(QStringLiteral("Where the menu went"));
    write_ = new QPushButton(QStringLiteral("Insert"), this);

    auto* form = new QFormLayout(this);
    // The labels carry `&` mnemonics; the accessible names strip them, so "Fold &below" becomes
    // "Fold below".
    const struct {
        const char* label;
        QWidget* field;
    } rows[] = {{"Menu &name", name_},
                {"&Orientation", orientation_},
                {"&Normal colour", colourRow(colours_[0], QStringLiteral("Normal colour"))},
                {"&Hover colour", colourRow(colours_[1], QStringLiteral("Hover colour"))},
                {"&Current page colour", colourRow(colours_[2], QStringLiteral("Current page colour"))},
                {"&Font", font_},
                {"&Spacing", spacing_},
                {"Submenus o&pen", opening_},
                {"Fold &below", breakpoint_}};
    for (const auto& row : rows) {
        form->addRow(QString::fromLatin1(row.label), row.field);
        row.field->setAccessibleName(QString::fromLatin1(row.label).remove(QLatin1Char('&')));
    }
    form->addRow(colourWarning_);
    form->addRow(write_);
    form->addRow(note_);

    // `textEdited` fires only on typing, not on `setText`, so `reload` does not trigger `store`,
    // but `chooseColour` must call it itself.
    for (QLineEdit* field : {name_, colours_[0].field, colours_[1].field, colours_[2].field, font_})
        connect(field, &QLineEdit::textEdited, this, &SettingsPane::store);
    // `currentIndexChanged` and `valueChanged` also fire on programmatic changes; `filling_` keeps
    // `reload` from running `store` through them.
    for (QComboBox* box : {orientation_, opening_})
        connect(box, &QComboBox::currentIndexChanged, this, &SettingsPane::store);
    for (QSpinBox* box : {spacing_, breakpoint_})
        connect(box, &QSpinBox::valueChanged, this, &SettingsPane::store);
    connect(write_, &QPushButton::clicked, this, &SettingsPane::writeRequested);
    reload();
}

// The colour's field, a button that opens a colour picker, and the live
// contrast figure below them.
QWidget* SettingsPane::colourRow(ColourRow& row, const QString& label) {
    auto* box = new QWidget(this);
    row.field = new QLineEdit(box);
    row.field->setPlaceholderText(QStringLiteral("#rrggbb"));
    row.field->setAccessibleName(label);
    row.field->setToolTip(label + QStringLiteral(": a background colour; the text colour follows for contrast"));
    auto* choose = new QPushButton(QStringLiteral("Choose..."), box);
    choose->setAccessibleName(QStringLiteral("Choose the %1").arg(label.toLower()));
    row.contrast = new QLabel(box);
    row.contrast->setAccessibleName(label + QStringLiteral(" contrast"));
    row.contrast->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    auto* line = new QHBoxLayout;
    line->addWidget(row.field, 1);
    line->addWidget(choose);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(line);
    layout->addWidget(row.contrast);
    // The lambda captures `row` by reference, and it can do so because `colours_` is a member
    // array that lives as long as the pane.
    connect(choose, &QPushButton::clicked, this, [this, &row] { chooseColour(row); });
    return box;
}

void SettingsPane::chooseColour(ColourRow& row) {
    const QColor chosen = QColorDialog::getColor(QColor(*row.colour), this, row.field->accessibleName());
    // A cancelled dialog returns an invalid colour, which leaves the field and the setting
    // unchanged.
    if (!chosen.isValid()) return;
    // `QColor::name()` gives the `#rrggbb` form, e.g. "#ff0000".
    row.field->setText(chosen.name());
    store();
}

void SettingsPane::reload() {
    const MenuSettings& settings = menu_.settings;
    filling_ = true;
    name_->setText(menu_.name);
    // Index 0 is Horizontal and 1 is Vertical, the order in which they were added above; `store`
    // maps them back the same way.
    orientation_->setCurrentIndex(settings.orientation == MenuOrientation::Vertical ? 1 : 0);
    for (ColourRow& row : colours_) row.field->setText(*row.colour);
    font_->setText(settings.font);
    spacing_->setValue(settings.spacing);
    opening_->setCurrentIndex(settings.opening == SubmenuOpening::OnClick ? 1 : 0);
    breakpoint_->setValue(settings.breakpoint);
    filling_ = false;
    // Setting the widgets here never reaches `store`, so the contrast figures are refreshed
    // directly.
    showContrast();
}

void SettingsPane::setInPage(bool inPage) { write_->setText(inPage ? QStringLiteral("Update") : QStringLiteral("Insert")); }

void SettingsPane::setNote(const QString& note) {
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

// Each colour's figure: the contrast of the text on it, which is also that of
// the focus ring drawn in the text's colour, against WCAG 2.2 AA. A field that
// does not hold a colour is warned about: the menu keeps the last good one.
void SettingsPane::showContrast() {
    QStringList warnings;
    for (ColourRow& row : colours_) {
        const QString& background = *row.colour;
        // The ratio is computed on the stored colour, not the field's text, so it describes what
        // the menu will really use.
        const double ratio = contrastRatio(background, textColourOn(background));
        const bool meets = ratio >= kTextContrast && ratio >= kFocusContrast;
        // The figure rounds to one decimal but the warning shows two, so a ratio of 4.46 reads
        // "4.5" here and "4.46" below.
        row.contrast->setText(QStringLiteral("Text and focus ring %1:1, %2 WCAG 2.2 AA (%3:1 text, %4:1 focus ring)")
                                  .arg(QString::number(ratio, 'f', 1), meets ? QStringLiteral("meets") : QStringLiteral("below"))
                                  .arg(kTextContrast)
                                  .arg(kFocusContrast));
        if (!meets)
            warnings << QStringLiteral("%1: text and focus ring reach only %2:1.")
                            .arg(row.field->accessibleName(), QString::number(ratio, 'f', 2));
        // For example, typing "#12" over a stored "#1a2b3c" leaves the setting as it was, and the
        // warning names "#1a2b3c" as the colour kept.
        if (!QColor::isValidColorName(row.field->text()))
            warnings << QStringLiteral("%1: \"%2\" is not a colour; the menu keeps %3.")
                            .arg(row.field->accessibleName(), row.field->text(), background);
    }
    colourWarning_->setText(warnings.join(QLatin1Char('\n')));
    colourWarning_->setVisible(!warnings.isEmpty());
}

// A colour field that does not hold a colour yet keeps the last good one.
void SettingsPane::store() {
    if (filling_) return;
    MenuSettings& settings = menu_.settings;
    menu_.name = name_->text();
    settings.orientation = orientation_->currentIndex() == 1 ? MenuOrientation::Vertical : MenuOrientation::Horizontal;
    for (ColourRow& row : colours_)
        if (QColor::isValidColorName(row.field->text())) *row.colour = QColor(row.field->text()).name();
    settings.font = font_->text();
    settings.spacing = spacing_->value();
    settings.opening = opening_->currentIndex() == 1 ? SubmenuOpening::OnClick : SubmenuOpening::OnHover;
    settings.breakpoint = breakpoint_->value();
    showContrast();
    // The session answers `changed` by redrawing the preview.
    emit changed();
}
