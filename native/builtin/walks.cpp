// norvex.builtin.walks: the inner loops of the list, iteration and replacement builtins.
//
// The builtins (Range, Table, Do, Map, Apply, Scan, Select, Cases, Position, Count, MemberQ,
// FreeQ, Level, ReplaceAll, ReplaceRepeated) keep their Python classes, patterns, messages and
// options; once they have read their arguments they hand the loop to a function here:
//
//   integer_list(range)                                  the Integers of a range, as a List
//   table_values(definition, variable, values, body, evaluation, evaluate)
//   do_loop(definition, variable, values, body, evaluation, last)
//   select(expr, crit, evaluation, limit, association)
//   rebuild_levels(expr, levels, kind, f)                Map, Apply, MapIndexed at levels
//   collect_parts(expr, levels, kind, target, evaluation, limit)
//   replace_all(expr, rules, evaluation)
//
// Matching goes through the rule objects (norvex.core.rules) and the host matcher, evaluation
// through each element's `evaluate`, so the semantics are those of the Python loops; what is
// saved is the interpreter's work around them. The walks keep their own stacks, so the depth of
// an expression is bounded by memory, not by the C stack.
#include <array>
#include <climits>
#include <cmath>
#include <tuple>
#include <vector>

#include "norvex/attrs.hpp"
#include "norvex/build.hpp"
#include "norvex/norvex.hpp"

namespace {

using norvex::ArgType;
using norvex::Ref;

norvex::Name s_ownvalues{"ownvalues"};
norvex::Name s_evaluate{"evaluate"};
norvex::Name s_evaluate_expression{"evaluate_expression"};
norvex::Name s_evaluate_symbol{"evaluate_symbol"};
norvex::Name s_apply{"apply"};
norvex::Name s_fully{"fully"};
norvex::Name s_replace{"replace"};
norvex::Name s_changed{"changed"};
norvex::Name s_start{"start"};
norvex::Name s_stop{"stop"};
norvex::Name s_step{"step"};
norvex::Name s_heads{"heads"};
norvex::Name s_flatten_pattern_sequence{"flatten_pattern_sequence"};
norvex::Name s_elements_properties{"elements_properties"};
norvex::Name s_pattern_sequence{"pattern_sequence"};
norvex::Name s_pattern{"pattern"};
norvex::Name s_match{"match"};
norvex::Name s_literal_head{"literal_head"};
norvex::Name s_can_omit{"can_omit"};
norvex::Name s_rational{"System`Rational"};
norvex::Name s_applied_rule{"_applied_rule"};
norvex::Name s_apply_rule{"apply_rule"};
norvex::Name s_all_single{"all_single"};
norvex::Name s_elements{"elements"};
norvex::Name s_attributes{"attributes"};
norvex::Name s_varname{"varname"};
norvex::Name s_options{"options"};
norvex::Name s_fully_evaluated{"_elements_fully_evaluated"};
norvex::Name s_is_flat{"_is_flat"};
norvex::Name s_is_ordered{"_is_ordered"};
norvex::Name s_location{"location"};
norvex::Name s_definitions{"definitions"};
norvex::Name s_pattern_objects{"pattern_objects"};
norvex::Name s_system_pattern{"System`Pattern"};
norvex::Name s_system_blank{"System`Blank"};
norvex::Name s_get_attributes{"get_attributes"};
norvex::Name s_replace_vars{"replace_vars"};
norvex::Name s_condition{"System`Condition"};
norvex::Name s_build_elements_properties{"_build_elements_properties"};
norvex::Name s_complex{"System`Complex"};

norvex::SlotAttr list_properties{s_elements_properties};
norvex::SlotAttr flag_pattern_sequence{s_pattern_sequence};
norvex::InstanceAttr a_applied_rule{s_applied_rule};

// The module's imports and the objects it makes, owned by the module object.
struct WalksState {
    Ref rule_class;
    Ref expression_class;
    // norvex.core.expression._ELEMENTS_PROPERTIES: the shared property sets, which the engine
    // knows by identity (a List whose elements are known to be numbers is then not walked)
    Ref properties_table;
    Ref symbol_null;
    Ref symbol_sequence;
    Ref symbol_return;
    Ref symbol_true;
    Ref loop_break;
    Ref loop_continue;
    Ref depth;  // norvex.builtin.levels.depth
    Ref fully_kwnames;
    Ref empty_tuple;
    Ref flatten_method;      // Expression.flatten_pattern_sequence, as bound at exec
    Ref expression_pattern;  // norvex.core.pattern.ExpressionPattern
    Ref symbol_class;
    Ref rule_apply;     // Rule.apply, as bound at exec
    Ref pattern_match;  // ExpressionPattern.match, as bound at exec
    Ref element_class;  // BaseElement
    // the evaluate methods of Expression, Symbol and BaseElement, as bound at exec
    Ref expression_evaluate;
    Ref symbol_evaluate;
    Ref element_evaluate;
    Ref rule_apply_rule;       // Rule.apply_rule, as bound at exec
    Ref element_replace_vars;  // BaseElement.replace_vars, as bound at exec
    Ref build_properties;      // Expression._build_elements_properties, as bound at exec
    Ref integer_class, rational_class, real_class, complex_class, string_class;
    long flat_flag = 0, orderless_flag = 0;
    Ref flat_value, orderless_value;  // A_FLAT, A_ORDERLESS
    auto atom_classes() const {
        return std::array<const Ref*, 6>{&integer_class, &rational_class, &real_class,
                                         &complex_class, &string_class,   &symbol_class};
    }
    auto refs() {
        return std::tie(rule_class, expression_class, properties_table, symbol_null,
                        symbol_sequence, symbol_return, symbol_true, loop_break, loop_continue,
                        depth, fully_kwnames, empty_tuple, flatten_method, expression_pattern,
                        symbol_class, rule_apply, pattern_match, element_class, expression_evaluate,
                        symbol_evaluate, element_evaluate, rule_apply_rule, element_replace_vars,
                        build_properties, integer_class, rational_class, real_class, complex_class,
                        string_class, flat_value, orderless_value);
    }
};

// The functions reach the state through this pointer: the loading rules keep the one initialised
// module object alive for the life of the process, so its state never moves or goes.
const WalksState* state = nullptr;

// How often a loop lets Python look at pending signals (Ctrl-C).
constexpr unsigned signal_interval = 4096;

bool is_expression(PyObject* obj) {
    return PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(state->expression_class.get()));
}

// The elements of an expression as a tuple (a new reference), or empty with the error set.
Ref elements_tuple(PyObject* expr) {
    Ref els = norvex::host::elements(expr);
    if (!els || PyTuple_CheckExact(els.get())) return els;
    return Ref::steal(PySequence_Tuple(els.get()));
}

// Leaves the tuple t to reference counting alone when none of its items is tracked by the cyclic
// garbage collector (atoms such as the Integers made here), as the collector itself would on its
// next pass: a list of a million numbers is then not walked by the collections meanwhile.
void untrack_if_atomic(PyObject* t) {
    for (Py_ssize_t i = 0, n = PyTuple_GET_SIZE(t); i < n; ++i) {
        PyObject* item = PyTuple_GET_ITEM(t, i);
        if (PyObject_IS_GC(item) && PyObject_GC_IsTracked(item)) return;
    }
    if (PyObject_GC_IsTracked(t)) PyObject_GC_UnTrack(t);
}

Ref tuple_of(std::vector<Ref>& items) {
    Ref t = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
    if (!t) return t;
    for (size_t i = 0; i < items.size(); ++i) {
        PyTuple_SET_ITEM(t.get(), static_cast<Py_ssize_t>(i), items[i].release());
    }
    untrack_if_atomic(t.get());
    return t;
}

// r.elements_properties, when unknown, found as Expression._build_elements_properties finds it
// (r is a host expression), so that the rule driver that gets r from a builtin need not call
// into the method (a walk in Python over r's elements): the shared set for whether no element is an
// expression or a symbol, no element has r's head, and there is at most one element.
int build_properties(PyObject* r) {
    Ref known = list_properties.get(r);
    if (!known) return -1;
    if (known.get() != Py_None) return 0;
    if (_PyType_Lookup(Py_TYPE(r), s_build_elements_properties) != state->build_properties.get()) {
        return norvex::call_method(r, s_build_elements_properties) ? 0 : -1;
    }
    Ref head = norvex::host::head(r);
    Ref items = norvex::host::elements(r);
    if (!head || !items) return -1;
    if (!PyTuple_CheckExact(items.get())) {
        return norvex::call_method(r, s_build_elements_properties) ? 0 : -1;
    }
    bool fully = true, flat = true;
    Py_ssize_t n = PyTuple_GET_SIZE(items.get());
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* e = PyTuple_GET_ITEM(items.get(), i);
        if (is_expression(e)) {
            fully = false;
            Ref h = norvex::host::head(e);
            if (!h) return -1;
            if (h.get() == head.get()) flat = false;
        } else if (Py_TYPE(e) == reinterpret_cast<PyTypeObject*>(state->symbol_class.get())) {
            fully = false;
        }
    }
    PyObject* chosen =
        PyTuple_GET_ITEM(state->properties_table.get(), 4 * fully + 2 * flat + (n <= 1));
    return list_properties.set(r, chosen);
}

