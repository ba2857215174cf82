\name{spatial_median}
\alias{spatial_median}
\title{Weighted Spatial Median}
\description{
  The weighted spatial (geometric, L1) median: the point that minimises the
  weighted sum of the Euclidean distances to the sample's points.
}
\usage{
spatial_median(x, w = NULL, na.action = na.pass)
}
\arguments{
  \item{x}{the sample: a numeric matrix, or a data frame of numeric columns, with
    one point per row, as for \code{\link{spatial_ranks}}; its points must be finite.}
  \item{w}{a numeric vector of non-negative weights, one per point, with a positive
    total, or \code{NULL} (the default) for weight 1 on every point.}
  \item{na.action}{what happens to points with missing values, as for
    \code{\link{spatial_ranks}}; points with missing values left in are refused.}
}
\details{
  The median \eqn{\theta}{theta} minimises \eqn{\sum_i w_i |x_i - \theta|}{sum of w[i] |x[i] - theta|}.
  It may be a sample point: \eqn{\theta}{theta} is the median exactly when
  \eqn{|\sum_{x_i \ne \theta} w_i U(x_i - \theta)| \le \sum_{x_i = \theta} w_i}{|sum over x[i] != theta of w[i] U(x[i] - theta)| <= sum over x[i] = theta of w[i]}.

  It is found by the modified Weiszfeld iteration of Vardi and Zhang (2000), which
  converges from any start and copes with iterates on sample points: from the
  weighted mean, at \eqn{\theta}{theta} let \eqn{\eta}{eta} be the weight on the
  points at \eqn{\theta}{theta} and \eqn{R}{R} the sum of
  \eqn{w_i U(x_i - \theta)}{w[i] U(x[i] - theta)} over the others; if
  \eqn{|R| \le \eta}{|R| <= eta}, \eqn{\theta}{theta} is the median; otherwise
  the step is \eqn{\max(0, 1 - \eta/|R|) R / \sum w_i/|x_i - \theta|}{max(0, 1 - eta/|R|) R / sum(w[i] / |x[i] - theta|)},
  doubled as long as doubling lowers the objective (near a heavy sample point the
  plain step is short). The iteration stops when a step is at most
  \eqn{10^{-12}}{1e-12} times \eqn{|\theta|}{|theta|} plus the mean distance
  \eqn{\sum w_i |x_i - \theta| / S}{sum(w[i] |x[i] - theta|) / S}; the nearest
  sample point is then tried by the condition above and returned if it is the
  median. On ordinary data that takes tens of steps of \eqn{O(n p)}{O(n p)} and
  reaches the minimum to about \eqn{10^{-12}}{1e-12} relative in the objective.
  After 10,000 steps without stopping, a warning says so and the last iterate is
  returned. The result is deterministic, but it is not bit-exact in the library's
  sense: the sums are R's.
}
\value{
  A double vector of \eqn{p}{p} coordinates, named by the columns of \code{x}.
}
\references{
  Vardi, Y. and Zhang, C.-H. (2000). The multivariate L1-median and associated
  data depth. \emph{Proceedings of the National Academy of Sciences},
  97(4), 1423--1426.

  Oja, H. (2010). \emph{Multivariate Nonparametric Methods with R: An Approach
  Based on Spatial Signs and Ranks}. Springer.
}
\seealso{
  \code{\link{spatial_signs}}, whose default centre it is;
  \code{\link{spatial_sign_test}}.
}
\examples{
spatial_median(iris[, 1:4])
sapply(split(iris[, 1:4], iris$Species), spatial_median)

# A heavy point is the median once its weight outweighs the pull of the others
x <- rbind(c(0, 0), c(4, 0), c(0, 3), c(1, 1))
spatial_median(x, w = c(1, 1, 1, 1))
spatial_median(x, w = c(1, 1, 1, 2))
}
\keyword{multivariate}
\keyword{nonparametric}
