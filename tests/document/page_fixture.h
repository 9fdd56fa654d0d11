/*
 * Gives each test a freshly started application in a temporary home, with its prompts recorded.
 * SetUp starts the app before each test. TearDown sets the refresh interval and caret blink
 * duration to zero and then destroys the app. openPage writes the bytes into the home and opens
 * them through the document template.
 */
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

#include "app/kestrova_app.h"
#include "document/kestrova_doc.h"
#include "support/recording_prompts.h"
#include "support/temp_home.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"
#include "views/child_frame.h"

// A started studio in a fresh home, with recorded prompts.
class PageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<CKestrovaApp>();
        ASSERT_TRUE(app_->InitInstance());
    }
    void TearDown() override {
        CKestrovaDoc::SetRefreshInterval(0);
        CKestrovaView::SetCaretBlinkDuration(0);
        app_.reset();
    }

    CKestrovaApp& app() { return *app_; }
    CZDKSettings& settings() { return app_->settings(); }
    CZDKMultiDocTemplate& pages() { return *app_->docTemplate(); }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = home_.file(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QByteArray readFile(const QString& path) {
        QFile file(path);
        // An unreadable file yields the text <unreadable>, so a comparison fails against a visible
        // value rather than an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    // Opens `bytes` as a page; fails the test when it does not open.
    CKestrovaDoc* openPage(const QByteArray& bytes, const QString& name = QStringLiteral("p.html")) {
        CKestrovaDoc* doc = pages().OpenDocumentFile(writeFile(name, bytes));
        EXPECT_NE(doc, nullptr);
        return doc;
    }

    TempHome home_;
    RecordingPrompts prompts_;
    std::unique_ptr<CKestrovaApp> app_;
};
