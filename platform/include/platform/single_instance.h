// One program per settings folder. A lock file in the folder says that a program runs
// there (the system drops the lock with the process, so a program that died blocks
// nothing), and a local socket (a named pipe on Windows) lets a later start ask a desktop
// program to show itself, and the configuration command ask any program to take the
// settings it has just written.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace plat {

class SingleInstance {
  public:
    enum class Claim {
        First,    // the lock is ours for the life of the process
        Running,  // another program holds it: see OtherPid and OtherMode
        Failed,   // no lock could be made in the folder: see Error
    };

    // Takes the lock of folder for a program of the given mode (a short word that a later
    // start reads, such as "desktop"). Call once.
    Claim Take(const std::u16string& folder, std::string_view mode);
    // Of the program that holds the lock, as it wrote them; 0 and empty while it has not.
    long OtherPid() const { return otherPid_; }
    const std::string& OtherMode() const { return otherMode_; }
    const std::string& Error() const { return error_; }

    // For the first program: answers later starts from a thread of its own, calling
    // onShow there for each that asks for the window, and onReload for each that asks it
    // to take the settings anew (its result is the answer). Either may be empty: that
    // request is then not answered. False when nobody could reach us.
    bool Listen(std::function<void()> onShow, std::function<bool()> onReload = {});
    // For a later start: asks the program that holds the lock to show its window, waiting
    // a short while for it to listen. False when it could not be reached.
    bool AskToShow();
    // The same, asking it to read the settings anew. False when it could not be reached
    // or did not take them.
    bool AskToReload();

  private:
    // Sends request and waits for answer.
    bool Ask(const char* request, const char* answer);

    std::intptr_t lock_ = -1;  // the lock file, open for the life of the process
    std::string address_;      // of the socket or pipe; empty until the lock was looked at
    long otherPid_ = 0;
    std::string otherMode_;
    std::string error_;
};

}  // namespace plat
