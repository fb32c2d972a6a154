"""The base of every expression element: atoms, symbols and compound expressions."""

from norvex.core.keycomparable import KeyComparable


def ensure_context(name: str, context: str = "System`") -> str:
    """Full name of `name`: names without a context mark are taken to be in `context`."""
    return name if "`" in name else context + name


# Short head names given to has_form, resolved once.
_full_names: dict[str, str] = {}


def full_name(name: str) -> str:
    found = _full_names.get(name)
    if found is None:
        found = _full_names[name] = ensure_context(name)
    return found


class BaseElement(KeyComparable):
    """What every element offers. Atoms override little; `Expression` most of it."""

    __slots__ = ()

    # -- structure ---------------------------------------------------------------------------
    @property
    def elements(self) -> tuple:
        return ()

    def get_elements(self) -> tuple:
        return self.elements

    def get_head(self) -> "BaseElement":
        raise NotImplementedError

    def get_head_name(self) -> str:
        return self.get_head().get_name()

    def get_name(self) -> str:
        return ""

    def get_lookup_name(self) -> str:
        """The name of the symbol whose definitions hold rules for this element."""
        return self.get_head().get_lookup_name()

    def has_form(self, heads, *element_counts) -> bool:
        return False

    def get_sequence(self) -> tuple:
        return (self,)

    def is_atom(self) -> bool:
        return False

    def is_numeric(self, evaluation=None) -> bool:
        """Whether the element has a numeric value: numbers, numeric constants, and numeric
        functions (heads with the attribute NumericFunction in the evaluation's definitions;
        without an evaluation, those the builtin classes declare) of numeric elements."""
        return False

    @property
    def is_zero(self) -> bool:
        return False

    def get_string_value(self):
        return None

    def get_int_value(self):
        return None

    # -- identity and order ------------------------------------------------------------------
    def sameQ(self, other) -> bool:
        return self is other

    @property
    def element_order(self) -> tuple:
        raise NotImplementedError

    # -- rewriting ---------------------------------------------------------------------------
    def replace_vars(self, vars: dict) -> "BaseElement":
        return self

    def copy(self, reevaluate: bool = False) -> "BaseElement":
        return self

    def flatten_pattern_sequence(self, evaluation) -> "BaseElement":
        return self

    def evaluate(self, evaluation) -> "BaseElement":
        return self

    def __truediv__(self, other):
        """`self / other` as the unevaluated quotient Times[self, Power[other, -1]]."""
        if not isinstance(other, BaseElement):
            return NotImplemented
        from norvex.core.atoms import IntegerM1
        from norvex.core.expression import Expression
        from norvex.core.symbols import SymbolPower, SymbolTimes

        return Expression(SymbolTimes, self, Expression(SymbolPower, other, IntegerM1))

    def to_sympy(self, **kwargs):
        from norvex.core.convert.sympy import to_sympy

        return to_sympy(self, **kwargs)

    def to_python(self):
        """The Python value of the element: int, fractions.Fraction, float, complex, str,
        bool, None for Null, a list for a List of such values; the element itself when it
        has no such value (a symbol, an unevaluated call)."""
        from norvex.core.convert.python import to_python

        return to_python(self)

    def _repr_latex_(self) -> str | None:
        """The TeX a notebook shows for the element."""
        from norvex.core.forms import format_expr

        try:
            return "$$" + format_expr(self, "TeXForm") + "$$"
        except ValueError:
            return None

    def _repr_png_(self) -> bytes | None:
        """The picture a notebook shows for a graphics element, when the renderer is there."""
        from norvex.core.convert.python import graphics_png

        return graphics_png(self)

    def __repr__(self) -> str:
        return f"<{type(self).__name__}: {self}>"
