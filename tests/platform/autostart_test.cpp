#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/autostart.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/text.h"

namespace {

using support::RunInChild;

// Points the configuration folder into a scratch folder for the test's time.
class Autostart : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        entry = dir.file("autostart/zembra.desktop");
    }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

    TempDir dir;
    std::string entry;
};

TEST_F(Autostart, WritesADesktopEntryThatRunsTheCommandLine) {
    std::u16string none;
    EXPECT_FALSE(plat::ReadAutostartCommand(none));
    EXPECT_EQ(plat::AutostartEntryPath(), Wide(entry));
    ASSERT_TRUE(plat::WriteAutostartCommand(u"\"/opt/zembra/bin/zembra\" hide"));
    EXPECT_EQ(ReadBytes(entry),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Zembra\n"
              "Exec=\"/opt/zembra/bin/zembra\" hide\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    struct stat st {};
    ASSERT_EQ(::stat(entry.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    std::u16string command;
    ASSERT_TRUE(plat::ReadAutostartCommand(command));
    EXPECT_EQ(command, u"\"/opt/zembra/bin/zembra\" hide");
}

TEST_F(Autostart, AwkwardPathsSurviveTheEntrysQuoting) {
    struct Case {
        std::u16string command;
        const char* exec;  // as the Exec line of the file must hold it
    } cases[] = {
        {u"\"/home/me/my apps/zembra\" hide", "\"/home/me/my apps/zembra\" hide"},
        {u"\"/srv/$HOME/`x`/zembra\" hide", "\"/srv/\\\\$HOME/\\\\`x\\\\`/zembra\" hide"},
        {u"\"/srv/a\\b/zembra\" hide", "\"/srv/a\\\\\\\\b/zembra\" hide"},
        {u"\"/srv/100%/zembra\" hide", "\"/srv/100%%/zembra\" hide"},
        {u"\"/home/张三/zembra\" hide", "\"/home/张三/zembra\" hide"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::WriteAutostartCommand(c.command));
        EXPECT_NE(ReadBytes(entry).find(std::string("\nExec=") + c.exec + "\n"), std::string::npos)
            << ReadBytes(entry);
        std::u16string back;
        ASSERT_TRUE(plat::ReadAutostartCommand(back));
        EXPECT_EQ(back, c.command) << Utf8(c.command);
    }
}

TEST_F(Autostart, RemovingTheEntryFailsWhenThereIsNone) {
    EXPECT_FALSE(plat::RemoveAutostartEntry());
    ASSERT_TRUE(plat::WriteAutostartCommand(u"\"/x/zembra\" hide"));
    EXPECT_TRUE(plat::RemoveAutostartEntry());
    std::u16string command;
    EXPECT_FALSE(plat::ReadAutostartCommand(command));
    EXPECT_FALSE(plat::RemoveAutostartEntry());
}

TEST_F(Autostart, HandWrittenEntriesReadByTheDesktopsRules) {
    std::filesystem::create_directories(dir.file("autostart"));
    WriteBytes(entry,
               "# mine\n"
               "[Other Group]\n"
               "Exec=wrong\n"
               "[Desktop Entry]\n"
               "exec=wrong case\n"
               "Exec = \"/x/my\\sapp\" hide\r\n"
               "Exec=second\n");
    std::u16string command;
    ASSERT_TRUE(plat::ReadAutostartCommand(command));
    EXPECT_EQ(command, u"\"/x/my app\" hide");

    // An entry marked Hidden counts as deleted, one the desktop switched off as missing.
    struct Case {
        const char* keys;
        bool counts;
    } const cases[] = {
        {"Hidden=true\n", false},
        {"X-GNOME-Autostart-enabled=false\n", false},
        {"X-GNOME-Autostart-enabled=true\nHidden=false\n", true},
        {"Hidden=false\nX-GNOME-Autostart-enabled=false\n", false},
    };
    for (const Case& c : cases) {
        WriteBytes(entry, std::string("[Desktop Entry]\nExec=\"/x/zembra\" hide\n") + c.keys);
        EXPECT_EQ(plat::ReadAutostartCommand(command), c.counts) << c.keys;
    }
    WriteBytes(entry, "[Desktop Entry]\nType=Application\n");
    EXPECT_FALSE(plat::ReadAutostartCommand(command));
}

TEST_F(Autostart, TheDefaultFolderIsDotConfigInHome) {
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    const char* oldHome = std::getenv("HOME");
    std::string saved = oldHome ? oldHome : "";
    ::setenv("HOME", dir.path().c_str(), 1);
    EXPECT_EQ(plat::AutostartEntryPath(), Wide(dir.file(".config/autostart/zembra.desktop")));
    ASSERT_TRUE(plat::WriteAutostartCommand(u"\"/x/zembra\" hide"));
    EXPECT_TRUE(std::filesystem::exists(dir.file(".config/autostart/zembra.desktop")));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(plat::AutostartEntryPath(), Wide(dir.file(".config/autostart/zembra.desktop")));
    if (oldHome) {
        ::setenv("HOME", saved.c_str(), 1);
    }
}

TEST_F(Autostart, AFolderThatCannotBeWrittenKeepsTheOldEntry) {
    ASSERT_TRUE(plat::WriteAutostartCommand(u"\"/old/zembra\" hide"));
    ::chmod(dir.file("autostart").c_str(), 0555);
    int result = RunInChild(
        [] { return plat::WriteAutostartCommand(u"\"/new/zembra\" hide") ? 1 : 0; }, true);
    EXPECT_EQ(result, 0);
    std::u16string command;
    ASSERT_TRUE(plat::ReadAutostartCommand(command));
    EXPECT_EQ(command, u"\"/old/zembra\" hide");
}

}  // namespace
