"""Spatial depth as scikit-learn estimators: an outlier detector, the maximum-depth classifier
and the DD-space as a transformer.

    import quenoril.sklearn
    detector = quenoril.sklearn.SpatialDepthOutlierDetector().fit(X_train)
    detector.predict(X_new)                                  # +1 inlier, -1 outlier
    quenoril.sklearn.MaxDepthClassifier().fit(X, y).predict(X_new)
    make_pipeline(quenoril.sklearn.DepthTransformer(), KNeighborsClassifier())  # DD-classifier

The spatial depth of a point y with respect to a sample is 1 - |R(y)|, R(y) the mean of the
unit vectors from the sample's points towards y (:func:`quenoril.spatial_depth` with ``at``):
near 1 at the sample's spatial median, falling to 0 far from the sample. Each estimator keeps
the training points it needs (the sample, or one sample per class) and evaluates the depth at
new points against them, each point's on its own (the sample's rank function at that point),
so that a point's depth does not depend on the other points it is passed with, and
``workers=k`` gives the same bits as one thread.

The spatial rank is equivariant under rotations and changes of scale of all coordinates
together, not under a change of scale of one of them: put coordinates of different units on
one scale first (``make_pipeline(StandardScaler(), ...)``), or take each sample's depth in
its own rank shape (``shape="inner"``, learnt in fit), which makes the depths affine
invariant.

This module needs scikit-learn (``pip install 'quenoril[sklearn]'``; Debian: python3-sklearn)
and is imported on its own: ``import quenoril`` does not import it.
"""

import numpy as np

try:
    from sklearn.base import BaseEstimator, ClassifierMixin, OutlierMixin, TransformerMixin
    from sklearn.utils.multiclass import check_classification_targets
    from sklearn.utils.validation import check_is_fitted
except ImportError as error:  # pragma: no cover - the message is the point
    raise ImportError(
        "quenoril.sklearn needs scikit-learn, which is not installed: on Debian apt-get "
        "install python3-sklearn, elsewhere pip install 'quenoril[sklearn]' (or scikit-learn)"
    ) from error

from . import _shape, _threads
from ._ranks import spatial_depth
from ._shape import rank_shape

__all__ = ["DepthTransformer", "MaxDepthClassifier", "SpatialDepthOutlierDetector"]

# contamination="auto": the depth below which a point is an outlier (see the detector's
# docstring for what it guarantees).
AUTO_DEPTH_THRESHOLD = 0.1


def _check_workers(estimator):
    """workers as fit takes it: refused there with one line, not at the first depth, so that
    a fitted estimator can always be used."""
    _threads.thread_count(estimator.workers)


def _shape_of(shape, points, what, workers):
    """The shape in which a sample's depths are taken: None; for "inner" the sample's own
    rank shape; or the matrix given, checked (symmetric positive definite) here, in the fit."""
    if shape is None:
        return None
    p = points.shape[1]
    if isinstance(shape, str) and shape == "inner":
        n = points.shape[0]
        if n <= p:
            raise ValueError(f"shape='inner' needs more samples than features in {what}: "
                             f"{n} sample{'s' if n != 1 else ''} for {p} feature"
                             f"{'s' if p != 1 else ''}")
        return rank_shape(points, workers=workers)
    if isinstance(shape, str):
        raise ValueError(f"shape must be None, 'inner' or a {p} x {p} matrix, not {shape!r}")
    matrix = _shape.checked_shape(shape, p)
    _shape.inverse_root(matrix)
    return matrix


def _kept(points):
    """A float64 copy of the training points in the column order the library reads, so that
    later changes to the caller's array do not reach the fitted estimator."""
    return np.array(points, dtype=np.float64, order="F", copy=True)


def _depths(samples, shapes, X, workers):
    """The (m, len(samples)) matrix of the depth of each row of X in each sample, in that
    sample's shape."""
    depth = np.empty((X.shape[0], len(samples)), dtype=np.float64)
    for k, (sample, shape) in enumerate(zip(samples, shapes)):
        depth[:, k] = spatial_depth(sample, at=X, workers=workers, shape=shape)
    return depth


