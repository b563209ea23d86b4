#include "web_glue.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>

#include "log/logger.h"
#include "platform/codepage.h"
#include "platform/headless/headless_ui.h"
#include "platform/local_time.h"
#include "platform/profile.h"
#include "settings/app_settings.h"
#include "settings/setting_page.h"
#include "settings/settings_schema.h"
#include "web/web_keys.h"
#include "zembra_dlg.h"

namespace {

// Texts of the state screen.
constexpr const char* kLastReported = "记录的IP地址";
constexpr const char* kNewest = "最近检测到的IP地址";
constexpr const char* kLastCheck = "上次检测";
constexpr const char* kLastReport = "上次报告";
constexpr const char* kNextCheck = "下次检测";
constexpr const char* kCheckOk = "成功";
constexpr const char* kCheckFailed = "失败";
constexpr const char* kNever = "尚无";
constexpr const char* kNotScheduled = "-";
constexpr const char* kCommandTest = " (命令)";
constexpr const char* kCommandLabel = "命令";
// The page's group boxes carry no text; the web page names them.
constexpr const char* kGroups[] = {"常规", "IP源", "邮件通知", "命令"};

// How long a request waits for the UI thread before it is answered "busy".
constexpr std::chrono::seconds kUiWait{10};

std::string Utf8(std::u16string_view text) {
    return plat::ToCodePage(plat::kCpUtf8, text);
}

std::u16string Wide(const std::string& text) {
    return plat::FromCodePage(plat::kCpUtf8, text);
}

std::string TimeText(std::time_t t) {
    std::tm local{};
    if (!plat::LocalTime(t, local)) {
        return {};
    }
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Where the control comes in the page's template; controls not on it last.
std::size_t TabIndex(int id) {
    auto controls = SettingPageTemplate().controls;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (id != 0 && controls[i].id == id) {
            return i;
        }
    }
    return controls.size();
}

const plat::ControlTemplate* Control(int id) {
    for (const plat::ControlTemplate& control : SettingPageTemplate().controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

// The label the page shows beside a control: the nearest label to its left on its row
// (with one to its right, a unit, after it). The command's edit has none.
std::string LabelOf(const plat::ControlTemplate& control) {
    auto controls = SettingPageTemplate().controls;
    const plat::ControlTemplate* left = nullptr;
    const plat::ControlTemplate* right = nullptr;
    for (const plat::ControlTemplate& label : controls) {
        if (label.kind != plat::ControlKind::Label || label.id != -1) {
            continue;
        }
        int middle = label.y + label.cy / 2;
        if (middle < control.y - 2 || middle > control.y + control.cy + 2) {
            continue;
        }
        if (label.x + label.cx <= control.x + 2 && (left == nullptr || label.x > left->x)) {
            left = &label;
        }
        int gap = label.x - (control.x + control.cx);
        if (gap >= 0 && gap < 16 && control.kind == plat::ControlKind::Edit) {
            right = &label;
        }
    }
    if (left != nullptr) {
        std::string text = Utf8(left->text);
        if (right != nullptr) {
            text += " … " + Utf8(right->text);
        }
        return text;
    }
    return kCommandLabel;
}

// The group box around a control, as its group's name (the boxes carry no text).
std::string GroupOf(const plat::ControlTemplate& control) {
    int index = 0;
    for (const plat::ControlTemplate& box : SettingPageTemplate().controls) {
        if (box.kind != plat::ControlKind::GroupBox) {
            continue;
        }
        ++index;
        if (index < static_cast<int>(std::size(kGroups)) && control.y >= box.y &&
            control.y < box.y + box.cy) {
            return kGroups[index];
        }
    }
    return kGroups[0];
}

// The value the page shows: a password in clear (it goes into the page's control, never
// to the browser).
std::string ValueText(const SettingRow& row, const AppSettings& settings) {
    if (IsSecret(row)) {
        return Utf8(settings.*row.text);
    }
    return Utf8(SettingText(row, settings));
}

std::optional<std::string> Submitted(const std::vector<std::pair<std::string, std::string>>& values,
                                     const SettingRow& row) {
    std::string name = Utf8(SettingName(row));
    for (const auto& [key, value] : values) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

// A value of the form, else the saved one; a password left empty keeps the saved one.
std::string FormOrSaved(const std::vector<std::pair<std::string, std::string>>& values,
                        const SettingRow& row) {
    std::optional<std::string> typed = Submitted(values, row);
    if (!typed || (IsSecret(row) && typed->empty())) {
        return ValueText(row, theSettings);
    }
    return *typed;
}

int Number(const std::string& text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A line of the log without its time stamp.
std::string WithoutStamp(const std::string& line) {
    size_t dash = line.find(" - ");
    return dash == std::string::npos ? line : line.substr(dash + 3);
}

}  // namespace

struct WebFrontEnd::Program : web::WebProgram {
    plat::HeadlessUi& ui;
    web::LogRing* ring = nullptr;  // owned by the log
    CZembraDlg* dlg = nullptr;
    std::optional<std::time_t> lastCheck;
    bool lastCheckOk = false;
    std::optional<std::time_t> lastReport;
    std::u16string reportedBefore;  // the recorded address when the check began
    std::mutex mutex;
    bool closed = false;

    explicit Program(plat::HeadlessUi& owner) : ui(owner) {}

    struct Call {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
    };
    std::set<std::shared_ptr<Call>> calls;  // under mutex

    // Runs work on the UI thread and waits for it. The work runs under the call's own lock,
    // so a caller that gave up never has work run after it left.
    bool OnUi(std::function<void()> work) {
        auto call = std::make_shared<Call>();
        {
            std::lock_guard lock(mutex);
            if (closed || dlg == nullptr) {
                return false;
            }
            calls.insert(call);
        }
        auto task = [call, work = std::move(work)] {
            std::lock_guard lock(call->mutex);
            if (call->abandoned) {
                return;
            }
            work();
            call->finished = true;
            call->done.notify_all();
        };
        bool finished = false;
        if (ui.PostTask(dlg->GetSafeHwnd(), task)) {
            std::unique_lock lock(call->mutex);
            call->done.wait_for(lock, kUiWait, [&] { return call->finished || call->abandoned; });
            finished = call->finished;
            call->abandoned = true;
        }
        std::lock_guard lock(mutex);
        calls.erase(call);
        return finished;
    }

    // The loop has ended: a request still waiting for it is answered at once.
    void Close() {
        std::lock_guard lock(mutex);
        closed = true;
        for (const std::shared_ptr<Call>& call : calls) {
            std::lock_guard callLock(call->mutex);
            call->abandoned = true;
            call->done.notify_all();
        }
    }

    bool State(web::ProgramState& state) override {
        return OnUi([&] {
            state.running = dlg->IsRunning();
            state.lines.push_back({kLastReported, Utf8(dlg->Engine().Reported())});
            state.lines.push_back({kNewest, Utf8(dlg->Engine().Newest())});
            std::string last = kNever;
            if (lastCheck) {
                last = TimeText(*lastCheck) + " " + (lastCheckOk ? kCheckOk : kCheckFailed);
            }
            state.lines.push_back({kLastCheck, last});
            state.lines.push_back({kLastReport, lastReport ? TimeText(*lastReport) : kNever});
            std::string next = kNotScheduled;
            if (dlg->IsRunning()) {
                next = TimeText(std::time(nullptr) + dlg->Engine().SecondsToNextCheck());
            }
            state.lines.push_back({kNextCheck, next});
        });
    }

    bool Settings(std::vector<web::SettingField>& fields) override {
        return OnUi([&] {
            // In the page's own order (its tab order), not the file's.
            std::vector<const SettingRow*> rows;
            for (const SettingRow& row : SettingRows()) {
                rows.push_back(&row);
            }
            std::stable_sort(rows.begin(), rows.end(),
                             [](const SettingRow* a, const SettingRow* b) {
                                 return TabIndex(a->control) < TabIndex(b->control);
                             });
            for (const SettingRow* entry : rows) {
                const SettingRow& row = *entry;
                const plat::ControlTemplate* control = OnPage(row) ? Control(row.control) : nullptr;
                if (control == nullptr) {
                    continue;  // kept by the check cycle, not the page
                }
                web::SettingField field;
                field.name = Utf8(SettingName(row));
                field.label = control->kind == plat::ControlKind::CheckBox ? Utf8(control->text)
                                                                           : LabelOf(*control);
                field.group = GroupOf(*control);
                field.value = IsSecret(row) ? std::string() : ValueText(row, theSettings);
                field.min = row.min;
                field.max = row.max;
                field.maxLength = row.maxChars;
                switch (row.kind) {
                    case SettingKind::Flag:
                        field.kind = web::SettingField::Kind::Flag;
                        break;
                    case SettingKind::Number:
                        field.kind = web::SettingField::Kind::Number;
                        break;
                    case SettingKind::Choice:
                        field.kind = web::SettingField::Kind::Choice;
                        for (int i = row.min; i <= row.max; ++i) {
                            const plat::ControlTemplate* radio = Control(row.control + i - row.min);
                            field.choices.emplace_back(std::to_string(i),
                                                       radio != nullptr ? Utf8(radio->text) : "");
                        }
                        break;
                    case SettingKind::Password:
                        field.kind = web::SettingField::Kind::Password;
                        field.isSet = !(theSettings.*row.text).empty();
                        break;
                    case SettingKind::Text:
                        field.kind = (control->style & plat::kEsMultiLine)
                                         ? web::SettingField::Kind::LongText
                                         : web::SettingField::Kind::Text;
                        break;
                }
                fields.push_back(std::move(field));
            }
        });
    }

    std::vector<web::ProgramTest> Tests() override {
        auto label = [](int id) {
            const plat::ControlTemplate* button = Control(id);
            return button != nullptr ? Utf8(button->text) : std::string();
        };
        return {{"ip", label(IDC_TEST_IP_SOURCE)},
                {"mail", label(IDC_TEST_MAIL)},
                {"command", label(IDC_TEST_COMMAND) + kCommandTest}};
    }

    // The save of the settings page, with its checks and texts: the values go into the
    // page's controls, the page saves them. A running cycle is stopped for it and started
    // again after.
    bool Save(const std::vector<std::pair<std::string, std::string>>& values,
              web::SaveResult& result) override {
        return OnUi([&] {
            plat::HWND page = dlg->SettingPage().GetSafeHwnd();
            // What the form does not show keeps its value (the start at log-on among them).
            page->CheckDlgButton(IDC_RUN_AT_BOOT, theSettings.bRunAtBoot ? 1 : 0);
            for (const SettingRow& row : SettingRows()) {
                if (!OnPage(row)) {
                    continue;
                }
                std::string text = FormOrSaved(values, row);
                if (row.kind == SettingKind::Flag) {
                    page->CheckDlgButton(row.control, text == "1" ? 1 : 0);
                } else if (row.kind == SettingKind::Choice) {
                    int chosen = Number(text);
                    for (int i = row.min; i <= row.max; ++i) {
                        page->CheckDlgButton(row.control + i - row.min, i == chosen ? 1 : 0);
                    }
                } else {
                    page->SetDlgItemTextW(row.control, Wide(text));
                }
            }
            std::vector<web::LogRing::Line> before = ring->After(0);
            std::uint64_t last = before.empty() ? 0 : before.back().number;
            std::size_t boxes = ui.MessageBoxes().size();
            bool wasRunning = dlg->IsRunning();
            if (wasRunning) {
                dlg->Engine().StopRunning();
                last = ring->After(last).empty() ? last : ring->After(last).back().number;
            }
            result.saved = dlg->SaveSettings();
            std::vector<std::u16string> shown = ui.MessageBoxes();
            for (std::size_t i = boxes; i < shown.size(); ++i) {
                result.messages.push_back(Utf8(shown[i]));
            }
            for (const web::LogRing::Line& line : ring->After(last)) {
                result.messages.push_back(WithoutStamp(line.text));
            }
            if (wasRunning) {
                dlg->Engine().StartRunning();
            }
        });
    }

    bool RunTest(const std::string& id,
                 const std::vector<std::pair<std::string, std::string>>& values) override {
        return OnUi([&] {
            // The values as typed, where the page would take them; the saved ones elsewhere.
            AppSettings typed = theSettings;
            for (const SettingRow& row : SettingRows()) {
                std::optional<std::string> text = Submitted(values, row);
                if (OnPage(row) && text && !(IsSecret(row) && text->empty())) {
                    SetSettingText(row, Wide(*text), typed);
                }
            }
            if (id == "ip") {
                dlg->Engine().TestIpSource(typed);
            } else if (id == "mail") {
                dlg->Engine().TestMail(typed);
            } else {
                dlg->Engine().TestCommand(typed);
            }
        });
    }

    bool Run() override {
        return OnUi([&] { dlg->Engine().StartRunning(); });
    }
    bool Stop() override {
        return OnUi([&] { dlg->Engine().StopRunning(); });
    }
    bool ClearRecorded() override {
        return OnUi([&] { dlg->Engine().OnClearRecordedIP(); });
    }
};

WebFrontEnd::WebFrontEnd(plat::HeadlessUi& ui) : program_(std::make_unique<Program>(ui)) {
    auto ring = std::make_unique<web::LogRing>();
    program_->ring = ring.get();
    theLogger.addAppender(std::move(ring));
}

WebFrontEnd::~WebFrontEnd() {
    Stop();
}

void WebFrontEnd::Start(CZembraDlg& dlg, const std::u16string& profilePath,
                        const std::string& listen) {
    plat::ProfileFile profile(profilePath);
    if (listen.empty() && profile.GetProfileIntW(web::kWebSection, web::kWebEnableKey, 0) == 0) {
        return;
    }
    {
        std::lock_guard lock(program_->mutex);
        program_->dlg = &dlg;
    }
    Program* program = program_.get();
    // The page shows when the last scheduled check ended and how.
    // A check that ended well with a new recorded address (or that reports every time)
    // reported it.
    program->reportedBefore = dlg.Engine().Reported();
    dlg.onCheckDone = [program, &dlg, previous = dlg.onCheckDone](bool ok) {
        program->lastCheck = std::time(nullptr);
        program->lastCheckOk = ok;
        const std::u16string& reported = dlg.Engine().Reported();
        if (ok && (reported != program->reportedBefore || theSettings.bAlwaysReport)) {
            program->lastReport = program->lastCheck;
        }
        program->reportedBefore = reported;
        if (previous) {
            previous(ok);
        }
    };
    web::WebOptions options;
    std::u16string defaultListen =
        Wide(std::string(web::kDefaultListenAddress) + ":" + std::to_string(web::kDefaultPort));
    options.listen =
        !listen.empty()
            ? listen
            : Utf8(profile.GetProfileStringW(web::kWebSection, web::kWebListenKey, defaultListen));
    options.passwordHash =
        Utf8(profile.GetProfileStringW(web::kWebSection, web::kWebPasswordKey, u""));
    options.certFile = Utf8(profile.GetProfileStringW(web::kWebSection, web::kWebCertKey, u""));
    options.keyFile = Utf8(profile.GetProfileStringW(web::kWebSection, web::kWebKeyKey, u""));
    options.names = Utf8(profile.GetProfileStringW(web::kWebSection, web::kWebHostsKey, u""));
    server_.Start(options, *program_, *program_->ring);
}

void WebFrontEnd::Stop() {
    program_->Close();
    server_.Stop();
}
