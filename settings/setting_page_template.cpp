// Dialog template 129: the setting page.
#include "settings/setting_page.h"

namespace {

using plat::ControlKind;
using plat::ControlTemplate;

// Horizontal scrolling lets a one-line edit take more text than fits its width, up to the limits
// set in DoDataExchange. IDC_CONTENT spells out its own styles without it, so that its long lines
// wrap and scroll vertically instead.
constexpr unsigned kEdit = plat::kWsBorder | plat::kWsTabStop | plat::kEsAutoHScroll;
constexpr unsigned kCheck = plat::kWsTabStop;
// The same value as kCheck and kRadio: the ControlKind in each row tells the three apart, not the
// style.
constexpr unsigned kButton = plat::kWsTabStop;
// Has no kWsGroup, because that style starts a new group. Only IDC_SECURITY_NONE adds it, which
// puts the two buttons after it in its group; with the style on all three, each would be a group
// of one and checking one would not clear the others.
constexpr unsigned kRadio = plat::kWsTabStop;
// No tab stop, since a label takes no input. The group style on the first label also ends the
// group that the radio buttons opened further up in the table.
constexpr unsigned kLabel = plat::kWsGroup;

// Tab order first, then the labels without an id and the group boxes.
constexpr ControlTemplate kControls[] = {
    {IDC_RUN_AT_BOOT, ControlKind::CheckBox, u"开机自动运行", 7, 3, 58, 10, kCheck},
    {IDC_AUTO_RUN, ControlKind::CheckBox, u"运行程序后自动启动", 78, 3, 86, 10, kCheck},
    {IDC_ALWAYS_REPORT, ControlKind::CheckBox, u"IP没变也报告", 177, 3, 67, 10, kCheck},
    {IDC_POP, ControlKind::CheckBox, u"启用气泡提示", 257, 3, 64, 10, kCheck},
    {IDC_IP_SOURCE, ControlKind::Edit, u"", 57, 22, 253, 14, kEdit},
    {IDC_IP_FORMAT, ControlKind::Edit, u"", 57, 37, 253, 14, kEdit},
    {IDC_MINUTE, ControlKind::Edit, u"", 79, 56, 33, 14, kEdit},
    {IDC_TEST_IP_SOURCE, ControlKind::PushButton, u"测试IP源", 176, 56, 50, 14, kButton},
    // Beside the test button, in the IP source's box.
    {IDC_CHECK_IP, ControlKind::CheckBox, u"只接受公网IPv4地址", 230, 58, 86, 10, kCheck},
    // The IPv6 watch's box, below the IP source's and laid out like it.
    {IDC_IP_SOURCE6, ControlKind::Edit, u"", 57, 81, 253, 14, kEdit},
    {IDC_IP_FORMAT6, ControlKind::Edit, u"", 57, 97, 105, 14, kEdit},
    {IDC_IPV6, ControlKind::CheckBox, u"监视IPv6地址", 168, 99, 60, 10, kCheck},
    {IDC_TEST_IP_SOURCE6, ControlKind::PushButton, u"测试IPv6源", 250, 97, 60, 14, kButton},
    {IDC_SEND_EMAIL, ControlKind::CheckBox, u"发送邮件通知", 7, 123, 64, 10, kCheck},
    {IDC_SMTP, ControlKind::Edit, u"", 56, 137, 105, 14, kEdit},
    {IDC_USER_NAME, ControlKind::Edit, u"", 56, 153, 105, 14, kEdit},
    {IDC_RECV_NAME, ControlKind::Edit, u"", 56, 169, 105, 14, kEdit},
    {IDC_PORT, ControlKind::Edit, u"", 204, 137, 105, 14, kEdit},
    // Above the port, on the row of the mail check box: how the connection is secured.
    {IDC_SECURITY_NONE, ControlKind::RadioButton, u"无", 179, 123, 26, 10, kRadio | plat::kWsGroup},
    {IDC_SECURITY_STARTTLS, ControlKind::RadioButton, u"STARTTLS", 207, 123, 51, 10, kRadio},
    {IDC_SECURITY_TLS, ControlKind::RadioButton, u"SSL/TLS", 260, 123, 46, 10, kRadio},
    {IDC_PASSWORD, ControlKind::Edit, u"", 204, 153, 105, 14, kEdit | plat::kEsPassword},
    {IDC_SUBJECT, ControlKind::Edit, u"", 56, 188, 254, 14, kEdit},
    {IDC_CONTENT, ControlKind::Edit, u"", 56, 207, 254, 22,
     plat::kWsBorder | plat::kWsTabStop | plat::kEsMultiLine | plat::kEsAutoVScroll |
         plat::kWsVScroll},
    {IDC_TEST_MAIL, ControlKind::PushButton, u"测试email", 176, 171, 50, 14, kButton},
    {IDC_EXEC, ControlKind::CheckBox, u"存储IP地址文件,并以之为参数运行以下命令", 7, 242, 169, 10,
     kCheck},
    {IDC_EXEC_COMMAND, ControlKind::Edit, u"", 7, 255, 253, 14, kEdit},
    {IDC_TEST_COMMAND, ControlKind::PushButton, u"测试", 262, 255, 50, 14, kButton},
    {IDC_SAVE, ControlKind::PushButton, u"保存", 5, 280, 50, 14, kButton},
    {-1, ControlKind::Label, u"IP源", 8, 25, 16, 8, kLabel},
    {-1, ControlKind::Label, u"IPv6源", 8, 84, 24, 8, kLabel},
    {-1, ControlKind::Label, u"IPv6格式", 8, 100, 32, 8, kLabel},
    {-1, ControlKind::Label, u"IP格式", 8, 39, 24, 8, kLabel},
    {-1, ControlKind::Label, u"检测间隔", 8, 59, 33, 8, kLabel},
    {-1, ControlKind::Label, u"分钟检测一次", 121, 59, 49, 8, kLabel},
    {-1, ControlKind::Label, u"每隔", 57, 59, 17, 8, kLabel},
    {-1, ControlKind::Label, u"SMTP服务器", 7, 140, 42, 8, kLabel},
    {-1, ControlKind::Label, u"发件人邮箱", 7, 156, 41, 8, kLabel},
    {-1, ControlKind::Label, u"密码", 178, 156, 17, 8, kLabel},
    {-1, ControlKind::Label, u"端口", 179, 140, 17, 8, kLabel},
    {-1, ControlKind::Label, u"加密方式", 142, 124, 33, 8, kLabel},
    {-1, ControlKind::Label, u"收件人邮箱", 7, 172, 41, 8, kLabel},
    {-1, ControlKind::Label, u"邮件内容", 7, 207, 33, 8, kLabel},
    {-1, ControlKind::Label, u"邮件主题", 7, 189, 33, 8, kLabel},
    // The template's note has no final full stop; kSettingNote replaces it at the first show.
    {IDC_NOTE, ControlKind::Label, u"注: *代表IP地址,可以用\\r\\n代表回车换行,用\\t代表TAB键", 62,
     283, 251, 13, 0},
    {-1, ControlKind::GroupBox, u"", 4, 15, 314, 63, 0},
    {-1, ControlKind::GroupBox, u"", 4, 79, 314, 33, 0},
    {-1, ControlKind::GroupBox, u"", 4, 113, 314, 121, 0},
    {-1, ControlKind::GroupBox, u"", 4, 235, 314, 42, 0},
};

constexpr plat::DialogTemplate kTemplate{
    CSettingPage::IDD, nullptr, 326, 297, u"MS Shell Dlg", 8, true, false, false, kControls};

}  // namespace

// The way to kTemplate from outside, as the unnamed namespace hides it from setting_page.cpp. The
// reference stays valid for the whole run because the template and its rows are constants with
// static storage, so Create can pass it on without a copy of its own.
const plat::DialogTemplate& SettingPageTemplate() {
    return kTemplate;
}
