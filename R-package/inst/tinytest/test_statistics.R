# Signs, signed ranks, the spatial median, the sign and rank covariance matrices and the
# location tests: the bit-exact items against the library's sequence written out here, the
# median against a direct minimisation, the tests' statistics against their formulas from the
# package's own signs and ranks, their calibration and power by simulation, the affine
# invariance of shape = "inner", permutation p-values, and the refusals.

source("bits.R")  # bits: NaN equals NaN, everything else bit for bit

error_of <- function(expr) tryCatch({ expr; "" }, error = conditionMessage)

# The library's term for each query point y against each sample point x_k, in its order: the
# difference, its squared length in coordinate order from +0, the root, the division by the
# length and the multiplication by the weight (unless the length is zero), the division by the
# weight total (summed in index order), the sum over k from +0. R's double arithmetic rounds
# every one of these operations once.
sequence_ranks_at <- function(sample, w, at) {
    S <- 0
    for (k in seq_along(w)) S <- S + w[[k]]
    out <- matrix(0, nrow(at), ncol(at))
    for (j in seq_len(nrow(at))) {
        acc <- double(ncol(at))
        for (k in seq_len(nrow(sample))) {
            d <- at[j, ] - sample[k, ]
            q <- 0
            for (c in seq_along(d)) q <- q + d[[c]] * d[[c]]
            len <- sqrt(q)
            if (len != 0) d <- (d / len) * w[[k]]
            acc <- acc + d / S
        }
        out[j, ] <- acc
    }
    out
}

# A small sample in short binary fractions with repeated points, a point at the centre, a
# negative zero and a pair symmetric about the centre (whose signed ranks see a zero term).
set.seed(20270103)
small <- matrix(round(rnorm(3 * 24) * 16) / 16, 24, 3)
small[5:7, ] <- small[4, ]
centre <- c(0.25, -0.5, 1)
small[9, ] <- centre
small[10, ] <- 2 * centre - small[11, ]
small[12, 2] <- -0
weights <- sample(c(0.5, 1, 3), 24, replace = TRUE)

# Signs: U(x_i - c), the one-point sample c of weight 1 ranked at x, bit for bit.
expect_identical(bits(spatial_signs(small, center = centre)),
                 bits(sequence_ranks_at(matrix(centre, 1), 1, small)))
expect_true(all(spatial_signs(small, center = centre)[9, ] == 0))
# Signed ranks about c: the 2n points (d, -d), weights (w, w), at d = x - c.
d <- sweep(small, 2, centre)
for (w in list(NULL, weights)) {
    ww <- if (is.null(w)) rep(1, 24) else w
    expect_identical(bits(spatial_signed_ranks(small, w, center = centre)),
                     bits(sequence_ranks_at(rbind(d, -d), c(ww, ww), d)))
}
# The default centre is the weighted spatial median; the rows keep x's names.
named <- small
dimnames(named) <- list(letters[1:24], c("u", "v", "t"))
m <- spatial_median(small, weights)
expect_identical(bits(spatial_signs(named, weights)), bits(spatial_signs(named, center = m)))
expect_identical(dimnames(spatial_signs(named, weights)), dimnames(named))
expect_identical(bits(spatial_signed_ranks(named, weights)),
                 bits(spatial_signed_ranks(named, weights, center = m)))
expect_identical(names(spatial_median(named)), c("u", "v", "t"))
if (.Platform$OS.type == "unix") {
    expect_identical(bits(spatial_signed_ranks(small, weights, center = centre, cores = 2)),
                     bits(spatial_signed_ranks(small, weights, center = centre)))
}
# na.action: the rows of the complete points, as spatial_ranks gives them.
holey <- rbind(small[1:3, ], c(NA, 0, 0), small[4:24, ])
excluded <- spatial_signed_ranks(holey, center = centre, na.action = na.exclude)
expect_true(all(is.na(excluded[4, ])))
expect_identical(bits(excluded[-4, ]), bits(spatial_signed_ranks(small, center = centre)))
expect_identical(as.integer(attr(spatial_signs(holey, na.action = na.omit), "na.action")), 4L)