// -- which parts a rule can apply to ---------------------------------------------------------

// What a rule's pattern says before any matching: a rule Rule(h[...], ...) of the Rule class
// whose pattern is the matcher's own ExpressionPattern with a literal symbol head h and no
// element that may be omitted matches only expressions whose head is h itself (the matcher
// gives up at once on anything else: another head, or an atom other than the Rational and
// Complex numbers it takes apart, for which the filter is not made). Any other rule may match
// anything.
class RuleFilter {
public:
    int read(PyObject* rule) {
        if (Py_TYPE(rule) != reinterpret_cast<PyTypeObject*>(state->rule_class.get()) ||
            _PyType_Lookup(Py_TYPE(rule), s_apply) != state->rule_apply.get()) {
            return 0;
        }
        Ref pattern;
        int has = norvex::lookup_attr(rule, s_pattern, pattern);
        if (has <= 0) return has;
        auto* type = Py_TYPE(pattern.get());
        if (type != reinterpret_cast<PyTypeObject*>(state->expression_pattern.get()) ||
            _PyType_Lookup(type, s_match) != state->pattern_match.get()) {
            return 0;
        }
        Ref literal, can_omit;
        if ((has = norvex::lookup_attr(pattern.get(), s_literal_head, literal)) <= 0) return has;
        if ((has = norvex::lookup_attr(pattern.get(), s_can_omit, can_omit)) <= 0) return has;
        if (can_omit.get() != Py_False ||
            Py_TYPE(literal.get()) != reinterpret_cast<PyTypeObject*>(state->symbol_class.get())) {
            return 0;
        }
        Ref full = norvex::getattr(literal.get(), norvex::host::detail::s_name);
        if (!full) return -1;
        if (!PyUnicode_Check(full.get())) return 0;
        if (PyUnicode_Compare(full.get(), s_rational) == 0 ||
            PyUnicode_Compare(full.get(), s_complex) == 0) {
            return PyErr_Occurred() ? -1 : 0;
        }
        head_ = std::move(literal);
        return 0;
    }

    // Whether the rule may match `part`: 1/0, -1 on error.
    int may_match(PyObject* part) const {
        if (!head_) return 1;
        if (!is_expression(part)) return 0;
        Ref head = norvex::host::head(part);
        if (!head) return -1;
        return head.get() == head_.get();
    }

private:
    Ref head_;
};

int read_filters(PyObject* rules, std::vector<RuleFilter>& filters) {
    Py_ssize_t n = PySequence_Fast_GET_SIZE(rules);
    filters.resize(static_cast<size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        if (filters[static_cast<size_t>(i)].read(PySequence_Fast_GET_ITEM(rules, i)) < 0) return -1;
    }
    return 0;
}

// -- the values of an iterator ----------------------------------------------------------------

// The values one after another: machine integers counted here (made into Integers), a range of
// larger integers or any other iterable through the iterator protocol.
class Steps {
public:
    int open(PyObject* values) {
        if (PyRange_Check(values)) {
            integers_ = true;
            Ref start = norvex::getattr(values, s_start);
            Ref step = norvex::getattr(values, s_step);
            if (!start || !step) return -1;
            Py_ssize_t count = PyObject_Size(values);
            if (count < 0) {
                if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return -1;
                PyErr_Clear();
            } else {
                int o1 = 0, o2 = 0;
                long long first = PyLong_AsLongLongAndOverflow(start.get(), &o1);
                long long by = PyLong_AsLongLongAndOverflow(step.get(), &o2);
                if (PyErr_Occurred()) return -1;
                // the last value lies between start and stop, so it fits when they both do
                Ref stop = norvex::getattr(values, s_stop);
                if (!stop) return -1;
                int o3 = 0;
                long long last = PyLong_AsLongLongAndOverflow(stop.get(), &o3);
                if (PyErr_Occurred()) return -1;
                // counting goes one step past stop: all three well inside the machine range
                constexpr long long bound = LLONG_MAX / 4;
                if (o1 == 0 && o2 == 0 && o3 == 0 && first > -bound && first < bound &&
                    last > -bound && last < bound && by > -bound && by < bound) {
                    machine_ = true;
                    next_ = first;
                    step_ = by;
                    left_ = count;
                    return 0;
                }
            }
        }
        iter_ = Ref::steal(PyObject_GetIter(values));
        return iter_ ? 0 : -1;
    }

    // 1 with `out` the next value, 0 at the end, -1 with the error set.
    int next(Ref& out) {
        if (machine_) {
            if (left_ == 0) return 0;
            --left_;
            out = norvex::build::integer(next_);
            next_ += step_;
            return out ? 1 : -1;
        }
        out = Ref::steal(PyIter_Next(iter_.get()));
        if (!out) return PyErr_Occurred() ? -1 : 0;
        if (integers_) {
            out = norvex::build::integer_from(out.get());
            if (!out) return -1;
        }
        return 1;
    }

    // A size to reserve for, when known.
    Py_ssize_t expected() const { return machine_ ? left_ : 0; }

private:
    bool integers_ = false;
    bool machine_ = false;
    long long next_ = 0;
    long long step_ = 1;
    Py_ssize_t left_ = 0;
    Ref iter_;
};

// -- binding the iterator variable ------------------------------------------------------------

// The variable has each value in turn as Block would give it: its definition's ownvalues are
// [Rule(variable, value)] meanwhile, and what they were comes back afterwards, whatever happens.
// The first rule is made by the Rule class; later ones are copies of it with their own
// `replace`, which is what the class would make for the same variable (the pattern object is
// shared: matching never changes it). When the last step's rule and its list are held by nothing
// but the definition (the body kept no reference to them, and set no other value), the next
// value is put into that rule instead: no one can tell the two apart, once the definition's
// `changed()` has noted the change as setting its ownvalues would (expressions marked evaluated
// under the old value are then no longer taken as evaluated).
class Binding {
public:
    Binding(PyObject* definition, PyObject* variable, PyObject* evaluation)
        : definition_(definition), variable_(variable), evaluation_(evaluation) {}

    int start() {
        if (variable_ == Py_None) return 0;
        saved_ = norvex::getattr(definition_, s_ownvalues);
        if (!saved_) return -1;
        return norvex::lookup_attr(definition_, s_changed, changed_) < 0 ? -1 : 0;
    }

    int bind(PyObject* value) {
        if (variable_ == Py_None) return 0;
        int unshared = last_unshared();
        if (unshared < 0) return -1;
        if (unshared) {
            if (PyObject_SetAttr(last_rule_.get(), s_replace, value) < 0) return -1;
            if (!changed_) return 0;
            Ref none = Ref::steal(PyObject_CallNoArgs(changed_.get()));
            return none ? 0 : -1;
        }
        Ref rule = make_rule(value);
        if (!rule) return -1;
        Ref values = Ref::steal(PyList_New(1));
        if (!values) return -1;
        PyList_SET_ITEM(values.get(), 0, rule.new_ref());
        if (PyObject_SetAttr(definition_, s_ownvalues, values.get()) < 0) return -1;
        last_rule_ = std::move(rule);
        last_values_ = std::move(values);
        return 0;
    }

    // Puts the saved ownvalues back, keeping an error already raised (the first one wins).
    int finish() {
        if (!saved_) return 0;
        PyObject* pending = PyErr_GetRaisedException();
        int r = PyObject_SetAttr(definition_, s_ownvalues, saved_.get());
        if (pending != nullptr) {
            if (r < 0) PyErr_Clear();
            PyErr_SetRaisedException(pending);
            return -1;
        }
        return r;
    }

private:
    // Whether the ownvalues are still the list the last step set, holding its rule, and nothing
    // but this binding and the definition holds either: then no one can see the rule, and the
    // next value goes into it in place (1). 0 otherwise, -1 on error. The evaluation's
    // _applied_rule, where the evaluator notes the rule of its last rewrite (the variable's own
    // value, when the body ended with it), does not count: the evaluator reads only whether
    // that rule is a system rule, and only right after it set it anew.
    int last_unshared() {
        if (!last_values_) return 0;
        Ref current = norvex::getattr(definition_, s_ownvalues);
        if (!current) return -1;
        PyObject* values = last_values_.get();
        bool same = current.get() == values;
        current.reset();
        if (!same || Py_REFCNT(values) != 2 || !PyList_CheckExact(values) ||
            PyList_GET_SIZE(values) != 1 || PyList_GET_ITEM(values, 0) != last_rule_.get()) {
            return 0;
        }
        Py_ssize_t holders = 2;
        if (evaluation_ != nullptr) {
            Ref applied = a_applied_rule.get(evaluation_);
            if (!applied) {
                if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
                PyErr_Clear();
            } else if (applied.get() == last_rule_.get()) {
                holders = 3;
            }
        }
        return Py_REFCNT(last_rule_.get()) == holders;
    }

