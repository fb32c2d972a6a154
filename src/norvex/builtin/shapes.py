"""Questions about the shape of expressions: AtomQ, ListQ, VectorQ, MatrixQ, ArrayQ,
ArrayDepth and LeafCount."""

from norvex.builtin.structure import dimensions
from norvex.core.atoms import Complex, Integer, Rational
from norvex.core.builtin import Builtin, Test
from norvex.core.expression import Expression
from norvex.core.symbols import SymbolFalse, SymbolTrue


class AtomQ(Test):
    """`AtomQ[expr]`: whether expr is an atom (a number, a string or a symbol), with no parts.

    >> {AtomQ[x], AtomQ[2/3], AtomQ[f[x]]}
     = {True, True, False}
    """

    summary_text = "test whether an expression is an atom"

    def test(self, expr) -> bool:
        return not isinstance(expr, Expression)


class ListQ(Test):
    """`ListQ[expr]`: whether expr is a list.

    >> {ListQ[{1, 2}], ListQ[f[1]]}
     = {True, False}
    """

    summary_text = "test whether an expression is a list"

    def test(self, expr) -> bool:
        return expr.has_form("System`List", None)


def _all_pass(elements, test, evaluation) -> bool:
    return all(Expression(test, element).evaluate(evaluation) is SymbolTrue for element in elements)


def _leaves(expr, depth: int) -> list:
    layer = [expr]
    for _ in range(depth):
        layer = [element for part in layer for element in part.elements]
    return layer


class ArrayQ(Builtin):
    """`ArrayQ[expr]`: whether expr is a full array, a list of lists of equal lengths all the
    way down; `ArrayQ[expr, d]` of depth d (a pattern such as `_` or `2 | 3`),
    `ArrayQ[expr, d, test]` with test giving True for each element.

    >> {ArrayQ[{{1, 2}, {3, 4}}], ArrayQ[{{1, 2}, {3}}]}
     = {True, False}
    >> ArrayQ[{{1, 2}, {3, 4}}, 2, IntegerQ]
     = True
    """

    expected_args = (1, 3)
    summary_text = "test whether an expression is a full array"

    def eval(self, expr, evaluation):
        "ArrayQ[expr_]"
        return self._array(expr, None, None, evaluation)

    def eval_depth(self, expr, depth, evaluation):
        "ArrayQ[expr_, depth_]"
        return self._array(expr, depth, None, evaluation)

    def eval_test(self, expr, depth, test, evaluation):
        "ArrayQ[expr_, depth_, test_]"
        return self._array(expr, depth, test, evaluation)

    def _array(self, expr, depth, test, evaluation):
        from norvex.builtin.flow import matches

        sizes = dimensions(expr) if expr.has_form("System`List", None) else []
        if not sizes:
            return SymbolFalse
        leaves = _leaves(expr, len(sizes))
        if any(leaf.has_form("System`List", None) for leaf in leaves):
            return SymbolFalse
        if depth is not None and not matches(Integer(len(sizes)), depth, evaluation):
            return SymbolFalse
        if test is not None and not _all_pass(leaves, test, evaluation):
            return SymbolFalse
        return SymbolTrue


class VectorQ(Builtin):
    """`VectorQ[expr]`: whether expr is a list none of whose elements is a list;
    `VectorQ[expr, test]` with test giving True for each element.

    >> {VectorQ[{1, 2}], VectorQ[{{1}, {2}}]}
     = {True, False}
    >> VectorQ[{1, 2, x}, NumberQ]
     = False
    """

    expected_args = (1, 2)
    summary_text = "test whether an expression is a vector"

    def eval(self, expr, evaluation):
        "VectorQ[expr_]"
        return ArrayQ.eval_depth(self, expr, Integer(1), evaluation)

    def eval_test(self, expr, test, evaluation):
        "VectorQ[expr_, test_]"
        return ArrayQ.eval_test(self, expr, Integer(1), test, evaluation)

    _array = ArrayQ._array


class MatrixQ(VectorQ):
    """`MatrixQ[expr]`: whether expr is a list of lists of equal lengths none of whose
    elements is a list; `MatrixQ[expr, test]` with test giving True for each element.

    >> {MatrixQ[{{1, 2}, {3, 4}}], MatrixQ[{1, 2}]}
     = {True, False}
    """

    summary_text = "test whether an expression is a matrix"

    def eval(self, expr, evaluation):
        "MatrixQ[expr_]"
        return ArrayQ.eval_depth(self, expr, Integer(2), evaluation)

    def eval_test(self, expr, test, evaluation):
        "MatrixQ[expr_, test_]"
        return ArrayQ.eval_test(self, expr, Integer(2), test, evaluation)


class ArrayDepth(Builtin):
    """`ArrayDepth[expr]`: how many levels down expr is a full array.

    >> {ArrayDepth[{{1, 2}, {3, 4}}], ArrayDepth[{{1, 2}, {3}}], ArrayDepth[x]}
     = {2, 1, 0}
    """

    expected_args = 1
    summary_text = "the depth to which an expression is a full array"

    def eval(self, expr, evaluation):
        "ArrayDepth[expr_]"
        return Integer(len(dimensions(expr)) if isinstance(expr, Expression) else 0)


def _leaf_count(expr) -> int:
    if type(expr) is Rational:
        return 3
    if type(expr) is Complex:
        return 1 + _leaf_count(expr.real) + _leaf_count(expr.imag)
    if not isinstance(expr, Expression):
        return 1
    return _leaf_count(expr.head) + sum(_leaf_count(e) for e in expr.elements)


class LeafCount(Builtin):
    """`LeafCount[expr]`: the number of atoms in expr, its heads included (a fraction or a
    complex number counts as its head and its two parts).

    >> LeafCount[1 + a + b^2]
     = 6
    >> LeafCount[1/2]
     = 3
    """

    expected_args = 1
    summary_text = "the number of atoms in an expression"

    def eval(self, expr, evaluation):
        "LeafCount[expr_]"
        return Integer(_leaf_count(expr))
