"""Builtins for complex numbers, number heads, directed infinities, conditional expressions,
domains, assumptions, sums and products (a compiled module)."""

from collections.abc import Sequence
from typing import Any, ClassVar
from typing import Optional as Optional

import sympy as sympy

from norvex.builtin.numeric import Abs as Abs
from norvex.builtin.scoping import dynamic_scoping as dynamic_scoping
from norvex.core.atoms import NORVEX3_COMPLEX_I as NORVEX3_COMPLEX_I
from norvex.core.atoms import NORVEX3_COMPLEX_I_NEG as NORVEX3_COMPLEX_I_NEG
from norvex.core.atoms import Complex as Complex
from norvex.core.atoms import Integer as Integer
from norvex.core.atoms import Integer0 as Integer0
from norvex.core.atoms import Integer1 as Integer1
from norvex.core.atoms import IntegerM1 as IntegerM1
from norvex.core.atoms import Rational as Rational
from norvex.core.atoms import Real as Real
from norvex.core.atoms import String as String
from norvex.core.attributes import A_HOLD_REST as A_HOLD_REST
from norvex.core.attributes import A_LISTABLE as A_LISTABLE
from norvex.core.attributes import A_NO_ATTRIBUTES as A_NO_ATTRIBUTES
from norvex.core.attributes import A_NUMERIC_FUNCTION as A_NUMERIC_FUNCTION
from norvex.core.attributes import A_PROTECTED as A_PROTECTED
from norvex.core.builtin import Builtin as Builtin
from norvex.core.builtin import IterationFunction as IterationFunction
from norvex.core.builtin import MPMathFunction as MPMathFunction
from norvex.core.builtin import Predefined as Predefined
from norvex.core.builtin import PrefixOperator as PrefixOperator
from norvex.core.builtin import SympyFunction as SympyFunction
from norvex.core.builtin import SympyObject as SympyObject
from norvex.core.builtin import Test as Test
from norvex.core.convert.sympy import SympyExpression as SympyExpression
from norvex.core.convert.sympy import from_sympy as from_sympy
from norvex.core.convert.sympy import sympy_symbol_prefix as sympy_symbol_prefix
from norvex.core.element import BaseElement as BaseElement
from norvex.core.evaluation import Evaluation as Evaluation
from norvex.core.expression import Expression as Expression
from norvex.core.expression_predefined import NORVEX3_COMPLEX_INFINITY as NORVEX3_COMPLEX_INFINITY
from norvex.core.expression_predefined import NORVEX3_I_INFINITY as NORVEX3_I_INFINITY
from norvex.core.expression_predefined import NORVEX3_I_NEG_INFINITY as NORVEX3_I_NEG_INFINITY
from norvex.core.expression_predefined import NORVEX3_INFINITY as NORVEX3_INFINITY
from norvex.core.expression_predefined import NORVEX3_NEG_INFINITY as NORVEX3_NEG_INFINITY
from norvex.core.expression_predefined import PredefinedExpression as PredefinedExpression
from norvex.core.list import ListExpression as ListExpression
from norvex.core.symbols import Atom as Atom
from norvex.core.symbols import Symbol as Symbol
from norvex.core.symbols import SymbolFalse as SymbolFalse
from norvex.core.symbols import SymbolList as SymbolList
from norvex.core.symbols import SymbolPlus as SymbolPlus
from norvex.core.symbols import SymbolTimes as SymbolTimes
from norvex.core.symbols import SymbolTrue as SymbolTrue
from norvex.core.systemsymbols import SymbolAnd as SymbolAnd
from norvex.core.systemsymbols import SymbolDirectedInfinity as SymbolDirectedInfinity
from norvex.core.systemsymbols import SymbolInfix as SymbolInfix
from norvex.core.systemsymbols import SymbolPossibleZeroQ as SymbolPossibleZeroQ
from norvex.core.systemsymbols import SymbolTable as SymbolTable
from norvex.core.systemsymbols import SymbolUndefined as SymbolUndefined
from norvex.eval.inference import get_assumptions_list as get_assumptions_list
from norvex.eval.nevaluator import eval_N as eval_N
from norvex.eval.numeric import eval_Sign as eval_Sign

sort_order: str
map_direction_infinity: dict[BaseElement, PredefinedExpression]

def create_infix(
    items: Sequence[BaseElement], operator: str, prec: int, grouping: str
) -> BaseElement: ...

class Arg(MPMathFunction):
    attributes: ClassVar[int]
    summary_text: ClassVar[str]
    rules: ClassVar[dict[str, str]]
    options: ClassVar[dict[str, str]]
    numpy_name: ClassVar[str]
    mpmath_name: ClassVar[str]
    sympy_name: ClassVar[str]
    def eval(
        self, z: BaseElement, evaluation: Evaluation, options: dict = ...
    ) -> BaseElement | None: ...

class Assuming(Builtin):
    summary_text: ClassVar[str]
    attributes: ClassVar[int]
    def eval_assuming(
        self, assumptions: BaseElement, expr: BaseElement, evaluation: Evaluation
    ) -> BaseElement: ...