    Ref make_rule(PyObject* value) {
        if (template_type_ != nullptr) {
            PyTypeObject* type = template_type_;
            Ref rule = Ref::steal(type->tp_new(type, state->empty_tuple.get(), nullptr));
            if (!rule) return rule;
            PyObject* key = nullptr;
            PyObject* item = nullptr;
            Py_ssize_t pos = 0;
            while (PyDict_Next(template_dict_.get(), &pos, &key, &item)) {
                PyObject* v = key == s_replace.get() ? value : item;
                if (PyObject_SetAttr(rule.get(), key, v) < 0) return {};
            }
            return rule;
        }
        Ref rule = norvex::call(state->rule_class.get(), variable_, value);
        if (!rule) return rule;
        // The copies are made only from an instance of the Rule class itself whose attributes
        // are all in its __dict__ and whose `replace` is the value given.
        if (Py_TYPE(rule.get()) == reinterpret_cast<PyTypeObject*>(state->rule_class.get())) {
            Ref dict = Ref::steal(PyObject_GenericGetDict(rule.get(), nullptr));
            if (!dict) return {};
            PyObject* replace = PyDict_GetItemWithError(dict.get(), s_replace);
            if (replace == nullptr && PyErr_Occurred()) return {};
            if (replace == value && PyDict_CheckExact(dict.get())) {
                template_dict_ = Ref::steal(PyDict_Copy(dict.get()));
                if (!template_dict_) return {};
                template_type_ = Py_TYPE(rule.get());
            }
        }
        return rule;
    }

    PyObject* definition_;
    Ref changed_;  // the definition's bound method changed, if it has one
    PyObject* variable_;
    PyObject* evaluation_;
    Ref saved_;
    PyTypeObject* template_type_ = nullptr;  // the Rule class, while template_dict_ is held
    Ref template_dict_;
    Ref last_rule_;  // what the last step bound, and the list holding it
    Ref last_values_;
};

// Runs `step` for each value with the variable bound; step returns 1 to go on, 0 to stop, -1 on
// error. The ownvalues are restored on every path.
template <class Step>
int each_step(PyObject* definition, PyObject* variable, PyObject* values, PyObject* evaluation,
              Steps& steps, Step step) {
    if (steps.open(values) < 0) return -1;
    Binding binding(definition, variable, evaluation);
    if (binding.start() < 0) return -1;
    int r = 0;
    unsigned counter = 0;
    for (;;) {
        if (++counter % signal_interval == 0 && PyErr_CheckSignals() < 0) {
            r = -1;
            break;
        }
        Ref value;
        int got = steps.next(value);
        if (got <= 0) {
            r = got;
            break;
        }
        if (binding.bind(value.get()) < 0) {
            r = -1;
            break;
        }
        int go = step();
        if (go <= 0) {
            r = go;
            break;
        }
    }
    if (binding.finish() < 0) return -1;
    return r;
}

// expr.evaluate(evaluation). The host's own methods are taken at their word without a call into
// them: Expression.evaluate and Symbol.evaluate hand the object to the evaluation's
// evaluate_expression and evaluate_symbol, which are called at once, and an atom whose evaluate
// is BaseElement's is its own value.
Ref evaluate(PyObject* expr, PyObject* evaluation) {
    PyObject* method = _PyType_Lookup(Py_TYPE(expr), s_evaluate);
    if (method != nullptr) {
        if (method == state->expression_evaluate.get()) {
            return norvex::call_method(evaluation, s_evaluate_expression, expr);
        }
        if (method == state->symbol_evaluate.get()) {
            return norvex::call_method(evaluation, s_evaluate_symbol, expr);
        }
        if (method == state->element_evaluate.get()) return Ref::borrow(expr);
    }
    return norvex::call_method(expr, s_evaluate, evaluation);
}

norvex::Signature<6> table_signature{"table_values",
                                     {{{"definition"},
                                       {"variable"},
                                       {"values"},
                                       {"body"},
                                       {"evaluation"},
                                       {"evaluate", ArgType::Bool, Py_True}}}};

