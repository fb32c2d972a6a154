"""Linear algebra on matrices written as lists of rows: determinants, inverses, ranks, null
spaces, linear systems, eigenvalues, and vectors' cross products and norms. SymPy's matrices
do the work, exactly for exact entries."""

from norvex.core.atoms import Integer, Integer0, Integer1
from norvex.core.builtin import Builtin
from norvex.core.builtin.mathematical import sympy_form, sympy_forms
from norvex.core.convert.sympy import from_sympy
from norvex.core.expression import Expression
from norvex.core.libraries import sympy
from norvex.core.list import ListExpression

_REFUSALS = (TypeError, ValueError, NotImplementedError, ArithmeticError, RecursionError)


def to_matrix(element, evaluation):
    """The SymPy matrix of a rectangular list of rows, or None."""
    if not element.has_form("List", None) or not element.elements:
        return None
    rows = []
    for row in element.elements:
        if not row.has_form("List", None):
            return None
        entries = sympy_forms(row.elements, evaluation)
        if entries is None:
            return None
        rows.append(entries)
    if len({len(row) for row in rows}) != 1 or not rows[0]:
        return None
    return sympy.Matrix(rows)


def to_vector(element, evaluation):
    if not element.has_form("List", None) or not element.elements:
        return None
    if any(entry.has_form("List", None) for entry in element.elements):
        return None
    return sympy_forms(element.elements, evaluation)


def from_matrix(matrix) -> ListExpression:
    return ListExpression(*(from_vector(matrix.row(k)) for k in range(matrix.rows)))


def from_vector(entries) -> ListExpression:
    return ListExpression(*(from_sympy(sympy.simplify(e) if e.is_Add else e) for e in entries))


_SQUARE = {"matsq": "Argument `1` at position `2` is not a non-empty square matrix."}


def _square(builtin, m, evaluation):
    matrix = to_matrix(m, evaluation)
    if matrix is None or not matrix.is_square:
        evaluation.message(builtin.get_name(), "matsq", m, Integer1)
        return None
    return matrix


class Det(Builtin):
    """Det[m]: the determinant of the square matrix m.

    >> Det[{{1, 2}, {3, 4}}]
     = -2
    """

    summary_text = "determinant of a matrix"
    messages = _SQUARE

    def eval(self, m, evaluation):
        "Det[m_]"
        matrix = _square(self, m, evaluation)
        if matrix is None:
            return None
        determinant = matrix.det(method="bareiss")
        if determinant.free_symbols:
            determinant = sympy.factor_terms(sympy.expand(determinant))
        return from_sympy(determinant)


class Inverse(Builtin):
    """Inverse[m]: the inverse of the square matrix m.

    >> Inverse[{{1, 2}, {3, 4}}]
     = {{-2, 1}, {3 / 2, -1 / 2}}
    """

    summary_text = "inverse of a matrix"
    messages = {**_SQUARE, "sing": "Matrix `1` is singular."}

    def eval(self, m, evaluation):
        "Inverse[m_]"
        matrix = _square(self, m, evaluation)
        if matrix is None:
            return None
        if matrix.det() == 0:
            evaluation.message("Inverse", "sing", m)
            return None
        try:
            return from_matrix(matrix.inv())
        except _REFUSALS:
            return None


class IdentityMatrix(Builtin):
    """IdentityMatrix[n]: the n by n identity matrix.

    >> IdentityMatrix[2]
     = {{1, 0}, {0, 1}}
    """

    summary_text = "identity matrix"

    def eval(self, n, evaluation):
        "IdentityMatrix[n_Integer]"
        size = n.value
        if size < 1:
            return None
        return ListExpression(
            *(
                ListExpression(*(Integer1 if i == j else Integer0 for j in range(size)))
                for i in range(size)
            )
        )


class DiagonalMatrix(Builtin):
    """DiagonalMatrix[list]: the square matrix with list on its diagonal.

    >> DiagonalMatrix[{a, b}]
     = {{a, 0}, {0, b}}
    """

    summary_text = "diagonal matrix"

    def eval(self, values, evaluation):
        "DiagonalMatrix[values_List]"
        entries = values.elements
        return ListExpression(
            *(
                ListExpression(*(entry if i == j else Integer0 for j in range(len(entries))))
                for i, entry in enumerate(entries)
            )
        )