class _ClassDepths(BaseEstimator):
    """fit(X, y) keeps one sample per class, and its shape; _class_depths(X) is the depth in
    each."""

    def __init__(self, shape=None, workers=1):
        self.shape = shape
        self.workers = workers

    def _fit_classes(self, X, y, choose=False):
        """Keeps the classes' samples and shapes; with choose, refuses a single class."""
        X, y = self._validate_data(X, y)
        check_classification_targets(y)
        _check_workers(self)
        classes, codes = np.unique(y, return_inverse=True)
        if choose and len(classes) < 2:
            raise ValueError(f"{type(self).__name__} needs at least two classes to choose "
                             f"from, y has one class ({classes[0]!r})")
        samples = [_kept(X[codes == k]) for k in range(len(classes))]
        self.shapes_ = [_shape_of(self.shape, sample, f"class {c!r}", self.workers)
                        for c, sample in zip(classes, samples)]
        self.classes_, self.samples_ = classes, samples
        return self

    def _class_depths(self, X):
        check_is_fitted(self)
        X = self._validate_data(X, reset=False)
        return _depths(self.samples_, self.shapes_, X, self.workers)

    def _more_tags(self):
        if not (isinstance(self.shape, str) and self.shape == "inner"):
            return {}
        # Two of scikit-learn's checks fit on classes of fewer samples than features, where a
        # class has no rank shape: shape="inner" refuses them, as it refuses any such class.
        reason = ("fits on classes with fewer samples than features, which have no rank shape "
                  "(shape='inner' refuses them with a ValueError)")
        return {"_xfail_checks": {"check_estimators_dtypes": reason,
                                  "check_dtype_object": reason}}


class SpatialDepthOutlierDetector(OutlierMixin, BaseEstimator):
    """Outlier and novelty detection by spatial depth: points of low depth with respect to
    the training sample are outliers.

    Parameters
    ----------
    contamination : "auto" or float in (0, 0.5], default="auto"
        How ``offset_``, the depth below which a point is an outlier, is set. A fraction:
        the proportion of the training sample to call outliers, as scikit-learn's detectors
        take it: ``offset_`` is that quantile of the training points' depths. "auto": the
        fixed depth 0.1 (``AUTO_DEPTH_THRESHOLD``), which has a meaning whatever the
        sample. The spatial depth of y is the mean of 1 - cos(a_k), a_k the angle between
        the direction from the k-th sample point to y and the direction of the rank R(y);
        every sample point in the closed half-space beyond y in that direction adds at
        least 1 to the sum. So the depth is at least the half-space (Tukey) depth, and a
        point of depth below 0.1 can be cut off from more than 90% of the training sample
        by a hyperplane through it. Points far from the sample always fall below it (the
        depth falls to 0 with the distance); of a sample's own points, in one dimension
        (depth 2 min(F, 1 - F)) the outer 5% at either end do, in more dimensions fewer:
        about 5% of a bivariate normal sample, 1 to 2% of a trivariate one, a few in a
        thousand in five dimensions.
    shape : None, "inner" or array-like of shape (n_features, n_features), default=None
        None: the depth in the coordinates as they are. "inner": in the training sample's
        own rank shape (:func:`quenoril.rank_shape`, found once, in fit), an affine
        invariant depth; it needs more samples than features. A symmetric positive
        definite matrix: in that shape.
    workers : int, default=1
        Threads for the depths (-1: every core the process may use); the same bits
        whatever the count.

    Attributes
    ----------
    sample_ : ndarray of shape (n_samples, n_features)
        The training sample, against which depths are computed.
    shape_ : None or ndarray of shape (n_features, n_features)
        The shape the depths are taken in: ``spatial_depth(sample_, at=X, shape=shape_)``.
    offset_ : float
        The depth below which a point is an outlier: ``decision_function`` is
        ``score_samples - offset_``.
    n_features_in_ : int
    feature_names_in_ : ndarray of str, only when fitted on a DataFrame with string columns

    Notes
    -----
    Novelty detection: fit on clean data, then ``predict`` (or ``decision_function``) new
    points. Outlier detection: ``fit_predict(X)`` scores the training points themselves,
    each with respect to the whole sample (itself included, where it adds a zero vector),
    which is ``fit(X).predict(X)``; a far outlier still has a depth near 0, since one point
    out of n moves any rank by at most 2 / n.

    Examples
    --------
    >>> import numpy as np
    >>> from quenoril.sklearn import SpatialDepthOutlierDetector
    >>> rng = np.random.default_rng(0)
    >>> detector = SpatialDepthOutlierDetector().fit(rng.standard_normal((200, 2)))
    >>> detector.predict([[0.0, 0.0], [6.0, 6.0]]).tolist()
    [1, -1]
    """

    def __init__(self, contamination="auto", shape=None, workers=1):
        self.contamination = contamination
        self.shape = shape
        self.workers = workers

    def fit(self, X, y=None):
        """Keep the training sample and set ``offset_`` from ``contamination``.

        Parameters
        ----------
        X : array-like or DataFrame of shape (n_samples, n_features)
        y : ignored

        Returns
        -------
        self

        Raises
        ------
        ValueError
            For contamination other than "auto" or a number in (0, 0.5], for an invalid
            shape or workers, and for X that is not a finite 2-dimensional array of numbers.
        """
        X = self._validate_data(X)
        _check_workers(self)
        auto = isinstance(self.contamination, str) and self.contamination == "auto"
        if not auto and not (isinstance(self.contamination, (int, float, np.number))
                             and not isinstance(self.contamination, bool)
                             and 0 < self.contamination <= 0.5):
            raise ValueError("contamination must be 'auto' or in (0, 0.5], not "
                             f"{self.contamination!r}")
        sample = _kept(X)
        self.shape_ = _shape_of(self.shape, sample, "the training sample", self.workers)
        self.sample_ = sample
        if auto:
            self.offset_ = AUTO_DEPTH_THRESHOLD
        else:
            training_depth = spatial_depth(self.sample_, workers=self.workers,
                                           shape=self.shape_)
            self.offset_ = float(np.percentile(training_depth, 100.0 * self.contamination))
        return self

    def score_samples(self, X):
        """The spatial depth of each point of X with respect to the training sample: higher
        is more normal.

        Parameters
        ----------
        X : array-like or DataFrame of shape (n_samples, n_features)

        Returns
        -------
        ndarray of shape (n_samples,)

        Raises
        ------
        sklearn.exceptions.NotFittedError
            Before fit.
        ValueError
            For X with another number of features than the training sample's.
        """
        check_is_fitted(self)
        X = self._validate_data(X, reset=False)
        return spatial_depth(self.sample_, at=X, workers=self.workers, shape=self.shape_)

    def decision_function(self, X):
        """``score_samples(X) - offset_``: negative for outliers.

        Parameters
        ----------
        X : array-like or DataFrame of shape (n_samples, n_features)

        Returns
        -------
        ndarray of shape (n_samples,)
        """
        return self.score_samples(X) - self.offset_

    def predict(self, X):
        """+1 for inliers, -1 for outliers (depth below ``offset_``).

        Parameters
        ----------
        X : array-like or DataFrame of shape (n_samples, n_features)

        Returns
        -------
        ndarray of int of shape (n_samples,)
        """
        return np.where(self.decision_function(X) < 0, -1, 1)