// The List of what body gives for each value: body.evaluate(evaluation), or body() when
// `evaluate` is false (an inner iterator of Table).
PyObject* table_values(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    norvex::Args<6> a;
    if (!table_signature.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* body = a[3];
    PyObject* evaluation = a[4];
    bool by_evaluation = a.truth(5);
    Steps steps;
    std::vector<Ref> results;
    int r = each_step(a[0], a[1], a[2], evaluation, steps, [&]() {
        if (results.empty() && steps.expected() > 0) {
            results.reserve(static_cast<size_t>(steps.expected()));
        }
        Ref result = by_evaluation ? evaluate(body, evaluation) : norvex::call(body);
        if (!result) return -1;
        norvex::build::untrack_integer(result.get());
        results.push_back(std::move(result));
        return 1;
    });
    if (r < 0) return nullptr;
    Ref items = tuple_of(results);
    if (!items) return nullptr;
    Ref list = norvex::build::list(items.get());
    if (!list || build_properties(list.get()) < 0) return nullptr;
    return list.release();
}

// v when result is Return[v] (Null for Return[]), else an empty Ref; -1 only on error.
int returned_value(PyObject* result, Ref& out) {
    if (!is_expression(result)) return 0;
    Ref head = norvex::host::head(result);
    if (!head) return -1;
    if (head.get() != state->symbol_return.get()) return 0;
    Ref els = elements_tuple(result);
    if (!els) return -1;
    Py_ssize_t n = PyTuple_GET_SIZE(els.get());
    if (n == 0) {
        out = Ref::borrow(state->symbol_null.get());
    } else if (n == 1) {
        out = Ref::borrow(PyTuple_GET_ITEM(els.get(), 0));
    }
    return 0;
}

norvex::Signature<6> do_signature{"do_loop",
                                  {{{"definition"},
                                    {"variable"},
                                    {"values"},
                                    {"body"},
                                    {"evaluation"},
                                    {"last", ArgType::Bool, Py_True}}}};

// One level of Do. At the innermost (`last`) body is evaluated each step: Continue[] goes on,
// Break[] ends the loop with Null, Return[v] with v. At an outer level body() runs the inner
// levels and gives None to go on or what the loop ends with. None when the loop ran through.
PyObject* do_loop(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    norvex::Args<6> a;
    if (!do_signature.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* body = a[3];
    PyObject* evaluation = a[4];
    bool last = a.truth(5);
    Ref ended;
    Steps steps;
    int r = each_step(a[0], a[1], a[2], evaluation, steps, [&]() {
        if (!last) {
            Ref result = norvex::call(body);
            if (!result) return -1;
            if (result.get() == Py_None) return 1;
            ended = std::move(result);
            return 0;
        }
        Ref result = evaluate(body, evaluation);
        if (!result) {
            if (norvex::catch_exception(state->loop_continue.get())) return 1;
            if (norvex::catch_exception(state->loop_break.get())) {
                ended = Ref::borrow(state->symbol_null.get());
                return 0;
            }
            return -1;
        }
        if (returned_value(result.get(), ended) < 0) return -1;
        return ended ? 0 : 1;
    });
    if (r < 0) return nullptr;
    return ended ? ended.release() : Py_NewRef(Py_None);
}

// -- Range --------------------------------------------------------------------------------------

PyObject* integer_list(PyObject*, PyObject* values) {
    if (!PyRange_Check(values)) {
        PyErr_Format(PyExc_TypeError, "integer_list() expects a range, not %.100s",
                     Py_TYPE(values)->tp_name);
        return nullptr;
    }
    Steps steps;
    if (steps.open(values) < 0) return nullptr;
    Py_ssize_t count = PyObject_Size(values);
    if (count < 0) return nullptr;
    Ref items = Ref::steal(PyTuple_New(count));
    if (!items) return nullptr;
    for (Py_ssize_t i = 0; i < count; ++i) {
        if ((i + 1) % (64 * signal_interval) == 0 && PyErr_CheckSignals() < 0) return nullptr;
        Ref value;
        int got = steps.next(value);
        if (got < 0) return nullptr;
        if (got == 0) {
            PyErr_SetString(PyExc_RuntimeError, "integer_list(): the range ended early");
            return nullptr;
        }
        PyTuple_SET_ITEM(items.get(), i, value.release());
    }
    untrack_if_atomic(items.get());
    Ref list = norvex::build::list(items.get());
    if (!list) return nullptr;
    // Integers only: what _build_elements_properties would find (fully evaluated, flat, in
    // order only when at most one), recorded now.
    PyObject* properties = PyTuple_GET_ITEM(state->properties_table.get(), 4 + 2 + (count <= 1));
    if (list_properties.set(list.get(), properties) < 0) return nullptr;
    return list.release();
}

// The most parts to take: None for no limit, else an int (a negative one takes none).
int read_limit(PyObject* value, long long& out) {
    out = LLONG_MAX;
    if (value == Py_None) return 0;
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(value, &overflow);
    if (v == -1 && PyErr_Occurred()) return -1;
    out = overflow > 0 ? LLONG_MAX : overflow < 0 || v < 0 ? 0 : v;
    return 0;
}

// -- Select -------------------------------------------------------------------------------------

norvex::Signature<6> select_signature{"select",
                                      {{{"expr"},
                                        {"crit"},
                                        {"evaluation"},
                                        {"limit", ArgType::IntOrNone, Py_None},
                                        {"association", ArgType::Bool, Py_False},
                                        {"test", ArgType::Object, Py_None}}}};

// Whether `value` is an atom that is its own value (not a symbol, no expression).
bool self_evaluating_atom(PyObject* value) {
    return _PyType_Lookup(Py_TYPE(value), s_evaluate) == state->element_evaluate.get() &&
           !is_expression(value);
}

// Expression(expr.head, *kept): the elements e of expr (the values of an association's rules)
// for which crit[e] evaluates to True, at most `limit` of them.
//
// `test`, when given, is the predicate that crit[e] certainly comes to for an atom e that is its
// own value (the caller has checked crit's definitions: a builtin test such as EvenQ): its truth
// is taken without the evaluation of crit[e]. That holds until crit[e] is evaluated for another
// element, which may run any code and change the definitions; from then on every element is
// evaluated. A test that fails is left to the evaluation too, which reports it as it does.
PyObject* select(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    norvex::Args<6> a;
    if (!select_signature.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* expr = a[0];
    PyObject* crit = a[1];
    PyObject* evaluation = a[2];
    long long limit = 0;
    if (read_limit(a[3], limit) < 0) return nullptr;
    bool association = a.truth(4);
    PyObject* test = a[5] == Py_None ? nullptr : a[5];
    Ref head = norvex::host::head(expr);
    if (!head) return nullptr;
    Ref els = elements_tuple(expr);
    if (!els) return nullptr;
    std::vector<Ref> kept;
    Py_ssize_t n = PyTuple_GET_SIZE(els.get());
    for (Py_ssize_t i = 0; i < n; ++i) {
        if (static_cast<long long>(kept.size()) >= limit) break;
        if ((i + 1) % signal_interval == 0 && PyErr_CheckSignals() < 0) return nullptr;
        PyObject* element = PyTuple_GET_ITEM(els.get(), i);
        Ref value = Ref::borrow(element);
        if (association) {
            Ref parts = elements_tuple(element);
            if (!parts) return nullptr;
            if (PyTuple_GET_SIZE(parts.get()) < 2) {
                PyErr_SetString(PyExc_IndexError, "tuple index out of range");
                return nullptr;
            }
            value = Ref::borrow(PyTuple_GET_ITEM(parts.get(), 1));
        }
        if (test != nullptr && self_evaluating_atom(value.get())) {
            Ref verdict = norvex::call(test, value);
            int truth = verdict ? PyObject_IsTrue(verdict.get()) : -1;
            if (truth >= 0) {
                if (truth) kept.push_back(Ref::borrow(element));
                continue;
            }
            if (!PyErr_ExceptionMatches(PyExc_Exception)) return nullptr;
            PyErr_Clear();
        }
        test = nullptr;
        Ref call_args = Ref::steal(PyTuple_Pack(1, value.get()));
        if (!call_args) return nullptr;
        Ref call = norvex::build::expression(crit, call_args.get());
        if (!call) return nullptr;
        Ref result = evaluate(call.get(), evaluation);
        if (!result) return nullptr;
        if (result.get() == state->symbol_true.get()) kept.push_back(Ref::borrow(element));
    }
    Ref items = tuple_of(kept);
    if (!items) return nullptr;
    Ref kept_expr = norvex::build::expression(head.get(), items.get());
    if (!kept_expr || build_properties(kept_expr.get()) < 0) return nullptr;
    return kept_expr.release();
}

// -- level walks --------------------------------------------------------------------------------

constexpr long long infinite_level = LLONG_MAX / 4;

// A level bound: an int (clamped far beyond any real depth) or an infinite float.
int read_bound(PyObject* value, long long& out) {
    if (PyFloat_Check(value)) {
        double d = PyFloat_AS_DOUBLE(value);
        if (std::isnan(d)) {
            PyErr_SetString(PyExc_ValueError, "a level bound is not a number");
            return -1;
        }
        out = d >= static_cast<double>(infinite_level)    ? infinite_level
              : d <= -static_cast<double>(infinite_level) ? -infinite_level
                                                          : static_cast<long long>(d);
        return 0;
    }
    if (!PyLong_Check(value)) {
        PyErr_Format(PyExc_TypeError, "a level bound must be an int or a float, not %.100s",
                     Py_TYPE(value)->tp_name);
        return -1;
    }
    int overflow = 0;
    long long v = PyLong_AsLongLongAndOverflow(value, &overflow);
    if (v == -1 && PyErr_Occurred()) return -1;
    if (overflow > 0 || v > infinite_level) v = infinite_level;
    if (overflow < 0 || v < -infinite_level) v = -infinite_level;
    out = v;
    return 0;
}

// The levels of norvex.builtin.levels.Levels: the parts at level `level` of depth `depth` that
// are selected, and whether any part below a level can be.
struct Levels {
    long long start = 1, stop = 1;
    bool heads = false;
    bool uses_depth = false;

    int read(PyObject* levels) {
        Ref a = norvex::getattr(levels, s_start);
        Ref b = norvex::getattr(levels, s_stop);
        Ref h = norvex::getattr(levels, s_heads);
        if (!a || !b || !h || read_bound(a.get(), start) < 0 || read_bound(b.get(), stop) < 0) {
            return -1;
        }
        int t = PyObject_IsTrue(h.get());
        if (t < 0) return -1;
        heads = t == 1;
        uses_depth = start < 0 || stop < 0;
        return 0;
    }
    bool selects(long long level, long long depth) const {
        if (start >= 0 ? level < start : depth > -start) return false;
        return stop >= 0 ? level <= stop : depth >= -stop;
    }
    bool may_go_below(long long level) const { return stop < 0 || level < stop; }
};

// The depth of a part the walk does not go into (levels.depth: 1 for an atom).
int depth_of(PyObject* part, const Levels& levels, long long& out) {
    out = 1;
    if (!levels.uses_depth || !is_expression(part)) return 0;
    Ref d = norvex::call(state->depth.get(), part);
    if (!d) return -1;
    out = PyLong_AsLongLong(d.get());
    return out == -1 && PyErr_Occurred() ? -1 : 0;
}

// A List of the Integers of a position.
Ref position_list(const std::vector<Py_ssize_t>& path) {
    Ref t = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(path.size())));
    if (!t) return t;
    for (size_t i = 0; i < path.size(); ++i) {
        Ref n = norvex::build::integer(path[i]);
        if (!n) return n;
        PyTuple_SET_ITEM(t.get(), static_cast<Py_ssize_t>(i), n.release());
    }
    return norvex::build::list(t.get());
}

// The walk of norvex.builtin.levels.parts and .rebuild: depth first, the head (with Heads ->
// True) and the elements of a part before the part itself. `visit(part, level, depth, path)` is
// called for each part at the levels and may replace it (rebuilding); it returns 1 to go on, 0
// to stop the walk, -1 on error. With `rebuild`, a part whose head or elements changed is made
// anew as Expression(head, *elements), and the walk gives the new whole in `result`.
template <class Visit>
int walk_levels(PyObject* expr, const Levels& levels, bool rebuild, Ref& result, Visit visit) {
    struct Frame {
        Frame(Ref p, Ref e, Py_ssize_t n, long long l)
            : part(std::move(p)), elements(std::move(e)), next(n), level(l) {}
        Ref part;
        Ref elements;
        Py_ssize_t next;  // -1: the head is next
        long long level;
        long long deepest = 0;
        bool changed = false;
        Ref head;
        std::vector<Ref> rebuilt;
    };
    std::vector<Frame> stack;
    std::vector<Py_ssize_t> path;
    Ref part = Ref::borrow(expr);
    long long level = 0;
    unsigned counter = 0;
    for (;;) {
        // `part` at `level` is to be walked: go into it, or it is done with depth `depth`.
        long long depth = 1;
        bool entered = false;
        if (is_expression(part.get()) && levels.may_go_below(level)) {
            Ref els = elements_tuple(part.get());
            if (!els) return -1;
            stack.emplace_back(std::move(part), std::move(els), levels.heads ? -1 : 0, level);
            entered = true;
        } else if (depth_of(part.get(), levels, depth) < 0) {
            return -1;
        }
        for (;;) {
            if (!entered) {
                // `part` (with `depth`) is done: visit it if selected, then give it to its parent.
                if (++counter % signal_interval == 0 && PyErr_CheckSignals() < 0) return -1;
                if (levels.selects(level, depth)) {
                    int go = visit(part, level, depth, path);
                    if (go <= 0) return go;
                }
                if (stack.empty()) {
                    result = std::move(part);
                    return 1;
                }
                Frame& parent = stack.back();
                if (parent.next == -1) {
                    parent.next = 0;
                    if (rebuild) {
                        Ref old = norvex::host::head(parent.part.get());
                        if (!old) return -1;
                        parent.changed = parent.changed || old.get() != part.get();
                        parent.head = std::move(part);
                    }
                } else {
                    if (depth > parent.deepest) parent.deepest = depth;
                    if (rebuild) {
                        PyObject* old = PyTuple_GET_ITEM(parent.elements.get(), parent.next - 1);
                        parent.changed = parent.changed || old != part.get();
                        parent.rebuilt.push_back(std::move(part));
                    }
                }
                path.pop_back();
            }
            entered = false;
            Frame& frame = stack.back();
            Py_ssize_t n = PyTuple_GET_SIZE(frame.elements.get());
            if (frame.next == -1) {
                part = norvex::host::head(frame.part.get());
                if (!part) return -1;
                path.push_back(0);
                level = frame.level + 1;
                break;
            }
            if (frame.next < n) {
                part = Ref::borrow(PyTuple_GET_ITEM(frame.elements.get(), frame.next));
                ++frame.next;
                path.push_back(frame.next);
                level = frame.level + 1;
                break;
            }
            // all of the frame's parts are done
            depth = n > 0 ? frame.deepest + 1 : 1;
            level = frame.level;
            part = std::move(frame.part);
            if (rebuild && frame.changed) {
                Ref head = std::move(frame.head);
                if (!head) {
                    head = norvex::host::head(part.get());
                    if (!head) return -1;
                }
                Ref items = tuple_of(frame.rebuilt);
                if (!items) return -1;
                part = norvex::build::expression(head.get(), items.get());
                if (!part) return -1;
            }
            stack.pop_back();
        }
    }
}

enum RebuildKind { MAP = 0, APPLY = 1, INDEXED = 2 };

norvex::Signature<4> rebuild_signature{
    "rebuild_levels", {{{"expr"}, {"levels"}, {"kind", ArgType::IntOrNone}, {"f"}}}};

// expr with each part at the levels changed, inner parts first: to f[part] (kind 0, Map), to
// f[elements...] when it is an expression (1, Apply), to f[part, position] (2, MapIndexed).
PyObject* rebuild_levels(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    norvex::Args<4> a;
    if (!rebuild_signature.parse(args, nargs, kwnames, a)) return nullptr;
    Levels levels;
    if (levels.read(a[1]) < 0) return nullptr;
    long kind = a[2] == Py_None ? -1 : PyLong_AsLong(a[2]);
    if (kind == -1 && PyErr_Occurred()) return nullptr;
    if (kind < MAP || kind > INDEXED) {
        PyErr_SetString(PyExc_ValueError, "rebuild_levels(): kind is 0, 1 or 2");
        return nullptr;
    }
    PyObject* f = a[3];
    Ref result;
    int r = walk_levels(a[0], levels, true, result,
                        [&](Ref& part, long long, long long, const std::vector<Py_ssize_t>& path) {
                            Ref items;
                            if (kind == MAP) {
                                items = Ref::steal(PyTuple_Pack(1, part.get()));
                            } else if (kind == APPLY) {
                                if (!is_expression(part.get())) return 1;
                                items = elements_tuple(part.get());
                            } else {
                                Ref position = position_list(path);
                                if (!position) return -1;
                                items = Ref::steal(PyTuple_Pack(2, part.get(), position.get()));
                            }
                            if (!items) return -1;
                            part = norvex::build::expression(f, items.get());
                            return part ? 1 : -1;
                        });
    if (r < 0) return nullptr;
    return result.release();
}

enum CollectKind {
    PARTS = 0,      // the parts (Level)
    SCAN = 1,       // target[part] evaluated for each (Scan); None
    RESULTS = 2,    // target.apply(part) where it is not None (Cases with a rule)
    MATCHES = 3,    // the parts target.apply matches (Cases with a pattern)
    POSITIONS = 4,  // the positions of those parts (Position)
    COUNT = 5,      // how many there are (Count)
    ANY = 6,        // whether there is one (MemberQ, FreeQ)
};

norvex::Signature<6> collect_signature{"collect_parts",
                                       {{{"expr"},
                                         {"levels"},
                                         {"kind", ArgType::IntOrNone},
                                         {"target"},
                                         {"evaluation"},
                                         {"limit", ArgType::IntOrNone, Py_None}}}};

// What the parts at the levels give, in the order of the walk; see CollectKind. At most `limit`
// parts are collected (None: no limit); a list, or an int (COUNT), a bool (ANY), None (SCAN).
PyObject* collect_parts(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    norvex::Args<6> a;
    if (!collect_signature.parse(args, nargs, kwnames, a)) return nullptr;
    Levels levels;
    if (levels.read(a[1]) < 0) return nullptr;
    long kind = a[2] == Py_None ? -1 : PyLong_AsLong(a[2]);
    if (kind == -1 && PyErr_Occurred()) return nullptr;
    if (kind < PARTS || kind > ANY) {
        PyErr_SetString(PyExc_ValueError, "collect_parts(): kind is 0 to 6");
        return nullptr;
    }
    PyObject* target = a[3];
    PyObject* evaluation = a[4];
    long long limit = 0;
    if (read_limit(a[5], limit) < 0) return nullptr;
    Ref found = Ref::steal(PyList_New(0));
    if (!found) return nullptr;
    RuleFilter filter;
    if (kind >= RESULTS && filter.read(target) < 0) return nullptr;
    long long count = 0;
    Ref ignored;
    int r = walk_levels(a[0], levels, false, ignored,
                        [&](Ref& part, long long, long long, const std::vector<Py_ssize_t>& path) {
                            if (count >= limit) return 0;
                            if (kind == PARTS) {
                                ++count;
                                return PyList_Append(found.get(), part.get()) < 0 ? -1 : 1;
                            }
                            if (kind == SCAN) {
                                Ref items = Ref::steal(PyTuple_Pack(1, part.get()));
                                if (!items) return -1;
                                Ref call = norvex::build::expression(target, items.get());
                                if (!call) return -1;
                                return evaluate(call.get(), evaluation) ? 1 : -1;
                            }
                            int may = filter.may_match(part.get());
                            if (may <= 0) return may < 0 ? -1 : 1;
                            Ref result = norvex::call_method(target, s_apply, part, evaluation);
                            if (!result) return -1;
                            if (result.get() == Py_None) return 1;
                            ++count;
                            switch (kind) {
                                case RESULTS:
                                    return PyList_Append(found.get(), result.get()) < 0 ? -1 : 1;
                                case MATCHES:
                                    return PyList_Append(found.get(), part.get()) < 0 ? -1 : 1;
                                case POSITIONS: {
                                    Ref position = position_list(path);
                                    if (!position) return -1;
                                    return PyList_Append(found.get(), position.get()) < 0 ? -1 : 1;
                                }
                                case ANY:
                                    return 0;
                                default:
                                    return 1;
                            }
                        });
    if (r < 0) return nullptr;
    if (kind == SCAN) return Py_NewRef(Py_None);
    if (kind == COUNT) return PyLong_FromLongLong(count);
    if (kind == ANY) return norvex::py_bool(count > 0);
    return found.release();
}

// -- ReplaceAll ---------------------------------------------------------------------------------

// Whether flatten_pattern_sequence could change `expr`: some element below it, at any depth, is
// a Sequence a sequence pattern made, or an object whose own method would have to say (not an
// Expression or ListExpression with the method they were bound with). 1/0, -1 on error.
int may_flatten(PyObject* expr) {
    std::vector<Ref> todo;  // filled only when there is an expression below
    Ref item = Ref::borrow(expr);
    for (;; item = std::move(todo.back()), todo.pop_back()) {
        Ref els = norvex::host::elements(item.get());
        if (!els) return -1;
        if (!PyTuple_CheckExact(els.get())) return 1;
        for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(els.get()); ++i) {
            PyObject* element = PyTuple_GET_ITEM(els.get(), i);
            if (!is_expression(element)) continue;
            PyTypeObject* type = Py_TYPE(element);
            if (!norvex::build::is_plain_expression_type(type)) return 1;
            if (_PyType_Lookup(type, s_flatten_pattern_sequence) != state->flatten_method.get()) {
                return 1;
            }
            Ref flag = flag_pattern_sequence.get(element);
            if (!flag) return -1;
            if (flag.get() != Py_False) {
                Ref head = norvex::host::head(element);
                if (!head) return -1;
                if (head.get() == state->symbol_sequence.get()) return 1;
            }
            todo.push_back(Ref::borrow(element));
        }
        if (todo.empty()) return 0;
    }
}

