"""norvex.builtin.arithmetic at module level: what the language does not show."""

import math
import subprocess
import sys
import textwrap

import pytest
import sympy

from norvex.builtin import arithmetic
from norvex.core import atoms
from norvex.core.atoms import (
    NORVEX3_COMPLEX_I,
    NORVEX3_COMPLEX_I_NEG,
    Complex,
    Integer,
    Integer0,
    Integer1,
    IntegerM1,
    Rational,
    Real,
    String,
)
from norvex.core.convert.sympy import sympy_symbol_prefix
from norvex.core.evaluation import Evaluation
from norvex.core.expression import Expression
from norvex.core.expression_predefined import (
    NORVEX3_COMPLEX_INFINITY,
    NORVEX3_I_INFINITY,
    NORVEX3_I_NEG_INFINITY,
    NORVEX3_INFINITY,
    NORVEX3_NEG_INFINITY,
)
from norvex.core.list import ListExpression
from norvex.core.symbols import Atom, Symbol, SymbolFalse, SymbolList, SymbolTrue

x, a, b, c, k, n = (Symbol("Global`" + name) for name in ("x", "a", "b", "c", "k", "n"))
SymbolAlternatives = Symbol("System`Alternatives")
SymbolIntegers = Symbol("System`Integers")
SymbolElement = Symbol("System`Element")
SymbolInfix = Symbol("System`Infix")


def builtin(cls):
    return cls(expression=False)


def run_python(code: str) -> subprocess.CompletedProcess:
    return subprocess.run(
        [sys.executable, "-c", textwrap.dedent(code)], capture_output=True, text=True, timeout=120
    )


# -- module contents -------------------------------------------------------------------------

IMPORTS = [
    ("typing", ["Optional"]),
    ("norvex.builtin.numeric", ["Abs"]),
    ("norvex.builtin.scoping", ["dynamic_scoping"]),
    (
        "norvex.core.atoms",
        ["NORVEX3_COMPLEX_I", "NORVEX3_COMPLEX_I_NEG", "Complex", "Integer", "Integer0"]
        + ["Integer1", "IntegerM1", "Rational", "Real", "String"],
    ),
    (
        "norvex.core.attributes",
        ["A_HOLD_REST", "A_LISTABLE", "A_NO_ATTRIBUTES", "A_NUMERIC_FUNCTION", "A_PROTECTED"],
    ),
    (
        "norvex.core.builtin",
        ["Builtin", "IterationFunction", "MPMathFunction", "Predefined", "PrefixOperator"]
        + ["SympyFunction", "SympyObject", "Test"],
    ),
    ("norvex.core.convert.sympy", ["from_sympy", "sympy_symbol_prefix"]),
    ("norvex.core.libraries", ["LibraryName"]),
    ("norvex.core.element", ["BaseElement"]),
    ("norvex.core.evaluation", ["Evaluation"]),
    ("norvex.core.expression", ["Expression"]),
    (
        "norvex.core.expression_predefined",
        ["NORVEX3_COMPLEX_INFINITY", "NORVEX3_I_INFINITY", "NORVEX3_I_NEG_INFINITY"]
        + ["NORVEX3_INFINITY", "NORVEX3_NEG_INFINITY", "PredefinedExpression"],
    ),
    ("norvex.core.list", ["ListExpression"]),
    (
        "norvex.core.symbols",
        ["Atom", "Symbol", "SymbolFalse", "SymbolList", "SymbolPlus", "SymbolTimes", "SymbolTrue"],
    ),
    (
        "norvex.core.systemsymbols",
        ["SymbolAnd", "SymbolDirectedInfinity", "SymbolInfix", "SymbolPossibleZeroQ"]
        + ["SymbolTable", "SymbolUndefined"],
    ),
    ("norvex.eval.inference", ["get_assumptions_list"]),
    ("norvex.eval.nevaluator", ["eval_N"]),
    ("norvex.eval.numeric", ["eval_Sign"]),
]


