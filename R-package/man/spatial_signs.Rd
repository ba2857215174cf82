\name{spatial_signs}
\alias{spatial_signs}
\alias{spatial_signed_ranks}
\title{Spatial Signs and Spatial Signed Ranks}
\description{
  The spatial sign of every point about a centre (the unit vector from the centre
  towards it), and its spatial signed rank (its rank among the points and their
  reflections through the centre), exactly as the library forms its terms.
}
\usage{
spatial_signs(x, w = NULL, center = NULL, na.action = na.pass)
spatial_signed_ranks(x, w = NULL, center = NULL, na.action = na.pass, cores = 1)
}
\arguments{
  \item{x}{the sample: a numeric matrix, or a data frame of numeric columns, with
    one point per row, as for \code{\link{spatial_ranks}}.}
  \item{w}{a numeric vector of weights, one per point, or \code{NULL} (the default)
    for weight 1 on every point. The signs use them only to find the default
    centre; the signed ranks weigh the points (and their reflections) by them.}
  \item{center}{the centre: a numeric vector of \eqn{p}{p} coordinates (or one
    number for all of them), or \code{NULL} (the default) for the weighted spatial
    median of \code{x} (\code{\link{spatial_median}}), which needs finite points
    and non-negative weights.}
  \item{na.action}{what happens to points with missing values, as for
    \code{\link{spatial_ranks}}.}
  \item{cores}{the number of processes that share the work, or a cluster, as for
    \code{\link{spatial_ranks}}; the result is the same bit for bit.}
}
\details{
  The sign of \eqn{x_i}{x[i]} about the centre \eqn{c}{c} is
  \eqn{U(x_i - c)}{U(x[i] - c)}, with \eqn{U(v) = v / |v|}{U(v) = v / |v|} and
  \eqn{U(0) = 0}{U(0) = 0}: the library's term for the one-point sample \eqn{c}{c}
  of weight 1, evaluated at \eqn{x_i}{x[i]} (the difference, its length summed in
  coordinate order, the quotient), so the same bits as
  \code{spatial_ranks(rbind(center), at = x)}.

  With \eqn{d_i = x_i - c}{d[i] = x[i] - c}, the signed rank of \eqn{x_i}{x[i]} is
  the rank of \eqn{d_i}{d[i]} against the \eqn{2n}{2n} points
  \eqn{d_1, \ldots, d_n, -d_1, \ldots, -d_n}{d[1], ..., d[n], -d[1], ..., -d[n]}
  with weights \eqn{(w, w)}{(w, w)}:
  \deqn{Q_i = \frac{1}{2} \sum_j \frac{w_j}{S} \left[ U(d_i - d_j) + U(d_i + d_j) \right],}{Q[i] = (1/2) sum over j of (w[j] / S) [U(d[i] - d[j]) + U(d[i] + d[j])],}
  computed as \code{spatial_ranks(rbind(d, -d), c(w, w), at = d)}, bit for bit. The
  signed ranks of reflected points are the negated signed ranks, which is what the
  signed-rank test's sign changes use (Oja and Randles 2004).
}
\value{
  A double matrix with one row per point (after \code{na.action}, as for
  \code{\link{spatial_ranks}}) and the dimnames of \code{x}.
}
\references{
  \enc{Möttönen}{Mottonen}, J. and Oja, H. (1995). Multivariate spatial sign and
  rank methods. \emph{Journal of Nonparametric Statistics}, 5(2), 201--213.

  Oja, H. and Randles, R. H. (2004). Multivariate nonparametric tests.
  \emph{Statistical Science}, 19(4), 598--605.

  Oja, H. (2010). \emph{Multivariate Nonparametric Methods with R: An Approach
  Based on Spatial Signs and Ranks}. Springer.
}
\seealso{
  \code{\link{spatial_median}}, \code{\link{sign_covariance}},
  \code{\link{spatial_sign_test}}, \code{\link{spatial_signed_rank_test}}.
}
\examples{
x <- as.matrix(iris[iris$Species == "setosa", 1:4])
u <- spatial_signs(x)               # about the spatial median
head(u)
summary(sqrt(rowSums(u^2)))         # unit vectors (zero at the centre)
colMeans(u)                         # near zero about the spatial median

q <- spatial_signed_ranks(x, center = c(5, 3.4, 1.5, 0.2))
head(q)
}
\keyword{multivariate}
\keyword{nonparametric}