# The covariance matrices from the package's own ranks and signs.
ranks <- spatial_ranks(small, weights)
signs <- spatial_signs(small, weights)
share <- weights / sum(weights)
expect_equal(rank_covariance(small, weights), crossprod(ranks, ranks * share), tolerance = 1e-14)
expect_equal(sign_covariance(small, weights), crossprod(signs, signs * share), tolerance = 1e-14)
expect_true(isSymmetric(rank_covariance(small, weights)))

# The spatial median against a direct minimisation of sum w_i |x_i - theta|, on a table of
# samples: no objective value below the median's, by optim or by small steps in any
# direction; where the median is a sample point, the subgradient condition holds there.
objective <- function(x, w) function(t) sum(w * sqrt(rowSums(sweep(x, 2, t)^2)))
gradient <- function(x, w) function(t) {
    d <- sweep(x, 2, t)
    -colSums(d * (w / sqrt(rowSums(d^2))))
}
# A point near the middle that is the median once its weight passes the length of the sum of
# the unit vectors from it to the others (r), and is not below that.
heavy <- rbind(matrix(rnorm(40), 20), matrix(c(0.3, -0.1), 1))
r <- sqrt(sum(gradient(heavy[1:20, ], rep(1, 20))(heavy[21, ])^2))
line <- cbind(1:7, 2 * (1:7) + 1)
medians <- list(
    iris = list(x = as.matrix(iris[, 1:4]), w = rep(1, 150), at = NULL),
    weighted = list(x = small, w = weights, at = NULL),
    skewed = list(x = matrix(rexp(300)^2, 100), w = rep(1, 100), at = NULL),
    heavy_point = list(x = heavy, w = c(rep(1, 20), 1.05 * r), at = 21),
    light_point = list(x = heavy, w = c(rep(1, 20), 0.95 * r), at = NULL),
    nearly_heavy = list(x = heavy, w = c(rep(1, 20), 0.999 * r), at = NULL),
    repeated_point = list(x = rbind(heavy[1:20, ], heavy[rep(21, ceiling(r)), ]),
                          w = rep(1, 20 + ceiling(r)), at = 20 + seq_len(ceiling(r))),
    on_a_line = list(x = line, w = rep(1, 7), at = 4),
    one_dimension = list(x = matrix(c(0, 1, 2, 10, 11)), w = c(1, 1, 3, 1, 1), at = 3))
for (name in names(medians)) {
    s <- medians[[name]]
    theta <- spatial_median(s$x, s$w)
    f <- objective(s$x, s$w)
    best <- optim(colMeans(s$x), f, gradient(s$x, s$w), method = "BFGS",
                  control = list(reltol = 1e-14, maxit = 1000))
    expect_true(f(theta) <= best$value * (1 + 1e-10), info = name)
    steps <- matrix(rnorm(20 * ncol(s$x)), 20) * 1e-5 * (1 + sqrt(sum(theta^2)))
    expect_true(all(f(theta) <= apply(steps, 1, function(step) f(theta + step)) + 1e-12 * f(theta)),
                info = name)
    expect_identical(is.null(s$at), !any(rowSums(abs(sweep(s$x, 2, theta))) == 0), info = name)
    if (!is.null(s$at)) {
        expect_identical(unname(theta), unname(s$x[s$at[[1]], ]), info = name)
        away <- rowSums(abs(sweep(s$x, 2, theta))) > 0
        u <- spatial_signs(s$x[away, , drop = FALSE], center = theta)
        expect_true(sqrt(sum(colSums(u * s$w[away])^2)) <= sum(s$w[!away]), info = name)
    }
}
# A weight a hair below r: the median is so close to the point that the iteration runs out
# of steps before its steps are short enough, and says so; its objective is still the least.
w_edge <- c(rep(1, 20), (1 - 1e-8) * r)
expect_warning(edge <- spatial_median(heavy, w_edge), "^spatial_median did not converge in 10000")
expect_true(objective(heavy, w_edge)(edge) <= objective(heavy, w_edge)(heavy[21, ]) * (1 + 1e-10))
expect_true(sqrt(sum((edge - heavy[21, ])^2)) < 1e-4)
# Zero weights leave their points out; a single point is its own median.
expect_equal(spatial_median(small, c(weights[1:20], 0, 0, 0, 0)),
             spatial_median(small[1:20, ], weights[1:20]), tolerance = 1e-10)
