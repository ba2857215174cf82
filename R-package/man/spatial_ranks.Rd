\name{spatial_ranks}
\alias{spatial_ranks}
\title{Exact Weighted Spatial Ranks}
\description{
  The weighted spatial rank of every point of a sample: the weighted mean of the
  unit vectors that point from each sample point towards it. Each rank lies in the
  unit ball; points near the centre of the sample have short ranks, outlying points
  long ones. Given other points \code{at}, the sample's rank function at each of
  them instead.
}
\usage{
spatial_ranks(x, w = NULL, at = NULL, na.action = na.pass, cores = 1,
              shape = NULL)
}
\arguments{
  \item{x}{a numeric matrix, or a data frame of numeric columns, with one point per
    row and one coordinate per column. Integer values are converted to double;
    logical, character, complex and factor values are refused.}
  \item{w}{a numeric vector of weights, one per point, or \code{NULL} (the default)
    for weight 1 on every point.}
  \item{at}{\code{NULL} (the default) for the ranks of the sample's own points, or
    the points at which to evaluate the sample's rank function: a numeric matrix or
    a data frame of numeric columns, one point per row, with the coordinates of
    \code{x}. When \code{x} and \code{at} both have column names, the columns are
    matched by name (in any order, each of \code{x}'s exactly once); otherwise by
    position, and \code{at} must have as many columns as \code{x}.}
  \item{na.action}{a function, or the name of one, that says what happens to points
    with missing values (\code{NA} or \code{NaN}) in their coordinates or weight:
    \code{\link[stats]{na.pass}} (the default), \code{\link[stats]{na.fail}},
    \code{\link[stats]{na.omit}} or \code{\link[stats]{na.exclude}}.}
  \item{cores}{the number of processes that share the work (1, the default: this
    one), or a cluster made by \code{\link[parallel]{makeCluster}}, whose workers
    must be able to load this package.}
  \item{shape}{\code{NULL} (the default) for the points as they are; a symmetric
    positive definite \eqn{p \times p}{p x p} matrix \eqn{V}{V}, to rank the
    standardised points \eqn{V^{-1/2} x_i}{V^(-1/2) x[i]} (and \code{at}'s points
    standardised by the same \eqn{V}{V}); or \code{"inner"} for
    \eqn{V}{V} = \code{\link{rank_shape}(x, w)}, the sample's own rank shape.}
}
\details{
  With weights \eqn{w_k}{w[k]} and weight total \eqn{S}, the rank of point
  \eqn{x_j}{x[j]} is
  \deqn{r_j = \sum_k \frac{x_j - x_k}{\|x_j - x_k\|} \frac{w_k}{S},}{r[j] = sum over k of ((x[j] - x[k]) / |x[j] - x[k]|) * w[k] / S,}
  where a point that coincides with \eqn{x_j}{x[j]} contributes \eqn{(x_j - x_k) / S}{(x[j] - x[k]) / S},
  which is zero.

  Every result is the one given by a fixed sequence of binary64 operations, each
  rounded once: for each pair of points the difference, the squared length summed in
  coordinate order, the square root, the division by the length, the multiplication
  by the weight, the division by \eqn{S}, and the sum over \eqn{k} in row order.
  Nothing is fused, reordered or computed in wider precision, so the ranks are the
  same bit for bit on every machine and build, whichever vector instructions the
  processor offers: every rank that is not \code{NaN} bit for bit, and \code{NaN}
  exactly where the sequence gives \code{NaN}. Which \code{NaN} (its sign and
  payload, and so \code{NA} or \code{NaN} to \code{is.nan}) is left open, as it is
  in R's own arithmetic; \code{is.na} is \code{TRUE} for both.

  With \code{na.pass}, missing and infinite values reach the arithmetic and give
  what the binary64 rules give: a zero weight total or a \code{NaN} (R's \code{NA}
  included) anywhere makes every rank \code{NaN}; an infinite coordinate gives
  \code{NaN} in its row and in its column. \code{na.fail} stops if any coordinate
  or weight is missing; \code{na.omit} computes the ranks of the complete points
  alone and returns those rows; \code{na.exclude} does the same and gives the
  incomplete points rows of \code{NA}, so that the result lines up with \code{x}.
  Infinite values are not missing: they pass through every \code{na.action}.

  With \code{at}, the rank at a point \eqn{y}{y} is the same sum with \eqn{x_j}{x[j]}
  replaced by \eqn{y}{y}, over every point of the sample, in the same order of
  operations: at a point of the sample it is that point's rank bit for bit, so
  \code{spatial_ranks(x, at = x)} is \code{spatial_ranks(x)}. \code{na.action}
  applies to the sample; a point of \code{at} with a missing coordinate gets a row
  of \code{NA} whatever \code{na.action} says, and the others are ranked as if it
  were not there. A sample without points (none given, or none left by
  \code{na.action}) is refused.

  With \code{cores} above 1, the points (those of \code{at} if given) are cut into
  spans of rows and each span is ranked against the whole sample in another
  process: forked with \code{\link[parallel]{mclapply}} where the platform can
  fork, otherwise the workers of a socket cluster started for the call
  (\code{\link[parallel]{makePSOCKcluster}}).
  Given a cluster, its workers rank the spans (\code{\link[parallel]{parLapply}}),
  on this machine or on others. Every rank depends on the whole sample alone, so
  the result is the same bit for bit as with one process. If a span cannot be had
  (a worker fails or dies), the call stops with an error and returns nothing.
  The work grows as \eqn{n^2 p}{n^2 * p}, or \eqn{n m p}{n * m * p} at \eqn{m}{m}
  points; the sample is sent to every worker.

  With \code{shape}, every point \eqn{x_i}{x[i]} of the sample (after
  \code{na.action}) and of \code{at} is replaced by \eqn{V^{-1/2} x_i}{V^(-1/2) x[i]},
  with the symmetric inverse root of \eqn{V}{V} from its eigen decomposition, each
  coordinate summed in coordinate order; those points are then ranked as above, so
  the ranks are the library's bits for them. The inverse root itself is linear
  algebra (LAPACK), whose last bits may depend on the LAPACK in use. The ranks do
  not depend on the scale of \eqn{V}{V}. With \code{shape = "inner"} the ranks are
  affine invariant up to one rotation: for the points \eqn{A x_i + b}{A x[i] + b}
  (any invertible \eqn{A}{A}) they are \eqn{O R_i}{O R[i]} for one orthogonal
  \eqn{O}{O}, so their lengths, inner products and the depths do not change (to the
  tolerance of \code{\link{rank_shape}}'s iteration), at the cost of that iteration.
}
\value{
  A double matrix with one row per point and one column per coordinate, the rank of
  each point in its row, with the row and column names of \code{x}. With
  \code{na.omit}, the rows of the complete points only, and the attribute
  \code{"na.action"} lists the others. With \code{at}, one row per point of
  \code{at}, with its row names and the column names of \code{x}, and no
  \code{"na.action"} attribute.
}
\seealso{
  \code{\link{spatial_depth}}, one minus the length of each rank.
}
\examples{
x <- rbind(c(0, 0), c(3, 4))
spatial_ranks(x, w = c(1, 3))

r <- spatial_ranks(iris[, 1:4])
head(r)
summary(sqrt(rowSums(r^2)))

# Missing values, as in a model fit
y <- rbind(a = c(0, 0), b = c(3, 4), c = c(NA, 1), d = c(4, 0))
spatial_ranks(y, na.action = na.exclude)

# The ranks of a few points against the flowers, and the flowers' own ranks again
spatial_ranks(iris[, 1:4], at = rbind(centre = c(5.8, 3, 4.35, 1.3),
                                      far = c(10, 10, 10, 10)))
identical(spatial_ranks(iris[, 1:4], at = iris[, 1:4]), spatial_ranks(iris[, 1:4]))

# The same bits from two processes
z <- matrix(rnorm(3000), ncol = 3)
identical(spatial_ranks(z, cores = 2), spatial_ranks(z))

# Affine invariant ranks: the flowers' ranks after inner standardisation have
# the same lengths in centimetres as in inches
inner <- spatial_ranks(iris[, 1:4], shape = "inner")
inches <- spatial_ranks(iris[, 1:4] / 2.54, shape = "inner")
all.equal(rowSums(inner^2), rowSums(inches^2))
}
\keyword{multivariate}
\keyword{nonparametric}
