#include <stdio.h>
#include "quenoril_rows.h"

int main(void) {
    const double x[] = {0, 3, 0, 4};  /* the sample (0,0) and (3,4), column by column */
    const double w[] = {1, 3};
    const double y[] = {0, 4};        /* one other point, (0,4) */
    const int32_t n = 2, p = 2, m = 1, row_begin = 1, row_end = 2;
    double at[2], row[2];
    wtdr_at_(x, w, &n, &p, y, &m, at);                   /* the rank function at (0,4) */
    wtdr_rows_(x, w, &n, &p, &row_begin, &row_end, row); /* row 1 of wtdr_'s ranks */
    printf("%.17g %.17g\n%.17g %.17g\n", at[0], at[1], row[0], row[1]);
    return 0;
}