expect_identical(spatial_median(matrix(c(3, -2), 1)), c(3, -2))

# The tests' statistics from the package's own signs, signed ranks and ranks:
# Q2 = n T' B^-1 T with T and B the mean and mean outer product of the scores, chi-square
# with p degrees of freedom; Q2 = sum_g n_g Rbar_g' B^-1 Rbar_g with p (c - 1).
q2 <- function(scores) {
    T <- colMeans(scores)
    nrow(scores) * sum(T * solve(crossprod(scores) / nrow(scores), T))
}
group_q2 <- function(ranks, g) {
    Binv <- solve(crossprod(ranks) / nrow(ranks))
    sum(sapply(split(seq_len(nrow(ranks)), g), function(i) {
        mean_rank <- colMeans(ranks[i, , drop = FALSE])
        length(i) * sum(mean_rank * (Binv %*% mean_rank))
    }))
}
x <- matrix(rnorm(150), 50) %*% rbind(c(1, 0.5, 0), c(0, 1, 0), c(0.3, 0, 2)) + 0.2
mu <- c(0, 0.1, -0.1)
g <- factor(rep(c("a", "b", "c", "d"), c(10, 15, 12, 13)))
root <- function(V) { e <- eigen(V, symmetric = TRUE); e$vectors %*% (t(e$vectors) / sqrt(e$values)) }
tyler <- sign_shape(x, center = mu)
inner_x <- (x - rep(mu, each = 50)) %*% root(tyler)
statistics <- list(
    sign = list(test = spatial_sign_test(x, mu), Q2 = q2(spatial_signs(x, center = mu)), df = 3),
    signed_rank = list(test = spatial_signed_rank_test(x, mu),
                       Q2 = q2(spatial_signed_ranks(x, center = mu)), df = 3),
    rank = list(test = spatial_rank_test(x, g), Q2 = group_q2(spatial_ranks(x), g), df = 9),
    sign_inner = list(test = spatial_sign_test(x, mu, shape = "inner"),
                      Q2 = q2(spatial_signs(inner_x, center = 0)), df = 3),
    rank_inner = list(test = spatial_rank_test(x, g, shape = "inner"),
                      Q2 = group_q2(spatial_ranks(x, shape = "inner"), g), df = 9),
    rank_given = list(test = spatial_rank_test(x, g, shape = tyler),
                      Q2 = group_q2(spatial_ranks(x, shape = tyler), g), df = 9))
for (name in names(statistics)) {
    s <- statistics[[name]]
    expect_inherits(s$test, "htest", info = name)
    expect_equal(s$test$statistic, c(Q2 = s$Q2), tolerance = 1e-10, info = name)
    expect_identical(s$test$parameter, c(df = s$df), info = name)
    expect_equal(s$test$p.value, pchisq(s$Q2, s$df, lower.tail = FALSE), tolerance = 1e-8,
                 info = name)
}
expect_identical(statistics$sign_inner$test$shape, tyler)
expect_identical(spatial_sign_test(x, mu)$data.name, "x")
expect_identical(spatial_rank_test(x, g)$data.name, "x by g")
expect_true(any(grepl("^Q2 = [0-9.]+, df = 3, p-value", capture.output(print(statistics$sign$test)))))
# The formula and list forms are the same test.
frame <- data.frame(x, g = g)
expect_equal(spatial_rank_test(cbind(X1, X2, X3) ~ g, data = frame)$statistic,
             statistics$rank$test$statistic)
expect_equal(spatial_rank_test(split.data.frame(x, g))$statistic, statistics$rank$test$statistic)
expect_equal(spatial_rank_test(x, g, cores = 2)$statistic, statistics$rank$test$statistic)
# The signed-rank test's inner shape: at it, the signed ranks of the standardised points are
# spherical.
V <- spatial_signed_rank_test(x, mu, shape = "inner")$shape
q <- spatial_signed_ranks((x - rep(mu, each = 50)) %*% root(V), center = 0)
C <- crossprod(q)
expect_true(sqrt(sum((3 * C / sum(diag(C)) - diag(3))^2)) < 1e-8)

