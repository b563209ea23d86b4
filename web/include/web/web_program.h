// What the page needs of the program: its state, its settings with their checks, the tests
// and the run/stop and clear actions. The program implements it above this layer; every
// call comes from the server's thread and is answered by the thread that owns the
// program. Texts are UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace web {

struct StateLine {
    std::string label;
    std::string value;
};

struct ProgramState {
    bool running = false;
    std::vector<StateLine> lines;
};

struct SettingField {
    enum class Kind { Flag, Number, Text, LongText, Password, Choice };
    std::string name;  // the form field: "SECTION.key"
    std::string group;
    std::string label;
    Kind kind = Kind::Text;
    std::string value;   // the current value; always empty for a password
    bool isSet = false;  // a password: whether one is stored
    long long min = 0;   // Number
    long long max = 0;
    int maxLength = 0;                                         // Text, LongText, Password; 0: none
    std::vector<std::pair<std::string, std::string>> choices;  // Choice: value, label
};

struct ProgramTest {
    std::string id;     // the form's action: /test/ID
    std::string label;  // the button
};

// One answer of a save: done, or refused with the texts that say why.
struct SaveResult {
    bool saved = false;
    std::vector<std::string> messages;
};

class WebProgram {
  public:
    virtual ~WebProgram() = default;
    // False from any of these: the program did not answer in time (it is busy or ending).
    virtual bool State(ProgramState& state) = 0;
    virtual bool Settings(std::vector<SettingField>& fields) = 0;
    virtual std::vector<ProgramTest> Tests() = 0;
    // values: form field name and text, for the fields the form showed; a password left
    // empty keeps the stored one. The page's checks apply; nothing is written on a refusal.
    virtual bool Save(const std::vector<std::pair<std::string, std::string>>& values,
                      SaveResult& result) = 0;
    // Starts a test with the values of the form (not saved); its lines go to the log.
    virtual bool RunTest(const std::string& id,
                         const std::vector<std::pair<std::string, std::string>>& values) = 0;
    virtual bool Run() = 0;
    virtual bool Stop() = 0;
    virtual bool ClearRecorded() = 0;
};

}  // namespace web
