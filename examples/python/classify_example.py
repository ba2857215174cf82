# Classification by spatial depth with scikit-learn: the maximum-depth classifier and a
# DD-classifier (the depths in each class as features, then the 5 nearest neighbours there),
# five-fold cross-validated on the iris and wine data that ship with scikit-learn. The wines'
# 13 measurements have different units: they are standardised first, or each class is taken
# in its own rank shape (shape="inner"), which makes the depths affine invariant.
#
#     python3 examples/python/classify_example.py
from sklearn.datasets import load_iris, load_wine
from sklearn.model_selection import cross_val_score
from sklearn.neighbors import KNeighborsClassifier
from sklearn.pipeline import make_pipeline
from sklearn.preprocessing import StandardScaler

from quenoril.sklearn import DepthTransformer, MaxDepthClassifier

models = {
    "max depth": MaxDepthClassifier(),
    "standardised, max depth": make_pipeline(StandardScaler(), MaxDepthClassifier()),
    "inner, max depth": MaxDepthClassifier(shape="inner"),
    "standardised, DD + 5-NN": make_pipeline(StandardScaler(), DepthTransformer(),
                                             KNeighborsClassifier()),
    "inner, DD + 5-NN": make_pipeline(DepthTransformer(shape="inner"), KNeighborsClassifier()),
}
for data, load in [("iris", load_iris), ("wine", load_wine)]:
    X, y = load(return_X_y=True)
    for name, model in models.items():
        accuracy = cross_val_score(model, X, y, cv=5).mean()  # stratified folds, in order
        print(f"{data}  {name:24} {accuracy:.3f}")