def test_imports_run_in_order_before_anything_else():
    # Every import the module's initialisation makes itself: not the ones nested inside them,
    # nor those that Python code of the host makes while a name is looked up.
    result = run_python(
        """
        import builtins, importlib
        import norvex.builtin
        real_import = builtins.__import__
        depth, seen = 0, []
        def recording(name, globals=None, locals=None, fromlist=(), level=0):
            global depth
            caller = (globals or {}).get("__name__", "")
            if depth == 0 and not caller.startswith(("norvex", "sympy")):
                seen.append(name)
            depth += 1
            try:
                return real_import(name, globals, locals, fromlist, level)
            finally:
                depth -= 1
        builtins.__import__ = recording
        importlib.import_module("norvex.builtin.arithmetic")
        builtins.__import__ = real_import
        print("\\n".join(seen))
        """
    )
    assert result.returncode == 0, result.stderr
    seen = result.stdout.split()
    expected = [module for module, _ in IMPORTS]
    assert seen[: len(expected)] == expected


def test_imported_names_are_the_host_objects():
    import importlib

    for module_name, names in IMPORTS:
        module = importlib.import_module(module_name)
        if names is None:
            assert getattr(arithmetic, module_name) is module
            continue
        for name in names:
            assert getattr(arithmetic, name) is getattr(module, name), name


def test_a_failing_import_fails_the_module():
    result = run_python(
        """
        import sys, types
        import norvex.eval.inference, norvex.eval.nevaluator
        sys.modules["norvex.eval.numeric"] = types.ModuleType("norvex.eval.numeric")
        try:
            import norvex.builtin.arithmetic
        except ImportError as error:
            print("failed:", error)
        print("norvex.builtin.arithmetic" in sys.modules)
        """
    )
    assert result.returncode == 0, result.stderr
    assert "failed: cannot import name 'eval_Sign' from 'norvex.eval.numeric'" in result.stdout
    assert result.stdout.split()[-1] == "False"


def test_second_initialisation_is_refused():
    result = run_python(
        """
        import sys
        import norvex.builtin.arithmetic
        del sys.modules["norvex.builtin.arithmetic"]
        try:
            import norvex.builtin.arithmetic
        except ImportError as error:
            print(error)
        """
    )
    assert result.returncode == 0, result.stderr
    assert (
        result.stdout.strip()
        == "Module 'arithmetic' has already been imported. Re-initialisation is not supported."
    )


def test_map_direction_infinity_shares_the_host_constants():
    mapping = arithmetic.map_direction_infinity
    assert list(mapping) == [Integer1, IntegerM1, NORVEX3_COMPLEX_I, NORVEX3_COMPLEX_I_NEG]
    keys = list(mapping)
    assert keys[0] is atoms.Integer1 and keys[1] is atoms.IntegerM1
    assert keys[2] is NORVEX3_COMPLEX_I and keys[3] is NORVEX3_COMPLEX_I_NEG
    expected = [NORVEX3_INFINITY, NORVEX3_NEG_INFINITY, NORVEX3_I_INFINITY, NORVEX3_I_NEG_INFINITY]
    assert len(mapping) == 4
    assert all(mapping[key] is value for key, value in zip(keys, expected, strict=True))
    # A direction equal to a key, though another object, finds the shared constant.
    assert mapping[Integer(-1)] is NORVEX3_NEG_INFINITY


# -- classes ---------------------------------------------------------------------------------


def test_methods_take_keywords_and_reject_bad_calls():
    boole = builtin(arithmetic.Boole)
    assert boole.eval(expr=SymbolTrue, evaluation=None) is Integer1
    with pytest.raises(TypeError, match="eval"):
        boole.eval(SymbolTrue)
    with pytest.raises(TypeError, match="unexpected keyword argument 'form'"):
        boole.eval(SymbolTrue, None, form=1)
    with pytest.raises(TypeError, match="create_infix"):
        arithmetic.create_infix([a], "+", 310)


