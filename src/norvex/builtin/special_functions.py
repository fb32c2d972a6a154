"""Special functions (gamma, zeta, error functions, Bessel functions, orthogonal polynomials,
the hypergeometric function, the product logarithm) and the numeric tidying functions Chop,
Clip and Rescale. Exact arguments go to SymPy, which knows the special values; inexact ones to
mpmath."""

from norvex.core.atoms import Complex, Integer, Integer0, Rational, Real
from norvex.core.attributes import A_NUMERIC_FUNCTION, A_PROTECTED
from norvex.core.builtin import Builtin, MPMathFunction
from norvex.core.builtin.mathematical import converted_elements
from norvex.core.expression import Expression
from norvex.core.libraries import sympy
from norvex.core.list import ListExpression


class Gamma(MPMathFunction):
    """Gamma[z]: the Euler gamma function; Gamma[a, z]: the upper incomplete gamma function.

    >> Gamma[1 / 2]
     = Sqrt[Pi]
    >> Gamma[5]
     = 24
    """

    summary_text = "gamma function"
    sympy_name = "gamma"
    mpmath_name = "gamma"

    def to_sympy(self, expr, **kwargs):
        if len(expr.elements) == 2:
            parts = converted_elements(expr, **kwargs)
            return None if parts is None else sympy.uppergamma(*parts)
        return MPMathFunction.to_sympy(self, expr, **kwargs)


class LogGamma(MPMathFunction):
    """LogGamma[z]: the logarithm of the gamma function, analytic in z."""

    summary_text = "log-gamma function"
    sympy_name = "loggamma"
    mpmath_name = "loggamma"


class Beta(MPMathFunction):
    """Beta[a, b]: the Euler beta function, Gamma[a] Gamma[b] / Gamma[a + b].

    >> Beta[2, 3]
     = 1 / 12
    """

    summary_text = "Euler beta function"
    sympy_name = "beta"
    mpmath_name = "beta"


class Zeta(MPMathFunction):
    """Zeta[s]: the Riemann zeta function.

    >> Zeta[2]
     = Pi ^ 2 / 6
    """

    summary_text = "Riemann zeta function"
    sympy_name = "zeta"
    mpmath_name = "zeta"


class PolyGamma(MPMathFunction):
    """PolyGamma[z]: the digamma function; PolyGamma[n, z]: the n-th derivative of it.

    >> PolyGamma[1]
     = -EulerGamma
    """

    summary_text = "polygamma function"
    sympy_name = "polygamma"
    mpmath_name = "psi"
    rules = {"PolyGamma[z_]": "PolyGamma[0, z]"}


class Erf(MPMathFunction):
    """Erf[z]: the error function.

    >> Erf[0]
     = 0
    """

    summary_text = "error function"
    sympy_name = "erf"
    mpmath_name = "erf"


class Erfc(MPMathFunction):
    """Erfc[z]: the complementary error function, 1 - Erf[z]."""

    summary_text = "complementary error function"
    sympy_name = "erfc"
    mpmath_name = "erfc"


class BesselJ(MPMathFunction):
    """BesselJ[n, z]: the Bessel function of the first kind."""

    summary_text = "Bessel function of the first kind"
    sympy_name = "besselj"
    mpmath_name = "besselj"


class BesselY(MPMathFunction):
    """BesselY[n, z]: the Bessel function of the second kind."""

    summary_text = "Bessel function of the second kind"
    sympy_name = "bessely"
    mpmath_name = "bessely"


class LegendreP(MPMathFunction):
    """LegendreP[n, x]: the Legendre polynomial of degree n.

    >> LegendreP[2, x]
     = -1 / 2 + 3 x ^ 2 / 2
    """

    summary_text = "Legendre polynomial"
    sympy_name = "legendre"
    mpmath_name = "legendre"


class ChebyshevT(MPMathFunction):
    """ChebyshevT[n, x]: the Chebyshev polynomial of the first kind of degree n.

    >> ChebyshevT[3, x]
     = -3 x + 4 x ^ 3
    """

    summary_text = "Chebyshev polynomial of the first kind"
    sympy_name = "chebyshevt"
    mpmath_name = "chebyt"


class HermiteH(MPMathFunction):
    """HermiteH[n, x]: the Hermite polynomial of degree n.

    >> HermiteH[2, x]
     = -2 + 4 x ^ 2
    """

    summary_text = "Hermite polynomial"
    sympy_name = "hermite"
    mpmath_name = "hermite"


