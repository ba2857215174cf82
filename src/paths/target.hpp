// A region of a unit compiled for an instruction set, declared in the source instead of with
// -m options in the build: every function the region defines carries the target attribute
// (GCC's target pragma, Clang's attribute pragma, each applied to every function, lambdas
// and template instantiations included). The dispatcher calls such a unit's entry point only
// on a CPU that has the instruction set.
//
// Only code with internal linkage may be defined inside a region. An inline function or a
// template with external linkage compiled there (from a header first included inside it)
// would be compiled for the wider target, and the linker could keep that copy for every caller
// on any CPU. So each unit includes the standard and shared headers before the region opens,
// and inside it only its instruction set's header and the generic algorithm, whose names are
// all in an anonymous namespace. tests/module/check_path_objects.cmake checks the objects.
#pragma once

#define QUENORIL_PRAGMA(text) _Pragma(#text)

#if defined(__clang__)
#define QUENORIL_TARGET_BEGIN(features) \
    QUENORIL_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define QUENORIL_TARGET_END QUENORIL_PRAGMA(clang attribute pop)
#elif defined(__GNUC__)
#define QUENORIL_TARGET_BEGIN(features) \
    QUENORIL_PRAGMA(GCC push_options) QUENORIL_PRAGMA(GCC target(features))
#define QUENORIL_TARGET_END QUENORIL_PRAGMA(GCC pop_options)
#endif