class Tr(Builtin):
    """Tr[m]: the trace of a matrix, the sum of its diagonal; of a vector, the sum of its
    elements.

    >> Tr[{{1, 2}, {3, 4}}]
     = 5
    """

    summary_text = "trace of a matrix"

    def eval(self, m, evaluation):
        "Tr[m_List]"
        if all(row.has_form("List", None) for row in m.elements):
            diagonal = [
                row.elements[k] for k, row in enumerate(m.elements) if k < len(row.elements)
            ]
        else:
            diagonal = list(m.elements)
        return Expression("System`Plus", *diagonal)


class MatrixPower(Builtin):
    """MatrixPower[m, n]: the n-th matrix power of the square matrix m.

    >> MatrixPower[{{1, 1}, {0, 1}}, 3]
     = {{1, 3}, {0, 1}}
    """

    summary_text = "power of a matrix"
    messages = {**_SQUARE, "sing": "Matrix `1` is singular."}

    def eval(self, m, n, evaluation):
        "MatrixPower[m_, n_Integer]"
        matrix = _square(self, m, evaluation)
        if matrix is None:
            return None
        if n.value < 0 and matrix.det() == 0:
            evaluation.message("MatrixPower", "sing", m)
            return None
        return from_matrix(matrix**n.value)


class MatrixRank(Builtin):
    """MatrixRank[m]: the number of linearly independent rows of m.

    >> MatrixRank[{{1, 2}, {2, 4}}]
     = 1
    """

    summary_text = "rank of a matrix"

    def eval(self, m, evaluation):
        "MatrixRank[m_List]"
        matrix = to_matrix(m, evaluation)
        return None if matrix is None else Integer(matrix.rank())


class NullSpace(Builtin):
    """NullSpace[m]: a basis of the vectors v with m . v == 0.

    >> NullSpace[{{1, 2}, {2, 4}}]
     = {{-2, 1}}
    """

    summary_text = "null space of a matrix"

    def eval(self, m, evaluation):
        "NullSpace[m_List]"
        matrix = to_matrix(m, evaluation)
        if matrix is None:
            return None
        basis = [v / _last_nonzero(v) for v in matrix.nullspace()]
        return ListExpression(*(from_vector(v) for v in reversed(basis)))


def _last_nonzero(vector):
    for entry in reversed(list(vector)):
        if entry != 0:
            return entry
    return 1


class RowReduce(Builtin):
    """RowReduce[m]: the reduced row echelon form of m.

    >> RowReduce[{{1, 2, 3}, {4, 5, 6}}]
     = {{1, 0, -1}, {0, 1, 2}}
    """

    summary_text = "reduced row echelon form"

    def eval(self, m, evaluation):
        "RowReduce[m_List]"
        matrix = to_matrix(m, evaluation)
        return None if matrix is None else from_matrix(matrix.rref()[0])


class LinearSolve(Builtin):
    """LinearSolve[m, b]: a vector x with m . x == b.

    >> LinearSolve[{{1, 1}, {1, -1}}, {3, 1}]
     = {2, 1}
    """

    summary_text = "solve a linear system"
    messages = {"nosol": "Linear equation encountered that has no solution."}

    def eval(self, m, b, evaluation):
        "LinearSolve[m_List, b_List]"
        matrix = to_matrix(m, evaluation)
        vector = to_vector(b, evaluation)
        if matrix is None or vector is None or len(vector) != matrix.rows:
            return None
        try:
            solution, parameters = matrix.gauss_jordan_solve(sympy.Matrix(vector))
        except ValueError:
            evaluation.message("LinearSolve", "nosol")
            return None
        solution = solution.xreplace({p: 0 for p in parameters})
        return from_vector(list(solution))


def _eigen(matrix):
    """(value, vectors) pairs, each value repeated by its multiplicity, the largest in
    absolute value first."""
    found = []
    for value, multiplicity, vectors in matrix.eigenvects():
        vectors = [v / _last_nonzero(v) for v in vectors]
        vectors += [sympy.zeros(matrix.rows, 1)] * (multiplicity - len(vectors))
        found.extend((value, vector) for vector in vectors)

    def size(pair):
        try:
            return -float(abs(pair[0].evalf()))
        except TypeError:
            return 0.0

    return sorted(found, key=size)


class Eigenvalues(Builtin):
    """Eigenvalues[m]: the eigenvalues of m, repeated by multiplicity, the largest in absolute
    value first.

    >> Eigenvalues[{{2, 0}, {0, 3}}]
     = {3, 2}
    """

    summary_text = "eigenvalues of a matrix"
    messages = _SQUARE

    def eval(self, m, evaluation):
        "Eigenvalues[m_]"
        matrix = _square(self, m, evaluation)
        if matrix is None:
            return None
        try:
            return ListExpression(*(from_sympy(value) for value, _ in _eigen(matrix)))
        except _REFUSALS:
            return None


