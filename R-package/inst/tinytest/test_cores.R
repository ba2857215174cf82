# spatial_ranks with cores: spans of rows (of the sample, or of the query points at =) ranked
# in other processes (forked ones, or the workers of a socket cluster) and put together give
# the bits of one call; a worker that dies makes the call stop, never return part of the ranks.

source("bits.R")  # bits: NaN equals NaN, everything else bit for bit

# Short binary fractions with repeated points, and special values planted in a few rows: an
# infinite coordinate, a negative zero, squared distances that overflow and that underflow.
set.seed(20261222)
n <- 400
x <- matrix(round(rnorm(n * 3) * 64) / 64, n, 3)
x[sample(2:n, 80), ] <- x[1, ]
x[200, 3] <- Inf
x[133, 1] <- -0
x[100, 1] <- 1e200
x[80, 1] <- 1e-170
w <- sample(c(0, 0.25, 1, 2.5, -1), n, replace = TRUE)
one_call <- bits(spatial_ranks(x, w))
# The spans themselves rank the values as they are given: the plain sequence (the planted
# 1e200 makes spatial_ranks scale this sample).
plain_call <- bits(spatial_ranks(x, w, rescale = FALSE))

# At most two processes at a time (what R CMD check allows, _R_CHECK_LIMIT_CORES_), yet every
# count of processes is shown: the bits depend only on how the rows are cut into spans, and
# the spans made for 1 to 7 processes (four each, so more spans than processes) are ranked by
# two processes and put together.
span_cuts <- lapply(1:7, function(workers) quenoril:::row_spans(n, workers))
# At other points the query points are cut into spans in the same way; the ones with a
# missing coordinate stay out of every span and keep their rows of NA.
queries <- rbind(x[1:150, ] + 1 / 128, x[1:150, ])
queries[c(3, 77), 2] <- NA
asked <- queries[-c(3, 77), ]
at_one_call <- bits(spatial_ranks(x, w, at = queries))
at_plain_call <- bits(spatial_ranks(x, w, at = queries, rescale = FALSE))
query_cuts <- lapply(1:7, function(workers) quenoril:::row_spans(nrow(asked), workers))
if (.Platform$OS.type == "unix") {
    expect_identical(bits(spatial_ranks(x, w, cores = 2)), one_call)
    for (spans in span_cuts) {
        expect_identical(bits(quenoril:::ranks_in_spans(x, w, spans, 2L)), plain_call,
                         info = length(spans))
    }
    expect_identical(bits(spatial_ranks(x, w, at = queries, cores = 2)), at_one_call)
    expect_identical(bits(spatial_depth(x, w, at = queries, cores = 2)),
                     bits(spatial_depth(x, w, at = queries)))
    for (spans in query_cuts) {
        expect_identical(bits(quenoril:::ranks_at_in_spans(x, w, asked, spans, 2L)),
                         at_plain_call[-c(3, 77), ], info = length(spans))
    }
}

# The workers of a socket cluster must find the package: here, in the library this session
# loaded it from. (A function of base's environment sets their paths: .libPaths itself
# would arrive with a copy of its own environment.)
use_libraries <- function(paths) .libPaths(paths)
environment(use_libraries) <- baseenv()

# A cluster whose workers cannot load the package: the call stops and says why.
lost <- parallel::makePSOCKcluster(1)
parallel::clusterCall(lost, use_libraries, character())
expect_error(spatial_ranks(x, w, cores = lost), "there is no package called")
expect_error(spatial_ranks(x, w, at = queries, cores = lost), "there is no package called")
parallel::stopCluster(lost)

cluster <- parallel::makePSOCKcluster(2)
parallel::clusterCall(cluster, use_libraries, c(dirname(find.package("quenoril")), .libPaths()))
expect_identical(bits(spatial_ranks(x, w, cores = cluster)), one_call)
for (spans in span_cuts) {
    expect_identical(bits(quenoril:::ranks_in_spans(x, w, spans, cluster)), plain_call,
                     info = length(spans))
}
expect_identical(bits(spatial_ranks(x, w, at = queries, cores = cluster)), at_one_call)
for (spans in query_cuts) {
    expect_identical(bits(quenoril:::ranks_at_in_spans(x, w, asked, spans, cluster)),
                     at_plain_call[-c(3, 77), ], info = length(spans))
}
# Names, default weights and na.action work as with one process.
y <- x[1:50, ]
dimnames(y) <- list(paste0("p", 1:50), c("a", "b", "c"))
y[7, 2] <- NA
expect_identical(bits(spatial_ranks(y, cores = cluster, na.action = na.exclude)),
                 bits(spatial_ranks(y, na.action = na.exclude)))

# A worker killed: the call stops, and returns nothing.
pids <- unlist(parallel::clusterCall(cluster, Sys.getpid))
tools::pskill(pids[[1]])
Sys.sleep(1)
result <- "unset"
expect_error(result <- spatial_ranks(x, w, cores = cluster))
expect_identical(result, "unset")
expect_error(result <- spatial_ranks(x, w, at = queries, cores = cluster))
expect_identical(result, "unset")
try(parallel::stopCluster(cluster), silent = TRUE)

# cores is a whole number of at least 1, or a cluster; more processes than rows are not
# started (a count near 2^31 used to overflow on the way).
if (.Platform$OS.type == "unix") {
    for (cores in c(2^29 + 1, 2^31 - 1)) {
        expect_identical(bits(spatial_ranks(x[1:2, ], w[1:2], cores = cores)),
                         bits(spatial_ranks(x[1:2, ], w[1:2])), info = cores)
        expect_identical(bits(spatial_ranks(x, w, at = queries[1:2, ], cores = cores)),
                         bits(spatial_ranks(x, w, at = queries[1:2, ])), info = cores)
    }
}
for (bad in list(0, -2, 1.5, "2", c(2, 3), NA, Inf)) {
    expect_error(spatial_ranks(x, cores = bad), "cores must be a whole number of at least 1",
                 info = deparse(bad))
}
