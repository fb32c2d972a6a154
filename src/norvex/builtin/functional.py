"""Functions as values: `Function` (written body &) and its slots # and ##, `Identity`,
`Composition` (f @* g) and `RightComposition` (f /* g), `Through`, `Thread` and `MapThread`."""

from norvex.builtin.scoping import substitute
from norvex.core.atoms import Integer
from norvex.core.attributes import (
    A_FLAT,
    A_HOLD_ALL,
    A_N_HOLD_ALL,
    A_ONE_IDENTITY,
    A_PROTECTED,
)
from norvex.core.builtin import Builtin, InfixOperator
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import Symbol, SymbolList, SymbolNull, SymbolSequence
from norvex.core.systemsymbols import SymbolFunction, SymbolIdentity, SymbolSlot, SymbolSlotSequence


class _SlotMissing(Exception):
    pass


def _fill_slots(body, values: tuple, function):
    """`body` with #k replaced by the k-th value, ##k by the values from the k-th on and #0 by
    `function` itself; the slots of pure functions inside `body` are theirs, not ours."""
    if not isinstance(body, Expression):
        return body
    head = body.head
    if head is SymbolFunction:
        return body
    if (head is SymbolSlot or head is SymbolSlotSequence) and len(body.elements) == 1:
        index = body.elements[0]
        if type(index) is Integer:
            k = index.value
            if head is SymbolSlot:
                if k == 0:
                    return function
                if k > len(values):
                    raise _SlotMissing(body)
                return values[k - 1]
            if k >= 1:
                return Expression(SymbolSequence, *values[k - 1 :])
    new_head = _fill_slots(head, values, function)
    elements = [_fill_slots(element, values, function) for element in body.elements]
    if new_head is head and all(a is b for a, b in zip(elements, body.elements, strict=True)):
        return body
    return Expression(new_head, *elements)


class Function(Builtin):
    """`Function[body]` or `body &`: a pure function of its slots #1, #2 ... (## for all, #0
    the function itself); `Function[x, body]` and `Function[{x, y}, body]` name the parameters,
    and `Function[params, body, attributes]` gives the function attributes such as HoldAll or
    Listable (params Null: the slots).

    >> If[#1 <= 1, 1, #1 #0[#1 - 1]] &[5]
     = 120
    >> Function[x, Hold[x], HoldAll][1 + 1]
     = Hold[1 + 1]
    """

    attributes = A_HOLD_ALL | A_PROTECTED
    messages = {
        "slotn": "Slot number `1` in `2` cannot be filled from `3`.",
        "fpct": "Too many parameters in `1` to be filled from `2`.",
        "flpar": "The parameters `1` in `2` should be a symbol or a list of symbols.",
    }
    summary_text = "define a pure function"

    def eval_slots(self, body, args, evaluation):
        "Function[body_][args___]"
        return self._slots(Expression(SymbolFunction, body), body, args, evaluation)

    def _slots(self, function, body, args, evaluation):
        values = args.get_sequence()
        try:
            return _fill_slots(body, values, function)
        except _SlotMissing as missing:
            slot = missing.args[0]
            call = evaluation.current_expression
            evaluation.message("Function", "slotn", slot.elements[0], function, call)
            return None

    def eval_named(self, vars, body, args, evaluation):
        "Function[vars_, body_][args___]"
        function = Expression(SymbolFunction, vars, body)
        if vars is SymbolNull:
            return self._slots(function, body, args, evaluation)
        return self._named(function, vars, body, args, evaluation)

    def eval_attributes(self, vars, body, attributes, args, evaluation):
        "Function[vars_, body_, attributes_][args___]"
        function = Expression(SymbolFunction, vars, body, attributes)
        if vars is SymbolNull:
            return self._slots(function, body, args, evaluation)
        return self._named(function, vars, body, args, evaluation)

    def _named(self, function, vars, body, args, evaluation):
        names = vars.elements if vars.has_form("System`List", None) else (vars,)
        if not all(type(name) is Symbol for name in names):
            evaluation.message("Function", "flpar", vars, function)
            return None
        values = args.get_sequence()
        if len(names) > len(values):
            evaluation.message("Function", "fpct", function, evaluation.current_expression)
            return None
        return substitute(
            body, {name.name: value for name, value in zip(names, values, strict=False)}
        )


