# The cost of the R package's statistics against one ranks call: rank_shape and the rank test
# at n = 20,000, p = 3 (as iterations times one call), and what K = 10,000 permutations add to
# the rank test and to the sign test. Each time is the median of a few runs; pin the process
# (taskset) and name the CPU when quoting the figures.
#
#     Rscript bench/r_statistics.R [n] [runs]
library(quenoril)

arguments <- commandArgs(trailingOnly = TRUE)
n <- if (length(arguments) >= 1) as.integer(arguments[[1]]) else 20000L
runs <- if (length(arguments) >= 2) as.integer(arguments[[2]]) else 3L

seconds <- function(expr) {
    expr <- substitute(expr)
    frame <- parent.frame()
    median(replicate(runs, system.time(eval(expr, frame))[["elapsed"]]))
}

set.seed(20270102)
x <- matrix(rnorm(n * 3), n) %*% rbind(c(2, 0, 0), c(1, 1, 0), c(0, 0.5, 3))
g <- factor(rep(1:3, length.out = n))

one_call <- seconds(spatial_ranks(x))
shape_time <- seconds(V <- rank_shape(x))
steps <- attr(V, "iterations")
rank_test <- seconds(spatial_rank_test(x, g))
inner_test <- seconds(spatial_rank_test(x, g, shape = "inner"))
permuted_rank <- seconds(spatial_rank_test(x, g, permutations = 10000))
sign_test <- seconds(spatial_sign_test(x))
permuted_sign <- seconds(spatial_sign_test(x, permutations = 10000))
signed_rank_test <- seconds(spatial_signed_rank_test(x))

report <- data.frame(
    what = c("spatial_ranks (one ranks call)",
             sprintf("rank_shape (%d steps, %d ranks calls)", steps, steps + 1),
             "spatial_rank_test", "spatial_rank_test, shape = \"inner\"",
             "spatial_rank_test, permutations = 10000",
             "spatial_sign_test", "spatial_sign_test, permutations = 10000",
             "spatial_signed_rank_test (2n points ranked at n)"),
    seconds = c(one_call, shape_time, rank_test, inner_test, permuted_rank, sign_test,
                permuted_sign, signed_rank_test))
report$ranks_calls <- round(report$seconds / one_call, 2)
cat(sprintf("n = %d, p = 3, median of %d runs\n", n, runs))
print(report, row.names = FALSE)
