// The Win32 backend of the services without a window: the profile file on disk, the Run
// key, the shell's "open", the module path.
#include <windows.h>

#include <aclapi.h>
#include <gtest/gtest.h>
#include <shellapi.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/autostart.h"
#include "platform/module.h"
#include "platform/profile.h"
#include "platform/shell.h"
#include "settings/run_at_boot.h"
#include "temp_folder.h"
#include "wine.h"

namespace {

const wchar_t* W(const std::u16string& s) {
    return reinterpret_cast<const wchar_t*>(s.c_str());
}

TEST(ProfileFileOnDisk, WritesReadsAndKeepsTheOtherLines) {
    TempFolder dir;
    const std::u16string path = dir.File(u"settings.ini");
    WriteBytes(path, "; kept\r\n[SETTING]\r\nnMinute=5\r\nbPop=1\r\n");
    plat::ProfileFile file(path);
    EXPECT_EQ(file.GetProfileIntW(u"setting", u"NMINUTE", 10), 5);
    ASSERT_TRUE(file.WriteProfileIntW(u"SETTING", u"nMinute", 7));
    ASSERT_TRUE(file.WriteProfileStringW(u"IP", u"LastIP", u"203.0.113.9"));
    EXPECT_EQ(ReadBytes(path),
              "; kept\r\n[SETTING]\r\nnMinute=7\r\nbPop=1\r\n[IP]\r\nLastIP=203.0.113.9\r\n");
    // The new file was renamed over the old one: nothing else is left in the folder.
    EXPECT_EQ(CountFiles(dir.Path()), 1);
}

TEST(ProfileFileOnDisk, ChineseValuesGoOutInUtf8AndAnsiFilesReadInCodePage936) {
    TempFolder dir;
    const std::u16string path = dir.File(u"settings.ini");
    // A file as the original program leaves it: the ANSI code page (936 here).
    WriteBytes(path, "[EMAIL]\r\nstrSubject=IP\xB5\xD8\xD6\xB7\r\n");
    plat::ProfileFile file(path);
    EXPECT_EQ(file.GetProfileStringW(u"EMAIL", u"strSubject", u""), u"IP地址");
    ASSERT_TRUE(file.WriteProfileStringW(u"EMAIL", u"strContent", u"中文"));
    EXPECT_EQ(ReadBytes(path),
              "[EMAIL]\r\nstrSubject=IP\xE5\x9C\xB0\xE5\x9D\x80\r\nstrContent="
              "\xE4\xB8\xAD\xE6\x96\x87\r\n");
}

TEST(ProfileFileOnDisk, MissingFileReadsEmptyAndUnreadableOnesFail) {
    TempFolder dir;
    plat::Profile profile;
    EXPECT_TRUE(plat::ReadProfile(dir.File(u"none.ini"), profile));
    EXPECT_FALSE(plat::ReadProfile(dir.Path(), profile)) << "a folder is no profile file";
    // A folder that is not there: the write fails and leaves nothing behind.
    EXPECT_FALSE(plat::WriteProfile(dir.File(u"missing\\settings.ini"), profile));
    EXPECT_EQ(CountFiles(dir.Path()), 0);
}

// A save killed on its way leaves its new file beside settings.ini; the next save removes
// it, but not one whose writer is still at work, nor the user's own files.
TEST(ProfileFileOnDisk, TheNextWriteRemovesWhatAKilledWriteLeft) {
    TempFolder dir;
    const std::u16string path = dir.File(u"settings.ini");
    const std::u16string left = path + u".4242.7.tmp";
    const std::u16string busy = path + u".4243.1.tmp";
    const std::u16string mine = path + u".old.tmp";
    for (const std::u16string& name : {left, busy, mine}) {
        WriteBytes(name, "strPwd=stored form\r\n");
    }
    // Open without sharing, as a writer holds its new file.
    HANDLE writer = ::CreateFileW(W(busy), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(plat::ProfileFile(path).WriteProfileIntW(u"SETTING", u"nMinute", 3));
    EXPECT_FALSE(Exists(left));
    EXPECT_TRUE(Exists(busy));
    EXPECT_TRUE(Exists(mine));
    ::CloseHandle(writer);
    ASSERT_TRUE(plat::ProfileFile(path).WriteProfileIntW(u"SETTING", u"nMinute", 4));
    EXPECT_FALSE(Exists(busy));
    EXPECT_TRUE(Exists(mine));
    EXPECT_EQ(CountFiles(dir.Path()), 2) << "settings.ini and the user's own file";
}

TEST(ProfileFileOnDisk, OnlyItsOwnerMayOpenTheFile) {
    if (RunningUnderWine()) {
        GTEST_SKIP() << "Wine keeps no access list of a file";
    }
    TempFolder dir;
    const std::u16string path = dir.File(u"settings.ini");
    ASSERT_TRUE(plat::ProfileFile(path).WriteProfileStringW(u"EMAIL", u"strPwd", u"secret"));
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(::GetNamedSecurityInfoW(W(path), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, &dacl, nullptr, &descriptor),
              ERROR_SUCCESS);
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 1) << "one entry: the user who wrote it";
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    EXPECT_TRUE(control & SE_DACL_PROTECTED) << "nothing inherited from the folder";
    ::LocalFree(descriptor);
}

// The Run key of the current user; the test puts back what it found.
class RunKey : public ::testing::Test {
  protected:
    void SetUp() override { hadEntry_ = plat::ReadAutostartCommand(saved_); }
    void TearDown() override {
        if (hadEntry_) {
            plat::WriteAutostartCommand(saved_);
        } else {
            plat::RemoveAutostartEntry();
        }
    }

