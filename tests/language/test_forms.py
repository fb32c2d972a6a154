"""Output forms: TeX and MathML, the layout forms, the number forms, Short and Shallow."""

from tests.language.table import language_test

test_tex_form = language_test(
    [
        ("TeXForm[x^2 / 3]", "\\frac{x^2}{3}"),
        ("TeXForm[Sin[x]]", "\\sin (x)"),
        ("TeXForm[Sin[x / 2]]", "\\sin \\left(\\frac{x}{2}\\right)"),
        ("TeXForm[Sqrt[1 + x]]", "\\sqrt{1+x}"),
        ("TeXForm[Sin[x]^2 + f[x]^2]", "f(x)^2+\\sin ^2(x)"),
        ("TeXForm[f'[x] + g''''[y] + Abs[z]]", "\\left| z\\right|+f'(x)+g^{(4)}(y)"),
        ("TeXForm[HoldForm[Integrate[x^2, x]]]", "\\int x^2 \\, dx"),
        ("TeXForm[HoldForm[Integrate[Sin[x], {x, 0, Pi}]]]", "\\int_{0}^{\\pi} \\sin (x) \\, dx"),
        ("TeXForm[HoldForm[Sum[1/k^2, {k, 1, n}]]]", "\\sum_{k=1}^{n} \\frac{1}{k^2}"),
        ("TeXForm[(a + b)^10]", "(a+b)^{10}"),
        ("TeXForm[-x / (1 + y)]", "-\\frac{x}{1+y}"),
        ("TeXForm[1/2]", "\\frac{1}{2}"),
        ("TeXForm[Pi r^2]", "\\pi r^2"),
        ("TeXForm[\\[Alpha] + \\[Beta]^2]", "\\alpha+\\beta^2"),
        ("TeXForm[f[x, y]]", "f(x,y)"),
        ("TeXForm[speed[t]]", "\\text{speed}(t)"),
        ("TeXForm[{1, a}]", "\\{1,a\\}"),
        ("TeXForm[a -> b]", "a\\to b"),
        ('TeXForm["a b"]', "\\text{a b}"),
        ("TeXForm[2.5*^20]", "2.5\\times 10^{20}"),
        (
            "TeXForm[{{1, 2}, {3, 4}}]",
            "\\left(\n\\begin{array}{cc}\n 1 & 2 \\\\\n 3 & 4\n\\end{array}\n\\right)",
        ),
        ("TeXForm[TableForm[{{1, 2}}]]", "\\begin{array}{cc}\n 1 & 2\n\\end{array}"),
        # the display rules of the user take part
        ("Format[g[x_]] := h[x]; TeXForm[g[x^2]]", "h(x^2)"),
        (
            'MakeBoxes[k[x_], form_] := SuperscriptBox[MakeBoxes[x, form], "*"]; TeXForm[k[y]]',
            "y^*",
        ),
        ("{TeXForm[x^2], x^2}", "{x^2, x ^ 2}"),
    ]
)

test_mathml_form = language_test(
    [
        (
            "MathMLForm[x^2 / 3]",
            '<math xmlns="http://www.w3.org/1998/Math/MathML">'
            "<mfrac><msup><mi>x</mi><mn>2</mn></msup><mn>3</mn></mfrac></math>",
        ),
        (
            "MathMLForm[Sin[a] <= 1]",
            '<math xmlns="http://www.w3.org/1998/Math/MathML"><mrow><mrow><mi>sin</mi>'
            "<mo>&#8289;</mo><mrow><mo>(</mo><mi>a</mi><mo>)</mo></mrow></mrow>"
            "<mo>≤</mo><mn>1</mn></mrow></math>",
        ),
    ]
)

test_layout_forms = language_test(
    [
        ("MatrixForm[{{1, 22, 3}, {-4, 5, x}}]", "1    22   3\n-4   5    x"),
        ("TableForm[{a, bb, c}]", "a\nbb\nc"),
        ("Grid[{{a, bb}, {ccc, d}}]", "a     bb\nccc   d"),
        ("Column[{1, 22, 333}]", "1\n22\n333"),
        ("Row[{a, b, c}]", "abc"),
        ('Row[{a, b, c}, ", "]', "a, b, c"),
        ("MatrixForm[x]", "x"),
        # a layout form stays as it is: only its display changes
        ("Head[MatrixForm[{{1}}]]", "MatrixForm"),
    ]
)

test_number_forms = language_test(
    [
        ("NumberForm[N[Pi], 4]", "3.142"),
        ("NumberForm[2.5, {4, 2}]", "2.50"),
        ("NumberForm[{N[Pi], N[E], x}, 3]", "{3.14, 2.72, x}"),
        ("NumberForm[1234567.89, 3]", "1.23×10^6"),
        ("NumberForm[5, 3]", "5"),
        ("ScientificForm[123456.]", "1.23456×10^5"),
        ("ScientificForm[0.000123, 2]", "1.2×10^(-4)"),
        ("TeXForm[ScientificForm[123456.]]", "1.23456\\times 10^5"),
        ("BaseForm[255, 16]", "ff_16"),
        ("BaseForm[-10, 2]", "-1010_2"),
        ("BaseForm[x, 2]", "x"),
    ]
)

test_abbreviating_forms = language_test(
    [
        (
            "Short[Range[100]]",
            "{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, <<81>>, 92, 93, 94, 95, 96, 97, 98, 99, 100}",
        ),
        ("Short[{a, b}]", "{a, b}"),
        ("Shallow[Range[20]]", "{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, <<10>>}"),
        ("Shallow[f[g[h[x, y]]], 2]", "f[g[h[<<2>>]]]"),
        ("Shallow[Range[5], {1, 2}]", "{1, 2, <<3>>}"),
    ]
)
