"""Parts and products of matrices and vectors: Diagonal, UpperTriangularize,
LowerTriangularize, KroneckerProduct, MatrixExp, ConjugateTranspose, and the angles and
distances of vectors (VectorAngle, Projection, EuclideanDistance, ManhattanDistance)."""

from norvex.core.atoms import Integer, Integer0
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.libraries import sympy
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol


def _rows(m) -> list | None:
    """The rows of a matrix (a list of lists of one length) as lists of elements, or None."""
    if not m.has_form("System`List", None) or not m.elements:
        return None
    if not all(row.has_form("System`List", None) for row in m.elements):
        return None
    rows = [list(row.elements) for row in m.elements]
    if len({len(row) for row in rows}) != 1:
        return None
    return rows


def _matrix(rows) -> ListExpression:
    return ListExpression(*(ListExpression(*row) for row in rows))


class Diagonal(Builtin):
    """`Diagonal[m]`: the elements on the diagonal of the matrix m; `Diagonal[m, k]` those on
    the k-th diagonal above it (below it for negative k).

    >> Diagonal[{{1, 2, 3}, {4, 5, 6}}]
     = {1, 5}
    >> Diagonal[{{1, 2, 3}, {4, 5, 6}}, 1]
     = {2, 6}
    """

    expected_args = (1, 2)
    summary_text = "the elements on a diagonal of a matrix"

    def eval(self, m, evaluation):
        "Diagonal[m_]"
        return self.eval_offset(m, Integer0, evaluation)

    def eval_offset(self, m, k, evaluation):
        "Diagonal[m_, k_Integer]"
        rows = _rows(m)
        if rows is None:
            return None
        offset = k.value
        return ListExpression(
            *(row[i + offset] for i, row in enumerate(rows) if 0 <= i + offset < len(row))
        )


class UpperTriangularize(Builtin):
    """`UpperTriangularize[m]`: the matrix m with the elements below its diagonal made 0;
    `UpperTriangularize[m, k]` keeps the elements from the k-th diagonal above it on.

    >> UpperTriangularize[{{1, 2}, {3, 4}}]
     = {{1, 2}, {0, 4}}
    """

    expected_args = (1, 2)
    summary_text = "the upper triangle of a matrix"
    upper = True

    def eval(self, m, evaluation):
        "%(name)s[m_]"
        return self.eval_offset(m, Integer0, evaluation)

    def eval_offset(self, m, k, evaluation):
        "%(name)s[m_, k_Integer]"
        rows = _rows(m)
        if rows is None:
            return None

        def kept(i: int, j: int) -> bool:
            return j - i >= k.value if self.upper else j - i <= k.value

        return _matrix(
            [
                [e if kept(i, j) else Integer0 for j, e in enumerate(row)]
                for i, row in enumerate(rows)
            ]
        )


class LowerTriangularize(UpperTriangularize):
    """`LowerTriangularize[m]`: the matrix m with the elements above its diagonal made 0;
    `LowerTriangularize[m, k]` keeps the elements up to the k-th diagonal above it.

    >> LowerTriangularize[{{1, 2}, {3, 4}}]
     = {{1, 0}, {3, 4}}
    """

    summary_text = "the lower triangle of a matrix"
    upper = False


class KroneckerProduct(Builtin):
    """`KroneckerProduct[m1, m2, ...]`: the Kronecker product of matrices (or vectors): each
    element of m1 times the whole of m2, the blocks put together; of vectors, their outer
    product.

    >> KroneckerProduct[{{1, 2}, {3, 4}}, {{a, b}}]
     = {{a, b, 2 a, 2 b}, {3 a, 3 b, 4 a, 4 b}}
    >> KroneckerProduct[{1, 2}, {x, y}]
     = {{x, y}, {2 x, 2 y}}
    """

    summary_text = "the Kronecker product of matrices"

    def eval(self, ms, evaluation):
        "KroneckerProduct[ms__List]"
        items = ms.get_sequence()
        if not any(e.has_form("System`List", None) for item in items for e in item.elements):
            return Expression("System`Outer", Symbol("System`Times"), *items)
        matrices = [_rows(item) for item in items]
        if any(rows is None for rows in matrices):
            return None
        product = matrices[0]
        for rows in matrices[1:]:
            product = [
                [Expression("System`Times", a, b) for a in left for b in right]
                for left in product
                for right in rows
            ]
        return _matrix(product)


class MatrixExp(Builtin):
    """`MatrixExp[m]`: the exponential of the square matrix m, the sum of m^k / k!.

    >> MatrixExp[{{0, 0}, {0, 0}}]
     = {{1, 0}, {0, 1}}
    >> MatrixExp[{{1, 0}, {0, 2}}]
     = {{E, 0}, {0, E ^ 2}}
    """

    expected_args = 1
    messages = {"matsq": "Argument `1` at position `2` is not a non-empty square matrix."}
    summary_text = "the exponential of a matrix"

    def eval(self, m, evaluation):
        "MatrixExp[m_]"
        from norvex.builtin.linear_algebra import from_matrix, to_matrix

        matrix = to_matrix(m, evaluation)
        if matrix is None or not matrix.is_square:
            evaluation.message("MatrixExp", "matsq", m, Integer(1))
            return None
        try:
            return from_matrix(matrix.exp())
        except (TypeError, ValueError, NotImplementedError, ArithmeticError):
            return None