# Affine invariance of the inner tests: the same statistic for x A' + b (and mu A' + b).
A <- rbind(c(2, -1, 0), c(0.5, 1, 3), c(0, 0, 0.1))
b <- c(10, -20, 3)
moved <- x %*% t(A) + rep(b, each = 50)
moved_mu <- c(A %*% mu + b)
expect_equal(spatial_sign_test(moved, moved_mu, shape = "inner")$statistic,
             statistics$sign_inner$test$statistic, tolerance = 1e-7)
expect_equal(spatial_signed_rank_test(moved, moved_mu, shape = "inner")$statistic,
             spatial_signed_rank_test(x, mu, shape = "inner")$statistic, tolerance = 1e-7)
expect_equal(spatial_rank_test(moved, g, shape = "inner")$statistic,
             statistics$rank_inner$test$statistic, tolerance = 1e-7)
# Without it they are not invariant (so the checks above can fail).
expect_false(isTRUE(all.equal(spatial_sign_test(moved, moved_mu)$statistic,
                              statistics$sign$test$statistic, tolerance = 1e-3)))

# Calibration: under H0 (normal points about mu, groups of one distribution) each test rejects
# at 5% about 5% of the time, within a 99.8% binomial band; under a shift it rejects most of
# the time. A fixed seed makes the check reproducible.
set.seed(20270104)
replications <- 300
band <- qbinom(c(0.001, 0.999), replications, 0.05) / replications
rejects <- function(draw) mean(replicate(replications, draw() < 0.05))
groups <- factor(rep(1:3, each = 15))
size <- c(
    sign = rejects(function() spatial_sign_test(matrix(rnorm(60), 30) + 1, c(1, 1))$p.value),
    signed_rank = rejects(function() {
        spatial_signed_rank_test(matrix(rt(60, 3), 30), 0)$p.value
    }),
    rank = rejects(function() spatial_rank_test(matrix(rexp(90), 45), groups)$p.value))
for (name in names(size)) {
    expect_true(size[[name]] >= band[[1]] && size[[name]] <= band[[2]],
                info = sprintf("%s: size %.3f", name, size[[name]]))
}
shifted <- cbind(rep(c(0, 0, 1.2), each = 15), 0)
power <- c(
    sign = rejects(function() spatial_sign_test(matrix(rnorm(60), 30), c(-0.6, 0))$p.value),
    signed_rank = rejects(function() {
        spatial_signed_rank_test(matrix(rnorm(60), 30), c(-0.6, 0))$p.value
    }),
    rank = rejects(function() spatial_rank_test(matrix(rnorm(90), 45) + shifted, groups)$p.value))
for (name in names(power)) {
    expect_true(power[[name]] > 0.6, info = sprintf("%s: power %.3f", name, power[[name]]))
}

# Permutation p-values: reproducible with set.seed, on the grid (1 + k) / (1 + K), and near
# the chi-square p-value at a large n (within four binomial standard deviations and 0.01).
permuted <- list(
    sign = function(K) spatial_sign_test(x, mu, permutations = K),
    signed_rank = function(K) spatial_signed_rank_test(x, mu, permutations = K),
    rank = function(K) spatial_rank_test(x, g, permutations = K))
for (name in names(permuted)) {
    set.seed(7)
    first <- permuted[[name]](199)
    set.seed(7)
    expect_identical(permuted[[name]](199), first, info = name)
    expect_true(abs(first$p.value * 200 - round(first$p.value * 200)) < 1e-9, info = name)
    expect_true(grepl("p-value by 199 ", first$method), info = name)
    expect_identical(first$permutations, 199L, info = name)
}
set.seed(20270105)
K <- 2000
big <- matrix(rnorm(3000), 1500) + rep(c(0.05, 0), each = 1500)
big_groups <- factor(rep(1:2, each = 750))
large <- list(
    sign = function(K) spatial_sign_test(big, permutations = K)$p.value,
    signed_rank = function(K) spatial_signed_rank_test(big[1:400, ], permutations = K)$p.value,
    rank = function(K) {
        spatial_rank_test(big + cbind(0.1 * (big_groups == 2), 0), big_groups,
                          permutations = K)$p.value
    })
