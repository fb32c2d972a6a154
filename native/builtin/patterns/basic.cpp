// norvex.builtin.patterns.basic: the blanks _, __ and ___ (Blank, BlankSequence,
// BlankNullSequence), each a builtin definition and a pattern object of the matcher.
//
// `match` runs for every candidate the matcher tries, so it looks up nothing by name that is
// known at load: the key strings are interned, the sort keys are held here, and the questions
// asked of the candidate go through the host accessors' direct routes.
#include <tuple>

#include "norvex/attrs.hpp"
#include "norvex/norvex.hpp"
#include "norvex/patterns.hpp"

namespace {

using norvex::Ref;
namespace host = norvex::host;

// These names serve as keyword names, context keys and attribute names. s_sequence_name is
// different: it is the full name of the head that blank_match hands to host::has_form.
norvex::Name s_expression{"expression"};
norvex::Name s_elements{"elements"};
norvex::Name s_instance{"_instance"};
norvex::Name s_init{"init"};
norvex::Name s_head{"head"};
norvex::Name s_evaluation{"evaluation"};
norvex::Name s_vars_dict{"vars_dict"};
norvex::Name s_yield_func{"yield_func"};
norvex::Name s_pattern_precedence{"pattern_precedence"};
norvex::Name s_optimize{"optimize"};
norvex::Name s_sequence_name{"System`Sequence"};

// Per-call reads of the blank's head, from its instance dict.
norvex::InstanceAttr blank_head{s_head};
// Used by both instantiations of sequence_match, as blank_head is by blank_match. The value read
// is the one blank_init stored, where None stands for a blank written without a head.
norvex::InstanceAttr sequence_head{s_head};

// Given to ClassBuilder for each class below, and equal to the name in the module macro at the
// end; change the two together.
const char* const kModule = "norvex.builtin.patterns.basic";

// The first precedence component of each blank: with a head, and without.
struct PrecedenceKeys {
    // Chosen by precedence when the blank's elements are non-empty, as in _Integer; general is
    // chosen for a bare _.
    Ref with_head;
    Ref general;
};

// The module's imports and the objects it makes, owned by the module object.
struct BasicState {
    // The starting point of the super calls in super_new and blank_init. It has to be _Blank
    // itself and not the class of the instance: from Blank, the lookup would find _Blank's own
    // init again and recurse.
    Ref blank_base;    // _Blank
    // Names the last value of the argument array in blank_init, so the base receives evaluation as
    // a keyword.
    Ref init_kwnames;  // ("evaluation",)
    Ref basic_atom_key;
    // Built once at load and shared: get_match_count hands out this same tuple at each call. None
    // in the second place means no upper limit.
    Ref count_one_or_more;   // (1, None)
    Ref count_zero_or_more;  // (0, None)
    PrecedenceKeys blank_keys, sequence_keys, null_sequence_keys;
    // Bound in the module namespace: the bases of _Blank, and names the host's class bodies read.
    Ref abc_class, pattern_object, optional_type, evaluation_class, expression_class, base_element;
    // Ties references to the fields themselves, not copies. Each PrecedenceKeys is spelled out as
    // its two Refs because the struct is not a Ref; a Ref added to the state needs an entry here
    // as well.
    auto refs() {
        return std::tie(blank_base, init_kwnames, basic_atom_key, count_one_or_more,
                        count_zero_or_more, blank_keys.with_head, blank_keys.general,
                        sequence_keys.with_head, sequence_keys.general,
                        null_sequence_keys.with_head, null_sequence_keys.general, abc_class,
                        pattern_object, optional_type, evaluation_class, expression_class,
                        base_element);
    }
};

// The blanks' methods reach the state through this pointer (they are called with an instance or
// a class, not the module; match runs for every candidate, so it must cost no lookup): the
// loading rules keep the one initialised module object alive for the life of the process (one
// interpreter, no re-initialisation), so its state never moves or goes.
const BasicState* state = nullptr;

// context[key], owned: KeyError naming the key when absent.
Ref required_key(PyObject* context, PyObject* key) {
    // The pointer is borrowed, and null has two meanings: the key is absent, or the lookup itself
    // failed. Only the first becomes a KeyError; an error already set is left as it is.
    PyObject* value = PyDict_GetItemWithError(context, key);
    if (value == nullptr) {
        if (!PyErr_Occurred()) PyErr_SetObject(PyExc_KeyError, key);
        return {};
    }
    // Taking a reference keeps the value alive even if the callback later changes the context
    // dict.
    return Ref::borrow(value);
}

// The two keys every blank reads, in the order it reads them.
bool read_context(PyObject* context, Ref& vars_dict, Ref& yield_func) {
    // With both keys missing, the KeyError names vars_dict, since the second lookup is not
    // reached. A false return means that a Python error is set.
    vars_dict = required_key(context, s_vars_dict);
    if (!vars_dict) return false;
    yield_func = required_key(context, s_yield_func);
    return static_cast<bool>(yield_func);
}

// yield_func(vars_dict, None); its result carries no meaning.
PyObject* report_match(const Ref& yield_func, const Ref& vars_dict) {
    // This call is what signals a match. The match methods return None whether or not the
    // candidate fitted, so a caller learns of success through yield_func alone. A null result
    // means the callback raised, and that error is passed on.
    Ref result = norvex::call(yield_func.get(), vars_dict, Py_None);
    if (!result) return nullptr;
    Py_RETURN_NONE;
}

// --- _Blank ------------------------------------------------------------------------------------

PyObject* super_new(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // args[0] is the class, which becomes the receiver, so the rest starts at args + 1 with one
    // positional fewer. Keyword values lie behind the positionals and move along with them: for
    // (cls, expr, evaluation=e), nargs is 2, the base gets one positional, and kwnames still names
    // e. Requires nargs >= 1; the result is a new reference or null.
    return norvex::call_super_new_vector(state->blank_base.get(), args[0], args + 1,
                                         static_cast<size_t>(nargs - 1), kwnames)
        .release();
}

// Whether the builtin framework is making its definition object: expression=False by identity.
bool framework_construction(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // The vectorcall convention passes null for kwnames when the call has no keywords.
    if (kwnames == nullptr) return false;
    Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject* key = PyTuple_GET_ITEM(kwnames, k);
        // Identity settles the usual case of an interned keyword; the comparison catches an equal
        // string that is another object.
        if (key == s_expression.get() ||
            (PyUnicode_Check(key) && PyUnicode_Compare(key, s_expression) == 0)) {
            // Keyword values follow the positionals, so the k-th one is at nargs + k: in
            // cls(expression=False), nargs is 1, k is 0 and the value is args[1]. Other false
            // values, such as 0 or None, do not count.
            return args[nargs + k] == Py_False;
        }
    }
    return false;
}

