#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/shell.h"
#include "support/files.h"
#include "support/text.h"

namespace {

// A program in a folder with a blank in its name that writes the arguments it got, one
// a line, to args.txt beside itself.
class ShellOpen : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(dir.file("rec dir"));
        WriteBytes(
            recorder,
            "#!/bin/sh\n"
            "d=$(dirname \"$0\")\n"
            "printf '%s\\n' \"$@\" > \"$d/args.tmp\" && mv \"$d/args.tmp\" \"$d/args.txt\"\n");
        ::chmod(recorder.c_str(), 0755);
    }

    // The arguments the recorder was started with, once it has written them.
    std::string RecordedArguments() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::string bytes = ReadBytes(record);
        std::filesystem::remove(record);
        return bytes;
    }

    TempDir dir;
    const std::string recorder = dir.file("rec dir/rec 1.sh");
    const std::string record = dir.file("rec dir/args.txt");
};

TEST_F(ShellOpen, AQuotedProgramTakesTheArgumentsThatFollowBeforeTheFile) {
    const std::string q = "\"" + recorder + "\"";
    struct Case {
        std::string command;
        std::u16string parameters;
        std::string arguments;
    } const cases[] = {
        {q + " --flag \"two words\"", u"/tmp/a dir/IP.TXT",
         "--flag\ntwo words\n/tmp/a dir/IP.TXT\n"},
        {q + "   -x\t\"\"  y ", u"/ip", "-x\n\ny\n/ip\n"},
        {q + " say\\\"hi\\\"", u"/ip", "say\"hi\"\n/ip\n"},
        {q, u"/ip", "/ip\n"},
        {q + " only", u"", "only\n"},
        // Without a leading quote the whole text is the program, blanks and all.
        {recorder, u"/tmp/IP.TXT", "/tmp/IP.TXT\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_GT(plat::ShellExecuteOpen(Wide(c.command), c.parameters), 32);
        EXPECT_EQ(RecordedArguments(), c.arguments);
    }
}

TEST_F(ShellOpen, AProgramThatIsNotThereIsNotStarted) {
    for (const std::string& command : {
             "\"" + dir.file("missing") + "\" --flag",  // a quoted program that is not there
             recorder + " --flag",         // unquoted: the arguments belong to the name
             "\"" + recorder + " --flag",  // a quote never closed runs to the end
             std::string("\"\" --flag"),   // no program at all
         }) {
        SCOPED_TRACE(command);
        EXPECT_EQ(plat::ShellExecuteOpen(Wide(command), u"/ip"), 2);
    }
    EXPECT_FALSE(std::filesystem::exists(record));
}

}  // namespace
