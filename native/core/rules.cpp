// norvex.core.rules: rule objects and the driver that applies a rule to an expression.
//
// A rule pairs the pattern object made from its left side with a way to produce the
// replacement: `Rule` substitutes the matched variables into an expression (checking the
// conditions written into it), `FunctionApplyRule` calls a host function with them. `apply`
// hands the pattern a per-call callback, `yield_match`, which the matcher calls once per match;
// the callback computes the replacement and ends the matching by raising
// StopGenerator_BaseRule, which `apply` catches.
//
// All rule state lives in the instance __dict__, so rules pickle as plain objects.
#include <climits>
#include <tuple>
#include <vector>

#include "norvex/attrs.hpp"
#include "norvex/callback.hpp"
#include "norvex/norvex.hpp"

namespace {

using norvex::ArgType;
using norvex::Ref;

norvex::Name s_location{"location"};
norvex::Name s_pattern{"pattern"};
norvex::Name s_system{"system"};
norvex::Name s_replace{"replace"};
norvex::Name s_name{"name"};
norvex::Name s_function{"function"};
norvex::Name s_check_options{"check_options"};
norvex::Name s_create{"create"};
norvex::Name s_attributes{"attributes"};
norvex::Name s_evaluation{"evaluation"};
norvex::Name s_options{"options"};
norvex::Name s_match{"match"};
norvex::Name s_yield_func{"yield_func"};
norvex::Name s_vars_dict{"vars_dict"};
norvex::Name s_fully{"fully"};
norvex::Name s_pattern_context{"pattern_context"};
norvex::Name s_value{"value"};
norvex::Name s_elements_fully_evaluated{"_elements_fully_evaluated"};
norvex::Name s_is_flat{"_is_flat"};
norvex::Name s_is_ordered{"_is_ordered"};
norvex::Name s_elements_properties{"elements_properties"};
norvex::Name s_build_elements_properties{"_build_elements_properties"};
norvex::Name s_flatten_pattern_sequence{"flatten_pattern_sequence"};
norvex::Name s_apply_rule{"apply_rule"};
norvex::Name s_apply_function{"apply_function"};
norvex::Name s_replace_vars{"replace_vars"};
norvex::Name s_evaluate{"evaluate"};
norvex::Name s_copy{"copy"};
norvex::Name s_reevaluate{"reevaluate"};
norvex::Name s_element_order{"element_order"};
norvex::Name s_pattern_precedence{"pattern_precedence"};
norvex::Name s_current_expression{"current_expression"};
norvex::Name s_parameters{"parameters"};
norvex::Name s_keys{"keys"};
norvex::Name s_init{"__init__"};
norvex::Name s_dict{"__dict__"};
// The head that marks a conditional replacement. rule_apply_rule and rule_pattern_precedence both
// look for this name with exactly two elements, so a replacement whose conditions are tested is
// also one that gets the conditional sort key.
norvex::Name s_condition{"System`Condition"};
norvex::Name s_expression_name{"Expression"};
norvex::Name s_option_prefix{"_option_"};

// Has to change together with s_option_prefix: split_options finds keys by the prefix and then
// cuts this many characters, so "_option_Method" becomes "Method".
constexpr Py_ssize_t option_prefix_length = 8;  // len("_option_")

// Per-call reads of rule state, in place from the instance's attribute values.
norvex::InstanceAttr rule_pattern{s_pattern};
norvex::InstanceAttr rule_replace{s_replace};
norvex::InstanceAttr rule_function{s_function};
norvex::InstanceAttr rule_check_options{s_check_options};
// Per-call accesses to slots of the host's expressions (any other object: the generic calls).
norvex::SlotAttr result_properties{s_elements_properties};
norvex::SlotAttr result_options{s_options};
norvex::SlotAttr result_fully_evaluated{s_elements_fully_evaluated};
norvex::SlotAttr result_is_flat{s_is_flat};
norvex::SlotAttr result_is_ordered{s_is_ordered};
norvex::SlotAttr result_location{s_location};
norvex::SlotAttr expression_location{s_location};

// The module's imports and the objects it makes, owned by the module object.
struct RulesState {
    Ref host_signature;
    Ref host_expression;
    Ref host_base_pattern;
    Ref host_symbol_true;
    Ref host_strip_context;
    Ref host_conditional_key;  // PATTERN_SORT_KEY_CONDITIONAL
    Ref host_flatten;          // Expression.flatten_pattern_sequence, a function without dict
    Ref host_flatten_code;
    Ref stop_class;    // StopGenerator_BaseRule
    Ref failed_class;  // RuleApplicationFailed
    Ref rule_class;
    Ref function_apply_rule_class;
    Ref yield_match_type;
    Ref match_kwnames;          // ("pattern_context",)
    Ref create_kwnames;         // ("attributes", "evaluation")
    Ref copy_kwnames;           // ("reevaluate",)
    Ref rule_init_kwnames;      // ("system", "evaluation", "attributes")
    Ref function_init_kwnames;  // ("system", "attributes", "evaluation")
    // Bound in the module namespace: the bases of the classes, and names the host reads there.
    Ref abc_class, base_element, evaluation_class, key_comparable, stop_generator, chain,
        callable_type, optional_type;
    // Ties the Ref members by reference, in one tuple. A member added above has to be added here
    // as well, or code that walks the state through this tuple will not see it.
    auto refs() {
        return std::tie(host_signature, host_expression, host_base_pattern, host_symbol_true,
                        host_strip_context, host_conditional_key, host_flatten, host_flatten_code,
                        stop_class, failed_class, rule_class, function_apply_rule_class,
                        yield_match_type, match_kwnames, create_kwnames, copy_kwnames,
                        rule_init_kwnames, function_init_kwnames, abc_class, base_element,
                        evaluation_class, key_comparable, stop_generator, chain, callable_type,
                        optional_type);
    }
};

// The rules' methods and the match callback reach the state through this pointer (they are
// called with an instance, not the module, and apply is a hot path): the loading rules keep the
// one initialised module object alive for the life of the process (one interpreter, no
// re-initialisation), so its state never moves or goes.
const RulesState* state = nullptr;

// Subclasses of Expression count here, unlike in the shortcut of flatten_pattern_sequence, which
// wants the exact type. It reads `state`, so it may run only after exec_rules has finished.
bool is_expression(PyObject* obj) {
    return PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(state->host_expression.get()));
}

// Gives a new reference, so that methods can return it directly to the interpreter.
PyObject* none() { return Py_NewRef(Py_None); }