// Appends to `out` what the element `element` of a rebuilt expression becomes, as
// Expression.flatten_pattern_sequence makes it: flattened, and spliced in when it is a Sequence
// a sequence pattern made.
int add_flattened(PyObject* element, PyObject* evaluation, std::vector<Ref>& out) {
    if (!is_expression(element)) {
        out.push_back(Ref::borrow(element));
        return 0;
    }
    Ref flat = Ref::borrow(element);
    int may = may_flatten(element);
    if (may < 0) return -1;
    if (may) {
        flat = norvex::call_method(element, s_flatten_pattern_sequence, evaluation);
        if (!flat) return -1;
    }
    Ref flag = flag_pattern_sequence.get(flat.get());
    if (!flag) return -1;
    int flagged = PyObject_IsTrue(flag.get());
    if (flagged < 0) return -1;
    if (flagged) {
        Ref head = norvex::host::head(flat.get());
        if (!head) return -1;
        if (head.get() == state->symbol_sequence.get()) {
            Ref els = elements_tuple(flat.get());
            if (!els) return -1;
            for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(els.get()); ++i) {
                out.push_back(Ref::borrow(PyTuple_GET_ITEM(els.get(), i)));
            }
            return 0;
        }
    }
    out.push_back(std::move(flat));
    return 0;
}

