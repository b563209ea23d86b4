/*
 * Describes four dialogs purely as constant data: each template at the end names its size, font
 * and flags and refers to one of the control tables above it. A table row gives id, kind, text,
 * position, size and style. Ids are looked up within one window, so they repeat between tables:
 * 1009 is the list of the main window but an edit on the settings page. Rows with id -1 are not
 * meant to be addressed. The screenshot program fills controls by these ids, so a changed id must
 * be changed there too.
 */
#include "test_templates.h"

namespace guitest {

using plat::ControlKind;
using plat::ControlTemplate;

namespace {

// For single-line edits, which scroll sideways when the text is longer than the box. The
// multi-line edits spell out their own styles instead.
constexpr unsigned kEdit = plat::kWsBorder | plat::kWsTabStop | plat::kEsAutoHScroll;
constexpr unsigned kCheck = plat::kWsTabStop;
constexpr unsigned kButton = plat::kWsTabStop;
constexpr unsigned kText = plat::kWsGroup;

// The label made of underscores serves as a dividing line: the list ends at 7 + 240 = 247, the
// line sits at 249 and the buttons start at 261.
const ControlTemplate kMainControls[] = {
    {1009, ControlKind::ListView, nullptr, 7, 7, 43, 240, plat::kWsBorder | plat::kWsTabStop},
    {1010, ControlKind::PushButton, u"清空日志", 7, 261, 50, 14, kButton},
    {1011, ControlKind::PushButton, u"清除已记录的IP", 62, 261, 60, 14, kButton},
    {1, ControlKind::DefPushButton, u"运行", 223, 261, 50, 14, kButton},
    {2, ControlKind::PushButton, u"退出", 278, 261, 50, 14, kButton},
    {-1, ControlKind::Label,
     u"________________________________________________________________________________________"
     u"________",
     7, 249, 325, 8, plat::kWsDisabled},
};

// Three untitled group boxes frame the rows without overlapping: 15 to 78, 79 to 200 and 201 to
// 243, with the save button below at 246. A control that moves should stay inside its frame. 1020
// leaves out kEsAutoHScroll, unlike the other edits. The note in 1017 doubles its backslashes so
// that the user reads the escape codes themselves instead of getting a line break or a tab.
const ControlTemplate kPageControls[] = {
    {1012, ControlKind::CheckBox, u"开机自动运行", 7, 3, 58, 10, kCheck},
    {1013, ControlKind::CheckBox, u"运行程序后自动启动", 78, 3, 86, 10, kCheck},
    {1018, ControlKind::CheckBox, u"IP没变也报告", 177, 3, 67, 10, kCheck},
    {1019, ControlKind::CheckBox, u"启用气泡提示", 257, 3, 64, 10, kCheck},
    {1000, ControlKind::Edit, u"", 57, 22, 253, 14, kEdit},
    {1001, ControlKind::Edit, u"", 57, 37, 253, 14, kEdit},
    {1002, ControlKind::Edit, u"", 79, 56, 33, 14, kEdit},
    {1010, ControlKind::PushButton, u"测试IP源", 176, 56, 50, 14, kButton},
    {1004, ControlKind::CheckBox, u"发送邮件通知", 7, 89, 64, 10, kCheck},
    {1003, ControlKind::Edit, u"", 56, 103, 105, 14, kEdit},
    {1005, ControlKind::Edit, u"", 56, 119, 105, 14, kEdit},
    {1009, ControlKind::Edit, u"", 56, 135, 105, 14, kEdit},
    {1008, ControlKind::Edit, u"", 204, 103, 105, 14, kEdit},
    {1006, ControlKind::Edit, u"", 204, 119, 105, 14, kEdit | plat::kEsPassword},
    {1021, ControlKind::Edit, u"", 56, 154, 254, 14, kEdit},
    {1020, ControlKind::Edit, u"", 56, 173, 254, 22,
     plat::kWsBorder | plat::kWsTabStop | plat::kEsMultiLine | plat::kEsAutoVScroll |
         plat::kWsVScroll},
    {1011, ControlKind::PushButton, u"测试email", 176, 137, 50, 14, kButton},
    {1014, ControlKind::CheckBox, u"存储IP地址文件,并以之为参数运行以下命令", 7, 208, 169, 10,
     kCheck},
    {1015, ControlKind::Edit, u"", 7, 221, 253, 14, kEdit},
    {1016, ControlKind::PushButton, u"测试", 262, 221, 50, 14, kButton},
    {1007, ControlKind::PushButton, u"保存", 5, 246, 50, 14, kButton},
    {-1, ControlKind::Label, u"IP源", 8, 25, 16, 8, kText},
    {-1, ControlKind::Label, u"IP格式", 8, 39, 24, 8, kText},
    {-1, ControlKind::Label, u"检测间隔", 8, 59, 33, 8, kText},
    {-1, ControlKind::Label, u"分钟检测一次", 121, 59, 49, 8, kText},
    {-1, ControlKind::Label, u"每隔", 57, 59, 17, 8, kText},
    {-1, ControlKind::Label, u"SMTP服务器", 7, 106, 42, 8, kText},
    {-1, ControlKind::Label, u"发件人邮箱", 7, 122, 41, 8, kText},
    {-1, ControlKind::Label, u"密码", 178, 122, 17, 8, kText},
    {-1, ControlKind::Label, u"端口", 179, 106, 17, 8, kText},
    {-1, ControlKind::Label, u"收件人邮箱", 7, 138, 41, 8, kText},
    {-1, ControlKind::Label, u"邮件内容", 7, 173, 33, 8, kText},
    {-1, ControlKind::Label, u"邮件主题", 7, 155, 33, 8, kText},
    {1017, ControlKind::Label, u"注: *代表IP地址,可以用\\r\\n代表回车换行,用\\t代表TAB键", 62, 249,
     251, 13, 0},
    {-1, ControlKind::GroupBox, u"", 4, 15, 314, 63, 0},
    {-1, ControlKind::GroupBox, u"", 4, 79, 314, 121, 0},
    {-1, ControlKind::GroupBox, u"", 4, 201, 314, 42, 0},
};

// One edit fills the page: its width of 319 equals the template's, and 2 + 258 = 260 stays within
// the height of 261. It has a vertical scroll style but no horizontal one, which suits the
// overlong line that FillLog adds.
const ControlTemplate kLogControls[] = {
    {1000, ControlKind::Edit, u"", 0, 2, 319, 258,
     plat::kWsBorder | plat::kWsTabStop | plat::kWsVScroll | plat::kEsMultiLine |
         plat::kEsReadOnly},
};

// The icon row has one value more than the others, 128, the same icon number that the main window
// and the tray use. The button is centred: 76 + 50 / 2 = 101, half of the box's width of 202.
const ControlTemplate kAboutControls[] = {
    {-1, ControlKind::Icon, nullptr, 14, 14, 21, 20, 0, 128},
    {-1, ControlKind::Label, u"Zembra V1.26 - 监视本机公网IP地址的变化并通知", 42, 14, 153, 8, 0},
    {-1, ControlKind::Label, u"版权所有 (C) 2026", 42, 25, 114, 8, 0},
    {-1, ControlKind::Label, u"本程序按原样提供", 42, 36, 148, 10, 0},
    {1, ControlKind::DefPushButton, u"确定", 76, 54, 50, 14, kButton},
};

}  // namespace

// A const at namespace scope is local to its source file by default; the extern declarations in
// the included header are what make these four visible elsewhere. Of the three flags, the first is
// true for the two child pages alone, the other two for the main window alone.
const plat::DialogTemplate kMainTemplate{102, u"IP - by Tavo", 339,  282,  u"MS Shell Dlg",
                                         9,   false,           true, true, kMainControls};
const plat::DialogTemplate kPageTemplate{129, nullptr, 326,   263,   u"MS Shell Dlg",
                                         8,   true,    false, false, kPageControls};
const plat::DialogTemplate kLogTemplate{130, nullptr, 319,   261,   u"MS Shell Dlg",
                                        8,   true,    false, false, kLogControls};
const plat::DialogTemplate kAboutTemplate{100, u"关于 Zembra", 202,   75,    u"MS Shell Dlg",
                                          9,   false,          false, false, kAboutControls};

}  // namespace guitest