  private:
    bool hadEntry_ = false;
    std::u16string saved_;
};

TEST_F(RunKey, TheValueZembraHoldsTheCommandLineAsText) {
    const std::u16string command = u"\"C:\\Program Files\\Zembra 工具\\zembra.exe\" hide";
    ASSERT_TRUE(plat::WriteAutostartCommand(command));
    std::u16string read;
    ASSERT_TRUE(plat::ReadAutostartCommand(read));
    EXPECT_EQ(read, command);

    // What other programs see: a REG_SZ named "zembra" under the Run key.
    wchar_t raw[512] = {};
    DWORD type = 0;
    DWORD size = sizeof raw;
    ASSERT_EQ(
        ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                       L"zembra", RRF_RT_ANY, &type, raw, &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(raw)), command);

    ASSERT_TRUE(plat::RemoveAutostartEntry());
    EXPECT_FALSE(plat::ReadAutostartCommand(read));
    EXPECT_FALSE(plat::RemoveAutostartEntry()) << "nothing left to remove";
}

// The program reads its own command line with the system's splitter: the entry written for
// a folder named on the command line must give back that folder whole, also one that ends
// in a backslash (a drive's root), where a plain closing quote would be taken as escaped.
TEST(RunAtBoot, TheEntrysCommandLineGivesBackTheFolderWhole) {
    for (const std::u16string folder :
         {u"C:\\Zembra 数据", u"D:\\", u"C:\\files\\", u"\\\\server\\share\\"}) {
        SetRunAtBootFolder(folder);
        const std::u16string command = RunAtBootCommand();
        int count = 0;
        wchar_t** args = ::CommandLineToArgvW(W(command), &count);
        ASSERT_NE(args, nullptr);
        std::vector<std::u16string> got;
        for (int i = 0; i < count; ++i) {
            got.emplace_back(reinterpret_cast<const char16_t*>(args[i]));
        }
        ::LocalFree(args);
        const std::vector<std::u16string> want = {plat::GetModuleFileNameW(), u"--dir", folder,
                                                  u"hide"};
        EXPECT_EQ(got, want) << "folder of " << folder.size() << " units";
    }
    SetRunAtBootFolder(u"");
}

// Ticking the page's box writes this program's own command line under the Run key.
TEST_F(RunKey, TheProgramWritesAndKnowsItsOwnEntry) {
    SetRunAtBootFolder(u"");
    const std::u16string command = Quoted(plat::GetModuleFileNameW()) + u" hide";
    EXPECT_EQ(RunAtBootCommand(), command);
    ASSERT_TRUE(ApplyRunAtBoot(true));
    std::u16string read;
    ASSERT_TRUE(plat::ReadAutostartCommand(read));
    EXPECT_EQ(read, command);
    EXPECT_TRUE(IsRunAtBootRegistered());
    // Windows paths ignore letter case: the same program in other letters is still ours.
    std::u16string upper = command;
    for (char16_t& c : upper) {
        c = c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
    }
    ASSERT_TRUE(plat::WriteAutostartCommand(upper));
    EXPECT_TRUE(IsRunAtBootRegistered());
    ASSERT_TRUE(ApplyRunAtBoot(false));
    EXPECT_FALSE(IsRunAtBootRegistered());
}