// -- rules matched here -----------------------------------------------------------------------

// A rule h[p1, ..., pn] -> rhs whose element patterns are each x_, x_k, _ or _k (k a symbol), with
// no name twice, under a head h that is neither Flat nor Orderless, is matched here and its
// right side built by substitution, as the rule's own apply would match and build it:
//   - the rule is of the Rule class itself with its own apply and apply_rule, its pattern the
//     matcher's own ExpressionPattern (all elements single) whose element patterns are of the
//     Pattern and Blank classes the definitions name (norvex::host has no route for them);
//   - a part matches when it is a host expression with head h and n elements, none of them a
//     Sequence (which a blank never takes), each with the head its blank asks for;
//   - the result is rhs with the names replaced (replace_vars: a part nothing changed in stays
//     itself), given fresh empty options, its element properties, the Sequences that sequence
//     patterns made spliced, its flags reset and the location of the part, as Rule.apply does.
// Anything the walk does not read here (a right side whose substitution gives a Condition, an
// atom or expression of another class in it, a Sequence bound) is given to the rule's apply.
// The head's attributes are read once per walk: while every rule is matched here no code runs
// that could change them, and the walk asks the rules themselves from the first part on that a
// rule's apply had to decide (see first_rule_result).
norvex::InstanceAttr a_rule_pattern{s_pattern};
norvex::InstanceAttr a_rule_replace{s_replace};
norvex::InstanceAttr a_pattern_varname{s_varname};
norvex::InstanceAttr a_pattern_inner{s_pattern};
norvex::InstanceAttr a_blank_head{norvex::host::detail::s_head};
norvex::SlotAttr slot_options{s_options};
norvex::SlotAttr slot_fully_evaluated{s_fully_evaluated};
norvex::SlotAttr slot_is_flat{s_is_flat};
norvex::SlotAttr slot_is_ordered{s_is_ordered};
norvex::SlotAttr slot_location{s_location};
norvex::SlotAttr symbol_name{norvex::host::detail::s_name};

// Whether `obj` is one of the host's atoms itself, which have no options, flags or location.
bool is_host_atom(PyObject* obj) {
    PyTypeObject* type = Py_TYPE(obj);
    for (const Ref* cls : state->atom_classes()) {
        if (type == reinterpret_cast<PyTypeObject*>(cls->get())) return true;
    }
    return false;
}

// Depth of a right side that the substitution walks here.
constexpr int substitution_depth = 1000;

class SimpleRule {
public:
    using Bound = std::vector<std::pair<PyObject*, PyObject*>>;

    // 1 when `rule` is simple enough, 0 when not, -1 on error.
    int read(PyObject* rule, PyObject* evaluation) {
        PyTypeObject* type = Py_TYPE(rule);
        if (type != reinterpret_cast<PyTypeObject*>(state->rule_class.get()) ||
            _PyType_Lookup(type, s_apply) != state->rule_apply.get() ||
            _PyType_Lookup(type, s_apply_rule) != state->rule_apply_rule.get()) {
            return 0;
        }
        Ref pattern = a_rule_pattern.get(rule);
        if (!pattern) return -1;
        PyTypeObject* pattern_type = Py_TYPE(pattern.get());
        if (pattern_type != reinterpret_cast<PyTypeObject*>(state->expression_pattern.get()) ||
            _PyType_Lookup(pattern_type, s_match) != state->pattern_match.get()) {
            return 0;
        }
        Ref all_single, patterns, fixed;
        int has = norvex::lookup_attr(pattern.get(), s_all_single, all_single);
        if (has <= 0) return has;
        if (all_single.get() != Py_True) return 0;
        if ((has = norvex::lookup_attr(pattern.get(), s_literal_head, head_)) <= 0) return has;
        if (Py_TYPE(head_.get()) != reinterpret_cast<PyTypeObject*>(state->symbol_class.get())) {
            return 0;
        }
        if ((has = norvex::lookup_attr(pattern.get(), s_elements, patterns)) <= 0) return has;
        if (!PyList_CheckExact(patterns.get())) return 0;
        if ((has = norvex::lookup_attr(pattern.get(), s_attributes, fixed)) <= 0) return has;
        int ok = head_may_be_simple(fixed.get(), evaluation);
        if (ok <= 0) return ok;
        Ref classes;
        Ref definitions = norvex::getattr(evaluation, s_definitions);
        if (!definitions) return -1;
        if ((has = norvex::lookup_attr(definitions.get(), s_pattern_objects, classes)) <= 0) {
            return has;
        }
        if (!PyDict_Check(classes.get())) return 0;
        PyObject* pattern_class = PyDict_GetItemWithError(classes.get(), s_system_pattern);
        if (pattern_class == nullptr) return PyErr_Occurred() ? -1 : 0;
        PyObject* blank_class = PyDict_GetItemWithError(classes.get(), s_system_blank);
        if (blank_class == nullptr) return PyErr_Occurred() ? -1 : 0;
        for (Py_ssize_t i = 0, n = PyList_GET_SIZE(patterns.get()); i < n; ++i) {
            PyObject* p = PyList_GET_ITEM(patterns.get(), i);
            Element element;
            Ref blank = Ref::borrow(p);
            if (Py_TYPE(p) == reinterpret_cast<PyTypeObject*>(pattern_class)) {
                element.name = a_pattern_varname.get(p);
                if (!element.name) return -1;
                if (!PyUnicode_CheckExact(element.name.get())) return 0;
                for (const Element& other : elements_) {
                    if (other.name &&
                        PyUnicode_Compare(other.name.get(), element.name.get()) == 0) {
                        return 0;
                    }
                }
                if (PyErr_Occurred()) return -1;
                blank = a_pattern_inner.get(p);
                if (!blank) return -1;
            }
            if (Py_TYPE(blank.get()) != reinterpret_cast<PyTypeObject*>(blank_class)) return 0;
            element.head = a_blank_head.get(blank.get());
            if (!element.head) return -1;
            if (element.head.get() == Py_None) {
                element.head.reset();
            } else if (Py_TYPE(element.head.get()) !=
                       reinterpret_cast<PyTypeObject*>(state->symbol_class.get())) {
                return 0;
            }
            elements_.push_back(std::move(element));
        }
        replace_ = a_rule_replace.get(rule);
        if (!replace_) return -1;
        return 1;
    }

    // What the rule makes of `part`: 1 with `out` the result, 0 no match, 2 the rule's own apply
    // is to say, -1 on error.
    int apply(PyObject* part, PyObject* evaluation, Ref& out) const {
        if (!norvex::build::is_plain_expression_type(Py_TYPE(part))) return 2;
        Ref head = norvex::host::head(part);
        if (!head) return -1;
        if (head.get() != head_.get()) return 0;
        Ref items = norvex::host::elements(part);
        if (!items) return -1;
        if (!PyTuple_CheckExact(items.get())) return 2;
        Py_ssize_t n = PyTuple_GET_SIZE(items.get());
        if (n != static_cast<Py_ssize_t>(elements_.size())) return 0;
        // the walk runs no code that could come back into this rule while it is matched
        Bound& bound = bound_;
        bound.clear();
        for (Py_ssize_t i = 0; i < n; ++i) {
            PyObject* e = PyTuple_GET_ITEM(items.get(), i);
            const Element& p = elements_[static_cast<size_t>(i)];
            if (is_expression(e)) {
                Ref h = norvex::host::head(e);
                if (!h) return -1;
                if (h.get() == state->symbol_sequence.get()) return 2;
            }
            if (p.head) {
                Ref h = norvex::host::get_head(e);
                if (!h) return -1;
                if (h.get() != p.head.get()) return 0;
            }
            if (p.name) bound.emplace_back(p.name.get(), e);
        }
        Ref result;
        int done = substitute(replace_.get(), bound, 0, result);
        if (done != 1) return done;
        if (!norvex::build::is_plain_expression_type(Py_TYPE(result.get())) &&
            !is_host_atom(result.get())) {
            return 2;
        }
        int conditional = norvex::host::has_form(result.get(), s_condition, 2);
        if (conditional != 0) return conditional < 0 ? -1 : 2;
        if (finish(part, evaluation, result) < 0) return -1;
        out = std::move(result);
        return 1;
    }

private:
    struct Element {
        Ref name;  // the pattern name, or empty for a bare blank
        Ref head;  // the head the blank asks for, or empty
    };

