import numpy as np
from without_package import load_wtdr, wtdr  # examples/python/without_package.py

x = np.array([[0.0, 0.0], [3.0, 4.0]])  # one point per row
r = wtdr(load_wtdr(), x, w=[1.0, 3.0])
print(r.tolist())  # [[-0.44999999999999996, -0.6000000000000001], [0.15, 0.2]]
