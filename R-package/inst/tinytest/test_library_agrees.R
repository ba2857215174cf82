# The installed package against the library built on its own: the shared table of cases bit
# for bit, and the ranks of a real data set equal to the stand-alone module's. The build of
# the library writes the table and names both files (QUENORIL_CASES, QUENORIL_LIBRARY); run
# elsewhere, this file has nothing to compare with and stops here.
if (!nzchar(Sys.getenv("QUENORIL_CASES")) || !nzchar(Sys.getenv("QUENORIL_LIBRARY"))) {
    exit_file("QUENORIL_CASES and QUENORIL_LIBRARY are not set")
}

source("bits.R")  # read_cases, bits: NaN equals NaN, everything else bit for bit

cases <- read_cases(Sys.getenv("QUENORIL_CASES"))
for (case in cases) {
    # rescale = FALSE: the library's plain sequence, which the table holds, also where its
    # squares overflow or underflow.
    expect_identical(bits(spatial_ranks(case$x, case$w, rescale = FALSE)), bits(case$expected),
                     info = case$name)
}

# The stand-alone module, loaded as any host loads it and called through .C.
module <- dyn.load(Sys.getenv("QUENORIL_LIBRARY"), local = TRUE)
shipped_ranks <- function(x, w) {
    out <- .C("wtdr_", x = as.double(x), w = as.double(w), n = nrow(x), p = ncol(x),
              r = double(length(x)), NAOK = TRUE, PACKAGE = module[["name"]])
    matrix(out$r, nrow(x), ncol(x))
}
flowers <- as.matrix(iris[, 1:4])
by_species <- c(setosa = 1, versicolor = 2.5, virginica = 0.75)[as.character(iris$Species)]
expect_identical(unname(spatial_ranks(iris[, 1:4])), shipped_ranks(flowers, rep(1, 150)))
expect_identical(unname(spatial_ranks(iris[, 1:4], by_species)),
                 shipped_ranks(flowers, by_species))
dyn.unload(Sys.getenv("QUENORIL_LIBRARY"))
