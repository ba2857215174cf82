# spatial_ranks on small samples whose ranks are known, the input forms it accepts, what it
# keeps, and the one-line errors for everything else.

two_points <- rbind(c(0, 0), c(3, 4))
# The exact ranks are (-0.45, -0.6) and (0.15, 0.2); the first row is one unit in the last
# place away from the nearest doubles, as dividing by the length and then multiplying by the
# weight rounds it.
two_point_ranks <- rbind(c(-0.44999999999999996, -0.60000000000000009),
                         c(0.14999999999999999, 0.20000000000000001))
expect_identical(spatial_ranks(two_points, w = c(1, 3)), two_point_ranks)
expect_identical(spatial_ranks(two_points), rbind(c(-0.3, -0.4), c(0.3, 0.4)))
expect_identical(spatial_ranks(matrix(0L, 1, 3)), matrix(0, 1, 3))

# Integers, integer weights and data frames give the same bits as doubles.
expect_identical(spatial_ranks(matrix(c(0L, 3L, 0L, 4L), 2), w = c(1L, 3L)), two_point_ranks)
expect_identical(unname(spatial_ranks(data.frame(a = c(0L, 3L), b = c(0, 4)), c(1, 3))),
                 two_point_ranks)

# Names: a matrix keeps its dimnames, a data frame its column names and its row names unless
# they are the automatic 1, 2, ... (as as.matrix does).
named <- two_points
dimnames(named) <- list(c("p", "q"), c("u", "v"))
expect_identical(dimnames(spatial_ranks(named, c(1, 3))), dimnames(named))
frame <- data.frame(u = c(0, 3), v = c(0, 4), row.names = c("p", "q"))
expect_identical(spatial_ranks(frame, c(1, 3)), `dimnames<-`(two_point_ranks, dimnames(named)))
expect_identical(dimnames(spatial_ranks(iris[, 1:4])), list(NULL, names(iris)[1:4]))
expect_identical(dimnames(spatial_ranks(iris[3:5, 1:4])), list(c("3", "4", "5"), names(iris)[1:4]))

# Subnormal numbers stay: 2^-1060 and a point at 0 have a squared distance that underflows to
# zero, so in the plain sequence (rescale = FALSE) each rank is the raw difference over the
# weight total, -2^-1061 and 2^-1061; scaled, the pair's unit vectors, -1/2 and 1/2.
# Nothing here is computed in R (which would flush them too if loading the package had
# turned on flush-to-zero): the values are bit patterns, compared as bytes.
source("bits.R")  # hex_to_double, double_to_hex
subnormal_pair <- matrix(c(0, hex_to_double("0000000000004000")), 2, 1)
expect_identical(double_to_hex(spatial_ranks(subnormal_pair, rescale = FALSE)),
                 c("8000000000002000", "0000000000002000"))
expect_identical(spatial_ranks(subnormal_pair), matrix(c(-0.5, 0.5)))

# A sample of points without coordinates: nothing to compute, the shape kept. A sample without
# points is refused (below).
expect_identical(dim(spatial_ranks(matrix(0, 2, 0))), c(2L, 0L))

# The package's own copies of the library's wtdr_, wtdr_rows_ and wtdr_at_, registered for
# .C, and the two .Call routines that rank spans of rows with them (the sample's, and the
# query points') with a check for an interrupt between spans.
routines <- getDLLRegisteredRoutines("quenoril")
expect_identical(sort(names(routines$.C)), c("wtdr_", "wtdr_at_", "wtdr_rows_"))
expect_identical(routines$.C$wtdr_$numParameters, 5L)
expect_identical(routines$.C$wtdr_rows_$numParameters, 7L)
expect_identical(routines$.C$wtdr_at_$numParameters, 7L)
expect_identical(sort(names(routines$.Call)), c("ranks_at_points", "ranks_of_rows"))
expect_identical(routines$.Call$ranks_of_rows$numParameters, 8L)
expect_identical(routines$.Call$ranks_at_points$numParameters, 8L)

# Every refusal is one line that names the problem.
error_of <- function(expr) tryCatch({ expr; "" }, error = conditionMessage)
refusals <- list(
    list(quote(spatial_ranks(c(0, 3, 0, 4))), "^x must be a numeric matrix or a data frame"),
    list(quote(spatial_ranks(matrix(c("0", "3"), 2))), "^x must be a numeric matrix"),
    list(quote(spatial_ranks(matrix(c(TRUE, FALSE), 2))), "^x must be a numeric matrix"),
    list(quote(spatial_ranks(matrix(1i, 2))), "^x must be a numeric matrix"),
    list(quote(spatial_ranks(array(0, c(2, 2, 2)))), "^x must be a numeric matrix"),
    list(quote(spatial_ranks(list(1, 2))), "^x must be a numeric matrix"),
    list(quote(spatial_ranks(iris)), "^x: column 'Species' is not numeric$"),
    list(quote(spatial_ranks(data.frame(a = 1, b = "2", c = TRUE))),
         "^x: columns 'b', 'c' are not numeric$"),
    list(quote(spatial_ranks(data.frame(d = Sys.Date()))), "^x: column 'd' is not numeric$"),
    list(quote(spatial_ranks(two_points, c(1, 3, 5))), "^w has 3 weights for 2 points$"),
    list(quote(spatial_ranks(two_points, numeric(0))), "^w has 0 weights for 2 points$"),
    list(quote(spatial_ranks(two_points, 1)), "^w has 1 weight for 2 points$"),
    list(quote(spatial_ranks(two_points[1, , drop = FALSE], c(1, 3))),
         "^w has 2 weights for 1 point$"),
    list(quote(spatial_ranks(two_points, c("1", "3"))), "^w must be a numeric vector"),
    list(quote(spatial_ranks(two_points, c(TRUE, TRUE))), "^w must be a numeric vector"),
    list(quote(spatial_ranks(two_points, matrix(1, 2, 1))), "^w must be a numeric vector"),
    list(quote(spatial_ranks(two_points, na.action = "no_such_function")),
         "no_such_function"),
    list(quote(spatial_ranks(two_points, na.action = function(x) x[1, ])),
         "^na.action must return the rows of its argument"),
    list(quote(spatial_ranks(matrix(0, 0, 3))), "^x: the sample has no points$"))
for (refusal in refusals) {
    message <- error_of(eval(refusal[[1]]))
    expect_true(grepl(refusal[[2]], message), info = deparse(refusal[[1]]))
    expect_false(grepl("\n", message), info = deparse(refusal[[1]]))
}

# More than 2^31 - 1 elements is refused before anything is copied: 2^32 elements as a
# compact sequence given dimensions, and a data frame of 2^16 such columns.
huge <- seq_len(2^32)
dim(huge) <- c(2^16, 2^16)
expect_identical(error_of(spatial_ranks(huge)),
                 "x has 65536 x 65536 elements: at most 2^31 - 1 can be passed to the library")
