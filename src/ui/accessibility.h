#pragma once

// Makes the parts of the window that Qt leaves unnamed or unlisted reachable
// by assistive technology: the page tabs join the page area's children, and
// scroll bars, tool bar overflow buttons, the editors of items edited in place
// and the inner widgets views hand their focus to get names. Safe to call again.
void InstallAccessibility();
