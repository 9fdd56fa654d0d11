/*
 * Checks that a session saved from one set of page windows is reopened in another. SaveSession
 * reads the windows through the SessionFrames interface. RestoreSession drives a fresh fake that
 * records each path it was asked to open, the placement and show command each window got, and
 * whether its design view was shown. The second test's empty home shows that a home with nothing
 * saved restores nothing.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <map>

#include "core/session_restore.h"
#include "support/temp_home.h"

namespace {

// Page windows as plain records: what was opened, placed and shown.
class FakeFrames : public SessionFrames {
public:
    QList<Frame> open;
    std::optional<QString> active;
    QStringList missing;  // paths that fail to load
    QStringList opened;
    std::map<QString, std::pair<QRect, int>> placements;
    std::map<QString, bool> design;

    QList<Frame> framesInOrder() const override { return open; }
    std::optional<QString> activeFramePath() const override { return active; }
    // Every request is recorded, even failing or repeated ones, so tests can check the order. A
    // path asked for again gets the same window, whose object name is the path; applyPlacement and
    // showDesign key their maps by that name.
    QObject* openDocument(const QString& path) override {
        opened << path;
        if (missing.contains(path)) return nullptr;
        auto& window = windows_[path];
        if (!window) {
            window = std::make_unique<QObject>();
            window->setObjectName(path);
        }
        return window.get();
    }
    void applyPlacement(QObject* window, const QRect& rect, int showCmd) override {
        placements[window->objectName()] = {rect, showCmd};
    }
    bool showDesign(QObject* window, bool shown) override {
        design[window->objectName()] = shown;
        return true;
    }

private:
    // Owns one window per path, so the raw pointers handed out by openDocument stay valid as long
    // as the fake lives.
    std::map<QString, std::unique_ptr<QObject>> windows_;
};

}  // namespace

TEST(Session, ThreePagesOneUnsavedOneMaximized) {
    TempHome home;
    FakeFrames before;
    before.active = "/p/b.html";
    // The second frame has an empty path: it is the unsaved page, which the expectation below says
    // is not reopened.
    before.open = {{nullptr, "/p/b.html", QRect(10, 20, 300, 200), ShowMaximized, true},
                   {nullptr, "", QRect(1, 1, 5, 5), ShowNormal, true},
                   {nullptr, "/p/a.html", QRect(30, 40, 100, 50), ShowNormal, false}};
    SaveSession(before);

    FakeFrames after;
    RestoreSession(after);
    // b.html is asked for twice: once in its saved place and once more at the end, which makes it
    // the active page.
    EXPECT_EQ(after.opened, QStringList({"/p/b.html", "/p/a.html", "/p/b.html"}))
        << "the unsaved page is not reopened; the active one is activated last";
    // b.html was saved ShowMaximized and is placed with 3, which the message below treats as the
    // maximized command.
    EXPECT_EQ(after.placements["/p/b.html"], std::make_pair(QRect(10, 20, 300, 200), 3));
    EXPECT_EQ(after.placements["/p/a.html"], std::make_pair(QRect(30, 40, 100, 50), 3))
        << "after a maximized page every restored page opens maximized";
    EXPECT_TRUE(after.design["/p/b.html"]);
    EXPECT_FALSE(after.design["/p/a.html"]);
}

TEST(Session, MissingFilesAndEntriesFallBackQuietly) {
    TempHome home;
    FakeFrames before;
    // The last field is left empty, so no design state is saved for these pages; restore then
    // treats design as shown.
    before.open = {{nullptr, "/gone.html", QRect(0, 0, 10, 10), ShowNormal, {}},
                   {nullptr, "/here.html", QRect(0, 0, 10, 10), ShowNormal, {}}};
    SaveSession(before);  // no active window: no "Active File"

    FakeFrames after;
    after.missing = {"/gone.html"};
    RestoreSession(after);
    EXPECT_EQ(after.opened, QStringList({"/gone.html", "/here.html"}));
    // A page that fails to open gets no placement, and restore carries on with the next saved
    // page.
    EXPECT_FALSE(after.placements.count("/gone.html"));
    EXPECT_TRUE(after.design["/here.html"]) << "no Has Design entry reads as shown";

    // A second, empty home holds no saved session, so restore opens nothing at all.
    TempHome empty;
    FakeFrames nothing;
    RestoreSession(nothing);
    EXPECT_TRUE(nothing.opened.isEmpty());
}
