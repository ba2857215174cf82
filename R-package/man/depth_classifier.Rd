\name{depth_classifier}
\alias{depth_classifier}
\alias{predict.quenoril_depth_classifier}
\alias{print.quenoril_depth_classifier}
\title{Maximum-Depth Classifier by Spatial Depth}
\description{
  Keeps the points of each class of a training sample; \code{predict} gives each new
  point the class in whose sample it is deepest (spatial depth), or the matrix of its
  depths in every class: the DD-space, in which any other classifier can be trained.
}
\usage{
depth_classifier(x, g, shape = NULL)

\method{predict}{quenoril_depth_classifier}(object, newdata, type = c("class", "depth"), ...)

\method{print}{quenoril_depth_classifier}(x, ...)
}
\arguments{
  \item{x}{for \code{depth_classifier}, the training points: a numeric matrix, or a data
    frame of numeric columns, one point per row, without missing values. For
    \code{print}, the fitted classifier.}
  \item{g}{the class of each point: a factor, or a vector turned into one with
    \code{\link{as.factor}}; without missing values, with at least two classes.}
  \item{shape}{\code{NULL} (the default) for the depth in the coordinates as they are;
    \code{"inner"} for each class's depth in its own rank shape
    (\code{\link{rank_shape}} of the class's points, found once, here), which makes the
    classifier affine invariant; or a symmetric positive definite \eqn{p \times p}{p x p}
    matrix, the shape of every class.}
  \item{object}{a classifier made by \code{depth_classifier}.}
  \item{newdata}{the points to classify: a numeric matrix or a data frame with the
    coordinates of \code{x}, matched by name when both have column names (a data frame
    may have other columns too, such as the classes), otherwise by position. Without it,
    the training points.}
  \item{type}{\code{"class"} for the predicted classes, \code{"depth"} for the depths.}
  \item{\dots}{not used by \code{predict}; passed to \code{\link{print}} for the table of
    counts by \code{print}.}
}
\details{
  The spatial depth of a point in a sample is one minus the length of the sample's
  spatial rank there (\code{\link{spatial_depth}} with \code{at}): near 1 at the sample's
  spatial median, falling to 0 far from it. The depth of a new point in class \eqn{k} is
  \code{spatial_depth(x[g == k, ], at = newdata, shape = V)}, exactly, with \code{V} the
  class's shape (none, the class's own rank shape, or the matrix given), and the
  predicted class is the one of greatest depth. Ties (equal depths, as far from every class, where the depths
  round to 0) go to the class that comes first in \code{levels(g)}.

  Without a shape the spatial rank is equivariant under rotations and under changes of
  scale of all coordinates together, not under a change of scale of one of them: put
  coordinates of different units on one scale first, for example with
  \code{\link{scale}}, or use \code{shape = "inner"}, which needs more points than
  coordinates in every class.

  Classes of \code{g} without points are left out, with a warning.
}
\value{
  \code{depth_classifier} returns an object of class \code{"quenoril_depth_classifier"}: a
  list with the training points \code{x} (a matrix), their classes \code{g} (a factor),
  \code{shape} as given, \code{shapes} (\code{NULL} without a shape, else a list of
  each class's shape matrix, named by the levels) and the \code{call}.

  \code{predict} with \code{type = "class"} returns a factor with the levels of \code{g},
  named by the row names of \code{newdata} if it has them; with \code{type = "depth"}, a
  matrix with one row per point and one column per class (named by the levels of
  \code{g}). A point with a missing coordinate gets depths of \code{NA} and the class
  \code{NA}.
}
\seealso{
  \code{\link{spatial_depth}}, \code{\link{dd_plot}}.
}
\examples{
# Anderson's irises: the classes of the training flowers, and of new ones
fit <- depth_classifier(iris[, 1:4], iris$Species)
fit
table(predicted = predict(fit), species = iris$Species)

# Five-fold cross-validated accuracy
set.seed(1)
fold <- sample(rep(1:5, length.out = nrow(iris)))
correct <- logical(nrow(iris))
for (k in 1:5) {
    train <- fold != k
    fit_k <- depth_classifier(iris[train, 1:4], iris$Species[train])
    correct[!train] <- predict(fit_k, iris[!train, ]) == iris$Species[!train]
}
mean(correct)

# In each species' own rank shape: affine invariant
fit_inner <- depth_classifier(iris[, 1:4], iris$Species, shape = "inner")
fit_inner
mean(predict(fit_inner, iris) == iris$Species)

# The depths of three flowers in each species: the DD-space
predict(fit, iris[c(1, 51, 101), ], type = "depth")
}
\keyword{classif}
\keyword{multivariate}
\keyword{nonparametric}
