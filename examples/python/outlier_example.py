# Novelty and outlier detection by spatial depth with scikit-learn's estimator API. Novelty:
# fitted on half of the wines of one cultivar (scikit-learn's bundled wine data, standardised
# by that half), the detector scores the other half and the wines of the two other cultivars.
# Outliers: fitted on a sample with 5% of its points from elsewhere, it scores those points.
#
#     python3 examples/python/outlier_example.py
import numpy as np
from sklearn.datasets import load_wine
from sklearn.metrics import roc_auc_score
from sklearn.model_selection import train_test_split
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import StandardScaler

from quenoril.sklearn import SpatialDepthOutlierDetector

X, cultivar = load_wine(return_X_y=True)
train, held_out = train_test_split(X[cultivar == 0], test_size=0.5, random_state=0)
novel = X[cultivar != 0]
detector = make_pipeline(StandardScaler(), SpatialDepthOutlierDetector()).fit(train)
depth = detector.score_samples(np.vstack([held_out, novel]))
is_novel = np.r_[np.zeros(len(held_out)), np.ones(len(novel))]
print(f"novelty: ROC AUC {roc_auc_score(is_novel, -depth):.3f}, flagged "
      f"{np.mean(detector.predict(held_out) == -1):.0%} of the held-out wines, "
      f"{np.mean(detector.predict(novel) == -1):.0%} of the other cultivars'")

rng = np.random.default_rng(29)
sample = np.vstack([rng.standard_normal((475, 3)), rng.uniform(-6, 6, (25, 3))])
is_outlier = np.r_[np.zeros(475), np.ones(25)]
detector = SpatialDepthOutlierDetector(contamination=0.05)
flagged = detector.fit_predict(sample) == -1
print(f"outliers: ROC AUC {roc_auc_score(is_outlier, -detector.score_samples(sample)):.3f}, "
      f"{flagged[is_outlier == 1].sum()} of the 25 among the {flagged.sum()} flagged")
