# The routines that rank a call's rows in spans, with a check for an interrupt between spans,
# give the library's own routines' bits however the rows are cut: spans of one row, spans
# that grow from an odd count through the block rounding, one span for everything, for the
# sample's rows (from the start and from the middle, as a worker ranks its part) and for query
# points, against wtdr_rows_ and wtdr_at_ called once through .C.

source("bits.R")  # bits: NaN equals NaN, everything else bit for bit

set.seed(20270103)
n <- 300L
p <- 3L
x <- matrix(round(rnorm(n * p) * 32) / 32, n, p)
x[2:9, ] <- x[1, ]
x[50, 2] <- Inf
x[60, 1] <- -0
w <- sample(c(0.5, 1, 2, -1), n, replace = TRUE)
y <- rbind(x[1:40, ] + 1 / 64, x[41:150, ], c(NaN, 0, 0))
m <- nrow(y)

rows_once <- function(begin, end) {
    .C(quenoril:::C_wtdr_rows_, x = x, w = w, n = n, p = p, begin = begin, end = end,
       r = double((end - begin) * p), NAOK = TRUE)$r
}
at_once <- .C(quenoril:::C_wtdr_at_, x = x, w = w, n = n, p = p, y = y, m = m,
              r = double(m * p), NAOK = TRUE)$r

# (first span's rows, seconds each later span aims at): 0 s shrinks every span to one row,
# Inf doubles each span (5, 10, 20, then whole blocks of 32: 32, 64, ...).
cuts <- list(c(1, 0), c(5, Inf), c(37, 0), c(n, Inf), c(NA, NA))
for (cut in cuts) {
    info <- paste("first", cut[[1]], "seconds", cut[[2]])
    for (span in list(c(0L, n), c(37L, 251L))) {
        expect_identical(bits(quenoril:::span_ranks(x, w, n, p, span, cut[[1]], cut[[2]])),
                         bits(rows_once(span[[1]], span[[2]])),
                         info = paste(info, "rows", span[[1]], span[[2]]))
    }
    expect_identical(bits(quenoril:::query_ranks(x, w, n, p, y, cut[[1]], cut[[2]])),
                     bits(at_once), info = info)
}
