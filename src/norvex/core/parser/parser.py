"""Reading input text into expressions: a precedence-climbing parser over the tokens."""

import math
from fractions import Fraction

from norvex.core.atoms import Integer, Real, String
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.nesting import Nested, run_nested
from norvex.core.parser import precedence as prec
from norvex.core.parser.exceptions import IncompleteInput, SyntaxError_
from norvex.core.parser.tokenizer import (
    BASED_NUMBER,
    BLANK,
    END,
    NUMBER,
    OPERATOR,
    OUT,
    SLOT,
    STRING,
    SYMBOL,
    Token,
    Tokenizer,
    real_literal,
)
from norvex.core.symbols import BaseElement, Symbol, SymbolNull, SymbolPlus, SymbolTimes

# Literal exponents (m*^e) up to this size are carried out while reading.
_LITERAL_EXPONENT_LIMIT = 100_000
SymbolAll = Symbol("System`All")

# Infix operators whose operands collect into one expression: a | b | c is Alternatives[a, b, c].
_FLAT_OPERATORS = {
    "|": ("System`Alternatives", prec.ALTERNATIVES),
    "||": ("System`Or", prec.OR),
    "&&": ("System`And", prec.AND),
    "<>": ("System`StringJoin", prec.STRING_JOIN),
    "~~": ("System`StringExpression", prec.STRING_EXPRESSION),
    ".": ("System`Dot", prec.DOT),
    "**": ("System`NonCommutativeMultiply", prec.NON_COMMUTATIVE_MULTIPLY),
    "@*": ("System`Composition", prec.COMPOSITION),
    "/*": ("System`RightComposition", prec.RIGHT_COMPOSITION),
}

# Binary operators: head, precedence, right-associative.
_BINARY_OPERATORS = {
    "=": ("System`Set", prec.SET, True),
    ":=": ("System`SetDelayed", prec.SET, True),
    "^=": ("System`UpSet", prec.SET, True),
    "^:=": ("System`UpSetDelayed", prec.SET, True),
    "|->": ("System`Function", prec.FUNCTION, True),
    "+=": ("System`AddTo", prec.ADD_TO, True),
    "-=": ("System`SubtractFrom", prec.ADD_TO, True),
    "*=": ("System`TimesBy", prec.ADD_TO, True),
    "/=": ("System`DivideBy", prec.ADD_TO, True),
    "->": ("System`Rule", prec.RULE, True),
    ":>": ("System`RuleDelayed", prec.RULE, True),
    "/.": ("System`ReplaceAll", prec.REPLACE_ALL, False),
    "//.": ("System`ReplaceRepeated", prec.REPLACE_ALL, False),
    "/;": ("System`Condition", prec.CONDITION, False),
    "?": ("System`PatternTest", prec.PATTERN_TEST, False),
    "@@": ("System`Apply", prec.APPLY, True),
    "/@": ("System`Map", prec.APPLY, True),
    "//@": ("System`MapAll", prec.APPLY, True),
    "\u2208": ("System`Element", prec.ELEMENT, False),
    "\u2209": ("System`NotElement", prec.ELEMENT, False),
}

# Operators after their operand: head, precedence (the output forms show them the same way).
POSTFIX_OPERATORS = {
    "++": ("System`Increment", prec.INCREMENT),
    "--": ("System`Decrement", prec.INCREMENT),
    "!": ("System`Factorial", prec.FACTORIAL),
    "!!": ("System`Factorial2", prec.FACTORIAL),
    "..": ("System`Repeated", prec.REPEATED),
    "...": ("System`RepeatedNull", prec.REPEATED),
    "&": ("System`Function", prec.FUNCTION),
    "=.": ("System`Unset", prec.SET),
}

# Operators before their operand: head, precedence of the operand.
PREFIX_OPERATORS = {
    "!": ("System`Not", prec.NOT),
    "++": ("System`PreIncrement", prec.INCREMENT),
    "--": ("System`PreDecrement", prec.INCREMENT),
}

