#pragma once

#include <QString>

#include "core/browser_list.h"

// The role a browser plays in the list: the F12 browser, the Ctrl+F12 browser
// or neither.
enum class BrowserRole { None, Primary, Secondary };

// The edits the browser page of the preferences makes to its copy of the list.
// Each keeps the rule that no browser is both primary and secondary. An index
// out of range changes nothing.
namespace BrowserListEdits {

BrowserRole RoleOf(const BrowserList& list, int index);

// Appends a browser with `role`; returns its index.
int Append(BrowserList& list, const QString& name, const QString& application, BrowserRole role);

// Replaces the name and application at `index`. A primary or secondary `role`
// moves that role to it (taking the other one away from it); None leaves its
// role as it was.
void Replace(BrowserList& list, int index, const QString& name, const QString& application,
             BrowserRole role);

// Removes the browser at `index`: a role it had is left to none, and the roles
// of the browsers after it follow them down.
void Remove(BrowserList& list, int index);

// Gives `index` the primary or secondary role (None does nothing).
void GiveRole(BrowserList& list, int index, BrowserRole role);

// The line the list shows: the name, and for the primary and secondary five
// blanks and their keys.
QString Line(const BrowserList& list, int index);

}  // namespace BrowserListEdits
