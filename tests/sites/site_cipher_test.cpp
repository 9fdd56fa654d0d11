/*
 * Checks the block cipher against fixed vectors, then the stored form of site passwords built on
 * it. The expected sizes show that a password is filled out to whole 16-byte blocks and followed
 * by decimal digits giving the filler count. Malformed stored text deciphers to an empty result.
 * The legacy key comes from a settings entry only when that entry holds exactly 16 bytes.
 */
#include <gtest/gtest.h>

#include "core/settings_store.h"
#include "platform/registry_hive.h"
#include "sites/rc6.h"
#include "sites/site_password.h"
#include "support/temp_home.h"

namespace {

// Decodes hex into a fixed-size array. The string must yield at least out.size() bytes, because
// copy_n reads that many without a bounds check.
template <typename Array>
Array fromHex(const char* hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    Array out{};
    std::copy_n(bytes.constData(), out.size(), out.begin());
    return out;
}

template <typename Array>
QByteArray toHex(const Array& bytes) {
    // Views the array's bytes as they are and returns lowercase hex, the same form as the vector
    // strings.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()).toHex();
}

const Rc6::Key kKey = fromHex<Rc6::Key>("00112233445566778899aabbccddeeff");

}  // namespace

// The vectors published with the cipher for 16-byte keys.
TEST(Rc6, PublishedVectors) {
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"00000000000000000000000000000000", "00000000000000000000000000000000",
         "8fc3a53656b1f778c129df4e9848a41e"},
        {"0123456789abcdef0112233445566778", "02132435465768798a9bacbdcedfe0f1",
         "524e192f4715c6231f51f6367ea43f18"},
    };
    for (const Vector& v : vectors) {
        const Rc6 cipher(fromHex<Rc6::Key>(v.key));
        const auto plain = fromHex<Rc6::Block>(v.plain);
        // Each vector is checked both ways: enciphering the plain block, and deciphering the
        // cipher block back.
        EXPECT_EQ(toHex(cipher.encryptBlock(plain)), QByteArray(v.cipher)) << v.key;
        EXPECT_EQ(toHex(cipher.decryptBlock(fromHex<Rc6::Block>(v.cipher))), QByteArray(v.plain))
            << v.key;
    }
}

TEST(SitePassword, StoredFormAndRoundTrip) {
    struct Case {
        const char* name;
        qsizetype length;
        qsizetype storedLength;
        QByteArray digits;
    };
    // A worked case: one byte needs 15 filler bytes to make a block, giving 16 cipher bytes plus
    // the digits 15, 18 in all. Exactly 16 bytes need no filler: one block plus the digit 0, 17 in
    // all. 31 bytes need 1 filler: two blocks plus 1, 33 in all.
    const Case cases[] = {
        {"empty", 0, 0, ""},           {"one byte", 1, 16 + 2, "15"}, {"one block", 16, 16 + 1, "0"},
        {"block and a byte", 17, 32 + 2, "15"}, {"two blocks less one", 31, 32 + 1, "1"},
    };
    for (const Case& c : cases) {
        // The phrase is 32 bytes long, so left() gives a password of each case's exact length.
        const QByteArray password = QByteArray("correct horse battery staple!!!!").left(c.length);
        const QByteArray stored = EncipherSitePassword(password, kKey);
        EXPECT_EQ(stored.size(), c.storedLength) << c.name;
        EXPECT_TRUE(stored.endsWith(c.digits)) << c.name;
        if (!password.isEmpty()) {
            // The first eight bytes of the password must not appear as plain text in the stored
            // form.
            EXPECT_FALSE(stored.contains(password.left(8))) << c.name;
        }
        EXPECT_EQ(DecipherSitePassword(stored, kKey), password) << c.name;
    }
}

TEST(SitePassword, MalformedStoredFormsReadEmpty) {
    // One enciphered block of a 16-byte password with its trailing count 0 cut off. The malformed
    // cases are built from it.
    const QByteArray block = EncipherSitePassword("sixteen bytes!!!", kKey).left(16);
    // Stored text is refused in each of these cases: shorter than a block, missing the count, a
    // count not wholly digits, a count of 16 or more, or a count longer than two characters.
    const std::pair<const char*, QByteArray> cases[] = {
        {"shorter than a block", "123456789012345"},
        {"no filler count", block},
        {"count not digits", block + "x"},
        {"count partly digits", block + "1x"},
        {"count beyond a block", block + "16"},
        {"three trailing characters", block + "100"},
    };
    for (const auto& [name, stored] : cases) EXPECT_EQ(DecipherSitePassword(stored, kKey), "") << name;
}

TEST(SitePassword, OldKeyComesFromTheSettingWithTheBuiltInDefault) {
    TempHome home;
    const Rc6::Key builtIn = LegacySitePasswordKey();
    const QByteArray stored = EncipherSitePassword("secret", builtIn);

    // A key entry of the wrong length is ignored, and the built-in key is kept.
    RegistryHive::instance().writeBinary(sectionPath(kSettingsSection),
                                         QString::fromLatin1(kSitePasswordKeyEntry), "too short");
    EXPECT_EQ(LegacySitePasswordKey(), builtIn) << "a value of the wrong size is passed over";

    RegistryHive::instance().writeBinary(sectionPath(kSettingsSection),
                                         QString::fromLatin1(kSitePasswordKeyEntry),
                                         QByteArray(reinterpret_cast<const char*>(kKey.data()), 16));
    EXPECT_EQ(LegacySitePasswordKey(), kKey);
    // Once the entry supplies a different key, the password enciphered with the built-in key no
    // longer deciphers to the same text.
    EXPECT_NE(DecipherSitePassword(stored, LegacySitePasswordKey()), "secret");
}
