\name{rank_covariance}
\alias{rank_covariance}
\alias{sign_covariance}
\title{Spatial Rank and Sign Covariance Matrices}
\description{
  The weighted mean outer products of the spatial ranks and of the spatial signs:
  robust scatter matrices whose eigenvectors estimate those of the covariance
  matrix (for elliptical distributions).
}
\usage{
rank_covariance(x, w = NULL, na.action = na.pass, cores = 1)
sign_covariance(x, w = NULL, center = NULL, na.action = na.pass)
}
\arguments{
  \item{x}{the sample: a numeric matrix, or a data frame of numeric columns, with
    one point per row, as for \code{\link{spatial_ranks}}; its points must be finite.}
  \item{w}{a numeric vector of non-negative weights, one per point, with a positive
    total, or \code{NULL} (the default) for weight 1 on every point.}
  \item{center}{the centre of the signs, as for \code{\link{spatial_signs}}: by
    default the weighted spatial median.}
  \item{na.action}{what happens to points with missing values, as for
    \code{\link{spatial_ranks}}; points with missing values left in are refused.}
  \item{cores}{the number of processes that share the ranks, or a cluster, as for
    \code{\link{spatial_ranks}}.}
}
\details{
  With \eqn{S}{S} the weight total, \code{rank_covariance} is
  \eqn{\sum_i (w_i / S) R_i R_i^T}{sum of (w[i] / S) R[i] R[i]'}, with
  \eqn{R_i}{R[i]} the weighted spatial ranks (\code{\link{spatial_ranks}}), and
  \code{sign_covariance} is \eqn{\sum_i (w_i / S) U_i U_i^T}{sum of (w[i] / S) U[i] U[i]'},
  with \eqn{U_i}{U[i]} the spatial signs about the centre
  (\code{\link{spatial_signs}}). The ranks and signs are the library's bits; the
  sum of the outer products is R's matrix product. Neither matrix is affine
  equivariant (they are orthogonally equivariant); \code{\link{rank_shape}} and
  \code{\link{sign_shape}} are their affine equivariant counterparts.
}
\value{
  A symmetric \eqn{p \times p}{p x p} matrix, named by the columns of \code{x}.
}
\references{
  Visuri, S., Koivunen, V. and Oja, H. (2000). Sign and rank covariance matrices.
  \emph{Journal of Statistical Planning and Inference}, 91(2), 557--575.

  Oja, H. (2010). \emph{Multivariate Nonparametric Methods with R: An Approach
  Based on Spatial Signs and Ranks}. Springer.
}
\seealso{
  \code{\link{rank_shape}}, \code{\link{spatial_ranks}}, \code{\link{spatial_signs}}.
}
\examples{
rank_covariance(iris[, 1:4])
sign_covariance(iris[, 1:4])
# Principal directions from the sign covariance matrix
eigen(sign_covariance(iris[, 1:4]))$vectors[, 1]
}
\keyword{multivariate}
\keyword{robust}
