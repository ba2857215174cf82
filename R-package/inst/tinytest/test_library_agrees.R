# The installed package against the library built on its own: the shared table of cases bit
# for bit, and the ranks of a real data set equal to the stand-alone module's. The build of
# the library writes the table and names both files (QUENORIL_CASES, QUENORIL_LIBRARY); run
# elsewhere, this file has nothing to compare with and stops here.
if (!nzchar(Sys.getenv("QUENORIL_CASES")) || !nzchar(Sys.getenv("QUENORIL_LIBRARY"))) {
    exit_file("QUENORIL_CASES and QUENORIL_LIBRARY are not set")
}

hex_to_double <- function(h) {
    bytes <- as.raw(strtoi(substring(h, seq(1, 15, 2), seq(2, 16, 2)), 16L))
    readBin(bytes, "double", n = 1, size = 8, endian = "big")
}
double_to_hex <- function(v) {
    paste(as.character(writeBin(v, raw(), size = 8, endian = "big")), collapse = "")
}
values <- function(field) {
    vapply(strsplit(field, " ", fixed = TRUE)[[1]], hex_to_double, 0, USE.NAMES = FALSE)
}
# NaN equals NaN (their sign and payload differ between machines); everything else, the
# sign of zero too, bit for bit.
bits <- function(m) ifelse(is.na(m), "NaN", vapply(m, double_to_hex, ""))

lines <- readLines(Sys.getenv("QUENORIL_CASES"))
lines <- lines[!startsWith(lines, "#")]
declared <- as.integer(strsplit(lines[[1]], "\t", fixed = TRUE)[[1]][[2]])
cases <- strsplit(lines[-1], "\t", fixed = TRUE)
expect_equal(length(cases), declared)
expect_true(declared > 0)
for (f in cases) {
    n <- as.integer(f[[2]])
    p <- as.integer(f[[3]])
    got <- spatial_ranks(matrix(values(f[[4]]), n, p), values(f[[5]]))
    expect_identical(bits(got), bits(matrix(values(f[[6]]), n, p)), info = f[[1]])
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
