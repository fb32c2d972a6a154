"""Graphics: the primitives and directives of `Graphics` and `Graphics3D`, the plots and charts
that build them, and `Export`. Rendering them to pictures is `norvex.graphics`."""
