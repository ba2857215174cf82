import numpy as np
import quenoril

x = np.array([[0.0, 0.0], [3.0, 4.0]])  # one point per row
r = quenoril.spatial_ranks(x, w=[1.0, 3.0])
print(r.tolist())  # [[-0.44999999999999996, -0.6000000000000001], [0.15, 0.2]]
