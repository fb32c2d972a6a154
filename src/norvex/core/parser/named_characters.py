"""Named characters: the `\\[Name]` escapes of strings and box texts."""

import re

NAMED_CHARACTERS: dict[str, str] = {
    "Sum": "\u2211",
    "Product": "\u220f",
    "Integral": "\u222b",
    "Infinity": "\u221e",
    "Pi": "\u03c0",
    "Degree": "\u00b0",
    "Element": "\u2208",
    "NotElement": "\u2209",
    "Rule": "\uf522",
    "Function": "\uf4a1",
    "RuleDelayed": "\uf51f",
    "RightArrow": "\u2192",
    "LeftArrow": "\u2190",
    "Equal": "\uf431",
    "NotEqual": "\u2260",
    "LessEqual": "\u2264",
    "GreaterEqual": "\u2265",
    "Times": "\u00d7",
    "Divide": "\u00f7",
    "Sqrt": "\u221a",
    "PartialD": "\u2202",
    "ImaginaryI": "\uf74e",
    "ExponentialE": "\uf74d",
    "And": "\u2227",
    "Or": "\u2228",
    "Not": "\u00ac",
    "ForAll": "\u2200",
    "Exists": "\u2203",
    "Union": "\u22c3",
    "Intersection": "\u22c2",
    "Cross": "\uf4a0",
    "Bullet": "\u2022",
    "Ellipsis": "\u2026",
    "NonBreakingSpace": "\u00a0",
    "Alpha": "\u03b1",
    "Beta": "\u03b2",
    "Gamma": "\u03b3",
    "Delta": "\u03b4",
    "Epsilon": "\u03f5",
    "Zeta": "\u03b6",
    "Eta": "\u03b7",
    "Theta": "\u03b8",
    "Iota": "\u03b9",
    "Kappa": "\u03ba",
    "Lambda": "\u03bb",
    "Mu": "\u03bc",
    "Nu": "\u03bd",
    "Xi": "\u03be",
    "Omicron": "\u03bf",
    "Rho": "\u03c1",
    "Sigma": "\u03c3",
    "Tau": "\u03c4",
    "Upsilon": "\u03c5",
    "Phi": "\u03d5",
    "Chi": "\u03c7",
    "Psi": "\u03c8",
    "Omega": "\u03c9",
    "CurlyEpsilon": "\u03b5",
    "CurlyTheta": "\u03d1",
    "CurlyKappa": "\u03f0",
    "CurlyPi": "\u03d6",
    "CurlyRho": "\u03f1",
    "FinalSigma": "\u03c2",
    "CurlyPhi": "\u03c6",
    "CapitalAlpha": "\u0391",
    "CapitalBeta": "\u0392",
    "CapitalGamma": "\u0393",
    "CapitalDelta": "\u0394",
    "CapitalEpsilon": "\u0395",
    "CapitalZeta": "\u0396",
    "CapitalEta": "\u0397",
    "CapitalTheta": "\u0398",
    "CapitalIota": "\u0399",
    "CapitalKappa": "\u039a",
    "CapitalLambda": "\u039b",
    "CapitalMu": "\u039c",
    "CapitalNu": "\u039d",
    "CapitalXi": "\u039e",
    "CapitalOmicron": "\u039f",
    "CapitalPi": "\u03a0",
    "CapitalRho": "\u03a1",
    "CapitalSigma": "\u03a3",
    "CapitalTau": "\u03a4",
    "CapitalUpsilon": "\u03a5",
    "CapitalPhi": "\u03a6",
    "CapitalChi": "\u03a7",
    "CapitalPsi": "\u03a8",
    "CapitalOmega": "\u03a9",
}

# Named characters that stand for a symbol when they appear outside strings.
SYMBOL_CHARACTERS: dict[str, str] = {
    "Pi": "Pi",
    "Infinity": "Infinity",
    "ImaginaryI": "I",
    "ExponentialE": "E",
    "Degree": "Degree",
}

# Characters that stand for an operator outside strings, by the operator's text. `→` and `∈`
# are what users paste for a rule and for membership.
OPERATOR_CHARACTERS: dict[str, str] = {
    "\u2227": "&&",
    "\u2228": "||",
    "\u00ac": "!",
    "\uf522": "->",
    "\u2192": "->",
    "\uf51f": ":>",
    "\uf4a1": "|->",
    "\u21a6": "|->",
    "\u29f4": ":>",
    "\uf431": "==",
    "\u2260": "!=",
    "\u2264": "<=",
    "\u2265": ">=",
    "\u00d7": "*",
    "\u00f7": "/",
    "\u2208": "\u2208",
    "\u2209": "\u2209",
}

# Characters outside strings that are a symbol by themselves.
SYMBOL_LETTERS: dict[str, str] = {"\u03c0": "Pi", "\u221e": "Infinity"}

_NAMED_ESCAPE = re.compile(r"\\\[([A-Za-z0-9]+)\]")


def replace_named_characters(text: str) -> str:
    """`text` with every known `\\[Name]` replaced by its character; unknown names stay."""
    if "\\[" not in text:
        return text
    return _NAMED_ESCAPE.sub(lambda m: NAMED_CHARACTERS.get(m.group(1), m.group(0)), text)