class Eigenvectors(Builtin):
    """Eigenvectors[m]: the eigenvectors of m, in the order of Eigenvalues[m].

    >> Eigenvectors[{{2, 0}, {0, 3}}]
     = {{0, 1}, {1, 0}}
    """

    summary_text = "eigenvectors of a matrix"
    messages = _SQUARE

    def eval(self, m, evaluation):
        "Eigenvectors[m_]"
        matrix = _square(self, m, evaluation)
        if matrix is None:
            return None
        try:
            return ListExpression(*(from_vector(list(vector)) for _, vector in _eigen(matrix)))
        except _REFUSALS:
            return None


class Eigensystem(Builtin):
    """Eigensystem[m]: {eigenvalues, eigenvectors} of m.

    >> Eigensystem[{{2, 0}, {0, 3}}]
     = {{3, 2}, {{0, 1}, {1, 0}}}
    """

    summary_text = "eigenvalues and eigenvectors of a matrix"
    messages = _SQUARE

    def eval(self, m, evaluation):
        "Eigensystem[m_]"
        matrix = _square(self, m, evaluation)
        if matrix is None:
            return None
        try:
            pairs = _eigen(matrix)
        except _REFUSALS:
            return None
        values = ListExpression(*(from_sympy(value) for value, _ in pairs))
        vectors = ListExpression(*(from_vector(list(vector)) for _, vector in pairs))
        return ListExpression(values, vectors)


class CharacteristicPolynomial(Builtin):
    """CharacteristicPolynomial[m, x]: the characteristic polynomial Det[m - x I] of m.

    >> CharacteristicPolynomial[{{1, 2}, {3, 4}}, x]
     = -2 - 5 x + x ^ 2
    """

    summary_text = "characteristic polynomial of a matrix"
    messages = _SQUARE

    def eval(self, m, x, evaluation):
        "CharacteristicPolynomial[m_, x_]"
        matrix = _square(self, m, evaluation)
        variable = sympy_form(x, evaluation)
        if matrix is None or variable is None:
            return None
        shifted = matrix - variable * sympy.eye(matrix.rows)
        return from_sympy(sympy.expand(shifted.det(method="berkowitz")))


class Cross(Builtin):
    """Cross[a, b]: the cross product of two vectors of three elements.

    >> Cross[{1, 0, 0}, {0, 1, 0}]
     = {0, 0, 1}
    """

    summary_text = "cross product"

    def eval(self, a, b, evaluation):
        "Cross[a_List, b_List]"
        u, v = to_vector(a, evaluation), to_vector(b, evaluation)
        if u is None or v is None or len(u) != 3 or len(v) != 3:
            return None
        return from_vector(list(sympy.Matrix(u).cross(sympy.Matrix(v))))


class Norm(Builtin):
    """Norm[v]: the Euclidean norm of a vector (for a number, its absolute value);
    Norm[v, p] the p-norm; Norm[m] of a matrix, its largest singular value.

    >> Norm[{3, 4}]
     = 5
    """

    summary_text = "norm of a vector or matrix"

    def eval(self, v, evaluation):
        "Norm[v_]"
        return self.eval_p(v, Integer(2), evaluation)

    def eval_p(self, v, p, evaluation):
        "Norm[v_, p_]"
        if not v.has_form("List", None):
            return Expression("System`Abs", v) if v.is_numeric() else None
        order = sympy_form(p, evaluation)
        vector = to_vector(v, evaluation)
        if order is None:
            return None
        try:
            if vector is not None:
                return from_sympy(sympy.Matrix(vector).norm(order))
            matrix = to_matrix(v, evaluation)
            return None if matrix is None else from_sympy(matrix.norm(order))
        except _REFUSALS:
            return None


class Normalize(Builtin):
    """Normalize[v]: the vector v divided by its norm.

    >> Normalize[{3, 4}]
     = {3 / 5, 4 / 5}
    """

    summary_text = "unit vector in the direction of a vector"

    def eval(self, v, evaluation):
        "Normalize[v_List]"
        vector = to_vector(v, evaluation)
        if vector is None:
            return None
        norm = sympy.Matrix(vector).norm()
        if norm == 0:
            return v
        return from_vector([entry / norm for entry in vector])