// Gives 1 when assert statements would run, 0 when Python was started with -O or -OO, and -1 with
// an error set. With -O, sys.flags.optimize is 1, so off is 1 and the result 0.
int assertions_enabled() {
    // PySys_GetObject returns null without setting an exception, so one has to be raised here.
    PyObject* flags = PySys_GetObject("flags");  // borrowed
    if (flags == nullptr) {
        PyErr_SetString(PyExc_RuntimeError, "sys.flags is missing");
        return -1;
    }
    Ref optimize = norvex::getattr(flags, s_optimize);
    if (!optimize) return -1;
    int off = PyObject_IsTrue(optimize.get());
    return off < 0 ? -1 : !off;
}

// __new__(cls, *args, **kwargs): element-less blanks are made once per class and handed out
// again; blanks with a head are made anew.
PyObject* blank_new(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // Installed as a static __new__, so the class arrives as args[0] and the unnamed first
    // parameter carries nothing of use.
    if (nargs < 1) {
        PyErr_SetString(PyExc_TypeError, "_Blank.__new__(): not enough arguments");
        return nullptr;
    }
    // This has to come before the check for an expression: a call such as cls(expression=False)
    // has no second positional and would end in the IndexError below. Returning here also keeps
    // the definition object out of the _instance cache.
    if (framework_construction(args, nargs, kwnames)) return super_new(args, nargs, kwnames);
    PyObject* cls = args[0];
    if (nargs < 2) {
        // The expression is looked for among the positionals, so one passed by keyword, unless it
        // is False, ends here too.
        PyErr_SetString(PyExc_IndexError, "tuple index out of range");
        return nullptr;
    }
    Ref elements = host::elements(args[1]);
    if (!elements) return nullptr;
    Py_ssize_t num_elem = PyObject_Size(elements.get());
    if (num_elem < 0) return nullptr;
    if (num_elem > 1) {
        // Behaves like a Python assert. With assertions on, a blank such as Blank[a, b] raises
        // AssertionError; under -O it falls through and is built as a new object. The flag is read
        // just in this rare case, so ordinary blanks pay nothing for it.
        int check = assertions_enabled();
        if (check < 0) return nullptr;
        if (check) {
            Ref text = Ref::steal(PyUnicode_FromFormat("%S should have at most an element.", cls));
            // If formatting the text failed, text is empty and the error from the formatting stays
            // in place.
            if (text) PyErr_SetObject(PyExc_AssertionError, text.get());
            return nullptr;
        }
    }
    // A blank with an element depends on that element, so sharing one object per class would mix
    // up _Integer and _Real.
    if (num_elem != 0) return super_new(args, nargs, kwnames);
    // _Blank starts with _instance = None, which its subclasses inherit. The store below goes to
    // cls itself, so after the first Blank[] the class BlankSequence still reads None and makes an
    // object of its own.
    Ref cached = norvex::getattr(cls, s_instance);
    if (!cached) return nullptr;
    if (cached.get() == Py_None) {
        // On failure nothing is stored, and the next call tries again.
        Ref made = Ref::steal(super_new(args, nargs, kwnames));
        if (!made || PyObject_SetAttr(cls, s_instance, made.get()) < 0) return nullptr;
        cached = norvex::getattr(cls, s_instance);
    }
    // Hands over the reference that getattr gave; the class attribute keeps its own.
    return cached.release();
}

