"""quenoril.sklearn: scikit-learn's own estimator checks, the depths and decisions against the
definition computed here, the contamination rules, round trips, pandas input and bad input."""

import pickle
import subprocess
import sys

import numpy as np
import pytest

sklearn = pytest.importorskip("sklearn")
from sklearn.base import clone  # noqa: E402
from sklearn.exceptions import NotFittedError  # noqa: E402
from sklearn.utils.estimator_checks import parametrize_with_checks  # noqa: E402

import quenoril  # noqa: E402
from quenoril.sklearn import (  # noqa: E402
    AUTO_DEPTH_THRESHOLD, DepthTransformer, MaxDepthClassifier, SpatialDepthOutlierDetector)

ESTIMATORS = [SpatialDepthOutlierDetector(), SpatialDepthOutlierDetector(contamination=0.2),
              MaxDepthClassifier(), DepthTransformer(), DepthTransformer(workers=2),
              SpatialDepthOutlierDetector(shape="inner"), MaxDepthClassifier(shape="inner"),
              DepthTransformer(shape="inner")]


@parametrize_with_checks(ESTIMATORS)
def test_scikit_learn_estimator_checks(estimator, check):
    check(estimator)


def depth_by_definition(sample, at):
    """1 - |mean of the unit vectors from the sample's points to each point of at| (a
    coincident point adds a zero vector), in NumPy, without the library."""
    difference = at[:, None, :] - sample[None, :, :]
    length = np.sqrt((difference ** 2).sum(axis=2, keepdims=True))
    unit = np.divide(difference, length, out=np.zeros_like(difference), where=length > 0)
    return 1.0 - np.sqrt((unit.mean(axis=1) ** 2).sum(axis=1))


# On a line the depth at y is 1 - |share of the sample below y - share above|. Class "a" is
# 0, 1, 2, 3 and class "b" 2, 3, 4, 5: at 2 the depths are 1 - |2 - 1| / 4 and 1 - |0 - 3| / 4,
# at 2.5 both are 0.5 (a tie, to the first class), at 3.5 they are 0 and 1.
LINE_X = np.array([[0.0], [1.0], [2.0], [3.0], [2.0], [3.0], [4.0], [5.0]])
LINE_Y = np.array(["a"] * 4 + ["b"] * 4)
LINE_AT = np.array([[2.0], [2.5], [3.5]])
LINE_DEPTH = np.array([[0.75, 0.25], [0.5, 0.5], [0.0, 1.0]])


def test_depths_and_classes_on_a_line():
    transformer = DepthTransformer().fit(LINE_X, LINE_Y)
    assert np.array_equal(transformer.transform(LINE_AT), LINE_DEPTH)
    classifier = MaxDepthClassifier().fit(LINE_X, LINE_Y)
    assert classifier.predict(LINE_AT).tolist() == ["a", "a", "b"]
    assert np.array_equal(classifier.decision_function(LINE_AT),
                          LINE_DEPTH[:, 1] - LINE_DEPTH[:, 0])
    # Labelled the other way round, the tie goes to the class that now comes first.
    flipped = MaxDepthClassifier().fit(LINE_X, np.where(LINE_Y == "a", "z", "b"))
    assert flipped.predict(LINE_AT).tolist() == ["z", "b", "b"]


def test_decision_rule_against_the_definition():
    rng = np.random.default_rng(11)
    centres = np.array([[0.0, 0.0, 0.0], [2.0, 0.0, 1.0], [0.0, 2.5, -1.0]])
    y = rng.integers(0, 3, 90)
    X = centres[y] + rng.standard_normal((90, 3))
    at = rng.uniform(-3, 4, (200, 3))
    by_hand = np.column_stack([depth_by_definition(X[y == k], at) for k in range(3)])

    depth = DepthTransformer().fit(X, y).transform(at)
    np.testing.assert_allclose(depth, by_hand, rtol=0, atol=1e-13)
    classifier = MaxDepthClassifier().fit(X, y)
    np.testing.assert_allclose(classifier.decision_function(at), by_hand, rtol=0, atol=1e-13)
    clear = np.sort(by_hand, axis=1)[:, -1] - np.sort(by_hand, axis=1)[:, -2] > 1e-9
    assert clear.sum() > 190
    assert np.array_equal(classifier.predict(at)[clear], np.argmax(by_hand, axis=1)[clear])

    detector = SpatialDepthOutlierDetector().fit(X)
    np.testing.assert_allclose(detector.score_samples(at), depth_by_definition(X, at),
                               rtol=0, atol=1e-13)


