#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// The application key under HKEY_CURRENT_USER that holds every setting section.
inline const QString kApplicationKey = QStringLiteral("Software\\Zondrivet\\Zondrivet Quorvane");
inline const QString kSettingsSection = QStringLiteral("Settings");
inline const QString kOpenFilesSection = QStringLiteral("Open Files");
inline const QString kSitesSection = QStringLiteral("Sites");
inline const QString kRecentFileSection = QStringLiteral("Recent File List");
inline const QString kPluginsOrderSection = QStringLiteral("Plugins order");

// The registry path of `section` under the application key; an empty section is
// the application key itself.
QString sectionPath(const QString& section);

// One stored setting: its entry name, fixed at construction.
class CZDKSettingValue {
public:
    explicit CZDKSettingValue(QString entry) : entry_(std::move(entry)) {}
    const QString& entry() const { return entry_; }

private:
    QString entry_;
};

class CZDKSettingValueInt : public CZDKSettingValue {
public:
    CZDKSettingValueInt(QString entry, int32_t defaultValue)
        : CZDKSettingValue(std::move(entry)), value_(defaultValue) {}
    // The stored REG_DWORD, with the current value as the default.
    int32_t Read(const QString& section);
    bool Write(const QString& section) const;
    int32_t value() const { return value_; }
    void setValue(int32_t v) { value_ = v; }

private:
    int32_t value_;
};

class CZDKSettingValueString : public CZDKSettingValue {
public:
    CZDKSettingValueString(QString entry, QString defaultValue)
        : CZDKSettingValue(std::move(entry)), value_(std::move(defaultValue)) {}
    const QString& Read(const QString& section);
    bool Write(const QString& section) const;
    const QString& value() const { return value_; }
    void setValue(const QString& v) { value_ = v; }

private:
    QString value_;
};

class CZDKSettingValueBinary : public CZDKSettingValue {
public:
    explicit CZDKSettingValueBinary(QString entry) : CZDKSettingValue(std::move(entry)) {}
    virtual ~CZDKSettingValueBinary() = default;
    // A missing or empty stored value leaves the object empty.
    void Read(const QString& section);
    bool Write(const QString& section) const;
    bool SetBytes(const char* bytes, uint32_t count);
    bool GetBytes(const char** bytes, uint32_t* count) const;
    const QByteArray& bytes() const { return data_; }

private:
    QByteArray data_;
};

// A section of the application key whose subkeys are enumerated and deleted
// (the site records).
class CZDKSectionKey {
public:
    explicit CZDKSectionKey(QString section) : section_(std::move(section)) {}

    bool OpenSection();
    void CloseSection();
    bool IsOpen() const { return open_; }
    uint32_t GetSubkeyCount() const { return subkeyCount_; }
    uint32_t GetLongestSubkeyLength() const { return longestSubkey_; }
    bool DeleteSubkey(const QString& name);
    const QString& section() const { return section_; }
    QString path() const { return sectionPath(section_); }

private:
    QString section_;
    bool open_ = false;
    uint32_t subkeyCount_ = 0;
    uint32_t longestSubkey_ = 0;
};

// Every application setting with its default, read once at start-up and written
// at the fixed moments: SaveSettings, SetSiteName and the exit write.
struct CZDKSettings {
    CZDKSettingValueInt editingItem{"Editing item", 0};
    CZDKSettingValueInt showLastOpenDocuments{"Show Last Open Documents", 1};
    CZDKSettingValueInt automaticWrapping{"Automatic Wrapping", 0};
    CZDKSettingValueInt showDesignView{"Show design view", 1};
    CZDKSettingValueString siteName{"Site Name", ""};
    CZDKSettingValueInt nominator{"Nominator", 1};
    CZDKSettingValueInt denominator{"Denominator", 2};
    CZDKSettingValueInt childMaximized{"Child maximized", 1};
    CZDKSettingValueInt activeChildLeft{"Active child left", 0};
    CZDKSettingValueInt activeChildTop{"Active child top", 0};
    CZDKSettingValueInt activeChildRight{"Active child right", 400};
    CZDKSettingValueInt activeChildBottom{"Active child bottom", 400};
    CZDKSettingValueInt returnCaretType{"Return caret type", 0};
    CZDKSettingValueString encodeType{"Encode type", "iso-8859-1"};
    CZDKSettingValueInt detectType{"Detect type", 0};
    CZDKSettingValueInt defaultDocumentType{"Default Document Type", 1};
    CZDKSettingValueString defaultDocumentExtension{"Default document extension", ".html"};
    CZDKSettingValueString selectedButtonBrowser{"Selected Button Browser", ""};
    // 1: a page without unsaved changes whose file another program changed is
    // read again without asking.
    CZDKSettingValueInt reloadChangedPages{"Reload Changed Pages", 0};
    // Pages larger than this many megabytes are asked about before they open
    // and open as large pages (see LargePageBytes).
    CZDKSettingValueInt largePageSize{"Large Page Size", 256};

    // Start-up read, in the fixed order (not "Browser list").
    void ReadAll();
    // The exit write, in the fixed order; results ignored.
    void WriteExitValues() const;
    // SaveSettings' eight setting writes (the caller adds "Browser list").
    bool WritePreferenceValues() const;

    // The size in bytes above which a page is a large page; a stored value
    // below one megabyte counts as the default.
    qint64 LargePageBytes() const;
    // "\r\n", "\r", "\n" for 0, 1, 2; empty for anything else.
    QByteArray GetLineBreak() const;
};
