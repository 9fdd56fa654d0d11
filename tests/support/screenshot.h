#pragma once

#include <QString>
#include <QWidget>

// Saves a picture of `widget` as `name` into $QUORVANE_SCREENSHOT_DIR (set by
// `make screenshots`); without it nothing is written. False when saving failed.
inline bool saveScreenshot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("QUORVANE_SCREENSHOT_DIR");
    return folder.isEmpty() || widget.grab().save(folder + '/' + name);
}