class Assumptions(Predefined):
    name: ClassVar[str]
    summary_text: ClassVar[str]
    attributes: ClassVar[int]
    rules: ClassVar[dict[str, str]]
    messages: ClassVar[dict[str, str]]

class Boole(Builtin):
    attributes: ClassVar[int]
    summary_text: ClassVar[str]
    def eval(self, expr: BaseElement, evaluation: Evaluation) -> Integer | None: ...

class Complex_(Builtin):
    name: ClassVar[str]
    summary_text: ClassVar[str]
    def eval(self, r: BaseElement, i: BaseElement, evaluation: Evaluation) -> Complex: ...

class ConditionalExpression(Builtin):
    summary_text: ClassVar[str]
    sympy_name: ClassVar[str]
    rules: ClassVar[dict[str, str]]
    def eval_generic(
        self, expr: BaseElement, cond: BaseElement, evaluation: Evaluation
    ) -> BaseElement | None: ...
    def to_sympy(self, expr: BaseElement, **kwargs: Any) -> SympyExpression | None: ...

class Conjugate(MPMathFunction):
    summary_text: ClassVar[str]
    mpmath_name: ClassVar[str]
    rules: ClassVar[dict[str, str]]

class DirectedInfinity(SympyFunction):
    summary_text: ClassVar[str]
    rules: ClassVar[dict[str, str]]
    formats: ClassVar[dict[str, str]]
    def eval_complex_infinity(self, evaluation: Evaluation) -> PredefinedExpression: ...
    def eval_directed_infinity(
        self, direction: BaseElement, evaluation: Evaluation
    ) -> BaseElement | None: ...
    def to_sympy(self, expr: BaseElement, **kwargs: Any) -> SympyExpression: ...

class Element(Builtin):
    messages: ClassVar[dict[str, str]]
    summary_text: ClassVar[str]
    def eval_wrong_domain(
        self, elem: BaseElement, domain: BaseElement, evaluation: Evaluation
    ) -> None: ...
    def eval_Element_alternatives(
        self, elems: BaseElement, domain: BaseElement, evaluation: Evaluation
    ) -> Expression | None: ...

class I_(Predefined, SympyObject):
    name: ClassVar[str]
    summary_text: ClassVar[str]
    sympy_name: ClassVar[str]
    sympy_obj: ClassVar[Any]
    python_equivalent: ClassVar[complex]
    def evaluate(self, evaluation: Evaluation) -> Complex: ...
    def is_constant(self) -> bool: ...
    @property
    def is_literal(self) -> bool: ...
    @property
    def value(self) -> complex: ...
    def to_sympy(self, expr: Any, **kwargs: Any) -> Any: ...

class Im(SympyFunction):
    attributes: ClassVar[int]
    summary_text: ClassVar[str]
    def eval_complex(self, number: BaseElement, evaluation: Evaluation) -> BaseElement | None: ...
    def eval_number(self, number: BaseElement, evaluation: Evaluation) -> Integer: ...
    def eval(self, number: BaseElement, evaluation: Evaluation) -> BaseElement: ...

class Integer_(Builtin):
    name: ClassVar[str]
    summary_text: ClassVar[str]

class Product(IterationFunction, SympyFunction, PrefixOperator):
    summary_text: ClassVar[str]
    sympy_name: ClassVar[str]
    throw_iterb: ClassVar[bool]
    rules: ClassVar[dict[str, str]]
    def get_result(self, elements: Sequence[BaseElement]) -> Expression: ...
    def to_sympy(self, expr: BaseElement, **kwargs: Any) -> SympyExpression | None: ...

class Rational_(Builtin):
    name: ClassVar[str]
    summary_text: ClassVar[str]
    def eval(self, n: Integer, m: Integer, evaluation: Evaluation) -> BaseElement: ...

class Re(SympyFunction):
    attributes: ClassVar[int]
    summary_text: ClassVar[str]
    sympy_name: ClassVar[str]
    def eval(self, number: BaseElement, evaluation: Evaluation) -> BaseElement: ...
    def eval_complex(self, number: BaseElement, evaluation: Evaluation) -> BaseElement | None: ...
    def eval_number(self, number: BaseElement, evaluation: Evaluation) -> BaseElement: ...

class Real_(Builtin):
    name: ClassVar[str]
    summary_text: ClassVar[str]

class RealValuedNumberQ(Test):
    attributes: ClassVar[int]
    summary_text: ClassVar[str]
    def test(self, expr: BaseElement) -> bool: ...

class Sum(IterationFunction, SympyFunction, PrefixOperator):
    summary_text: ClassVar[str]
    sympy_name: ClassVar[str]
    throw_iterb: ClassVar[bool]
    rules: ClassVar[dict[str, str]]
    def get_result(self, elements: Sequence[BaseElement]) -> Expression: ...
    def to_sympy(self, expr: BaseElement, **kwargs: Any) -> SympyExpression | None: ...