def test_inner_shape_of_each_class():
    # Each class's rank shape is learnt in fit, and its depths are spatial_depth's in that
    # shape, bit for bit; the classes then do not change under an affine map of the points
    # (up to the shapes' tolerance: only near ties could). A matrix is every class's shape.
    rng = np.random.default_rng(4)
    y = rng.integers(0, 3, 150)
    X = np.array([[0.0, 0.0, 0.0], [2.0, 1.0, 0.0], [0.0, 2.0, 2.0]])[y] \
        + rng.standard_normal((150, 3)) * [1.0, 0.3, 2.0]
    at = rng.uniform(-3, 5, (300, 3))
    classifier = MaxDepthClassifier(shape="inner").fit(X, y)
    by_hand = np.column_stack([quenoril.spatial_depth(X[y == k], at=at, shape="inner")
                               for k in range(3)])
    for k in range(3):
        assert np.array_equal(classifier.shapes_[k], quenoril.rank_shape(X[y == k]))
    assert classifier.decision_function(at).tobytes() == by_hand.tobytes()
    assert DepthTransformer(shape="inner").fit(X, y).transform(at).tobytes() == by_hand.tobytes()

    A = np.array([[3.0, 1.0, 0.0], [0.0, 0.2, 0.0], [1.0, 0.0, 5.0]])
    b = np.array([10.0, -4.0, 1.0])
    moved = MaxDepthClassifier(shape="inner").fit(X @ A.T + b, y)
    assert np.array_equal(moved.predict(at @ A.T + b), classifier.predict(at))
    plain = MaxDepthClassifier().fit(X, y).predict(at)
    assert not np.array_equal(MaxDepthClassifier().fit(X @ A.T + b, y).predict(at @ A.T + b),
                              plain)

    V = np.diag([1.0, 0.25, 4.0])
    given = MaxDepthClassifier(shape=V).fit(X, y).decision_function(at)
    assert given.tobytes() == np.column_stack([
        quenoril.spatial_depth(X[y == k], at=at, shape=V) for k in range(3)]).tobytes()

    detector = SpatialDepthOutlierDetector(contamination=0.1, shape="inner").fit(X)
    assert np.array_equal(detector.shape_, quenoril.rank_shape(X))
    assert detector.score_samples(at).tobytes() == quenoril.spatial_depth(
        X, at=at, shape="inner").tobytes()
    assert detector.offset_ == np.percentile(quenoril.spatial_depth(X, shape="inner"), 10)


@pytest.mark.parametrize("contamination", [0.02, 0.1, 0.25, 0.5])
def test_offset_from_a_fraction_is_the_quantile_of_the_training_depths(contamination):
    rng = np.random.default_rng(5)
    # With 101 points the quantile is a training depth itself: 100 * contamination lie below.
    X = rng.standard_normal((101, 2))
    detector = SpatialDepthOutlierDetector(contamination=contamination).fit(X)
    by_hand = depth_by_definition(X, X)
    assert detector.offset_ == pytest.approx(np.percentile(by_hand, 100 * contamination),
                                             abs=1e-13)
    outliers = detector.predict(X) == -1
    assert outliers.sum() == round(contamination * 100)
    assert np.array_equal(outliers, detector.score_samples(X) < detector.offset_)
    assert np.array_equal(detector.fit_predict(X), detector.predict(X))


def test_auto_offset_cuts_each_outlier_off_by_a_hyperplane():
    # Below depth 0.1, the closed half-space beyond the point in the direction of its rank
    # holds fewer than 10% of the training sample (the depth is at least that share).
    rng = np.random.default_rng(3)
    X = np.vstack([rng.standard_t(3, (300, 2)), rng.uniform(-8, 8, (20, 2))])
    detector = SpatialDepthOutlierDetector().fit(X)
    assert detector.offset_ == AUTO_DEPTH_THRESHOLD == 0.1
    at = rng.uniform(-10, 10, (400, 2))
    flagged = at[detector.predict(at) == -1]
    assert len(flagged) > 100
    for y in flagged:
        difference = y - X
        length = np.sqrt((difference ** 2).sum(axis=1, keepdims=True))
        rank = (difference / length).mean(axis=0)
        beyond = ((X - y) @ rank >= 0).mean()
        assert beyond < 0.1


@pytest.mark.parametrize("p, low, high", [(1, 0.09, 0.11), (2, 0.04, 0.06), (3, 0.008, 0.03),
                                          (5, 0.0, 0.005)])
def test_share_of_a_normal_sample_below_the_auto_offset(p, low, high):
    # The shares the detector's docstring states: 10% in one dimension, about 5% in two, 1 to
    # 2% in three, a few in a thousand in five.
    X = np.random.default_rng(p).standard_normal((2000, p))
    share = (SpatialDepthOutlierDetector().fit_predict(X) == -1).mean()
    assert low <= share <= high


def test_novel_outliers_are_found():
    rng = np.random.default_rng(29)
    X = np.vstack([rng.standard_normal((475, 3)), 3.5 + 0.5 * rng.standard_normal((25, 3))])
    outlier = np.r_[np.zeros(475, bool), np.ones(25, bool)]
    from sklearn.metrics import roc_auc_score

    detector = SpatialDepthOutlierDetector().fit(X[~outlier])
    assert roc_auc_score(outlier, -detector.score_samples(X)) > 0.99
    assert (detector.predict(X[outlier]) == -1).all()


def fitted_estimators():
    rng = np.random.default_rng(8)
    X = rng.standard_normal((60, 3))
    y = np.array(["x", "y", "z"])[rng.integers(0, 3, 60)]
    return X, [SpatialDepthOutlierDetector(contamination=0.1).fit(X),
               MaxDepthClassifier().fit(X, y), DepthTransformer().fit(X, y)]


