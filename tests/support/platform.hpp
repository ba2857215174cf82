// What a host test needs from the operating system, behind one small interface: loading a
// module by file name and resolving a name in it (dlopen/dlsym, LoadLibrary/GetProcAddress),
// a page of memory that can be made read-only, and arrays followed by an inaccessible page
// (mmap/mprotect, VirtualAlloc/VirtualProtect).
#pragma once

#include <cstddef>
#include <string>

namespace quenoril::test {

// A loaded module, or nullptr with the reason in last_module_error().
void* open_module(const std::string& path);
// The address of an exported name, or nullptr if the module does not export it.
void* find_symbol(void* module, const char* name);
// Unloads the module; false with the reason in last_module_error() if that fails.
bool close_module(void* module);
std::string last_module_error();
// Whether the module that open_module(path) loads is in the process now.
bool module_is_loaded(const std::string& path);

// One page of zeroed, writable memory until make_read_only() is called.
class Page {
public:
    Page();
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    void* data() const { return data_; }  // nullptr if the page could not be had
    std::size_t size() const { return size_; }
    bool make_read_only();

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Room for `count` doubles that ends where an inaccessible page begins, so that a read or a
// write of even one element past the end faults (the pages before the array are accessible).
class GuardedDoubles {
public:
    explicit GuardedDoubles(std::size_t count);
    ~GuardedDoubles();
    GuardedDoubles(const GuardedDoubles&) = delete;
    GuardedDoubles& operator=(const GuardedDoubles&) = delete;

    double* data() const { return data_; }  // nullptr if the pages could not be had
    std::size_t size() const { return count_; }

private:
    void* mapping_ = nullptr;
    std::size_t mapped_ = 0;
    double* data_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace quenoril::test
