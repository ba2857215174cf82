\name{rank_shape}
\alias{rank_shape}
\alias{sign_shape}
\title{Rank and Sign Shape Matrices (Inner Standardisation)}
\description{
  Affine equivariant shape matrices (scatter matrices up to scale, scaled to trace
  \eqn{p}{p}) defined by spatial ranks or signs. \code{rank_shape} is the shape
  \eqn{V}{V} at which the spatial ranks of the standardised points
  \eqn{V^{-1/2} x_i}{V^(-1/2) x[i]} look spherical; \code{sign_shape} is Tyler's
  shape about a given centre, the same with spatial signs. Standardising by them
  (\code{shape = "inner"} in \code{\link{spatial_ranks}} and the location tests)
  makes ranks, depths and tests affine invariant.
}
\usage{
rank_shape(x, w = NULL, na.action = na.pass, cores = 1)
sign_shape(x, w = NULL, center = NULL, na.action = na.pass)
}
\arguments{
  \item{x}{the sample: a numeric matrix, or a data frame of numeric columns, with
    one point per row, as for \code{\link{spatial_ranks}}. It needs more points
    than coordinates, all finite.}
  \item{w}{a numeric vector of non-negative weights, one per point, with a positive
    total, or \code{NULL} (the default) for weight 1 on every point.}
  \item{center}{the centre of the signs: a numeric vector of \eqn{p}{p} coordinates
    (or one number for all of them), or \code{NULL} (the default) for the weighted
    spatial median.}
  \item{na.action}{what happens to points with missing values, as for
    \code{\link{spatial_ranks}}; points with missing values left in are refused.}
  \item{cores}{the number of processes that share each ranks call, or a cluster,
    as for \code{\link{spatial_ranks}}; the result is the same bit for bit.}
}
\details{
  With \eqn{S}{S} the weight total and \eqn{R_i}{R[i]} the spatial rank of
  \eqn{z_i = V^{-1/2} x_i}{z[i] = V^(-1/2) x[i]} (the symmetric root), the rank shape
  is the symmetric positive definite \eqn{V}{V} of trace \eqn{p}{p} with
  \deqn{p \, C / \mathrm{tr}\, C = I, \qquad C = \sum_i \frac{w_i}{S} R_i R_i^T,}{p C / tr(C) = I,  C = sum over i of (w[i] / S) R[i] R[i]',}
  the rank-based inner standardisation of Oja (2010). Ranks do not depend on the
  location, so neither does \eqn{V}{V}. \code{sign_shape} solves the same equation
  with the spatial signs \eqn{U(z_i - V^{-1/2} c)}{U(z[i] - V^(-1/2) c)} about the
  centre \eqn{c}{c}: Tyler's (1987) distribution-free M-estimator of shape.

  Both are found by the fixed-point step
  \eqn{V \leftarrow V^{1/2} (p C / \mathrm{tr}\, C) V^{1/2}}{V <- V^(1/2) (p C / tr(C)) V^(1/2)},
  scaled to trace \eqn{p}{p}, from the weighted covariance matrix (or the identity
  when that is singular), until \eqn{\|p C / \mathrm{tr}\, C - I\|_F \le 10^{-9}}{|p C / tr(C) - I| <= 1e-9}
  (Frobenius norm) at the returned \eqn{V}{V}. Each step is one call of the ranks
  (for \code{rank_shape}, \eqn{O(n^2 p)}{O(n^2 p)}) or of the signs (\eqn{O(n p)}{O(n p)});
  ordinary data take 15 to 30 steps. After 100 steps without meeting the condition,
  a warning says so and the last \eqn{V}{V} is returned.

  Both are affine equivariant: for the points \eqn{A x_i + b}{A x[i] + b} (and the
  centre \eqn{A c + b}{A c + b}) the shape is \eqn{A V A^T}{A V A'} scaled to trace
  \eqn{p}{p}, up to the iteration's tolerance. The ranks and signs of the
  standardised points are the library's bits for those points; the standardisation
  itself (the eigen decomposition of \eqn{V}{V}, and so the last bits of the
  standardised points) is linear algebra that may depend on the LAPACK in use.
}
\value{
  A symmetric \eqn{p \times p}{p x p} matrix of trace \eqn{p}{p}, named by the
  columns of \code{x}, with the attribute \code{"iterations"}: the number of
  fixed-point steps taken.
}
\references{
  Oja, H. (2010). \emph{Multivariate Nonparametric Methods with R: An Approach
  Based on Spatial Signs and Ranks}. Springer.

  Tyler, D. E. (1987). A distribution-free M-estimator of multivariate scatter.
  \emph{The Annals of Statistics}, 15(1), 234--251.
}
\seealso{
  \code{\link{spatial_ranks}} and \code{\link{spatial_depth}} with
  \code{shape = "inner"}.
}
\examples{
V <- rank_shape(iris[, 1:4])
V
attr(V, "iterations")

# Affine equivariance: the shape of the flowers measured in other units
# (centimetres to inches, and a sum of two measurements in place of one)
A <- diag(4) / 2.54
A[4, 3] <- A[4, 4]
moved <- as.matrix(iris[, 1:4]) \%*\% t(A)
W <- A \%*\% V \%*\% t(A)
all.equal(unname(rank_shape(moved)), 4 * W / sum(diag(W)), check.attributes = FALSE)

# Tyler's shape about the spatial median, and about another centre
sign_shape(iris[, 1:4])
sign_shape(iris[, 1:4], center = c(5.8, 3, 4.35, 1.3))
}
\keyword{multivariate}
\keyword{nonparametric}
