# The R host: the built module loaded without the package (examples/r/without_package.R), the
# table of cases through .Fortran and .C bit for bit, and R's own missing value.
# Usage: QUENORIL_LIBRARY=<module> Rscript test_quenoril.R <examples/r/without_package.R>
#        <R-package/inst/tinytest/bits.R> <cases file>
args <- commandArgs(trailingOnly = TRUE)
stopifnot(length(args) == 3)
source(args[[1]])
source(args[[2]])  # hex_to_double, double_to_hex, bits, read_cases

failures <- 0L
fail <- function(...) {
    cat("FAIL:", ..., "\n")
    failures <<- failures + 1L
}

cases <- read_cases(args[[3]])
checked <- 0L
for (interface in c("Fortran", "C")) {
    for (case in cases) {
        got <- wtdr(case$x, case$w, interface = interface)
        if (!identical(dim(got), c(case$n, case$p))) {
            fail(interface, case$name, ": dimensions", dim(got))
            next
        }
        differ <- which(bits(got) != bits(case$expected))
        if (length(differ) > 0) {
            i <- differ[[1]]
            fail(sprintf("%s, %s: element %d (row %d, column %d): expected %s, got %s",
                         interface, case$name, i, (i - 1) %% case$n + 1, (i - 1) %/% case$n + 1,
                         double_to_hex(case$expected[[i]]), double_to_hex(got[[i]])))
        }
        checked <- checked + 1L
    }
}
cat(sprintf("%d cases checked through .Fortran and .C\n", checked))

# R's own missing value is a NaN too, and travels like one.
got <- wtdr(rbind(c(0, 0), c(3, NA)), c(1, 1))
if (!all(is.na(got))) fail("NA in x: expected every element NaN, got", got)

if (failures > 0L) {
    cat(failures, "failures\n")
    quit(status = 1)
}
cat("all R checks passed\n")
