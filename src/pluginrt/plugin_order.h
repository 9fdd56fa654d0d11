#pragma once

#include <QStringList>

// The catalogue order, stored as "Plugins order": a plug-in's name with its
// position from 1. The installed extensions are listed in this order.
namespace PluginOrder {

// Seeds the order from MXP/plugins.ord beside the executable: the name on
// line n (blank lines counted) gets the value n.
void ImportOrderFile();
// Writes 1, 2, 3, ... under the names in their order.
void WriteOrder(const QStringList& names);

}  // namespace PluginOrder
