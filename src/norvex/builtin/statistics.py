"""Measures of lists of data: Variance, StandardDeviation, Covariance, Correlation,
GeometricMean, HarmonicMean, RootMeanSquare and Quantile. A matrix is a list of data points:
its measures are those of its columns."""

from norvex.core.atoms import Integer
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression

_SHLEN = "The argument `1` should have at least `2` elements."


def _deviations(data: str) -> str:
    """The text of the deviations of the points of `data` from their mean."""
    return f"With[{{m = Mean[{data}]}}, Map[# - m &, {data}]]"


class _Spread(Builtin):
    """A measure that needs at least two data points: reports shlen for fewer."""

    expected_args = 1
    messages = {"shlen": _SHLEN}

    def eval_short(self, data, evaluation):
        "%(name)s[data_List /; Length[data] < 2]"
        evaluation.message(self.get_name(), "shlen", data, Integer(2))
        return None


class Variance(_Spread):
    """`Variance[list]`: the unbiased variance of the numbers of list, the sum of the squares
    of their deviations from the mean over one less than their count.

    >> Variance[{1, 2, 3, 4}]
     = 5 / 3
    >> Variance[{{1, 2}, {3, 6}}]
     = {2, 8}
    """

    rules = {
        "Variance[data_List /; Length[data] > 1]": (
            f"With[{{d = {_deviations('data')}}}, Total[d Conjugate[d]] / (Length[data] - 1)]"
        )
    }
    summary_text = "the unbiased variance of a list"


class StandardDeviation(_Spread):
    """`StandardDeviation[list]`: the square root of the variance of list.

    >> N[StandardDeviation[{1, 2, 3, 4}]]
     = 1.29099
    """

    rules = {"StandardDeviation[data_List /; Length[data] > 1]": "Sqrt[Variance[data]]"}
    summary_text = "the standard deviation of a list"


class Covariance(Builtin):
    """`Covariance[v1, v2]`: the covariance of two lists of numbers of the same length.

    >> Covariance[{1, 2, 3}, {2, 4, 7}]
     = 5 / 2
    """

    expected_args = 2
    messages = {"shlen": _SHLEN, "vlen": "The arguments `1` and `2` are not of the same length."}
    rules = {
        "Covariance[a_List, b_List] /; Length[a] == Length[b] && Length[a] > 1": (
            f"Total[{_deviations('a')} Conjugate[{_deviations('b')}]] / (Length[a] - 1)"
        )
    }
    summary_text = "the covariance of two lists"

    def eval_unequal(self, a, b, evaluation):
        "Covariance[a_List, b_List]"
        if len(a.elements) != len(b.elements):
            evaluation.message("Covariance", "vlen", a, b)
        elif len(a.elements) < 2:
            evaluation.message("Covariance", "shlen", a, Integer(2))
        return None


class Correlation(Builtin):
    """`Correlation[v1, v2]`: the correlation coefficient of two lists of numbers.

    >> Correlation[{1, 2, 3}, {2, 4, 6}]
     = 1
    """

    expected_args = 2
    rules = {
        "Correlation[a_List, b_List] /; Length[a] == Length[b] && Length[a] > 1": (
            "Covariance[a, b] / (StandardDeviation[a] StandardDeviation[b])"
        )
    }
    summary_text = "the correlation coefficient of two lists"


class GeometricMean(Builtin):
    """`GeometricMean[list]`: the n-th root of the product of the n numbers of list.

    >> GeometricMean[{2, 8}]
     = 4
    """

    expected_args = 1
    rules = {
        "GeometricMean[data_List /; Length[data] > 0]": "Apply[Times, data]^(1 / Length[data])"
    }
    summary_text = "the geometric mean of a list"


class HarmonicMean(Builtin):
    """`HarmonicMean[list]`: the count of the numbers of list over the sum of their
    reciprocals.

    >> HarmonicMean[{1, 2, 4}]
     = 12 / 7
    """

    expected_args = 1
    rules = {"HarmonicMean[data_List /; Length[data] > 0]": "Length[data] / Total[1 / data]"}
    summary_text = "the harmonic mean of a list"


class RootMeanSquare(Builtin):
    """`RootMeanSquare[list]`: the square root of the mean of the squares of the numbers.

    >> RootMeanSquare[{1, 7}]
     = 5
    """

    expected_args = 1
    rules = {
        "RootMeanSquare[data_List /; Length[data] > 0]": (
            "Sqrt[Total[data Conjugate[data]] / Length[data]]"
        )
    }
    summary_text = "the root mean square of a list"


class Quantile(Builtin):
    """`Quantile[list, q]`: the element of the sorted list at position Ceiling[q n] (at least
    the first) for n elements; `Quantile[list, {q1, q2, ...}]` each of them.

    >> Quantile[{5, 1, 4, 2, 3}, 1/2]
     = 3
    >> Quantile[Range[10], {1/4, 3/4}]
     = {3, 8}
    """

    expected_args = 2
    messages = {"nquan": "The quantile `1` has to be between 0 and 1."}
    summary_text = "the element below which a given fraction of the data lies"

    def eval(self, data, q, evaluation):
        "Quantile[data_List, q_]"
        if not data.elements:
            return None
        wanted = q.elements if q.has_form("System`List", None) else (q,)
        ordered = Expression("System`Sort", data).evaluate(evaluation)
        count = len(ordered.elements)
        picked = []
        for fraction in wanted:
            scaled = Expression(
                "System`Ceiling", Expression("System`Times", fraction, Integer(count))
            ).evaluate(evaluation)
            inside = Expression("System`LessEqual", Integer(0), fraction, Integer(1)).evaluate(
                evaluation
            )
            if type(scaled) is not Integer or inside.get_name() != "System`True":
                evaluation.message("Quantile", "nquan", fraction)
                return None
            picked.append(ordered.elements[max(scaled.value, 1) - 1])
        if q.has_form("System`List", None):
            return Expression("System`List", *picked)
        return picked[0]
