// The main window reading settings.ini anew when the configuration command wrote it: the
// page shows the new values, a running cycle stops and starts again with them, a stopped
// one stays stopped, and the address the cycle reported stays the cycle's.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "settings/app_settings.h"
#include "support/free_port.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

namespace app_testing {
namespace {

class Reload : public AppTest {
  protected:
    std::string Source() const {
        return "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/ip.asp";
    }
};

TEST_F(Reload, AStoppedProgramShowsTheNewValuesAndStaysStopped) {
    Start(Checking(Source()).Reported("198.51.100.1"));
    ASSERT_FALSE(g_pMainDlg->IsRunning());
    Config changed = Checking(Source());
    changed.minute = 7;
    changed.lastIP = "198.51.100.99";  // not the cycle's: it stays with what it reported
    WriteBytes(File("settings.ini"), IniText(changed));
    EXPECT_TRUE(g_pMainDlg->ReloadSettings());
    EXPECT_EQ(Page()->GetDlgItemTextW(IDC_MINUTE), u"7");
    EXPECT_EQ(theSettings.nMinute, 7);
    EXPECT_FALSE(g_pMainDlg->IsRunning());
    EXPECT_EQ(Main()->GetDlgItemTextW(plat::kIdOk), u"运行");
    EXPECT_EQ(g_pMainDlg->Engine().Reported(), u"198.51.100.1");
    EXPECT_EQ(theSettings.LastIP, u"198.51.100.1");
    EXPECT_EQ(Count(u"配置已重新读取.\r\n"), 1);
}

TEST_F(Reload, ARunningCycleStopsAndStartsAgainWithTheNewInterval) {
    Config first = Checking(Source());
    first.autoRun = true;
    Start(first);
    ASSERT_TRUE(g_pMainDlg->IsRunning());
    ASSERT_TRUE(WaitChecks(1));
    ForgetLines();
    Config changed = first;
    changed.minute = 3;
    WriteBytes(File("settings.ini"), IniText(changed));
    EXPECT_TRUE(g_pMainDlg->ReloadSettings());
    EXPECT_TRUE(g_pMainDlg->IsRunning());
    EXPECT_EQ(Main()->GetDlgItemTextW(plat::kIdOk), u"停止");
    EXPECT_EQ(g_pMainDlg->Engine().SecondsToNextCheck(), 3 * 60);
    const std::vector<std::u16string> lines = Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], u"定时器关闭,停止运行.\r\n\n");
    EXPECT_EQ(lines[1], u"配置已重新读取.\r\n");
    EXPECT_EQ(lines[2], u"定时器[3分钟]设置成功,开始运行 ... \r\n");
    ASSERT_TRUE(WaitChecks(2));  // the check of the new start
}

}  // namespace
}  // namespace app_testing
