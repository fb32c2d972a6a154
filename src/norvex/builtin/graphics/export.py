"""`Export`: a picture written as PNG, SVG, PDF or JPEG, an expression as text."""

import os

from norvex.core.atoms import String
from norvex.core.attributes import A_PROTECTED
from norvex.core.builtin import Builtin
from norvex.core.symbols import Symbol

# File endings -> format names, as `Export` names them.
_FORMATS = {
    ".png": "PNG",
    ".svg": "SVG",
    ".pdf": "PDF",
    ".jpg": "JPEG",
    ".jpeg": "JPEG",
    ".txt": "Text",
    ".m": "Package",
    ".wl": "Package",
}
_PICTURE_FORMATS = {"PNG": "png", "SVG": "svg", "PDF": "pdf", "JPEG": "jpg"}


class Export(Builtin):
    """`Export["file.ext", expr]`: writes `expr` to the file in the format its ending names
    (`.png`, `.svg`, `.pdf`, `.jpg` for pictures; `.txt` for the expression's text in
    OutputForm, `.m`/`.wl` in InputForm) and gives the file's name;
    `Export["file", expr, "format"]` names the format.
    """

    attributes = A_PROTECTED
    summary_text = "write an expression or a picture to a file"
    messages = {
        "chtype": "First argument `1` is not a valid file specification.",
        "infer": "Cannot infer format of file `1`.",
        "fmtnosup": "`1` is not a supported Export format.",
        "type": "`1` cannot be exported to the `2` format.",
        "noopen": "Cannot open `1`.",
        "nomod": "Exporting pictures needs matplotlib (pip install norvex[plot]).",
    }

    def eval(self, file, expr, evaluation):
        "Export[file_, expr_]"
        name = file.get_string_value()
        if name is None:
            evaluation.message("Export", "chtype", file)
            return Symbol("System`$Failed")
        file_format = _FORMATS.get(os.path.splitext(name)[1].lower())
        if file_format is None:
            evaluation.message("Export", "infer", file)
            return Symbol("System`$Failed")
        return _export(name, expr, file_format, evaluation)

    def eval_format(self, file, expr, fileformat, evaluation):
        "Export[file_, expr_, fileformat_String]"
        name = file.get_string_value()
        if name is None:
            evaluation.message("Export", "chtype", file)
            return Symbol("System`$Failed")
        known = {value.upper(): value for value in _FORMATS.values()}
        chosen = known.get(fileformat.value.upper())
        if chosen is None:
            evaluation.message("Export", "fmtnosup", fileformat)
            return Symbol("System`$Failed")
        return _export(name, expr, chosen, evaluation)


def _export(name: str, expr, file_format: str, evaluation):
    from norvex.core.forms import format_expr

    if file_format in _PICTURE_FORMATS:
        try:
            from norvex.graphics.render import is_picture, render
        except ImportError:
            evaluation.message("Export", "nomod")
            return Symbol("System`$Failed")
        if not is_picture(expr):
            evaluation.message("Export", "type", expr, file_format)
            return Symbol("System`$Failed")
        data = render(expr, _PICTURE_FORMATS[file_format])
    else:
        form = "OutputForm" if file_format == "Text" else "InputForm"
        data = (format_expr(expr, form, evaluation) + "\n").encode("utf-8")
    try:
        with open(os.path.expanduser(name), "wb") as stream:
            stream.write(data)
    except OSError:
        evaluation.message("Export", "noopen", String(name))
        return Symbol("System`$Failed")
    return String(name)
