// A setting page on the headless backend, the log's lines and a scratch folder that
// holds settings.ini and the autostart entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "log/logger.h"
#include "platform/headless/headless_ui.h"
#include "platform/profile.h"
#include "settings/setting_page.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/text.h"

namespace testing_support {

// The text of every log line since the test began, without its time stamp.
inline std::vector<std::u16string>& LogLines() {
    static std::vector<std::u16string> lines;
    return lines;
}

class Capture : public TavoLogger::Appender {
  public:
    int write(const std::u16string& line) override {
        // "MM/DD/YYYY-HH:MM:SS - " comes first.
        LogLines().push_back(line.size() >= 22 ? line.substr(22) : line);
        return 0;
    }
    bool isReady() const override { return true; }
    void close() override {}
};

class SettingsFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (theLogger.init(u"%m/%d/%Y-%H:%M:%S")) {
            theLogger.addAppender(std::make_unique<Capture>());
        }
    }

    void SetUp() override {
        plat::SetUi(&ui);
        ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
        profile.SetPath(dir.wfile("settings.ini"));
        LogLines().clear();
        ASSERT_TRUE(page.Create(nullptr));
        hwnd = page.GetSafeHwnd();
    }
    void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

  public:  // for the cases of table-driven tests
    std::string File() const { return dir.file("settings.ini"); }
    void Type(int id, std::u16string_view text) { hwnd->SetDlgItemTextW(id, text); }
    std::u16string Shown(int id) const { return hwnd->GetDlgItemTextW(id); }

    TempDir dir;
    plat::HeadlessUi ui;
    plat::ProfileFile profile;
    CSettingPage page;  // after ui: its window goes first
    plat::HWND hwnd = nullptr;
};

}  // namespace testing_support