// init(self, expr, evaluation=None): the base sets expr and elements; the head is kept raw.
PyObject* blank_init(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // On success a[0] is expr and a[1] is evaluation, in the order of the signature.
    norvex::Args<2> a;
    if (!norvex::patterns::parse_init(args, nargs, kwnames, a)) return nullptr;
    PyObject* expr = a[0];
    // Laid out for the call init(expr, evaluation=...): one positional, then the value that
    // init_kwnames names.
    PyObject* argv[] = {expr, a[1]};
    Ref done = norvex::call_super_vector(state->blank_base.get(), self, s_init, argv, 1,
                                         state->init_kwnames.get());
    if (!done) return nullptr;
    // Read from the expression and not from self.elements, so the head stays a plain expression
    // that can be compared with the head of a candidate.
    Ref elements = host::elements(expr);
    if (!elements) return nullptr;
    int non_empty = PyObject_IsTrue(elements.get());
    if (non_empty < 0) return nullptr;
    // For Blank[Integer] this is the symbol Integer; for Blank[] it is None, the marker both match
    // functions test for. Further elements, possible when assertions are off, are ignored here.
    Ref head = non_empty ? Ref::steal(PySequence_GetItem(elements.get(), 0)) : Ref::borrow(Py_None);
    if (!head || PyObject_SetAttr(self, s_head, head.get()) < 0) return nullptr;
    Py_RETURN_NONE;
}

// --- shared by the three blanks ----------------------------------------------------------------

