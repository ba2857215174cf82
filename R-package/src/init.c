/* Registers the library's routines with R as .C routines (wtdr_ for a whole sample,
 * wtdr_rows_ for a span of its rows, wtdr_at_ for the ranks at other points), and the two
 * .Call routines that spatial_ranks uses: the ranks of rows of the sample and the ranks at
 * query points, each computed in spans of rows with a check for an interrupt between spans,
 * so that Ctrl-C stops a call of any size soon after it is pressed. */
#include <math.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include "quenoril.h"
#include "quenoril_rows.h"

/* The spans. The first holds about 2^22 coordinate differences (a millisecond or two on
 * current CPUs); each later one is sized from the processor time of the one before to take
 * about SPAN_SECONDS, with at most twice and at least half the rows of the one before, so
 * that one odd reading of the clock cannot make a span long. The rows of a call take the same
 * loop of the library as a rule (it is chosen from the whole sample), so that spans take
 * about as long as the one before; a span of query points with extreme values, which take one
 * of the slower loops, may take a few times longer. Every call of the library scans the whole
 * sample before it ranks its rows, which is why the spans are not shorter: that scan stays a
 * small share of the work. Whole blocks of 32 rows (the widest path's block) leave no partly
 * filled block inside a span. Spans change no bit: each row depends on the whole sample
 * alone. */
#define FIRST_SPAN_DIFFERENCES 4194304.0
#define SPAN_SECONDS 0.05
#define BLOCK_ROWS 32

/* rows as a span: whole blocks from one block on, at least one row. */
static double span_of(double rows) {
    if (rows >= BLOCK_ROWS) return BLOCK_ROWS * floor(rows / BLOCK_ROWS);
    return rows < 1 ? 1 : floor(rows);
}

/* How a call cuts its rows: the first span's rows and the processor time each later span
 * aims at. The routines take both (NA: the defaults above), so that the tests can cut a call
 * into many spans and the benchmark can make it one. */
typedef struct {
    double first_rows;
    double seconds;
} SpanPlan;

/* rows: the last span's rows, spent: its processor time (negative when the clock could not
 * be read, 0 when the span ended within one tick of it). */
static double next_span_rows(const SpanPlan *plan, double rows, double spent) {
    double next = spent > 0 ? rows * (plan->seconds / spent) : 2 * rows;
    if (next > 2 * rows) next = 2 * rows;
    if (next < rows / 2) next = rows / 2;
    return span_of(next);
}

static double processor_seconds(void) {
    clock_t now = clock();
    return now == (clock_t)-1 ? -1 : (double)now / CLOCKS_PER_SEC;
}

/* What one span needs: the sample, and the query points (NULL: the sample's own rows). */
typedef struct {
    const double *x, *w;
    int32_t n, p;
    const double *y; /* m-by-p, column-major */
    int32_t m;
} Problem;

/* The ranks of rows begin .. end - 1 (of the sample, or of y) into out, (end - begin) by p;
 * stage: room for (end - begin) * p doubles when there is a y, for its rows. */
static void rank_span(const Problem *pr, int32_t begin, int32_t end, double *stage, double *out) {
    int32_t count = end - begin;
    if (pr->y == NULL) {
        wtdr_rows_(pr->x, pr->w, &pr->n, &pr->p, &begin, &end, out);
        return;
    }
    /* wtdr_at_ takes a matrix of its own rows: the span's rows of y are copied out, which
     * costs one copy of each query point (the sample is passed as it is). */
    for (int32_t c = 0; c < pr->p; ++c) {
        memcpy(stage + (size_t)c * count, pr->y + begin + (size_t)c * pr->m,
               (size_t)count * sizeof(double));
    }
    wtdr_at_(pr->x, pr->w, &pr->n, &pr->p, stage, &count, out);
}

/* Rows begin .. end - 1 into r (rows by p, rows = end - begin), in spans, with a check for an
 * interrupt after every span but the last; an interrupt leaves through R's error handling,
 * which also frees the R_alloc storage. */
static void rank_in_spans(const Problem *pr, const SpanPlan *plan, int32_t begin, int32_t end,
                          double *r) {
    const size_t rows = (size_t)(end - begin);
    double span = plan->first_rows;
    double *stage = NULL, *out = NULL;
    size_t room = 0;
    for (int32_t first = begin; first < end;) {
        const int32_t last = (double)(end - first) <= span ? end : first + (int32_t)span;
        const size_t count = (size_t)(last - first);
        if (count > room) {
            if (pr->y != NULL) stage = (double *)R_alloc(count * (size_t)pr->p, sizeof(double));
            out = (double *)R_alloc(count * (size_t)pr->p, sizeof(double));
            room = count;
        }
        const double start = processor_seconds();
        rank_span(pr, first, last, stage, out);
        const double spent = start < 0 ? -1 : processor_seconds() - start;
        for (int32_t c = 0; c < pr->p; ++c) {
            memcpy(r + (size_t)(first - begin) + (size_t)c * rows, out + (size_t)c * count,
                   count * sizeof(double));
        }
        first = last;
        if (first < end) {
            R_CheckUserInterrupt();
            span = next_span_rows(plan, (double)count, spent);
        }
    }
}