# -- methods called directly -----------------------------------------------------------------


class NotSameAsTrue(Atom):
    """An atom equal to everything: the identity tests must not take it for True or False."""

    __slots__ = ()

    def __eq__(self, other):
        return True

    __hash__ = object.__hash__


def test_boole_tests_identity():
    boole = builtin(arithmetic.Boole)
    assert boole.eval(SymbolTrue, None) is Integer1
    assert boole.eval(SymbolFalse, None) is Integer0
    assert boole.eval(NotSameAsTrue(), None) is None
    assert boole.eval(Expression(Symbol("System`Equal"), a, Integer(7)), None) is None


def test_rational_with_unit_denominator_is_the_numerator_itself():
    rational = builtin(arithmetic.Rational_)
    three = Integer(3)
    assert rational.eval(three, Integer(1), None) is three
    half = rational.eval(Integer(2), Integer(-4), None)
    assert type(half) is Rational and half == Rational(-1, 2)


def test_real_valued_number_q():
    test = builtin(arithmetic.RealValuedNumberQ).test
    assert [
        test(Integer(10)),
        test(Real(4.0)),
        test(Rational(1, 3)),
        test(Complex(Real(1.0), Real(0.0))),
        test(Complex(Integer0, Integer1)),
        test(Expression(Symbol("System`Underflow"))),
        test(Expression(Symbol("System`Overflow"))),
        test(Expression(Symbol("System`Overflow"), Integer1)),
        test(Symbol("System`Pi")),
    ] == [True, True, True, False, False, True, True, False, False]


def test_i_operations():
    i = builtin(arithmetic.I_)
    first, second = i.evaluate(None), i.evaluate(None)
    assert type(first) is Complex and first == NORVEX3_COMPLEX_I and first is not second
    assert i.is_constant() is True
    assert arithmetic.I_.is_constant.__doc__ == (
        "The value and evaluation of this object can never change."
    )
    assert i.is_literal is True
    assert type(i.value) is complex and i.value == 1j
    assert i.to_sympy(Symbol("System`I"), evaluation=None) is sympy.I
    assert arithmetic.I_.sympy_obj is sympy.I and i.sympy_obj is sympy.I
    with pytest.raises(AttributeError):
        i.value = 2


def test_im_of_inexact_number_is_exact_zero():
    imaginary = builtin(arithmetic.Im)
    assert imaginary.eval_number(Real(2.5), None) is Integer0
    assert imaginary.eval_complex(Integer(5), None) is None
    number = Complex(Integer(3), Integer(4))
    assert imaginary.eval_complex(number, None) is number.imag
    assert builtin(arithmetic.Re).eval_complex(number, None) is number.real
    assert builtin(arithmetic.Re).eval_number(Real(2.5), None).value == 2.5


def test_complex_recombines_complex_parts():
    complex_ = builtin(arithmetic.Complex_)
    result = complex_.eval(NORVEX3_COMPLEX_I, Integer(2), None)
    assert type(result) is Complex and (result.real, result.imag) == (Integer0, Integer(3))
    plain = complex_.eval(Integer(1), Rational(2, 3), None)
    assert (plain.real, plain.imag) == (Integer1, Rational(2, 3))


# -- create_infix ----------------------------------------------------------------------------


def test_create_infix_single_operand_is_returned_itself():
    operand = Expression(Symbol("Global`f"), x)
    assert arithmetic.create_infix([operand], None, None, None) is operand
    assert arithmetic.create_infix(items=(operand,), operator=1, prec=[], grouping=0) is operand


def test_create_infix_no_operands():
    result = arithmetic.create_infix([], "+", 310, "None")
    assert result == Expression(
        SymbolInfix, ListExpression(), String("+"), Integer(310), Symbol("System`None")
    )


