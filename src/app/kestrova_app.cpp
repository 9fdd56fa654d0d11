#include "app/kestrova_app.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/about_dialog.h"
#include "document/kestrova_doc.h"
#include "document/line_breaks.h"
#include "platform/charsets.h"
#include "platform/prompts.h"
#include "platform/registry_hive.h"
#include "ui/command_ids.h"
#include "ui/main_frame.h"
#include "views/doc_template.h"
#include "views/kestrova_view.h"
#include "views/page_commands.h"

namespace {
CKestrovaApp* runningApp = nullptr;
const QString kInitPluginsInstalled = QStringLiteral("Init Plugins Installed");
}  // namespace

CKestrovaApp* theApp() { return runningApp; }

CKestrovaApp::CKestrovaApp() { runningApp = this; }

CKestrovaApp::~CKestrovaApp() {
    delete docTemplate_;
    delete mainWindow_;
    if (runningApp == this) runningApp = nullptr;
}

QString CKestrovaApp::ProductVersion() {
    return QString::fromUtf8(QUORVANE_VERSION).replace(',', '.').remove(' ');
}

void CKestrovaApp::BuildEncodingList() {
    charsetNames_.clear();
    charsetDescriptions_.clear();
    codePages_.clear();
    for (const EncodingEntry& entry : Charsets::encodingList()) {
        charsetNames_ << entry.charset;
        charsetDescriptions_ << entry.description;
        codePages_ << entry.codePage;
    }
}

void CKestrovaApp::GetEncodingList(QStringList* names, QStringList* descriptions,
                                   QVector<uint32_t>* codePages) const {
    if (names) *names = charsetNames_;
    if (descriptions) *descriptions = charsetDescriptions_;
    if (codePages) *codePages = codePages_;
}

int CKestrovaApp::CharsetToCodePage(const QString& name) const {
    if (name.isEmpty()) return -1;
    const qsizetype index = charsetNames_.indexOf(name.toLower());
    return index < 0 ? -1 : static_cast<int>(codePages_[index]);
}

// A settings file that had to be kept aside, or a settings folder that cannot
// be written, is reported once; the studio goes on with what it has in memory.
void CKestrovaApp::ReportHiveProblem() {
    const QString problem = RegistryHive::instance().takeLoadProblem();
    if (!problem.isEmpty()) showMessage(problem, {}, Prompts::Icon::Warning);
}

bool CKestrovaApp::InitInstance(const QString& commandLineFile) {
    BuildEncodingList();
    RegistryHive::instance().checkWritable();
    ReportHiveProblem();

    const QString installedFor =
        QString::fromUtf8(RegistryHive::instance()
                              .readString(sectionPath({}), kInitPluginsInstalled)
                              .value_or(QByteArray()));
    Q_UNUSED(installedFor);  // the shipped packages are installed by the extensions subsystem

    settings_.ReadAll();
    CZDKSettingValueBinary browserList(QStringLiteral("Browser list"));
    browserList.Read(kSettingsSection);

    if (!CreateMainWindow()) return false;
    if (!commandLineFile.isEmpty() && !docTemplate_->OpenDocumentFile(commandLineFile))
        return false;
    mainWindow_->show();
    return true;
}

bool CKestrovaApp::CreateMainWindow() {
    auto* frame = new CMainFrame;
    mainWindow_ = frame;
    frame->setHandler(Cmd::AppAbout, [frame] {
        CAboutDlg about(frame);
        about.exec();
    });
    connect(frame, &CMainFrame::closeRequested, this,
            [this](bool* accept) { *accept = SaveAllModified(); });
    docTemplate_ = new CZDKMultiDocTemplate(frame);
    ConnectPageCommands(*frame, *docTemplate_);
    connect(frame, &CMainFrame::refreshDue, this, &CKestrovaApp::OnRefreshTimer);
    return true;
}

CKestrovaDoc* CKestrovaApp::GetActiveDocument() const {
    return docTemplate_ ? docTemplate_->ActiveDocument() : nullptr;
}

bool CKestrovaApp::SaveAllModified() { return !docTemplate_ || docTemplate_->SaveAllModified(); }

void CKestrovaApp::ReplaceActivePageText(const QByteArray& text, bool refresh) {
    CKestrovaDoc* document = GetActiveDocument();
    if (!document || !document->GetView()) return;
    QByteArray copy = text;
    NormaliseLineBreaks(copy, "\n");
    TextUpdateInProgress = true;
    document->GetView()->SetEditorText(copy);
    if (refresh) document->RefreshPreview();
    TextUpdateInProgress = false;
}

void CKestrovaApp::OnRefreshTimer() {
    CKestrovaDoc* document = GetActiveDocument();
    if (document && !(document->PreviewCurrent && document->DesignInSync)) RefreshActivePreview();
}

// Without a design-engine binding there is no preview to refresh, and no new
// timer is started; the binding's busy check and refresh belong here.
bool CKestrovaApp::RefreshActivePreview() { return false; }

int CKestrovaApp::ExitInstance() {
    settings_.WriteExitValues();
    return 0;
}

bool CKestrovaApp::SaveSettings() {
    bool ok = settings_.WritePreferenceValues();
    CZDKSettingValueBinary browserList(QStringLiteral("Browser list"));
    ok &= browserList.Write(kSettingsSection);
    return ok;
}

bool CKestrovaApp::SetSiteName(const QString& name) {
    settings_.siteName.setValue(name);
    return settings_.siteName.Write(kSettingsSection);
}