// result.flatten_pattern_sequence(evaluation). The host's own method on its own Expression
// gives the expression itself when no element is an expression, without a call into it.
Ref flatten_pattern_sequence(Ref result, PyObject* evaluation) {
    PyObject* obj = result.get();
    // The shortcut holds only while the host's method is the one recorded at load time. The object
    // must be exactly an Expression, the class must still hold the same function with the same
    // code object, and the function's global name Expression must still be that class. If one of
    // these has been replaced at run time, the test fails and the ordinary method call below is
    // made instead.
    if (state->host_flatten.get() != nullptr &&
        Py_TYPE(obj) == reinterpret_cast<PyTypeObject*>(state->host_expression.get()) &&
        _PyType_Lookup(Py_TYPE(obj), s_flatten_pattern_sequence) == state->host_flatten.get() &&
        PyFunction_GET_CODE(state->host_flatten.get()) == state->host_flatten_code.get() &&
        PyDict_GetItemWithError(PyFunction_GET_GLOBALS(state->host_flatten.get()),
                                s_expression_name) == state->host_expression.get()) {
        Ref elements = norvex::host::elements(obj);
        if (!elements) return {};
        // Elements held in something other than a tuple are not scanned here; they go to the
        // method call at the end.
        if (PyTuple_CheckExact(elements.get())) {
            bool nested = false;
            for (Py_ssize_t i = 0, n = PyTuple_GET_SIZE(elements.get()); i < n && !nested; ++i) {
                // One element that is an Expression is enough to end the scan and need the real
                // call, since that element could be a sequence to splice in. The isinstance test
                // can run Python code and fail, hence the check for a negative answer.
                int is = PyObject_IsInstance(PyTuple_GET_ITEM(elements.get(), i),
                                             state->host_expression.get());
                if (is < 0) return {};
                nested = is;
            }
            if (!nested) return result;
        }
    } else if (PyErr_Occurred()) {
        // The dictionary lookup in the condition can fail with an exception set, which looks like
        // a plain mismatch there. The pending exception has to be reported here, before another
        // call is made on top of it.
        return {};
    }
    return norvex::call_method(obj, s_flatten_pattern_sequence, evaluation);
}

// -- the per-match callback ------------------------------------------------------------------

// What one `apply` call shares with its callback. `apply` closes it when the matching ends, so
// nothing of the call outlives it even if the matcher kept the callback.
struct YieldMatch {
    PyObject_HEAD
    vectorcallfunc vectorcall;
    // The references from here to result_list are owned; yield_match_close drops them. They are
    // null once the callback is closed, which is why a call has to look at `open` before touching
    // them.
    PyObject* rule;
    PyObject* expression;
    PyObject* evaluation;
    PyObject* result_list;  // list mode only
    PyObject* step;         // apply_function or apply_rule (an interned name, not owned)
    Py_ssize_t max_list;    // list mode: stop at this many results; PY_SSIZE_T_MAX: no limit
    bool return_list;
    bool open;
};

// `open` is cleared before the references go, because dropping a reference can run destructors,
// and a call arriving from one of them must find the callback closed. Closing twice does no harm:
// Py_CLEAR skips null fields.
void yield_match_close(YieldMatch* cb) {
    cb->open = false;
    Py_CLEAR(cb->rule);
    Py_CLEAR(cb->expression);
    Py_CLEAR(cb->evaluation);
    Py_CLEAR(cb->result_list);
}

using YieldMatchType = norvex::CallbackType<YieldMatch, yield_match_close>;

// Raises the early stop carrying `value`.
PyObject* stop_with(PyObject* value) {
    // The return value is null on every path, so a caller can write `return stop_with(...)` and
    // let the exception travel through the matcher. base_rule_apply reads the result back from the
    // `value` attribute.
    Ref e = norvex::new_exception_with_value(state->stop_class.get(), value, s_value);
    if (e) PyErr_SetRaisedException(e.release());
    return nullptr;
}

// Moves the "_option_" entries of `vars` into `options`, without the prefix.
int split_options(PyObject* vars, PyObject* options) {
    // Works in two passes, because a dictionary must not gain or lose keys while PyDict_Next walks
    // it. The first pass takes owned references to the matching pairs, the second moves them. With
    // vars {"x": v, "_option_Method": m} the outcome is vars {"x": v} and options {"Method": m}.
    // Returns 0, or -1 with an exception set.
    std::vector<std::pair<Ref, Ref>> found;
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    // Only str keys can carry the prefix; reading them runs no Python code, so the walk sees
    // the dictionary as it was when the match was reported.
    while (PyDict_Next(vars, &pos, &key, &value)) {
        // The last argument, -1, asks PyUnicode_Tailmatch for a match at the start of the string;
        // a positive value would compare the end.
        if (PyUnicode_Check(key) &&
            PyUnicode_Tailmatch(key, s_option_prefix, 0, PY_SSIZE_T_MAX, -1) == 1) {
            found.emplace_back(Ref::borrow(key), Ref::borrow(value));
        }
    }
    for (auto& [name, option] : found) {
        Ref short_name =
            Ref::steal(PyUnicode_Substring(name.get(), option_prefix_length, PY_SSIZE_T_MAX));
        // The option is stored under its short name before the long one is deleted, so a failure
        // between the two steps does not lose the value.
        if (!short_name || PyDict_SetItem(options, short_name.get(), option.get()) < 0) return -1;
        if (PyDict_DelItem(vars, name.get()) < 0) {
            if (!PyErr_ExceptionMatches(PyExc_KeyError)) return -1;
            PyErr_Clear();  // removed meanwhile by a key's own comparison code
        }
    }
    return 0;
}

norvex::Signature<2> yield_match_signature{"yield_match", {{{"vars"}, {"rest"}}}};