_COMPARISONS = {
    "==": "System`Equal",
    "!=": "System`Unequal",
    "<": "System`Less",
    ">": "System`Greater",
    "<=": "System`LessEqual",
    ">=": "System`GreaterEqual",
    "===": "System`SameQ",
    "=!=": "System`UnsameQ",
}
_INEQUALITIES = {"==", "!=", "<", ">", "<=", ">="}

_LEFT_BINDING = {
    ";": prec.COMPOUND_EXPRESSION,
    ";;": prec.SPAN,
    "/:": prec.SET,
    "//": prec.POSTFIX,
    ":": prec.OPTIONAL,
    "+": prec.PLUS,
    "-": prec.PLUS,
    "*": prec.TIMES,
    "/": prec.DIVIDE,
    "^": prec.POWER,
    "@@@": prec.APPLY,
    "@": prec.PREFIX,
    "'": prec.DERIVATIVE,
    "::": prec.MESSAGE_NAME,
    "[": prec.APPLICATION,
    "~": prec.INFIX_APPLICATION,
}
_LEFT_BINDING.update({op: p for op, (_, p) in _FLAT_OPERATORS.items()})
_LEFT_BINDING.update({op: p for op, (_, p, _) in _BINARY_OPERATORS.items()})
_LEFT_BINDING.update({op: p for op, (_, p) in POSTFIX_OPERATORS.items()})
_LEFT_BINDING.update(dict.fromkeys(_COMPARISONS, prec.EQUAL))

_CLOSING = {")", "]", "}", ",", "|>"}
_BLANK_HEADS = {1: "System`Blank", 2: "System`BlankSequence", 3: "System`BlankNullSequence"}


def _describe(token: Token) -> str:
    if token.kind == END:
        return "end of input"
    if token.kind == OPERATOR:
        return f'"{token.value}"'
    if token.kind == STRING:
        return "a string"
    return f"{token.kind} {token.value!r}" if token.kind != BLANK else "a pattern"


# Literals of more significant digits than a machine real holds are of arbitrary precision.
_MACHINE_DIGITS = 16


def _significant_digits(literal: str) -> int:
    mantissa = literal.partition("*^")[0]
    if "." not in mantissa:
        return 0
    return len(mantissa.replace(".", "").lstrip("0"))


