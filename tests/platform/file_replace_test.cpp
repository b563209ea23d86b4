#include "platform/file_replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/child_process.h"
#include "support/files.h"
#include "support/text.h"

namespace {

// A file written whole at its name is made like any other file of the user's: 0666 less
// the umask, for a new file and for one that stood there with other rights. Each umask in
// a child of its own, so this process keeps its own.
TEST(FileReplace, TheFileTakesTheUsersUmask) {
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    for (const Case c : {Case{077, 0600}, Case{022, 0644}, Case{002, 0664}, Case{027, 0640}}) {
        for (const bool existing : {false, true}) {
            TempDir dir;
            if (existing) {
                WriteBytes(dir.file("IP.TXT"), "old");
                ::chmod(dir.file("IP.TXT").c_str(), 0604);
            }
            const int code = support::RunInChild(
                [&] {
                    ::umask(c.umask);
                    return plat::ReplaceFileAtName(dir.wfile("IP.TXT"), "\xFF\xFE") ? 0 : 1;
                },
                false);
            ASSERT_EQ(code, 0);
            struct stat st {};
            ASSERT_EQ(::stat(dir.file("IP.TXT").c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.umask << " " << existing;
            EXPECT_EQ(ReadBytes(dir.file("IP.TXT")), "\xFF\xFE");
        }
    }
}

}  // namespace