// (first key, BASIC_ATOM_PATTERN_SORT_KEY, precedences of the element patterns)
PyObject* precedence(PyObject* self, const PrecedenceKeys& keys) {
    // These are the elements that the base's init set on the instance, whose items carry
    // pattern_precedence. Blank[Integer] gives (with_head, basic atom key, (p,)) with p the
    // precedence of its one element; Blank[] gives (general, basic atom key, ()).
    Ref elements = norvex::getattr(self, s_elements);
    if (!elements) return nullptr;
    int non_empty = PyObject_IsTrue(elements.get());
    if (non_empty < 0) return nullptr;
    // Yields the object itself when it is a list or tuple and a new list otherwise, which makes
    // the unchecked item access below valid.
    Ref items = Ref::steal(PySequence_Fast(elements.get(), "elements must be iterable"));
    if (!items) return nullptr;
    Py_ssize_t n = PySequence_Fast_GET_SIZE(items.get());
    Ref inner = Ref::steal(PyTuple_New(n));
    if (!inner) return nullptr;
    for (Py_ssize_t i = 0; i < n; ++i) {
        // The item is held because reading its attribute may run Python code that drops other
        // references to it.
        Ref item = Ref::borrow(PySequence_Fast_GET_ITEM(items.get(), i));
        // Released because PyTuple_SET_ITEM takes over the reference. If a later item fails, inner
        // is freed with its remaining slots still null, which tuples allow.
        PyObject* p = norvex::getattr(item.get(), s_pattern_precedence).release();
        if (p == nullptr) return nullptr;
        PyTuple_SET_ITEM(inner.get(), i, p);
    }
    // PyTuple_Pack takes references of its own, so inner can be let go on return.
    return PyTuple_Pack(3, (non_empty ? keys.with_head : keys.general).get(),
                        state->basic_atom_key.get(), inner.get());
}

// Makes one getter function per blank, as a property getter receives nothing but self and could
// not be told which keys to use. The member pointer is fixed at compile time, while state is read
// at call time, after loading has set it.
template <PrecedenceKeys BasicState::* Keys>
PyObject* precedence_of(PyObject* self) {
    return precedence(self, state->*Keys);
}

// get_match_count(self, vars_dict=None): vars_dict a dict or None, and not used.
template <Ref BasicState::* Counts>
PyObject* sequence_match_count(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
    // Parsed just to reject wrong arguments; the answer does not depend on them.
    if (!norvex::patterns::parse_match_count(args, nargs, kwnames)) return nullptr;
    return Py_NewRef((state->*Counts).get());
}

// --- Blank -------------------------------------------------------------------------------------

PyObject* blank_match(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // Both pointers are borrowed from the arguments. The context is read before the candidate is
    // looked at, so a missing key raises even where the candidate would not have matched.
    PyObject *expression, *context;
    if (!norvex::patterns::parse_match(args, nargs, kwnames, expression, context)) return nullptr;
    Ref vars_dict, yield_func;
    if (!read_context(context, vars_dict, yield_func)) return nullptr;
    // Sequence[] stands for no element at all, which a single blank does not accept. Returning
    // None without calling yield_func means no match.
    int empty = host::has_form(expression, s_sequence_name, 0);
    if (empty < 0) return nullptr;
    if (empty) Py_RETURN_NONE;
    Ref head = blank_head.get(self);
    if (!head) return nullptr;
    // With a head, the candidate's own head must be the same. For _Integer, 42 has head Integer
    // and is reported, while 1.0 has head Real and returns quietly. A bare _ skips the test.
    if (head.get() != Py_None) {
        Ref candidate_head = host::get_head(expression);
        if (!candidate_head) return nullptr;
        // Three-way result: negative is an error, 0 is different, positive is the same.
        int same = host::sameQ(candidate_head.get(), head.get());
        if (same < 0) return nullptr;
        if (!same) Py_RETURN_NONE;
    }
    return report_match(yield_func, vars_dict);
}

// --- BlankSequence and BlankNullSequence -------------------------------------------------------

