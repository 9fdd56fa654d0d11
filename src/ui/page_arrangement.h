#pragma once

class QMdiArea;

// Window > Cascade: the page windows that are not minimized, stacked from the
// top left of the page area, each a title bar lower and to the right of the
// one before, the current page on top. All get one size: the area less the
// room the steps take, but never less than two thirds of it either way (a
// longer stack starts again at the top left).
void CascadePages(QMdiArea& area);

// Window > Arrange Icons: the minimized page windows side by side along the
// bottom of the page area, in the order they were opened, in as many rows as
// they need.
void ArrangePageIcons(QMdiArea& area);
