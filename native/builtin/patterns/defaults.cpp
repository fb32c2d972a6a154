// norvex.builtin.patterns.defaults: Optional (p:d and p_.), the pattern that matches its
// pattern or, for an omitted argument, matches it against a default: its own, or the Default
// value the user gave for that argument of the head being matched.
#include <tuple>

#include "norvex/attrs.hpp"
#include "norvex/norvex.hpp"
#include "norvex/patterns.hpp"

namespace {

using norvex::Ref;
namespace host = norvex::host;

// s_pattern and s_Pattern differ in case alone: the first is the instance attribute and keyword
// for the wrapped pattern, the second is the symbol name that the nodef message is issued under.
norvex::Name s_init{"init"};
norvex::Name s_create{"create"};
norvex::Name s_match{"match"};
norvex::Name s_message{"message"};
norvex::Name s_get_name{"get_name"};
norvex::Name s_pattern{"pattern"};
norvex::Name s_default{"default"};
norvex::Name s_head{"head"};
norvex::Name s_evaluation{"evaluation"};
norvex::Name s_element_index{"element_index"};
norvex::Name s_element_count{"element_count"};
norvex::Name s_vars_dict{"vars_dict"};
norvex::Name s_yield_func{"yield_func"};
norvex::Name s_pattern_precedence{"pattern_precedence"};
norvex::Name s_sequence_name{"System`Sequence"};
norvex::Name s_Pattern{"Pattern"};
norvex::Name s_nodef{"nodef"};

// Per-call reads of what init stored in the instance dict.
norvex::InstanceAttr optional_default{s_default};
// Holds the pattern object made by init, not the raw element. For optional_default, None means
// that the expression gave no default of its own.
norvex::InstanceAttr optional_pattern{s_pattern};

const char* const kModule = "norvex.builtin.patterns.defaults";

// The module's imports and the objects it makes, owned by the module object.
struct DefaultsState {
    // Where init's super call starts from. It is Optional itself, so the lookup goes on to the
    // bases and does not find optional_init again.
    Ref optional_class;
    Ref base_pattern;        // BasePattern
    Ref get_default_value;   // norvex.eval.patterns.get_default_value
    Ref optional_key;        // PATTERN_SORT_KEY_OPTIONAL
    Ref evaluation_kwnames;  // ("evaluation",)
    Ref zero_or_one;         // (0, 1)
    // Bound in the module namespace only (the host's class bodies read them there), and the
    // bases of Optional.
    Ref optional_type, evaluation_class, expression_class, infix_operator, pattern_object;
    // Ties references to the fields, one for each Ref above; a new Ref needs an entry here too.
    auto refs() {
        return std::tie(optional_class, base_pattern, get_default_value, optional_key,
                        evaluation_kwnames, zero_or_one, optional_type, evaluation_class,
                        expression_class, infix_operator, pattern_object);
    }
};

// Optional's methods reach the state through this pointer (they are called with an instance,
// not the module): the loading rules keep the one initialised module object alive for the life
// of the process (one interpreter, no re-initialisation), so its state never moves or goes.
const DefaultsState* state = nullptr;

// init(self, expr, evaluation=None): the wrapped pattern from the first element; the second,
// when there are exactly two, is the default as it stands.
PyObject* optional_init(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames) {
    norvex::Args<2> a;
    if (!norvex::patterns::parse_init(args, nargs, kwnames, a)) return nullptr;
    PyObject* expr = a[0];
    PyObject* evaluation = a[1];
    // One positional followed by the keyword value: the base is called as init(expr,
    // evaluation=...). It runs first, so an error there leaves pattern and default unset.
    PyObject* argv[] = {expr, evaluation};
    Ref done = norvex::call_super_vector(state->optional_class.get(), self, s_init, argv, 1,
                                         state->evaluation_kwnames.get());
    if (!done) return nullptr;
    Ref elements = host::elements(expr);
    if (!elements) return nullptr;
    // An expression without elements fails here with the IndexError of the sequence access.
    Ref first = Ref::steal(PySequence_GetItem(elements.get(), 0));
    if (!first) return nullptr;
    // Calls BasePattern.create(first, evaluation=...), which turns the raw element into an object
    // that match can call.
    Ref pattern = norvex::call_method_kw(state->base_pattern.get(), s_create,
                                         state->evaluation_kwnames.get(), first, evaluation);
    if (!pattern || PyObject_SetAttr(self, s_pattern, pattern.get()) < 0) return nullptr;
    Py_ssize_t count = PyObject_Size(elements.get());
    if (count < 0) return nullptr;
    // For y_:1 the pattern comes from y_ and the default is 1. For y_. there is one element, so
    // None is stored and match looks for a Default value when the argument is omitted.
    Ref default_value =
        count == 2 ? Ref::steal(PySequence_GetItem(elements.get(), 1)) : Ref::borrow(Py_None);
    if (!default_value || PyObject_SetAttr(self, s_default, default_value.get()) < 0) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

// context[key] owned; an absent key is None when optional, a KeyError naming it otherwise.
Ref context_value(PyObject* context, PyObject* key, bool required) {
    // Null can mean an absent key or a failed lookup; PyErr_Occurred tells them apart, and a
    // failed lookup is reported even for an optional key.
    PyObject* value = PyDict_GetItemWithError(context, key);
    if (value != nullptr) return Ref::borrow(value);
    if (PyErr_Occurred()) return {};
    if (required) {
        PyErr_SetObject(PyExc_KeyError, key);
        return {};
    }
    // Absence and a stored None look the same to the caller. An empty Ref is thus left to mean an
    // error and nothing else.
    return Ref::borrow(Py_None);
}

// The default for an omitted argument of `head`: an empty Ref without error when none is found.
Ref looked_up_default(PyObject* head, PyObject* evaluation, PyObject* element_index,
                      PyObject* element_count) {
    // Without a head there is nothing whose Default values could be asked for, so this counts as
    // not found.
    if (head == Py_None) return {};
    Ref name = norvex::call_method(head, s_get_name);
    if (!name) return {};
    Ref value = norvex::call(state->get_default_value.get(), name, evaluation, element_index,
                             element_count);
    // A None result is folded into the empty Ref. As an empty Ref also results when a call raised,
    // the caller has to ask PyErr_Occurred which of the two it got.
    if (value && value.get() == Py_None) return {};
    return value;
}

PyObject* optional_match(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames) {
    // The context is read in full before anything is decided. evaluation, vars_dict and yield_func
    // must be there even if the argument is present; head, element_index and element_count may be
    // missing and are used just for the lookup of a default.
    PyObject *expression, *context;
    if (!norvex::patterns::parse_match(args, nargs, kwnames, expression, context)) return nullptr;
    Ref head = context_value(context, s_head, false);
    if (!head) return nullptr;
    Ref evaluation = context_value(context, s_evaluation, true);
    if (!evaluation) return nullptr;
    Ref element_index = context_value(context, s_element_index, false);
    if (!element_index) return nullptr;
    Ref element_count = context_value(context, s_element_count, false);
    if (!element_count) return nullptr;
    Ref vars_dict = context_value(context, s_vars_dict, true);
    if (!vars_dict) return nullptr;
    Ref yield_func = context_value(context, s_yield_func, true);
    if (!yield_func) return nullptr;

    // An omitted argument reaches this method as the empty Sequence[]. Negative is an error.
    int omitted = host::has_form(expression, s_sequence_name, 0);
    if (omitted < 0) return nullptr;
    Ref candidate;
    if (!omitted) {
        // A given argument goes to the wrapped pattern unchanged, and no default is consulted.
        candidate = Ref::borrow(expression);
    } else {
        // The pattern's own default comes before a Default value of the head. With f[x_, y_:1] and
        // f[a], the expression for y is Sequence[], the stored default is 1, and y_ is then
        // matched against 1.
        candidate = optional_default.get(self);
        if (!candidate) return nullptr;
        if (candidate.get() == Py_None) {
            candidate = looked_up_default(head.get(), evaluation.get(), element_index.get(),
                                          element_count.get());
            if (!candidate) {
                // Separates a lookup that raised, which is passed on, from one that found nothing,
                // which leads to the message.
                if (PyErr_Occurred()) return nullptr;
                // Calls message with Pattern, nodef, the head, the index and the count. Afterwards
                // the method returns None without yield_func having been called, so the candidate
                // does not match; the missing default is not a Python error.
                Ref reported = norvex::call_method(evaluation.get(), s_message, s_Pattern, s_nodef,
                                                   head, element_index, element_count);
                if (!reported) return nullptr;
                Py_RETURN_NONE;
            }
        }
    }

    Ref pattern = optional_pattern.get(self);
    if (!pattern) return nullptr;
    // A fresh dict with three keys, so the caller's context stays untouched. head, element_index
    // and element_count are left out: an Optional directly inside this one would read them as None
    // and find no Default value.
    Ref passed_on = Ref::steal(PyDict_New());
    if (!passed_on || PyDict_SetItem(passed_on.get(), s_yield_func, yield_func.get()) < 0 ||
        PyDict_SetItem(passed_on.get(), s_vars_dict, vars_dict.get()) < 0 ||
        PyDict_SetItem(passed_on.get(), s_evaluation, evaluation.get()) < 0) {
        return nullptr;
    }
    // The default passes through the wrapped pattern like any argument, so one that the pattern
    // refuses gives no match. Matches are reported by the wrapped pattern through the original
    // yield_func; this method adds none, and the result is checked just for an error.
    Ref result = norvex::call_method(pattern.get(), s_match, candidate, passed_on);
    if (!result) return nullptr;
    Py_RETURN_NONE;
}

// get_match_count(self, vars_dict=None) -> (0, 1): no element or one. vars_dict is not used.
PyObject* optional_get_match_count(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
    // Checks the arguments; the answer is the same shared tuple for each instance.
    if (!norvex::patterns::parse_match_count(args, nargs, kwnames)) return nullptr;
    return Py_NewRef(state->zero_or_one.get());
}

// The wrapped pattern's precedence with PATTERN_SORT_KEY_OPTIONAL and-ed into its first item.
PyObject* optional_pattern_precedence(PyObject* self) {
    Ref pattern = norvex::getattr(self, s_pattern);
    if (!pattern) return nullptr;
    Ref wrapped = norvex::getattr(pattern.get(), s_pattern_precedence);
    if (!wrapped) return nullptr;
    // Copied into a list so that the first item can be replaced while the wrapped pattern's own
    // precedence stays as it was.
    Ref items = Ref::steal(PySequence_List(wrapped.get()));
    if (!items) return nullptr;
    // PyList_GET_ITEM does no bounds check, so an empty precedence must be caught before it.
    if (PyList_GET_SIZE(items.get()) == 0) {
        PyErr_SetString(PyExc_IndexError, "list index out of range");
        return nullptr;
    }
    Ref first = Ref::borrow(PyList_GET_ITEM(items.get(), 0));
    // With key K, a wrapped precedence (a, b, c) becomes (a & K, b, c). The first item can lose
    // bits but gains none, and the rest is passed through.
    Ref combined = Ref::steal(PyNumber_And(first.get(), state->optional_key.get()));
    // PyList_SetItem takes over the reference even when it fails, so releasing it here neither
    // leaks nor frees it twice.
    if (!combined || PyList_SetItem(items.get(), 0, combined.release()) < 0) return nullptr;
    return PyList_AsTuple(items.get());
}

const char* const kOptionalDoc =
    "Optional[pattern, default]\n"
    "pattern : default\n"
    "    is a pattern that matches pattern and that, when the argument is omitted, stands\n"
    "    for default instead.\n"
    "\n"
    "symb : pattern, with a symbol symb before the colon, is a Pattern object naming pattern;\n"
    "there is no ambiguity, as symb has to be a symbol there.\n"
    "s_. is the same as Optional[s_]: when the argument is omitted, its value comes from the\n"
    "Default values of the head being matched.\n"
    "\n"
    ">> f[x_, y_:1] := {x, y}\n"
    ">> f[1, 2]\n"
    " = {1, 2}\n"
    ">> f[a]\n"
    " = {a, 1}\n"
    ">> x:_ // FullForm\n"
    " = Pattern[x, Blank[]]\n"
    ">> _:d // FullForm\n"
    " = Optional[Blank[], d]\n"
    ">> x:_+y_:d // FullForm\n"
    " = Pattern[x, Plus[Blank[], Optional[Pattern[y, Blank[]], d]]]\n"
    ">> FullForm[s_.]\n"
    " = Optional[Pattern[s, Blank[]]]\n"
    ">> Default[h, k_] := k\n"
    ">> h[a] /. h[x_, y_.] -> {x, y}\n"
    " = {a, 2}\n";

int exec_defaults(PyObject* module) {
    DefaultsState* st = norvex::make_state<DefaultsState>(module);
    if (st == nullptr) return -1;
    // Each row says what to import and which field receives it. typing's Optional has the extra
    // name OptionalType, as this module adds its own class under the name Optional.
    if (norvex::import_into(
            module, {{"typing", "Optional", &st->optional_type, "OptionalType"},
                     {"norvex.core.builtin", "InfixOperator", &st->infix_operator},
                     {"norvex.core.builtin", "PatternObject", &st->pattern_object},
                     {"norvex.core.evaluation", "Evaluation", &st->evaluation_class},
                     {"norvex.core.expression", "Expression", &st->expression_class},
                     {"norvex.core.keycomparable", "PATTERN_SORT_KEY_OPTIONAL", &st->optional_key},
                     {"norvex.core.pattern", "BasePattern", &st->base_pattern},
                     {"norvex.eval.patterns", "get_default_value", &st->get_default_value}}) < 0) {
        return -1;
    }
    if (host::bind() < 0) return -1;

    if (norvex::add_object(module, "sort_order",
                           norvex::text("norvex.builtin.rules-and-patterns.patttern-defaults")) <
        0) {
        return -1;
    }

    st->evaluation_kwnames = norvex::kwnames({s_evaluation});
    if (!st->evaluation_kwnames) return -1;
    st->zero_or_one = Ref::steal(Py_BuildValue("(ii)", 0, 1));
    if (!st->zero_or_one) return -1;

    // Inserted into both rule keys; f is bound to the form in use, and the named rule boxes the
    // symbol in that same form.
    const char* forms = "f:StandardForm|TraditionalForm|InputForm|OutputForm";
    // Covers s_., that is Optional[Pattern[s, _]]: the symbol's boxes are followed by "_.". The
    // bare rule shows Optional[_] as "_." alone.
    Ref named_rule = Ref::steal(PyUnicode_FromFormat(
        "MakeBoxes[Verbatim[Optional][Verbatim[Pattern][symbol_Symbol, Verbatim[_]]], %s]", forms));
    Ref bare_rule =
        Ref::steal(PyUnicode_FromFormat("MakeBoxes[Verbatim[Optional][Verbatim[_]], %s]", forms));
    if (!named_rule || !bare_rule) return -1;
    // PyUnicode_AsUTF8 returns a buffer owned by the string object, so named_rule and bare_rule
    // have to stay alive through this call. Both were checked above because it needs a real
    // string.
    Ref rules =
        norvex::text_dict({{PyUnicode_AsUTF8(named_rule.get()), "MakeBoxes[symbol, f] <> \"_.\""},
                           {PyUnicode_AsUTF8(bare_rule.get()), "\"_.\""}});

    // Base order matters: an attribute that both bases define is taken from InfixOperator. The
    // arg_counts of 1 and 2 are the two forms that init tells apart, Optional[p] and Optional[p,
    // d].
    Ref optional =
        norvex::ClassBuilder("Optional", kModule, kOptionalDoc)
            .base(st->infix_operator)
            .base(st->pattern_object)
            .attr("arg_counts", Ref::steal(Py_BuildValue("[ii]", 1, 2)))
            .attr("default_formats", Py_False)
            .attr("formats",
                  norvex::text_dict(
                      {{"Verbatim[Optional][pattern_Pattern, default_]",
                        "Infix[{HoldForm[pattern], HoldForm[default]}, \":\", 140, Right]"}}))
            .attr("grouping", norvex::text("Right"))
            .attr("rules", rules)
            .attr("summary_text", norvex::text("an optional argument with a default value"))
            .method("init", optional_init, norvex::patterns::kInitDoc)
            .method("match", optional_match, norvex::patterns::kMatchDoc)
            .method("get_match_count", optional_get_match_count, norvex::patterns::kMatchCountDoc)
            .property("element_order", norvex::patterns::element_order<true>)
            .property("pattern_precedence", optional_pattern_precedence)
            .build();
    // Has to come before the move below, which empties optional.
    if (norvex::add_object(module, "Optional", optional) < 0) return -1;
    st->optional_class = std::move(optional);
    // Set last, once optional_class is in place, since init, match and the other methods read the
    // state without a null check.
    state = st;
    return 0;
}

}  // namespace

NORVEX_MODULE_WITH_STATE(defaults, "norvex.builtin.patterns.defaults",
                         "The Optional pattern (p:d and p_.) of the rewriting language.",
                         exec_defaults, DefaultsState)
