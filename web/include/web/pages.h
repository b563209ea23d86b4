// The bodies of the page's screens, rendered on the server: state, log, settings, tests and
// the login form. Every form posts the session's token.
#pragma once

#include <string>
#include <vector>

#include "web/form.h"
#include "web/log_ring.h"
#include "web/web_program.h"

namespace web {

std::string StateBody(const ProgramState& state, const std::string& token);
std::string LogBox(const std::vector<LogRing::Line>& lines);
// typed: the values of a refused save, shown again in place of the stored ones (never a
// password's).
std::string SettingsBody(const std::vector<SettingField>& fields, const Fields& typed,
                         const std::vector<std::string>& messages, bool saved,
                         const std::vector<ProgramTest>& tests, const std::string& token);
std::string TestsBody(const std::vector<ProgramTest>& tests,
                      const std::vector<LogRing::Line>& lines, const std::string& token);
std::string LoginBody(const std::string& token, const std::string& message);

// The value a submitted form gives a field: the last one of its name (a check box follows
// its hidden "0"), so an unticked box reads "0".
std::string SubmittedValue(const Fields& fields, const std::string& name, bool* found);

}  // namespace web