template <bool NonEmpty>
PyObject* sequence_match(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames) {
    PyObject *expression, *context;
    if (!norvex::patterns::parse_match(args, nargs, kwnames, expression, context)) return nullptr;
    Ref vars_dict, yield_func;
    if (!read_context(context, vars_dict, yield_func)) return nullptr;
    // The run comes back as a tuple of the elements the candidate stands for, and the whole run is
    // judged at once.
    Ref run = host::get_sequence(expression);
    if (!run) return nullptr;
    Py_ssize_t length = PyTuple_GET_SIZE(run.get());
    // The one difference between the two blanks: __ refuses an empty run here. For ___ the code
    // goes on, the loop below has nothing to check, and so ___h matches the empty run as well.
    if (NonEmpty && length == 0) Py_RETURN_NONE;
    Ref head = sequence_head.get(self);
    if (!head) return nullptr;
    // None is tested first to spare the truth call. A head whose truth value is false is treated
    // as no head.
    int has_head = head.get() == Py_None ? 0 : PyObject_IsTrue(head.get());
    if (has_head < 0) return nullptr;
    if (has_head) {
        for (Py_ssize_t i = 0; i < length; ++i) {
            Ref element_head = host::get_head(PyTuple_GET_ITEM(run.get(), i));
            if (!element_head) return nullptr;
            // The first element with another head ends the attempt: for __Integer on 1, 2.0, 3 the
            // loop stops at index 1 and nothing is reported.
            int differ = host::not_equal(element_head.get(), head.get());
            if (differ < 0) return nullptr;
            if (differ) Py_RETURN_NONE;
        }
    }
    // Called once for the whole run, not once per element.
    return report_match(yield_func, vars_dict);
}

// --- class texts -------------------------------------------------------------------------------

const char* const kBlankDoc =
    "Blank[]\n"
    "_\n"
    "    stands for any single expression in a pattern.\n"
    "Blank[h]\n"
    "_h\n"
    "    stands for any single expression whose head is h.\n"
    "\n"
    ">> MatchQ[a + b, _]\n"
    " = True\n"
    ">> MatchQ[42, _Integer]\n"
    " = True\n"
    ">> MatchQ[1.0, _Integer]\n"
    " = False\n"
    ">> {42, 1.0, x} /. {_Integer -> \"integer\", _Real -> \"real\"} // InputForm\n"
    " = {\"integer\", \"real\", x}\n"
    "\n"
    "A single blank takes exactly one element:\n"
    ">> MatchQ[f[1, 2], f[_]]\n"
    " = False\n";

const char* const kBlankNullSequenceDoc =
    "BlankNullSequence[]\n"
    "___\n"
    "    stands for any sequence of expression elements in a pattern, the empty sequence\n"
    "    included.\n"
    "BlankNullSequence[h]\n"
    "___h\n"
    "    stands for any sequence of elements, possibly empty, all of which have head h.\n"
    "\n"
    "BlankNullSequence is like BlankSequence, except that it also matches an empty sequence:\n"
    ">> MatchQ[f[], f[___]]\n"
    " = True\n";

const char* const kBlankSequenceDoc =
    "BlankSequence[]\n"
    "__\n"
    "    stands for any non-empty sequence of expression elements in a pattern.\n"
    "BlankSequence[h]\n"
    "__h\n"
    "    stands for any non-empty sequence of elements all of which have head h.\n"
    "\n"
    ">> MatchQ[f[1, 2, 3], f[__]]\n"
    " = True\n"
    ">> MatchQ[f[], f[__]]\n"
    " = False\n"
    ">> MatchQ[f[1, 2, 3], f[__Integer]]\n"
    " = True\n"
    ">> MatchQ[f[1, 2.0, 3], f[__Integer]]\n"
    " = False\n"
    "\n"
    "A named BlankSequence pattern captures its elements as a Sequence object:\n"
    ">> f[1, 2, 3] /. f[x__] -> x\n"
    " = Sequence[1, 2, 3]\n";

