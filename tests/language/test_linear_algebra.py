"""Matrices as lists of rows: determinants, inverses, systems, eigenvalues, vector norms."""

from tests.language.table import language_test

NOT_SQUARE = "Argument {1, 2} at position 1 is not a non-empty square matrix."

test_matrices = language_test(
    [
        ("Det[{{1, 2}, {3, 4}}]", "-2"),
        ("Det[{{a, b}, {c, d}}]", "-b c + a d"),
        ("Det[{1, 2}]", "Det[{1, 2}]", ["Det::matsq: " + NOT_SQUARE]),
        ("Inverse[{{1, 2}, {3, 4}}]", "{{-2, 1}, {3 / 2, -1 / 2}}"),
        ("Inverse[{{1., 2}, {3, 4}}]", "{{-2., 1.}, {1.5, -0.5}}"),
        (
            "Inverse[{{1, 2}, {2, 4}}]",
            "Inverse[{{1, 2}, {2, 4}}]",
            ["Inverse::sing: Matrix {{1, 2}, {2, 4}} is singular."],
        ),
        ("IdentityMatrix[2]", "{{1, 0}, {0, 1}}"),
        ("DiagonalMatrix[{a, b}]", "{{a, 0}, {0, b}}"),
        ("Tr[{{1, 2}, {3, 4}}]", "5"),
        ("MatrixPower[{{1, 1}, {0, 1}}, 3]", "{{1, 3}, {0, 1}}"),
        ("MatrixPower[{{1, 1}, {0, 1}}, -1]", "{{1, -1}, {0, 1}}"),
        ("MatrixRank[{{1, 2}, {2, 4}}]", "1"),
        ("NullSpace[{{1, 2}, {2, 4}}]", "{{-2, 1}}"),
        ("NullSpace[{{1, 0}, {0, 1}}]", "{}"),
        ("RowReduce[{{1, 2, 3}, {4, 5, 6}}]", "{{1, 0, -1}, {0, 1, 2}}"),
        ("LinearSolve[{{1, 1}, {1, -1}}, {3, 1}]", "{2, 1}"),
        (
            "LinearSolve[{{1, 1}, {1, 1}}, {3, 1}]",
            "LinearSolve[{{1, 1}, {1, 1}}, {3, 1}]",
            ["LinearSolve::nosol: Linear equation encountered that has no solution."],
        ),
        ("CharacteristicPolynomial[{{1, 2}, {3, 4}}, x]", "-2 - 5 x + x ^ 2"),
    ]
)

test_eigen = language_test(
    [
        ("Eigenvalues[{{2, 0}, {0, 3}}]", "{3, 2}"),
        ("Eigenvalues[{{1, 2}, {2, 1}}]", "{3, -1}"),
        ("Eigenvectors[{{1, 2}, {2, 1}}]", "{{1, 1}, {-1, 1}}"),
        ("Eigensystem[{{2, 0}, {0, 3}}]", "{{3, 2}, {{0, 1}, {1, 0}}}"),
        # a defective matrix has fewer eigenvectors than eigenvalues
        ("Eigenvectors[{{1, 1}, {0, 1}}]", "{{1, 0}, {0, 0}}"),
        (
            "Eigenvalues[{{1, 2}}]",
            "Eigenvalues[{{1, 2}}]",
            [
                "Eigenvalues::matsq: Argument {{1, 2}} at position 1"
                " is not a non-empty square matrix."
            ],
        ),
    ]
)

test_vectors = language_test(
    [
        ("Cross[{1, 0, 0}, {0, 1, 0}]", "{0, 0, 1}"),
        ("Norm[{3, 4}]", "5"),
        ("Norm[{1, -2}, 1]", "3"),
        ("Norm[-3]", "3"),
        ("Normalize[{3, 4}]", "{3 / 5, 4 / 5}"),
    ]
)

