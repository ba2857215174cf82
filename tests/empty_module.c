/* A module with no code of its own but one function, linked the way the library's module is:
 * what the toolchain's start-up files alone put into a module, for check_elf_module.cmake. */
int quenoril_empty_module(void) { return 0; }