// The display rules of a blank written `text`: "MakeBoxes[Verbatim[Name][], ...]" -> "\"text\"".
Ref display_rules(const char* name, const char* text) {
    // The alternatives are bound to f, so the right-hand side of the head rule can box the head in
    // the same form as the blank.
    const char* forms = "f:StandardForm|TraditionalForm|OutputForm|InputForm";
    Ref rules = Ref::steal(PyDict_New());
    if (!rules) return rules;
    // For ("Blank", "_") this gives the key "MakeBoxes[Verbatim[Blank][], f:...]" with the value
    // "\"_\"". Verbatim makes the rule match a literal Blank[] instead of letting it act as a
    // pattern.
    Ref bare_pattern =
        Ref::steal(PyUnicode_FromFormat("MakeBoxes[Verbatim[%s][], %s]", name, forms));
    Ref bare_text = Ref::steal(PyUnicode_FromFormat("\"%s\"", text));
    // Covers blanks whose head is a symbol: with "_", Blank[Integer] is shown as _ followed by the
    // boxes of Integer. Any other head is not covered by these two rules.
    Ref head_pattern =
        Ref::steal(PyUnicode_FromFormat("MakeBoxes[Verbatim[%s][head_Symbol], %s]", name, forms));
    Ref head_text = Ref::steal(PyUnicode_FromFormat("\"%s\" <> MakeBoxes[head, f]", text));
    // The four strings are checked together before use, since PyDict_SetItem must not be given
    // null. The dict takes its own references, and an empty Ref is returned with the error set.
    if (!bare_pattern || !bare_text || !head_pattern || !head_text ||
        PyDict_SetItem(rules.get(), bare_pattern.get(), bare_text.get()) < 0 ||
        PyDict_SetItem(rules.get(), head_pattern.get(), head_text.get()) < 0) {
        return {};
    }
    return rules;
}

// --- module ------------------------------------------------------------------------------------