def test_create_infix_three_operands():
    result = arithmetic.create_infix((a, b, c), "~", 100, "Global`Left")
    assert result.head is SymbolInfix
    items, operator, prec, grouping = result.elements
    assert items.head is SymbolList and items.elements == (a, b, c)
    assert type(operator) is String and operator.value == "~"
    assert type(prec) is Integer and prec.value == 100
    assert grouping is Symbol("Global`Left")


def test_create_infix_errors_propagate():
    with pytest.raises(TypeError):
        arithmetic.create_infix(5, "+", 1, "None")
    with pytest.raises(ValueError):
        arithmetic.create_infix([a, b], "+", "high", "None")


# -- DirectedInfinity ------------------------------------------------------------------------


class Direction(Complex):
    """A complex direction whose sign the host cannot tell (it has no SymPy form) and whose
    numeric value is itself."""

    __slots__ = ()

    def to_sympy(self, **kwargs):
        return None


class RealDirection(Real):
    """The same for a real direction."""

    __slots__ = ()

    def to_sympy(self, **kwargs):
        return None


class RecordingEvaluation(Evaluation):
    """An evaluation that evaluates nothing and keeps what it was given."""

    def __init__(self):
        super().__init__()
        self.seen = []

    def evaluate_expression(self, expr):
        self.seen.append(expr)
        return expr


def directed(direction):
    return builtin(arithmetic.DirectedInfinity).eval_directed_infinity(
        direction, RecordingEvaluation()
    )


@pytest.mark.parametrize(
    "squared_magnitude, kept",
    [(1.0, True), (1 + 0.5e-9, True), (1 - 0.5e-9, True), (1 + 2e-9, False), (1 - 2e-9, False)],
)
def test_tolerance_of_complex_directions(squared_magnitude, kept):
    from norvex.eval.numeric import eval_Sign

    direction = Direction(
        Real(math.sqrt(squared_magnitude / 2)), Real(math.sqrt(squared_magnitude / 2))
    )
    assert eval_Sign(direction) is None
    result = directed(direction)
    assert result.has_form("DirectedInfinity", 1)
    if kept:
        assert result.elements[0] is direction
    else:
        assert is_divided_by_magnitude(result.elements[0], direction)


@pytest.mark.parametrize("value, kept", [(-1.0, True), (1.0, True), (1.0000000001, False)])
def test_real_directions_pass_only_at_magnitude_one(value, kept):
    direction = RealDirection(value)
    result = directed(direction)
    if kept:
        assert result.elements[0] is direction
    else:
        assert is_divided_by_magnitude(result.elements[0], direction)


def is_divided_by_magnitude(quotient, direction):
    """quotient is direction / Abs[direction] as the host writes it (nothing evaluates it here):
    Times[direction, Power[Abs[direction], -1]], holding the direction object itself."""
    if not quotient.has_form("Times", 2) or quotient.elements[0] is not direction:
        return False
    power = quotient.elements[1]
    if not power.has_form("Power", 2) or power.elements[1] != IntegerM1:
        return False
    magnitude = power.elements[0]
    return magnitude.has_form("Abs", 1) and magnitude.elements[0] is direction


def test_axis_and_zero_directions_are_the_shared_constants():
    assert directed(Integer(1)) is NORVEX3_INFINITY
    assert directed(Integer(-1)) is NORVEX3_NEG_INFINITY
    assert directed(Complex(Integer0, Integer1)) is NORVEX3_I_INFINITY
    assert directed(Complex(Integer0, IntegerM1)) is NORVEX3_I_NEG_INFINITY
    assert directed(Integer0) is NORVEX3_COMPLEX_INFINITY
    assert directed(Real(0.0)) is NORVEX3_COMPLEX_INFINITY
    evaluation = RecordingEvaluation()
    method = builtin(arithmetic.DirectedInfinity).eval_complex_infinity
    assert method(evaluation) is NORVEX3_COMPLEX_INFINITY


def test_direction_of_unknown_sign_and_no_numeric_value_stays():
    assert directed(x) is None


