/*
 * Implements the module loader, the protectable page and the guarded array twice, once on the
 * Win32 API and once on POSIX calls. A failed open or close stores its reason in a file-wide
 * variable that last_module_error reads later, so it must be asked before another failure replaces
 * it. The memory classes report failure through a null data pointer, and their destructors release
 * whatever was mapped.
 */
#include "platform.hpp"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace quenoril::test {

#if defined(_WIN32)

namespace {
// Kept here because later API calls may overwrite the thread's last error; find_symbol does not
// record one.
DWORD module_error = 0;
}  // namespace

void* open_module(const std::string& path) {
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr) module_error = GetLastError();
    return reinterpret_cast<void*>(module);
}

void* find_symbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

bool close_module(void* module) {
    if (FreeLibrary(static_cast<HMODULE>(module))) return true;
    module_error = GetLastError();
    return false;
}

std::string last_module_error() { return "Windows error " + std::to_string(module_error); }

bool module_is_loaded(const std::string& path) { return GetModuleHandleA(path.c_str()) != nullptr; }

Page::Page() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    size_ = info.dwPageSize;
    data_ = VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

Page::~Page() {
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    if (data_ != nullptr) VirtualFree(data_, 0, MEM_RELEASE);
}

bool Page::make_read_only() {
    DWORD previous = 0;
    return VirtualProtect(data_, size_, PAGE_READONLY, &previous) != 0;
}

GuardedDoubles::GuardedDoubles(std::size_t count) : count_(count) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const std::size_t page = info.dwPageSize;
    // Rounds up to whole pages: with 4096-byte pages, 513 doubles (4104 bytes) take 2 pages, and a
    // count of 0 takes none, leaving just the guard.
    const std::size_t pages = (count * sizeof(double) + page - 1) / page;
    mapped_ = (pages + 1) * page;
    mapping_ = VirtualAlloc(nullptr, mapped_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (mapping_ == nullptr) return;
    char* guard = static_cast<char*>(mapping_) + pages * page;
    DWORD previous = 0;
    // data_ stays null here while mapping_ is set, so the destructor still frees the pages.
    if (VirtualProtect(guard, page, PAGE_NOACCESS, &previous) == 0) return;
    // Counting back from the guard puts any slack in front: those 513 doubles start 4088 bytes
    // into the mapping.
    data_ = reinterpret_cast<double*>(guard) - count;
}

GuardedDoubles::~GuardedDoubles() {
    if (mapping_ != nullptr) VirtualFree(mapping_, 0, MEM_RELEASE);
}

#else

namespace {
std::string module_error;

void keep_dlerror() {
    // dlerror clears its message when read, so the text is copied at once.
    const char* text = dlerror();
    module_error = text != nullptr ? text : "unknown dynamic loader error";
}
}  // namespace

void* open_module(const std::string& path) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) keep_dlerror();
    return module;
}

void* find_symbol(void* module, const char* name) { return dlsym(module, name); }

bool close_module(void* module) {
    if (dlclose(module) == 0) return true;
    keep_dlerror();
    return false;
}

std::string last_module_error() { return module_error; }

bool module_is_loaded(const std::string& path) {
    // RTLD_NOLOAD loads nothing, but a successful call still adds a reference, which the dlclose
    // below gives back.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return false;
    dlclose(module);
    return true;
}

Page::Page() {
    size_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* mem = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // MAP_FAILED is not a null pointer, so it is translated for the null tests in data() callers
    // and the destructor.
    data_ = mem == MAP_FAILED ? nullptr : mem;
}

Page::~Page() {
    if (data_ != nullptr) munmap(data_, size_);
}

bool Page::make_read_only() { return mprotect(data_, size_, PROT_READ) == 0; }

GuardedDoubles::GuardedDoubles(std::size_t count) : count_(count) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t pages = (count * sizeof(double) + page - 1) / page;
    mapped_ = (pages + 1) * page;
    void* mem = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return;
    mapping_ = mem;
    char* guard = static_cast<char*>(mem) + pages * page;
    if (mprotect(guard, page, PROT_NONE) != 0) return;
    data_ = reinterpret_cast<double*>(guard) - count;
}

GuardedDoubles::~GuardedDoubles() {
    if (mapping_ != nullptr) munmap(mapping_, mapped_);
}

#endif

}  // namespace quenoril::test
