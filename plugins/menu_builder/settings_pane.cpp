#include "settings_pane.h"

#include <QColor>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

QSpinBox* pixels(int maximum, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setRange(0, maximum);
    box->setSuffix(QStringLiteral(" px"));
    return box;
}

}  // namespace

SettingsPane::SettingsPane(Menu& menu, QWidget* parent) : QWidget(parent), menu_(menu) {
    name_ = new QLineEdit(this);
    orientation_ = new QComboBox(this);
    orientation_->addItems({QStringLiteral("Horizontal"), QStringLiteral("Vertical")});
    normal_ = colourField(QStringLiteral("Normal colour"));
    hover_ = colourField(QStringLiteral("Hover colour"));
    current_ = colourField(QStringLiteral("Current page colour"));
    font_ = new QLineEdit(this);
    spacing_ = pixels(64, this);
    opening_ = new QComboBox(this);
    opening_->addItems({QStringLiteral("On hover"), QStringLiteral("On click")});
    breakpoint_ = pixels(4000, this);
    write_ = new QPushButton(QStringLiteral("Insert"), this);

    auto* form = new QFormLayout(this);
    const struct {
        const char* label;
        QWidget* field;
    } rows[] = {{"Menu &name", name_},       {"&Orientation", orientation_}, {"&Normal colour", normal_},
                {"&Hover colour", hover_},   {"&Current page colour", current_}, {"&Font", font_},
                {"&Spacing", spacing_},      {"Submenus o&pen", opening_},  {"Fold &below", breakpoint_}};
    for (const auto& row : rows) {
        form->addRow(QString::fromLatin1(row.label), row.field);
        row.field->setAccessibleName(QString::fromLatin1(row.label).remove(QLatin1Char('&')));
    }
    form->addRow(write_);

    for (QLineEdit* field : {name_, normal_, hover_, current_, font_})
        connect(field, &QLineEdit::textEdited, this, &SettingsPane::store);
    for (QComboBox* box : {orientation_, opening_})
        connect(box, &QComboBox::currentIndexChanged, this, &SettingsPane::store);
    for (QSpinBox* box : {spacing_, breakpoint_})
        connect(box, &QSpinBox::valueChanged, this, &SettingsPane::store);
    connect(write_, &QPushButton::clicked, this, &SettingsPane::writeRequested);
    reload();
}

QLineEdit* SettingsPane::colourField(const QString& label) {
    auto* field = new QLineEdit(this);
    field->setPlaceholderText(QStringLiteral("#rrggbb"));
    field->setToolTip(label + QStringLiteral(": a background colour; the text colour follows for contrast"));
    return field;
}

void SettingsPane::reload() {
    const MenuSettings& settings = menu_.settings;
    filling_ = true;
    name_->setText(menu_.name);
    orientation_->setCurrentIndex(settings.orientation == MenuOrientation::Vertical ? 1 : 0);
    normal_->setText(settings.normalColour);
    hover_->setText(settings.hoverColour);
    current_->setText(settings.currentColour);
    font_->setText(settings.font);
    spacing_->setValue(settings.spacing);
    opening_->setCurrentIndex(settings.opening == SubmenuOpening::OnClick ? 1 : 0);
    breakpoint_->setValue(settings.breakpoint);
    filling_ = false;
}

void SettingsPane::setInPage(bool inPage) { write_->setText(inPage ? QStringLiteral("Update") : QStringLiteral("Insert")); }

// A colour field that does not hold a colour yet keeps the last good one.
void SettingsPane::store() {
    if (filling_) return;
    MenuSettings& settings = menu_.settings;
    menu_.name = name_->text();
    settings.orientation = orientation_->currentIndex() == 1 ? MenuOrientation::Vertical : MenuOrientation::Horizontal;
    for (auto [field, colour] : {std::pair{normal_, &settings.normalColour}, std::pair{hover_, &settings.hoverColour},
                                 std::pair{current_, &settings.currentColour}})
        if (QColor::isValidColorName(field->text())) *colour = field->text();
    settings.font = font_->text();
    settings.spacing = spacing_->value();
    settings.opening = opening_->currentIndex() == 1 ? SubmenuOpening::OnClick : SubmenuOpening::OnHover;
    settings.breakpoint = breakpoint_->value();
    emit changed();
}