def test_direction_with_a_sign_is_replaced_by_it():
    result = directed(Integer(2))
    assert result == NORVEX3_INFINITY and result is not NORVEX3_INFINITY


@pytest.mark.parametrize(
    "element, expected",
    [
        ((Integer1,), sympy.oo),
        ((IntegerM1,), -sympy.oo),
        ((Real(1.0),), sympy.oo),
        ((), sympy.zoo),
        ((Integer1, Integer1), sympy.zoo),
        ((NORVEX3_COMPLEX_I,), sympy.Mul(sympy.I, sympy.zoo)),
    ],
)
def test_directed_infinity_to_sympy(element, expected):
    expr = Expression(Symbol("System`DirectedInfinity"), *element)
    converted = builtin(arithmetic.DirectedInfinity).to_sympy(expr, ignored=True)
    assert converted == expected


def test_directed_infinity_to_sympy_symbolic_direction():
    expr = Expression(Symbol("System`DirectedInfinity"), x)
    converted = builtin(arithmetic.DirectedInfinity).to_sympy(expr)
    assert converted == sympy.Mul(sympy.Symbol(sympy_symbol_prefix + "Global`x"), sympy.zoo)


# -- ConditionalExpression -------------------------------------------------------------------

SymbolGreater = Symbol("System`Greater")
SymbolConditionalExpression = Symbol("System`ConditionalExpression")
UNDEFINED = sympy.Symbol(sympy_symbol_prefix + "System`Undefined")


def conditional(value, cond):
    return Expression(SymbolConditionalExpression, value, cond)


def test_conditional_to_sympy_is_piecewise():
    x_sympy = sympy.Symbol(sympy_symbol_prefix + "Global`x")
    kwargs = {"evaluation": None}
    method = builtin(arithmetic.ConditionalExpression).to_sympy
    expr = conditional(
        Expression(Symbol("System`Power"), x, Integer(2)), Expression(SymbolGreater, x, Integer0)
    )
    result = method(expr, **kwargs)
    assert result == sympy.Piecewise((x_sympy**2, x_sympy > 0), (UNDEFINED, True))
    assert kwargs == {"evaluation": None}


def test_conditional_to_sympy_truth_conditions_are_not_converted():
    method = builtin(arithmetic.ConditionalExpression).to_sympy
    assert method(conditional(Integer(3), SymbolTrue)) == sympy.Integer(3)
    assert method(conditional(Integer(3), SymbolFalse)) == UNDEFINED


@pytest.mark.parametrize(
    "expr",
    [
        Expression(SymbolConditionalExpression, Integer(3)),
        Expression(SymbolConditionalExpression, Integer(3), SymbolTrue, SymbolTrue),
        conditional(Integer(3), Integer(5)),  # a condition that is not a condition
        conditional(Integer(3), x),  # a symbol is not a SymPy Boolean
    ],
)
def test_conditional_to_sympy_without_a_form(expr):
    assert builtin(arithmetic.ConditionalExpression).to_sympy(expr) is None


# -- Element ---------------------------------------------------------------------------------


class DecidingEvaluation(Evaluation):
    """Decides Element[item, dom] from a table and records the items asked about."""

    def __init__(self, decisions):
        super().__init__()
        self.decisions = decisions
        self.asked = []

    def evaluate_expression(self, expr):
        assert expr.head is SymbolElement and len(expr.elements) == 2
        item = expr.elements[0]
        self.asked.append(item)
        return self.decisions.get(item, expr)


def alternatives(*items):
    return Expression(SymbolAlternatives, *items)


def test_element_alternatives_reduces_to_the_undecided_ones():
    evaluation = DecidingEvaluation({Integer(3): SymbolTrue})
    method = builtin(arithmetic.Element).eval_Element_alternatives
    result = method(alternatives(Integer(3), a, b), SymbolIntegers, evaluation)
    assert result == Expression(SymbolElement, alternatives(a, b), SymbolIntegers)
    assert evaluation.asked == [Integer(3), a, b]