// Called by the matcher for one match. Returning None tells the matcher to go on with the next
// match; returning null with StopGenerator_BaseRule set ends the matching with a result; null with
// another exception is an ordinary error that reaches the caller of `apply`. The function is
// noexcept, so C++ exceptions such as a failed vector allocation are turned into Python ones at
// the bottom.
PyObject* yield_match_call(PyObject* self, PyObject* const* args, size_t nargsf,
                           PyObject* kwnames) noexcept {
    try {
        auto* cb = reinterpret_cast<YieldMatch*>(self);
        // A matcher may still hold the callback after `apply` has returned. By then the fields are
        // null, so the call is refused with an exception before they are used.
        if (!cb->open) {
            PyErr_SetString(PyExc_RuntimeError, "yield_func called after its apply call has ended");
            return nullptr;
        }
        norvex::Args<2> a;
        if (!yield_match_signature.parse(args, static_cast<Py_ssize_t>(nargsf), kwnames, a)) {
            return nullptr;
        }
        PyObject* vars = a[0];
        PyObject* rest = a[1];
        // Owned for the call: the replacement step may run any code.
        Ref rule = Ref::borrow(cb->rule);
        Ref expression = Ref::borrow(cb->expression);
        Ref evaluation = Ref::borrow(cb->evaluation);

        // Tuples: the unmatched parts stay as they were reported while the replacement step
        // runs, whatever happens to the matcher's own sequences.
        Ref before, after;
        // Counts the elements of the expression that lie outside the match. It stays 0 when `rest`
        // is None or holds two empty sequences, and then the replacement stands for the whole
        // expression.
        Py_ssize_t n_rest = 0;
        if (rest != Py_None) {
            Ref pair = Ref::steal(PySequence_Tuple(rest));
            if (!pair) return nullptr;
            if (PyTuple_GET_SIZE(pair.get()) != 2) {
                PyErr_SetString(PyExc_TypeError, "rest must be None or a pair of sequences");
                return nullptr;
            }
            before = Ref::steal(PySequence_Tuple(PyTuple_GET_ITEM(pair.get(), 0)));
            if (!before) return nullptr;
            after = Ref::steal(PySequence_Tuple(PyTuple_GET_ITEM(pair.get(), 1)));
            if (!after) return nullptr;
            n_rest = PyTuple_GET_SIZE(before.get()) + PyTuple_GET_SIZE(after.get());
        }
        // A match inside a longer element sequence. For f[a, b, c] with rest ((a,), (c,)), n_rest
        // is 2 of 3 and the match covers b. With rest ((a,), (b, c)), n_rest is 3 of 3: nothing
        // would be replaced, and inserting the replacement would only make the expression longer,
        // so the match is skipped.
        if (n_rest > 0) {
            Ref elements = norvex::host::get_elements(expression.get());
            if (!elements) return nullptr;
            Py_ssize_t n_elements = PyObject_Size(elements.get());
            if (n_elements < 0) return nullptr;
            if (n_rest == n_elements) return none();  // the match covers no element
        }

        // split_options edits this dictionary in place through the PyDict functions, which would
        // bypass methods overridden by a dict subclass, so only an exact dict is accepted. The
        // caller sees its option entries disappear.
        if (!PyDict_CheckExact(vars)) {
            norvex::raise_arg_type_error("vars", "dict", vars);
            return nullptr;
        }
        // A new dictionary for each match, so options found by one match do not leak into the
        // next.
        Ref options = Ref::steal(PyDict_New());
        if (!options || split_options(vars, options.get()) < 0) return nullptr;

        // The step is looked up by name on the rule, so an override of apply_rule or
        // apply_function in a Python subclass takes effect. Which of the two names is used was
        // settled in new_yield_match.
        Ref replaced =
            norvex::call_method(rule.get(), cb->step, expression, vars, options, evaluation);
        // RuleApplicationFailed means that a condition did not hold, which is a normal outcome: it
        // is swallowed and the matcher goes on. Other exceptions stay set and end the matching.
        if (!replaced) {
            if (norvex::catch_exception(state->failed_class.get()))
                return none();  // try the next match
            return nullptr;
        }

        Ref result;
        if (n_rest > 0) {
            Ref head = norvex::host::get_head(expression.get());
            if (!head) return nullptr;
            Py_ssize_t n_before = PyTuple_GET_SIZE(before.get());
            Py_ssize_t n_after = PyTuple_GET_SIZE(after.get());
            // Room for the spare slot, the head, the replacement and the unmatched elements. For
            // f[a, b, c] with b replaced by y, n_rest is 2, so argv has 5 entries: spare, f, a, y,
            // c. At the end i is 5, and Expression is called with i - 1 = 4 positional arguments.
            // The entries are borrowed; head, before, after and replaced keep them alive during
            // the call.
            std::vector<PyObject*> argv(static_cast<size_t>(n_rest) + 3);
            size_t i = 1;  // argv[0] is the spare slot of PY_VECTORCALL_ARGUMENTS_OFFSET
            argv[i++] = head.get();
            for (Py_ssize_t k = 0; k < n_before; ++k) argv[i++] = PyTuple_GET_ITEM(before.get(), k);
            argv[i++] = replaced.get();
            for (Py_ssize_t k = 0; k < n_after; ++k) argv[i++] = PyTuple_GET_ITEM(after.get(), k);
            result =
                Ref::steal(PyObject_Vectorcall(state->host_expression.get(), argv.data() + 1,
                                               (i - 1) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
            if (!result) return nullptr;
        } else {
            result = std::move(replaced);
        }

        if (is_expression(result.get())) {
            // The properties are built only when they are still None, so a result that already has
            // them keeps them. This is done before the pattern sequences are flattened. Results
            // that are not expressions skip both steps.
            Ref properties = result_properties.get(result.get());
            if (!properties) return nullptr;
            if (properties.get() == Py_None &&
                !norvex::call_method(result.get(), s_build_elements_properties)) {
                return nullptr;
            }
            result = flatten_pattern_sequence(std::move(result), evaluation.get());
            if (!result) return nullptr;
        }

        // In single-result mode the first match that yields a replacement ends the matching, with
        // that replacement as the value of the exception.
        if (!cb->return_list) return stop_with(result.get());
        PyObject* results = cb->result_list;
        if (PyList_Append(results, result.get()) < 0) return nullptr;
        // The result is appended before the limit is compared: with max_list 2, the second result
        // brings the size to 2 and stops the matcher, carrying the list itself. A limit of 0 would
        // still let one result in, which is why base_rule_apply answers that case without
        // matching.
        if (PyList_GET_SIZE(results) >= cb->max_list) return stop_with(results);
        return none();
    } catch (...) {
        norvex::set_error_from_current_exception();
        return nullptr;
    }
}

// Closes the callback when the apply call is done with it, on every path.
class CallbackScope {
public:
    // Takes over the reference. It may be empty when the callback could not be made; the
    // destructor then has nothing to close, and base_rule_apply checks get() before going on.
    explicit CallbackScope(Ref callback) : callback_(std::move(callback)) {}
    ~CallbackScope() {
        // Runs before callback_ gives up its own reference, so the object is still there to be
        // closed even when this was the last one.
        if (callback_) yield_match_close(reinterpret_cast<YieldMatch*>(callback_.get()));
    }
    // Not copyable: a copy going out of scope would close the callback while `apply` is still
    // using it.
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;
    PyObject* get() const { return callback_.get(); }

private:
    Ref callback_;
};

Ref new_yield_match(PyObject* rule, PyObject* expression, PyObject* evaluation, bool return_list,
                    Py_ssize_t max_list) {
    // The list is made before the callback object, so that once the object is allocated only steps
    // that cannot fail remain and it is not left half filled. In single-result mode `results`
    // stays empty and the field becomes null.
    Ref results;
    if (return_list) {
        results = Ref::steal(PyList_New(0));
        if (!results) return {};
    }
    // Chooses the step by class, subclasses included: rules derived from FunctionApplyRule get
    // apply_function, other rules get apply_rule. A class derived directly from BaseRule therefore
    // has to override apply_rule.
    bool is_function_rule = PyObject_TypeCheck(
        rule, reinterpret_cast<PyTypeObject*>(state->function_apply_rule_class.get()));
    auto* cb = YieldMatchType::alloc(reinterpret_cast<PyTypeObject*>(state->yield_match_type.get()),
                                     yield_match_call);
    if (cb == nullptr) return {};
    cb->rule = Py_NewRef(rule);
    cb->expression = Py_NewRef(expression);
    cb->evaluation = Py_NewRef(evaluation);
    cb->result_list = results.release();
    cb->step = is_function_rule ? s_apply_function.get() : s_apply_rule.get();
    cb->max_list = max_list;
    cb->return_list = return_list;
    cb->open = true;
    return Ref::steal(reinterpret_cast<PyObject*>(cb));
}

// -- BaseRule -----------------------------------------------------------------------------

norvex::Signature<4> base_init_signature{"__init__",
                                         {{{"pattern"},
                                           {"system", ArgType::Bool, Py_False},
                                           {"evaluation", ArgType::Object, Py_None},
                                           {"attributes", ArgType::IntOrNone, Py_None}}}};

// Sets the three attributes common to all rules: location, pattern and system. They go through
// ordinary attribute assignment and end up in the instance dictionary, where pickling finds them.
PyObject* base_rule_init(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                         PyObject* kwnames) {
    norvex::Args<4> a;
    if (!base_init_signature.parse(args, nargs, kwnames, a)) return nullptr;
    if (PyObject_SetAttr(self, s_location, Py_None) < 0) return nullptr;
    Ref create = norvex::getattr(state->host_base_pattern.get(), s_create);
    if (!create) return nullptr;
    // The pattern object is made once, here, and reused by each `apply`. The last two arguments
    // are keywords named by create_kwnames, ("attributes", "evaluation"), so a[3] comes before
    // a[2]; changing one order without the other would swap the two values.
    Ref pattern = norvex::call_kw(create.get(), state->create_kwnames.get(), a[0], a[3], a[2]);
    if (!pattern || PyObject_SetAttr(self, s_pattern, pattern.get()) < 0) return nullptr;
    // Stored as a real True or False, because it becomes the first item of the sort keys made by
    // keyed_by_system.
    if (PyObject_SetAttr(self, s_system, a.truth(1) ? Py_True : Py_False) < 0) return nullptr;
    return none();
}

norvex::Signature<5> apply_signature{"apply",
                                     {{{"expression"},
                                       {"evaluation"},
                                       {"fully", ArgType::Bool, Py_True},
                                       {"return_list", ArgType::Bool, Py_False},
                                       {"max_list", ArgType::IntOrNone, Py_None}}}};

// Resets the flags of a returned element and gives it the location of the expression.
int finish_result(PyObject* expression, PyObject* result) {
    Ref found;
    // The lookups in this function answer with three values: negative for an error, 0 when the
    // object has no such attribute, positive when it was found. Having no attribute is not an
    // error here; a result without the first flag simply has none of the three reset.
    int has = result_fully_evaluated.lookup(result, found);
    if (has < 0) return -1;
    if (has) {
        if (result_fully_evaluated.set(result, Py_False) < 0 ||
            result_is_flat.set(result, Py_False) < 0 ||
            result_is_ordered.set(result, Py_False) < 0) {
            return -1;
        }
    }
    Ref location;
    has = expression_location.lookup(expression, location);
    // Returning `has` serves both cases: -1 passes the error on, and 0 is success with nothing to
    // copy, because the expression carries no location. The check on the result below works the
    // same way.
    if (has <= 0) return has;
    has = result_location.lookup(result, found);
    if (has <= 0) return has;
    // An expression whose location is None leaves the result's own location alone.
    if (location.get() == Py_None) return 0;
    return result_location.set(result, location.get());
}

// Runs one matching. The pattern's `match` receives a context that holds the callback, and there
// are two ways out: `match` returns normally when the matches are used up, or the callback raises
// StopGenerator_BaseRule with the result. In single-result mode a normal return means that no
// match gave a replacement, so the answer is None.
PyObject* base_rule_apply(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) {
    norvex::Args<5> a;
    if (!apply_signature.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* expression = a[0];
    PyObject* evaluation = a[1];
    bool return_list = a.truth(3);
    // Turns max_list into a limit the callback can compare with a list size. None means no limit,
    // 3 stays 3, and -5 becomes 0. An integer too large for long long, such as 10**30, sets
    // overflow above 0 and leaves the limit off; -10**30 sets it below 0 and gives 0.
    Py_ssize_t max_list = PY_SSIZE_T_MAX;
    if (a[4] != Py_None) {
        int overflow = 0;
        long long limit = PyLong_AsLongLongAndOverflow(a[4], &overflow);
        if (limit == -1 && PyErr_Occurred()) return nullptr;
        if (overflow < 0) {
            max_list = 0;
        } else if (overflow == 0 && limit < PY_SSIZE_T_MAX) {
            max_list = limit <= 0 ? 0 : static_cast<Py_ssize_t>(limit);
        }
        // Without return_list the limit has no effect, since the first result ends the matching
        // anyway.
        if (return_list && max_list == 0) return PyList_New(0);
    }

    Ref pattern = rule_pattern.get(self);
    if (!pattern) return nullptr;
    // From here on the scope closes the callback on each return, including the error returns
    // below.
    CallbackScope callback(new_yield_match(self, expression, evaluation, return_list, max_list));
    if (!callback.get()) return nullptr;
    // Both dictionaries are new for each call, so nested `apply` calls on the same rule do not
    // share bindings.
    Ref context = Ref::steal(PyDict_New());
    Ref vars_dict = Ref::steal(PyDict_New());
    if (!context || !vars_dict) return nullptr;
    if (PyDict_SetItem(context.get(), s_yield_func, callback.get()) < 0 ||
        PyDict_SetItem(context.get(), s_vars_dict, vars_dict.get()) < 0 ||
        PyDict_SetItem(context.get(), s_evaluation, evaluation) < 0 ||
        PyDict_SetItem(context.get(), s_fully, a.truth(2) ? Py_True : Py_False) < 0) {
        return nullptr;
    }
    Ref matched = norvex::call_method_kw(pattern.get(), s_match, state->match_kwnames.get(),
                                         expression, context);
    if (matched) {
        if (!return_list) return none();
        // The new reference is taken before the scope's destructor clears result_list, so the
        // caller keeps the list. It is empty when nothing matched.
        return Py_NewRef(reinterpret_cast<YieldMatch*>(callback.get())->result_list);
    }
    // Only the early stop is caught; another exception stays set and goes to the caller. A nested
    // `apply` started by a replacement step catches its own stop in the same way, so one arriving
    // here belongs to this call.
    Ref stop = norvex::catch_exception(state->stop_class.get());
    if (!stop) return nullptr;
    Ref result = norvex::getattr(stop.get(), s_value);
    // When max_list has been reached, the value is the plain list of results. It has none of the
    // attributes finish_result looks for and passes through unchanged, so resetting flags and
    // copying the location apply to a single result, not to the members of a list.
    if (!result || finish_result(expression, result.get()) < 0) return nullptr;
    return result.release();
}

norvex::Signature<4> step_signature{
    "apply_rule",
    {{{"expression"}, {"vars", ArgType::Dict}, {"options", ArgType::Dict}, {"evaluation"}}}};
norvex::Signature<4> function_step_signature{
    "apply_function",
    {{{"expression"}, {"vars", ArgType::Dict}, {"options", ArgType::Dict}, {"evaluation"}}}};

PyObject* base_rule_apply_rule(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames) {
    norvex::Args<4> a;
    if (!step_signature.parse(args, nargs, kwnames, a)) return nullptr;
    // BaseRule has no replacement of its own: a subclass supplies the step that new_yield_match
    // selects for it. `apply` does not treat this exception as a failed match, so it reaches the
    // caller.
    PyErr_SetNone(PyExc_NotImplementedError);
    return nullptr;
}

PyObject* base_rule_apply_function(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kwnames) {
    norvex::Args<4> a;
    if (!function_step_signature.parse(args, nargs, kwnames, a)) return nullptr;
    PyErr_SetNone(PyExc_NotImplementedError);
    return nullptr;
}

norvex::Signature<0> get_replace_value_signature{"get_replace_value", {}};
norvex::Signature<0> repr_signature{"__repr__", {}};
norvex::Signature<0> getstate_signature{"__getstate__", {}};

PyObject* base_rule_get_replace_value(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                      PyObject* kwnames) {
    norvex::Args<0> a;
    if (!get_replace_value_signature.parse(args, nargs, kwnames, a)) return nullptr;
    // Rule overrides this method. FunctionApplyRule does not, so asking it for a replacement value
    // raises ValueError.
    PyErr_SetNone(PyExc_ValueError);
    return nullptr;
}

// (system, key), the key being read from the pattern now.
PyObject* keyed_by_system(PyObject* self, PyObject* key) {
    // Tuples compare item by item and False sorts before True, so (False, k1) comes before (True,
    // k2) whatever the two keys are: rules with system False sort ahead of those with system True,
    // and the pattern's key decides within each group.
    Ref system = norvex::getattr(self, s_system);
    if (!system) return nullptr;
    return PyTuple_Pack(2, system.get(), key);
}

// Shared by the two sort properties of BaseRule. Nothing is cached, so a key follows a pattern
// that is assigned later.
PyObject* pattern_key(PyObject* self, PyObject* key_name) {
    Ref pattern = norvex::getattr(self, s_pattern);
    if (!pattern) return nullptr;
    Ref key = norvex::getattr(pattern.get(), key_name);
    if (!key) return nullptr;
    return keyed_by_system(self, key.get());
}

PyObject* base_rule_element_order(PyObject* self) { return pattern_key(self, s_element_order); }

PyObject* base_rule_pattern_precedence(PyObject* self) {
    return pattern_key(self, s_pattern_precedence);
}

// -- Rule ---------------------------------------------------------------------------------

norvex::Signature<5> rule_init_signature{"__init__",
                                         {{{"pattern"},
                                           {"replace"},
                                           {"system", ArgType::Object, Py_False},
                                           {"evaluation", ArgType::Object, Py_None},
                                           {"attributes", ArgType::IntOrNone, Py_None}}}};

PyObject* rule_init(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    norvex::Args<5> a;
    if (!rule_init_signature.parse(args, nargs, kwnames, a)) return nullptr;
    // One positional argument, the pattern, then three keywords in the order of rule_init_kwnames:
    // system, evaluation, attributes. FunctionApplyRule uses another order, so the two arrays are
    // not interchangeable.
    PyObject* argv[] = {a[0], a[2], a[3], a[4]};
    // The search for __init__ starts after Rule itself, not after the type of `self`; otherwise an
    // instance of a subclass would find this same function again and recurse.
    Ref done = norvex::call_super_vector(state->rule_class.get(), self, s_init, argv, 1,
                                         state->rule_init_kwnames.get());
    if (!done) return nullptr;
    if (PyObject_SetAttr(self, s_replace, a[1]) < 0) return nullptr;
    return none();
}

// new.options = options, where the element can carry it; the host's atoms have no such slot.
int set_options(PyObject* element, PyObject* options) {
    if (result_options.set(element, options) == 0) return 0;
    // Only a missing attribute is forgiven. Another error from the assignment is passed on and
    // ends the rule application.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
    PyErr_Clear();
    return 0;
}

// Builds the replacement for one match: substitutes the variables, then peels off and tests the
// conditions, and gives what remains. A failed condition is reported as RuleApplicationFailed,
// which yield_match_call turns into a request for the next match.
PyObject* rule_apply_rule(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) {
    norvex::Args<4> a;
    if (!step_signature.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* vars = a[1];
    PyObject* options = a[2];
    PyObject* evaluation = a[3];
    Ref replace = rule_replace.get(self);
    if (!replace) return nullptr;
    Ref element = norvex::call_method(replace.get(), s_replace_vars, vars);
    if (!element || set_options(element.get(), options) < 0) return nullptr;
    // Conditions can be nested, and the loop takes them from the outside in. For
    // Condition[Condition[y, a], b], b is tested first, then a, and y remains. If b fails, a is
    // not evaluated. A replacement without a condition leaves the loop at once.
    for (;;) {
        int conditional = norvex::host::has_form(element.get(), s_condition, 2);
        if (conditional < 0) return nullptr;
        if (!conditional) break;
        Ref parts = norvex::host::get_elements(element.get());
        if (!parts) return nullptr;
        Ref items = Ref::steal(PySequence_Fast(parts.get(), "elements must be a sequence"));
        if (!items) return nullptr;
        // Ensures that items 0 and 1 can be read by the unchecked macros below, whatever
        // get_elements returned.
        if (PySequence_Fast_GET_SIZE(items.get()) != 2) {
            PyErr_SetString(PyExc_ValueError, "a Condition form has two elements");
            return nullptr;
        }
        Ref test = Ref::borrow(PySequence_Fast_GET_ITEM(items.get(), 1));
        // This drops the outer Condition form, possibly its last reference. `items` still holds
        // both parts at this point, and `test` and `element` have their own references once it
        // goes out of scope.
        element = Ref::borrow(PySequence_Fast_GET_ITEM(items.get(), 0));
        // a symbol is evaluated too: its value may be True (f[x_] := y /; flag)
        if (test.get() != state->host_symbol_true.get()) {
            test = norvex::call_method(test.get(), s_evaluate, evaluation);
            if (!test) return nullptr;
        }
        // The test has to be the SymbolTrue object itself; Python truth is not consulted. A
        // comparison that stays unevaluated, say x > 0 with no value for x, is therefore a failed
        // condition and not an error.
        if (test.get() != state->host_symbol_true.get()) {
            PyErr_SetNone(state->failed_class.get());
            return nullptr;
        }
    }
    if (PyDict_GET_SIZE(options) > 0) {
        // Py_True is the value of the one keyword named in copy_kwnames, so this is
        // element.copy(reevaluate=True). Without options the substituted element is returned as it
        // is, with no copy made.
        return norvex::call_method_kw(element.get(), s_copy, state->copy_kwnames.get(), Py_True)
            .release();
    }
    return element.release();
}

PyObject* rule_get_replace_value(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
    norvex::Args<0> a;
    if (!get_replace_value_signature.parse(args, nargs, kwnames, a)) return nullptr;
    return PyObject_GetAttr(self, s_replace);
}

// "<Prefix: pattern -> right>" from the string conversions of the two attributes.
PyObject* arrow_repr(PyObject* self, const char* format, PyObject* right_name) {
    Ref pattern = norvex::getattr(self, s_pattern);
    if (!pattern) return nullptr;
    Ref right = norvex::getattr(self, right_name);
    if (!right) return nullptr;
    // %S applies str() to its argument, so `format` must contain exactly two of them, for the
    // pattern and then the right side. Either conversion can run Python code and fail, in which
    // case null is returned.
    return PyUnicode_FromFormat(format, pattern.get(), right.get());
}

PyObject* rule_repr(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    norvex::Args<0> a;
    if (!repr_signature.parse(args, nargs, kwnames, a)) return nullptr;
    return arrow_repr(self, "<Rule: %S -> %S>", s_replace);
}

// Replaces the property of BaseRule for rules with a replacement expression. Only the first item
// of the pattern's key changes: (k0, k1, k2) becomes (k0 & mask, k1, k2), where mask is
// PATTERN_SORT_KEY_CONDITIONAL.
PyObject* rule_pattern_precedence(PyObject* self) {
    Ref pattern = norvex::getattr(self, s_pattern);
    if (!pattern) return nullptr;
    Ref key = norvex::getattr(pattern.get(), s_pattern_precedence);
    if (!key) return nullptr;
    Ref replace = norvex::getattr(self, s_replace);
    if (!replace) return nullptr;
    int conditional = norvex::host::has_form(replace.get(), s_condition, 2);
    if (conditional < 0) return nullptr;
    if (conditional) {
        // A condition makes the rule more specific than the same pattern without one.
        Ref items = Ref::steal(PySequence_List(key.get()));
        if (!items) return nullptr;
        if (PyList_GET_SIZE(items.get()) == 0) {
            PyErr_SetString(PyExc_IndexError, "pattern_precedence of the pattern is empty");
            return nullptr;
        }
        // An AND can only clear bits, so for non-negative integers the new first item is at most
        // the old one and the key does not move back in the order. PyList_SetItem takes over the
        // reference even when it fails, hence the release().
        Ref first = Ref::steal(
            PyNumber_And(PyList_GET_ITEM(items.get(), 0), state->host_conditional_key.get()));
        if (!first || PyList_SetItem(items.get(), 0, first.release()) < 0) return nullptr;
        key = Ref::steal(PyList_AsTuple(items.get()));
        if (!key) return nullptr;
    }
    return keyed_by_system(self, key.get());
}

// -- FunctionApplyRule --------------------------------------------------------------------

// Types are checked in the order the construction states: system, attributes, then name.
norvex::Signature<7> function_init_signature{"__init__",
                                             {{{"name"},
                                               {"pattern"},
                                               {"function"},
                                               {"check_options"},
                                               {"system", ArgType::Object, Py_False},
                                               {"evaluation", ArgType::Object, Py_None},
                                               {"attributes", ArgType::Object, Py_None}}}};

// Normalises the arguments before the base initialiser runs. `system` is taken by its truth value,
// so 1 is accepted and passed on as True; `attributes` must convert to an integer or None; `name`
// must be exactly a str.
PyObject* function_rule_init(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    norvex::Args<7> a;
    if (!function_init_signature.parse(args, nargs, kwnames, a)) return nullptr;
    int system = PyObject_IsTrue(a[4]);
    if (system < 0) return nullptr;
    Ref attributes = Ref::steal(norvex::to_int_or_none("attributes", a[6]));
    if (!attributes) return nullptr;
    if (!PyUnicode_CheckExact(a[0])) {
        norvex::raise_arg_type_error("name", "str", a[0]);
        return nullptr;
    }
    // The keywords follow function_init_kwnames: system, attributes, evaluation. The last two are
    // the other way round compared with rule_init.
    PyObject* argv[] = {a[1], system ? Py_True : Py_False, attributes.get(), a[5]};
    Ref done = norvex::call_super_vector(state->function_apply_rule_class.get(), self, s_init, argv,
                                         1, state->function_init_kwnames.get());
    if (!done) return nullptr;
    // This has to come after the base initialiser, which sets location to None; here location
    // becomes the function itself.
    if (PyObject_SetAttr(self, s_name, a[0]) < 0 || PyObject_SetAttr(self, s_location, a[2]) < 0 ||
        PyObject_SetAttr(self, s_function, a[2]) < 0 ||
        PyObject_SetAttr(self, s_check_options, a[3]) < 0) {
        return nullptr;
    }
    return none();
}

// Calls `function` with keyword arguments only: evaluation, options when given, then the
// variables under their names without context.
Ref call_with_variables(PyObject* function, PyObject* evaluation, PyObject* options,
                        PyObject* vars_noctx) {
    // The names tuple and argv run in parallel, shifted by one: names[k] belongs to argv[k + 1],
    // and argv[0] is the spare slot. With options and variables x and y, n_fixed is 2, n is 4,
    // argv has 5 entries and the names are evaluation, options, x, y.
    Py_ssize_t n_fixed = options != nullptr ? 2 : 1;
    Py_ssize_t n = n_fixed + PyDict_GET_SIZE(vars_noctx);
    Ref names = Ref::steal(PyTuple_New(n));
    if (!names) return {};
    std::vector<PyObject*> argv(static_cast<size_t>(n) + 1);
    PyTuple_SET_ITEM(names.get(), 0, Py_NewRef(s_evaluation.get()));
    argv[1] = evaluation;
    if (options != nullptr) {
        PyTuple_SET_ITEM(names.get(), 1, Py_NewRef(s_options.get()));
        argv[2] = options;
    }
    Py_ssize_t pos = 0, i = n_fixed;
    PyObject *key, *value;
    while (PyDict_Next(vars_noctx, &pos, &key, &value)) {
        // The vectorcall protocol requires keyword names to be strings and unique, and leaves both
        // to the caller. Returning early is fine although later slots of `names` are still null:
        // freeing a tuple skips them.
        if (!PyUnicode_Check(key)) {
            PyErr_SetString(PyExc_TypeError, "function() keywords must be strings");
            return {};
        }
        // Dictionary keys cannot repeat among themselves, so a clash is possible only with the
        // fixed names. A variable named `evaluation` is refused here; one named `options` is
        // refused only when options are passed too, and otherwise reaches the function as an
        // ordinary keyword.
        for (Py_ssize_t k = 0; k < n_fixed; ++k) {
            if (PyUnicode_Compare(key, PyTuple_GET_ITEM(names.get(), k)) == 0) {
                PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'",
                             "function", key);
                return {};
            }
        }
        PyTuple_SET_ITEM(names.get(), i, Py_NewRef(key));
        argv[static_cast<size_t>(i) + 1] = value;  // vars_noctx keeps it alive during the call
        ++i;
    }
    // The positional count is zero: the third argument holds nothing but the offset flag, which
    // lets the callee borrow argv[0] for the duration of the call.
    return Ref::steal(PyObject_Vectorcall(function, argv.data() + 1, PY_VECTORCALL_ARGUMENTS_OFFSET,
                                          names.get()));
}

PyObject* function_rule_apply_function(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                       PyObject* kwnames) {
    norvex::Args<4> a;
    if (!function_step_signature.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* expression = a[0];
    PyObject* vars = a[1];
    PyObject* options = a[2];
    PyObject* evaluation = a[3];
    bool has_options = PyDict_GET_SIZE(options) > 0;
    if (has_options) {
        Ref check = rule_check_options.get(self);
        if (!check) return nullptr;
        int checking = PyObject_IsTrue(check.get());
        if (checking < 0) return nullptr;
        // A check_options value that is false, such as None, accepts the options unchecked.
        // Otherwise it is called with the options and the evaluation, and its answer is judged by
        // truth value. Without options it is not looked at.
        if (checking) {
            Ref verdict = norvex::call(check.get(), options, evaluation);
            if (!verdict) return nullptr;
            int accepted = PyObject_IsTrue(verdict.get());
            if (accepted < 0) return nullptr;
            // Refused options end the step here, before current_expression has been touched and
            // without calling the function.
            if (!accepted) return none();
        }
    }
    Ref function = rule_function.get(self);
    if (!function) return nullptr;
    // While the function runs, evaluation.current_expression is the expression being rewritten.
    // The earlier value is kept here and put back after a normal return.
    Ref previous = norvex::getattr(evaluation, s_current_expression);
    if (!previous || PyObject_SetAttr(evaluation, s_current_expression, expression) < 0) {
        return nullptr;
    }

    // strip_context may run any code, so walk a snapshot of the variables.
    Ref items = Ref::steal(PyDict_Items(vars));
    Ref vars_noctx = Ref::steal(PyDict_New());
    if (!items || !vars_noctx) return nullptr;
    for (Py_ssize_t k = 0, n = PyList_GET_SIZE(items.get()); k < n; ++k) {
        PyObject* item = PyList_GET_ITEM(items.get(), k);
        Ref name = norvex::call(state->host_strip_context.get(), PyTuple_GET_ITEM(item, 0));
        // If two variables differ only in their context, they get the same key here and the value
        // of the later one is passed to the function.
        if (!name || PyDict_SetItem(vars_noctx.get(), name.get(), PyTuple_GET_ITEM(item, 1)) < 0) {
            return nullptr;
        }
    }

    // An empty option dictionary is passed as null, so a function without an `options` parameter
    // can be used as long as the pattern binds no options.
    Ref returned = call_with_variables(function.get(), evaluation, has_options ? options : nullptr,
                                       vars_noctx.get());
    if (!returned) return nullptr;
    int truth = PyObject_IsTrue(returned.get());
    if (truth < 0) return nullptr;
    // A false return value, such as None, means that the function leaves the expression as it is.
    // The expression then counts as the replacement, so in single-result mode the matching ends
    // with it and no further match is tried.
    Ref result = truth ? std::move(returned) : Ref::borrow(expression);
    if (PyObject_SetAttr(evaluation, s_current_expression, previous.get()) < 0) return nullptr;
    return result.release();
}

PyObject* function_rule_repr(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    norvex::Args<0> a;
    if (!repr_signature.parse(args, nargs, kwnames, a)) return nullptr;
    return arrow_repr(self, "<FunctionApplyRule: %S -> %S>", s_function);
}

Ref instance_dict(PyObject* self) {
    Ref dict = norvex::getattr(self, s_dict);
    // The callers hand the result to PyDict functions, which need a real dictionary, while a class
    // can define __dict__ as something else.
    if (dict && !PyDict_Check(dict.get())) {
        PyErr_SetString(PyExc_TypeError, "__dict__ is not a dict");
        return {};
    }
    return dict;
}

PyObject* function_rule_getstate(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
    norvex::Args<0> a;
    if (!getstate_signature.parse(args, nargs, kwnames, a)) return nullptr;
    Ref dict = instance_dict(self);
    if (!dict) return nullptr;
    // A shallow copy: adding or removing keys in the state does not change the rule, but the
    // values are shared with it.
    return PyDict_Copy(dict.get());
}

norvex::Signature<1> setstate_signature{"__setstate__", {{{"dict", ArgType::Dict}}}};

PyObject* function_rule_setstate(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) {
    norvex::Args<1> a;
    if (!setstate_signature.parse(args, nargs, kwnames, a)) return nullptr;
    Ref dict = instance_dict(self);
    // Merges the state into the existing dictionary instead of replacing it. The entries are
    // written directly, without __init__ or attribute assignment, so the pattern is taken from the
    // state and not built again.
    if (!dict || PyDict_Update(dict.get(), a[0]) < 0) return nullptr;
    return none();
}

// -- module functions -----------------------------------------------------------------------

norvex::Signature<1> arguments_signature{"_python_function_arguments", {{{"f"}}}};
norvex::Signature<1> public_arguments_signature{"function_arguments", {{{"f"}}}};

// Equivalent to inspect.signature(f).parameters.keys(). For `def g(x, y=1)` it gives x, then y.
// The result is a keys view and not a list, so it can be iterated but not indexed. Errors from
// inspect.signature are passed on, for example when a callable has no signature it can read.
PyObject* parameter_names(PyObject* f) {
    Ref sig = norvex::call(state->host_signature.get(), f);
    if (!sig) return nullptr;
    Ref parameters = norvex::getattr(sig.get(), s_parameters);
    if (!parameters) return nullptr;
    return norvex::call_method(parameters.get(), s_keys).release();
}

// Differs from function_arguments only in its signature object, which carries the name under which
// this function is exported.
PyObject* python_function_arguments(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                    PyObject* kwnames) {
    norvex::Args<1> a;
    if (!arguments_signature.parse(args, nargs, kwnames, a)) return nullptr;
    return parameter_names(a[0]);
}

PyObject* function_arguments(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    norvex::Args<1> a;
    if (!public_arguments_signature.parse(args, nargs, kwnames, a)) return nullptr;
    return parameter_names(a[0]);
}

// Must have static lifetime: CPython function objects keep a pointer to their PyMethodDef instead
// of a copy.
PyMethodDef python_function_arguments_def = {
    "_python_function_arguments", NORVEX_FASTCALL(python_function_arguments),
    METH_FASTCALL | METH_KEYWORDS,
    "_python_function_arguments(f)\n--\n\n"
    "The names of the parameters of `f`, in declaration order."};

PyMethodDef function_arguments_def = {"function_arguments", NORVEX_FASTCALL(function_arguments),
                                      METH_FASTCALL | METH_KEYWORDS,
                                      "function_arguments(f)\n--\n\n"
                                      "The names of the parameters of `f`, in declaration order."};

// -- loading --------------------------------------------------------------------------------

int exec_rules(PyObject* module) {
    // Loading runs in a fixed order: imports, functions, classes, keyword tuples, the callback
    // type, and last the global `state` pointer. A failure on the way returns -1 and leaves that
    // pointer null.
    RulesState* st = norvex::make_state<RulesState>(module);
    if (st == nullptr) return -1;
    if (norvex::import_into(
            module, {{"abc", "ABC", &st->abc_class},
                     {"inspect", "signature", &st->host_signature},
                     {"itertools", "chain", &st->chain},
                     {"typing", "Callable", &st->callable_type},
                     {"typing", "Optional", &st->optional_type},
                     {"norvex.core.element", "BaseElement", &st->base_element},
                     {"norvex.core.evaluation", "Evaluation", &st->evaluation_class},
                     {"norvex.core.expression", "Expression", &st->host_expression},
                     {"norvex.core.keycomparable", "PATTERN_SORT_KEY_CONDITIONAL",
                      &st->host_conditional_key},
                     {"norvex.core.keycomparable", "KeyComparable", &st->key_comparable},
                     {"norvex.core.pattern", "BasePattern", &st->host_base_pattern},
                     {"norvex.core.pattern", "StopGenerator", &st->stop_generator},
                     {"norvex.core.symbols", "SymbolTrue", &st->host_symbol_true},
                     {"norvex.core.symbols", "strip_context", &st->host_strip_context}}) < 0) {
        return -1;
    }
    // The object is cast to PyTypeObject in is_expression and flatten_pattern_sequence, and its
    // type fields are read further down, so it must be known to be a class before that.
    if (!PyType_Check(st->host_expression.get())) {
        PyErr_SetString(PyExc_ImportError, "norvex.core.expression.Expression is not a class");
        return -1;
    }
    if (norvex::host::bind() < 0) return -1;

    if (norvex::add_function(module, &python_function_arguments_def) < 0 ||
        norvex::add_function(module, &function_arguments_def) < 0) {
        return -1;
    }

    const char* mod = "norvex.core.rules";
    // Having its own subclass of StopGenerator lets `apply` catch just the stop raised by its
    // callback, while other StopGenerator exceptions pass through.
    Ref stop = norvex::ClassBuilder("StopGenerator_BaseRule", mod,
                                    "There are no more rules to check for pattern matching.")
                   .base(st->stop_generator)
                   .build();
    if (norvex::add_object(module, "StopGenerator_BaseRule", stop) < 0) return -1;
    Ref failed = norvex::ClassBuilder("RuleApplicationFailed", mod,
                                      "A condition in the replacement failed: the match is "
                                      "dropped.")
                     .base(PyExc_Exception)
                     .build();
    if (norvex::add_object(module, "RuleApplicationFailed", failed) < 0) return -1;

    // Has to be built before Rule and FunctionApplyRule, which take it as their base and inherit
    // `apply` and element_order from it.
    Ref base_rule =
        norvex::ClassBuilder("BaseRule", mod,
                             "A rewrite rule: a pattern and a way to produce the replacement.")
            .base(st->key_comparable)
            .base(st->abc_class)
            .method("__init__", base_rule_init,
                    "__init__($self, pattern, system=False, evaluation=None, attributes=None)\n"
                    "--\n\n")
            .method("apply", base_rule_apply,
                    "apply($self, expression, evaluation, fully=True, return_list=False, "
                    "max_list=None)\n--\n\n"
                    "The rewrite of `expression` by the first match, the list of the rewrites "
                    "of all (or the first `max_list`) matches, or None.")
            .method("apply_rule", base_rule_apply_rule,
                    "apply_rule($self, expression, vars, options, evaluation)\n--\n\n")
            .method("apply_function", base_rule_apply_function,
                    "apply_function($self, expression, vars, options, evaluation)\n--\n\n")
            .method("get_replace_value", base_rule_get_replace_value,
                    "get_replace_value($self)\n--\n\n")
            .property("element_order", base_rule_element_order)
            .property("pattern_precedence", base_rule_pattern_precedence)
            .build();
    if (norvex::add_object(module, "BaseRule", base_rule) < 0) return -1;

    // Overrides apply_rule, the step new_yield_match picks for classes outside FunctionApplyRule,
    // as well as get_replace_value and pattern_precedence. apply_function stays the one that
    // raises NotImplementedError.
    Ref rule =
        norvex::ClassBuilder("Rule", mod,
                             "pattern -> replacement, the replacement's conditions tested "
                             "after substitution.")
            .base(base_rule)
            .method("__init__", rule_init,
                    "__init__($self, pattern, replace, system=False, evaluation=None, "
                    "attributes=None)\n--\n\n")
            .method("apply_rule", rule_apply_rule,
                    "apply_rule($self, expression, vars, options, evaluation)\n--\n\n"
                    "The replacement with `vars` substituted; RuleApplicationFailed when one "
                    "of its conditions does not give True.")
            .method("get_replace_value", rule_get_replace_value, "get_replace_value($self)\n--\n\n")
            .method("__repr__", rule_repr, "__repr__($self)\n--\n\n")
            .property("pattern_precedence", rule_pattern_precedence)
            .build();
    if (norvex::add_object(module, "Rule", rule) < 0) return -1;

    Ref function_rule =
        norvex::ClassBuilder("FunctionApplyRule", mod,
                             "pattern -> a function called with the matched variables.")
            .base(base_rule)
            .method("__init__", function_rule_init,
                    "__init__($self, name, pattern, function, check_options, system=False, "
                    "evaluation=None, attributes=None)\n--\n\n")
            .method("apply_function", function_rule_apply_function,
                    "apply_function($self, expression, vars, options, evaluation)\n--\n\n"
                    "What the function returns for the matched variables, `expression` when "
                    "that is false, or None when the options are refused.")
            .method("__repr__", function_rule_repr, "__repr__($self)\n--\n\n")
            .method("__getstate__", function_rule_getstate, "__getstate__($self)\n--\n\n")
            .method("__setstate__", function_rule_setstate, "__setstate__($self, dict)\n--\n\n")
            .build();
    if (norvex::add_object(module, "FunctionApplyRule", function_rule) < 0) return -1;

    // The order of the names in each row is the order in which the matching call passes its
    // keyword values. A row and its argument list have to be changed together: a mismatch would
    // bind values to the wrong parameters without an error from the call itself.
    const struct {
        Ref* member;
        std::initializer_list<PyObject*> names;
    } kwname_tuples[] = {
        {&st->match_kwnames, {s_pattern_context}},
        {&st->create_kwnames, {s_attributes, s_evaluation}},
        {&st->copy_kwnames, {s_reevaluate}},
        {&st->rule_init_kwnames, {s_system, s_evaluation, s_attributes}},
        {&st->function_init_kwnames, {s_system, s_attributes, s_evaluation}},
    };
    for (const auto& row : kwname_tuples) {
        Ref names = norvex::kwnames(row.names);
        if (!names) return -1;
        *row.member = std::move(names);
    }
    Ref callback_type = YieldMatchType::make("norvex.core.rules.yield_match");
    if (!callback_type) return -1;

    PyObject* flatten = _PyType_Lookup(reinterpret_cast<PyTypeObject*>(st->host_expression.get()),
                                       s_flatten_pattern_sequence);
    auto* expression_type = reinterpret_cast<PyTypeObject*>(st->host_expression.get());
    // The shortcut is enabled only for a plain Python function on a class whose instances have no
    // dictionary, in either of the two ways CPython can provide one. With a dictionary, a single
    // instance could carry its own flatten_pattern_sequence, which the class lookup would miss.
    // Otherwise host_flatten stays empty and each result goes through the method call.
    if (flatten != nullptr && PyFunction_Check(flatten) && expression_type->tp_dictoffset == 0 &&
        !(expression_type->tp_flags & Py_TPFLAGS_MANAGED_DICT)) {
        // _PyType_Lookup gives a borrowed reference, so the state takes its own. The code object
        // is kept separately, because assigning to __code__ changes the behaviour of a function
        // without changing its identity.
        st->host_flatten = Ref::borrow(flatten);
        st->host_flatten_code = Ref::borrow(PyFunction_GET_CODE(flatten));
    }
    // The local references are moved only now, because the steps above still needed some of them,
    // such as the class objects given to add_object.
    st->stop_class = std::move(stop);
    st->failed_class = std::move(failed);
    st->rule_class = std::move(rule);
    st->function_apply_rule_class = std::move(function_rule);
    st->yield_match_type = std::move(callback_type);
    // Published last, when the members the methods read have been filled in. The rule methods and
    // the callback use this pointer without a null check.
    state = st;
    return 0;
}

}  // namespace

NORVEX_MODULE_WITH_STATE(rules, "norvex.core.rules",
                         "Rule objects and the driver that applies them.", exec_rules, RulesState)
