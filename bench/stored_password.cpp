// Prints a password in the form settings.ini keeps it, for the settings of the
// comparison script.
#include <cstdio>

#include "settings/password.h"
#include "textcodec/textcodec.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: stored_password PASSWORD\n", stderr);
        return 2;
    }
    std::puts(WideToAnsi(EncryptPassword(Utf8ToWide(argv[1])).c_str()).c_str());
    return 0;
}