class Slot(Builtin):
    """`#k`: the k-th argument of a pure function."""

    attributes = A_N_HOLD_ALL | A_PROTECTED
    summary_text = "one argument of a pure function"


class SlotSequence(Builtin):
    """`##k`: the arguments of a pure function from the k-th on."""

    attributes = A_N_HOLD_ALL | A_PROTECTED
    summary_text = "the arguments of a pure function from one on"


class Identity(Builtin):
    """`Identity[x]`: x itself.

    >> Identity[f[a]]
     = f[a]
    """

    expected_args = 1
    summary_text = "the function that gives its argument"

    def eval(self, x, evaluation):
        "Identity[x_]"
        return x


class _Composition(InfixOperator):
    """Composition or RightComposition: a chain of functions applied one after the other."""

    attributes = A_FLAT | A_ONE_IDENTITY | A_PROTECTED
    # whether the last function is applied first
    from_right = True

    def eval(self, functions, evaluation):
        "%(name)s[functions___]"
        functions = functions.get_sequence()
        kept = [f for f in functions if f is not SymbolIdentity]
        if not kept:
            return SymbolIdentity
        if len(kept) == 1:
            return kept[0]
        if len(kept) < len(functions):
            return Expression(Symbol(self.get_name()), *kept)
        return None

    def eval_apply(self, functions, args, evaluation):
        "%(name)s[functions__][args___]"
        chain = list(functions.get_sequence())
        if self.from_right:
            chain.reverse()
        value = Expression(chain[0], *args.get_sequence())
        for f in chain[1:]:
            value = Expression(f, value)
        return value


class Composition(_Composition):
    """`Composition[f, g, h]` or `f @* g @* h`: the function x -> f[g[h[x]]].

    >> Composition[f, g][x, y]
     = f[g[x, y]]
    """

    operator = "@*"
    precedence = 625
    summary_text = "the composition of functions, the last applied first"


class RightComposition(_Composition):
    """`RightComposition[f, g, h]` or `f /* g /* h`: the function x -> h[g[f[x]]].

    >> RightComposition[f, g][x]
     = g[f[x]]
    """

    operator = "/*"
    precedence = 624
    from_right = False
    summary_text = "the composition of functions, the first applied first"


class Through(Builtin):
    """`Through[p[f, g][x]]`: p[f[x], g[x]]; `Through[expr, h]` only when p is h.

    >> Through[{f, g}[x]]
     = {f[x], g[x]}
    """

    expected_args = (1, 2)
    summary_text = "distribute the arguments of an operator over its functions"

    def eval(self, expr, evaluation):
        "Through[expr_]"
        if not isinstance(expr, Expression) or not isinstance(expr.head, Expression):
            return expr
        operator = expr.head
        args = expr.elements
        return Expression(operator.head, *(Expression(f, *args) for f in operator.elements))

    def eval_head(self, expr, h, evaluation):
        "Through[expr_, h_]"
        if isinstance(expr, Expression) and isinstance(expr.head, Expression):
            if expr.head.head.sameQ(h):
                return self.eval(expr, evaluation)
        return expr