class ConjugateTranspose(Builtin):
    """`ConjugateTranspose[m]`: the transpose of m with its elements conjugated.

    >> ConjugateTranspose[{{1, I}, {2, 3}}]
     = {{1, 2}, {-I, 3}}
    """

    expected_args = 1
    rules = {"ConjugateTranspose[m_List]": "Conjugate[Transpose[m]]"}
    summary_text = "the conjugate transpose of a matrix"


class VectorAngle(Builtin):
    """`VectorAngle[u, v]`: the angle between the vectors u and v.

    >> VectorAngle[{1, 0}, {0, 1}]
     = Pi / 2
    >> VectorAngle[{1, 1}, {1, 0}]
     = Pi / 4
    """

    expected_args = 2
    rules = {"VectorAngle[u_List, v_List]": "ArcCos[Dot[u, Conjugate[v]] / (Norm[u] Norm[v])]"}
    summary_text = "the angle between two vectors"


class Projection(Builtin):
    """`Projection[u, v]`: the projection of the vector u onto the vector v.

    >> Projection[{1, 2}, {1, 0}]
     = {1, 0}
    """

    expected_args = 2
    rules = {"Projection[u_List, v_List]": "Dot[u, Conjugate[v]] / Dot[v, Conjugate[v]] v"}
    summary_text = "the projection of a vector onto another"


class EuclideanDistance(Builtin):
    """`EuclideanDistance[u, v]`: the length of u - v.

    >> EuclideanDistance[{0, 0}, {3, 4}]
     = 5
    """

    expected_args = 2
    rules = {
        "EuclideanDistance[u_List, v_List]": "Norm[u - v]",
        "EuclideanDistance[u_, v_] /; !ListQ[u] && !ListQ[v]": "Abs[u - v]",
    }
    summary_text = "the Euclidean distance of two vectors"


class ManhattanDistance(Builtin):
    """`ManhattanDistance[u, v]`: the sum of the distances of the coordinates of u and v.

    >> ManhattanDistance[{0, 0}, {3, -4}]
     = 7
    """

    expected_args = 2
    rules = {"ManhattanDistance[u_List, v_List]": "Total[Abs[u - v]]"}
    summary_text = "the Manhattan distance of two vectors"


class _SympyMatrix(Builtin):
    """A builtin worked out on the SymPy matrix of its argument."""

    expected_args = 1

    def eval(self, m, evaluation):
        "%(name)s[m_List]"
        from norvex.builtin.linear_algebra import to_matrix

        matrix = to_matrix(m, evaluation)
        if matrix is None:
            return None
        try:
            return self.compute(matrix)
        except (TypeError, ValueError, NotImplementedError, ArithmeticError):
            return None

    def compute(self, matrix):
        raise NotImplementedError


class PseudoInverse(_SympyMatrix):
    """`PseudoInverse[m]`: the Moore-Penrose pseudoinverse of the matrix m.

    >> PseudoInverse[{{1, 2}, {2, 4}}]
     = {{1 / 25, 2 / 25}, {2 / 25, 4 / 25}}
    """

    summary_text = "the pseudoinverse of a matrix"

    def compute(self, matrix):
        from norvex.builtin.linear_algebra import from_matrix

        return from_matrix(matrix.pinv())


class SingularValueList(_SympyMatrix):
    """`SingularValueList[m]`: the nonzero singular values of the matrix m, largest first.

    >> SingularValueList[{{1, 0}, {0, 2}}]
     = {2, 1}
    >> SingularValueList[{{3, 0}, {4, 0}}]
     = {5}
    """

    summary_text = "the singular values of a matrix"

    def compute(self, matrix):
        from norvex.core.convert.sympy import from_sympy

        values = [sympy.nsimplify(v) if v.is_Float else v for v in matrix.singular_values()]
        values = [v for v in values if not v.is_zero]
        values.sort(key=lambda v: -complex(sympy.N(v)).real)
        return ListExpression(*(from_sympy(v) for v in values))


class Orthogonalize(Builtin):
    """`Orthogonalize[{v1, v2, ...}]`: orthonormal vectors spanning what the vi span, by the
    Gram-Schmidt process.

    >> Orthogonalize[{{1, 0}, {1, 1}}]
     = {{1, 0}, {0, 1}}
    >> Orthogonalize[{{3, 4}, {1, 0}}]
     = {{3 / 5, 4 / 5}, {4 / 5, -3 / 5}}
    """

    expected_args = 1
    summary_text = "orthonormal vectors by Gram-Schmidt"

    def eval(self, vectors, evaluation):
        "Orthogonalize[vectors_List]"
        from norvex.builtin.linear_algebra import from_vector, to_matrix

        matrix = to_matrix(vectors, evaluation)
        if matrix is None:
            return None
        rows = [matrix.row(k) for k in range(matrix.rows)]
        try:
            orthonormal = sympy.GramSchmidt([r for r in rows if not r.is_zero_matrix], True)
        except (TypeError, ValueError, NotImplementedError, ArithmeticError):
            return None
        return ListExpression(*(from_vector(v) for v in orthonormal))


class QRDecomposition(_SympyMatrix):
    """`QRDecomposition[m]`: {q, r}, q with orthonormal rows and r upper triangular, such
    that m == ConjugateTranspose[q] . r.

    >> QRDecomposition[{{3, 0}, {4, 5}}]
     = {{{3 / 5, 4 / 5}, {-4 / 5, 3 / 5}}, {{5, 4}, {0, 3}}}
    """

    summary_text = "the QR decomposition of a matrix"

    def compute(self, matrix):
        from norvex.builtin.linear_algebra import from_matrix

        q, r = matrix.QRdecomposition()
        return ListExpression(from_matrix(q.H), from_matrix(r))
