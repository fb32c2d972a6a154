"""Pictures of graphics expressions: `render` draws `Graphics`, `Graphics3D` and `Legended`
expressions with matplotlib (the optional extra `norvex[plot]`) into PNG, SVG or PDF."""
