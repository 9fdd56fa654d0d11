#pragma once

#include <QString>

// The Name of the first desktop entry (a .desktop file in the applications
// folders of the XDG data folders, the user's first) whose Exec runs the
// program file `executable`; empty when none does. Links are followed on both
// sides, so /usr/bin/firefox matches the entry of the program it points to.
QString DesktopEntryNameFor(const QString& executable);
