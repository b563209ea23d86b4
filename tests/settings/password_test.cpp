#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../win32/wine.h"
#include "settings/build_config.h"
#include "settings/password.h"

namespace {

bool BuildUsesTheDefaults() {
    const unsigned char key[] = {ZEMBRA_PASSWORD_KEY_BYTES};
    return ZEMBRA_PASSWORD_E_POSITION == 0 && std::memcmp(key, "Kv3!Rw8z", 8) == 0;
}

TEST(Password, AnEmptyPasswordIsStoredEmpty) {
    EXPECT_EQ(EncryptPassword(u""), u"");
    EXPECT_EQ(DecryptPassword(u""), u"");
}

TEST(Password, TheStoredFormGrowsByWholeBlocksOnOneLine) {
    struct Case {
        size_t bytes;
        size_t chars;
    } cases[] = {{1, 12},  {7, 12},  {8, 12},  {9, 24},  {16, 24},  {17, 32},
                 {48, 64}, {49, 76}, {56, 76}, {57, 88}, {200, 268}};
    for (const Case& c : cases) {
        std::u16string clear;
        for (size_t i = 0; i < c.bytes; ++i) {
            clear.push_back(static_cast<char16_t>(u'!' + i % 90));
        }
        std::u16string stored = EncryptPassword(clear);
        EXPECT_EQ(stored.size(), c.chars) << c.bytes << " bytes";
        EXPECT_EQ(stored.find_first_of(u"\r\n"), std::u16string::npos) << c.bytes << " bytes";
        if (c.bytes <= 8) {
            EXPECT_EQ(stored.back(), u'=') << "8 enciphered bytes end in a padded group";
        }
        EXPECT_EQ(DecryptPassword(stored), clear) << c.bytes << " bytes";
    }
}

TEST(Password, ChineseCountsInTheAnsiCodePageAndReadsBack) {
    // Two bytes each in the ANSI code page: four characters and "ab" fill ten bytes.
    std::u16string clear = u"邮件密码ab";
    std::u16string stored = EncryptPassword(clear);
    EXPECT_EQ(stored.size(), 24u);
    EXPECT_EQ(DecryptPassword(stored), clear);
    // What the code page lacks does not survive. (Wine's converter gives "??" for the
    // character's two units.)
    if (!RunningUnderWine()) {
        EXPECT_EQ(DecryptPassword(EncryptPassword(u"a😀")), u"a?");
    }
}

TEST(Password, TheDefaultKeyGivesTheseStoredForms) {
    if (!BuildUsesTheDefaults()) {
        GTEST_SKIP() << "built with another key or expansion table";
    }
    // Computed with another DES implementation under the key Kv3!Rw8z.
    EXPECT_EQ(EncryptPassword(u"secret"), u"37kK1FBtA4c=");
    EXPECT_EQ(EncryptPassword(u"12345678"), u"RBQEE/J4sTw=");
    EXPECT_EQ(EncryptPassword(u"密码abc"), u"L2Zx2ltBadc=");
    EXPECT_EQ(DecryptPassword(u"L2Zx2ltBadc="), u"密码abc");
}

TEST(Password, StoredFormsThatCannotBeReadGiveAnEmptyPassword) {
    std::u16string stored = EncryptPassword(u"secret");
    const std::u16string bad[] = {
        stored.substr(0, 10),  // cut in the middle of a group
        stored.substr(0, 8),   // whole groups, but six bytes: not a block
        u"QUJD",               // three bytes
        u"not base64!",
        u"@@@",
    };
    for (const std::u16string& s : bad) {
        EXPECT_EQ(DecryptPassword(s), u"") << std::string(s.begin(), s.end());
    }
}

TEST(Password, LineBreaksInsideTheStoredFormAreSkipped) {
    // A long stored form as the Windows program wrapped it: a line break after 76 characters.
    std::u16string clear(60, u'p');
    std::u16string stored = EncryptPassword(clear);
    ASSERT_GT(stored.size(), 76u);
    std::u16string wrapped = stored.substr(0, 76) + u"\r\n" + stored.substr(76);
    EXPECT_EQ(DecryptPassword(wrapped), clear);
}

}  // namespace
