#pragma once

#include <QByteArrayView>
#include <functional>

// Where bytes go a piece at a time, as into a file being written; false when
// a piece could not be taken, and whoever hands the pieces stops then.
using ByteSink = std::function<bool(QByteArrayView)>;
