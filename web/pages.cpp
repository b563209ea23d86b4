/*
 * Builds the HTML bodies of the pages as strings; the caller puts them into the page frame.
 * Labels, values, messages and log lines that come from the program or the browser go through
 * Escape, while the fixed texts of web_texts.h are mostly inserted as they are. The forms carry
 * the session's token, which Site compares when they are posted. The functions keep no state, so a
 * page depends only on its arguments.
 */
#include "web/pages.h"

#include "platform/codepage.h"
#include "settings/settings_texts.h"
#include "web/html.h"
#include "web/web_texts.h"

namespace web {

// The last field of that name wins, which FieldHtml's checkboxes rely on. The found flag tells a
// field sent empty from one not sent at all, and must not be null.
std::string SubmittedValue(const Fields& fields, const std::string& name, bool* found) {
    std::string value;
    *found = false;
    for (const auto& [key, text] : fields) {
        if (key == name) {
            value = text;
            *found = true;
        }
    }
    return value;
}

// Offers only the button that fits the state: stop while running, run otherwise. Clearing the
// recorded addresses is offered in both cases.
std::string StateBody(const ProgramState& state, const std::string& token) {
    std::string html = "<table>";
    html += "<tr><th>";
    html += kNavState;
    html += "</th><td class=\"";
    html += state.running ? "running\">" : "stopped\">";
    html += state.running ? kRunning : kStopped;
    html += "</td></tr>";
    for (const StateLine& line : state.lines) {
        html += "<tr><th>" + Escape(line.label) + "</th><td>" + Escape(line.value) + "</td></tr>";
    }
    html += "</table><div class=\"actions\">";
    html += state.running ? ActionButton("/stop", kStop, token) : ActionButton("/run", kRun, token);
    html += ActionButton("/clear", kClearRecorded, token, "secondary");
    html += "</div>";
    return html;
}

std::string LogBox(const std::vector<LogRing::Line>& lines) {
    std::string html = "<pre id=\"log\" class=\"log\" data-after=\"";
    // The number of the last line shown, in the form /log/lines takes as "after", so only newer
    // lines need fetching. With no lines it is 0.
    html += std::to_string(lines.empty() ? 0 : lines.back().number);
    html += "\">";
    for (const LogRing::Line& line : lines) {
        // The line end is inside the span, so each span is one complete line of the pre block.
        html += "<span>" + Escape(line.text) + "\n</span>";
    }
    html += "</pre>";
    return html;
}

namespace {

// Renders one setting as label and input. A value in typed takes the place of the stored one, so a
// form that was refused comes back as the user filled it in.
std::string FieldHtml(const SettingField& field, const Fields& typed) {
    bool wasTyped = false;
    std::string value = SubmittedValue(typed, field.name, &wasTyped);
    // A typed password is never taken over, so neither the typed nor the stored one is written
    // into the page.
    if (!wasTyped || field.kind == SettingField::Kind::Password) {
        value = field.value;
    }
    std::string name = Escape(field.name);
    std::string id = "f-" + name;
    std::string html;
    switch (field.kind) {
        case SettingField::Kind::Flag:
            // Browsers do not send an unchecked box, so the hidden 0 stands in for it. A checked
            // box sends 0 and then 1, and the last value wins; the hidden input must therefore
            // stay first.
            html += "<input type=\"hidden\" name=\"" + name + "\" value=\"0\">";
            html += "<label class=\"check\"><input type=\"checkbox\" id=\"" + id + "\" name=\"" +
                    name + "\" value=\"1\"" + (value == "1" ? " checked" : "") + ">" +
                    Escape(field.label) + "</label>";
            return html;
        case SettingField::Kind::Number:
            html += "<label for=\"" + id + "\">" + Escape(field.label) + "</label>";
            // The min, max and required attributes are enforced by the browser only; they do not
            // restrict what a request can contain.
            html += "<input type=\"number\" id=\"" + id + "\" name=\"" + name + "\" min=\"" +
                    std::to_string(field.min) + "\" max=\"" + std::to_string(field.max) +
                    "\" required value=\"" + Escape(value) + "\">";
            return html;
        case SettingField::Kind::Choice:
            html += "<label for=\"" + id + "\">" + Escape(field.label) + "</label>";
            html += "<select id=\"" + id + "\" name=\"" + name + "\">";
            // If the value matches no choice, no option is marked and the browser shows the first
            // one.
            for (const auto& [choice, label] : field.choices) {
                html += "<option value=\"" + Escape(choice) + "\"" +
                        (choice == value ? " selected" : "") + ">" + Escape(label) + "</option>";
            }
            html += "</select>";
            return html;
        case SettingField::Kind::LongText:
            html += "<label for=\"" + id + "\">" + Escape(field.label) + "</label>";
            html += "<textarea id=\"" + id + "\" name=\"" + name + "\"";
            if (field.maxLength > 0) {
                html += " maxlength=\"" + std::to_string(field.maxLength) + "\"";
            }
            html += ">" + Escape(value) + "</textarea>";
            return html;
        case SettingField::Kind::Password:
            html += "<label for=\"" + id + "\">" + Escape(field.label) + " <span class=\"hint\">" +
                    (field.isSet ? kPasswordSet : kPasswordUnset) + "</span></label>";
            // Write-only: the stored password never goes to the browser.
            html += "<input type=\"password\" id=\"" + id + "\" name=\"" + name +
                    "\" autocomplete=\"new-password\" value=\"\"";
            break;
        case SettingField::Kind::Text:
            html += "<label for=\"" + id + "\">" + Escape(field.label) + "</label>";
            html += "<input type=\"text\" id=\"" + id + "\" name=\"" + name + "\" value=\"" +
                    Escape(value) + "\"";
            break;
    }
    // Only Password and Text get here, with their input tag still open; the other kinds have
    // returned complete markup. A maxLength of 0 means no limit is written.
    if (field.maxLength > 0) {
        html += " maxlength=\"" + std::to_string(field.maxLength) + "\"";
    }
    html += ">";
    return html;
}

}  // namespace

// Serves both the plain settings page, where typed and messages are empty, and the page shown
// again after a refused save. The two result boxes share one id, so a caller passes either saved
// or messages, not both.
std::string SettingsBody(const std::vector<SettingField>& fields, const Fields& typed,
                         const std::vector<std::string>& messages, bool saved,
                         const std::vector<ProgramTest>& tests, const std::string& token) {
    std::string html;
    if (saved) {
        html += "<div class=\"message ok\" id=\"result\">" +
                Escape(plat::ToCodePage(plat::kCpUtf8, kSettingSaved)) + "</div>";
    }
    if (!messages.empty()) {
        html += "<div class=\"message error\" id=\"result\">";
        for (const std::string& message : messages) {
            html += Escape(message) + "<br>";
        }
        html += "</div>";
    }
    html += "<form method=\"post\" action=\"/settings\" id=\"settings\">" + TokenField(token);
    std::string group;
    bool open = false;
    for (const SettingField& field : fields) {
        // A new fieldset starts whenever the group differs from the field before, so fields of one
        // group must be adjacent: groups A, A, B, A give three fieldsets. The open flag covers a
        // first group with an empty name, which would equal the initial value.
        if (!open || field.group != group) {
            if (open) {
                html += "</fieldset>";
            }
            html += "<fieldset><legend>" + Escape(field.group) + "</legend>";
            group = field.group;
            open = true;
        }
        html += FieldHtml(field, typed);
    }
    if (open) {
        html += "</fieldset>";
    }
    html += "<div class=\"actions\"><button type=\"submit\" id=\"save\">";
    html += kSave;
    html += "</button>";
    // The tests take the values as typed here, saved or not, as on the desktop's page.
    for (const ProgramTest& test : tests) {
        // The formaction attribute overrides the form's own action, so the same fields and token
        // are posted to the test instead of being saved.
        html += "<button type=\"submit\" class=\"secondary\" formaction=\"/test/" +
                Escape(test.id) + "\" id=\"test-" + Escape(test.id) + "\">" + Escape(test.label) +
                "</button>";
    }
    html += "</div><p class=\"hint\">";
    html += kTestsNote;
    html += "</p></form>";
    return html;
}

// Each test is a form of its own that holds nothing but the token. FormValues drops the token, so
// RunTest receives an empty list of values from this page.
std::string TestsBody(const std::vector<ProgramTest>& tests,
                      const std::vector<LogRing::Line>& lines, const std::string& token) {
    std::string html = "<div class=\"actions\">";
    for (const ProgramTest& test : tests) {
        html += "<form method=\"post\" action=\"/test/" + Escape(test.id) + "\" class=\"inline\">" +
                TokenField(token) + "<button type=\"submit\" id=\"test-" + Escape(test.id) + "\">" +
                Escape(test.label) + "</button></form>";
    }
    html += "</div><p class=\"hint\">";
    html += kSavedTestsNote;
    html += "</p><h2>";
    html += kLogHeading;
    html += "</h2>" + LogBox(lines);
    return html;
}

// The token belongs to a session that is not logged in yet, and Site::Login checks it before the
// password. An empty message shows no box.
std::string LoginBody(const std::string& token, const std::string& message) {
    std::string html;
    if (!message.empty()) {
        html += "<div class=\"message error\" id=\"result\">" + Escape(message) + "</div>";
    }
    html += "<form method=\"post\" action=\"/login\">" + TokenField(token);
    html += "<label for=\"password\">";
    html += kPasswordLabel;
    html +=
        "</label><input type=\"password\" id=\"password\" name=\"password\" "
        "autocomplete=\"current-password\" autofocus required>";
    html += "<div class=\"actions\"><button type=\"submit\" id=\"login\">";
    html += kLoginButton;
    html += "</button></div></form>";
    return html;
}

}  // namespace web