for (name in names(large)) {
    chi_square <- large[[name]](0)
    by_permutation <- large[[name]](K)
    expect_true(abs(by_permutation - chi_square) <=
                4 * sqrt(chi_square * (1 - chi_square) / K) + 0.01,
                info = sprintf("%s: %.4f against %.4f", name, by_permutation, chi_square))
}

# Refusals, each one line naming the problem, and nothing returned.
collinear <- cbind(1:10, 2 * (1:10))
refusals <- list(
    list(quote(spatial_sign_test(x[1:3, ])),
         "^spatial_sign_test needs more points than coordinates: x has 3 points in 3"),
    list(quote(spatial_sign_test(collinear)),
         "^spatial_sign_test: B, the mean outer product of the signs, is singular"),
    list(quote(spatial_signed_rank_test(collinear)),
         "^spatial_signed_rank_test: B, the mean outer product of the signed ranks, is singular"),
    list(quote(spatial_sign_test(x, mu = c(1, 2))),
         "^mu must be a finite number or a numeric vector of 3 coordinates$"),
    list(quote(spatial_sign_test(x, permutations = -1)), "^permutations must be a whole number"),
    list(quote(spatial_sign_test(x, shape = "outer")), "^shape must be NULL, \"inner\" or a"),
    list(quote(spatial_sign_test(holey)), "^spatial_sign_test: x has missing values"),
    list(quote(spatial_sign_test(iris)), "^x: column 'Species' is not numeric$"),
    list(quote(spatial_rank_test(x, g[-1])),
         "^g must be a vector or factor with one group per point: it has 49 values for 50"),
    list(quote(spatial_rank_test(x, factor(g, levels = c(levels(g), "e")))),
         "^spatial_rank_test: group 'e' has no points"),
    list(quote(spatial_rank_test(x, rep(1, 50))), "^spatial_rank_test needs at least two groups"),
    list(quote(spatial_rank_test(x, replace(g, 3, NA))), "^spatial_rank_test: g has missing"),
    list(quote(spatial_rank_test(list(x, x[, 1:2]))),
         "^the samples have different numbers of coordinates: 3, 2$"),
    list(quote(spatial_rank_test(rbind(collinear, collinear), rep(1:2, each = 10))),
         "^spatial_rank_test: B, the mean outer product of the ranks, is singular"),
    list(quote(spatial_rank_test(x, g, permutatons = 99)),
         "^spatial_rank_test: unused argument permutatons$"),
    list(quote(spatial_median(small, -weights)), "^spatial_median: the weights must not be negative$"),
    list(quote(spatial_median(small, 0 * weights)), "^spatial_median: the weights total 0$"),
    list(quote(spatial_median(holey)), "^spatial_median: x has missing values"),
    list(quote(spatial_signs(holey)), "^spatial_signs \\(about the spatial median\\): x has missing"),
    list(quote(spatial_signs(small, center = c(1, NA, 0))), "^center must be a finite number"),
    list(quote(spatial_signed_ranks(small, cores = 1.5)), "^cores must be a whole number"),
    list(quote(sign_shape(small, center = 1:2)), "^center must be a finite number"))
for (refusal in refusals) {
    result <- "unset"
    message <- error_of(result <- eval(refusal[[1]]))
    expect_true(grepl(refusal[[2]], message), info = deparse(refusal[[1]]))
    expect_false(grepl("\n", message), info = deparse(refusal[[1]]))
    expect_identical(result, "unset", info = deparse(refusal[[1]]))
}
# na.omit makes the incomplete points (a missing coordinate, or a missing group) no bar.
expect_equal(spatial_sign_test(holey, centre, na.action = na.omit)$statistic,
             spatial_sign_test(small, centre)$statistic)
no_group <- replace(g, 3, NA)
x_holey <- replace(x, cbind(7, 2), NA)
expect_equal(spatial_rank_test(x_holey, no_group, na.action = na.omit)$statistic,
             spatial_rank_test(x[-c(3, 7), ], g[-c(3, 7)])$statistic)
