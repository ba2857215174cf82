// The arithmetic of every unit is the written sequence of rounded binary64 operations, so every
// object is compiled with the options on the next line, last on its command line; the build
// (cmake/QuenorilCompileFlags.cmake) and the R package's configure read them from here.
// exact floating point: -fno-fast-math -ffp-contract=off -frounding-math
//
// A build that leaves them out must fail, not compute other bits. What a unit can see of them:
// GCC and Clang define __FAST_MATH__ under -ffast-math (and GCC macros for each value-changing
// part of it), and GCC defines __ROUNDING_MATH__ under -frounding-math. Contraction shows
// nowhere: neither compiler defines a macro for -ffp-contract, and their constant evaluation
// never fuses, so no preprocessor or static_assert test can tell whether the code generator
// will. So the guards below catch fast-math with either compiler, and with GCC any build that
// omitted the options (without -frounding-math it has no -ffp-contract=off from here either);
// the tests catch the rest (differential and golden vectors, and the R package's build under
// a hostile ~/.R/Makevars).
#pragma once

#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__) || \
    defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) || defined(__NO_SIGNED_ZEROS__)
#error "compiled with fast-math or a part of it: see the options above"
#endif

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12 && !defined(__ROUNDING_MATH__)
#error "compiled without -frounding-math: see the options above"
#endif