int exec_basic(PyObject* module) {
    // The steps depend on each other: imports fill the state, the constants follow, then _Blank,
    // then its three subclasses, and last the pointer the methods use. Each failure returns -1
    // with an error set.
    BasicState* st = norvex::make_state<BasicState>(module);
    if (st == nullptr) return -1;
    const char* keys = "norvex.core.keycomparable";
    if (norvex::import_into(
            module,
            {{"abc", "ABC", &st->abc_class},
             {"typing", "Optional", &st->optional_type, "OptionalType"},
             {"norvex.core.builtin", "PatternObject", &st->pattern_object},
             {"norvex.core.evaluation", "Evaluation", &st->evaluation_class},
             {"norvex.core.expression", "Expression", &st->expression_class},
             {keys, "BASIC_ATOM_PATTERN_SORT_KEY", &st->basic_atom_key},
             {keys, "BLANK_GENERAL_PATTERN_SORT_KEY", &st->blank_keys.general},
             {keys, "BLANK_WITH_PATTERN_PATTERN_SORT_KEY", &st->blank_keys.with_head},
             {keys, "BLANKNULLSEQUENCE_GENERAL_PATTERN_SORT_KEY", &st->null_sequence_keys.general},
             {keys, "BLANKNULLSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY",
              &st->null_sequence_keys.with_head},
             {keys, "BLANKSEQUENCE_GENERAL_PATTERN_SORT_KEY", &st->sequence_keys.general},
             {keys, "BLANKSEQUENCE_WITH_PATTERN_PATTERN_SORT_KEY", &st->sequence_keys.with_head},
             {"norvex.core.symbols", "BaseElement", &st->base_element}}) < 0) {
        return -1;
    }
    if (host::bind() < 0) return -1;

    if (norvex::add_object(module, "sort_order",
                           norvex::text("norvex.builtin.rules-and-patterns.basic")) < 0) {
        return -1;
    }

    st->init_kwnames = norvex::kwnames({s_evaluation});
    if (!st->init_kwnames) return -1;
    st->count_one_or_more = Ref::steal(Py_BuildValue("(iO)", 1, Py_None));
    if (!st->count_one_or_more) return -1;
    st->count_zero_or_more = Ref::steal(Py_BuildValue("(iO)", 0, Py_None));
    if (!st->count_zero_or_more) return -1;

    // Both written forms are allowed, Blank[] with no argument and Blank[h] with one. The three
    // blanks inherit this list from _Blank.
    Ref arg_counts = Ref::steal(Py_BuildValue("[ii]", 0, 1));
    Ref blank_base_class =
        norvex::ClassBuilder("_Blank", kModule)
            .base(st->pattern_object)
            .base(st->abc_class)
            .attr("arg_counts", arg_counts)
            .attr("_instance", Py_None)
            .static_new<blank_new>()
            .method("init", blank_init, "init($self, expr, evaluation=None)\n--\n\n")
            .build();
    // Added to the module before the move below, which leaves blank_base_class empty. The state
    // must hold the class before the subclasses are built, as they take it as their base.
    if (norvex::add_object(module, "_Blank", blank_base_class) < 0) return -1;
    st->blank_base = std::move(blank_base_class);

    using norvex::patterns::kMatchCountDoc;
    using norvex::patterns::kMatchDoc;

    // Construction and init come from _Blank. Unlike the two sequence blanks, Blank defines no
    // get_match_count here and leaves it to its bases.
    Ref blank = norvex::ClassBuilder("Blank", kModule, kBlankDoc)
                    .base(st->blank_base)
                    .attr("summary_text", norvex::text("match to any single expression"))
                    .attr("rules", display_rules("Blank", "_"))
                    .method("match", blank_match, kMatchDoc)
                    .property("element_order", norvex::patterns::element_order<false>)
                    .property("pattern_precedence", precedence_of<&BasicState::blank_keys>)
                    .build();
    if (norvex::add_object(module, "Blank", blank) < 0) return -1;

    // The match function and the count tuple must agree: sequence_match<false> accepts an empty
    // run, so the lowest count is 0.
    Ref null_sequence =
        norvex::ClassBuilder("BlankNullSequence", kModule, kBlankNullSequenceDoc)
            .base(st->blank_base)
            .attr("rules", display_rules("BlankNullSequence", "___"))
            .attr("summary_text", norvex::text("match to a sequence of zero or more elements"))
            .method("match", sequence_match<false>,
                    "match($self, expression, pattern_context)\n--\n\n"
                    "Match with a BlankNullSequence")
            .property("element_order", norvex::patterns::element_order<true>)
            .method("get_match_count", sequence_match_count<&BasicState::count_zero_or_more>,
                    kMatchCountDoc)
            .property("pattern_precedence", precedence_of<&BasicState::null_sequence_keys>)
            .build();
    if (norvex::add_object(module, "BlankNullSequence", null_sequence) < 0) return -1;

    // Here sequence_match<true> refuses an empty run, and the count tuple accordingly starts at 1.
    Ref sequence =
        norvex::ClassBuilder("BlankSequence", kModule, kBlankSequenceDoc)
            .base(st->blank_base)
            .attr("rules", display_rules("BlankSequence", "__"))
            .attr("summary_text", norvex::text("match to a non-empty sequence of elements"))
            .method("match", sequence_match<true>, kMatchDoc)
            .method("get_match_count", sequence_match_count<&BasicState::count_one_or_more>,
                    kMatchCountDoc)
            .property("element_order", norvex::patterns::element_order<true>)
            .property("pattern_precedence", precedence_of<&BasicState::sequence_keys>)
            .build();
    if (norvex::add_object(module, "BlankSequence", sequence) < 0) return -1;
    // Set last, when each field is filled. The methods use the pointer without a null check, so no
    // blank may be made or matched before this line.
    state = st;
    return 0;
}

}  // namespace

NORVEX_MODULE_WITH_STATE(basic, "norvex.builtin.patterns.basic",
                         "The blank patterns _, __ and ___ of the rewriting language.", exec_basic,
                         BasicState)
