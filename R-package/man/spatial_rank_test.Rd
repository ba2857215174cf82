\name{spatial_rank_test}
\alias{spatial_rank_test}
\alias{spatial_rank_test.default}
\alias{spatial_rank_test.formula}
\alias{spatial_rank_test.list}
\title{Several-Sample Spatial Rank Test}
\description{
  The multivariate Kruskal-Wallis test by spatial ranks: do several samples
  differ in location? Optionally affine invariant (\code{shape = "inner"}),
  optionally with a permutation p-value.
}
\usage{
spatial_rank_test(x, ...)

\method{spatial_rank_test}{default}(x, g, shape = NULL, permutations = 0,
                  na.action = na.pass, cores = 1, ...)

\method{spatial_rank_test}{formula}(formula, data = parent.frame(), ...)

\method{spatial_rank_test}{list}(x, ...)
}
\arguments{
  \item{x}{the pooled sample: a numeric matrix, or a data frame of numeric
    columns, with one point per row; or, for the list method, a list of samples
    (matrices or data frames with the same number of columns), one per group.}
  \item{g}{the group of each point: a factor (or a vector, made a factor) with one
    value per row of \code{x}. Every level must have points.}
  \item{formula}{a formula \code{y ~ group}, with \code{y} a matrix of points such
    as \code{cbind(a, b)}.}
  \item{data}{a data frame (or environment) in which to evaluate the formula.}
  \item{shape}{\code{NULL} (the default) for the points as they are;
    \code{"inner"} to standardise the pooled sample first by its rank shape
    (\code{\link{rank_shape}}), which makes the test affine invariant; or a
    symmetric positive definite \eqn{p \times p}{p x p} matrix to standardise by.}
  \item{permutations}{0 (the default) for the chi-square p-value, or the number
    \eqn{K}{K} of random relabellings for a permutation p-value; \code{\link{set.seed}}
    makes it reproducible.}
  \item{na.action}{what happens to points with missing coordinates or group, as for
    \code{\link{spatial_ranks}}; missing values left in are refused.}
  \item{cores}{the number of processes that share the ranks, or a cluster, as for
    \code{\link{spatial_ranks}}.}
  \item{\dots}{for the formula and list methods, the arguments of the default
    method after \code{g}.}
}
\details{
  With \eqn{R_i}{R[i]} the spatial ranks of the \eqn{N}{N} pooled points
  (unweighted; of the standardised points when there is a shape),
  \eqn{B = \frac{1}{N} \sum_i R_i R_i^T}{B = (1/N) sum of R[i] R[i]'} and
  \eqn{\bar R_g}{Rbar[g]} the mean rank of the \eqn{n_g}{n[g]} points of group
  \eqn{g}{g}, the statistic is
  \deqn{Q^2 = \sum_g n_g \bar R_g^T B^{-1} \bar R_g,}{Q2 = sum over g of n[g] Rbar[g]' B^-1 Rbar[g],}
  asymptotically chi-square with \eqn{p (c - 1)}{p (c - 1)} degrees of freedom for
  \eqn{c}{c} groups when the groups have the same distribution
  (\enc{Möttönen}{Mottonen} and Oja 1995; Oja 2010). A singular \eqn{B}{B} is
  refused.

  With \code{permutations = K}, the p-value is
  \eqn{(1 + \#\{Q^{2*} \ge Q^2\}) / (1 + K)}{(1 + #(Q2* >= Q2)) / (1 + K)} over
  \eqn{K}{K} random relabellings of the pooled ranks (the group sizes kept). The
  ranks are computed once; each relabelling costs \eqn{O(N p)}{O(N p)}.
}
\value{
  A list of class \code{"htest"}: \code{statistic} (\code{Q2}), \code{parameter}
  (\code{df}), \code{p.value}, \code{method}, \code{data.name},
  \code{permutations}, and \code{shape} when there is one.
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
  \code{\link{spatial_sign_test}}, \code{\link{spatial_ranks}},
  \code{\link{rank_shape}}.
}
\examples{
# Do the three species of iris differ in their four measurements?
spatial_rank_test(iris[, 1:4], iris$Species)
spatial_rank_test(iris[, 1:4], iris$Species, shape = "inner")

# Two species' sepals, by formula and with a permutation p-value
two <- droplevels(iris[iris$Species != "setosa", ])
set.seed(1)
spatial_rank_test(cbind(Sepal.Length, Sepal.Width) ~ Species, data = two,
                  permutations = 999)

# The samples as a list
spatial_rank_test(split(two[, 1:2], two$Species))
}
\keyword{htest}
\keyword{multivariate}
\keyword{nonparametric}