def test_element_alternatives_false_stops_at_once():
    evaluation = DecidingEvaluation({b: SymbolFalse, c: SymbolTrue})
    method = builtin(arithmetic.Element).eval_Element_alternatives
    assert method(alternatives(a, b, c), SymbolIntegers, evaluation) is SymbolFalse
    assert evaluation.asked == [a, b]


@pytest.mark.parametrize(
    "items, decisions, expected",
    [
        ((a, b), {a: SymbolTrue, b: SymbolTrue}, SymbolTrue),
        ((a, b), {}, None),
        ((), {}, None),
    ],
)
def test_element_alternatives_decided_or_unchanged(items, decisions, expected):
    method = builtin(arithmetic.Element).eval_Element_alternatives
    result = method(alternatives(*items), SymbolIntegers, DecidingEvaluation(decisions))
    assert result is expected


def test_element_alternatives_keeps_the_head_of_the_alternatives():
    other = Symbol("Global`g")
    evaluation = DecidingEvaluation({a: SymbolTrue})
    method = builtin(arithmetic.Element).eval_Element_alternatives
    result = method(Expression(other, a, b), SymbolIntegers, evaluation)
    assert result == Expression(SymbolElement, Expression(other, b), SymbolIntegers)


# -- Sum and Product -------------------------------------------------------------------------

SymbolSum = Symbol("System`Sum")
SymbolProduct = Symbol("System`Product")
k_sympy = sympy.Symbol(sympy_symbol_prefix + "Global`k")
n_sympy = sympy.Symbol(sympy_symbol_prefix + "Global`n")


def iterated(head, summand, *iterators):
    return Expression(head, summand, *(ListExpression(*it) for it in iterators))


def test_get_result_builds_unevaluated_plus_and_times():
    terms = [Integer(1), a, Integer(2)]
    total = builtin(arithmetic.Sum).get_result(terms)
    assert type(total) is Expression and total.head is Symbol("System`Plus")
    assert total.elements == (Integer(1), a, Integer(2))
    product = builtin(arithmetic.Product).get_result(iter(terms))
    assert product.head is Symbol("System`Times") and product.elements == total.elements


@pytest.mark.parametrize(
    "expr",
    [
        iterated(SymbolSum, k, (k, Integer1, n, Integer1)),
        iterated(SymbolSum, k, (k, Integer1, n), (a, Integer1, n)),
        iterated(SymbolSum, k, (k, n)),
        iterated(SymbolProduct, k, (k, Integer1, n)),
    ],
)
def test_sum_to_sympy_other_shapes(expr):
    assert builtin(arithmetic.Sum).to_sympy(expr) is None


def test_sum_to_sympy_symbolic_bound_goes_to_summation():
    kwargs = {}
    result = builtin(arithmetic.Sum).to_sympy(iterated(SymbolSum, k, (k, Integer1, n)), **kwargs)
    assert sympy.simplify(result - n_sympy * (n_sympy + 1) / 2) == 0
    assert kwargs == {}


def test_sum_to_sympy_infinite_bound_goes_to_summation():
    from norvex.session import Session

    session = Session()
    expr = session.parse("Sum[1 / 2 ^ k, {k, 1, Infinity}]")[0]
    kwargs = {"evaluation": session.evaluation}
    result = builtin(arithmetic.Sum).to_sympy(expr, **kwargs)
    assert result == 1
    assert kwargs == {"evaluation": session.evaluation}


def test_sum_to_sympy_finite_range_expands_the_table():
    from norvex.session import Session

    session = Session()
    expr = session.parse("Sum[k^2, {k, 1, 3}]")[0]
    kwargs = {"evaluation": session.evaluation}
    result = builtin(arithmetic.Sum).to_sympy(expr, **kwargs)
    assert result == 14 and isinstance(result, sympy.Integer)
    assert kwargs == {"evaluation": session.evaluation}