class Thread(Builtin):
    """`Thread[f[args]]`: f threaded over the lists among args, {f[a1, b], f[a2, b], ...};
    `Thread[f[args], h]` threads over the arguments with head h.

    >> Thread[f[{a, b}, c]]
     = {f[a, c], f[b, c]}
    >> Thread[{x, y} -> {1, 2}]
     = {x -> 1, y -> 2}
    """

    expected_args = (1, 2)
    summary_text = "thread a function over lists in its arguments"

    def eval(self, expr, evaluation):
        "Thread[expr_]"
        return self._thread(expr, SymbolList, evaluation)

    def eval_head(self, expr, h, evaluation):
        "Thread[expr_, h_]"
        return self._thread(expr, h, evaluation)

    def _thread(self, expr, h, evaluation):
        if not isinstance(expr, Expression):
            return expr
        args = expr.elements
        lengths = {len(a.elements) for a in args if isinstance(a, Expression) and a.head.sameQ(h)}
        if not lengths:
            return expr
        if len(lengths) > 1:
            evaluation.message("Thread", "tdlen", expr)
            return None
        (length,) = lengths
        threaded = [
            a.elements if isinstance(a, Expression) and a.head.sameQ(h) else None for a in args
        ]
        return Expression(
            h,
            *(
                Expression(
                    expr.head,
                    *(a if t is None else t[i] for a, t in zip(args, threaded, strict=True)),
                )
                for i in range(length)
            ),
        )


class MapThread(Builtin):
    """`MapThread[f, {{a1, a2, ...}, {b1, b2, ...}, ...}]`: {f[a1, b1, ...], f[a2, b2, ...],
    ...}; `MapThread[f, lists, n]` threads at level n.

    >> MapThread[f, {{a, b}, {c, d}}]
     = {f[a, c], f[b, d]}
    >> MapThread[Plus, {{{1, 2}}, {{3, 4}}}, 2]
     = {{4, 6}}
    """

    expected_args = (2, 3)
    messages = {
        "list": "List expected at position `2` in `1`.",
        "intnm": "Non-negative machine-sized integer expected at position `2` in `1`.",
        "mptc": (
            "Incompatible dimensions of objects at positions {2, `1`} and {2, `2`} of `3`; "
            "dimensions are `4` and `5`."
        ),
        "mptd": "Object `1` at position {2, `2`} in `3` has only `4` of required `5` dimensions.",
    }
    summary_text = "map a function over corresponding elements of several lists"

    def eval(self, f, lists, evaluation):
        "MapThread[f_, lists_]"
        return self._map_thread(f, lists, 1, evaluation)

    def eval_level(self, f, lists, n, evaluation):
        "MapThread[f_, lists_, n_]"
        if type(n) is not Integer or n.value < 0:
            evaluation.message("MapThread", "intnm", evaluation.current_expression, Integer(3))
            return None
        return self._map_thread(f, lists, n.value, evaluation)

    def _map_thread(self, f, lists, level: int, evaluation):
        call = evaluation.current_expression
        if not isinstance(lists, Expression) or isinstance(lists.head, Expression):
            evaluation.message("MapThread", "list", call, Integer(2))
            return None
        items = lists.elements
        if not items:
            return ListExpression()
        shapes = [_dimensions(item, level) for item in items]
        for index, shape in enumerate(shapes):
            if len(shape) < level:
                evaluation.message(
                    "MapThread", "mptd", items[index], Integer(index + 1), call,
                    Integer(len(shape)), Integer(level),
                )  # fmt: skip
                return None
        for index, shape in enumerate(shapes[1:], start=1):
            if shape != shapes[0]:
                evaluation.message(
                    "MapThread", "mptc", Integer(1), Integer(index + 1), call,
                    ListExpression(*map(Integer, shapes[0])), ListExpression(*map(Integer, shape)),
                )  # fmt: skip
                return None
        return _threaded(f, items, level)


def _dimensions(expr, level: int) -> list[int]:
    """The lengths along the first elements of expr, down to `level`."""
    shape = []
    while len(shape) < level and isinstance(expr, Expression):
        shape.append(len(expr.elements))
        if not expr.elements:
            break
        expr = expr.elements[0]
    return shape


def _threaded(f, items, level: int):
    if level == 0 or not items:
        return Expression(f, *items)
    first = items[0]
    return Expression(
        first.head,
        *(
            _threaded(f, [item.elements[i] for item in items], level - 1)
            for i in range(len(first.elements))
        ),
    )
