/* Registers the library's routines with R as .C routines, and nothing else: wtdr_ for a whole
 * sample, wtdr_rows_ for a span of its rows (spatial_ranks with cores > 1), wtdr_at_ for the
 * ranks at other points (at =). */
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "quenoril.h"
#include "quenoril_rows.h"

static R_NativePrimitiveArgType wtdr_types[] = {REALSXP, REALSXP, INTSXP, INTSXP, REALSXP};
static R_NativePrimitiveArgType wtdr_rows_types[] = {REALSXP, REALSXP, INTSXP, INTSXP,
                                                     INTSXP,  INTSXP,  REALSXP};
static R_NativePrimitiveArgType wtdr_at_types[] = {REALSXP, REALSXP, INTSXP, INTSXP,
                                                   REALSXP, INTSXP,  REALSXP};

static const R_CMethodDef c_methods[] = {
    {"wtdr_", (DL_FUNC)&wtdr_, 5, wtdr_types},
    {"wtdr_rows_", (DL_FUNC)&wtdr_rows_, 7, wtdr_rows_types},
    {"wtdr_at_", (DL_FUNC)&wtdr_at_, 7, wtdr_at_types},
    {NULL, NULL, 0, NULL}};

void attribute_visible R_init_quenoril(DllInfo *dll) {
    R_registerRoutines(dll, c_methods, NULL, NULL, NULL);
    R_useDynamicSymbols(dll, FALSE);
    R_forceSymbols(dll, TRUE);
}
