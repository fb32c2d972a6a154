"""The expression core, matcher, evaluator and builtin framework of norvex."""
