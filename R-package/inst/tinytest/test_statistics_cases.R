# The statistics against the shared case file, which the Python package's tests read too: the
# same signs and signed ranks bit for bit, and the same medians, shapes and test statistics to
# each case's tolerance. The build names the file (QUENORIL_STATISTICS_CASES); run elsewhere,
# this file has nothing to compare with and stops here.
if (!nzchar(Sys.getenv("QUENORIL_STATISTICS_CASES"))) {
    exit_file("QUENORIL_STATISTICS_CASES is not set")
}

source("bits.R")  # read_statistics_cases, bits: NaN equals NaN, everything else bit for bit

# What the package gives for a case, as a matrix: the function's result, or for a test its
# statistic and p-value (as many of them as the case expects).
computed <- function(case) {
    x <- case$x
    w <- case$w
    center <- case$center
    shape <- case$shape
    value <- switch(case[["function"]],
        spatial_signs = spatial_signs(x, w, center = center),
        spatial_signed_ranks = spatial_signed_ranks(x, w, center = center),
        spatial_median = spatial_median(x, w),
        rank_covariance = rank_covariance(x, w),
        sign_covariance = sign_covariance(x, w, center = center),
        rank_shape = rank_shape(x, w),
        sign_shape = sign_shape(x, w, center = center),
        spatial_sign_test = spatial_sign_test(x, if (is.null(center)) 0 else center,
                                              shape = shape),
        spatial_signed_rank_test = spatial_signed_rank_test(x, if (is.null(center)) 0 else center,
                                                            shape = shape),
        spatial_rank_test = spatial_rank_test(x, factor(case$groups), shape = shape),
        stop(case$name, ": no function ", case[["function"]]))
    if (inherits(value, "htest")) {
        if (!is.null(case$df)) {
            expect_identical(value$parameter[["df"]], as.double(case$df), info = case$name)
        }
        value <- c(value$statistic[[1]], value$p.value)[seq_len(length(case$expect))]
    }
    matrix(unname(as.double(value)), nrow(case$expect), ncol(case$expect))
}

cases <- read_statistics_cases(Sys.getenv("QUENORIL_STATISTICS_CASES"))
for (case in cases) {
    value <- computed(case)
    tolerance <- as.double(case$tolerance)
    if (tolerance == 0) {
        expect_identical(bits(value), bits(case$expect), info = case$name)
    } else {
        # Relative to the largest expected magnitude of the case, as the file defines it.
        expect_true(all(abs(value - case$expect) <= tolerance * max(abs(case$expect))),
                    info = sprintf("%s: largest difference %.3g", case$name,
                                   max(abs(value - case$expect))))
    }
}