class Parser:
    """Parses the inputs of one text. Inputs are separated by line ends outside brackets."""

    def __init__(self, text: str, definitions=None):
        self.text = text
        self.definitions = definitions
        self.tokens = Tokenizer(text).tokens()
        self.index = 0
        self.depth = 0
        # Products built by the operators (not written Times[...] nor in parentheses), which
        # absorb the factors around them: -a b is Times[-1, a, b].
        self._open_products: dict[int, Expression] = {}

    # -- token stream ------------------------------------------------------------------------
    def peek(self) -> Token:
        return self.tokens[self.index]

    def advance(self) -> Token:
        token = self.tokens[self.index]
        if token.kind != END:
            self.index += 1
        return token

    def ends_input(self, token: Token) -> bool:
        return token.kind == END or (self.depth == 0 and token.newline_before)

    def unexpected(self, token: Token) -> SyntaxError_:
        if token.kind == END:
            return IncompleteInput(
                "the input ends before the expression does", self.text, token.position
            )
        return SyntaxError_(f"unexpected {_describe(token)}", self.text, token.position)

    def expect(self, text: str, opening: Token) -> Token:
        token = self.peek()
        if token.is_operator(text):
            return self.advance()
        if token.kind == END:
            raise IncompleteInput(f'"{opening.value}" is not closed', self.text, opening.position)
        raise SyntaxError_(
            f'expected "{text}" to close the "{opening.value}" at column '
            f"{opening.position - self.text.rfind(chr(10), 0, opening.position)}, "
            f"found {_describe(token)}",
            self.text,
            token.position,
        )

    # -- inputs ------------------------------------------------------------------------------
    def parse_inputs(self) -> list[BaseElement]:
        inputs = []
        while self.peek().kind != END:
            inputs.append(self.parse_expression(0))
            following = self.peek()
            if following.kind != END and not following.newline_before:
                raise self.unexpected(following)
        return inputs

    def parse_expression(self, right_binding: int) -> BaseElement:
        """The expression that starts at the current token, up to the first operator that binds
        no tighter than `right_binding`."""
        return run_nested(self._expression(right_binding))

    def _expression(self, right_binding: int) -> Nested:
        # Every operand a rule reads is asked for by yielding its own _expression, so that
        # nesting in the text grows a list in run_nested rather than the Python stack.
        left = yield from self.parse_operand()
        while True:
            token = self.peek()
            if self.ends_input(token):
                return left
            if self.left_binding(token) <= right_binding:
                return left
            left = yield from self.parse_infix(token, left)

    def left_binding(self, token: Token) -> int:
        if token.kind == OPERATOR:
            if token.value in _CLOSING:
                return 0
            if token.value in ("(", "{"):
                return prec.TIMES
            return _LEFT_BINDING.get(token.value, 0)
        if token.kind == END:
            return 0
        return prec.TIMES  # juxtaposition: 2 k, a b

    # -- symbols -----------------------------------------------------------------------------
    def symbol(self, name: str) -> Symbol:
        if "`" in name:
            if name.startswith("`"):
                return Symbol("Global" + name)
            return Symbol(name)
        if self.definitions is not None:
            return Symbol(self.definitions.lookup_name(name))
        if name[0].isupper() or name[0] == "$":
            return Symbol("System`" + name)
        return Symbol("Global`" + name)

    # -- operands ----------------------------------------------------------------------------
    def parse_operand(self) -> BaseElement:
        token = self.advance()
        kind = token.kind
        if kind == NUMBER:
            return self.number(token)
        if kind == BASED_NUMBER:
            return _based_number(*token.value)
        if kind == STRING:
            return String(token.value)
        if kind == SYMBOL:
            return self.symbol(token.value)
        if kind == BLANK:
            return (yield from self.blank(token))
        if kind == SLOT:
            count, index = token.value
            head = "System`Slot" if count == 1 else "System`SlotSequence"
            return Expression(head, Integer(index))
        if kind == OUT:
            if token.value == -1:
                return Expression("System`Out")
            return Expression("System`Out", Integer(token.value))
        if kind == OPERATOR:
            value = token.value
            if value == "(":
                return (yield from self.group(token))
            if value == "{":
                return ListExpression(*(yield from self.sequence("}", token)))
            if value == "<|":
                return Expression("System`Association", *(yield from self.sequence("|>", token)))
            if value == ";;":
                return (yield from self.span(Integer(1)))
            if value == "-":
                return self.negate((yield self._expression(prec.PLUS)))
            if value == "+":
                return (yield self._expression(prec.PLUS))
            if value in PREFIX_OPERATORS:
                head, binding = PREFIX_OPERATORS[value]
                return Expression(head, (yield self._expression(binding)))
            if value == "!!":
                return Expression(
                    "System`Not", Expression("System`Not", (yield self._expression(prec.NOT)))
                )
        raise self.unexpected(token)

    def number(self, token: Token) -> BaseElement:
        literal = token.value
        if "`" in literal or _significant_digits(literal) > _MACHINE_DIGITS:
            return real_literal(literal)
        mantissa, _, exponent = literal.partition("*^")
        if exponent and abs(int(exponent)) > _LITERAL_EXPONENT_LIMIT:
            # m*10^e as an expression: evaluation bounds the power as it bounds every power
            # (2*^100000000000 gives Overflow[] instead of computing for minutes)
            number = Real(float(mantissa)) if "." in mantissa else Integer(int(mantissa))
            power = Expression("System`Power", Integer(10), Integer(int(exponent)))
            return Expression("System`Times", number, power)
        if "." not in mantissa:
            value = int(mantissa)
            if exponent:
                power = int(exponent)
                if power < 0:
                    return Real(float(f"{mantissa}e{exponent}"))
                value *= 10**power
            return Integer(value)
        return Real(float(mantissa + ("e" + exponent if exponent else "")))

    def blank(self, token: Token) -> BaseElement:
        name, count, head, optional = token.value
        blank = Expression(_BLANK_HEADS[count], *([self.symbol(head)] if head else []))
        pattern = blank if name is None else Expression("System`Pattern", self.symbol(name), blank)
        if optional:
            return Expression("System`Optional", pattern)
        following = self.peek()
        if following.is_operator(":") and not following.space_before:
            # x_:d binds its default tightly: x:_+y_:d is Pattern[x, _ + Optional[y_, d]].
            self.advance()
            default = yield self._expression(prec.MINUS)
            return Expression("System`Optional", pattern, default)
        return pattern

    def group(self, opening: Token) -> BaseElement:
        self.depth += 1
        if self.peek().is_operator(")"):
            raise SyntaxError_("empty parentheses", self.text, opening.position)
        inner = yield self._expression(0)
        self.expect(")", opening)
        self.depth -= 1
        self._open_products.pop(id(inner), None)
        return inner

    def sequence(self, closing: str, opening: Token) -> list[BaseElement]:
        """Comma-separated expressions up to `closing`; an empty place is Null."""
        self.depth += 1
        items: list[BaseElement] = []
        if self.peek().is_operator(closing):
            self.advance()
            self.depth -= 1
            return items
        while True:
            token = self.peek()
            if token.is_operator(",", closing):
                items.append(SymbolNull)
            else:
                items.append((yield self._expression(0)))
            token = self.peek()
            if token.is_operator(","):
                self.advance()
                if not self.peek().is_operator(closing):
                    continue
                items.append(SymbolNull)
            self.expect(closing, opening)
            self.depth -= 1
            return items

    # -- arithmetic shapes -------------------------------------------------------------------
    def product(self, factors: list[BaseElement]) -> Expression:
        flat: list[BaseElement] = []
        for factor in factors:
            if self.is_open_product(factor):
                # taken up into this product: it is no longer open on its own
                del self._open_products[id(factor)]
                flat.extend(factor.elements)
            else:
                flat.append(factor)
        result = Expression(SymbolTimes, *flat)
        self._open_products[id(result)] = result
        return result

    def is_open_product(self, expr: BaseElement) -> bool:
        return self._open_products.get(id(expr)) is expr

    def negate(self, operand: BaseElement) -> BaseElement:
        """-x: a number literal changes sign, a product takes -1 (or a negated coefficient)."""
        if type(operand) is Integer:
            return Integer(-operand.value)
        if type(operand) is Real:
            return Real(-operand.value)
        if self.is_open_product(operand):
            first = operand.elements[0]
            if type(first) in (Integer, Real):
                return self.product([self.negate(first), *operand.elements[1:]])
            return self.product([Integer(-1), *operand.elements])
        return self.product([Integer(-1), operand])

    # -- infix and postfix operators ---------------------------------------------------------
    def parse_infix(self, token: Token, left: BaseElement) -> BaseElement:
        if token.kind != OPERATOR or token.value in ("(", "{"):
            return (yield from self.times_chain(left))
        value = token.value
        if value in ("+", "-"):
            return (yield from self.plus_chain(left))
        if value == "*":
            return (yield from self.times_chain(left))
        if value == "[":
            return (yield from self.application(left))
        if value in _COMPARISONS:
            return (yield from self.comparison_chain(left))
        if value in _FLAT_OPERATORS:
            head, binding = _FLAT_OPERATORS[value]
            operands = [left]
            while self.peek().is_operator(value) and not self.ends_input(self.peek()):
                self.advance()
                operands.append((yield self._expression(binding)))
            return Expression(head, *operands)
        self.advance()
        if value in _BINARY_OPERATORS:
            head, binding, right_associative = _BINARY_OPERATORS[value]
            right = yield self._expression(binding - 1 if right_associative else binding)
            return Expression(head, left, right)
        if value == ";":
            return (yield from self.compound(left))
        if value == ";;":
            return (yield from self.span(left))
        if value == "/":
            # a / b / c ... is read in one pass into one product: building a product per
            # division would copy the factors so far each time
            factors = [left]
            while True:
                divisor = yield self._expression(prec.DIVIDE)
                factors.append(Expression("System`Power", divisor, Integer(-1)))
                following = self.peek()
                if self.ends_input(following) or not following.is_operator("/"):
                    return self.product(factors)
                self.advance()
        if value == "^":
            return Expression("System`Power", left, (yield self._expression(prec.POWER - 1)))
        if value == ":":
            right = yield self._expression(prec.OPTIONAL)
            if type(left) is Symbol:
                return Expression("System`Pattern", left, right)
            return Expression("System`Optional", left, right)
        if value in POSTFIX_OPERATORS:
            return Expression(POSTFIX_OPERATORS[value][0], left)
        if value == "/:":
            return (yield from self.tag_assignment(left, token))
        if value == "//":
            return Expression((yield self._expression(prec.POSTFIX)), left)
        if value == "@":
            return Expression(left, (yield self._expression(prec.PREFIX - 1)))
        if value == "@@@":
            right = yield self._expression(prec.APPLY - 1)
            return Expression("System`Apply", left, right, ListExpression(Integer(1)))
        if value == "'":
            order = 1
            while self.peek().is_operator("'") and not self.peek().space_before:
                self.advance()
                order += 1
            return Expression(Expression("System`Derivative", Integer(order)), left)
        if value == "::":
            return self.message_name(left, token)
        if value == "~":
            function = yield self._expression(prec.INFIX_APPLICATION)
            if not self.peek().is_operator("~"):
                raise SyntaxError_(
                    'expected "~" after the function of a ~f~ b', self.text, self.peek().position
                )
            self.advance()
            return Expression(function, left, (yield self._expression(prec.INFIX_APPLICATION)))
        raise self.unexpected(token)

    def tag_assignment(self, tag: BaseElement, token: Token) -> BaseElement:
        """`f /: lhs = rhs`, `f /: lhs := rhs` and `f /: lhs =.`."""
        lhs = yield self._expression(prec.SET)
        # the input goes on past a line end until the assignment is complete
        operator = self.peek()
        if operator.is_operator("=."):
            self.advance()
            return Expression("System`TagUnset", tag, lhs)
        if not operator.is_operator("=", ":="):
            if operator.kind == END:
                raise self.unexpected(operator)
            raise SyntaxError_(
                'expected "=", ":=" or "=." after "/:"', self.text, operator.position
            )
        self.advance()
        rhs = yield self._expression(prec.SET - 1)
        head = "System`TagSet" if operator.value == "=" else "System`TagSetDelayed"
        return Expression(head, tag, lhs, rhs)

    def plus_chain(self, left: BaseElement) -> BaseElement:
        terms = [left]
        while True:
            token = self.peek()
            if self.ends_input(token) or not token.is_operator("+", "-"):
                return Expression(SymbolPlus, *terms)
            self.advance()
            term = yield self._expression(prec.PLUS)
            terms.append(self.negate(term) if token.value == "-" else term)

    def times_chain(self, left: BaseElement) -> BaseElement:
        factors = [left]
        while True:
            token = self.peek()
            if self.ends_input(token) or self.left_binding(token) != prec.TIMES:
                return self.product(factors)
            if token.is_operator("*"):
                self.advance()
            factors.append((yield self._expression(prec.TIMES)))

    def comparison_chain(self, left: BaseElement) -> BaseElement:
        operands, operators = [left], []
        while True:
            token = self.peek()
            if self.ends_input(token) or token.kind != OPERATOR or token.value not in _COMPARISONS:
                break
            self.advance()
            operators.append(token.value)
            operands.append((yield self._expression(prec.EQUAL)))
        if len(set(operators)) == 1:
            return Expression(_COMPARISONS[operators[0]], *operands)
        if all(op in _INEQUALITIES for op in operators):
            items = [operands[0]]
            for op, operand in zip(operators, operands[1:], strict=True):
                items.extend((Symbol(_COMPARISONS[op]), operand))
            return Expression("System`Inequality", *items)
        result = operands[0]
        for op, operand in zip(operators, operands[1:], strict=True):
            result = Expression(_COMPARISONS[op], result, operand)
        return result

    def compound(self, first: BaseElement) -> BaseElement:
        parts = [first]
        while True:
            token = self.peek()
            if self.ends_input(token) or token.is_operator(*_CLOSING):
                parts.append(SymbolNull)
                break
            parts.append((yield self._expression(prec.COMPOUND_EXPRESSION)))
            token = self.peek()
            if self.ends_input(token) or not token.is_operator(";"):
                break
            self.advance()
        return Expression("System`CompoundExpression", *parts)

    def span(self, start: BaseElement) -> BaseElement:
        """The rest of `start;;end;;step` after its first ";;": a missing end is All."""
        parts = [
            start,
            SymbolAll if self.span_part_missing() else (yield self._expression(prec.SPAN)),
        ]
        if self.peek().is_operator(";;") and not self.ends_input(self.peek()):
            self.advance()
            if not self.span_part_missing():
                parts.append((yield self._expression(prec.SPAN)))
        return Expression("System`Span", *parts)

    def span_part_missing(self) -> bool:
        token = self.peek()
        return self.ends_input(token) or token.is_operator(";;", ";", *_CLOSING)

    def application(self, head: BaseElement) -> BaseElement:
        opening = self.advance()
        following = self.peek()
        if following.is_operator("[") and following.position == opening.position + 1:
            self.advance()
            parts = yield from self.sequence("]", following)
            self.expect("]", opening)
            return Expression("System`Part", head, *parts)
        return Expression(head, *(yield from self.sequence("]", opening)))

    def message_name(self, symbol: BaseElement, token: Token) -> BaseElement:
        if type(symbol) is not Symbol:
            raise SyntaxError_('"::" must follow a symbol', self.text, token.position)
        tags = []
        while True:
            tag = self.advance()
            if tag.kind not in (SYMBOL, STRING):
                raise SyntaxError_('"::" must be followed by a name', self.text, tag.position)
            tags.append(String(tag.value))
            if not self.peek().is_operator("::"):
                return Expression("System`MessageName", symbol, *tags)
            self.advance()


