import numpy as np
import quenoril

rng = np.random.default_rng(1)
train = rng.standard_normal((500, 3))
new = np.vstack([rng.standard_normal((4, 3)), [[4.0, 4.0, 4.0]]])
depth = quenoril.spatial_depth(train, at=new)  # the last point lies far outside
print(np.argmin(depth), quenoril.spatial_ranks(train, at=train).tobytes()
      == quenoril.spatial_ranks(train).tobytes())  # 4 True
