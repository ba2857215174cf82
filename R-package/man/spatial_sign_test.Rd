\name{spatial_sign_test}
\alias{spatial_sign_test}
\alias{spatial_signed_rank_test}
\title{One-Sample Spatial Sign and Signed-Rank Tests}
\description{
  Tests of the location of a multivariate sample: the spatial sign test of the
  hypothesis that the spatial median is \code{mu}, and the spatial signed-rank
  test of the hypothesis that the distribution is symmetric about \code{mu}.
  Optionally affine invariant (\code{shape = "inner"}), optionally with a
  permutation p-value.
}
\usage{
spatial_sign_test(x, mu = 0, shape = NULL, permutations = 0, na.action = na.pass)
spatial_signed_rank_test(x, mu = 0, shape = NULL, permutations = 0,
                         na.action = na.pass, cores = 1)
}
\arguments{
  \item{x}{the sample: a numeric matrix, or a data frame of numeric columns, with
    one point per row (more points than coordinates, all finite).}
  \item{mu}{the hypothesised centre: a numeric vector of \eqn{p}{p} coordinates,
    or one number for all of them (the default: the origin).}
  \item{shape}{\code{NULL} (the default) for the points as they are;
    \code{"inner"} to standardise them first by the test's own shape about
    \code{mu} (Tyler's shape, \code{\link{sign_shape}}, for the sign test; the
    signed-rank shape, the same fixed point with signed ranks, for the
    signed-rank test), which makes the test affine invariant; or a symmetric
    positive definite \eqn{p \times p}{p x p} matrix to standardise by.}
  \item{permutations}{0 (the default) for the chi-square p-value, or the number
    \eqn{K}{K} of random sign changes for a permutation p-value. It uses R's random
    numbers: \code{\link{set.seed}} makes it reproducible.}
  \item{na.action}{what happens to points with missing values, as for
    \code{\link{spatial_ranks}}; points with missing values left in are refused.}
  \item{cores}{the number of processes that share the signed ranks (and each
    step of the inner shape), or a cluster, as for \code{\link{spatial_ranks}}.}
}
\details{
  With scores \eqn{U_i}{U[i]} the spatial signs \eqn{U(x_i - \mu)}{U(x[i] - mu)}
  (\code{\link{spatial_signs}}) or the spatial signed ranks about \eqn{\mu}{mu}
  (\code{\link{spatial_signed_ranks}}), of the standardised points
  \eqn{V^{-1/2}(x_i - \mu)}{V^(-1/2) (x[i] - mu)} when there is a shape,
  \eqn{T}{T} their mean and \eqn{B}{B} the mean of
  \eqn{U_i U_i^T}{U[i] U[i]'}, the statistic is
  \deqn{Q^2 = n \, T^T B^{-1} T,}{Q2 = n T' B^-1 T,}
  asymptotically chi-square with \eqn{p}{p} degrees of freedom under the
  hypothesis (\enc{Möttönen}{Mottonen} and Oja 1995; Oja 2010). \eqn{B}{B} is
  the scores' own mean outer product, not their covariance: under the hypothesis
  the scores are symmetric about zero, and this form is what the sign changes
  keep fixed. A singular \eqn{B}{B} (points on a few lines through \code{mu}, for
  example) is refused.

  With \code{permutations = K}, the p-value is
  \eqn{(1 + \#\{Q^{2*} \ge Q^2\}) / (1 + K)}{(1 + #(Q2* >= Q2)) / (1 + K)} over
  \eqn{K}{K} random sign changes of the scores (a signed rank changes sign with its
  point): exact in distribution for any \eqn{n}{n} under symmetry about
  \eqn{\mu}{mu}. The scores are computed once; each sign change costs
  \eqn{O(n p)}{O(n p)}.

  With \code{shape = "inner"} the statistic is the same, up to the shape
  iteration's tolerance, for the points \eqn{A x_i + b}{A x[i] + b} and the centre
  \eqn{A \mu + b}{A mu + b}, for every invertible \eqn{A}{A}. The signed-rank
  shape's fixed point can be out of reach to \eqn{10^{-9}}{1e-9} on rounded data
  whose points are symmetric about \code{mu} in their decimals but not in binary:
  then a warning says how close it came.
}
\value{
  A list of class \code{"htest"}: \code{statistic} (\code{Q2}),
  \code{parameter} (\code{df}), \code{p.value}, \code{null.value} (\code{mu}),
  \code{alternative}, \code{method} (which says when the p-value is by
  permutation), \code{data.name}, \code{permutations}, and \code{shape}: the
  shape used, when there is one.
}
\references{
  \enc{Möttönen}{Mottonen}, J. and Oja, H. (1995). Multivariate spatial sign and
  rank methods. \emph{Journal of Nonparametric Statistics}, 5(2), 201--213.

  Oja, H. and Randles, R. H. (2004). Multivariate nonparametric tests.
  \emph{Statistical Science}, 19(4), 598--605.

  Oja, H. (2010). \emph{Multivariate Nonparametric Methods with R: An Approach
  Based on Spatial Signs and Ranks}. Springer.

  Tyler, D. E. (1987). A distribution-free M-estimator of multivariate scatter.
  \emph{The Annals of Statistics}, 15(1), 234--251.
}
\seealso{
  \code{\link{spatial_rank_test}} for several samples; \code{\link{spatial_signs}},
  \code{\link{spatial_signed_ranks}}, \code{\link{sign_shape}}.
}
\examples{
# Is the spatial median of the setosa flowers' sepals at (5, 3.4)?
sepals <- iris[iris$Species == "setosa", 1:2]
spatial_sign_test(sepals, mu = c(5, 3.4))
spatial_signed_rank_test(sepals, mu = c(5, 3.4))

# Affine invariant, and with a permutation p-value
spatial_sign_test(sepals, mu = c(5, 3.4), shape = "inner")
set.seed(1)
spatial_signed_rank_test(sepals, mu = c(5, 3.4), permutations = 999)
}
\keyword{htest}
\keyword{multivariate}
\keyword{nonparametric}
