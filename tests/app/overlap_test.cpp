// Checks and mails that take longer than the interval: a query still under way holds the
// next ones back, and a mail that ends late does not bring back an older address.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "held_peer.h"
#include "settings/app_settings.h"
#include "support/files.h"
#include "zembra_app.h"
#include "zembra_dlg.h"

namespace app_testing {
namespace {

using Overlap = AppTest;

const std::u16string kSkipped = u"上次检测尚未结束,跳过本次检测.\r\n";

TEST_F(Overlap, ASlowSourceHoldsBackTheNextChecksWithoutPilingUpWorkers) {
    HeldPeer source(HeldPeer::Protocol::Http, "IP:[203.0.113.7]");
    ASSERT_TRUE(source.ok());
    Config config;
    config.source = "http://127.0.0.1:" + std::to_string(source.port()) + "/ip.html";
    Start(config);
    theSettings.nMinute = 0;  // a check on every tick (settings.ini can no longer ask for it)

    ui.ClickButton(Main(), plat::kIdOk);
    // The cycle's own one-second timer is set to an hour, so that on a slow machine no real
    // tick adds a check or a skip to the ticks counted here; stopping still finds it.
    ASSERT_TRUE(Main()->SetTimer(100, 3600 * 1000));
    ASSERT_TRUE(ui.PumpUntil([&] { return source.Waiting() == 1; }, 20s));
    const size_t threads = CountEntries("/proc/self/task");
    const size_t descriptors = CountEntries("/proc/self/fd");
    Ticks(50);
    ui.PumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(Count(kSkipped), 50);
    EXPECT_EQ(source.Accepted(), 1);
    EXPECT_LE(CountEntries("/proc/self/task"), threads);
    EXPECT_LE(CountEntries("/proc/self/fd"), descriptors);
    EXPECT_EQ(checks_, 0);

    // Once the answer is in, the next tick checks again.
    source.Release();
    ASSERT_TRUE(WaitChecks(1));
    EXPECT_EQ(Count(u"最新IP: [203.0.113.7], 已报告的IP: [0.0.0.0].\r\n"), 1);
    Ticks(1);
    ASSERT_TRUE(WaitChecks(2));
    EXPECT_EQ(source.Accepted(), 2);
    EXPECT_EQ(Count(kSkipped), 50);
    ui.ClickButton(Main(), plat::kIdOk);
}

TEST_F(Overlap, AMailThatEndsLateKeepsTheNewerAddress) {
    StartIpSource("5.5.5.5");
    HeldPeer mail(HeldPeer::Protocol::Smtp, "", {1});  // the first mail waits for its answer
    ASSERT_TRUE(mail.ok());
    Config config;
    config.source = SourceUrl();
    config.sendEmail = true;  // mail only: the mail's result stores the address
    config.port = mail.port();
    Start(config);

    ui.ClickButton(Main(), plat::kIdOk);
    ASSERT_TRUE(ui.PumpUntil([&] { return mail.Waiting() == 1; }, 20s));
    SetAddress("6.6.6.6");
    Ticks(600);  // the next check, ten minutes on
    ASSERT_TRUE(WaitChecks(1));
    EXPECT_EQ(StoredIP(), "6.6.6.6");

    mail.Release();
    ASSERT_TRUE(WaitChecks(2));
    EXPECT_EQ(checkResults_, (std::vector<bool>{true, true})) << "both mails went out";
    EXPECT_EQ(mail.Accepted(), 2);
    EXPECT_EQ(StoredIP(), "6.6.6.6");
    EXPECT_EQ(Title(), u"6.6.6.6 - " + std::u16string(kCaption));
    EXPECT_EQ(ui.Tray().data.szTip, u"6.6.6.6");
    ui.ClickButton(Main(), plat::kIdOk);
}

}  // namespace
}  // namespace app_testing
