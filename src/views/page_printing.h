#pragma once

#include <QMarginsF>
#include <QString>

class CKestrovaView;
class QWidget;

// Printing a page's code: a header "<title> - Printed on <date>" and a footer
// "Page <n>", each separated from the text by a rule, inside the margins kept
// in the section "PageSetup".
namespace PagePrinting {

// The stored margins in millimetres, or Qt's defaults when none are stored.
QMarginsF StoredMargins();
// Stores margins given in millimetres in the locale's units.
void StoreMargins(const QMarginsF& millimetres);

void Print(CKestrovaView& view, const QString& title, QWidget* parent);
void PrintPreview(CKestrovaView& view, const QString& title, QWidget* parent);
void PageSetup(QWidget* parent);

}  // namespace PagePrinting
