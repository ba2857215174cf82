/* Registers the library's routine wtdr_ with R, as a .C routine, and nothing else. */
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "quenoril.h"

static R_NativePrimitiveArgType wtdr_types[] = {REALSXP, REALSXP, INTSXP, INTSXP, REALSXP};

static const R_CMethodDef c_methods[] = {
    {"wtdr_", (DL_FUNC)&wtdr_, 5, wtdr_types},
    {NULL, NULL, 0, NULL}};

void attribute_visible R_init_quenoril(DllInfo *dll) {
    R_registerRoutines(dll, c_methods, NULL, NULL, NULL);
    R_useDynamicSymbols(dll, FALSE);
    R_forceSymbols(dll, TRUE);
}