def outputs(estimator, X):
    methods = ["predict", "decision_function", "score_samples", "transform"]
    return [getattr(estimator, m)(X) for m in methods if hasattr(estimator, m)]


def test_pickle_and_clone_round_trips():
    X, estimators = fitted_estimators()
    at = X[:10] + 0.25
    for estimator in estimators:
        restored = pickle.loads(pickle.dumps(estimator))
        for before, after in zip(outputs(estimator, at), outputs(restored, at)):
            assert before.dtype == after.dtype and before.tobytes() == after.tobytes()
        twin = clone(estimator)
        assert twin.get_params() == estimator.get_params()
        with pytest.raises(NotFittedError):
            twin.predict(at) if hasattr(twin, "predict") else twin.transform(at)


def test_fitted_copy_is_the_estimators_own():
    X, y = LINE_X.copy(), LINE_Y
    classifier = MaxDepthClassifier().fit(X, y)
    before = classifier.predict(LINE_AT)
    X[:] = 100.0
    assert np.array_equal(classifier.predict(LINE_AT), before)


def test_bad_input():
    X, estimators = fitted_estimators()
    for estimator in estimators:
        name = type(estimator).__name__
        assert estimator.n_features_in_ == 3
        with pytest.raises(ValueError, match=f"X has 2 features, but {name} is expecting 3"):
            outputs(estimator, X[:, :2])
        for method in ["predict", "decision_function", "score_samples", "transform"]:
            if hasattr(estimator, method):
                with pytest.raises(NotFittedError):
                    getattr(clone(estimator), method)(X)
    y = np.arange(60) % 2
    refused = [
        (MaxDepthClassifier(), np.zeros(60), "needs at least two classes.*one class"),
        (MaxDepthClassifier(shape="outer"), y, "shape must be None, 'inner' or a 3 x 3"),
        (DepthTransformer(shape=np.eye(2)), y, "must be a 3 x 3 matrix"),
        (DepthTransformer(shape=np.diag([1.0, 0.0, 1.0])), y, "not positive definite"),
        (MaxDepthClassifier(shape="inner"), np.r_[np.zeros(57), np.ones(3)],
         "more samples than features in class 1.0: 3 samples for 3 features"),
        (SpatialDepthOutlierDetector(shape=np.triu(np.ones((3, 3)))), None, "not symmetric"),
        (DepthTransformer(workers=0), y, "workers must be a positive integer"),
        (MaxDepthClassifier(), np.linspace(0, 1, 60), "Unknown label type"),
        (SpatialDepthOutlierDetector(contamination=0.0), None, "contamination must be"),
        (SpatialDepthOutlierDetector(contamination=0.6), None, "contamination must be"),
        (SpatialDepthOutlierDetector(contamination="0.1"), None, "contamination must be"),
        (SpatialDepthOutlierDetector(contamination=True), None, "contamination must be"),
        (SpatialDepthOutlierDetector(workers=1.5), None, "workers must be"),
    ]
    for estimator, target, message in refused:
        with pytest.raises(ValueError, match=message):
            estimator.fit(X, target)
    with pytest.raises(ValueError, match="requires y"):
        DepthTransformer().fit(X)
    with pytest.raises(ValueError, match="in the training sample: 3 samples for 3 features"):
        SpatialDepthOutlierDetector(shape="inner").fit(X[:3])


def test_data_frames_and_feature_names():
    pandas = pytest.importorskip("pandas")
    from sklearn.datasets import load_iris

    iris = load_iris(as_frame=True)
    X, y = iris.data, iris.target_names[iris.target]
    transformer = DepthTransformer().fit(X, y)
    assert list(transformer.feature_names_in_) == list(X.columns)
    assert transformer.n_features_in_ == 4
    assert np.array_equal(transformer.transform(X), DepthTransformer().fit(
        X.to_numpy(), y).transform(X.to_numpy()))
    assert list(transformer.get_feature_names_out()) == [
        "depth_setosa", "depth_versicolor", "depth_virginica"]
    framed = DepthTransformer().set_output(transform="pandas").fit(X, y).transform(X.iloc[:5])
    assert isinstance(framed, pandas.DataFrame)
    assert list(framed.columns) == list(transformer.get_feature_names_out())
    assert list(framed.index) == list(X.index[:5])
    # Columns in another order are refused, as scikit-learn refuses them, not matched.
    with pytest.raises(ValueError, match="feature names"):
        MaxDepthClassifier().fit(X, y).predict(X[X.columns[::-1]])
    detector = SpatialDepthOutlierDetector().fit(X)
    assert list(detector.feature_names_in_) == list(X.columns)


def test_imported_on_its_own():
    code = ("import sys, quenoril; "
            "print('quenoril.sklearn' in sys.modules, 'sklearn' in sys.modules)")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.split() == ["False", "False"]


def test_docstring_examples():
    import doctest

    import quenoril.sklearn

    result = doctest.testmod(quenoril.sklearn)
    assert result.attempted >= 3 and result.failed == 0
