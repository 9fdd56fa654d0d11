#pragma once

class QMdiSubWindow;

// Makes the parts of the window that Qt leaves unnamed or unlisted reachable
// by assistive technology: the page tabs join the page area's children, a
// named tab bar keeps its name, pages behind the current one are reported off
// the screen, and scroll bars, tool bar overflow buttons, the editors of items
// edited in place and the inner widgets views hand their focus to get names.
// Safe to call again.
void InstallAccessibility();

// Tells assistive technology that the pages `from` and `to` have come out from
// behind, or gone behind, the current page.
void AnnouncePageSwitch(QMdiSubWindow* from, QMdiSubWindow* to);
