# The R host: the table of cases through .Fortran and .C, bit for bit, and the errors of
# spatial_ranks for bad input.
# Usage: QUENORIL_LIBRARY=<module> Rscript test_quenoril.R <examples/r/quenoril.R> <cases file>
args <- commandArgs(trailingOnly = TRUE)
stopifnot(length(args) == 2)
source(args[[1]])

failures <- 0L
fail <- function(...) {
    cat("FAIL:", ..., "\n")
    failures <<- failures + 1L
}

hex_to_double <- function(h) {
    bytes <- as.raw(strtoi(substring(h, seq(1, 15, 2), seq(2, 16, 2)), 16L))
    readBin(bytes, "double", n = 1, size = 8, endian = "big")
}
double_to_hex <- function(v) {
    paste(as.character(writeBin(v, raw(), size = 8, endian = "big")), collapse = "")
}
values <- function(field) vapply(strsplit(field, " ", fixed = TRUE)[[1]], hex_to_double, 0,
                                 USE.NAMES = FALSE)

# NaN (R's NA included) equals NaN; everything else, the sign of zero too, bit for bit.
same_bits <- function(a, b) (is.na(a) && is.na(b)) || double_to_hex(a) == double_to_hex(b)

read_cases <- function(path) {
    lines <- readLines(path)
    lines <- lines[!startsWith(lines, "#")]
    declared <- as.integer(strsplit(lines[[1]], "\t", fixed = TRUE)[[1]][[2]])
    cases <- lapply(strsplit(lines[-1], "\t", fixed = TRUE), function(f) {
        n <- as.integer(f[[2]])
        p <- as.integer(f[[3]])
        list(name = f[[1]], n = n, p = p, x = matrix(values(f[[4]]), n, p),
             w = values(f[[5]]), expected = matrix(values(f[[6]]), n, p))
    })
    if (length(cases) == 0 || length(cases) != declared) {
        stop("read ", length(cases), " cases from ", path, ", expected ", declared)
    }
    cases
}

cases <- read_cases(args[[2]])
checked <- 0L
for (interface in c("Fortran", "C")) {
    for (case in cases) {
        got <- spatial_ranks(case$x, case$w, interface = interface)
        if (!identical(dim(got), c(case$n, case$p))) {
            fail(interface, case$name, ": dimensions", dim(got))
            next
        }
        for (i in seq_along(got)) {
            if (!same_bits(case$expected[[i]], got[[i]])) {
                fail(sprintf("%s, %s: element %d (row %d, column %d): expected %s, got %s",
                             interface, case$name, i, (i - 1) %% case$n + 1,
                             (i - 1) %/% case$n + 1, double_to_hex(case$expected[[i]]),
                             double_to_hex(got[[i]])))
                break
            }
        }
        checked <- checked + 1L
    }
}
cat(sprintf("%d cases checked through .Fortran and .C\n", checked))

# R's own missing value is a NaN too, and travels like one.
got <- spatial_ranks(rbind(c(0, 0), c(3, NA)), c(1, 1))
if (!all(is.na(got))) fail("NA in x: expected every element NaN, got", got)

# The weights default to 1 and integer matrices are accepted.
if (!identical(spatial_ranks(rbind(c(0L, 0L), c(3L, 4L))), rbind(c(-0.3, -0.4), c(0.3, 0.4)))) {
    fail("default weights on an integer matrix")
}

expect_error <- function(expr, pattern) {
    message <- tryCatch({
        expr
        NULL
    }, error = function(e) conditionMessage(e))
    if (is.null(message)) {
        fail("no error, expected one matching", sQuote(pattern))
    } else if (!grepl(pattern, message)) {
        fail("error", sQuote(message), "does not match", sQuote(pattern))
    }
}
pts <- rbind(c(0, 0), c(3, 4))
expect_error(spatial_ranks(c(0, 3, 0, 4)), "x must be a numeric matrix")
expect_error(spatial_ranks(data.frame(a = 1:2, b = 3:4)), "x must be a numeric matrix")
expect_error(spatial_ranks(matrix(c("0", "3"), 2)), "x must be a numeric matrix")
expect_error(spatial_ranks(matrix(c(TRUE, FALSE), 2)), "x must be a numeric matrix")
expect_error(spatial_ranks(pts, c(1, 3, 5)), "w has 3 weights for 2 points")
expect_error(spatial_ranks(pts, numeric(0)), "w has 0 weights for 2 points")
expect_error(spatial_ranks(pts, c("1", "3")), "w must be a numeric vector")
expect_error(spatial_ranks(pts, matrix(1, 2, 1)), "w must be a numeric vector")
expect_error(spatial_ranks(pts, interface = "Python"), "should be one of")
# 2^32 elements without storing them: a compact sequence given dimensions.
huge <- as.double(seq_len(2^32))
dim(huge) <- c(2^16, 2^16)
expect_error(spatial_ranks(huge, rep(1, 2^16)), "at most 2\\^31 - 1")
expect_error(quenoril_load(file.path(tempdir(), "no_such_module.so")),
             "cannot find the Quenoril module")

if (failures > 0L) {
    cat(failures, "failures\n")
    quit(status = 1)
}
cat("all R checks passed\n")
