"""The Jupyter kernel of norvex: `python -m norvex.kernel install [--user]` registers it."""