class MaxDepthClassifier(ClassifierMixin, _ClassDepths):
    """The maximum-depth classifier: each point goes to the class in whose training sample
    it is deepest (spatial depth).

    Parameters
    ----------
    shape : None, "inner" or array-like of shape (n_features, n_features), default=None
        None: the depth in the coordinates as they are. "inner": each class's depth in its
        own rank shape (:func:`quenoril.rank_shape` of the class's training points, found
        once, in fit), which makes the classes affine invariant; it needs more samples
        than features in every class. A symmetric positive definite matrix: the shape of
        every class.
    workers : int, default=1
        Threads for the depths (-1: every core the process may use); the same bits
        whatever the count.

    Attributes
    ----------
    classes_ : ndarray of shape (n_classes,)
        The class labels, sorted.
    samples_ : list of ndarray
        The training points of each class, in the order of ``classes_``.
    shapes_ : list of None or ndarray of shape (n_features, n_features)
        The shape of each class: the depth at X in class k is
        ``spatial_depth(samples_[k], at=X, shape=shapes_[k])``.
    n_features_in_ : int
    feature_names_in_ : ndarray of str, only when fitted on a DataFrame with string columns

    Notes
    -----
    Ties (equal depths, as far from every class, where depths round to 0) go to the class
    that comes first in ``classes_``. There is no ``predict_proba``: depths in different
    classes are not probabilities, and normalised to add to 1 they would not estimate
    any; for scores with a calibrated meaning, use :class:`DepthTransformer` before a
    probabilistic classifier (the DD-classifier).

    Examples
    --------
    >>> from sklearn.datasets import load_iris
    >>> from quenoril.sklearn import MaxDepthClassifier
    >>> X, y = load_iris(return_X_y=True)
    >>> MaxDepthClassifier().fit(X, y).predict(X[[0, 75, 149]]).tolist()
    [0, 1, 2]
    """

    def fit(self, X, y):
        """Keep the training points of each class.

        Parameters
        ----------
        X : array-like or DataFrame of shape (n_samples, n_features)
        y : array-like of shape (n_samples,)
            Class labels: at least two classes.

        Returns
        -------
        self

        Raises
        ------
        ValueError
            For y with one class only or continuous values, an invalid shape or workers,
            and for X that is not a finite 2-dimensional array of numbers.
        """
        return self._fit_classes(X, y, choose=True)

    def decision_function(self, X):
        """The depth of each point in each class; with two classes, the depth in
        ``classes_[1]`` minus that in ``classes_[0]``, so that positive means ``classes_[1]``.

        Parameters
        ----------
        X : array-like or DataFrame of shape (n_samples, n_features)

        Returns
        -------
        ndarray of shape (n_samples, n_classes), or (n_samples,) for two classes

        Raises
        ------
        sklearn.exceptions.NotFittedError
            Before fit.
        ValueError
            For X with another number of features than the training sample's.
        """
        depth = self._class_depths(X)  # NotFittedError before classes_ is read
        if len(self.classes_) == 2:
            return depth[:, 1] - depth[:, 0]
        return depth

    def predict(self, X):
        """The class in which each point is deepest (ties: the first in ``classes_``).

        Parameters
        ----------
        X : array-like or DataFrame of shape (n_samples, n_features)

        Returns
        -------
        ndarray of shape (n_samples,)
        """
        deepest = np.argmax(self._class_depths(X), axis=1)
        return self.classes_[deepest]


