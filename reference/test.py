"""Plain-Python free-of test: the same algorithm as the compiled `norvex.eval.test`.

Loaded only by the differential tests and the benchmarks, never by the product.
"""

from norvex.core.atoms import Atom
from norvex.core.pattern import StopGenerator


class _StopGeneratorBaseElementIsFree(StopGenerator):
    pass


def item_is_free(item, form, evaluation):
    def yield_match(vars, rest):
        raise _StopGeneratorBaseElementIsFree(False)

    try:
        form.match(
            item,
            pattern_context={
                "yield_func": yield_match,
                "vars_dict": {},
                "evaluation": evaluation,
                "fully": False,
            },
        )
    except _StopGeneratorBaseElementIsFree as exc:
        return exc.value
    if isinstance(item, Atom):
        return True
    result = item_is_free(item.head, form, evaluation)
    if not result:
        return result
    for element in item.elements:
        if not item_is_free(element, form, evaluation):
            return False
    return True