static int32_t count_of(SEXP value, const char *what) {
    if (TYPEOF(value) != INTSXP || XLENGTH(value) != 1 || INTEGER(value)[0] == NA_INTEGER) {
        Rf_error("%s must be one integer", what);
    }
    return INTEGER(value)[0];
}

static const double *doubles_of(SEXP value, double length, const char *what) {
    if (TYPEOF(value) != REALSXP || (double)XLENGTH(value) != length) {
        Rf_error("%s must be a double vector of %.0f elements", what, length);
    }
    return REAL(value);
}

/* first: the first span's rows (NA: about 2^22 coordinate differences), seconds: the time
 * each later span aims at (NA: SPAN_SECONDS). */
static SpanPlan span_plan_of(SEXP first, SEXP seconds, int32_t n, int32_t p) {
    if (TYPEOF(first) != INTSXP || XLENGTH(first) != 1 || TYPEOF(seconds) != REALSXP ||
        XLENGTH(seconds) != 1) {
        Rf_error("first must be one integer and seconds one double");
    }
    SpanPlan plan;
    const int32_t rows = INTEGER(first)[0];
    if (rows == NA_INTEGER) {
        plan.first_rows = span_of(FIRST_SPAN_DIFFERENCES / ((double)n * (double)(p > 0 ? p : 1)));
    } else {
        if (rows < 1) Rf_error("first must be at least 1");
        plan.first_rows = rows;
    }
    plan.seconds = ISNAN(REAL(seconds)[0]) ? SPAN_SECONDS : REAL(seconds)[0];
    if (!(plan.seconds >= 0)) Rf_error("seconds must be at least 0");
    return plan;
}

static Problem problem_of(SEXP x, SEXP w, SEXP n, SEXP p) {
    Problem pr;
    pr.n = count_of(n, "n");
    pr.p = count_of(p, "p");
    if (pr.n < 1 || pr.p < 0) Rf_error("n must be at least 1 and p at least 0");
    pr.x = doubles_of(x, (double)pr.n * pr.p, "x");
    pr.w = doubles_of(w, pr.n, "w");
    pr.y = NULL;
    pr.m = 0;
    return pr;
}

/* The ranks of the sample's rows begin .. end - 1 (counted from 0, half-open): what wtdr_rows_
 * gives for that span, as a double vector of (end - begin) * p elements; first and seconds
 * as for span_plan_of. */
static SEXP ranks_of_rows(SEXP x, SEXP w, SEXP n, SEXP p, SEXP begin, SEXP end, SEXP first,
                          SEXP seconds) {
    Problem pr = problem_of(x, w, n, p);
    const SpanPlan plan = span_plan_of(first, seconds, pr.n, pr.p);
    const int32_t from = count_of(begin, "begin");
    const int32_t to = count_of(end, "end");
    if (from < 0 || from > to || to > pr.n) Rf_error("the rows must lie within 0 .. n");
    SEXP r = PROTECT(Rf_allocVector(REALSXP, (R_xlen_t)(to - from) * pr.p));
    if (from < to && pr.p > 0) rank_in_spans(&pr, &plan, from, to, REAL(r));
    UNPROTECT(1);
    return r;
}

/* The ranks at the m points of y (m-by-p, column-major): what wtdr_at_ gives, as a double
 * vector of m * p elements; first and seconds as for span_plan_of. */
static SEXP ranks_at_points(SEXP x, SEXP w, SEXP n, SEXP p, SEXP y, SEXP m, SEXP first,
                            SEXP seconds) {
    Problem pr = problem_of(x, w, n, p);
    const SpanPlan plan = span_plan_of(first, seconds, pr.n, pr.p);
    pr.m = count_of(m, "m");
    if (pr.m < 0) Rf_error("m must be at least 0");
    pr.y = doubles_of(y, (double)pr.m * pr.p, "y");
    SEXP r = PROTECT(Rf_allocVector(REALSXP, (R_xlen_t)pr.m * pr.p));
    if (pr.m > 0 && pr.p > 0) rank_in_spans(&pr, &plan, 0, pr.m, REAL(r));
    UNPROTECT(1);
    return r;
}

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

static const R_CallMethodDef call_methods[] = {
    {"ranks_of_rows", (DL_FUNC)&ranks_of_rows, 8},
    {"ranks_at_points", (DL_FUNC)&ranks_at_points, 8},
    {NULL, NULL, 0}};

void attribute_visible R_init_quenoril(DllInfo *dll) {
    R_registerRoutines(dll, c_methods, call_methods, NULL, NULL);
    R_useDynamicSymbols(dll, FALSE);
    R_forceSymbols(dll, TRUE);
}
