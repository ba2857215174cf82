# What the R package's spans cost: spatial_ranks with one process ranks the sample in spans of
# rows (src/init.c), one wtdr_rows_ call per span with a check for an interrupt between them,
# so that Ctrl-C stops it; each library call scans the whole sample before it ranks its rows.
# This times the routine with its own spans against the same routine made to rank everything
# in one span (one wtdr_rows_ call), on the same n-by-p sample in the same memory (a copy of
# the sample, as .C would make for wtdr_, lands elsewhere, and where it lands alone moved one
# call by some 13% between processes here), taking turns in a new random order each round;
# checks that they give the same bits; and prints the median and the best of each and the
# spans' cost relative to the one span by both (other work on the machine only ever slows a
# run down: the best is the steadier figure on a shared machine). It also times spatial_ranks
# itself (the checks of its arguments, na.action and the choice of scale included).
#
#     taskset -c 2 Rscript bench/r_spans.R [n] [p] [rounds] [library]
#
# n = 20000, p = 3 and 15 rounds by default; library: where the package is installed (else
# R's own libraries). A benchmark, not a test: the figures move with the machine and with
# whatever else runs on it; pin it to one core and run it on a quiet machine.
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args) >= 1) as.integer(args[[1]]) else 20000L
p <- if (length(args) >= 2) as.integer(args[[2]]) else 3L
rounds <- if (length(args) >= 3) as.integer(args[[3]]) else 15L
library(quenoril, lib.loc = if (length(args) >= 4) args[[4]] else NULL)

set.seed(20270102)
x <- matrix(rnorm(n * p), n, p)
w <- rep(1, n)

one_span <- function() matrix(quenoril:::span_ranks(x, w, n, p, c(0L, n), n, Inf), n, p)
in_spans <- function() matrix(quenoril:::span_ranks(x, w, n, p, c(0L, n)), n, p)
package <- function() spatial_ranks(x, w)

stopifnot(identical(in_spans(), one_span()), identical(unname(package()), one_span()))

routes <- list(one_span = one_span, in_spans = in_spans, spatial_ranks = package)
seconds <- function(f) system.time(f())[["elapsed"]]
times <- replicate(rounds, {
    order <- sample(names(routes))
    vapply(routes[order], seconds, 0)[names(routes)]
})
median_of <- apply(times, 1, median)
best_of <- apply(times, 1, min)

cpu <- if (file.exists("/proc/cpuinfo")) {
    info <- readLines("/proc/cpuinfo")
    field <- function(name) {
        sub("^[^:]*:\\s*", "", grep(paste0("^", name, "\\s*:"), info, value = TRUE)[[1]])
    }
    sprintf("%s, family %s model %s", field("model name"), field("cpu family"), field("model"))
} else {
    Sys.info()[["machine"]]
}
cat(sprintf("n = %d, p = %d, %d rounds; CPU: %s; %s\n", n, p, rounds, cpu, R.version.string))
cat(sprintf("%-14s median %8.4f s  (min %.4f, max %.4f)\n", rownames(times), median_of,
            apply(times, 1, min), apply(times, 1, max)), sep = "")
against <- function(route, of) sprintf("%+.2f%%", 100 * (of[[route]] / of[["one_span"]] - 1))
cat("against one span, medians: spans", against("in_spans", median_of), " spatial_ranks",
    against("spatial_ranks", median_of), "; best: spans", against("in_spans", best_of),
    " spatial_ranks", against("spatial_ranks", best_of), "\n")