test_parts_and_products = language_test([
    ("Diagonal[{{1, 2, 3}, {4, 5, 6}}]", "{1, 5}"),
    ("Diagonal[{{1, 2, 3}, {4, 5, 6}}, 1]", "{2, 6}"),
    ("Diagonal[{{1, 2, 3}, {4, 5, 6}}, -1]", "{4}"),
    ("Diagonal[x]", "Diagonal[x]"),
    ("UpperTriangularize[{{1, 2}, {3, 4}}]", "{{1, 2}, {0, 4}}"),
    ("UpperTriangularize[{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 1]",
     "{{0, 2, 3}, {0, 0, 6}, {0, 0, 0}}"),
    ("LowerTriangularize[{{1, 2}, {3, 4}}]", "{{1, 0}, {3, 4}}"),
    ("LowerTriangularize[{{1, 2}, {3, 4}}, -1]", "{{0, 0}, {3, 0}}"),
    ("KroneckerProduct[{{1, 2}, {3, 4}}, {{a, b}}]", "{{a, b, 2 a, 2 b}, {3 a, 3 b, 4 a, 4 b}}"),
    ("KroneckerProduct[{{1, 0}, {0, 1}}, {{a, b}, {c, d}}]",
     "{{a, b, 0, 0}, {c, d, 0, 0}, {0, 0, a, b}, {0, 0, c, d}}"),
    ("KroneckerProduct[{1, 2}, {x, y}]", "{{x, y}, {2 x, 2 y}}"),
    ("MatrixExp[{{0, 1}, {0, 0}}]", "{{1, 1}, {0, 1}}"),
    ("MatrixExp[{{1, 0}, {0, 2}}]", "{{E, 0}, {0, E ^ 2}}"),
    ("MatrixExp[{1, 2}]", "MatrixExp[{1, 2}]",
     ["MatrixExp::matsq: Argument {1, 2} at position 1 is not a non-empty square matrix."]),
    ("ConjugateTranspose[{{1, I}, {2, 3}}]", "{{1, 2}, {-I, 3}}"),
    ("VectorAngle[{1, 0}, {0, 1}]", "Pi / 2"),
    ("VectorAngle[{1, 1}, {1, 0}]", "Pi / 4"),
    ("Projection[{1, 2}, {1, 0}]", "{1, 0}"),
    ("Projection[{1, 1}, {1, 2}]", "{3 / 5, 6 / 5}"),
    ("EuclideanDistance[{0, 0}, {3, 4}]", "5"),
    ("EuclideanDistance[1, 4]", "3"),
    ("ManhattanDistance[{0, 0}, {3, -4}]", "7"),
])  # fmt: skip

test_decompositions = language_test([
    ("PseudoInverse[{{1, 2}, {2, 4}}]", "{{1 / 25, 2 / 25}, {2 / 25, 4 / 25}}"),
    ("PseudoInverse[{{1, 0}, {0, 2}}]", "{{1, 0}, {0, 1 / 2}}"),
    ("SingularValueList[{{1, 0}, {0, 2}}]", "{2, 1}"),
    ("SingularValueList[{{3, 0}, {4, 0}}]", "{5}"),
    ("Orthogonalize[{{1, 0}, {1, 1}}]", "{{1, 0}, {0, 1}}"),
    ("Orthogonalize[{{3, 4}, {1, 0}}]", "{{3 / 5, 4 / 5}, {4 / 5, -3 / 5}}"),
])  # fmt: skip

test_qr = language_test([
    ("QRDecomposition[{{3, 0}, {4, 5}}]", "{{{3 / 5, 4 / 5}, {-4 / 5, 3 / 5}}, {{5, 4}, {0, 3}}}"),
    ("With[{qr = QRDecomposition[{{1, 2}, {3, 4}}]}, "
     "Simplify[ConjugateTranspose[qr[[1]]] . qr[[2]]]]", "{{1, 2}, {3, 4}}"),
])  # fmt: skip
