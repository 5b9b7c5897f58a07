#!/usr/bin/env python3
"""A mesh made with numpy drawn to an exact SVG by qmVector: python3 cube_to_svg.py OUT.svg"""
import sys

import numpy as np
import qmvector

# A unit cube: eight corners and six quads, counter-clockwise seen from outside.
vertices = np.array([[x, y, z] for z in (0, 1) for y in (0, 1) for x in (0, 1)], dtype=np.float32)
faces = np.array([[0, 2, 3, 1], [4, 5, 7, 6], [0, 1, 5, 4],
                  [2, 6, 7, 3], [1, 3, 7, 5], [0, 4, 6, 2]], dtype=np.int32)

world = qmvector.World(640, 480)
world.add_mesh(vertices, faces, name="cube.obj")
world.frame(pitch=25, yaw=35)
world.write_svg(sys.argv[1] if len(sys.argv) > 1 else "cube.svg")
