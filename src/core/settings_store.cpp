/*
 * Keeps the application's settings as registry values under the application key, one path for each
 * section name. Each typed value class reads and writes one named entry through RegistryHive:
 * integers as DWORDs, strings as UTF-8 and binary data as raw bytes. CZDKSectionKey creates a
 * section key and records how many subkeys it has and how long its longest name is. CZDKSettings
 * groups the values into the start-up read, the exit write and the preference write. It also
 * derives the large-page limit and the line break from stored numbers.
 */
#include "core/settings_store.h"

#include "platform/registry_hive.h"

QString sectionPath(const QString& section) {
    // "Settings" gives kApplicationKey followed by a backslash and "Settings".
    return section.isEmpty() ? kApplicationKey : kApplicationKey + '\\' + section;
}

int32_t CZDKSettingValueInt::Read(const QString& section) {
    // Only a value that is stored replaces value_, so a missing entry returns the constructor
    // default or the last value set.
    if (const auto stored = RegistryHive::instance().readDword(sectionPath(section), entry()))
        value_ = static_cast<int32_t>(*stored);
    return value_;
}

bool CZDKSettingValueInt::Write(const QString& section) const {
    return RegistryHive::instance().writeDword(sectionPath(section), entry(),
                                               static_cast<uint32_t>(value_));
}

const QString& CZDKSettingValueString::Read(const QString& section) {
    if (const auto stored = RegistryHive::instance().readString(sectionPath(section), entry()))
        value_ = QString::fromUtf8(*stored);
    return value_;
}

bool CZDKSettingValueString::Write(const QString& section) const {
    return RegistryHive::instance().writeString(sectionPath(section), entry(), value_.toUtf8());
}

void CZDKSettingValueBinary::Read(const QString& section) {
    const auto stored = RegistryHive::instance().readBinary(sectionPath(section), entry());
    // Unlike the integer and string reads, a missing binary value empties data_ instead of keeping
    // the earlier bytes.
    data_ = stored ? *stored : QByteArray();
}

bool CZDKSettingValueBinary::Write(const QString& section) const {
    return RegistryHive::instance().writeBinary(sectionPath(section), entry(), data_);
}

bool CZDKSettingValueBinary::SetBytes(const char* bytes, uint32_t count) {
    // A null pointer or a zero count stores an empty array; otherwise count bytes are copied into
    // data_.
    data_ = bytes && count ? QByteArray(bytes, count) : QByteArray();
    return true;
}

bool CZDKSettingValueBinary::GetBytes(const char** bytes, uint32_t* count) const {
    if (!bytes || !count) return false;
    *bytes = data_.isEmpty() ? nullptr : data_.constData();
    *count = static_cast<uint32_t>(data_.size());
    return true;
}

bool CZDKSectionKey::OpenSection() {
    // Resets first, so a failed create leaves the key closed with a subkey count of 0.
    CloseSection();
    RegistryHive& hive = RegistryHive::instance();
    if (!hive.createKey(path())) return false;
    open_ = true;
    const QStringList names = hive.subkeys(path());
    subkeyCount_ = static_cast<uint32_t>(names.size());
    longestSubkey_ = 0;
    for (const QString& name : names)
        longestSubkey_ = std::max<uint32_t>(longestSubkey_, name.toUtf8().size());
    return true;
}

void CZDKSectionKey::CloseSection() {
    open_ = false;
    subkeyCount_ = 0;
}

bool CZDKSectionKey::DeleteSubkey(const QString& name) {
    // Opens the section only if it was closed, and then closes it again, so a section the caller
    // had open stays open.
    const bool openedHere = !open_;
    if (openedHere && !OpenSection()) return false;
    // The result is that of deleteKey alone, for the subkey path under this section.
    const bool deleted = RegistryHive::instance().deleteKey(path() + '\\' + name);
    if (openedHere) CloseSection();
    return deleted;
}

void CZDKSettings::ReadAll() {
    // The reads run in the fixed start-up order, with siteName read between the two groups of
    // integers.
    for (CZDKSettingValueInt* setting : {&editingItem, &showLastOpenDocuments, &automaticWrapping})
        setting->Read(kSettingsSection);
    siteName.Read(kSettingsSection);
    for (CZDKSettingValueInt* setting :
         {&showDesignView, &nominator, &denominator, &childMaximized, &activeChildLeft,
          &activeChildTop, &activeChildRight, &activeChildBottom, &returnCaretType})
        setting->Read(kSettingsSection);
    encodeType.Read(kSettingsSection);
    detectType.Read(kSettingsSection);
    defaultDocumentType.Read(kSettingsSection);
    defaultDocumentExtension.Read(kSettingsSection);
    selectedButtonBrowser.Read(kSettingsSection);
    reloadChangedPages.Read(kSettingsSection);
    largePageSize.Read(kSettingsSection);
}

void CZDKSettings::WriteExitValues() const {
    RegistryBatch batch(RegistryHive::instance());
    // Writes only the design-view flag, the active-child geometry and the selected browser; the
    // preference values are written by WritePreferenceValues.
    for (const CZDKSettingValueInt* setting :
         {&showDesignView, &nominator, &denominator, &childMaximized, &activeChildLeft,
          &activeChildTop, &activeChildRight, &activeChildBottom})
        setting->Write(kSettingsSection);
    selectedButtonBrowser.Write(kSettingsSection);
}

bool CZDKSettings::WritePreferenceValues() const {
    RegistryBatch batch(RegistryHive::instance());
    bool ok = true;
    for (const CZDKSettingValueInt* setting : {&editingItem, &showLastOpenDocuments,
                                               &automaticWrapping, &returnCaretType})
        ok &= setting->Write(kSettingsSection);
    ok &= encodeType.Write(kSettingsSection);
    ok &= detectType.Write(kSettingsSection);
    ok &= defaultDocumentType.Write(kSettingsSection);
    ok &= defaultDocumentExtension.Write(kSettingsSection);
    ok &= reloadChangedPages.Write(kSettingsSection);
    ok &= largePageSize.Write(kSettingsSection);
    // commit is called first, so it runs even after a write has already failed.
    return batch.commit() && ok;
}

qint64 CZDKSettings::LargePageBytes() const {
    constexpr qint64 kMegabyte = 1024 * 1024;
    // A value below 1 falls back to 256. So 0 or -5 give 256 MB, which is 268435456 bytes, and 10
    // gives 10485760 bytes.
    const int megabytes = largePageSize.value() >= 1 ? largePageSize.value() : 256;
    // The multiplication is done in qint64, so even the largest int value cannot overflow.
    return megabytes * kMegabyte;
}

QByteArray CZDKSettings::GetLineBreak() const {
    switch (returnCaretType.value()) {
        case 0: return "\r\n";
        case 1: return "\r";
        case 2: return "\n";
        default: return {};
    }
}
