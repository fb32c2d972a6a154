"""Arrays made over: ArrayReshape and ArrayFlatten; sliding sums over lists: ListConvolve and
ListCorrelate; counts of data in bins: BinCounts."""

import math

from norvex.builtin.sorting import _numeric_value
from norvex.core.atoms import Integer, Integer0
from norvex.core.builtin import Builtin
from norvex.core.expression import Expression
from norvex.core.list import ListExpression
from norvex.core.symbols import SymbolPlus, SymbolTimes


def _leaves(expr) -> list:
    if expr.has_form("System`List", None):
        return [leaf for element in expr.elements for leaf in _leaves(element)]
    return [expr]


class ArrayReshape(Builtin):
    """`ArrayReshape[list, {n1, n2, ...}]`: the elements of list, flattened, arranged in an
    array of dimensions n1 x n2 x ..., cut or padded with 0 at the end;
    `ArrayReshape[list, dims, x]` pads with x.

    >> ArrayReshape[Range[6], {2, 3}]
     = {{1, 2, 3}, {4, 5, 6}}
    >> ArrayReshape[{a, b, c}, {2, 2}]
     = {{a, b}, {c, 0}}
    """

    expected_args = (2, 3)
    summary_text = "arrange the elements of a list in an array"

    def eval(self, expr, dims, evaluation):
        "ArrayReshape[expr_List, dims_List]"
        return self.eval_padded(expr, dims, Integer0, evaluation)

    def eval_padded(self, expr, dims, padding, evaluation):
        "ArrayReshape[expr_List, dims_List, padding_]"
        if not dims.elements or not all(type(d) is Integer and d.value >= 0 for d in dims.elements):
            return None
        sizes = [d.value for d in dims.elements]
        count = math.prod(sizes)
        if count > 10**7:
            return None
        leaves = _leaves(expr)[:count]
        leaves += [padding] * (count - len(leaves))

        def build(offset: int, level: int):
            if level == len(sizes):
                return leaves[offset]
            step = math.prod(sizes[level + 1 :])
            return ListExpression(
                *(build(offset + k * step, level + 1) for k in range(sizes[level]))
            )

        return build(0, 0)


class ArrayFlatten(Builtin):
    """`ArrayFlatten[{{m11, m12, ...}, {m21, m22, ...}, ...}]`: the block matrix of the
    matrices mij.

    >> ArrayFlatten[{{{{1, 2}}, {{3}}}, {{{4, 5}}, {{6}}}}]
     = {{1, 2, 3}, {4, 5, 6}}
    >> ArrayFlatten[{{IdentityMatrix[2], {{a}, {b}}}}]
     = {{1, 0, a}, {0, 1, b}}
    """

    expected_args = 1
    summary_text = "the block matrix of a matrix of matrices"

    def eval(self, blocks, evaluation):
        "ArrayFlatten[blocks_List]"
        rows = []
        for block_row in blocks.elements:
            if not block_row.has_form("System`List", None) or not block_row.elements:
                return None
            parts = [block.elements for block in block_row.elements if _is_matrix(block)]
            if len(parts) != len(block_row.elements):
                return None
            heights = {len(part) for part in parts}
            if len(heights) != 1:
                return None
            for k in range(heights.pop()):
                rows.append(ListExpression(*(e for part in parts for e in part[k].elements)))
        return ListExpression(*rows)


def _is_matrix(element) -> bool:
    return element.has_form("System`List", None) and all(
        row.has_form("System`List", None) for row in element.elements
    )


def _sliding(kernel, items, reverse: bool):
    size = len(kernel)
    weights = kernel[::-1] if reverse else kernel
    return ListExpression(
        *(
            Expression(
                SymbolPlus,
                *(
                    Expression(SymbolTimes, w, x)
                    for w, x in zip(weights, items[i : i + size], strict=True)
                ),
            )
            for i in range(len(items) - size + 1)
        )
    )


class ListConvolve(Builtin):
    """`ListConvolve[kernel, list]`: the convolution of kernel with list, the sums of the
    kernel reversed times each run of as many elements of list.

    >> ListConvolve[{1, 1}, {1, 2, 3}]
     = {3, 5}
    >> ListConvolve[{a, b}, {x, y, z}]
     = {b x + a y, b y + a z}
    """

    expected_args = 2
    summary_text = "the convolution of a kernel with a list"
    reverse = True

    def eval(self, kernel, items, evaluation):
        "%(name)s[kernel_List, items_List]"
        if not kernel.elements or len(kernel.elements) > len(items.elements):
            return None
        return _sliding(kernel.elements, items.elements, self.reverse)


class ListCorrelate(ListConvolve):
    """`ListCorrelate[kernel, list]`: the correlation of kernel with list, the sums of the
    kernel times each run of as many elements of list.

    >> ListCorrelate[{a, b}, {x, y, z}]
     = {a x + b y, a y + b z}
    """

    summary_text = "the correlation of a kernel with a list"
    reverse = False


class BinCounts(Builtin):
    """`BinCounts[data, {min, max, dx}]`: how many of the numbers of data fall in each of the
    bins from min to max of width dx (each bin holding its lower end); `BinCounts[data, dx]`
    bins from a multiple of dx below the least to above the greatest.

    >> BinCounts[{1, 2, 2, 3, 5}, {0, 6, 2}]
     = {1, 3, 1}
    >> BinCounts[{1, 3, 2, 1, 4, 5, 6, 2}, 2]
     = {2, 3, 2, 1}
    """

    expected_args = 2
    summary_text = "count the data in bins"

    def eval(self, data, bins, evaluation):
        "BinCounts[data_List, bins_]"
        values = [_numeric_value(x, evaluation) for x in data.elements]
        if any(v is None for v in values):
            return None
        if bins.has_form("System`List", 3):
            bounds = [_numeric_value(b, evaluation) for b in bins.elements]
        else:
            width = _numeric_value(bins, evaluation)
            if width is None or width <= 0 or not values:
                return None
            low = math.floor(min(values) / width) * width
            high = (math.floor(max(values) / width) + 1) * width
            bounds = [low, high, width]
        if any(b is None for b in bounds) or bounds[2] <= 0:
            return None
        low, high, width = bounds
        count = math.ceil((high - low) / width - 1e-12)
        if count > 10**7:
            return None
        counts = [0] * max(count, 0)
        for value in values:
            if low <= value < high:
                index = math.floor((value - low) / width)
                if index < len(counts):
                    counts[index] += 1
        return ListExpression(*map(Integer, counts))
