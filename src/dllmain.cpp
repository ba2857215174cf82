// The module's entry point on Windows. Loading and unloading run nothing of the library's own:
// every notification (process and thread, attach and detach) reports success and does
// nothing else. Written out here rather than left to the C runtime's default, so that what the
// module does at load is in its own source. (The start-up code of the runtime linked into the
// module runs around it, as in any MinGW-w64 DLL.)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