    // Whether the head's attributes (the pattern's own, else the definitions') allow the
    // matching here: neither Flat nor Orderless. 1/0, -1 on error.
    int head_may_be_simple(PyObject* fixed, PyObject* evaluation) const {
        long attributes = 0;
        if (fixed != Py_None) {
            attributes = PyLong_AsLong(fixed);
        } else {
            Ref definitions = norvex::getattr(evaluation, s_definitions);
            if (!definitions) return -1;
            if (definitions.get() == Py_None) return 0;
            Ref name = norvex::getattr(head_.get(), norvex::host::detail::s_name);
            if (!name) return -1;
            Ref got = norvex::call_method(definitions.get(), s_get_attributes, name);
            if (!got) return -1;
            attributes = PyLong_AsLong(got.get());
        }
        if (attributes == -1 && PyErr_Occurred()) return -1;
        return (attributes & (state->flat_flag | state->orderless_flag)) == 0;
    }

    // The value bound to the symbol's name (borrowed), nullptr for none: 0, -1 on error.
    static int value_of(PyObject* symbol, const Bound& bound, PyObject*& value) {
        value = nullptr;
        if (bound.empty()) return 0;
        Ref name = symbol_name.get(symbol);
        if (!name) return -1;
        if (!PyUnicode_Check(name.get())) return 0;
        for (const auto& [key, v] : bound) {
            int same = key == name.get() ? 1 : PyUnicode_Compare(key, name.get()) == 0;
            if (PyErr_Occurred()) return -1;
            if (same) {
                value = v;
                return 0;
            }
        }
        return 0;
    }

    // `node` with the bound names replaced, as replace_vars gives it: 1 done, 2 a part of a kind
    // not read here, -1 on error.
    static int substitute(PyObject* node, const Bound& bound, int depth, Ref& out) {
        PyTypeObject* type = Py_TYPE(node);
        if (type == reinterpret_cast<PyTypeObject*>(state->symbol_class.get())) {
            PyObject* v = nullptr;
            if (value_of(node, bound, v) < 0) return -1;
            out = Ref::borrow(v != nullptr ? v : node);
            return 1;
        }
        if (!norvex::build::is_plain_expression_type(type)) {
            if (is_expression(node) ||
                _PyType_Lookup(type, s_replace_vars) != state->element_replace_vars.get()) {
                return 2;
            }
            out = Ref::borrow(node);
            return 1;
        }
        if (depth > substitution_depth) return 2;
        Ref head = norvex::host::head(node);
        Ref items = norvex::host::elements(node);
        if (!head || !items) return -1;
        if (!PyTuple_CheckExact(items.get())) return 2;
        Ref new_head;
        int r = substitute(head.get(), bound, depth + 1, new_head);
        if (r != 1) return r;
        bool changed = new_head.get() != head.get();
        Py_ssize_t n = PyTuple_GET_SIZE(items.get());
        Ref replaced = Ref::steal(PyTuple_New(n));
        if (!replaced) return -1;
        for (Py_ssize_t i = 0; i < n; ++i) {
            PyObject* e = PyTuple_GET_ITEM(items.get(), i);
            Ref s;
            r = substitute(e, bound, depth + 1, s);
            if (r != 1) return r;
            changed = changed || s.get() != e;
            PyTuple_SET_ITEM(replaced.get(), i, s.release());
        }
        if (!changed) {
            out = Ref::borrow(node);
            return 1;
        }
        out = norvex::build::expression(new_head.get(), replaced.get());
        return out ? 1 : -1;
    }

    // What Rule.apply does to a result before giving it back (see the class comment).
    static int finish(PyObject* part, PyObject* evaluation, Ref& result) {
        PyObject* r = result.get();
        if (norvex::build::is_plain_expression_type(Py_TYPE(r))) {
            Ref options = Ref::steal(PyDict_New());
            if (!options || slot_options.set(r, options.get()) < 0) return -1;
            if (build_properties(r) < 0) return -1;
            int may = may_flatten(r);
            if (may < 0) return -1;
            if (may) {
                result = norvex::call_method(r, s_flatten_pattern_sequence, evaluation);
                if (!result) return -1;
                r = result.get();
                if (!norvex::build::is_plain_expression_type(Py_TYPE(r))) return 0;
            }
            if (slot_fully_evaluated.set(r, Py_False) < 0 || slot_is_flat.set(r, Py_False) < 0 ||
                slot_is_ordered.set(r, Py_False) < 0) {
                return -1;
            }
            Ref location = slot_location.get(part);
            if (!location) return -1;
            if (location.get() != Py_None && slot_location.set(r, location.get()) < 0) return -1;
        }
        return 0;
    }

    Ref head_;
    Ref replace_;
    std::vector<Element> elements_;
    mutable Bound bound_;  // the names bound by the part being matched
};

// The result of the first rule that applies to `part` (rule.apply(part, evaluation, fully=False)
// not None), or an empty Ref with no error when none does.
// With `simple` (the rules as SimpleRule read them) the rules are matched here; once a rule's
// own apply has had to decide (it may run code, as a Condition's test does, that changes what
// they were read under), `simple` is emptied and the rest of the walk asks the rules.
Ref first_rule_result(PyObject* part, PyObject* rules, const std::vector<RuleFilter>& filters,
                      std::vector<SimpleRule>& simple, PyObject* evaluation) {
    Py_ssize_t n = PySequence_Fast_GET_SIZE(rules);
    for (Py_ssize_t i = 0; i < n; ++i) {
        int may = filters[static_cast<size_t>(i)].may_match(part);
        if (may < 0) return {};
        if (!may) continue;
        if (!simple.empty()) {
            Ref result;
            int done = simple[static_cast<size_t>(i)].apply(part, evaluation, result);
            if (done < 0) return {};
            if (done == 1) return result;
            if (done == 0) continue;
            simple.clear();
        }
        PyObject* rule = PySequence_Fast_GET_ITEM(rules, i);
        Ref result = norvex::call_method_kw(rule, s_apply, state->fully_kwnames.get(), part,
                                            evaluation, Py_False);
        if (!result || result.get() != Py_None) return result;
    }
    return {};
}

norvex::Signature<3> replace_signature{"replace_all", {{{"expr"}, {"rules"}, {"evaluation"}}}};

// Every part of expr that one of the rules matches replaced, outermost first (the first rule
// that applies wins; the parts of a replaced part are not looked at). A part whose head or
// elements changed is made anew and flattened as replacement.replace_all does it; a part nothing
// changed in is given back as it is.
PyObject* replace_all(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    norvex::Args<3> a;
    if (!replace_signature.parse(args, nargs, kwnames, a)) return nullptr;
    PyObject* evaluation = a[2];
    Ref rules = Ref::steal(PySequence_Fast(a[1], "replace_all(): rules must be a sequence"));
    if (!rules) return nullptr;
    std::vector<RuleFilter> filters;
    if (read_filters(rules.get(), filters) < 0) return nullptr;
    // the rules are matched here when all of them can be (see SimpleRule)
    std::vector<SimpleRule> simple(filters.size());
    for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(rules.get()); ++i) {
        int read = simple[static_cast<size_t>(i)].read(PySequence_Fast_GET_ITEM(rules.get(), i),
                                                       evaluation);
        if (read < 0) return nullptr;
        if (read == 0) {
            simple.clear();
            break;
        }
    }
    struct Frame {
        Frame(Ref p, Ref e) : part(std::move(p)), elements(std::move(e)) {}
        Ref part;
        Ref elements;
        Py_ssize_t next = -1;  // -1: the head is next
        bool changed = false;
        Ref head;
        std::vector<Ref> done;
        // whether each of `done` was made anew here, and so is flattened already
        std::vector<char> made;
    };
    std::vector<Frame> stack;
    Ref part = Ref::borrow(a[0]);
    unsigned counter = 0;
    for (;;) {
        if (++counter % signal_interval == 0 && PyErr_CheckSignals() < 0) return nullptr;
        bool made = false;
        Ref replaced = first_rule_result(part.get(), rules.get(), filters, simple, evaluation);
        if (PyErr_Occurred()) return nullptr;
        bool entered = false;
        if (replaced) {
            part = std::move(replaced);
        } else if (is_expression(part.get())) {
            Ref els = elements_tuple(part.get());
            if (!els) return nullptr;
            stack.emplace_back(std::move(part), std::move(els));
            entered = true;
        }
        for (;;) {
            if (!entered) {
                // `part` is what the part being walked became: give it to its parent
                if (stack.empty()) {
                    if (made && build_properties(part.get()) < 0) return nullptr;
                    return part.release();
                }
                Frame& parent = stack.back();
                if (parent.next == -1) {
                    parent.next = 0;
                    Ref old = norvex::host::head(parent.part.get());
                    if (!old) return nullptr;
                    parent.changed = parent.changed || old.get() != part.get();
                    parent.head = std::move(part);
                } else {
                    PyObject* old = PyTuple_GET_ITEM(parent.elements.get(), parent.next - 1);
                    parent.changed = parent.changed || old != part.get();
                    parent.done.push_back(std::move(part));
                    parent.made.push_back(made);
                }
            }
            entered = false;
            made = false;
            Frame& frame = stack.back();
            if (frame.next == -1) {
                part = norvex::host::head(frame.part.get());
                if (!part) return nullptr;
                break;
            }
            if (frame.next < PyTuple_GET_SIZE(frame.elements.get())) {
                part = Ref::borrow(PyTuple_GET_ITEM(frame.elements.get(), frame.next));
                ++frame.next;
                break;
            }
            part = std::move(frame.part);
            if (frame.changed) {
                std::vector<Ref> flat;
                flat.reserve(frame.done.size());
                for (size_t i = 0; i < frame.done.size(); ++i) {
                    if (frame.made[i]) {
                        flat.push_back(std::move(frame.done[i]));
                    } else if (add_flattened(frame.done[i].get(), evaluation, flat) < 0) {
                        return nullptr;
                    }
                }
                Ref items = tuple_of(flat);
                if (!items) return nullptr;
                part = norvex::build::expression(frame.head.get(), items.get());
                if (!part) return nullptr;
                made = true;
            }
            stack.pop_back();
        }
    }
}

