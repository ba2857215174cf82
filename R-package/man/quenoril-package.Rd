\name{quenoril-package}
\alias{quenoril-package}
\alias{quenoril}
\docType{package}
\title{Exact Weighted Spatial Ranks}
\description{
  \code{\link{spatial_ranks}} computes the weighted spatial rank of every point of a
  sample, with results that are the same bit for bit on every machine (\code{NaN}
  exactly where the defining sequence gives \code{NaN}, whichever \code{NaN} it is). The package
  compiles the Quenoril library's own sources; its routine \code{wtdr_} is registered
  as a \code{.C} routine.
}
\seealso{\code{\link{spatial_ranks}}}
\keyword{package}