def _based_number(base: int, digits: str) -> BaseElement:
    """The number `base^^digits`: an integer, or a real number when the digits have a point."""
    whole, point, fraction = digits.partition(".")
    value = int(whole or "0", base)
    if not point:
        return Integer(value)
    if fraction:
        value = value + Fraction(int(fraction, base), base ** len(fraction))
    try:
        return Real(float(value))
    except OverflowError:
        # as a decimal literal beyond the machine range reads
        return Real(math.inf)


def parse_all(text: str, definitions=None) -> list[BaseElement]:
    """All inputs of `text` (a file, or lines typed at the prompt), in order.

    An input ends at a line end outside brackets once it is complete; an operator at the end
    of a line continues the input on the next. Raises `IncompleteInput` when the text ends
    inside an input, `SyntaxError_` for any other unreadable text.
    """
    return Parser(text, definitions).parse_inputs()


def parse(text: str, definitions=None) -> BaseElement:
    """The one input of `text` as an expression.

    Symbol names resolve through `definitions.lookup_name` when definitions are given; without
    them a name starting with an uppercase letter or "$" is in System`, any other in Global`.
    A text holding several inputs (lines) gives them as one CompoundExpression; `parse_all`
    takes them one by one.
    """
    inputs = parse_all(text, definitions)
    if not inputs:
        raise IncompleteInput("the input is empty", text, len(text))
    if len(inputs) == 1:
        return inputs[0]
    return Expression("System`CompoundExpression", *inputs)


def is_incomplete(text: str) -> bool:
    """True when `text` is the beginning of an input that needs more lines."""
    try:
        parse_all(text)
    except IncompleteInput:
        return True
    except SyntaxError_:
        return False
    return False