PyMethodDef functions[] = {
    {"integer_list", NORVEX_METH_O(integer_list), METH_O,
     "integer_list(values)\n--\n\n"
     "The List of the Integers of the range `values`."},
    {"table_values", NORVEX_FASTCALL(table_values), METH_FASTCALL | METH_KEYWORDS,
     "table_values(definition, variable, values, body, evaluation, evaluate=True)\n--\n\n"
     "The List of body.evaluate(evaluation) (body() when `evaluate` is false) for each of the "
     "values, `variable` having the value meanwhile (None: no variable)."},
    {"do_loop", NORVEX_FASTCALL(do_loop), METH_FASTCALL | METH_KEYWORDS,
     "do_loop(definition, variable, values, body, evaluation, last=True)\n--\n\n"
     "One level of Do: None when the loop ran through, else what it ends with."},
    {"select", NORVEX_FASTCALL(select), METH_FASTCALL | METH_KEYWORDS,
     "select(expr, crit, evaluation, limit=None, association=False, test=None)\n--\n\n"
     "expr with the elements e for which crit[e] evaluates to True (test(e), when given, for "
     "an atom e)."},
    {"rebuild_levels", NORVEX_FASTCALL(rebuild_levels), METH_FASTCALL | METH_KEYWORDS,
     "rebuild_levels(expr, levels, kind, f)\n--\n\n"
     "expr with the parts at the levels changed: f[part] (kind 0), f @@ part (1), "
     "f[part, position] (2)."},
    {"collect_parts", NORVEX_FASTCALL(collect_parts), METH_FASTCALL | METH_KEYWORDS,
     "collect_parts(expr, levels, kind, target, evaluation, limit=None)\n--\n\n"
     "What the parts at the levels give, inner parts first: the parts (kind 0), target[part] "
     "evaluated (1), target.apply results (2), the matching parts (3), their positions (4), "
     "their count (5), whether there is one (6)."},
    {"replace_all", NORVEX_FASTCALL(replace_all), METH_FASTCALL | METH_KEYWORDS,
     "replace_all(expr, rules, evaluation)\n--\n\n"
     "expr with every part that one of the rules matches replaced, outermost first."},
};

int exec_walks(PyObject* module) {
    WalksState* st = norvex::make_state<WalksState>(module);
    if (st == nullptr) return -1;
    if (norvex::import_into(
            module, {{"norvex.core.rules", "Rule", &st->rule_class},
                     {"norvex.core.expression", "Expression", &st->expression_class},
                     {"norvex.core.expression", "_ELEMENTS_PROPERTIES", &st->properties_table},
                     {"norvex.core.pattern", "ExpressionPattern", &st->expression_pattern},
                     {"norvex.core.symbols", "Symbol", &st->symbol_class},
                     {"norvex.core.element", "BaseElement", &st->element_class},
                     {"norvex.core.atoms", "Integer", &st->integer_class},
                     {"norvex.core.atoms", "Rational", &st->rational_class},
                     {"norvex.core.atoms", "Real", &st->real_class},
                     {"norvex.core.atoms", "Complex", &st->complex_class},
                     {"norvex.core.atoms", "String", &st->string_class},
                     {"norvex.core.attributes", "A_FLAT", &st->flat_value},
                     {"norvex.core.attributes", "A_ORDERLESS", &st->orderless_value},
                     {"norvex.core.symbols", "SymbolNull", &st->symbol_null},
                     {"norvex.core.symbols", "SymbolSequence", &st->symbol_sequence},
                     {"norvex.core.symbols", "SymbolTrue", &st->symbol_true},
                     {"norvex.core.systemsymbols", "SymbolReturn", &st->symbol_return},
                     {"norvex.builtin.flow", "LoopBreak", &st->loop_break},
                     {"norvex.builtin.flow", "LoopContinue", &st->loop_continue},
                     {"norvex.builtin.levels", "depth", &st->depth}}) < 0) {
        return -1;
    }
    if (!PyType_Check(st->expression_class.get()) || !PyType_Check(st->rule_class.get())) {
        PyErr_SetString(PyExc_ImportError, "norvex.builtin.walks: a host class is not a class");
        return -1;
    }
    if (norvex::host::bind() < 0 || norvex::build::bind() < 0) return -1;
    if (!PyTuple_CheckExact(st->properties_table.get()) ||
        PyTuple_GET_SIZE(st->properties_table.get()) != 8) {
        PyErr_SetString(PyExc_ImportError,
                        "norvex.builtin.walks: _ELEMENTS_PROPERTIES is not the 8 property sets");
        return -1;
    }
    st->fully_kwnames = norvex::kwnames({s_fully});
    st->empty_tuple = Ref::steal(PyTuple_New(0));
    if (!st->fully_kwnames || !st->empty_tuple) return -1;
    st->flatten_method = Ref::borrow(_PyType_Lookup(
        reinterpret_cast<PyTypeObject*>(st->expression_class.get()), s_flatten_pattern_sequence));
    if (!PyType_Check(st->expression_pattern.get()) || !PyType_Check(st->symbol_class.get())) {
        PyErr_SetString(PyExc_ImportError, "norvex.builtin.walks: a host class is not a class");
        return -1;
    }
    if (!PyType_Check(st->element_class.get())) {
        PyErr_SetString(PyExc_ImportError, "norvex.builtin.walks: a host class is not a class");
        return -1;
    }
    auto lookup = [](const Ref& cls, PyObject* name) {
        return Ref::borrow(_PyType_Lookup(reinterpret_cast<PyTypeObject*>(cls.get()), name));
    };
    st->expression_evaluate = lookup(st->expression_class, s_evaluate);
    st->symbol_evaluate = lookup(st->symbol_class, s_evaluate);
    st->element_evaluate = lookup(st->element_class, s_evaluate);
    st->rule_apply_rule = lookup(st->rule_class, s_apply_rule);
    st->element_replace_vars = lookup(st->element_class, s_replace_vars);
    st->build_properties = lookup(st->expression_class, s_build_elements_properties);
    st->flat_flag = PyLong_AsLong(st->flat_value.get());
    st->orderless_flag = PyLong_AsLong(st->orderless_value.get());
    if (PyErr_Occurred()) return -1;
    for (const Ref* cls : st->atom_classes()) {
        if (!PyType_Check(cls->get())) {
            PyErr_SetString(PyExc_ImportError, "norvex.builtin.walks: a host class is not a class");
            return -1;
        }
    }
    st->rule_apply =
        Ref::borrow(_PyType_Lookup(reinterpret_cast<PyTypeObject*>(st->rule_class.get()), s_apply));
    st->pattern_match = Ref::borrow(
        _PyType_Lookup(reinterpret_cast<PyTypeObject*>(st->expression_pattern.get()), s_match));
    for (PyMethodDef& def : functions) {
        if (norvex::add_function(module, &def) < 0) return -1;
    }
    state = st;
    return 0;
}

}  // namespace

NORVEX_MODULE_WITH_STATE(walks, "norvex.builtin.walks",
                         "The inner loops of the list, iteration and replacement builtins.",
                         exec_walks, WalksState)
