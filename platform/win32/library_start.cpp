// SMTP.dll starts Winsock when it is loaded, once for the process: the program's own
// sockets rely on it. Without Winsock the library refuses to load, so the program cannot
// start without a working socket layer either.
#include <winsock2.h>  // before <windows.h>, which would bring the old winsock.h

#include <windows.h>

namespace {

constexpr const wchar_t* kNoSockets =
    L"无法初始化 Windows 套接字（Winsock 2.2），SMTP.dll 不能加载。";

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        WSADATA data{};
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            ::MessageBoxW(nullptr, kNoSockets, L"SMTP", MB_OK | MB_ICONERROR);
            return FALSE;
        }
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded by FreeLibrary: the process goes on without the library's start. At
        // process exit the system cleans up itself.
        ::WSACleanup();
    }
    return TRUE;
}