def test_product_to_sympy():
    kwargs = {"evaluation": None}
    result = builtin(arithmetic.Product).to_sympy(
        iterated(SymbolProduct, k, (k, Integer1, n)), **kwargs
    )
    assert result == sympy.factorial(n_sympy)
    assert kwargs == {"evaluation": None}
    assert builtin(arithmetic.Product).to_sympy(iterated(SymbolProduct, k, (k, n))) is None
    assert builtin(arithmetic.Product).to_sympy(iterated(SymbolSum, k, (k, Integer1, n))) is None


def test_product_to_sympy_division_by_zero_gives_no_form():
    class Dividing(Atom):
        __slots__ = ()

        def to_sympy(self, **kwargs):
            return 1 / 0

    expr = iterated(SymbolProduct, Dividing(), (k, Integer1, n))
    assert builtin(arithmetic.Product).to_sympy(expr) is None


def test_iteration_base_rules_unchanged_after_import():
    result = run_python(
        """
        from norvex.core.builtin import IterationFunction
        before = dict(IterationFunction.rules)
        identity = IterationFunction.rules
        import norvex.builtin.arithmetic
        assert IterationFunction.rules is identity
        assert IterationFunction.rules == before
        print("unchanged")
        """
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "unchanged"


# -- reference counts ------------------------------------------------------------------------


def _leak_paths():
    from norvex.session import Session

    evaluation = Session().evaluation
    greater = Expression(SymbolGreater, x, Integer0)
    table = iterated(SymbolSum, k, (k, Integer1, Integer(3)))
    return {
        "Complex recombined": lambda: builtin(arithmetic.Complex_).eval(
            NORVEX3_COMPLEX_I, x, evaluation
        ),
        "Re without SymPy form": lambda: builtin(arithmetic.Re).eval(String("s"), evaluation),
        "Arg unknown method": lambda: builtin(arithmetic.Arg).eval(
            Integer(2), evaluation, {"System`Method": String("numpy")}
        ),
        "DirectedInfinity kept": lambda: builtin(
            arithmetic.DirectedInfinity
        ).eval_directed_infinity(x, evaluation),
        "DirectedInfinity to SymPy": lambda: builtin(arithmetic.DirectedInfinity).to_sympy(
            Expression(Symbol("System`DirectedInfinity"), x), flag=x
        ),
        "ConditionalExpression decided": lambda: builtin(
            arithmetic.ConditionalExpression
        ).eval_generic(x, greater, evaluation),
        "ConditionalExpression to SymPy": lambda: builtin(
            arithmetic.ConditionalExpression
        ).to_sympy(conditional(x, greater), flag=x),
        "Element alternatives": lambda: builtin(arithmetic.Element).eval_Element_alternatives(
            alternatives(Integer(3), x), SymbolIntegers, evaluation
        ),
        "Assuming": lambda: builtin(arithmetic.Assuming).eval_assuming(greater, x, evaluation),
        "Sum table route": lambda: builtin(arithmetic.Sum).to_sympy(table, evaluation=evaluation),
        "create_infix failing": lambda: arithmetic.create_infix([x, x], x, "p", x),
        "bad call": lambda: builtin(arithmetic.Boole).eval(x, x, x),
    }


@pytest.mark.parametrize("path", list(_leak_paths()))
def test_paths_keep_reference_counts(path):
    import gc

    call = _leak_paths()[path]

    def run(times):
        for _ in range(times):
            try:
                call()
            except (TypeError, ValueError):
                pass

    run(50)
    gc.collect()
    objects, refs = len(gc.get_objects()), sys.getrefcount(x)
    run(200)
    gc.collect()
    assert sys.getrefcount(x) == refs
    assert len(gc.get_objects()) - objects < 50


def test_element_division_is_the_unevaluated_quotient():
    # What normalising a direction divides with.
    quotient = a / Integer(2)
    assert quotient == Expression(
        Symbol("System`Times"), a, Expression(Symbol("System`Power"), Integer(2), IntegerM1)
    )
    with pytest.raises(TypeError):
        a / 2
