"""Assignments that change a value in place: `x++`, `++x`, `x--`, `--x`, `x += d`, `x -= d`,
`x *= d` and `x /= d`."""

from norvex.core.atoms import Integer
from norvex.core.attributes import A_HOLD_FIRST, A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.element import BaseElement
from norvex.core.expression import Expression
from norvex.core.symbols import Symbol

_RVALUE = "`1` is not a variable with a value, so its value cannot be changed."


def _current_value(target: BaseElement, evaluation, owner: str) -> BaseElement | None:
    """The value of the place `target` (a symbol, `a[[i]]`, `f[1]`), or None (with the message
    `owner::rvalue`) when it has none."""
    if type(target) is Symbol:
        has_value = bool(evaluation.definitions.get_ownvalues(target.name))
        value = target.evaluate(evaluation) if has_value else target
    elif isinstance(target, Expression):
        value = target.evaluate(evaluation)
        has_value = not value.sameQ(target)
    else:
        has_value = False
    if not has_value:
        evaluation.message(owner, "rvalue", target)
        return None
    return value


def _change(target: BaseElement, combine: str, amount: BaseElement, evaluation, owner: str):
    """(old value, new value) after setting `target` to `combine[old, amount]`, or None."""
    old = _current_value(target, evaluation, owner)
    if old is None:
        return None
    if combine == "System`Divide":
        amount = Expression("System`Power", amount, Integer(-1))
        combine = "System`Times"
    if combine == "System`Subtract":
        amount = Expression("System`Times", Integer(-1), amount)
        combine = "System`Plus"
    new = Expression(combine, old, amount).evaluate(evaluation)
    Expression("System`Set", target, new).evaluate(evaluation)
    return old, new


class _ChangeInPlace(Builtin):
    """The framework of the operators below: `combine` and `amount` say how the value changes,
    `gives_old` whether the old value is the result."""

    attributes = A_HOLD_FIRST | A_PROTECTED
    expected_args = 1
    messages = {"rvalue": _RVALUE}
    combine = "System`Plus"
    amount: BaseElement = Integer(1)
    gives_old = False

    def eval(self, target, evaluation):
        "%(name)s[target_]"
        changed = _change(target, self.combine, self.amount, evaluation, self.get_name())
        if changed is None:
            return None
        return changed[0] if self.gives_old else changed[1]


class Increment(_ChangeInPlace):
    """`x++`: adds 1 to the value of `x` and gives the old value.

    >> x = 5; {x++, x}
     = {5, 6}
    """

    gives_old = True
    summary_text = "increase the value of a variable by 1, giving the old value"


class Decrement(_ChangeInPlace):
    """`x--`: subtracts 1 from the value of `x` and gives the old value.

    >> x = 5; {x--, x}
     = {5, 4}
    """

    amount = Integer(-1)
    gives_old = True
    summary_text = "decrease the value of a variable by 1, giving the old value"


class PreIncrement(_ChangeInPlace):
    """`++x`: adds 1 to the value of `x` and gives the new value.

    >> x = 5; {++x, x}
     = {6, 6}
    """

    summary_text = "increase the value of a variable by 1, giving the new value"


class PreDecrement(_ChangeInPlace):
    """`--x`: subtracts 1 from the value of `x` and gives the new value.

    >> x = 5; {--x, x}
     = {4, 4}
    """

    amount = Integer(-1)
    summary_text = "decrease the value of a variable by 1, giving the new value"


class _ChangeBy(Builtin):
    """The operators `x op= d`: set `x` to `combine[x, d]` and give the new value."""

    attributes = A_HOLD_FIRST | A_PROTECTED
    expected_args = 2
    messages = {"rvalue": _RVALUE}
    combine = "System`Plus"

    def eval(self, target, amount, evaluation):
        "%(name)s[target_, amount_]"
        changed = _change(target, self.combine, amount, evaluation, self.get_name())
        return None if changed is None else changed[1]


class AddTo(_ChangeBy):
    """`x += d`: adds `d` to the value of `x` and gives the new value.

    >> x = 5; x += 2
     = 7
    """

    summary_text = "add a value to a variable"


class SubtractFrom(_ChangeBy):
    """`x -= d`: subtracts `d` from the value of `x` and gives the new value.

    >> x = 5; x -= 2
     = 3
    """

    combine = "System`Subtract"
    summary_text = "subtract a value from a variable"


class TimesBy(_ChangeBy):
    """`x *= d`: multiplies the value of `x` by `d` and gives the new value.

    >> x = 5; x *= 2
     = 10
    """

    combine = "System`Times"
    summary_text = "multiply a variable by a value"


class DivideBy(_ChangeBy):
    """`x /= d`: divides the value of `x` by `d` and gives the new value.

    >> x = 6; x /= 4
     = 3 / 2
    """

    combine = "System`Divide"
    summary_text = "divide a variable by a value"
