#pragma once

// Makes the parts of the window that Qt leaves unnamed or unlisted reachable
// by assistive technology: the page tabs join the page area's children, and
// scroll bars and tool bar overflow buttons get names. Safe to call again.
void InstallAccessibility();
