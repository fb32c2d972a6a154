// norvex.builtin.arithmetic: the builtins for complex numbers, number heads, directed
// infinities, conditional expressions, domain membership, assumptions, sums and products.
//
// Every builtin is an ordinary Python class built from the host framework's bases; the
// framework reads its class attributes and turns each eval method into a rule for the pattern
// in the method's __doc__.
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "norvex/norvex.hpp"

namespace {

using norvex::call;
using norvex::call_method;
using norvex::call_method_kw;
using norvex::Name;
using norvex::Ref;

// Handed to norvex::ClassBuilder with every class built in add_described. It is the same text as
// the module name given to NORVEX_MODULE at the end, so the two have to be changed together.
constexpr const char* kModuleName = "norvex.builtin.arithmetic";

// ---------------------------------------------------------------------------------------------
// What the module takes from the host package. Filled once when the module executes and kept
// for the life of the process (the module cannot be initialised twice).

struct Imported {
    norvex::Kept Optional;
    norvex::Kept Abs;
    norvex::Kept dynamic_scoping;
    norvex::Kept NORVEX3_COMPLEX_I;
    norvex::Kept NORVEX3_COMPLEX_I_NEG;
    norvex::Kept Complex;
    norvex::Kept Integer;
    // Shared atoms for 0, 1 and -1. Methods such as Boole, Im and Arg hand out new references to 0
    // and 1 instead of building fresh atoms, and 1 and -1 are also keys of the direction table
    // used by DirectedInfinity.
    norvex::Kept Integer0;
    norvex::Kept Integer1;
    norvex::Kept IntegerM1;
    norvex::Kept Rational;
    norvex::Kept Real;
    norvex::Kept String;
    norvex::Kept A_HOLD_REST;
    norvex::Kept A_LISTABLE;
    norvex::Kept A_NO_ATTRIBUTES;
    norvex::Kept A_NUMERIC_FUNCTION;
    norvex::Kept A_PROTECTED;
    // The classes from here to Test are the bases named in the table of add_classes. Two of them
    // are needed for more than that: Arg calls the eval of MPMathFunction or SympyFunction
    // directly when its Method option asks for it, and IterationFunction supplies the rules that
    // Sum and Product extend.
    norvex::Kept Builtin;
    norvex::Kept IterationFunction;
    norvex::Kept MPMathFunction;
    norvex::Kept Predefined;
    norvex::Kept PrefixOperator;
    norvex::Kept SympyFunction;
    norvex::Kept SympyObject;
    norvex::Kept Test;
    norvex::Kept from_sympy;
    // Goes in front of the symbol name that stands for Undefined on the SymPy side; see
    // undefined_sympy_name.
    norvex::Kept sympy_symbol_prefix;
    norvex::Kept LibraryName;
    norvex::Kept BaseElement;
    norvex::Kept Evaluation;
    norvex::Kept Expression;
    // The five infinities from here to NORVEX3_NEG_INFINITY are ready-made expressions that
    // DirectedInfinity returns as they stand, without a further construction step.
    norvex::Kept NORVEX3_COMPLEX_INFINITY;
    norvex::Kept NORVEX3_I_INFINITY;
    norvex::Kept NORVEX3_I_NEG_INFINITY;
    norvex::Kept NORVEX3_INFINITY;
    norvex::Kept NORVEX3_NEG_INFINITY;
    // Builds DirectedInfinity[direction] for a direction that has no ready-made infinity.
    norvex::Kept PredefinedExpression;
    norvex::Kept ListExpression;
    norvex::Kept Atom;
    norvex::Kept Symbol;
    // SymbolFalse and SymbolTrue are tested by address in this module, for instance
    // `decision.get() == im.SymbolTrue`. Those tests are right as long as the host hands out one
    // object for each of the two symbols.
    norvex::Kept SymbolFalse;
    norvex::Kept SymbolList;
    norvex::Kept SymbolPlus;
    norvex::Kept SymbolTimes;
    norvex::Kept SymbolTrue;
    norvex::Kept SymbolAnd;
    norvex::Kept SymbolDirectedInfinity;
    norvex::Kept SymbolInfix;
    norvex::Kept SymbolPossibleZeroQ;
    norvex::Kept SymbolTable;
    norvex::Kept SymbolUndefined;
    // Supplies the conditions already in force, to which Assuming adds its own.
    norvex::Kept get_assumptions_list;
    // Numeric evaluation, the fallback DirectedInfinity uses when eval_Sign has no answer.
    norvex::Kept eval_N;
    // Gives the direction with its magnitude removed, or None when it cannot tell; None is what
    // sends DirectedInfinity to the numeric fallback.
    norvex::Kept eval_Sign;
};
// Defined before kImports because that table stores the addresses of these members. The members
// are empty until arithmetic_exec has run the imports, so nothing may read them at static
// initialisation.
Imported im{};

// The imports, in the order they run; a failure fails the module's import.
const norvex::Import kImports[] = {
    {"typing", "Optional", &im.Optional},
    {"norvex.builtin.numeric", "Abs", &im.Abs},
    {"norvex.builtin.scoping", "dynamic_scoping", &im.dynamic_scoping},
    {"norvex.core.atoms", "NORVEX3_COMPLEX_I", &im.NORVEX3_COMPLEX_I},
    {"norvex.core.atoms", "NORVEX3_COMPLEX_I_NEG", &im.NORVEX3_COMPLEX_I_NEG},
    {"norvex.core.atoms", "Complex", &im.Complex},
    {"norvex.core.atoms", "Integer", &im.Integer},
    {"norvex.core.atoms", "Integer0", &im.Integer0},
    {"norvex.core.atoms", "Integer1", &im.Integer1},
    {"norvex.core.atoms", "IntegerM1", &im.IntegerM1},
    {"norvex.core.atoms", "Rational", &im.Rational},
    {"norvex.core.atoms", "Real", &im.Real},
    {"norvex.core.atoms", "String", &im.String},
    {"norvex.core.attributes", "A_HOLD_REST", &im.A_HOLD_REST},
    {"norvex.core.attributes", "A_LISTABLE", &im.A_LISTABLE},
    {"norvex.core.attributes", "A_NO_ATTRIBUTES", &im.A_NO_ATTRIBUTES},
    {"norvex.core.attributes", "A_NUMERIC_FUNCTION", &im.A_NUMERIC_FUNCTION},
    {"norvex.core.attributes", "A_PROTECTED", &im.A_PROTECTED},
    {"norvex.core.builtin", "Builtin", &im.Builtin},
    {"norvex.core.builtin", "IterationFunction", &im.IterationFunction},
    {"norvex.core.builtin", "MPMathFunction", &im.MPMathFunction},
    {"norvex.core.builtin", "Predefined", &im.Predefined},
    {"norvex.core.builtin", "PrefixOperator", &im.PrefixOperator},
    {"norvex.core.builtin", "SympyFunction", &im.SympyFunction},
    {"norvex.core.builtin", "SympyObject", &im.SympyObject},
    {"norvex.core.builtin", "Test", &im.Test},
    {"norvex.core.convert.sympy", "from_sympy", &im.from_sympy},
    {"norvex.core.convert.sympy", "sympy_symbol_prefix", &im.sympy_symbol_prefix},
    {"norvex.core.libraries", "LibraryName", &im.LibraryName},
    {"norvex.core.element", "BaseElement", &im.BaseElement},
    {"norvex.core.evaluation", "Evaluation", &im.Evaluation},
    {"norvex.core.expression", "Expression", &im.Expression},
    {"norvex.core.expression_predefined", "NORVEX3_COMPLEX_INFINITY", &im.NORVEX3_COMPLEX_INFINITY},
    {"norvex.core.expression_predefined", "NORVEX3_I_INFINITY", &im.NORVEX3_I_INFINITY},
    {"norvex.core.expression_predefined", "NORVEX3_I_NEG_INFINITY", &im.NORVEX3_I_NEG_INFINITY},
    {"norvex.core.expression_predefined", "NORVEX3_INFINITY", &im.NORVEX3_INFINITY},
    {"norvex.core.expression_predefined", "NORVEX3_NEG_INFINITY", &im.NORVEX3_NEG_INFINITY},
    {"norvex.core.expression_predefined", "PredefinedExpression", &im.PredefinedExpression},
    {"norvex.core.list", "ListExpression", &im.ListExpression},
    {"norvex.core.symbols", "Atom", &im.Atom},
    {"norvex.core.symbols", "Symbol", &im.Symbol},
    {"norvex.core.symbols", "SymbolFalse", &im.SymbolFalse},
    {"norvex.core.symbols", "SymbolList", &im.SymbolList},
    {"norvex.core.symbols", "SymbolPlus", &im.SymbolPlus},
    {"norvex.core.symbols", "SymbolTimes", &im.SymbolTimes},
    {"norvex.core.symbols", "SymbolTrue", &im.SymbolTrue},
    {"norvex.core.systemsymbols", "SymbolAnd", &im.SymbolAnd},
    {"norvex.core.systemsymbols", "SymbolDirectedInfinity", &im.SymbolDirectedInfinity},
    {"norvex.core.systemsymbols", "SymbolInfix", &im.SymbolInfix},
    {"norvex.core.systemsymbols", "SymbolPossibleZeroQ", &im.SymbolPossibleZeroQ},
    {"norvex.core.systemsymbols", "SymbolTable", &im.SymbolTable},
    {"norvex.core.systemsymbols", "SymbolUndefined", &im.SymbolUndefined},
    {"norvex.eval.inference", "get_assumptions_list", &im.get_assumptions_list},
    {"norvex.eval.nevaluator", "eval_N", &im.eval_N},
    {"norvex.eval.numeric", "eval_Sign", &im.eval_Sign},
};

// From SymPy, looked up when first needed (need_sympy): importing SymPy takes longer than the
// rest of the start, and most inputs never need it.
struct SympyParts {
    norvex::Kept I;
    norvex::Kept re;
    norvex::Kept im;
    norvex::Kept oo;
    norvex::Kept zoo;
    norvex::Kept Mul;
    norvex::Kept Piecewise;
    norvex::Kept Symbol;
    norvex::Kept summation;
    norvex::Kept product;
    // Doubles as the mark that the whole structure is filled: need_sympy tests this member alone,
    // so it has to be stored after the others.
    norvex::Kept Basic;
};
// Empty until need_sympy succeeds. Code that reads a member must call need_sympy first; re_eval
// and im_eval may name a member earlier since they pass it by reference and sympy_part fills the
// structure before using it.
SympyParts sp{};

// Stops at the first lookup that fails, with the Python exception left set. Members stored up to
// then stay, but Basic is still empty, so the next need_sympy starts again from the top and
// overwrites them.
int find_sympy_parts() {
    // Imported as the host imports it: in a thread of its own, which an interruption of this
    // evaluation (Ctrl-C, a time constraint) cannot stop half-way.
    Ref imported = norvex::import_from("norvex.core.libraries", "imported");
    // Each lookup is checked before the next begins, since calling into Python with an exception
    // already set can hide or replace that exception.
    if (!imported) return -1;
    Ref name = norvex::text("sympy");
    if (!name) return -1;
    Ref sympy = call(imported.get(), name);
    if (!sympy) return -1;
    // Pairs an attribute of the sympy module with the member that keeps it. A new SymPy function
    // needs a member in SympyParts and a row here; the loop below does the rest.
    const struct {
        const char* name;
        norvex::Kept* member;
    } parts[] = {
        {"I", &sp.I},
        {"re", &sp.re},
        {"im", &sp.im},
        {"oo", &sp.oo},
        {"zoo", &sp.zoo},
        {"Mul", &sp.Mul},
        {"Piecewise", &sp.Piecewise},
        {"Symbol", &sp.Symbol},
        {"summation", &sp.summation},
        {"product", &sp.product},
    };
    // Attributes are read one at a time so that a name SymPy lacks surfaces as the ordinary
    // AttributeError for that name.
    for (const auto& part : parts) {
        Ref value = Ref::steal(PyObject_GetAttrString(sympy.get(), part.name));
        if (!value) return -1;
        *part.member = std::move(value);
    }
    // Fetched from the module that defines it and stored after the loop. Storing it any earlier
    // would let need_sympy report success while some of the other members were still empty.
    Ref basic = norvex::import_from("sympy.core.basic", "Basic");
    if (!basic) return -1;
    sp.Basic = std::move(basic);
    return 0;
}

// Fills `sp` on the first call; -1 with the exception set when SymPy cannot be imported.
int need_sympy() {
    // The fast path: once the structure is complete, a call costs one test of a pointer.
    if (sp.Basic) return 0;
    return find_sympy_parts();
}

// Values the module makes itself and keeps for the process.
struct Made {
    // The same dict object that the module exposes as `map_direction_infinity`, so a change made
    // to it from Python is seen by eval_directed_infinity too.
    norvex::Kept map_direction_infinity;
    norvex::Kept real_number_classes;  // (Integer, Rational, Real)
    // Stands for the options when Arg's eval is called without them. It is shared between calls,
    // so it must not be modified.
    norvex::Kept empty_dict;
    // The three accepted values of Arg's Method option, compared in arg_eval in the order
    // Automatic, mpmath, sympy.
    norvex::Kept method_automatic;
    norvex::Kept method_mpmath;
    norvex::Kept method_sympy;
    // The host's symbol prefix followed by System`Undefined: the name of the SymPy symbol that
    // fills the second branch of a converted ConditionalExpression.
    norvex::Kept undefined_sympy_name;
    // The magnitude a kept direction must have. It is compared with the absolute value of a real
    // direction, and subtracted from the squared magnitude of a complex one.
    norvex::Kept float_one;
    // How far re^2 + im^2 may be from 1 for a complex direction still to count as having magnitude
    // 1. The value is 1e-9, and the test is strict.
    norvex::Kept tolerance;
    norvex::Kept int_one;
    norvex::Kept int_minus_one;
    norvex::Kept kw_complex;  // ("complex",)
    // The symbol System`Simplify, used as the head of the question that ConditionalExpression asks
    // about its condition.
    norvex::Kept Simplify;
    // The class Arg itself, stored by add_described. arg_eval needs it to name the point in the
    // method resolution order after which the inherited eval is searched, the part that `super()`
    // plays in Python source.
    norvex::Kept Arg;
    // The class Element, stored by add_described. Its own eval method calls it to build
    // Element[item, domain] tests and the reduced result.
    norvex::Kept Element;
};
// Filled in three steps during arithmetic_exec: most members by make_values, the direction table
// by add_map_direction_infinity, and the classes Arg and Element by add_described. The methods
// that read them run after that.
Made mk{};

// Python strings for the attribute names, method names, dict keys and message tags used below,
// held in one place so that call sites do not build them anew.
Name s_evaluate{"evaluate"};
Name s_to_sympy{"to_sympy"};
Name s_value{"value"};
Name s_real{"real"};
Name s_imag{"imag"};
Name s_is_zero{"is_zero"};
Name s_get_string_value{"get_string_value"};
Name s_get_option{"get_option"};
Name s_message{"message"};
Name s_get_name{"get_name"};
Name s_get_result{"get_result"};
Name s_expand{"expand"};
Name s_simplify{"simplify"};
Name s_as_real_imag{"as_real_imag"};
Name s_is_integer{"is_integer"};
Name s_is_finite{"is_finite"};
Name s_is_constant{"is_constant"};
Name s_is_Relational{"is_Relational"};
Name s_is_Boolean{"is_Boolean"};
Name s_copy{"copy"};
Name s_update{"update"};
Name s_eval{"eval"};
Name s_sympy_obj{"sympy_obj"};
Name s_evaluation{"evaluation"};
Name s_convert_all_global_functions{"convert_all_global_functions"};
Name s_rules{"rules"};
// Names with the System` context in front, as has_form takes them when it checks the head of an
// expression.
Name s_System_Sum{"System`Sum"};
Name s_System_Product{"System`Product"};
Name s_System_List{"System`List"};
Name s_System_Underflow{"System`Underflow"};
Name s_System_Overflow{"System`Overflow"};
Name s_Element{"Element"};
Name s_bset{"bset"};
Name s_meth{"meth"};
Name s_Method{"Method"};
// The key under which Assuming hands its list to dynamic_scoping, with the context included.
Name s_assumptions_name{"System`$Assumptions"};

// ---------------------------------------------------------------------------------------------
// Small helpers over the host's objects.

// Expression(head, *items), items being any sequence.
Ref expression_of(PyObject* head, PyObject* items) {
    // Accepts a list or tuple without copying and turns other iterables into a list. `seq` owns
    // the items while the raw pointers below are in use.
    Ref seq = Ref::steal(PySequence_Fast(items, "expression elements must be a sequence"));
    if (!seq) return {};
    Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.get());
    PyObject** src = PySequence_Fast_ITEMS(seq.get());
    // Room for the n items, the head, and one spare slot in front. The call starts at argv + 1 and
    // passes PY_VECTORCALL_ARGUMENTS_OFFSET, which allows the callee to overwrite the slot before
    // its arguments for the time of the call. For two items the vector has 4 slots and the call
    // passes 3 arguments: argv[1] is the head, argv[2] and argv[3] the items.
    std::vector<PyObject*> argv(static_cast<size_t>(n) + 2);
    argv[1] = head;
    for (Py_ssize_t k = 0; k < n; ++k) argv[static_cast<size_t>(k) + 2] = src[k];
    // The pointers in argv are borrowed: the head belongs to the caller and the items to `seq`,
    // and both outlive the call. With no items the call is simply Expression(head).
    return Ref::steal(
        PyObject_Vectorcall(im.Expression, argv.data() + 1,
                            static_cast<size_t>(n + 1) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

// obj.to_sympy(**kwargs); kwargs may be nullptr (no keywords).
Ref to_sympy(PyObject* obj, PyObject* kwargs) {
    // The method is looked up first and then called with no positional arguments, because
    // VectorcallDict takes the keywords as a dict and accepts a null pointer for none.
    Ref method = norvex::getattr(obj, s_to_sympy);
    if (!method) return {};
    return Ref::steal(PyObject_VectorcallDict(method.get(), nullptr, 0, kwargs));
}

// Runs the host's evaluation and returns a new reference, or an empty Ref with the exception set.
// Callers must test the result before they use it.
Ref evaluate(PyObject* obj, PyObject* evaluation) {
    return call_method(obj, s_evaluate, evaluation);
}

// 1 when obj equals the str `text` (an interned name), 0 when not, -1 on error.
int equals(PyObject* obj, PyObject* text) {
    // PyUnicode_Compare returns -1 for "less" as well as for an error, so only its zero is used.
    // The exact type check confines this path to plain str objects; other objects, including
    // subclasses of str, go through their own == below.
    if (PyUnicode_CheckExact(obj)) return PyUnicode_Compare(obj, text) == 0 ? 1 : 0;
    return PyObject_RichCompareBool(obj, text, Py_EQ);
}

// a | b | ... of the host's attribute flags.
Ref flags(std::initializer_list<PyObject*> parts) {
    // Starts from the first flag, so the list must hold at least one. With {a, b, c} the loop
    // computes (a | b) | c.
    Ref acc = Ref::borrow(*parts.begin());
    for (auto it = parts.begin() + 1; it != parts.end(); ++it) {
        // The old value is read before the assignment replaces it. An empty result means that the
        // | failed, and it goes back to the caller with the exception still set.
        acc = Ref::steal(PyNumber_Or(acc.get(), *it));
        if (!acc) return acc;
    }
    return acc;
}

// Parses (expr, **kwargs) for the to_sympy methods: `expr` by position or by name, every other
// keyword collected into a new dict.
bool parse_expr_kwargs(const char* function, PyObject* const* args, Py_ssize_t nargsf,
                       PyObject* kwnames, PyObject*& expr, Ref& kwargs) {
    // The count may carry the vectorcall offset flag in its top bit; this macro strips it and
    // leaves the number of positional arguments.
    Py_ssize_t nargs = PyVectorcall_NARGS(static_cast<size_t>(nargsf));
    if (nargs > 1) {
        // The message counts self, as Python does for a method written in Python. A call with two
        // positional arguments therefore reports "takes 2 positional arguments but 3 were given".
        PyErr_Format(PyExc_TypeError, "%s() takes 2 positional arguments but %zd were given",
                     function, nargs + 1);
        return false;
    }
    // A borrowed pointer: the caller's argument array keeps the expression alive for the duration
    // of the call. Null means that it has not been seen yet, which the keyword loop and the final
    // check both rely on.
    expr = nargs == 1 ? args[0] : nullptr;
    // Made even when no keywords were given, so a method that succeeds in parsing can read or copy
    // the dict without testing for its absence.
    kwargs = Ref::steal(PyDict_New());
    if (!kwargs) return false;
    Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
    for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* key = PyTuple_GET_ITEM(kwnames, k);
        // In this calling convention the keyword values follow the positional ones in the same
        // array. With one positional argument, the first keyword's value is args[1].
        PyObject* value = args[nargs + k];
        if (PyUnicode_Check(key) && PyUnicode_CompareWithASCIIString(key, "expr") == 0) {
            // Catches the expression given twice, once by position and once by name, which Python
            // itself would refuse.
            if (expr != nullptr) {
                PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument 'expr'",
                             function);
                return false;
            }
            expr = value;
            continue;
        }
        if (PyDict_SetItem(kwargs.get(), key, value) < 0) return false;
    }
    // Reached with a null pointer when the expression came neither by position nor as `expr`.
    // Testing after the loop is what lets the keyword appear anywhere among the others.
    if (expr == nullptr) {
        PyErr_Format(PyExc_TypeError, "%s() missing 1 required positional argument: 'expr'",
                     function);
        return false;
    }
    return true;
}

// A copy of kwargs with convert_all_global_functions=True.
Ref with_global_functions(PyObject* kwargs) {
    // The dict is copied because the caller goes on using the original for the iterator bounds,
    // which are converted without this setting.
    Ref copy = Ref::steal(PyDict_Copy(kwargs));
    if (!copy || PyDict_SetItem(copy.get(), s_convert_all_global_functions, Py_True) < 0) return {};
    return copy;
}

using norvex::Args;
using norvex::ArgType;
using norvex::Signature;

// ---------------------------------------------------------------------------------------------
// create_infix

Signature<4> sig_create_infix{"create_infix", {{{"items"}, {"operator"}, {"prec"}, {"grouping"}}}};

// Counts the operands first, since a single one is returned as it is, with no Infix around it.
// With none, the result is an Infix over an empty list. Otherwise the operator, precedence and
// grouping are turned into a String, an Integer and a Symbol atom, so that the result consists of
// host elements and not of plain Python values.
PyObject* create_infix(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<4> a;
    if (!sig_create_infix.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* items = a[0];
    Py_ssize_t n = PyObject_Length(items);
    if (n < 0) return nullptr;
    if (n == 1) return PySequence_GetItem(items, 0);
    // The operands become a tuple because PyObject_Call takes its positional arguments as one:
    // ListExpression then receives each operand as a separate argument.
    Ref operands = Ref::steal(PySequence_Tuple(items));
    if (!operands) return nullptr;
    Ref list = Ref::steal(PyObject_Call(im.ListExpression, operands.get(), nullptr));
    if (!list) return nullptr;
    Ref op = call(im.String, a[1]);
    if (!op) return nullptr;
    Ref prec = call(im.Integer, a[2]);
    if (!prec) return nullptr;
    Ref grouping = call(im.Symbol, a[3]);
    if (!grouping) return nullptr;
    return call(im.Expression, im.SymbolInfix, list, op, prec, grouping).release();
}

// Must have static lifetime, because the Python function object made from it keeps a pointer to
// this structure.
PyMethodDef create_infix_def = {
    "create_infix", NORVEX_FASTCALL(create_infix), METH_FASTCALL | METH_KEYWORDS,
    "create_infix(items, operator, prec, grouping)\n--\n\n"
    "The operands `items` written with `operator` between them: "
    "Infix[{items...}, operator, prec, grouping], or the operand itself when there is one."};

// ---------------------------------------------------------------------------------------------
// Arg

Signature<3> sig_arg_eval{
    "eval", {{{"z"}, {"evaluation"}, {"options", ArgType::Object, norvex::OPTIONAL}}}};

// The `eval` of `cls`, found along its MRO, called unbound with self first.
Ref call_class_eval(PyObject* cls, PyObject* self, PyObject* z, PyObject* evaluation) {
    // Looked up on the class and not on the instance, so that Arg's own eval is bypassed; looking
    // it up on self would lead straight back to arg_eval.
    Ref function = norvex::getattr(cls, s_eval);
    if (!function) return {};
    return call(function.get(), self, z, evaluation);
}

// Settles zero first and then picks the computation by the Method option. Without a usable
// setting, or with "Automatic", it goes to the next eval after Arg in the resolution order, which
// for a plain Arg starts at its one base, MPMathFunction. "mpmath" and "sympy" name the class
// whose eval is called. Any other string produces the message Arg::meth and leaves the expression
// as it is.
PyObject* arg_eval(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<3> a;
    if (!sig_arg_eval.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* z = a[0];
    PyObject* evaluation = a[1];
    // The options parameter may be left out, as the signature shows; the shared empty dict then
    // takes its place, so the option lookup below has a dict in both cases.
    PyObject* options = a.given(2) ? a[2] : mk.empty_dict;

    // Asks the host with PossibleZeroQ[z], so forms that merely work out to zero give an exact 0
    // too, before the Method option is even read.
    Ref zero_test = call(im.Expression, im.SymbolPossibleZeroQ, z);
    if (!zero_test) return nullptr;
    Ref is_zero = evaluate(zero_test.get(), evaluation);
    if (!is_zero) return nullptr;
    // Just True counts. An undecided test leaves some other expression here, and the work goes on
    // as for a nonzero number.
    if (is_zero.get() == im.SymbolTrue) return Py_NewRef(im.Integer0);

    Ref setting = call_method(self, s_get_option, options, s_Method, evaluation);
    if (!setting) return nullptr;
    // A missing option arrives as None, which has no get_string_value to call. A setting that is
    // present but is not a string can also yield None here, and both are then treated like
    // "Automatic".
    Ref preference = setting.get() == Py_None ? Ref::borrow(Py_None)
                                              : call_method(setting.get(), s_get_string_value);
    if (!preference) return nullptr;
    if (preference.get() == Py_None)
        return norvex::call_super(mk.Arg, self, s_eval, z, evaluation).release();
    int match = equals(preference.get(), mk.method_automatic);
    // equals has three outcomes; the error value -1 must be ruled out before the result is used as
    // a truth value, or a failed comparison would count as a match.
    if (match < 0) return nullptr;
    if (match) return norvex::call_super(mk.Arg, self, s_eval, z, evaluation).release();
    match = equals(preference.get(), mk.method_mpmath);
    if (match < 0) return nullptr;
    if (match) return call_class_eval(im.MPMathFunction, self, z, evaluation).release();
    match = equals(preference.get(), mk.method_sympy);
    if (match < 0) return nullptr;
    if (match) return call_class_eval(im.SympyFunction, self, z, evaluation).release();

    // %U in the format below takes a real str object, so the setting is converted with str()
    // first; what was read from the option need not be an exact str.
    Ref shown = Ref::steal(PyObject_Str(preference.get()));
    if (!shown) return nullptr;
    Ref report = Ref::steal(
        PyUnicode_FromFormat("Arg Method %U not in (\"sympy\", \"mpmath\")", shown.get()));
    if (!report) return nullptr;
    if (!call_method(evaluation, s_message, s_meth, report)) return nullptr;
    // None tells the framework that the rule made no change, so the expression stays after the
    // message has been issued.
    Py_RETURN_NONE;
}

// ---------------------------------------------------------------------------------------------
// Complex

Signature<3> sig_complex_eval{"eval", {{{"r"}, {"i"}, {"evaluation"}}}};

PyObject* complex_eval(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<3> a;
    if (!sig_complex_eval.parse(args, nargs, kwnames, a)) return nullptr;
    // Held as owned references because both are replaced by new objects when SymPy recombines the
    // parts.
    Ref r = Ref::borrow(a[0]);
    Ref i = Ref::borrow(a[1]);
    int r_complex = PyObject_IsInstance(r.get(), im.Complex);
    if (r_complex < 0) return nullptr;
    int i_complex = PyObject_IsInstance(i.get(), im.Complex);
    if (i_complex < 0) return nullptr;
    // One complex part is enough to need the recombination. For ordinary parts SymPy is not
    // touched, which keeps the common case from loading it.
    if (r_complex || i_complex) {
        // A complex part: let SymPy recombine r + I i and split it again.
        if (need_sympy() < 0) return nullptr;
        Ref r_sympy = to_sympy(r.get(), nullptr);
        if (!r_sympy) return nullptr;
        Ref i_sympy = to_sympy(i.get(), nullptr);
        if (!i_sympy) return nullptr;
        Ref product = Ref::steal(PyNumber_Multiply(sp.I, i_sympy.get()));
        if (!product) return nullptr;
        Ref sum = Ref::steal(PyNumber_Add(r_sympy.get(), product.get()));
        if (!sum) return nullptr;
        // Simplified before the split so that as_real_imag works on the combined value and not on
        // the unreduced sum.
        Ref simplified = call_method(sum.get(), s_simplify);
        if (!simplified) return nullptr;
        Ref parts = call_method(simplified.get(), s_as_real_imag);
        if (!parts) return nullptr;
        Ref pair = Ref::steal(PySequence_Tuple(parts.get()));
        if (!pair) return nullptr;
        // The two macros below read the tuple without checking bounds, so the length has to be
        // confirmed first. A wrong length raises ValueError, as unpacking in Python would.
        if (PyTuple_GET_SIZE(pair.get()) != 2) {
            PyErr_Format(PyExc_ValueError, "expected 2 values to unpack (got %zd)",
                         PyTuple_GET_SIZE(pair.get()));
            return nullptr;
        }
        r = call(im.from_sympy, PyTuple_GET_ITEM(pair.get(), 0));
        if (!r) return nullptr;
        i = call(im.from_sympy, PyTuple_GET_ITEM(pair.get(), 1));
        if (!i) return nullptr;
    }
    // Calls the atom class Complex, not the builtin class Complex_ of this module, so the result
    // is a finished number and this rule is not entered again.
    return call(im.Complex, r, i).release();
}

// ---------------------------------------------------------------------------------------------
// Re and Im

Signature<2> sig_number_eval{"eval", {{{"number"}, {"evaluation"}}}};
// The three rules of Re and Im share these signatures. They are kept apart by name, so that an
// argument error can mention the method that was really called.
Signature<2> sig_number_eval_complex{"eval_complex", {{{"number"}, {"evaluation"}}}};
Signature<2> sig_number_eval_number{"eval_number", {{{"number"}, {"evaluation"}}}};

// part(number), part being sympy.re or sympy.im, computed on the complex expansion of number;
// None (no rewrite) when number has no SymPy form.
PyObject* sympy_part(const norvex::Kept& part, PyObject* number) {
    // `part` refers to a member of sp that may still be empty when the function is entered, and
    // this call is what fills it. It therefore has to come before the use of `part` further down.
    if (need_sympy() < 0) return nullptr;
    Ref x = to_sympy(number, nullptr);
    if (!x) return nullptr;
    if (x.get() == Py_None) Py_RETURN_NONE;
    // expand(complex=True) rewrites the expression in terms of real and imaginary parts of its
    // symbols, which gives sympy.re or sympy.im separate pieces to pick from. mk.kw_complex is the
    // tuple of keyword names that matches the single value Py_True.
    Ref expanded = call_method_kw(x.get(), s_expand, mk.kw_complex, Py_True);
    if (!expanded) return nullptr;
    Ref value = call(part, expanded);
    if (!value) return nullptr;
    return call(im.from_sympy, value).release();
}

// The `real` or `imag` attribute of a Complex atom; None for anything else.
PyObject* complex_part(PyObject* number, PyObject* attribute) {
    // The rule's pattern asks for the head Complex, and this check also covers an expression with
    // that head which has not become an atom: it lacks the attribute, so it is left unchanged.
    int is_complex = PyObject_IsInstance(number, im.Complex);
    if (is_complex < 0) return nullptr;
    if (!is_complex) Py_RETURN_NONE;
    return PyObject_GetAttr(number, attribute);
}

// The general rule Re[number_]. It passes sp.re by reference, which is valid even before SymPy has
// been loaded, and leaves loading to sympy_part.
PyObject* re_eval(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<2> a;
    if (!sig_number_eval.parse(args, nargs, kwnames, a)) return nullptr;
    return sympy_part(sp.re, a[0]);
}

PyObject* re_eval_complex(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<2> a;
    if (!sig_number_eval_complex.parse(args, nargs, kwnames, a)) return nullptr;
    return complex_part(a[0], s_real);
}

// Returns its argument without looking at it, which is right for a real number. A Complex atom has
// to be taken by the rule of eval_complex instead.
PyObject* re_eval_number(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<2> a;
    if (!sig_number_eval_number.parse(args, nargs, kwnames, a)) return nullptr;
    return Py_NewRef(a[0]);
}

// Differs from re_eval in nothing but the SymPy function it passes on.
PyObject* im_eval(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<2> a;
    if (!sig_number_eval.parse(args, nargs, kwnames, a)) return nullptr;
    return sympy_part(sp.im, a[0]);
}

PyObject* im_eval_complex(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<2> a;
    if (!sig_number_eval_complex.parse(args, nargs, kwnames, a)) return nullptr;
    return complex_part(a[0], s_imag);
}

// The answer does not depend on the number, so this too counts on eval_complex having taken
// Complex atoms. The zero is the exact Integer 0 even for an inexact argument, so Im[2.5] gives 0
// and not 0.0.
PyObject* im_eval_number(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<2> a;
    if (!sig_number_eval_number.parse(args, nargs, kwnames, a)) return nullptr;
    return Py_NewRef(im.Integer0);
}

// ---------------------------------------------------------------------------------------------
// I

Signature<1> sig_i_evaluate{"evaluate", {{{"evaluation"}}}};
// Takes no arguments apart from self; parsing against the empty signature turns a surplus argument
// into a TypeError.
Signature<0> sig_i_is_constant{"is_constant", {}};

// Builds the atom with real part 0 and imaginary part 1. The evaluation is part of the calling
// convention but has no influence on the result.
PyObject* i_evaluate(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<1> a;
    if (!sig_i_evaluate.parse(args, nargs, kwnames, a)) return nullptr;
    return call(im.Complex, im.Integer0, im.Integer1).release();
}

// Parses its empty argument list purely to refuse unexpected arguments, then answers True without
// consulting any state.
PyObject* i_is_constant(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<0> a;
    if (!sig_i_is_constant.parse(args, nargs, kwnames, a)) return nullptr;
    Py_RETURN_TRUE;
}

// Installed as a property getter, so it has the getter's shape: self and no argument array.
PyObject* i_is_literal(PyObject*) { Py_RETURN_TRUE; }

// A new Python complex 0 + 1j on every read. It equals the class attribute python_equivalent but
// is a separate object.
PyObject* i_value(PyObject*) { return PyComplex_FromDoubles(0.0, 1.0); }

// The arguments are parsed to enforce the calling convention shared by the to_sympy methods, and
// then not used. The answer is the attribute sympy_obj, read through self at this moment so that
// SymPy is not needed earlier.
PyObject* i_to_sympy(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* expr;
    Ref kwargs;
    if (!parse_expr_kwargs("to_sympy", args, nargs, kwnames, expr, kwargs)) return nullptr;
    return PyObject_GetAttr(self, s_sympy_obj);
}

// ---------------------------------------------------------------------------------------------
// Rational

Signature<3> sig_rational_eval{"eval", {{{"n"}, {"m"}, {"evaluation"}}}};

// The denominator is examined first: when it equals 1 the numerator atom itself is the answer, so
// Rational[3, 1] gives the Integer 3 and not a Rational. Otherwise the atom is built from the
// plain values of both, as in Rational[1, 2].
PyObject* rational_eval(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<3> a;
    if (!sig_rational_eval.parse(args, nargs, kwnames, a)) return nullptr;
    Ref m_value = norvex::getattr(a[1], s_value);
    if (!m_value) return nullptr;
    // Compares Python values rather than atoms, which keeps the test independent of how the host
    // compares its elements.
    int unit = PyObject_RichCompareBool(m_value.get(), mk.int_one, Py_EQ);
    if (unit < 0) return nullptr;
    if (unit) return Py_NewRef(a[0]);
    Ref n_value = norvex::getattr(a[0], s_value);
    if (!n_value) return nullptr;
    return call(im.Rational, n_value, m_value).release();
}

// ---------------------------------------------------------------------------------------------
// RealValuedNumberQ

Signature<1> sig_real_valued_test{"test", {{{"expr"}}}};

// Answers from the form of the expression alone, without evaluating it. The cheap type test comes
// first; Underflow[] and Overflow[] are compound expressions and need a look at their head. The
// last argument 0 to has_form asks for no elements, so Overflow[x] is not accepted.
PyObject* real_valued_test(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<1> a;
    if (!sig_real_valued_test.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* expr = a[0];
    int real = PyObject_IsInstance(expr, mk.real_number_classes);
    if (real < 0) return nullptr;
    if (real) Py_RETURN_TRUE;
    int underflow = norvex::host::has_form(expr, s_System_Underflow, 0);
    if (underflow < 0) return nullptr;
    if (underflow) Py_RETURN_TRUE;
    int overflow = norvex::host::has_form(expr, s_System_Overflow, 0);
    if (overflow < 0) return nullptr;
    // At this point overflow is 0 or 1, the error having been returned above, and it decides the
    // answer by itself.
    return norvex::py_bool(overflow != 0);
}

// ---------------------------------------------------------------------------------------------
// DirectedInfinity

Signature<1> sig_eval_complex_infinity{"eval_complex_infinity", {{{"evaluation"}}}};
Signature<2> sig_eval_directed_infinity{"eval_directed_infinity",
                                        {{{"direction"}, {"evaluation"}}}};

// DirectedInfinity[] has no direction to examine, so the rule goes straight to the shared
// ComplexInfinity expression.
PyObject* eval_complex_infinity(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                PyObject* kwnames) {
    Args<1> a;
    if (!sig_eval_complex_infinity.parse(args, nargs, kwnames, a)) return nullptr;
    return Py_NewRef(im.NORVEX3_COMPLEX_INFINITY);
}

// direction / Abs[direction], the host's element division.
Ref divide_by_magnitude(PyObject* direction) {
    Ref magnitude = call(im.Abs, direction);
    if (!magnitude) return {};
    return Ref::steal(PyNumber_TrueDivide(direction, magnitude.get()));
}

// The direction to keep, from its numeric value ndir: the direction itself when its magnitude is
// already 1, else the direction divided by its magnitude; an empty Ref with no error when ndir is
// not a number.
Ref normalise_numerically(PyObject* direction, PyObject* ndir) {
    // An empty Ref is returned both for an error and for "not a number", so the caller has to
    // consult PyErr_Occurred to tell them apart.
    int real = PyObject_IsInstance(ndir, mk.real_number_classes);
    if (real < 0) return {};
    if (real) {
        Ref value = norvex::getattr(ndir, s_value);
        if (!value) return {};
        Ref magnitude = Ref::steal(PyNumber_Absolute(value.get()));
        if (!magnitude) return {};
        // For a real direction the comparison is exact, with no tolerance: -1 has the absolute
        // value 1 and is kept, while 2 is divided by its magnitude.
        int unit = PyObject_RichCompareBool(magnitude.get(), mk.float_one, Py_EQ);
        if (unit < 0) return {};
        // Returns the original direction and not ndir, so exact input is not replaced by its
        // approximation.
        if (unit) return Ref::borrow(direction);
        return divide_by_magnitude(direction);
    }
    // Neither real nor complex means that numeric evaluation left something symbolic, for example
    // a free variable; the caller then leaves DirectedInfinity unevaluated.
    int complex = PyObject_IsInstance(ndir, im.Complex);
    if (complex < 0) return {};
    if (!complex) return {};
    // The parts of a Complex atom are atoms themselves, so each is unwrapped in two steps: the
    // attribute for the part, then its `value` for the arithmetic below.
    Ref re_atom = norvex::getattr(ndir, s_real);
    if (!re_atom) return {};
    Ref im_atom = norvex::getattr(ndir, s_imag);
    if (!im_atom) return {};
    Ref re = norvex::getattr(re_atom.get(), s_value);
    if (!re) return {};
    Ref imag = norvex::getattr(im_atom.get(), s_value);
    if (!imag) return {};
    Ref re2 = Ref::steal(PyNumber_Multiply(re.get(), re.get()));
    if (!re2) return {};
    Ref im2 = Ref::steal(PyNumber_Multiply(imag.get(), imag.get()));
    if (!im2) return {};
    Ref squared = Ref::steal(PyNumber_Add(re2.get(), im2.get()));
    if (!squared) return {};
    Ref offset = Ref::steal(PyNumber_Subtract(squared.get(), mk.float_one));
    if (!offset) return {};
    Ref distance = Ref::steal(PyNumber_Absolute(offset.get()));
    if (!distance) return {};
    // A tolerance is needed here because squares of rounded parts seldom add up to exactly 1.
    // Without it, a direction that had just been normalised could be divided by its magnitude
    // again.
    int close = PyObject_RichCompareBool(distance.get(), mk.tolerance, Py_LT);
    if (close < 0) return {};
    if (close) return Ref::borrow(direction);
    return divide_by_magnitude(direction);
}

PyObject* eval_directed_infinity(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
    Args<2> a;
    if (!sig_eval_directed_infinity.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* direction = a[0];
    PyObject* evaluation = a[1];

    // Returns a borrowed reference, or null both for a missing key and for an error in hashing or
    // comparing; the check of PyErr_Occurred below tells these apart. The result needs its own
    // reference before it is returned.
    PyObject* axis = PyDict_GetItemWithError(mk.map_direction_infinity, direction);
    if (axis != nullptr) return Py_NewRef(axis);
    if (PyErr_Occurred()) return nullptr;

    Ref is_zero = norvex::getattr(direction, s_is_zero);
    if (!is_zero) return nullptr;
    int zero = PyObject_IsTrue(is_zero.get());
    if (zero < 0) return nullptr;
    // Zero has no direction, so the result is the same ComplexInfinity as for DirectedInfinity[].
    // Testing it before the normalisation also keeps the division by the magnitude away from zero.
    if (zero) return Py_NewRef(im.NORVEX3_COMPLEX_INFINITY);

    Ref normalised = call(im.eval_Sign, direction);
    if (!normalised) return nullptr;
    // None is eval_Sign's way of giving no answer, and only then is the numeric evaluation paid
    // for.
    if (normalised.get() == Py_None) {
        Ref ndir = call(im.eval_N, direction, evaluation);
        if (!ndir) return nullptr;
        normalised = normalise_numerically(direction, ndir.get());
        if (!normalised) {
            // Distinguishes a real failure, which must reach the caller as an exception, from a
            // direction that is not numeric, for which the rule makes no change.
            if (PyErr_Occurred()) return nullptr;
            Py_RETURN_NONE;
        }
    }
    // The quotient is so far an unevaluated expression; evaluating it here puts the simplified
    // direction into the result.
    Ref value = evaluate(normalised.get(), evaluation);
    if (!value) return nullptr;
    return call(im.PredefinedExpression, im.SymbolDirectedInfinity, value).release();
}

// Chooses by the number of elements and then by the value of the single one. DirectedInfinity[]
// becomes zoo, 1 and 1.0 become oo, -1 becomes -oo, and a remaining direction is converted and
// multiplied by zoo. The keywords are accepted but not passed on to the conversion of the
// direction.
PyObject* directed_infinity_to_sympy(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                     PyObject* kwnames) {
    PyObject* expr;
    Ref kwargs;
    if (!parse_expr_kwargs("to_sympy", args, nargs, kwnames, expr, kwargs)) return nullptr;
    if (need_sympy() < 0) return nullptr;
    Ref elements = norvex::host::elements(expr);
    if (!elements) return nullptr;
    Py_ssize_t n = PyObject_Length(elements.get());
    if (n < 0) return nullptr;
    if (n != 1) return Py_NewRef(sp.zoo);
    Ref element = Ref::steal(PySequence_GetItem(elements.get(), 0));
    if (!element) return nullptr;
    // Only a value equal to 1 or -1 picks a real infinity; an element without a value (a symbol
    // or a compound direction) never does.
    Ref value = norvex::getattr(element.get(), s_value);
    // A missing `value` is an expected case here, so exactly AttributeError is swallowed and other
    // exceptions are passed on. The error has to be cleared before the work continues, or later
    // calls would run with it still set.
    if (!value) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return nullptr;
        PyErr_Clear();
    } else {
        int positive = PyObject_RichCompareBool(value.get(), mk.int_one, Py_EQ);
        if (positive < 0) return nullptr;
        if (positive) return Py_NewRef(sp.oo);
        int negative = PyObject_RichCompareBool(value.get(), mk.int_minus_one, Py_EQ);
        if (negative < 0) return nullptr;
        if (negative) return PyNumber_Negative(sp.oo);
    }
    Ref direction = to_sympy(element.get(), nullptr);
    if (!direction) return nullptr;
    // Calls the Mul class itself instead of using the * operator, so both factors reach SymPy as
    // arguments of one product.
    return call(sp.Mul, direction, sp.zoo).release();
}

// ---------------------------------------------------------------------------------------------
// ConditionalExpression

Signature<3> sig_eval_generic{"eval_generic", {{{"expr"}, {"cond"}, {"evaluation"}}}};

// Joins the condition into And[...] and asks Simplify about it. True selects the expression, False
// selects Undefined, and anything else returns None, which leaves the ConditionalExpression
// standing until its condition can be decided, for example after x has been replaced by 2 in x >
// 0.
PyObject* conditional_eval_generic(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
    Args<3> a;
    if (!sig_eval_generic.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* expr = a[0];
    PyObject* cond = a[1];
    PyObject* evaluation = a[2];

    // An atom such as a bare symbol cannot be a list, so it skips the look at the head and goes
    // directly to the single-condition branch.
    int atom = norvex::host::is_atom_instance(cond);
    if (atom < 0) return nullptr;
    Ref conjunction;
    bool listed = false;
    if (!atom) {
        Ref head = norvex::host::head(cond);
        if (!head) return nullptr;
        listed = head.get() == im.SymbolList;
    }
    if (listed) {
        Ref parts = norvex::host::elements(cond);
        if (!parts) return nullptr;
        // For a list the elements become the arguments of And, so {a, b} turns into And[a, b]. In
        // the other branch a lone condition c is wrapped as And[c], and both cases then meet the
        // same question below.
        conjunction = expression_of(im.SymbolAnd, parts.get());
    } else {
        conjunction = call(im.Expression, im.SymbolAnd, cond);
    }
    if (!conjunction) return nullptr;
    // The conjunction is decided as Simplify decides it, so the assumptions in force take part.
    Ref question = call(im.Expression, mk.Simplify, conjunction);
    // Building the question merely creates an expression; the decision falls in the evaluation
    // that follows.
    if (!question) return nullptr;
    Ref decision = evaluate(question.get(), evaluation);
    if (!decision) return nullptr;
    if (decision.get() == im.SymbolTrue) return Py_NewRef(expr);
    if (decision.get() == im.SymbolFalse) return Py_NewRef(im.SymbolUndefined);
    Py_RETURN_NONE;
}

// 1 when the SymPy object is a relation or a Boolean, 0 when not (also when it lacks the
// attributes, as None does), -1 on error.
int is_sympy_condition(PyObject* obj) {
    // Both attributes are tried in turn, and one that is missing is skipped, not treated as an
    // error. Objects such as None, which have neither, fall through to the 0 at the end.
    for (PyObject* attribute : {s_is_Relational.get(), s_is_Boolean.get()}) {
        Ref flag = norvex::getattr(obj, attribute);
        if (!flag) {
            if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
            PyErr_Clear();
            continue;
        }
        int truth = PyObject_IsTrue(flag.get());
        // Leaves the loop on a true attribute and on an error alike, since PyObject_IsTrue gives 1
        // for the first and -1 for the second, the same codes this function returns.
        if (truth != 0) return truth;
    }
    return 0;
}

// Produces Piecewise((value, cond), (Undefined, True)). SymPy takes the first pair whose condition
// holds, so the second pair, with the condition True, acts as the "otherwise" branch and has to
// come last. None is returned for a wrong number of elements, for a condition that is neither a
// relation nor a Boolean, and for a value without a SymPy form.
PyObject* conditional_to_sympy(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
    PyObject* expr;
    Ref kwargs;
    if (!parse_expr_kwargs("to_sympy", args, nargs, kwnames, expr, kwargs)) return nullptr;
    Ref elements = norvex::host::elements(expr);
    if (!elements) return nullptr;
    Py_ssize_t n = PyObject_Length(elements.get());
    if (n < 0) return nullptr;
    // ConditionalExpression[x] or one with three elements has no meaning as a value with a
    // condition, so it has no SymPy form.
    if (n != 2) Py_RETURN_NONE;
    Ref value = Ref::steal(PySequence_GetItem(elements.get(), 0));
    if (!value) return nullptr;
    Ref cond = Ref::steal(PySequence_GetItem(elements.get(), 1));
    if (!cond) return nullptr;

    Ref sympy_cond;
    // The two truth symbols map directly to Python's True and False, so they need neither a
    // conversion nor the check of the condition's type.
    if (cond.get() == im.SymbolTrue) {
        sympy_cond = Ref::borrow(Py_True);
    } else if (cond.get() == im.SymbolFalse) {
        sympy_cond = Ref::borrow(Py_False);
    } else {
        sympy_cond = to_sympy(cond.get(), kwargs.get());
        if (!sympy_cond) return nullptr;
        int usable = is_sympy_condition(sympy_cond.get());
        if (usable < 0) return nullptr;
        // A condition that converts to something else, such as a plain number, would not be a
        // valid test in Piecewise, so the conversion is given up here.
        if (!usable) Py_RETURN_NONE;
    }
    Ref sympy_value = to_sympy(value.get(), kwargs.get());
    if (!sympy_value) return nullptr;
    // A value without a SymPy form leaves the whole expression without one.
    if (sympy_value.get() == Py_None) Py_RETURN_NONE;
    // Loaded as late as this because the exits above do not use anything from sp.
    if (need_sympy() < 0) return nullptr;
    Ref undefined = call(sp.Symbol, mk.undefined_sympy_name);
    if (!undefined) return nullptr;
    Ref where = Ref::steal(PyTuple_Pack(2, sympy_value.get(), sympy_cond.get()));
    if (!where) return nullptr;
    Ref elsewhere = Ref::steal(PyTuple_Pack(2, undefined.get(), Py_True));
    if (!elsewhere) return nullptr;
    return call(sp.Piecewise, where, elsewhere).release();
}

// ---------------------------------------------------------------------------------------------
// Boole

Signature<2> sig_boole_eval{"eval", {{{"expr"}, {"evaluation"}}}};

// Answers for the two truth symbols and leaves everything else unevaluated: Boole[2 == 2] arrives
// here as True and gives 1, whereas a == 7 is neither symbol. Lists are split up beforehand
// through the Listable attribute set in the class table.
PyObject* boole_eval(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<2> a;
    if (!sig_boole_eval.parse(args, nargs, kwnames, a)) return nullptr;
    if (a[0] == im.SymbolTrue) return Py_NewRef(im.Integer1);
    if (a[0] == im.SymbolFalse) return Py_NewRef(im.Integer0);
    Py_RETURN_NONE;
}

// ---------------------------------------------------------------------------------------------
// Element

Signature<3> sig_eval_wrong_domain{"eval_wrong_domain", {{{"elem"}, {"domain"}, {"evaluation"}}}};
// The method name keeps the capital E, which has to match the member name in the table of
// add_classes.
Signature<3> sig_eval_element_alternatives{"eval_Element_alternatives",
                                           {{{"elems"}, {"domain"}, {"evaluation"}}}};

// The rule's pattern lists singular names such as Integer and Real, which are not domains. The
// method then issues Element::bset with the given domain filled in for `1`, and returning None
// leaves the expression as it was.
PyObject* element_eval_wrong_domain(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
    Args<3> a;
    if (!sig_eval_wrong_domain.parse(args, nargs, kwnames, a)) return nullptr;
    if (!call_method(a[2], s_message, s_Element, s_bset, a[1])) return nullptr;
    Py_RETURN_NONE;
}

// Tests each alternative by evaluating Element[item, domain]. One False settles the whole as False
// at once; items that are True drop out; the rest is collected. For 3 | a in Integers, n is 2, 3
// is dropped and a remains, so left is 1 and a smaller Element over the remaining alternatives is
// returned.
PyObject* element_eval_alternatives(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
    Args<3> a;
    if (!sig_eval_element_alternatives.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* elems = a[0];
    PyObject* domain = a[1];
    PyObject* evaluation = a[2];

    Ref items = norvex::host::elements(elems);
    if (!items) return nullptr;
    // A private tuple of the items: the evaluations in the loop run arbitrary host code, and the
    // tuple keeps the items alive and their number fixed meanwhile.
    Ref seq = Ref::steal(PySequence_Tuple(items.get()));
    if (!seq) return nullptr;
    Py_ssize_t n = PyTuple_GET_SIZE(seq.get());
    Ref undecided = Ref::steal(PyList_New(0));
    if (!undecided) return nullptr;
    for (Py_ssize_t k = 0; k < n; ++k) {
        PyObject* item = PyTuple_GET_ITEM(seq.get(), k);
        // Calling the class with the two elements builds the expression to evaluate, so the
        // membership rules of a single element do the deciding.
        Ref test = call(mk.Element, item, domain);
        if (!test) return nullptr;
        Ref belongs = evaluate(test.get(), evaluation);
        if (!belongs) return nullptr;
        if (belongs.get() == im.SymbolTrue) continue;
        if (belongs.get() == im.SymbolFalse) return Py_NewRef(im.SymbolFalse);
        // PyList_Append takes its own reference, so the borrowed item can be passed directly.
        if (PyList_Append(undecided.get(), item) < 0) return nullptr;
    }
    Py_ssize_t left = PyList_GET_SIZE(undecided.get());
    // Nothing was decided, so there is nothing to rewrite. Without this exit the rule would return
    // an expression equal to the one it was given. The test stands before the one for zero, so an
    // empty set of alternatives, where both numbers are 0, stays unevaluated too.
    if (left == n) Py_RETURN_NONE;
    if (left == 0) return Py_NewRef(im.SymbolTrue);
    // Takes the head from the original, so the remaining items are again joined by the same head.
    Ref head = norvex::host::head(elems);
    if (!head) return nullptr;
    Ref rest = expression_of(head.get(), undecided.get());
    if (!rest) return nullptr;
    return call(mk.Element, rest, domain).release();
}

// ---------------------------------------------------------------------------------------------
// Assuming

Signature<3> sig_eval_assuming{"eval_assuming", {{{"assumptions"}, {"expr"}, {"evaluation"}}}};

// The function handed to dynamic_scoping: evaluates the captured expression (its `self`) in the
// evaluation it is given.
PyObject* evaluate_held(PyObject* expr, PyObject* ev) { return evaluate(expr, ev).release(); }

// Static because the function object created in assuming_eval points at it for as long as it
// lives.
PyMethodDef evaluate_held_def = {
    "evaluate_held", NORVEX_METH_O(evaluate_held), METH_O,
    "evaluate_held(ev)\n--\n\nThe held expression evaluated in the evaluation ev."};

// Evaluates the assumptions, puts them in front of those already in force, and evaluates the
// expression while $Assumptions has the joined list as its value. The expression must arrive
// unevaluated, which the class's HoldRest attribute provides; otherwise it would have been worked
// out under the old assumptions. With {x > 0} in force, Assuming[y > 0, ...] works under {y > 0, x
// > 0}.
PyObject* assuming_eval(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<3> a;
    if (!sig_eval_assuming.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* expr = a[1];
    PyObject* evaluation = a[2];

    Ref given = evaluate(a[0], evaluation);
    if (!given) return nullptr;
    Ref added;
    // True states nothing, so it adds no condition, and the expression is evaluated under the list
    // already in force.
    if (given.get() == im.SymbolTrue) {
        added = Ref::steal(PyTuple_New(0));
    } else {
        int symbol = PyObject_IsInstance(given.get(), im.Symbol);
        if (symbol < 0) return nullptr;
        int listed = 0;
        // A symbol is taken as a single condition without asking for its form, since it cannot be
        // a list.
        if (!symbol) {
            listed = norvex::host::has_form(given.get(), s_System_List, -1);
            if (listed < 0) return nullptr;
        }
        if (listed) {
            Ref parts = norvex::host::elements(given.get());
            if (!parts) return nullptr;
            // A list contributes its elements one by one. Packing the list as a single item would
            // leave a list nested among the conditions.
            added = Ref::steal(PySequence_Tuple(parts.get()));
        } else {
            added = Ref::steal(PyTuple_Pack(1, given.get()));
        }
    }
    if (!added) return nullptr;
    Ref current = call(im.get_assumptions_list, evaluation);
    if (!current) return nullptr;
    // The new conditions come first and the current ones after them, and the order is kept in the
    // list that the scope receives.
    Ref conditions = Ref::steal(PySequence_Concat(added.get(), current.get()));
    if (!conditions) return nullptr;
    Ref all = Ref::steal(PySequence_Tuple(conditions.get()));
    if (!all) return nullptr;
    Ref list_cond = Ref::steal(PyObject_Call(im.ListExpression, all.get(), nullptr));
    if (!list_cond) return nullptr;
    Ref scope = Ref::steal(PyDict_New());
    // The scope is a dict from full symbol name to value, here with a single entry, as
    // dynamic_scoping expects the variables to set.
    if (!scope || PyDict_SetItem(scope.get(), s_assumptions_name, list_cond.get()) < 0) {
        return nullptr;
    }
    // Binds the expression as the function's self. The function object holds a reference to it, so
    // it stays alive until dynamic_scoping has called the function.
    Ref held = Ref::steal(PyCFunction_New(&evaluate_held_def, expr));
    if (!held) return nullptr;
    // Hands over the function and not a value, so that the evaluation takes place after the
    // assumptions have been set and not before.
    return call(im.dynamic_scoping, held, scope, evaluation).release();
}

// ---------------------------------------------------------------------------------------------
// Sum and Product

Signature<1> sig_get_result{"get_result", {{{"elements"}}}};

// Builds Plus[terms...] and leaves the adding to a later evaluation. sum_to_sympy calls it through
// self for its expanded table, so a subclass can replace it.
PyObject* sum_get_result(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    Args<1> a;
    if (!sig_get_result.parse(args, nargs, kwnames, a)) return nullptr;
    return expression_of(im.SymbolPlus, a[0]).release();
}

// The same for factors, with Times as the head.
PyObject* product_get_result(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    Args<1> a;
    if (!sig_get_result.parse(args, nargs, kwnames, a)) return nullptr;
    return expression_of(im.SymbolTimes, a[0]).release();
}

// The iterator list {i, imin, imax} of head[f, {i, imin, imax}], or an empty Ref with no error
// when expr has another shape.
Ref single_iterator(PyObject* expr, PyObject* head_name, Ref& elements) {
    // The error value and "no match" are both caught by <= 0 and both give an empty Ref. Callers
    // must check PyErr_Occurred to tell them apart.
    int shaped = norvex::host::has_form(expr, head_name, 2);
    if (shaped <= 0) return {};
    // Stored through the reference parameter because the callers also need the element at position
    // 0, the summand or factor.
    elements = norvex::host::elements(expr);
    if (!elements) return {};
    Ref index = Ref::steal(PySequence_GetItem(elements.get(), 1));
    if (!index) return {};
    // Exactly three elements are accepted. An iterator with a step, {i, imin, imax, di}, has four
    // and is turned away, as is the short form {i, imax} if it reaches this point.
    int listed = norvex::host::has_form(index.get(), s_System_List, 3);
    if (listed <= 0) return {};
    return index;
}

// 1 when a converted bound is a finite constant the table can run to, 0 when not, -1 on error.
int is_finite_bound(PyObject* bound) {
    // SymPy answers these questions with True, False or None, and None counts as false here. For
    // 10 is_integer is true and the answer comes at once. For 5/2 it is false, but the number is
    // finite and constant, so the answer is 1. For infinity, or for a plain symbol n whose
    // finiteness is unknown, it is 0.
    Ref integer = norvex::getattr(bound, s_is_integer);
    if (!integer) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
        PyErr_Clear();
    } else {
        int truth = PyObject_IsTrue(integer.get());
        // Passes on both a true answer and an error. A false answer is not final, because a bound
        // that is finite without being an integer is acceptable too.
        if (truth != 0) return truth;
    }
    Ref finite = norvex::getattr(bound, s_is_finite);
    if (!finite) {
        if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
        PyErr_Clear();
        return 0;
    }
    int truth = PyObject_IsTrue(finite.get());
    if (truth <= 0) return truth;
    // Finite is not enough: an expression in a symbol can be known to be finite and still have no
    // definite value for a table to run to.
    Ref constant = call_method(bound, s_is_constant);
    if (!constant) return -1;
    return PyObject_IsTrue(constant.get());
}

// Handles one iterator {i, imin, imax}. With an evaluation at hand and two finite constant bounds
// it expands the sum as a Table, adds the terms in the host and converts the total: Sum[k, {k, 1,
// 10}] becomes 55. In the other cases, such as an upper bound n, it gives the converted summand
// and bounds to SymPy's summation. None is returned when the shape does not fit or when the
// summand or a bound has no SymPy form.
PyObject* sum_to_sympy(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* expr;
    Ref kwargs;
    if (!parse_expr_kwargs("to_sympy", args, nargs, kwnames, expr, kwargs)) return nullptr;
    Ref elements;
    Ref index = single_iterator(expr, s_System_Sum, elements);
    if (!index) {
        if (PyErr_Occurred()) return nullptr;
        Py_RETURN_NONE;
    }
    // This setting applies to the summand; the iterator's variable and bounds are converted with
    // the caller's keywords unchanged.
    Ref arg_kwargs = with_global_functions(kwargs.get());
    if (!arg_kwargs) return nullptr;
    Ref summand = Ref::steal(PySequence_GetItem(elements.get(), 0));
    if (!summand) return nullptr;
    Ref f_sympy = to_sympy(summand.get(), arg_kwargs.get());
    if (!f_sympy) return nullptr;
    if (f_sympy.get() == Py_None) Py_RETURN_NONE;

    // Null without an exception means that the caller passed no evaluation, which is allowed and
    // merely rules out the expanded route.
    PyObject* evaluation = PyDict_GetItemWithError(kwargs.get(), s_evaluation);
    if (evaluation == nullptr && PyErr_Occurred()) return nullptr;
    Ref owned_evaluation = Ref::borrow(evaluation);  // kept while conversions run Python code

    Ref index_elements = norvex::host::elements(index.get());
    if (!index_elements) return nullptr;
    Ref var_min_max = Ref::steal(PySequence_GetSlice(index_elements.get(), 0, 3));
    if (!var_min_max) return nullptr;
    // The new list starts with empty slots, so it is not handed to other code before the loop
    // below has filled all three.
    Ref bounds = Ref::steal(PyList_New(3));
    if (!bounds) return nullptr;
    for (Py_ssize_t k = 0; k < 3; ++k) {
        Ref part = Ref::steal(PySequence_GetItem(var_min_max.get(), k));
        if (!part) return nullptr;
        Ref converted = to_sympy(part.get(), kwargs.get());
        if (!converted) return nullptr;
        // PyList_SET_ITEM takes over the reference and does not look at the old slot, which is
        // right for a slot that is still empty.
        PyList_SET_ITEM(bounds.get(), k, converted.release());
    }
    int have_evaluation = 0;
    if (evaluation != nullptr) {
        // Beyond being present, the evaluation has to be true as a Python value, so that passing
        // None works like leaving it out.
        have_evaluation = PyObject_IsTrue(evaluation);
        if (have_evaluation < 0) return nullptr;
    }
    if (have_evaluation) {
        // Starts at 1: the bounds are evaluated and converted again, but the variable at position
        // 0 is left alone, since evaluating it could replace it by a value assigned to it outside
        // the sum.
        for (Py_ssize_t k = 1; k < 3; ++k) {
            Ref part = Ref::steal(PySequence_GetItem(var_min_max.get(), k));
            if (!part) return nullptr;
            Ref value = evaluate(part.get(), evaluation);
            if (!value) return nullptr;
            Ref converted = to_sympy(value.get(), kwargs.get());
            // These slots are already occupied, so PyList_SetItem is used here: it releases the
            // previous conversion before storing the new one.
            if (!converted || PyList_SetItem(bounds.get(), k, converted.release()) < 0) {
                return nullptr;
            }
        }
    }

    // Finite integer range: expand the sum as a table and convert the evaluated total. This
    // needs an evaluation to run the table in; without one the sum goes to SymPy.
    if (need_sympy() < 0) return nullptr;
    // The expansion is considered for genuine SymPy expressions only. Without an evaluation the
    // type test is skipped and the route is 0 straight away.
    int finite_route = have_evaluation ? PyObject_IsInstance(f_sympy.get(), sp.Basic) : 0;
    if (finite_route < 0) return nullptr;
    // Both bounds have to qualify. The condition on finite_route ends the loop as soon as the
    // lower one does not.
    for (Py_ssize_t k = 1; finite_route && k < 3; ++k) {
        finite_route = is_finite_bound(PyList_GET_ITEM(bounds.get(), k));
        if (finite_route < 0) return nullptr;
    }
    if (finite_route) {
        // Table takes the same elements as Sum, the summand followed by its iterator, so changing
        // the head is enough to get the list of terms.
        Ref table = expression_of(im.SymbolTable, elements.get());
        if (!table) return nullptr;
        Ref values = evaluate(table.get(), evaluation);
        if (!values) return nullptr;
        Ref values_head = norvex::host::get_head_name(values.get());
        if (!values_head) return nullptr;
        Ref table_name = call_method(im.SymbolTable, s_get_name);
        if (!table_name) return nullptr;
        // If the result still has the head Table, the host could not expand it. The code then goes
        // on to the symbolic route instead of adding up the arguments of the Table.
        int unexpanded = PyObject_RichCompareBool(values_head.get(), table_name.get(), Py_EQ);
        if (unexpanded < 0) return nullptr;
        if (!unexpanded) {
            Ref terms = norvex::host::elements(values.get());
            if (!terms) return nullptr;
            // Goes through the method get_result on self, so the way the terms are joined is
            // defined in one place.
            Ref total = call_method(self, s_get_result, terms);
            if (!total) return nullptr;
            Ref ret = evaluate(total.get(), evaluation);
            if (!ret) return nullptr;
            // The total is an evaluated expression and is converted without the caller's keywords.
            return to_sympy(ret.get(), nullptr).release();
        }
    }
    // A bound without a SymPy form is None in the list, and summation cannot work with that. The
    // check waits until here because the expanded route has its own test of the bounds.
    for (Py_ssize_t k = 0; k < 3; ++k) {
        if (PyList_GET_ITEM(bounds.get(), k) == Py_None) Py_RETURN_NONE;
    }
    return call(sp.summation, f_sympy, bounds).release();
}

// Has no expanded route: the factor and the three parts of the iterator are converted and passed
// to SymPy's product. The conversion sits in a lambda so that its many failure exits come together
// in one place, where a ZeroDivisionError is turned into None and other exceptions are passed on.
PyObject* product_to_sympy(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* expr;
    Ref kwargs;
    if (!parse_expr_kwargs("to_sympy", args, nargs, kwnames, expr, kwargs)) return nullptr;
    Ref elements;
    Ref index = single_iterator(expr, s_System_Product, elements);
    if (!index) {
        if (PyErr_Occurred()) return nullptr;
        Py_RETURN_NONE;
    }
    // A division by zero anywhere in the conversion means there is no SymPy form.
    auto convert = [&]() -> Ref {
        // As in sum_to_sympy, the extra setting is meant for the factor and the limits use the
        // original keywords.
        Ref e_kwargs = with_global_functions(kwargs.get());
        if (!e_kwargs) return {};
        Ref factor = Ref::steal(PySequence_GetItem(elements.get(), 0));
        if (!factor) return {};
        Ref e = to_sympy(factor.get(), e_kwargs.get());
        if (!e) return {};
        Ref index_elements = norvex::host::elements(index.get());
        if (!index_elements) return {};
        Ref limits = Ref::steal(PyTuple_New(3));
        if (!limits) return {};
        for (Py_ssize_t k = 0; k < 3; ++k) {
            Ref part = Ref::steal(PySequence_GetItem(index_elements.get(), k));
            if (!part) return {};
            Ref converted = to_sympy(part.get(), kwargs.get());
            if (!converted) return {};
            // Allowed because the tuple is new and has not been shared; the macro takes over the
            // reference from release().
            PyTuple_SET_ITEM(limits.get(), k, converted.release());
        }
        if (need_sympy() < 0) return {};
        return call(sp.product, e, limits);
    };
    // An empty Ref here comes with a Python exception set, since the lambda's empty returns follow
    // failed calls; the type of that exception decides what happens next.
    Ref result = convert();
    if (!result) {
        if (!PyErr_ExceptionMatches(PyExc_ZeroDivisionError)) return nullptr;
        PyErr_Clear();
        Py_RETURN_NONE;
    }
    return result.release();
}

// ---------------------------------------------------------------------------------------------
// Documentation of the builtins.

constexpr const char* kArgDoc =
    "Arg[z]\n"
    "    the phase of the complex number z: the angle, in (-Pi, Pi], between the positive real\n"
    "    axis and z.\n"
    "Arg[z, Method -> m]\n"
    "    computes it with \"mpmath\" or \"sympy\"; \"Automatic\" (the default) picks for you.\n"
    "\n"
    "    Arg[-3]                      gives Pi\n"
    "    Arg[-3, Method -> \"sympy\"]   gives Pi\n"
    "    Arg[1 - I]                   gives -Pi / 4\n"
    "    Arg[DirectedInfinity[1 + I]] gives Pi / 4\n"
    "    Arg[DirectedInfinity[]]      gives 1\n"
    "    Arg[0]                       gives 0\n";

// The examples show both outcomes of conditional_eval_generic: under y > 0 the condition
// simplifies to True and the value is returned, and under its negation it simplifies to False and
// gives Undefined.
constexpr const char* kAssumingDoc =
    "Assuming[cond, expr]\n"
    "    evaluates expr with cond (a condition or a list of them) put in front of the\n"
    "    assumptions in $Assumptions, for that evaluation only.\n"
    "\n"
    "    $Assumptions = {x > 0};\n"
    "    Assuming[y > 0, ConditionalExpression[y x^2, y > 0] // Simplify]       gives x ^ 2 y\n"
    "    Assuming[Not[y > 0], ConditionalExpression[y x^2, y > 0] // Simplify]  gives Undefined\n";

// The initial True comes from the rule in the class table, and assuming_eval treats that same
// value as "no condition" when it is given to Assuming.
constexpr const char* kAssumptionsDoc =
    "$Assumptions\n"
    "    the assumptions in force, read by Simplify, Refine, Integrate and their kind as the\n"
    "    default of their Assumptions option. It is True, no assumption, until you set it.\n"
    "\n"
    "    $Assumptions = {x > 0}   gives {x > 0}\n";

// The last example relies on the Listable attribute, since boole_eval itself knows just the two
// truth symbols.
constexpr const char* kBooleDoc =
    "Boole[expr]\n"
    "    1 when expr is True, 0 when it is False; anything else stays as it is.\n"
    "\n"
    "    Boole[2 == 2]          gives 1\n"
    "    Boole[7 < 5]           gives 0\n"
    "    Boole[a == 7]          stays Boole[a == 7]\n"
    "    Boole[{True, False}]   gives {1, 0}\n";

// The last example is the case with a complex part in complex_eval: I + 2 I = 3 I.
constexpr const char* kComplexDoc =
    "Complex\n"
    "    the head of complex numbers.\n"
    "Complex[a, b]\n"
    "    the complex number a + b I.\n"
    "\n"
    "    Head[2 + 3*I]        gives Complex\n"
    "    Complex[1, 2/3]      gives 1 + 2 I / 3\n"
    "    Abs[Complex[3, 4]]   gives 5\n"
    "    Complex[I, 2]        gives 3 I\n";

// The closing sentence describes rewrite rules in the class table, not C++ code: a conditional
// factor c1 inside another condition c2 ends up under And[c1, c2].
constexpr const char* kConditionalExpressionDoc =
    "ConditionalExpression[expr, cond]\n"
    "    expr where the condition cond holds, and Undefined where it does not.\n"
    "\n"
    "    ConditionalExpression[x^2, True]    gives x ^ 2\n"
    "    ConditionalExpression[x^2, False]   gives Undefined\n"
    "    f = ConditionalExpression[x^2, x > 0];\n"
    "    f /. x -> 2                         gives 4\n"
    "    f /. x -> -2                        gives Undefined\n"
    "Conditions of nested conditional expressions are joined with And, and sums, products and\n"
    "powers take the condition outward.\n";

constexpr const char* kConjugateDoc =
    "Conjugate[z]\n"
    "    the complex conjugate of z.\n"
    "\n"
    "    Conjugate[3 + 4 I]         gives 3 - 4 I\n"
    "    Conjugate[1.5 + 2.5 I]     gives 1.5 - 2.5 I\n"
    "    Conjugate[a + b * I]       gives Conjugate[a] - I Conjugate[b]\n"
    "    Conjugate[{{1, 2 + I 4}, {I}}]   gives {{1, 2 - 4 I}, {-I}}\n";

constexpr const char* kDirectedInfinityDoc =
    "DirectedInfinity[z]\n"
    "    an infinite quantity in the direction of the complex number z; the direction is kept\n"
    "    with magnitude 1.\n"
    "DirectedInfinity[]\n"
    "    complex infinity, an infinity of unknown direction.\n"
    "\n"
    "    DirectedInfinity[1]                   gives Infinity\n"
    "    DirectedInfinity[2]                   gives Infinity\n"
    "    DirectedInfinity[0]                   gives ComplexInfinity\n"
    "    DirectedInfinity[1 + I]               gives (1 / 2 + I / 2) Sqrt[2] Infinity\n"
    "    1 / DirectedInfinity[1 + I]           gives 0\n"
    "    DirectedInfinity[1] + DirectedInfinity[-1]   gives Indeterminate, with a message\n";

constexpr const char* kElementDoc =
    "Element[x, dom]\n"
    "    x belongs to the domain dom: one of Primes, Integers, Rationals, Algebraics, Reals,\n"
    "    Complexes or Booleans.\n"
    "Element[x1 | x2 | ..., dom]\n"
    "    every xi belongs to dom; the decided alternatives drop out.\n"
    "\n"
    "    Element[3 | a, Integers]   gives Element[a, Integers]\n"
    "    Element[a, Real]           warns that Real is not a domain name, and stays\n";

constexpr const char* kIDoc =
    "I\n"
    "    the imaginary unit, Sqrt[-1].\n"
    "\n"
    "    I^2               gives -1\n"
    "    (3 + I) (3 - I)   gives 10\n";

// The word "exactly" reflects im_eval_number, which returns the Integer 0 whatever real number it
// is given.
constexpr const char* kImDoc =
    "Im[z]\n"
    "    the imaginary part of z.\n"
    "\n"
    "    Im[3 + 4 I]   gives 4\n"
    "    Im[5]         gives 0\n"
    "    Im[2.5]       gives 0, exactly\n";

constexpr const char* kIntegerDoc =
    "Integer\n"
    "    the head of integers.\n"
    "\n"
    "    Head[5]   gives Integer\n";

// Two examples worked out: the exponents 2, 4, ..., 20 are ten numbers with the mean 11 and add up
// to 110; and starting at k = 3 leaves out the factors 1 and 2, hence n! / 2.
constexpr const char* kProductDoc =
    "Product[f, {i, imin, imax}]\n"
    "    the product of f for i from imin to imax.\n"
    "Product[f, {i, imax}]\n"
    "    the same with imin = 1.\n"
    "Product[f, {i, imin, imax, di}]\n"
    "    i goes up in steps of di.\n"
    "Product[f, {i, ...}, {j, ...}, ...]\n"
    "    a multiple product; the first iterator is the outermost.\n"
    "\n"
    "    Product[k, {k, 1, n}]            gives n!\n"
    "    Product[k, {k, 3, n}]            gives n! / 2\n"
    "    Product[x^k, {k, 2, 20, 2}]      gives x ^ 110\n"
    "    Product[2 ^ i, {i, 1, n}]        gives 2 ^ (n / 2 + n ^ 2 / 2)\n";

constexpr const char* kRationalDoc =
    "Rational\n"
    "    the head of rational numbers.\n"
    "Rational[n, m]\n"
    "    the rational number n / m.\n"
    "\n"
    "    Head[1/2]        gives Rational\n"
    "    Rational[1, 2]   gives 1 / 2\n"
    "    Rational[3, 1]   gives 3\n";

constexpr const char* kReDoc =
    "Re[z]\n"
    "    the real part of z.\n"
    "\n"
    "    Re[3 + 4 I]   gives 3\n"
    "    Re[5]         gives 5\n";

constexpr const char* kRealDoc =
    "Real\n"
    "    the head of inexact real numbers.\n"
    "\n"
    "    x = 3. ^ -20;\n"
    "    InputForm[x]   gives 2.8679719907924413*^-10\n"
    "    Head[x]        gives Real\n";

constexpr const char* kRealValuedNumberQDoc =
    "RealValuedNumberQ[expr]\n"
    "    True when expr is an explicit real number (an integer, a rational, a real, or\n"
    "    Underflow[] or Overflow[]), False otherwise.\n"
    "\n"
    "    RealValuedNumberQ[10]          gives True\n"
    "    RealValuedNumberQ[4.0]         gives True\n"
    "    RealValuedNumberQ[1 + I]       gives False\n"
    "    RealValuedNumberQ[0 * I]       gives True\n"
    "    RealValuedNumberQ[0.0 * I]     gives False\n";

// The first example can be expanded term by term, since both bounds are finite numbers; the second
// and fourth have the symbolic bound n and need a closed form.
constexpr const char* kSumDoc =
    "Sum[f, {i, imin, imax}]\n"
    "    the sum of f for i from imin to imax.\n"
    "Sum[f, {i, imax}]\n"
    "    the same with imin = 1.\n"
    "Sum[f, {i, imin, imax, di}]\n"
    "    i goes up in steps of di.\n"
    "Sum[f, {i, ...}, {j, ...}, ...]\n"
    "    a multiple sum; the first iterator is the outermost.\n"
    "\n"
    "    Sum[k, {k, 1, 10}]                gives 55\n"
    "    Sum[k, {k, 1, n}]                 gives n (1 + n) / 2\n"
    "    Sum[1 / 2 ^ i, {i, 1, Infinity}]  gives 1\n"
    "    Sum[1 / k ^ 2, {k, 1, n}]         gives HarmonicNumber[n, 2]\n";

// ---------------------------------------------------------------------------------------------
// Building the module.

Ref interned(const char* text) { return Ref::steal(PyUnicode_InternFromString(text)); }

// Each value is made only when the one before it was: none is made with an error set.
int make_values() {
    // Pairs a member with a function that makes its value. The functions are called later, in the
    // loop, and not while the table is built, which is what lets a failure stop the ones after it.
    // They read members of im, so the imports must have run.
    const struct {
        norvex::Kept* member;
        Ref (*make)();
    } values[] = {
        {&mk.real_number_classes,
         [] {
             // The tuple serves as the second argument of isinstance, which accepts a match with
             // any of its classes, so one call replaces three.
             return Ref::steal(PyTuple_Pack(3, im.Integer.get(), im.Rational.get(), im.Real.get()));
         }},
        {&mk.empty_dict, [] { return Ref::steal(PyDict_New()); }},
        {&mk.method_automatic, [] { return interned("Automatic"); }},
        {&mk.method_mpmath, [] { return interned("mpmath"); }},
        {&mk.method_sympy, [] { return interned("sympy"); }},
        {&mk.float_one, [] { return Ref::steal(PyFloat_FromDouble(1.0)); }},
        {&mk.tolerance, [] { return Ref::steal(PyFloat_FromDouble(1.0e-9)); }},
        {&mk.int_one, [] { return Ref::steal(PyLong_FromLong(1)); }},
        {&mk.int_minus_one, [] { return Ref::steal(PyLong_FromLong(-1)); }},
        {&mk.kw_complex, [] { return Ref::steal(Py_BuildValue("(s)", "complex")); }},
        {&mk.undefined_sympy_name,
         [] {
             // %S inserts str() of the imported prefix, so the name follows the host's prefix
             // without a second copy of it here.
             return Ref::steal(
                 PyUnicode_FromFormat("%SSystem`Undefined", im.sympy_symbol_prefix.get()));
         }},
        {&mk.Simplify,
         [] {
             // If the text cannot be made, the empty Ref carries the failure to the loop below,
             // which stops there.
             Ref name = norvex::text("System`Simplify");
             return name ? call(im.Symbol, name) : Ref();
         }},
    };
    // The member is assigned after the check, so a failed step leaves it empty instead of holding
    // a half-made value.
    for (const auto& value : values) {
        Ref made = value.make();
        if (!made) return -1;
        *value.member = std::move(made);
    }
    return 0;
}

int add_map_direction_infinity(PyObject* module) {
    Ref map = Ref::steal(PyDict_New());
    if (!map) return -1;
    // Holds borrowed pointers, which is fine because im keeps the objects; the dict takes its own
    // references.
    const std::pair<PyObject*, PyObject*> entries[] = {
        {im.Integer1, im.NORVEX3_INFINITY},
        {im.IntegerM1, im.NORVEX3_NEG_INFINITY},
        {im.NORVEX3_COMPLEX_I, im.NORVEX3_I_INFINITY},
        {im.NORVEX3_COMPLEX_I_NEG, im.NORVEX3_I_NEG_INFINITY},
    };
    for (const auto& [key, value] : entries) {
        if (PyDict_SetItem(map.get(), key, value) < 0) return -1;
    }
    // This call adds a reference of its own and does not take ours, so the Ref can still be moved
    // into mk afterwards, and both names lead to the same dict.
    if (PyModule_AddObjectRef(module, "map_direction_infinity", map.get()) < 0) return -1;
    mk.map_direction_infinity = std::move(map);
    return 0;
}

// IterationFunction.rules copied, with the display rule of the iterated sign added.
Ref iteration_rules(const char* pattern, const char* boxes) {
    Ref base = norvex::getattr(im.IterationFunction, s_rules);
    if (!base) return {};
    // Works on a copy. Updating the dict of the base class in place would add the display rule of
    // Product to IterationFunction itself, and with it to Sum.
    Ref rules = call_method(base.get(), s_copy);
    if (!rules) return {};
    Ref added = Ref::steal(PyDict_New());
    if (!added) return {};
    Ref value = norvex::text(boxes);
    if (!value || PyDict_SetItemString(added.get(), pattern, value.get()) < 0) return {};
    if (!call_method(rules.get(), s_update, added)) return {};
    return rules;
}

// A class of this module as data: its bases, its class attributes in order, then its methods
// and properties in order.
struct TextPair {
    const char* key;
    const char* value;
};
// One class attribute, with its value given in one of several forms. attr_value decides which form
// applies; the fields not named in a row keep their empty defaults.
struct AttrDesc {
    const char* name;
    PyObject* object = nullptr;             // a value made before the table (borrowed)
    const char* text = nullptr;             // a str; with iteration_boxes, the display pattern
    std::vector<TextPair> texts = {};       // a dict of str to str
    const char* iteration_boxes = nullptr;  // IterationFunction.rules with {text: boxes} added
};
// One method or one property. A row with a getter is built as a property and its `method` is
// ignored, so a row should set one of the two.
struct MemberDesc {
    const char* name;
    norvex::MethodFn method = nullptr;
    norvex::GetterFn getter = nullptr;  // a read-only property instead of a method
    // For methods this is CPython's text form for built-in functions: a signature, a line with
    // "--", an empty line, then the text that Python shows as __doc__. For eval methods that
    // remaining text is the pattern the framework matches, so editing it changes the rule and not
    // just its description.
    const char* doc = nullptr;
};
// The base and attribute pointers are borrowed, so the objects they refer to must outlive the
// table; `keep` is set for Arg and Element, which their own methods refer to.
struct ClassDesc {
    const char* name;
    const char* doc;
    std::vector<PyObject*> bases;
    std::vector<AttrDesc> attrs;
    std::vector<MemberDesc> members = {};
    norvex::Kept* keep = nullptr;  // where the module keeps the class, if it does
};

// The order of the tests matters: a row with iteration_boxes also sets text, as the pattern of its
// rule, so it has to be recognised before the plain text case. A row with none of these becomes a
// dict, possibly an empty one.
Ref attr_value(const AttrDesc& a) {
    if (a.object != nullptr) return Ref::borrow(a.object);
    if (a.iteration_boxes != nullptr) return iteration_rules(a.text, a.iteration_boxes);
    if (a.text != nullptr) return norvex::text(a.text);
    return norvex::text_dict(a.texts);
}

// The class of a description, bound in the module; every value is made and checked in turn.
int add_described(PyObject* module, const ClassDesc& c) {
    // Bases go in first, then the attributes and members in table order, and build() makes the
    // class at the end.
    norvex::ClassBuilder builder(c.name, kModuleName, c.doc);
    for (PyObject* base : c.bases) builder.base(base);
    for (const AttrDesc& a : c.attrs) {
        Ref value = attr_value(a);
        if (!value) return -1;
        builder.attr(a.name, value);
    }
    for (const MemberDesc& m : c.members) {
        // The getter decides the kind of member: `is_literal` and `value` of I_ are properties,
        // and the other members in the table are methods.
        if (m.getter != nullptr) {
            builder.property(m.name, m.getter, m.doc);
        } else {
            builder.method(m.name, m.method, m.doc);
        }
    }
    Ref cls = builder.build();
    // The module takes its own reference, so the Ref is still valid and can be moved into `keep`
    // below.
    if (!cls || PyModule_AddObjectRef(module, c.name, cls.get()) < 0) return -1;
    if (c.keep != nullptr) *c.keep = std::move(cls);
    return 0;
}

// Prepares the shared attribute values, lists the classes as data and builds them in order. The
// Refs made here have to live to the end of the function, because the table stores their bare
// pointers.
int add_classes(PyObject* module) {
    Ref listable_numeric = flags({im.A_LISTABLE, im.A_NUMERIC_FUNCTION, im.A_PROTECTED});
    if (!listable_numeric) return -1;
    Ref listable = flags({im.A_LISTABLE, im.A_PROTECTED});
    if (!listable) return -1;
    Ref hold_rest = flags({im.A_HOLD_REST, im.A_PROTECTED});
    if (!hold_rest) return -1;
    // The Python value of the imaginary unit, stored as python_equivalent on the class I_.
    Ref unit = Ref::steal(PyComplex_FromDoubles(0.0, 1.0));
    if (!unit) return -1;
    // SymPy's I, read from SymPy when first used, so that defining the class imports nothing.
    Ref library = norvex::text("sympy");
    Ref unit_name = norvex::text("I");
    if (!library || !unit_name) return -1;
    // Holds the library and the name and is stored as the class attribute sympy_obj, which
    // i_to_sympy reads through the instance.
    Ref sympy_unit = call(im.LibraryName.get(), library.get(), unit_name.get());
    if (!sympy_unit) return -1;

    // Complex_, I_, Integer_, Rational_ and Real_ carry an underscore in their Python names and
    // give the language's name in the attribute `name`; Complex, Integer, Rational and Real are
    // also the names of host classes imported above. The strings in `rules` and `formats` are
    // rewrite rules in the host's language: Arg[DirectedInfinity[a_]] goes to Arg[a], for example,
    // so the angle of an infinity is that of its direction.
    const ClassDesc classes[] = {
        {"Arg",
         kArgDoc,
         {im.MPMathFunction},
         {{.name = "attributes", .object = listable_numeric.get()},
          {.name = "summary_text", .text = "phase of a complex number"},
          {.name = "rules",
           .texts = {{"Arg[0]", "0"},
                     {"Arg[DirectedInfinity[]]", "1"},
                     {"Arg[DirectedInfinity[a_]]", "Arg[a]"}}},
          {.name = "options", .texts = {{"Method", "Automatic"}}},
          {.name = "numpy_name", .text = "angle"},
          {.name = "mpmath_name", .text = "arg"},
          {.name = "sympy_name", .text = "arg"}},
         {{.name = "eval",
           .method = arg_eval,
           .doc = "eval($self, z, evaluation, options={})\n--\n\nArg[z_, OptionsPattern[Arg]]"}},
         &mk.Arg},
        {"Assuming",
         kAssumingDoc,
         {im.Builtin},
         {{.name = "summary_text", .text = "set assumptions during the evaluation"},
          {.name = "attributes", .object = hold_rest.get()}},
         {{.name = "eval_assuming",
           .method = assuming_eval,
           .doc = "eval_assuming($self, assumptions, expr, evaluation)\n--\n\n"
                  "Assuming[assumptions_, expr_]"}}},
        {"Assumptions",
         kAssumptionsDoc,
         {im.Predefined},
         {{.name = "name", .text = "$Assumptions"},
          {.name = "summary_text", .text = "assumptions used to simplify expressions"},
          {.name = "attributes", .object = im.A_NO_ATTRIBUTES},
          {.name = "rules", .texts = {{"$Assumptions", "True"}}},
          {.name = "messages",
           .texts = {{"faas", "Assumptions should not be False."},
                     {"baas", "Bad formed assumption."}}}}},
        {"Boole",
         kBooleDoc,
         {im.Builtin},
         {{.name = "attributes", .object = listable.get()},
          {.name = "summary_text", .text = "translate 'True' to 1, and 'False' to 0"}},
         {{.name = "eval",
           .method = boole_eval,
           .doc = "eval($self, expr, evaluation)\n--\n\nBoole[expr_]"}}},
        {"Complex_",
         kComplexDoc,
         {im.Builtin},
         {{.name = "name", .text = "Complex"},
          {.name = "summary_text", .text = "head for complex numbers"}},
         {{.name = "eval",
           .method = complex_eval,
           .doc = "eval($self, r, i, evaluation)\n--\n\nComplex[r_?NumberQ, i_?NumberQ]"}}},
        {"ConditionalExpression",
         kConditionalExpressionDoc,
         {im.Builtin},
         {{.name = "summary_text", .text = "expression defined under condition"},
          {.name = "sympy_name", .text = "Piecewise"},
          {.name = "rules",
           .texts = {{"ConditionalExpression[expr_, True]", "expr"},
                     {"ConditionalExpression[expr_, False]", "Undefined"},
                     {"ConditionalExpression[ConditionalExpression[expr_, cond1_], cond2_]",
                      "ConditionalExpression[expr, And@@Flatten[{cond1, cond2}]]"},
                     {"ConditionalExpression[expr1_, cond_] + expr2_",
                      "ConditionalExpression[expr1+expr2, cond]"},
                     {"ConditionalExpression[expr1_, cond_]  expr2_",
                      "ConditionalExpression[expr1 expr2, cond]"},
                     {"ConditionalExpression[expr1_, cond_]^expr2_",
                      "ConditionalExpression[expr1^expr2, cond]"},
                     {"expr1_ ^ ConditionalExpression[expr2_, cond_]",
                      "ConditionalExpression[expr1^expr2, cond]"}}}},
         {{.name = "eval_generic",
           .method = conditional_eval_generic,
           .doc = "eval_generic($self, expr, cond, evaluation)\n--\n\n"
                  "ConditionalExpression[expr_, cond_]"},
          {.name = "to_sympy",
           .method = conditional_to_sympy,
           .doc = "to_sympy($self, expr, **kwargs)\n--\n\n"
                  "The SymPy Piecewise of the value where the condition holds and "
                  "Undefined elsewhere, or None."}}},
        {"Conjugate",
         kConjugateDoc,
         {im.MPMathFunction},
         {{.name = "summary_text", .text = "compute complex conjugation"},
          {.name = "mpmath_name", .text = "conj"},
          {.name = "rules", .texts = {{"Conjugate[Undefined]", "Undefined"}}}}},
        {"DirectedInfinity",
         kDirectedInfinityDoc,
         {im.SympyFunction},
         {{.name = "summary_text",
           .text = "infinite quantity with a defined direction in the complex plane"},
          {.name = "rules",
           .texts =
               {{"DirectedInfinity[args___] ^ -1", "0"},
                {"DirectedInfinity[DirectedInfinity[args___]]", "DirectedInfinity[args]"},
                {"DirectedInfinity[Indeterminate]", "Indeterminate"},
                {"DirectedInfinity[Alternatives[0, 0.]]", "DirectedInfinity[]"},
                {"DirectedInfinity[a_] + DirectedInfinity[b_] /; b == -a",
                 "Message[Infinity::indet,  Unevaluated[DirectedInfinity[a] + "
                 "DirectedInfinity[b]]];Indeterminate"},
                {"DirectedInfinity[] + DirectedInfinity[args___]",
                 "Message[Infinity::indet,  Unevaluated[DirectedInfinity[] + "
                 "DirectedInfinity[args]]];Indeterminate"},
                {"DirectedInfinity[args___] + _?NumberQ", "DirectedInfinity[args]"},
                {"Alternatives[0, 0.] DirectedInfinity[z___]",
                 "Message[Infinity::indet,  Unevaluated[0 DirectedInfinity[z]]];Indeterminate"},
                {"a_?NumericQ * DirectedInfinity[b_]", "DirectedInfinity[a * b]"},
                {"a_ DirectedInfinity[]", "DirectedInfinity[]"},
                {"DirectedInfinity[a_] * DirectedInfinity[b_]", "DirectedInfinity[a * b]"}}},
          {.name = "formats",
           .texts = {{"DirectedInfinity[1]", "HoldForm[Infinity]"},
                     {"DirectedInfinity[-1]", "HoldForm[-Infinity]"},
                     {"DirectedInfinity[]", "HoldForm[ComplexInfinity]"},
                     {"DirectedInfinity[DirectedInfinity[z_]]", "DirectedInfinity[z]"},
                     {"DirectedInfinity[z_?NumericQ]", "HoldForm[z Infinity]"}}}},
         {{.name = "eval_complex_infinity",
           .method = eval_complex_infinity,
           .doc = "eval_complex_infinity($self, evaluation)\n--\n\nDirectedInfinity[]"},
          {.name = "eval_directed_infinity",
           .method = eval_directed_infinity,
           .doc = "eval_directed_infinity($self, direction, evaluation)\n--\n\n"
                  "DirectedInfinity[direction_]"},
          {.name = "to_sympy",
           .method = directed_infinity_to_sympy,
           .doc = "to_sympy($self, expr, **kwargs)\n--\n\n"
                  "SymPy's infinity in the direction of expr: oo, -oo, or the direction "
                  "times zoo; zoo without a direction."}}},
        {"Element",
         kElementDoc,
         {im.Builtin},
         {{.name = "messages",
           .texts = {{"bset",
                      "The second argument `1` of Element should be one of: Primes, Integers, "
                      "Rationals, Algebraics, Reals, Complexes, or Booleans."}}},
          {.name = "summary_text", .text = "check whether belongs the domain"}},
         {{.name = "eval_wrong_domain",
           .method = element_eval_wrong_domain,
           .doc = "eval_wrong_domain($self, elem, domain, evaluation)\n--\n\n"
                  "Element[elem_, domain:(Alternatives[Algebraic, Bool, Integer, "
                  "Prime, Rational, Real, Complex])]"},
          {.name = "eval_Element_alternatives",
           .method = element_eval_alternatives,
           .doc = "eval_Element_alternatives($self, elems, domain, evaluation)\n"
                  "--\n\nElement[elems_Alternatives, domain_]"}},
         &mk.Element},
        {"I_",
         kIDoc,
         {im.Predefined, im.SympyObject},
         {{.name = "name", .text = "I"},
          {.name = "summary_text", .text = "imaginary unit number Sqrt[-1]"},
          {.name = "sympy_name", .text = "I"},
          {.name = "sympy_obj", .object = sympy_unit.get()},
          {.name = "python_equivalent", .object = unit.get()}},
         {{.name = "evaluate",
           .method = i_evaluate,
           .doc = "evaluate($self, evaluation)\n--\n\nThe complex number I, made anew."},
          {.name = "is_constant",
           .method = i_is_constant,
           .doc = "is_constant($self)\n--\n\n"
                  "The value and evaluation of this object can never change."},
          {.name = "is_literal", .getter = i_is_literal},
          {.name = "value", .getter = i_value},
          {.name = "to_sympy",
           .method = i_to_sympy,
           .doc = "to_sympy($self, expr, **kwargs)\n--\n\nSymPy's imaginary unit."}}},
        {"Im",
         kImDoc,
         {im.SympyFunction},
         {{.name = "attributes", .object = listable_numeric.get()},
          {.name = "summary_text", .text = "imaginary part of a complex number"}},
         {{.name = "eval_complex",
           .method = im_eval_complex,
           .doc = "eval_complex($self, number, evaluation)\n--\n\nIm[number_Complex]"},
          {.name = "eval_number",
           .method = im_eval_number,
           .doc = "eval_number($self, number, evaluation)\n--\n\nIm[number_?NumberQ]"},
          {.name = "eval",
           .method = im_eval,
           .doc = "eval($self, number, evaluation)\n--\n\nIm[number_]"}}},
        {"Integer_",
         kIntegerDoc,
         {im.Builtin},
         {{.name = "name", .text = "Integer"},
          {.name = "summary_text", .text = "head for integer numbers"}}},
        {"Product",
         kProductDoc,
         {im.IterationFunction, im.SympyFunction, im.PrefixOperator},
         {{.name = "summary_text", .text = "compute the direct product"},
          {.name = "sympy_name", .text = "Product"},
          {.name = "throw_iterb", .object = Py_False},
          {.name = "rules",
           .text = "MakeBoxes[Product[f_, {i_, a_, b_, 1}],  form:StandardForm|TraditionalForm]",
           .iteration_boxes = R"(RowBox[{SubsuperscriptBox["\\[Product]",  )"
                              R"(RowBox[{MakeBoxes[i, form], "=", MakeBoxes[a, form]}],  )"
                              R"(MakeBoxes[b, form]], MakeBoxes[f, form]}])"}},
         {{.name = "get_result",
           .method = product_get_result,
           .doc =
               "get_result($self, elements)\n--\n\nTimes of the collected factors, unevaluated."},
          {.name = "to_sympy",
           .method = product_to_sympy,
           .doc = "to_sympy($self, expr, **kwargs)\n--\n\n"
                  "SymPy's product for a single iterator {i, imin, imax}, or None."}}},
        {"Rational_",
         kRationalDoc,
         {im.Builtin},
         {{.name = "name", .text = "Rational"},
          {.name = "summary_text", .text = "head for rational numbers"}},
         {{.name = "eval",
           .method = rational_eval,
           .doc = "eval($self, n, m, evaluation)\n--\n\nRational[n_Integer, m_Integer]"}}},
        {"Re",
         kReDoc,
         {im.SympyFunction},
         {{.name = "attributes", .object = listable_numeric.get()},
          {.name = "summary_text", .text = "real part of a complex number"},
          {.name = "sympy_name", .text = "re"}},
         {{.name = "eval",
           .method = re_eval,
           .doc = "eval($self, number, evaluation)\n--\n\nRe[number_]"},
          {.name = "eval_complex",
           .method = re_eval_complex,
           .doc = "eval_complex($self, number, evaluation)\n--\n\nRe[number_Complex]"},
          {.name = "eval_number",
           .method = re_eval_number,
           .doc = "eval_number($self, number, evaluation)\n--\n\nRe[number_?NumberQ]"}}},
        {"Real_",
         kRealDoc,
         {im.Builtin},
         {{.name = "name", .text = "Real"},
          {.name = "summary_text", .text = "head for real numbers"}}},
        {"RealValuedNumberQ",
         kRealValuedNumberQDoc,
         {im.Test},
         {{.name = "attributes", .object = im.A_NO_ATTRIBUTES},
          {.name = "summary_text", .text = "test whether an expression is a real number"}},
         {{.name = "test",
           .method = real_valued_test,
           .doc = "test($self, expr)\n--\n\n"
                  "True for an explicit real number: an Integer, Rational or Real "
                  "atom, Underflow[] or Overflow[]."}}},
        {"Sum",
         kSumDoc,
         {im.IterationFunction, im.SympyFunction, im.PrefixOperator},
         {{.name = "summary_text", .text = "compute a summation"},
          {.name = "sympy_name", .text = "Sum"},
          {.name = "throw_iterb", .object = Py_False},
          {.name = "rules",
           .text = "MakeBoxes[Sum[f_, {i_, a_, b_, 1}],  form:StandardForm|TraditionalForm]",
           .iteration_boxes = R"(RowBox[{SubsuperscriptBox["\\[Sum]",  )"
                              R"(RowBox[{MakeBoxes[i, form], "=", MakeBoxes[a, form]}],  )"
                              R"(MakeBoxes[b, form]], MakeBoxes[f, form]}])"}},
         {{.name = "get_result",
           .method = sum_get_result,
           .doc = "get_result($self, elements)\n--\n\nPlus of the collected terms, unevaluated."},
          {.name = "to_sympy",
           .method = sum_to_sympy,
           .doc = "to_sympy($self, expr, **kwargs)\n--\n\n"
                  "SymPy's summation for a single iterator {i, imin, imax}, or None."}}},
    };
    // Ends at the first class that cannot be built and passes the failure to arithmetic_exec, with
    // the exception saying which step went wrong.
    for (const ClassDesc& c : classes) {
        if (add_described(module, c) < 0) return -1;
    }
    return 0;
}

// Runs when the module is executed, in an order the steps depend on: the imports fill im, which
// make_values, the direction table and the class table all read. Each step returns a negative
// number with an exception set on failure, and that makes the import of the module fail.
int arithmetic_exec(PyObject* module) {
    // Has to be first, since nothing below can work with empty members of im. SymPy's own
    // functions are not fetched here; need_sympy does that at the first use.
    if (norvex::import_into(module, kImports) < 0) return -1;
    if (norvex::host::bind() < 0) return -1;
    if (make_values() < 0) return -1;
    if (PyModule_AddStringConstant(module, "sort_order", "norvex.builtin.mathematical-functions") <
        0) {
        return -1;
    }
    if (add_map_direction_infinity(module) < 0) return -1;
    if (norvex::add_function(module, &create_infix_def) < 0) return -1;
    // Comes last, so the values and the direction table that the methods use are in place by the
    // time the classes exist and could be called.
    return add_classes(module);
}

}  // namespace

// Stands outside the anonymous namespace: names inside it are local to this source file, while
// Python's import system has to find the module's entry. arithmetic_exec is passed as the function
// that fills the new module.
NORVEX_MODULE(arithmetic, "norvex.builtin.arithmetic",
              "Builtins for complex numbers, number heads, directed infinities, conditional "
              "expressions, domains, assumptions, sums and products.",
              arithmetic_exec)