class Hypergeometric2F1(MPMathFunction):
    """Hypergeometric2F1[a, b, c, z]: the Gauss hypergeometric function.

    >> Hypergeometric2F1[1, 1, 2, x]
     = -Log[1 - x] / x
    """

    summary_text = "Gauss hypergeometric function"
    sympy_name = "hyp2f1"
    mpmath_name = "hyp2f1"

    def to_sympy(self, expr, **kwargs):
        if len(expr.elements) != 4:
            return None
        parts = converted_elements(expr, **kwargs)
        if parts is None:
            return None
        a, b, c, z = parts
        expanded = sympy.hyperexpand(sympy.hyper([a, b], [c], z))
        if expanded.has(sympy.hyper):
            return None
        return expanded


class ProductLog(MPMathFunction):
    """ProductLog[z]: the principal solution w of z = w E ^ w.

    >> ProductLog[E]
     = 1
    """

    summary_text = "Lambert W function"
    sympy_name = "LambertW"
    mpmath_name = "lambertw"


def _chopped(expr, delta: float):
    if isinstance(expr, Real):
        return Integer0 if abs(expr.value) < delta else expr
    if isinstance(expr, Complex) and not expr.is_exact():
        real, imag = _chopped(expr.real, delta), _chopped(expr.imag, delta)
        if imag.is_zero and isinstance(imag, Integer):
            return real
        return Complex(real, imag)
    if isinstance(expr, Expression):
        return Expression(_chopped(expr.head, delta), *(_chopped(e, delta) for e in expr.elements))
    return expr


class Chop(Builtin):
    """Chop[expr]: inexact numbers in expr closer to zero than 10^-10 replaced by 0;
    Chop[expr, delta] with the tolerance delta.

    >> Chop[1.5 + 1.*^-12 I]
     = 1.5
    """

    summary_text = "replace approximate numbers close to zero by 0"

    def eval(self, expr, evaluation):
        "Chop[expr_]"
        return _chopped(expr, 1e-10)

    def eval_tolerance(self, expr, delta, evaluation):
        "Chop[expr_, delta_?RealValuedNumberQ]"
        return _chopped(expr, abs(float(delta.value)))


def _real(element):
    return isinstance(element, (Integer, Rational, Real))


class Clip(Builtin):
    """Clip[x]: x held within -1 and 1; Clip[x, {min, max}] within min and max;
    Clip[x, {min, max}, {vmin, vmax}] gives vmin below min and vmax above max.

    >> Clip[{-3, 0.5, 2}]
     = {-1, 0.5, 1}
    """

    attributes = A_NUMERIC_FUNCTION | A_PROTECTED
    summary_text = "clip a number to a range"

    def eval_unit(self, x, evaluation):
        "Clip[x_]"
        return self.eval(x, Integer(-1), Integer(1), Integer(-1), Integer(1), evaluation)

    def eval_range(self, x, low, high, evaluation):
        "Clip[x_, {low_, high_}]"
        return self.eval(x, low, high, low, high, evaluation)

    def eval(self, x, low, high, below, above, evaluation):
        "Clip[x_, {low_, high_}, {below_, above_}]"
        if x.has_form("List", None):
            bounds = (ListExpression(low, high), ListExpression(below, above))
            return ListExpression(*(Expression("System`Clip", e, *bounds) for e in x.elements))
        if not (_real(x) and _real(low) and _real(high)):
            return None
        if x.value < low.value:
            return below
        if x.value > high.value:
            return above
        return x


class Rescale(Builtin):
    """Rescale[x, {min, max}]: x mapped linearly from min..max to 0..1;
    Rescale[x, {min, max}, {ymin, ymax}] to ymin..ymax; Rescale[list] by the list's own
    least and greatest elements.

    >> Rescale[3, {1, 5}]
     = 1 / 2
    """

    summary_text = "rescale to a range"
    rules = {
        "Rescale[x_, {min_, max_}]": "(x - min) / (max - min)",
        "Rescale[x_, {min_, max_}, {ymin_, ymax_}]": "ymin + (ymax - ymin) (x - min) / (max - min)",
    }

    def eval(self, values, evaluation):
        "Rescale[values_List]"
        numbers = values.elements
        if not numbers or not all(_real(e) for e in numbers):
            return None
        low = min(numbers, key=lambda e: e.value)
        high = max(numbers, key=lambda e: e.value)
        if low.value == high.value:
            return None
        spread = Expression("System`Plus", high, Expression("System`Times", Integer(-1), low))
        return ListExpression(
            *(
                Expression(
                    "System`Times",
                    Expression("System`Plus", e, Expression("System`Times", Integer(-1), low)),
                    Expression("System`Power", spread, Integer(-1)),
                )
                for e in numbers
            )
        )