class DepthTransformer(TransformerMixin, _ClassDepths):
    """The DD-space: the depth of each point in the training sample of each class, as
    features. ``make_pipeline(DepthTransformer(), AnyClassifier())`` is a DD-classifier.

    Parameters
    ----------
    shape : None, "inner" or array-like of shape (n_features, n_features), default=None
        As for :class:`MaxDepthClassifier`: "inner" takes each class's depth in its own
        rank shape, learnt in fit.
    workers : int, default=1
        Threads for the depths (-1: every core the process may use); the same bits
        whatever the count.

    Attributes
    ----------
    classes_ : ndarray of shape (n_classes,)
        The class labels, sorted: the order of the output's columns.
    samples_ : list of ndarray
        The training points of each class, in the order of ``classes_``.
    shapes_ : list of None or ndarray of shape (n_features, n_features)
        The shape of each class's depths, in the order of ``classes_``.
    n_features_in_ : int
    feature_names_in_ : ndarray of str, only when fitted on a DataFrame with string columns

    Notes
    -----
    In ``fit_transform`` (and so in a pipeline's fit) each training point's depth in its
    own class counts the point itself, as the sample's own depth does; at new points it
    cannot. With one class the single column is the depth in the training sample.

    Examples
    --------
    >>> from sklearn.datasets import load_iris
    >>> from quenoril.sklearn import DepthTransformer
    >>> X, y = load_iris(return_X_y=True)
    >>> DepthTransformer().fit(X, y).transform(X[:2]).round(3).tolist()
    [[0.714, 0.018, 0.009], [0.364, 0.015, 0.008]]
    """

    def fit(self, X, y=None):
        """Keep the training points of each class.

        Parameters
        ----------
        X : array-like or DataFrame of shape (n_samples, n_features)
        y : array-like of shape (n_samples,)
            Class labels (required: None is refused, as scikit-learn refuses it).

        Returns
        -------
        self

        Raises
        ------
        ValueError
            For y of continuous values, an invalid shape or workers, and for X that is not
            a finite 2-dimensional array of numbers.
        """
        return self._fit_classes(X, y)

    def transform(self, X):
        """The depth of each point in each class.

        Parameters
        ----------
        X : array-like or DataFrame of shape (n_samples, n_features)

        Returns
        -------
        ndarray of shape (n_samples, n_classes)

        Raises
        ------
        sklearn.exceptions.NotFittedError
            Before fit.
        ValueError
            For X with another number of features than the training sample's.
        """
        return self._class_depths(X)

    def get_feature_names_out(self, input_features=None):
        """``depth_<class>`` for each class, in the order of ``classes_``.

        Parameters
        ----------
        input_features : None or array-like of str
            If given, must be the features fitted on (``feature_names_in_``, or as many
            names as ``n_features_in_``); not used otherwise.

        Returns
        -------
        ndarray of str objects
        """
        check_is_fitted(self)
        if input_features is not None:
            names = getattr(self, "feature_names_in_", None)
            if len(input_features) != self.n_features_in_ or (
                    names is not None and list(input_features) != list(names)):
                raise ValueError("input_features are not the features the transformer was "
                                 "fitted on")
        return np.asarray([f"depth_{c}" for c in self.classes_], dtype=object)

    def _more_tags(self):
        return {"requires_y": True}