std::u16string BesideThisTest(const std::u16string& name) {
    std::u16string own = plat::GetModuleFileNameW();
    return own.substr(0, own.rfind(plat::kPathSeparator) + 1) + name;
}

TEST(ModulePath, IsTheFullWindowsPathOfTheProgram) {
    std::u16string own = plat::GetModuleFileNameW();
    ASSERT_GT(own.size(), 3u);
    EXPECT_EQ(own.substr(1, 2), u":\\");
    EXPECT_TRUE(own.ends_with(u"\\backend_test.exe"));
}

// The folder named with --dir is kept in its full form, so the command gets IP.TXT by its
// whole path; a network share must stay a share, not become a folder of the current drive.
TEST(ModulePath, AFullPathKeepsTheShareAndTakesOutDots) {
    wchar_t current[MAX_PATH] = {};
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, current), 0u);
    std::u16string here(reinterpret_cast<const char16_t*>(current));
    if (here.back() != u'\\') {
        here += u'\\';
    }
    struct Case {
        std::u16string path;
        std::u16string full;
    } const cases[] = {
        {u"\\\\server\\share\\ip\\..\\zembra", u"\\\\server\\share\\zembra"},
        {u"\\\\server\\share\\", u"\\\\server\\share\\"},
        {u"C:\\Zembra\\.\\数据\\..\\files\\", u"C:\\Zembra\\files\\"},
        {u"D:\\", u"D:\\"},
        {u"files\\ip", here + u"files\\ip"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::FullPath(c.path), c.full);
    }
    EXPECT_EQ(plat::FullPath(u""), u"");
}

TEST(ShellOpen, StartsTheProgramWithItsParametersAsOneArgument) {
    const std::u16string recorder = BesideThisTest(u"record_args.exe");
    const std::u16string record = recorder + u".args";
    struct Case {
        std::u16string parameters;
        std::string argument;
    } const cases[] = {
        {u"C:\\Program Files\\Zembra\\IP.TXT", "C:\\Program Files\\Zembra\\IP.TXT"},
        {u"C:\\地址\\IP.TXT", "C:\\\xE5\x9C\xB0\xE5\x9D\x80\\IP.TXT"},
        {u"D:\\a \"quoted\" dir\\", "D:\\a \"quoted\" dir\\"},
    };
    for (const Case& c : cases) {
        ::DeleteFileW(W(record));
        ASSERT_GT(plat::ShellExecuteOpen(recorder, c.parameters), 32);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Exists(record) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(ReadBytes(record), c.argument + "\n");
    }
    ::DeleteFileW(W(record));
}

// A command that begins with a quote: the quoted program, then the arguments typed after
// it, then the file's path; without the quote the whole text names the program.
TEST(ShellOpen, AQuotedProgramTakesTheArgumentsThatFollowBeforeTheFile) {
    const std::u16string recorder = BesideThisTest(u"record_args.exe");
    const std::u16string record = recorder + u".args";
    struct Case {
        std::u16string command;
        std::u16string parameters;
        std::string arguments;
    } const cases[] = {
        {Quoted(recorder) + u" --flag \"two words\"", u"C:\\a dir\\IP.TXT",
         "--flag\ntwo words\nC:\\a dir\\IP.TXT\n"},
        {Quoted(recorder) + u"  only", u"", "only\n"},
        {Quoted(recorder), u"C:\\IP.TXT", "C:\\IP.TXT\n"},
        {recorder, u"C:\\IP.TXT", "C:\\IP.TXT\n"},
    };
    for (const Case& c : cases) {
        ::DeleteFileW(W(record));
        ASSERT_GT(plat::ShellExecuteOpen(c.command, c.parameters), 32);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Exists(record) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(ReadBytes(record), c.arguments);
    }
    ::DeleteFileW(W(record));
    EXPECT_LE(plat::ShellExecuteOpen(recorder + u" --flag", u"x"), 32);
    EXPECT_LE(plat::ShellExecuteOpen(u"\"\" --flag", u"x"), 32);
}

TEST(ShellOpen, AMissingProgramIsReportedAsTheShellDoes) {
    EXPECT_EQ(plat::ShellExecuteOpen(BesideThisTest(u"no-such-program.exe"), u"x"), SE_ERR_FNF);
    EXPECT_LE(plat::ShellExecuteOpen(u"", u""), 32);
}

}  // namespace
