/*
 * Records the open page windows in the "Open Files" section and reopens them from it. SaveSession
 * numbers the frames from 1 in tab order and writes, under numbered entry names, each frame's
 * path, its restored rectangle as left, top, right and bottom, its show state and an optional
 * design flag, and then the count. RestoreSession reads the count and walks the same names back,
 * opening each path through SessionFrames and applying its placement. Both functions reach the
 * registry only through OpenFilesSection, whose section key is fixed when it is built.
 */
#include "core/session_restore.h"

#include "core/settings_store.h"
#include "platform/registry_hive.h"

namespace {

const QString kActiveFile = QStringLiteral("Active File");
const QString kNumberOpenFiles = QStringLiteral("Number Open Files");

// Fills the one %1 in pattern with number: "Window %1 Top" and 3 give "Window 3 Top". Save and
// restore build their names from the same patterns.
QString entry(const char* pattern, int number) {
    return QString::fromUtf8(pattern).arg(number);
}

// Reads and writes named values in the "Open Files" section path, which is computed once for each
// object.
class OpenFilesSection {
public:
    OpenFilesSection() : hive_(RegistryHive::instance()), key_(sectionPath(kOpenFilesSection)) {}

    void writeInt(const QString& name, int value) {
        hive_.writeDword(key_, name, static_cast<uint32_t>(value));
    }
    void writeText(const QString& name, const QString& value) {
        hive_.writeString(key_, name, value.toUtf8());
    }
    int readInt(const QString& name, int fallback) {
        const auto value = hive_.readDword(key_, name);
        // A DWORD that is not stored gives fallback.
        return value ? static_cast<int>(*value) : fallback;
    }
    QString readText(const QString& name) {
        // A string that is not stored reads as empty.
        return QString::fromUtf8(hive_.readString(key_, name).value_or(QByteArray()));
    }

private:
    RegistryHive& hive_;
    QString key_;
};

}  // namespace

bool SaveSession(const SessionFrames& frames) {
    // Groups every write in this function under one RegistryBatch that lasts until the function
    // returns.
    RegistryBatch batch(RegistryHive::instance());
    OpenFilesSection section;
    // With no active window, the Active File entry is not written and keeps whatever it held
    // before.
    if (const auto active = frames.activeFramePath()) section.writeText(kActiveFile, *active);
    const QList<SessionFrames::Frame> open = frames.framesInOrder();
    // Entries are numbered from 1, so number ends equal to the frame count: three frames write
    // entries 1 to 3 and then Number Open Files = 3.
    int number = 0;
    for (const SessionFrames::Frame& frame : open) {
        ++number;
        const QRect& r = frame.normalRect;
        section.writeText(entry("Open File %1", number), frame.path);
        section.writeInt(entry("Window %1 Left", number), r.left());
        section.writeInt(entry("Window %1 Top", number), r.top());
        // Right and bottom are stored as left + width and top + height. A rect at left 10 with
        // width 400 stores Right 410, and restore's right - left gives 400 back.
        section.writeInt(entry("Window %1 Right", number), r.left() + r.width());
        section.writeInt(entry("Window %1 Bottom", number), r.top() + r.height());
        section.writeInt(entry("Window %1 Show Cmd", number), frame.showCmd);
        // A frame without hasDesign writes no Has Design entry, and restore then reads the default
        // 1 for it.
        if (frame.hasDesign) section.writeInt(entry("Window %1 Has Design", number), *frame.hasDesign);
    }
    // Entries above this count are never read back, because restore stops at the count.
    section.writeInt(kNumberOpenFiles, number);
    return true;
}

bool RestoreSession(SessionFrames& frames) {
    OpenFilesSection section;
    const QString activeFile = section.readText(kActiveFile);
    // With no count stored the loop does not run, and the active file is not reopened either.
    const int count = section.readInt(kNumberOpenFiles, 0);
    bool maximizedRestored = false;
    for (int j = 1; j <= count; ++j) {
        const QString path = section.readText(entry("Open File %1", j));
        // A missing path, or one that openDocument cannot open, is skipped and the remaining
        // entries are still processed.
        if (path.isEmpty()) continue;
        QObject* window = frames.openDocument(path);
        if (!window) continue;
        // A missing coordinate reads as -1; if all four are missing the window gets QRect(-1, -1,
        // 0, 0).
        const int left = section.readInt(entry("Window %1 Left", j), -1);
        const int top = section.readInt(entry("Window %1 Top", j), -1);
        const int right = section.readInt(entry("Window %1 Right", j), -1);
        const int bottom = section.readInt(entry("Window %1 Bottom", j), -1);
        int showCmd = section.readInt(entry("Window %1 Show Cmd", j), -1);
        // Once one window has been restored maximized, every later window is forced to maximized
        // too, whatever state it has stored.
        if (maximizedRestored) showCmd = ShowMaximized;
        if (showCmd == ShowMaximized) maximizedRestored = true;
        frames.applyPlacement(window, QRect(left, top, right - left, bottom - top), showCmd);
        // A missing Has Design entry reads as 1, so the design view is shown.
        frames.showDesign(window, section.readInt(entry("Window %1 Has Design", j), 1) != 0);
    }
    // The active file is opened again last, after all the others; this only happens when a count
    // above zero was stored.
    if (count > 0 && !activeFile.isEmpty()) frames.openDocument(activeFile);
    return true;
}
