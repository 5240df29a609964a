KAVORO GEOMETRY3D
; Polygon 1 is an open chain of four edges: round three sides of the unit square, then up.
NODES
1 (0,0,0)
2 (1,0,0)
3 (1,1,0)
4 (0,1,0)
5 (0,1,1)
EDGES
1 1 2
2 2 3
3 3 4
4 4 5
POLYS
1 1 2 3 4
