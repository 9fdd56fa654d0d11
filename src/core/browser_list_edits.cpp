/*
 * Edits a BrowserList in place. Append and Replace store the texts and then call GiveRole, which
 * moves a role to an index and clears the other role from that same index. Remove deletes an entry
 * and shifts both role indexes to match. Line builds the text shown for an entry from RoleOf.
 */
#include "core/browser_list_edits.h"

namespace BrowserListEdits {

namespace {

bool inRange(const BrowserList& list, int index) {
    // Both parallel lists are checked, so an index is rejected when either list is too short for
    // it.
    return index >= 0 && index < list.names.size() && index < list.applications.size();
}

// After removing `removed`: the role at it is gone, roles after it move down.
int shiftedRole(int role, int removed) {
    if (role == removed) return -1;
    // Example: with primary 1 and secondary 3, removing 2 leaves primary at 1 and moves secondary
    // to 2; removing 1 makes primary -1.
    return role > removed ? role - 1 : role;
}

}  // namespace

BrowserRole RoleOf(const BrowserList& list, int index) {
    if (!inRange(list, index)) return BrowserRole::None;
    if (list.primary == index) return BrowserRole::Primary;
    if (list.secondary == index) return BrowserRole::Secondary;
    return BrowserRole::None;
}

int Append(BrowserList& list, const QString& name, const QString& application, BrowserRole role) {
    list.names.append(name);
    list.applications.append(application);
    const int index = list.names.size() - 1;
    GiveRole(list, index, role);
    return index;
}

void Replace(BrowserList& list, int index, const QString& name, const QString& application,
             BrowserRole role) {
    if (!inRange(list, index)) return;
    list.names[index] = name;
    list.applications[index] = application;
    GiveRole(list, index, role);
}

void Remove(BrowserList& list, int index) {
    if (!inRange(list, index)) return;
    list.names.removeAt(index);
    list.applications.removeAt(index);
    list.primary = shiftedRole(list.primary, index);
    list.secondary = shiftedRole(list.secondary, index);
}

void GiveRole(BrowserList& list, int index, BrowserRole role) {
    if (!inRange(list, index)) return;
    if (role == BrowserRole::Primary) {
        list.primary = index;
        // The browser that held the primary role before simply loses it; no other index changes.
        if (list.secondary == index) list.secondary = -1;
    } else if (role == BrowserRole::Secondary) {
        list.secondary = index;
        if (list.primary == index) list.primary = -1;
    }
}

QString Line(const BrowserList& list, int index) {
    if (!inRange(list, index)) return {};
    switch (RoleOf(list, index)) {
        case BrowserRole::Primary: return list.names[index] + QStringLiteral("     F12");
        case BrowserRole::Secondary: return list.names[index] + QStringLiteral("     Ctrl+F12");
        case BrowserRole::None: break;
    }
    return list.names[index];
}

}  // namespace BrowserListEdits
