/*
 * Reads whole files up to a size limit and replaces them so that the name leads to the old content
 * or the complete new one. A replacement is written to a new file beside the target, flushed,
 * closed and then moved over the name; on failure the new file is deleted and the target stays.
 * Each replacement first clears new files that earlier writers left behind, recognised by the name
 * pattern that ReplaceWholeFile gives them. For owner-only files the access list is set when the
 * new file is created, so the content is never on disk under wider access.
 */
#include "files.h"

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace plat {

namespace {

const wchar_t* Wide(const std::u16string& s) {
    return reinterpret_cast<const wchar_t*>(s.c_str());
}

// Puts each digit in front of the earlier ones, so 120 is built as "0", "20", "120". The body runs
// once even for zero, which gives "0".
std::u16string Digits(unsigned long n) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n != 0);
    return digits;
}

bool WriteAll(HANDLE h, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // At most 1 MiB goes into one call, so the size fits a DWORD; 2.5 MiB take three calls if
        // each is written in full.
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        // A call that succeeds but writes nothing counts as failure, or the loop would never end.
        if (!::WriteFile(h, bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

bool AllDigits(std::u16string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Whether name is a new file of path's writers: path's name, ".", the process, ".", the
// serial, ".tmp".
bool IsNewFileOf(std::u16string_view name, std::u16string_view base) {
    constexpr std::u16string_view kEnd = u".tmp";
    // The length test keeps base and ending from overlapping and leaves at least one character
    // between them. base already ends in a dot: for "a.ini.", the name "a.ini.120.3.tmp" leaves
    // "120.3" and matches, while "a.ini.old.tmp" leaves "old" and does not.
    if (name.size() <= base.size() + kEnd.size() || name.substr(0, base.size()) != base ||
        name.substr(name.size() - kEnd.size()) != kEnd) {
        return false;
    }
    std::u16string_view middle = name.substr(base.size(), name.size() - base.size() - kEnd.size());
    size_t dot = middle.find(u'.');
    return dot != std::u16string_view::npos && AllDigits(middle.substr(0, dot)) &&
           AllDigits(middle.substr(dot + 1));
}

// New files that a writer killed on its way left beside path (each may hold the
// password). A writer at work holds its new file open without sharing it, so that one
// cannot be deleted meanwhile and stays.
void RemoveLeftNewFiles(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    // The search returns bare names, so the folder is kept, with its slash, to build the full path
    // for deletion.
    std::u16string folder = slash == std::u16string::npos ? u"" : path.substr(0, slash + 1);
    std::u16string base = path.substr(slash == std::u16string::npos ? 0 : slash + 1) + u".";
    WIN32_FIND_DATAW found{};
    HANDLE h = ::FindFirstFileW(Wide(path + u".*.tmp"), &found);
    if (h == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        std::u16string name(reinterpret_cast<const char16_t*>(found.cFileName));
        // The wildcard also finds files such as "a.ini.old.tmp", which belong to someone else; the
        // stricter name test spares them.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsNewFileOf(name, base)) {
            ::DeleteFileW(Wide(folder + name));
        }
    } while (::FindNextFileW(h, &found));
    ::FindClose(h);
}

// A protected access list that lets the current user alone in: the file holds the mail
// password, and the program's folder may be readable by every user of the machine.
class OwnerOnlySecurity {
  public:
    // Any failure here leaves descriptor_ null, which Attributes reports as null.
    OwnerOnlySecurity() {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
            return;
        }
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::string buffer(size, '\0');
        wchar_t* sid = nullptr;
        // The SID pointer leads into buffer, so buffer must live until the conversion to text is
        // done.
        if (size > 0 && ::GetTokenInformation(token, TokenUser, buffer.data(), size, &size) &&
            ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid,
                                     &sid)) {
            // P shuts out entries inherited from the folder, and the single entry grants full file
            // access to this SID.
            std::wstring sddl = L"D:P(A;;FA;;;" + std::wstring(sid) + L")";
            ::LocalFree(sid);
            ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                   &descriptor_, nullptr);
        }
        ::CloseHandle(token);
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    ~OwnerOnlySecurity() {
        if (descriptor_) {
            ::LocalFree(descriptor_);
        }
    }
    // A copy would free the same descriptor a second time.
    OwnerOnlySecurity(const OwnerOnlySecurity&) = delete;
    OwnerOnlySecurity& operator=(const OwnerOnlySecurity&) = delete;

    SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

  private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace

FileRead ReadWholeFile(const std::u16string& path, std::size_t maxSize, std::string& bytes) {
    if (path.empty()) {
        return FileRead::Failed;
    }
    // Sharing everything lets a writer move a new file over this name while it is being read.
    HANDLE h = ::CreateFileW(Wide(path), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileRead::Missing
                                                                              : FileRead::Failed;
    }
    LARGE_INTEGER size{};
    // Pipes and devices are refused. A file of exactly maxSize bytes is still accepted.
    if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &size) ||
        static_cast<unsigned long long>(size.QuadPart) > maxSize) {
        ::CloseHandle(h);
        return FileRead::Failed;
    }
    std::string read;
    char buffer[8192];
    for (;;) {
        DWORD n = 0;
        // The limit is tested again on what was really read, because the file may grow after its
        // size was taken.
        if (!::ReadFile(h, buffer, sizeof buffer, &n, nullptr) || read.size() + n > maxSize) {
            ::CloseHandle(h);
            return FileRead::Failed;
        }
        if (n == 0) {
            break;
        }
        read.append(buffer, n);
    }
    ::CloseHandle(h);
    // The caller's string changes only after a complete read.
    bytes = std::move(read);
    return FileRead::Ok;
}

bool ReplaceWholeFile(const std::u16string& path, const std::string& bytes, bool ownerOnly) {
    if (path.empty()) {
        return false;
    }
    OwnerOnlySecurity security;
    SECURITY_ATTRIBUTES* attributes = nullptr;
    if (ownerOnly) {
        attributes = security.Attributes();
        // Without the access list nothing is written, since a null attribute would give the file
        // default access.
        if (!attributes) {
            return false;
        }
    }
    RemoveLeftNewFiles(path);
    // A name of its own per process and write, so two writers never share a new file.
    static volatile LONG serial = 0;
    std::u16string temp = path + u"." + Digits(::GetCurrentProcessId()) + u"." +
                          Digits(static_cast<unsigned long>(::InterlockedIncrement(&serial))) +
                          u".tmp";
    // CREATE_NEW fails if the name exists, so no other file is overwritten, and the zero share
    // mode keeps other writers' clean-up away from this one.
    HANDLE h = ::CreateFileW(Wide(temp), GENERIC_WRITE, 0, attributes, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    // The data must reach the disk before the move, or a crash could leave the name on an
    // incomplete file.
    bool ok = WriteAll(h, bytes) && ::FlushFileBuffers(h);
    // CloseHandle stands first so that it runs after a failed write too; the move needs the
    // unshared handle closed.
    ok = ::CloseHandle(h) && ok;
    ok = ok &&
         ::MoveFileExW(Wide(temp), Wide(path), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        ::DeleteFileW(Wide(temp));
        return false;
    }
    return true;
}

bool ReplaceFileAtName(const std::u16string& path, const std::string& bytes) {
    // MoveFileEx replaces a symbolic link at the name with the file; it never writes
    // through it.
    return ReplaceWholeFile(path, bytes, false);
}

}  // namespace plat
