// norvex.core.evaluation.engine: the evaluation loop of norvex.core.evaluation.evaluator in C++.
//
// evaluate_expression(evaluation, expr) and evaluate_symbol(evaluation, symbol) do what the
// Python methods of Evaluation of the same names do, step for step: the head, the elements as
// the Hold attributes allow, Unevaluated / Evaluate, Sequence splicing, Flat, Listable (through
// Evaluation._thread), Orderless, up values then down values, own values, the limits and their
// exceptions, Return in the result of a user definition, `options`, `current_expression` and
// `_applied_rule`. Both are method descriptors, so Evaluation takes them as its methods.
//
// Speed comes from making no Python call that can be avoided:
//   - the host's expressions and atoms are read (and made) through their slots, found at load
//     by their member descriptors; a class that is not exactly the host's, or a host class
//     changed since load (its version tag), goes through attribute access and method calls;
//   - the rules of an indexed RuleList (definitions.py) are found by their literal key;
//   - a rule `lhs -> rhs` whose left side is h[p1, ...] with each pi a literal atom, x_, x_h, _
//     or _h (no condition, h neither Flat nor Orderless) is matched here and its right side
//     built by substitution, as the rule's apply would; any other rule is applied by its own
//     `apply`;
//   - Plus, Times and Power of integers, rationals and machine reals are worked out here, as
//     the builtins would, while the head has only its builtin rules;
//   - Set and SetDelayed of a symbol or of h[literal atoms] go straight to the host's
//     assign_at_once while they have only their builtin rules (a symbol's next value is made
//     here, and takes the place of the one before as RuleList.add would put it);
//   - Function[body][args] has its slots filled here while Function has only its builtin
//     rules, as the builtin fills them;
//   - the depth, the limits and the Definitions of the names met last are kept in the context
//     of the entry call, not read again at every level.
// Everything else calls the host: Python builtins keep working unchanged.
//
// The C stack: each level of evaluation checks the room left on the thread's stack and ends a
// recursion that would not fit with RecursionLimitExceeded, as $RecursionLimit does; signals
// are looked at every few thousand steps, so Ctrl-C and TimeConstrained stop the loop.
#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "norvex/attrs.hpp"
#include "norvex/norvex.hpp"

namespace {

using norvex::Ref;
namespace hd = norvex::host::detail;

// Attribute flags, as norvex.core.attributes defines them (checked at load).
constexpr long A_FLAT = 1L << 1;
constexpr long A_HOLD_ALL_COMPLETE = 1L << 3;
constexpr long A_HOLD_FIRST = 1L << 4;
constexpr long A_HOLD_REST = 1L << 5;
constexpr long A_LISTABLE = 1L << 6;
constexpr long A_ORDERLESS = 1L << 13;
constexpr long A_PROTECTED = 1L << 14;
constexpr long A_SEQUENCE_HOLD = 1L << 16;

// Room the stack must keep below a level of evaluation: what the host code called from it
// (the matcher, a builtin, the interpreter's own frames) may need before it comes back.
constexpr size_t STACK_RESERVE = 512 * 1024;
// Steps between two looks at pending signals.
constexpr unsigned SIGNAL_INTERVAL = 2048;
// Depth of the right side of a rule that the substitution walks in C++; deeper parts are
// given to the host's replace_vars.
constexpr int SUBSTITUTION_DEPTH = 1000;

norvex::Name s_definitions{"definitions"};
norvex::Name s_depth{"_depth"};
norvex::Name s_recursion_limit{"recursion_limit"};
norvex::Name s_iteration_limit{"iteration_limit"};
norvex::Name s_options{"options"};
norvex::Name s_current_expression{"current_expression"};
norvex::Name s_applied_rule{"_applied_rule"};
norvex::Name s_definitions_dict{"_definitions"};
norvex::Name s_version{"version"};
norvex::Name s_attributes{"attributes"};
norvex::Name s_ownvalues{"ownvalues"};
norvex::Name s_downvalues{"downvalues"};
norvex::Name s_upvalues{"upvalues"};
norvex::Name s_get_attributes{"get_attributes"};
norvex::Name s_get_ownvalues{"get_ownvalues"};
norvex::Name s_get_downvalues{"get_downvalues"};
norvex::Name s_get_upvalues{"get_upvalues"};
norvex::Name s_evaluate{"evaluate"};
norvex::Name s_evaluate_expression{"evaluate_expression"};
norvex::Name s_evaluate_symbol{"evaluate_symbol"};
norvex::Name s_apply{"apply"};
norvex::Name s_fully{"fully"};
norvex::Name s_system{"system"};
norvex::Name s_pattern{"pattern"};
norvex::Name s_replace{"replace"};
norvex::Name s_expr{"expr"};
norvex::Name s_literal_head{"literal_head"};
norvex::Name s_all_single{"all_single"};
norvex::Name s_elements{"elements"};
norvex::Name s_varname{"varname"};
norvex::Name s_head{"head"};
norvex::Name s_name{"name"};
norvex::Name s_location{"location"};
norvex::Name s_pattern_objects{"pattern_objects"};
norvex::Name s_thread{"_thread"};
norvex::Name s_report_failure{"_report_failure"};
norvex::Name s_get_lookup_name{"get_lookup_name"};
norvex::Name s_element_order{"element_order"};
norvex::Name s_replace_vars{"replace_vars"};
norvex::Name s_apply_function{"apply_function"};
norvex::Name s_build_elements_properties{"_build_elements_properties"};
norvex::Name s_flatten_pattern_sequence{"flatten_pattern_sequence"};
norvex::Name s_elements_fully_evaluated{"_elements_fully_evaluated"};
norvex::Name s_is_flat{"_is_flat"};
norvex::Name s_is_ordered{"_is_ordered"};
norvex::Name s_pattern_sequence{"pattern_sequence"};
norvex::Name s_elements_properties{"elements_properties"};
norvex::Name s_index{"index"};
norvex::Name s_indexed{"indexed"};
norvex::Name s_key{"key"};
norvex::Name s_getitem{"__getitem__"};
norvex::Name s_value{"value"};
norvex::Name s_precision{"precision"};
norvex::Name s_real{"real"};
norvex::Name s_imag{"imag"};
norvex::Name s_numerator{"numerator"};
norvex::Name s_denominator{"denominator"};
norvex::Name s_fraction{"Fraction"};
norvex::Name s_gcd{"gcd"};
norvex::Name s_system_pattern{"System`Pattern"};
norvex::Name s_system_blank{"System`Blank"};

// Reads of the evaluation's and the definitions' attributes, in place where the layout allows.
norvex::InstanceAttr a_definitions{s_definitions};
norvex::InstanceAttr a_depth{s_depth};
norvex::InstanceAttr a_recursion_limit{s_recursion_limit};
norvex::InstanceAttr a_iteration_limit{s_iteration_limit};
norvex::InstanceAttr a_options{s_options};
norvex::InstanceAttr a_current_expression{s_current_expression};
norvex::InstanceAttr a_applied_rule{s_applied_rule};
norvex::InstanceAttr a_definitions_dict{s_definitions_dict};
norvex::InstanceAttr a_version{s_version};
norvex::InstanceAttr a_def_attributes{s_attributes};
norvex::InstanceAttr a_def_ownvalues{s_ownvalues};
norvex::InstanceAttr a_def_downvalues{s_downvalues};
norvex::InstanceAttr a_def_upvalues{s_upvalues};
norvex::InstanceAttr a_rule_system{s_system};
norvex::InstanceAttr a_rule_pattern{s_pattern};
norvex::InstanceAttr a_rule_replace{s_replace};
norvex::InstanceAttr a_pattern_expr{s_expr};
norvex::InstanceAttr a_pattern_attributes{s_attributes};
norvex::InstanceAttr a_pattern_literal_head{s_literal_head};
norvex::InstanceAttr a_pattern_all_single{s_all_single};
norvex::InstanceAttr a_pattern_elements{s_elements};
norvex::InstanceAttr a_pattern_varname{s_varname};
norvex::InstanceAttr a_pattern_inner{s_pattern};
norvex::InstanceAttr a_blank_head{s_head};
norvex::InstanceAttr a_pattern_objects{s_pattern_objects};
norvex::SlotAttr a_any_options{s_options};
norvex::SlotAttr a_any_location{s_location};
norvex::SlotAttr a_any_fully_evaluated{s_elements_fully_evaluated};
norvex::SlotAttr a_any_is_flat{s_is_flat};
norvex::SlotAttr a_any_is_ordered{s_is_ordered};

// A host class read through its slots while it is unchanged since load.
// The attributes whose host definitions the engine stands in for: while one of them differs
// on a class from what it was at load, the class is read through its attributes.
const char* const watched_attributes[] = {
    "__init__",
    "__new__",
    "evaluate",
    "replace_vars",
    "flatten_pattern_sequence",
    "_build_elements_properties",
    "get_lookup_name",
    "element_order",
    "sameQ",
    "get_head",
    "get_elements",
    "has_form",
    "get_sequence",
    "__eq__",
    "__hash__",
    "candidates",
    "add",
    "changed",
};
constexpr size_t n_watched = sizeof(watched_attributes) / sizeof(watched_attributes[0]);

// A host class read through its slots while it is unchanged since load: its version tag is
// the one recorded, or a new tag under which every watched attribute is still what it was (a
// class changed and changed back, or changed harmlessly).
struct HostClass {
    PyTypeObject* type = nullptr;       // owned by the state's Ref of the class
    unsigned int version = 0;           // the tag under which it is unchanged
    unsigned int bad_version = 0;       // the last tag under which it was found changed
    PyObject* watched[n_watched] = {};  // what _PyType_Lookup found at load (owned)
};

bool revalidate(HostClass& c) {
    PyTypeObject* type = c.type;
    if (type->tp_version_tag == 0 && !PyUnstable_Type_AssignVersionTag(type)) return false;
    unsigned int tag = type->tp_version_tag;
    if (tag == c.version) return true;
    if (tag == c.bad_version) return false;
    bool same = hd::lookups_unchanged(type, watched_attributes, c.watched, n_watched);
    if (same) {
        c.version = tag;
    } else {
        c.bad_version = tag;
    }
    return same;
}

struct EngineState {
    Ref expression, list_expression, symbol, integer, rational, real, complex, string, atom,
        base_element, definitions_class, rule_list, rule_class, function_rule_class, failed_class,
        expression_pattern, atom_pattern;
    Ref sym_unevaluated, sym_evaluate, sym_sequence, sym_list, sym_function, sym_return, sym_null,
        sym_plus, sym_times, sym_power, sym_condition, sym_less, sym_greater, sym_less_equal,
        sym_greater_equal, sym_equal, sym_unequal, sym_true, sym_false;
    Ref recursion_exc, iteration_exc, pass_through, function_attributes, properties_table,
        sorted_fn, noop, fully_kwnames, key_kwnames, one, evaluate_expression_method,
        evaluate_symbol_method;
    Ref sym_set, sym_set_delayed, assign_at_once;
    Ref sym_slot, sym_slot_sequence;
    // norvex.core.evaluation.version.Version: its slot `current` holds a definitions version
    Ref version_class;
    // norvex.core.evaluation.version._NUMBERS, the counter Version.changed takes numbers from
    Ref version_numbers;
    // the values Expression.__init__ gives the slots other than head and elements
    Ref expression_defaults;  // a tuple, parallel to expression_slot_offsets
    auto refs() {
        return std::tie(
            expression, list_expression, symbol, integer, rational, real, complex, string, atom,
            base_element, definitions_class, rule_list, rule_class, function_rule_class,
            failed_class, expression_pattern, atom_pattern, sym_unevaluated, sym_evaluate,
            sym_sequence, sym_list, sym_function, sym_return, sym_null, sym_plus, sym_times,
            sym_power, sym_condition, sym_less, sym_greater, sym_less_equal, sym_greater_equal,
            sym_equal, sym_unequal, sym_true, sym_false, recursion_exc, iteration_exc, pass_through,
            function_attributes, properties_table, sorted_fn, noop, fully_kwnames, key_kwnames, one,
            evaluate_expression_method, evaluate_symbol_method, sym_set, sym_set_delayed,
            assign_at_once, expression_defaults, version_class, version_numbers, sym_slot,
            sym_slot_sequence);
    }
};

// Reached by the entry points, which are method descriptors without the module: the loading
// rules keep the one initialised module object alive for the life of the process (one
// interpreter, no re-initialisation), so its state never moves or goes.
EngineState* state = nullptr;

// Layout facts found at load (offsets of object slots, -1 when absent).
struct Layout {
    HostClass expression, list_expression, symbol, integer, rational, real, complex, string,
        definitions, rule_list, version;
    Py_ssize_t head = -1, elements = -1, properties = -1, fully_evaluated = -1, is_flat = -1,
               is_ordered = -1, location = -1, options = -1, pattern_sequence = -1, evaluated = -1,
               version_current = -1, version_rewritable = -1;
    Py_ssize_t symbol_name = -1, integer_value = -1, rational_value = -1, real_value = -1,
               real_precision = -1, string_value = -1, complex_real = -1, complex_imag = -1;
    Py_ssize_t index = -1, indexed = -1, rule_list_version = -1;
    std::vector<Py_ssize_t> expression_slots;  // every slot but head and elements
    bool integer_alloc = false;                // Integer has the one slot `value`
    bool rational_alloc = false;               // Rational has the one slot `value`
    bool real_alloc = false;                   // Real has the slots `value` and `precision`
};
Layout layout;

inline bool unchanged(HostClass& c) { return c.type->tp_version_tag == c.version || revalidate(c); }
inline bool is_a(PyObject* obj, HostClass& c) { return Py_TYPE(obj) == c.type && unchanged(c); }
inline PyObject* slot(PyObject* obj, Py_ssize_t offset) {
    return *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(obj) + offset);
}
// Exactly Expression or ListExpression, unchanged, with a head and a tuple of elements: the
// slots may be read.
inline bool is_expr(PyObject* obj) {
    if (!is_a(obj, layout.expression) && !is_a(obj, layout.list_expression)) return false;
    PyObject* items = slot(obj, layout.elements);
    return slot(obj, layout.head) != nullptr && items != nullptr && PyTuple_CheckExact(items);
}
// Whether `expr` (exactly a host expression) is marked evaluated under `version` (a version
// number, or nullptr for none).
inline bool marked(PyObject* expr, PyObject* version) {
    return version != nullptr && is_expr(expr) && slot(expr, layout.evaluated) == version;
}
// Exactly Integer, unchanged, holding a Python int.
inline bool is_integer(PyObject* obj) {
    if (!is_a(obj, layout.integer)) return false;
    PyObject* value = slot(obj, layout.integer_value);
    return value != nullptr && PyLong_CheckExact(value);
}
inline bool is_symbol(PyObject* obj) { return is_a(obj, layout.symbol); }
inline void set_slot(PyObject* obj, Py_ssize_t offset, PyObject* value) {
    PyObject** p = reinterpret_cast<PyObject**>(reinterpret_cast<char*>(obj) + offset);
    Py_XSETREF(*p, Py_NewRef(value));
}
// The host's own atom classes, which are no expressions.
inline bool is_host_atom_type(PyTypeObject* type) {
    return type == layout.integer.type || type == layout.symbol.type ||
           type == layout.string.type || type == layout.real.type || type == layout.rational.type ||
           type == layout.complex.type;
}
inline bool isinstance_expression(PyObject* obj) {
    PyTypeObject* type = Py_TYPE(obj);
    if (type == layout.expression.type || type == layout.list_expression.type) return true;
    if (is_host_atom_type(type)) return false;
    return PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(state->expression.get()));
}
inline bool isinstance_atom(PyObject* obj) {
    PyTypeObject* type = Py_TYPE(obj);
    if (is_host_atom_type(type)) return true;
    if (type == layout.expression.type || type == layout.list_expression.type) return false;
    return PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(state->atom.get()));
}

// expr.head (a borrowed pointer into the slot, or a new reference through getattr in `keep`).
PyObject* head_of(PyObject* expr, Ref& keep) {
    if (is_expr(expr)) {
        PyObject* h = slot(expr, layout.head);
        if (h != nullptr) return h;
    }
    keep = norvex::getattr(expr, s_head);
    return keep.get();
}
// expr.elements as a tuple (or any sequence made a list or tuple).
Ref elements_of(PyObject* expr) {
    if (is_expr(expr)) {
        PyObject* e = slot(expr, layout.elements);
        if (e != nullptr && PyTuple_CheckExact(e)) return Ref::borrow(e);
    }
    Ref e = norvex::getattr(expr, s_elements);
    if (!e) return e;
    return Ref::steal(PySequence_Fast(e.get(), "elements must be a sequence"));
}
Ref symbol_name(PyObject* sym) {
    if (is_symbol(sym)) {
        PyObject* n = slot(sym, layout.symbol_name);
        if (n != nullptr) return Ref::borrow(n);
    }
    return norvex::getattr(sym, s_name);
}

// -- making host objects ----------------------------------------------------------------------

// Expression(head, *items) with the slots Expression.__init__ fills set to what it gives them.
// Expression(head, *tuple) with the slots Expression.__init__ fills set to what it gives them.
Ref expression_of_tuple(PyObject* head, Ref tuple) {
    if (!unchanged(layout.expression)) {
        Ref args = Ref::steal(PyTuple_New(PyTuple_GET_SIZE(tuple.get()) + 1));
        if (!args) return args;
        PyTuple_SET_ITEM(args.get(), 0, Py_NewRef(head));
        for (Py_ssize_t i = 0, n = PyTuple_GET_SIZE(tuple.get()); i < n; ++i) {
            PyTuple_SET_ITEM(args.get(), i + 1, Py_NewRef(PyTuple_GET_ITEM(tuple.get(), i)));
        }
        return Ref::steal(PyObject_Call(state->expression.get(), args.get(), nullptr));
    }
    PyTypeObject* type = layout.expression.type;
    Ref obj = Ref::steal(type->tp_alloc(type, 0));
    if (!obj) return obj;
    PyObject* defaults = state->expression_defaults.get();
    for (size_t k = 0; k < layout.expression_slots.size(); ++k) {
        PyObject* value = PyTuple_GET_ITEM(defaults, static_cast<Py_ssize_t>(k));
        if (value != Py_Ellipsis) set_slot(obj.get(), layout.expression_slots[k], value);
    }
    set_slot(obj.get(), layout.head, head);
    set_slot(obj.get(), layout.elements, tuple.get());
    return obj;
}

// Integer(value) for a Python int.
Ref new_integer(PyObject* value) {
    if (layout.integer_alloc && unchanged(layout.integer)) {
        PyTypeObject* type = layout.integer.type;
        Ref obj = Ref::steal(type->tp_alloc(type, 0));
        if (!obj) return obj;
        set_slot(obj.get(), layout.integer_value, value);
        // it holds an int and nothing else, so it is part of no cycle: left to reference
        // counting, as the walks make their integers, it costs the collector nothing
        if (PyLong_CheckExact(value) && PyObject_IS_GC(obj.get())) PyObject_GC_UnTrack(obj.get());
        return obj;
    }
    return norvex::call(state->integer.get(), value);
}

// -- errors -----------------------------------------------------------------------------------

PyObject* raise_with(PyObject* exc_type, PyObject* arg) {
    Ref exc = norvex::call(exc_type, arg);
    if (exc) PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exc.get())), exc.get());
    return nullptr;
}
PyObject* raise_with_long(PyObject* exc_type, long long value) {
    Ref v = Ref::steal(PyLong_FromLongLong(value));
    if (!v) return nullptr;
    return raise_with(exc_type, v.get());
}

// The stack of the thread `stack_thread`, [stack_low, stack_high) (stack_low nullptr when it
// cannot be told); read again when another thread evaluates, or when the address of a local
// is outside it (a new thread that got the id of an ended one).
pthread_t stack_thread{};
bool stack_read = false;
char* stack_low = nullptr;
char* stack_high = nullptr;
size_t stack_reserve = STACK_RESERVE;

// The room left on the current thread's stack, or SIZE_MAX when it cannot be told.
size_t stack_room() {
    char here;
    pthread_t thread = pthread_self();
    if (!stack_read || !pthread_equal(thread, stack_thread) ||
        (stack_low != nullptr && (&here < stack_low || &here >= stack_high))) {
        stack_read = true;
        stack_thread = thread;
        stack_low = nullptr;
        pthread_attr_t attr;
        if (pthread_getattr_np(thread, &attr) == 0) {
            void* addr = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
                stack_low = static_cast<char*>(addr);
                stack_high = stack_low + size;
                // a small stack (a thread's own) keeps a quarter of itself in reserve
                stack_reserve = std::min(STACK_RESERVE, size / 4);
            }
            pthread_attr_destroy(&attr);
        }
    }
    if (stack_low == nullptr || &here < stack_low || &here >= stack_high) return SIZE_MAX;
    return static_cast<size_t>(&here - stack_low);
}

unsigned steps = 0;  // shared by the threads, which take turns under the GIL
// Pending signals (Ctrl-C, the timer of TimeConstrained) and exceptions sent to this thread
// (a no-op Python call lets the interpreter deliver them): -1 with the error they raise.
int check_interrupts() {
    if (++steps < SIGNAL_INTERVAL) return 0;
    steps = 0;
    if (PyErr_CheckSignals() < 0) return -1;
    Ref r = norvex::call(state->noop.get());
    return r ? 0 : -1;
}

// -- the evaluation context -------------------------------------------------------------------

struct Ctx {
    PyObject* evaluation;  // borrowed from the entry call
    Ref definitions;       // None when the evaluation has none
    bool has_definitions = false;
    Ref table;            // definitions._definitions, read in place when not empty
    bool direct = false;  // the evaluation's own methods are this engine's
    Ref pattern_class, blank_class;
    bool pattern_classes_read = false;
    Ref version;  // definitions.version when it is exactly a Version, else empty: no marks
    // The evaluation's _depth as this entry call keeps it: read at the first level, written at
    // each level entered and left (the levels of the host's code called meanwhile leave it as
    // they found it).
    long long depth = 0;
    bool depth_read = false;
    // recursion_limit and iteration_limit, read under the definitions version `limits_version`:
    // read_limits writes them only when a limit's value is set, which changes the version.
    long long recursion_limit = 0, iteration_limit = 0;
    Ref recursion_limit_obj, iteration_limit_obj, limits_version;
    // The Definitions of the names looked up last, by the name object: a name's Definition,
    // once made, stays in the table (Definitions.get_definition only adds missing ones).
    static constexpr size_t n_known = 8;
    struct Known {
        Ref name, definition;
    } known[n_known];
};

// The definitions version now, nullptr without one (borrowed: hold a reference to compare it
// later, as a freed number's address may be taken by the next one).
inline PyObject* current_version(Ctx& ctx) {
    if (!ctx.version || !unchanged(layout.version)) return nullptr;
    return slot(ctx.version.get(), layout.version_current);
}

// Version.rewritable: the mark of the parts found no inert data under the current version,
// nullptr when there is none yet (or no version).
inline PyObject* rewritable_mark(Ctx& ctx) {
    if (!ctx.version || !unchanged(layout.version)) return nullptr;
    PyObject* mark = slot(ctx.version.get(), layout.version_rewritable);
    return mark == Py_None ? nullptr : mark;
}

// Marks `part` (when not nullptr) and the parts it is within, looked[parent] and up, as no
// inert data: 0, -1 error.
int found_rewritable(Ctx& ctx, PyObject* part, Py_ssize_t parent,
                     const std::vector<PyObject*>& looked, const std::vector<Py_ssize_t>& above) {
    if (!ctx.version || !unchanged(layout.version)) return 0;
    PyObject* mark = rewritable_mark(ctx);
    if (mark == nullptr) {
        Ref made = Ref::steal(PyObject_CallNoArgs(reinterpret_cast<PyObject*>(&PyBaseObject_Type)));
        if (!made) return -1;
        set_slot(ctx.version.get(), layout.version_rewritable, made.get());
        mark = made.get();
    }
    if (part != nullptr && is_expr(part)) set_slot(part, layout.evaluated, mark);
    for (; parent >= 0; parent = above[static_cast<size_t>(parent)]) {
        set_slot(looked[static_cast<size_t>(parent)], layout.evaluated, mark);
    }
    return 0;
}

int init_ctx(Ctx& ctx, PyObject* evaluation) {
    if (!state->rule_class) {
        // norvex.core.rules imports the evaluation package, which imports this module: the
        // class is taken at the first evaluation, when both are loaded.
        Ref rule = norvex::import_from("norvex.core.rules", "Rule");
        Ref function_rule = norvex::import_from("norvex.core.rules", "FunctionApplyRule");
        Ref failed = norvex::import_from("norvex.core.rules", "RuleApplicationFailed");
        if (!rule || !function_rule || !failed) return -1;
        state->rule_class = std::move(rule);
        state->function_rule_class = std::move(function_rule);
        state->failed_class = std::move(failed);
    }
    ctx.evaluation = evaluation;
    ctx.definitions = a_definitions.get(evaluation);
    if (!ctx.definitions) return -1;
    ctx.has_definitions = ctx.definitions.get() != Py_None;
    if (ctx.has_definitions && is_a(ctx.definitions.get(), layout.definitions)) {
        ctx.table = a_definitions_dict.get(ctx.definitions.get());
        if (!ctx.table) return -1;
        if (!PyDict_CheckExact(ctx.table.get())) ctx.table.reset();
        Ref version = a_version.get(ctx.definitions.get());
        if (!version) return -1;
        if (is_a(version.get(), layout.version)) ctx.version = std::move(version);
    }
    PyTypeObject* type = Py_TYPE(evaluation);
    ctx.direct =
        _PyType_Lookup(type, s_evaluate_expression) == state->evaluate_expression_method.get() &&
        _PyType_Lookup(type, s_evaluate_symbol) == state->evaluate_symbol_method.get();
    return 0;
}

// The Definition of `name` in place (borrowed, nullptr when there is none); only with ctx.table.
PyObject* definition_of(Ctx& ctx, PyObject* name) {
    Ctx::Known& known = ctx.known[(reinterpret_cast<uintptr_t>(name) >> 4) % Ctx::n_known];
    if (known.name.get() == name) return known.definition.get();
    PyObject* d = PyDict_GetItemWithError(ctx.table.get(), name);
    if (d != nullptr) {
        known.name = Ref::borrow(name);
        known.definition = Ref::borrow(d);
    }
    return d;
}

// definitions.get_attributes(name) as a C long; -1 with an error (flags are never negative).
long get_attributes(Ctx& ctx, PyObject* name) {
    Ref value;
    if (ctx.table) {
        PyObject* d = definition_of(ctx, name);
        if (d == nullptr) return PyErr_Occurred() ? -1 : 0;
        Ref keep = Ref::borrow(d);
        value = a_def_attributes.get(d);
    } else {
        value = norvex::call_method(ctx.definitions.get(), s_get_attributes, name);
    }
    if (!value) return -1;
    long flags = PyLong_AsLong(value.get());
    if (flags == -1 && PyErr_Occurred()) return -1;
    return flags;
}

enum Kind { OWN, DOWN, UP };
Ref get_rules(Ctx& ctx, PyObject* name, Kind kind) {
    if (ctx.table) {
        PyObject* d = definition_of(ctx, name);
        if (d == nullptr) {
            if (PyErr_Occurred()) return {};
            return Ref::steal(PyList_New(0));
        }
        Ref keep = Ref::borrow(d);
        switch (kind) {
            case OWN:
                return a_def_ownvalues.get(d);
            case DOWN:
                return a_def_downvalues.get(d);
            case UP:
                return a_def_upvalues.get(d);
        }
    }
    PyObject* method = kind == OWN    ? s_get_ownvalues.get()
                       : kind == DOWN ? s_get_downvalues.get()
                                      : s_get_upvalues.get();
    return norvex::call_method(ctx.definitions.get(), method, name);
}

// -- declarations -----------------------------------------------------------------------------

Ref eval_any(Ctx& ctx, PyObject* obj);
Ref eval_expression(Ctx& ctx, PyObject* expr);
Ref eval_symbol(Ctx& ctx, PyObject* symbol);
// 1 a rule rewrote `expr` (into result), 0 none did, -1 error.
int apply_rules(Ctx& ctx, PyObject* expr, PyObject* rules, bool fully, long attributes,
                Ref& result);

// obj.evaluate(evaluation)
Ref eval_any(Ctx& ctx, PyObject* obj) {
    if (ctx.direct) {
        if (is_expr(obj)) return eval_expression(ctx, obj);
        if (is_symbol(obj)) return eval_symbol(ctx, obj);
        if (is_a(obj, layout.integer) || is_a(obj, layout.string) || is_a(obj, layout.real) ||
            is_a(obj, layout.rational) || is_a(obj, layout.complex)) {
            return Ref::borrow(obj);
        }
    }
    return norvex::call_method(obj, s_evaluate, ctx.evaluation);
}

// What user definitions of the heads `callers` give for their result: v for Return[v] and
// for Return[v, h] with h among the callers, Null for Return[], else the result itself.
Ref returned(Ref result, const std::vector<Ref>& callers) {
    if (!isinstance_expression(result.get())) return result;
    Ref keep;
    PyObject* head = head_of(result.get(), keep);
    if (head == nullptr) return {};
    if (head != state->sym_return.get()) return result;
    Ref items = elements_of(result.get());
    if (!items) return {};
    Py_ssize_t n = PySequence_Fast_GET_SIZE(items.get());
    if (n == 0) return Ref::borrow(state->sym_null.get());
    if (n == 1) return Ref::borrow(PySequence_Fast_GET_ITEM(items.get(), 0));
    if (n == 2) {
        PyObject* target = PySequence_Fast_GET_ITEM(items.get(), 1);
        for (const Ref& caller : callers) {
            if (caller.get() == target)
                return Ref::borrow(PySequence_Fast_GET_ITEM(items.get(), 0));
        }
    }
    return result;
}

// The symbol a call is made to: f for f[x] and for f[x][y].
Ref called(PyObject* expr) {
    Ref head = Ref::borrow(expr);
    while (isinstance_expression(head.get())) {
        Ref keep;
        PyObject* h = head_of(head.get(), keep);
        if (h == nullptr) return {};
        head = Ref::borrow(h);
    }
    return head;
}

// -- inert data -------------------------------------------------------------------------------

// expr.elements_properties, built as Expression._build_elements_properties builds it.
PyObject* properties_of(PyObject* expr) {
    PyObject* p = slot(expr, layout.properties);
    if (p != nullptr && p != Py_None) return p;
    PyObject* head = slot(expr, layout.head);
    PyObject* items = slot(expr, layout.elements);
    bool fully = true, flat = true;
    Py_ssize_t n = PyTuple_GET_SIZE(items);
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* e = PyTuple_GET_ITEM(items, i);
        if (isinstance_expression(e)) {
            fully = false;
            Ref keep;
            PyObject* h = head_of(e, keep);
            if (h == nullptr) return nullptr;
            if (h == head) flat = false;
        } else if (Py_TYPE(e) == layout.symbol.type) {
            fully = false;
        }
    }
    Py_ssize_t k = 4 * fully + 2 * flat + (n <= 1);
    PyObject* chosen = PyTuple_GET_ITEM(state->properties_table.get(), k);
    set_slot(expr, layout.properties, chosen);
    return chosen;
}

bool is_splicing_head(PyObject* head) {
    return head == state->sym_sequence.get() || head == state->sym_unevaluated.get() ||
           head == state->sym_evaluate.get();
}

// Evaluation._is_inert: 1 inert, 0 not, -1 error. The parts wait on `pending` instead of the C
// stack, so data of any depth is looked at; each shared part is looked at once (`seen`), and a
// part marked evaluated under the current version is not looked into. When the answer is yes,
// every part looked at is inert too and is marked evaluated under `version` (when not nullptr).
// Whether the head of `part` (an expression of any class) keeps it from being inert data: 1 yes
// (it is no symbol, splices, has values or an attribute that rewrites elements), 0 no, -1 error.
int head_rewrites(Ctx& ctx, PyObject* part) {
    // the host's own reading of another class
    if (!is_expr(part)) return 1;
    PyObject* head = slot(part, layout.head);
    if (Py_TYPE(head) != layout.symbol.type || is_splicing_head(head)) return 1;
    Ref name = symbol_name(head);
    if (!name) return -1;
    long attributes = get_attributes(ctx, name.get());
    if (attributes < 0) return -1;
    if (attributes & (A_FLAT | A_LISTABLE | A_ORDERLESS)) return 1;
    for (Kind kind : {OWN, DOWN}) {
        Ref rules = get_rules(ctx, name.get(), kind);
        if (!rules) return -1;
        int truth = PyObject_IsTrue(rules.get());
        if (truth != 0) return truth;
    }
    return 0;
}

int is_inert(Ctx& ctx, PyObject* expr, PyObject* version) {
    PyObject* rewritable = rewritable_mark(ctx);
    if (rewritable != nullptr && is_expr(expr) && slot(expr, layout.evaluated) == rewritable) {
        return 0;
    }
    // most expressions fail at their own head: they are told without making the lists below
    int rewrites = head_rewrites(ctx, expr);
    if (rewrites != 0) {
        if (rewrites < 0) return -1;
        return found_rewritable(ctx, expr, -1, {}, {});
    }
    // each part with the index in `looked` of the part it is an element of (borrowed: each is
    // held by the part above it)
    std::vector<std::pair<PyObject*, Py_ssize_t>> pending{{expr, -1}};
    std::vector<PyObject*> looked;
    std::vector<Py_ssize_t> above;
    std::unordered_set<PyObject*> seen;
    bool top = true;
    while (!pending.empty()) {
        auto [part, parent] = pending.back();
        pending.pop_back();
        if (!top) {
            rewrites = head_rewrites(ctx, part);
            if (rewrites < 0) return -1;
            if (rewrites) return found_rewritable(ctx, part, parent, looked, above);
        }
        top = false;
        Py_ssize_t index = static_cast<Py_ssize_t>(looked.size());
        looked.push_back(part);
        above.push_back(parent);
        PyObject* properties = properties_of(part);
        if (properties == nullptr) return -1;
        PyObject* table = state->properties_table.get();
        bool fully = false;
        for (Py_ssize_t k = 4; k < 8; ++k)
            fully = fully || properties == PyTuple_GET_ITEM(table, k);
        if (fully) continue;
        PyObject* items = slot(part, layout.elements);
        for (Py_ssize_t i = 0, n = PyTuple_GET_SIZE(items); i < n; ++i) {
            PyObject* e = PyTuple_GET_ITEM(items, i);
            if (Py_TYPE(e) == layout.expression.type || Py_TYPE(e) == layout.list_expression.type) {
                if (seen.count(e)) continue;
                if (marked(e, current_version(ctx))) continue;
                if (rewritable != nullptr && is_expr(e) && slot(e, layout.evaluated) == rewritable)
                    return found_rewritable(ctx, nullptr, index, looked, above);
                Ref keep;
                PyObject* h = head_of(e, keep);
                if (h == nullptr) return -1;
                Ref head_name = Py_TYPE(h) == layout.symbol.type
                                    ? symbol_name(h)
                                    : Ref::steal(PyUnicode_FromString(""));
                if (!head_name) return -1;
                Ref up = get_rules(ctx, head_name.get(), UP);
                if (!up) return -1;
                int truth = PyObject_IsTrue(up.get());
                if (truth < 0) return -1;
                if (truth) return found_rewritable(ctx, nullptr, index, looked, above);
                // marked at once: should it not be inert, the answer is no anyway
                seen.insert(e);
                pending.push_back({e, index});
            } else if (!isinstance_atom(e) || Py_TYPE(e) == layout.symbol.type) {
                return found_rewritable(ctx, nullptr, index, looked, above);
            }
        }
    }
    if (version != nullptr && current_version(ctx) == version) {
        for (PyObject* part : looked) set_slot(part, layout.evaluated, version);
    }
    return 1;
}

// -- elements ---------------------------------------------------------------------------------

struct Item {
    Ref element;
    Ref wrapper;  // the Unevaluated[...] it came in, or empty
};

int evaluate_elements(Ctx& ctx, PyObject* items, long attributes, std::vector<Item>& out) {
    Py_ssize_t n = PySequence_Fast_GET_SIZE(items);
    out.reserve(static_cast<size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* element = PySequence_Fast_GET_ITEM(items, i);
        Ref keep_element = Ref::borrow(element);
        bool held = attributes & (i == 0 ? A_HOLD_FIRST : A_HOLD_REST);
        bool compound = isinstance_expression(element);
        PyObject* head = nullptr;
        Ref keep;
        if (compound) {
            head = head_of(element, keep);
            if (head == nullptr) return -1;
        }
        if (compound && head == state->sym_unevaluated.get()) {
            Ref inner = elements_of(element);
            if (!inner) return -1;
            if (PySequence_Fast_GET_SIZE(inner.get()) == 1 && !held) {
                out.push_back(
                    {Ref::borrow(PySequence_Fast_GET_ITEM(inner.get(), 0)), Ref::borrow(element)});
                continue;
            }
        }
        if (held && compound && head == state->sym_evaluate.get()) {
            Ref value = eval_any(ctx, element);
            if (!value) return -1;
            out.push_back({std::move(value), Ref()});
        } else if (held || (isinstance_atom(element) && Py_TYPE(element) != layout.symbol.type)) {
            out.push_back({Ref::borrow(element), Ref()});
        } else {
            Ref value = eval_any(ctx, element);
            if (!value) return -1;
            out.push_back({std::move(value), Ref()});
        }
    }
    return 0;
}

// Splices the elements that are expressions with head `head` (any Sequence when `sequence`).
int splice(std::vector<Item>& items, PyObject* head) {
    bool any = false;
    for (const Item& item : items) {
        if (!isinstance_expression(item.element.get())) continue;
        Ref keep;
        PyObject* h = head_of(item.element.get(), keep);
        if (h == nullptr) return -1;
        if (h == head) {
            any = true;
            break;
        }
    }
    if (!any) return 0;
    std::vector<Item> spliced;
    for (Item& item : items) {
        PyObject* e = item.element.get();
        if (isinstance_expression(e)) {
            Ref keep;
            PyObject* h = head_of(e, keep);
            if (h == nullptr) return -1;
            if (h == head) {
                Ref inner = elements_of(e);
                if (!inner) return -1;
                for (Py_ssize_t i = 0, n = PySequence_Fast_GET_SIZE(inner.get()); i < n; ++i) {
                    spliced.push_back(
                        {Ref::borrow(PySequence_Fast_GET_ITEM(inner.get(), i)), Ref()});
                }
                continue;
            }
        }
        spliced.push_back(std::move(item));
    }
    items = std::move(spliced);
    return 0;
}

// The Orderless order: by element_order, ties kept. Numbers of one machine kind compare here;
// anything else is sorted by the host, as sorted(range(n), key=...) sorts it.
int sort_items(std::vector<Item>& items) {
    size_t n = items.size();
    if (n < 2) return 0;
    if (n == 2 && is_integer(items[0].element.get()) && is_integer(items[1].element.get())) {
        // two integers, the commonest sum: in order, or turned round when the second is less
        int less =
            PyObject_RichCompareBool(slot(items[1].element.get(), layout.integer_value),
                                     slot(items[0].element.get(), layout.integer_value), Py_LT);
        if (less < 0) return -1;
        if (less) std::swap(items[0], items[1]);
        return 0;
    }
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    bool integers = true;
    std::vector<long long> ints;
    ints.reserve(n);
    for (const Item& item : items) {
        PyObject* e = item.element.get();
        if (!is_integer(e)) {
            integers = false;
            break;
        }
        int overflow = 0;
        long long v = PyLong_AsLongLongAndOverflow(slot(e, layout.integer_value), &overflow);
        if (overflow != 0 || (v == -1 && PyErr_Occurred())) {
            PyErr_Clear();
            integers = false;
            break;
        }
        ints.push_back(v);
    }
    if (integers) {
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return ints[a] < ints[b]; });
    } else {
        Ref keys = Ref::steal(PyList_New(static_cast<Py_ssize_t>(n)));
        Ref indices = Ref::steal(PyList_New(static_cast<Py_ssize_t>(n)));
        if (!keys || !indices) return -1;
        for (size_t i = 0; i < n; ++i) {
            PyObject* index = PyLong_FromSize_t(i);
            if (index == nullptr) return -1;
            PyList_SET_ITEM(indices.get(), static_cast<Py_ssize_t>(i), index);
        }
        // the keys are taken in the order sorted would take them
        for (size_t i = 0; i < n; ++i) {
            PyObject* key = PyObject_GetAttr(items[i].element.get(), s_element_order);
            if (key == nullptr) return -1;
            PyList_SET_ITEM(keys.get(), static_cast<Py_ssize_t>(i), key);
        }
        Ref getter = norvex::getattr(keys.get(), s_getitem);
        if (!getter) return -1;
        Ref sorted =
            norvex::call_kw(state->sorted_fn.get(), state->key_kwnames.get(), indices, getter);
        if (!sorted) return -1;
        for (size_t i = 0; i < n; ++i) {
            order[i] = PyLong_AsSize_t(PyList_GET_ITEM(sorted.get(), static_cast<Py_ssize_t>(i)));
        }
    }
    std::vector<Item> sorted_items(n);
    for (size_t i = 0; i < n; ++i) sorted_items[i] = std::move(items[order[i]]);
    items = std::move(sorted_items);
    return 0;
}

// element.get_lookup_name()
Ref lookup_name(PyObject* element) {
    Ref current = Ref::borrow(element);
    for (int guard = 0; guard < 100000; ++guard) {
        PyObject* e = current.get();
        if (is_symbol(e)) return symbol_name(e);
        if (is_expr(e)) {
            current = Ref::borrow(slot(e, layout.head));
            continue;
        }
        break;
    }
    return norvex::call_method(current.get(), s_get_lookup_name);
}

// -- literal keys (definitions.literal_key) ----------------------------------------------------

Ref atom_key(PyObject* e) {
    if (is_symbol(e)) return Ref::borrow(e);
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(e));
    if (is_a(e, layout.integer) || is_a(e, layout.rational) || is_a(e, layout.string)) {
        Py_ssize_t offset = is_a(e, layout.integer)    ? layout.integer_value
                            : is_a(e, layout.rational) ? layout.rational_value
                                                       : layout.string_value;
        PyObject* value = slot(e, offset);
        if (value == nullptr) return {};
        return Ref::steal(PyTuple_Pack(2, type, value));
    }
    if (is_a(e, layout.real)) {
        PyObject* value = slot(e, layout.real_value);
        if (value == nullptr) return {};
        Ref number = Ref::steal(PyNumber_Float(value));
        if (!number) return {};
        return Ref::steal(PyTuple_Pack(2, type, number.get()));
    }
    if (is_a(e, layout.complex)) {
        PyObject* re = slot(e, layout.complex_real);
        PyObject* im = slot(e, layout.complex_imag);
        if (re == nullptr || im == nullptr) return {};
        Ref kr = atom_key(re);
        if (!kr) return kr;
        Ref ki = atom_key(im);
        if (!ki) return ki;
        return Ref::steal(PyTuple_Pack(3, type, kr.get(), ki.get()));
    }
    return {};
}

// The key of `expr` in a RuleList's index (definitions._expression_key): 1 with `key` set, 0
// when no indexed rule can match `expr`, 2 when that cannot be told here, -1 error.
int literal_key(PyObject* expr, Ref& key) {
    if (!isinstance_expression(expr)) return 0;
    if (!is_expr(expr)) return 2;
    PyObject* head = slot(expr, layout.head);
    if (Py_TYPE(head) != layout.symbol.type) return 0;
    PyObject* items = slot(expr, layout.elements);
    Py_ssize_t n = PyTuple_GET_SIZE(items);
    Ref made = Ref::steal(PyTuple_New(n + 1));
    if (!made) return -1;
    PyTuple_SET_ITEM(made.get(), 0, Py_NewRef(head));
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* e = PyTuple_GET_ITEM(items, i);
        Ref k = atom_key(e);
        if (!k) {
            if (PyErr_Occurred()) return -1;
            // an expression is never the same as an atom; another element may be
            return is_expr(e) ? 0 : 2;
        }
        PyTuple_SET_ITEM(made.get(), i + 1, k.release());
    }
    key = std::move(made);
    return 1;
}

// -- simple rules -----------------------------------------------------------------------------

struct Binding {
    PyObject* symbol_name;  // borrowed from the pattern
    PyObject* value;        // borrowed from the expression
};

int read_pattern_classes(Ctx& ctx) {
    if (ctx.pattern_classes_read) return 0;
    ctx.pattern_classes_read = true;
    if (!ctx.has_definitions) return 0;
    Ref objects;
    int has = norvex::lookup_attr(ctx.definitions.get(), s_pattern_objects, objects);
    if (has <= 0) return has;
    if (!PyDict_Check(objects.get())) return 0;
    PyObject* p = PyDict_GetItemWithError(objects.get(), s_system_pattern);
    if (p == nullptr && PyErr_Occurred()) return -1;
    PyObject* b = PyDict_GetItemWithError(objects.get(), s_system_blank);
    if (b == nullptr && PyErr_Occurred()) return -1;
    ctx.pattern_class = Ref::borrow(p);
    ctx.blank_class = Ref::borrow(b);
    return 0;
}

// Whether the Blank object `blank` matches `e`: 1/0, -1 error, 2 not decided here.
int blank_matches(PyObject* blank, PyObject* e) {
    Ref head = a_blank_head.get(blank);
    if (!head) return -1;
    if (isinstance_expression(e)) {
        Ref keep;
        PyObject* h = head_of(e, keep);
        if (h == nullptr) return -1;
        if (h == state->sym_sequence.get()) return 2;  // Sequence[] is never matched by _
    }
    if (head.get() == Py_None) return 1;
    if (Py_TYPE(head.get()) != layout.symbol.type) return 2;
    Ref h = norvex::host::get_head(e);
    if (!h) return -1;
    return h.get() == head.get();
}

// The right side with the bound names replaced (Expression.replace_vars).
Ref substitute(PyObject* node, const std::vector<Binding>& bindings, Ref& vars_dict, int depth);

Ref vars_dict_of(const std::vector<Binding>& bindings, Ref& vars_dict) {
    if (vars_dict) return Ref::borrow(vars_dict.get());
    vars_dict = Ref::steal(PyDict_New());
    if (!vars_dict) return {};
    for (const Binding& b : bindings) {
        if (PyDict_SetItem(vars_dict.get(), b.symbol_name, b.value) < 0) return {};
    }
    return Ref::borrow(vars_dict.get());
}

PyObject* bound_value(PyObject* sym, const std::vector<Binding>& bindings) {
    PyObject* name = slot(sym, layout.symbol_name);
    if (name == nullptr) return nullptr;
    for (const Binding& b : bindings) {
        if (hd::str_equal(b.symbol_name, name)) return b.value;
    }
    return nullptr;
}

Ref substitute_expression(PyObject* expr, const std::vector<Binding>& bindings, Ref& vars_dict,
                          int depth) {
    if (depth > SUBSTITUTION_DEPTH) {
        Ref vars = vars_dict_of(bindings, vars_dict);
        if (!vars) return vars;
        return norvex::call_method(expr, s_replace_vars, vars);
    }
    PyObject* head = slot(expr, layout.head);
    PyObject* items = slot(expr, layout.elements);
    if (head == nullptr || items == nullptr || !PyTuple_CheckExact(items)) {
        Ref vars = vars_dict_of(bindings, vars_dict);
        if (!vars) return vars;
        return norvex::call_method(expr, s_replace_vars, vars);
    }
    Ref new_head;
    if (is_symbol(head)) {
        PyObject* v = bound_value(head, bindings);
        new_head = Ref::borrow(v != nullptr ? v : head);
    } else if (isinstance_expression(head)) {
        new_head = substitute(head, bindings, vars_dict, depth + 1);
        if (!new_head) return new_head;
    } else {
        new_head = Ref::borrow(head);
    }
    bool changed = new_head.get() != head;
    Py_ssize_t n = PyTuple_GET_SIZE(items);
    Ref replaced = Ref::steal(PyTuple_New(n));
    if (!replaced) return replaced;
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* e = PyTuple_GET_ITEM(items, i);
        Ref r = substitute(e, bindings, vars_dict, depth + 1);
        if (!r) return r;
        if (r.get() != e) changed = true;
        PyTuple_SET_ITEM(replaced.get(), i, r.release());
    }
    if (!changed) return Ref::borrow(expr);
    return expression_of_tuple(new_head.get(), std::move(replaced));
}

Ref substitute(PyObject* node, const std::vector<Binding>& bindings, Ref& vars_dict, int depth) {
    if (is_symbol(node)) {
        PyObject* v = bound_value(node, bindings);
        return Ref::borrow(v != nullptr ? v : node);
    }
    if (is_expr(node)) return substitute_expression(node, bindings, vars_dict, depth);
    if (is_a(node, layout.integer) || is_a(node, layout.string) || is_a(node, layout.real) ||
        is_a(node, layout.rational) || is_a(node, layout.complex)) {
        return Ref::borrow(node);
    }
    if (isinstance_expression(node)) {
        // another kind of expression: the host's walk, as _replace_vars takes it
        Ref vars = vars_dict_of(bindings, vars_dict);
        if (!vars) return vars;
        return norvex::call_method(node, s_replace_vars, vars);
    }
    Ref vars = vars_dict_of(bindings, vars_dict);
    if (!vars) return vars;
    return norvex::call_method(node, s_replace_vars, vars);
}

// Whether a part of `result` is a Sequence made by a sequence pattern (which the rule's apply
// splices), outside the parts marked evaluated: 1/0, -1 error, 2 a part the walk does not read.
int has_pattern_sequence(PyObject* result) {
    // A part shared by several places is looked at once: past the first few parts, which most
    // results have no more than, those looked at are noted. No Python code runs in the walk, so
    // its list of parts to look at is kept from one walk to the next.
    constexpr size_t unnoted = 32;
    static std::vector<PyObject*> todo;
    std::unordered_set<PyObject*> seen;
    size_t looked = 0;
    todo.clear();
    todo.push_back(result);
    while (!todo.empty()) {
        PyObject* e = todo.back();
        todo.pop_back();
        if (!is_expr(e)) {
            if (isinstance_expression(e)) return 2;
            continue;
        }
        if (++looked > unnoted && !seen.insert(e).second) continue;
        PyObject* flag = slot(e, layout.pattern_sequence);
        if (flag != nullptr && flag != Py_False &&
            slot(e, layout.head) == state->sym_sequence.get())
            return 1;
        // a value evaluated before holds no such run (flatten_pattern_sequence does not look
        // into it either): a deep value put into the result is not walked again
        PyObject* mark = slot(e, layout.evaluated);
        if (e != result && mark != nullptr && PyLong_CheckExact(mark)) continue;
        PyObject* items = slot(e, layout.elements);
        for (Py_ssize_t i = PyTuple_GET_SIZE(items); i-- > 0;) {
            PyObject* item = PyTuple_GET_ITEM(items, i);
            if (isinstance_expression(item)) todo.push_back(item);
        }
    }
    return 0;
}

// What the rule's apply does with a replacement before giving it back (the rule's own step,
// then its callback, then apply): a Rule's result gets empty options; an expression its element
// properties and the runs of sequence patterns spliced; then the flags are reset and the
// location of the expression given.
int finish(Ctx& ctx, PyObject* expr, Ref& result, bool rule_options) {
    PyObject* r = result.get();
    if (rule_options && !is_host_atom_type(Py_TYPE(r))) {
        Ref options = Ref::steal(PyDict_New());
        if (!options) return -1;
        if (is_expr(r)) {
            set_slot(r, layout.options, options.get());
        } else if (a_any_options.set(r, options.get()) < 0) {
            if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
            PyErr_Clear();
        }
    }
    if (isinstance_expression(r)) {
        if (is_expr(r)) {
            if (properties_of(r) == nullptr) return -1;
        } else {
            Ref properties = norvex::getattr(r, s_elements_properties);
            if (!properties) return -1;
            if (properties.get() == Py_None &&
                !norvex::call_method(r, s_build_elements_properties)) {
                return -1;
            }
        }
        int sequence = has_pattern_sequence(r);
        if (sequence < 0) return -1;
        if (sequence != 0) {
            result = norvex::call_method(r, s_flatten_pattern_sequence, ctx.evaluation);
            if (!result) return -1;
            r = result.get();
        }
    }
    if (is_expr(r)) {
        set_slot(r, layout.fully_evaluated, Py_False);
        set_slot(r, layout.is_flat, Py_False);
        set_slot(r, layout.is_ordered, Py_False);
        if (is_expr(expr)) {
            PyObject* location = slot(expr, layout.location);
            if (location != nullptr && location != Py_None) set_slot(r, layout.location, location);
            return 0;
        }
    } else if (!is_host_atom_type(Py_TYPE(r))) {
        Ref found;
        int has = a_any_fully_evaluated.lookup(r, found);
        if (has < 0) return -1;
        if (has && (a_any_fully_evaluated.set(r, Py_False) < 0 ||
                    a_any_is_flat.set(r, Py_False) < 0 || a_any_is_ordered.set(r, Py_False) < 0)) {
            return -1;
        }
    }
    if (is_host_atom_type(Py_TYPE(expr))) return 0;
    Ref location;
    int has = a_any_location.lookup(expr, location);
    if (has <= 0) return has;
    Ref found;
    has = a_any_location.lookup(r, found);
    if (has <= 0) return has;
    if (location.get() == Py_None) return 0;
    return a_any_location.set(r, location.get());
}

// Matches a rule's left side here when it is simple enough: 1 matched (bindings filled), 0 no
// match, 2 the rule's own apply must decide, -1 error. The names in the bindings are borrowed
// from the pattern objects, which the rule keeps.
int match_simple(Ctx& ctx, PyObject* rule, PyObject* expr, long attributes,
                 std::vector<Binding>& bindings) {
    Ref pattern = a_rule_pattern.get(rule);
    if (!pattern) return -1;
    PyTypeObject* pattern_type = Py_TYPE(pattern.get());
    if (pattern_type == reinterpret_cast<PyTypeObject*>(state->atom_pattern.get())) {
        // an own value: the symbol itself
        if (!is_symbol(expr)) return 2;
        Ref literal = a_pattern_expr.get(pattern.get());
        if (!literal) return -1;
        return literal.get() == expr ? 1 : 0;
    }
    if (pattern_type != reinterpret_cast<PyTypeObject*>(state->expression_pattern.get())) return 2;
    if (!is_expr(expr)) return 2;
    Ref all_single = a_pattern_all_single.get(pattern.get());
    if (!all_single) return -1;
    if (all_single.get() != Py_True) return 2;
    Ref literal = a_pattern_literal_head.get(pattern.get());
    if (!literal) return -1;
    if (!is_symbol(literal.get())) return 2;
    if (slot(expr, layout.head) != literal.get()) return 0;
    Ref fixed = a_pattern_attributes.get(pattern.get());
    if (!fixed) return -1;
    long head_attributes = attributes;
    if (fixed.get() != Py_None) {
        head_attributes = PyLong_AsLong(fixed.get());
        if (head_attributes == -1 && PyErr_Occurred()) return -1;
    }
    Ref patterns = a_pattern_elements.get(pattern.get());
    if (!patterns) return -1;
    if (!PyList_CheckExact(patterns.get())) return 2;
    PyObject* items = slot(expr, layout.elements);
    Py_ssize_t n = PyList_GET_SIZE(patterns.get());
    if (n > 1 && (head_attributes & (A_FLAT | A_ORDERLESS))) return 2;
    if (PyTuple_GET_SIZE(items) != n) return 0;
    if (read_pattern_classes(ctx) < 0) return -1;
    PyTypeObject* pattern_class = reinterpret_cast<PyTypeObject*>(ctx.pattern_class.get());
    PyTypeObject* blank_class = reinterpret_cast<PyTypeObject*>(ctx.blank_class.get());
    bool matched = true;
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* p = PyList_GET_ITEM(patterns.get(), i);
        PyObject* e = PyTuple_GET_ITEM(items, i);
        PyTypeObject* type = Py_TYPE(p);
        if (type == reinterpret_cast<PyTypeObject*>(state->atom_pattern.get())) {
            if (!matched) continue;
            Ref atom = a_pattern_expr.get(p);
            if (!atom) return -1;
            int same = norvex::host::sameQ(e, atom.get());
            if (same < 0) return -1;
            if (!same) matched = false;
            continue;
        }
        PyObject* blank = p;
        Ref varname, inner;
        if (type == pattern_class && pattern_class != nullptr) {
            varname = a_pattern_varname.get(p);
            if (!varname) return -1;
            if (!PyUnicode_CheckExact(varname.get())) return 2;
            inner = a_pattern_inner.get(p);
            if (!inner) return -1;
            blank = inner.get();
        }
        if (Py_TYPE(blank) != blank_class || blank_class == nullptr) return 2;
        if (!matched) continue;  // the rest must still be simple enough to decide here
        int fits = blank_matches(blank, e);
        if (fits < 0) return -1;
        if (fits == 2) return 2;
        if (!fits) {
            matched = false;
            continue;
        }
        if (!varname) continue;
        if (isinstance_expression(e)) {
            Ref keep;
            PyObject* h = head_of(e, keep);
            if (h == nullptr) return -1;
            if (h == state->sym_sequence.get()) return 2;
        }
        PyObject* bound = nullptr;
        for (const Binding& b : bindings) {
            if (hd::str_equal(b.symbol_name, varname.get())) bound = b.value;
        }
        if (bound != nullptr) {
            int same = norvex::host::sameQ(bound, e);
            if (same < 0) return -1;
            if (!same) matched = false;
        } else {
            bindings.push_back({varname.get(), e});
        }
    }
    return matched ? 1 : 0;
}

// A Rule applied here when its left side is simple enough: 1 done (result set, or empty for
// no match), 0 the rule's own apply must do it, -1 error.
int try_simple_rule(Ctx& ctx, PyObject* rule, PyObject* expr, long attributes, Ref& result) {
    Ref replace = a_rule_replace.get(rule);
    if (!replace) return -1;
    PyObject* rhs = replace.get();
    if (is_expr(rhs) && slot(rhs, layout.head) == state->sym_condition.get()) return 0;
    if (!is_expr(rhs) && !is_host_atom_type(Py_TYPE(rhs))) return 0;
    std::vector<Binding> bindings;
    int matched = match_simple(ctx, rule, expr, attributes, bindings);
    if (matched < 0) return -1;
    if (matched == 2) return 0;
    if (matched == 0) {
        result.reset();
        return 1;
    }
    Ref vars_dict;
    Ref replaced = bindings.empty() ? std::move(replace) : substitute(rhs, bindings, vars_dict, 0);
    if (!replaced || finish(ctx, expr, replaced, true) < 0) return -1;
    result = std::move(replaced);
    return 1;
}

// A FunctionApplyRule (a builtin's eval method) called here with the names its simple left side
// bound, as the rule's own callback calls it: 1 done (result set, or empty for no match), 0 the
// rule's own apply must do it, -1 error.
int try_simple_function(Ctx& ctx, PyObject* rule, PyObject* expr, long attributes, Ref& result) {
    std::vector<Binding> bindings;
    int matched = match_simple(ctx, rule, expr, attributes, bindings);
    if (matched < 0) return -1;
    if (matched == 2) return 0;
    result.reset();
    if (matched == 0) return 1;
    Ref vars = Ref::steal(PyDict_New());
    Ref options = Ref::steal(PyDict_New());
    if (!vars || !options) return -1;
    for (const Binding& b : bindings) {
        if (PyDict_SetItem(vars.get(), b.symbol_name, b.value) < 0) return -1;
    }
    Ref replaced = norvex::call_method(rule, s_apply_function, expr, vars, options, ctx.evaluation);
    if (!replaced) {
        if (norvex::catch_exception(state->failed_class.get())) return 1;  // no match after all
        return -1;
    }
    if (finish(ctx, expr, replaced, false) < 0) return -1;
    result = std::move(replaced);
    return 1;
}

// -- arithmetic -------------------------------------------------------------------------------
//
// Plus, Times and Power of numbers (and comparisons of integers) while the head has only its
// builtin rules are worked out here exactly as numbers.py works them out, or left to it:
//   - integers: Python's own operations; a product of many factors by halves, as _product;
//   - integers, fractions (the value of a Rational) and machine reals mixed: the fold of
//     numbers.py's _fold, from an exact 0 or 1; a step of two exact values stays exact, a step
//     with a machine real is float arithmetic on the exact value made a float by its float();
//   - a power with an integer exponent of an exact number or a machine real, and a power of
//     a positive base, or one with a whole exponent, where a machine real is part: the Python
//     operations power_of_numbers uses.
// Whatever asks for a message (Overflow, 0^-1), a complex result, a result beyond the machine
// reals, arbitrary-precision reals or complex numbers is left to the builtin, as is every exact
// result that passes the builtin's size bounds: the bounds are checked before the operation.

// Exact results larger than this many bits are left to the builtin, which reports Overflow
// (numbers.py's MAX_EXACT_BITS).
constexpr long long MAX_EXACT_BITS = 1LL << 23;
// Sums and products with a fraction are worked out here while their operands take no more
// than this many bits together: then no order of the steps reaches the builtin's bounds
// (numbers.py: _step_fits), so that the two never disagree.
constexpr long long MAX_FRACTION_BITS = 1LL << 20;
// Products of more integers than this are taken by halves.
constexpr size_t PRODUCT_RUN = 16;

// fractions.Fraction, the value of a Rational, and the ints 0 and 1 the sums and products
// start from.
norvex::Kept fraction_type, int_zero, int_one;
// math.gcd, which Fraction reduces with.
norvex::Kept gcd_function;
// The slots _numerator and _denominator of a Fraction, found at load (-1 when it has none;
// then its properties and its constructor serve), and whether they are all it holds.
Py_ssize_t fraction_numerator = -1, fraction_denominator = -1;
bool fraction_alloc = false;

int init_arithmetic() {
    Ref fractions = Ref::steal(PyImport_ImportModule("fractions"));
    if (!fractions) return -1;
    fraction_type = norvex::getattr(fractions.get(), s_fraction);
    if (!fraction_type) return -1;
    Ref math = Ref::steal(PyImport_ImportModule("math"));
    if (!math) return -1;
    gcd_function = norvex::getattr(math.get(), s_gcd);
    int_zero = Ref::steal(PyLong_FromLong(0));
    int_one = Ref::steal(PyLong_FromLong(1));
    if (!gcd_function || !int_zero || !int_one) return -1;
    // Fraction's own slots, where it has them and nothing else
    PyTypeObject* type = reinterpret_cast<PyTypeObject*>(fraction_type.get());
    Py_ssize_t numerator = hd::member_offset(type, "_numerator");
    Py_ssize_t denominator = numerator < 0 ? -1 : hd::member_offset(type, "_denominator");
    if (numerator < 0 || denominator < 0) {
        PyErr_Clear();
        return 0;
    }
    fraction_numerator = numerator;
    fraction_denominator = denominator;
    int members = 0;
    for (PyTypeObject* t = type; t != nullptr; t = t->tp_base) {
        if (!(t->tp_flags & Py_TPFLAGS_HEAPTYPE) || t->tp_members == nullptr) continue;
        for (PyMemberDef* m = t->tp_members; m->name != nullptr; ++m) {
            if (m->type == Py_T_OBJECT_EX) ++members;
        }
    }
    fraction_alloc = members == 2 && type->tp_dictoffset == 0;
    return 0;
}

enum Arithmetic { NONE, PLUS, TIMES, POWER, COMPARISON };

// What `head` does with numbers here, and for a comparison its operator (Py_LT ...; Unequal
// is Py_NE, which asks every pair to differ).
Arithmetic arithmetic_of(PyObject* head, int& op) {
    if (head == state->sym_plus.get()) return PLUS;
    if (head == state->sym_times.get()) return TIMES;
    if (head == state->sym_power.get()) return POWER;
    const std::pair<PyObject*, int> comparisons[] = {
        {state->sym_less.get(), Py_LT},       {state->sym_greater.get(), Py_GT},
        {state->sym_less_equal.get(), Py_LE}, {state->sym_greater_equal.get(), Py_GE},
        {state->sym_equal.get(), Py_EQ},      {state->sym_unequal.get(), Py_NE}};
    for (const auto& [symbol, code] : comparisons) {
        if (head == symbol) {
            op = code;
            return COMPARISON;
        }
    }
    return NONE;
}

// Whether the integers compare as `op` says: consecutive pairs in order, every pair for Py_NE.
int integers_compare(const std::vector<Item>& items, int op) {
    size_t n = items.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        for (size_t j = i + 1; j < (op == Py_NE ? n : i + 2); ++j) {
            int r =
                PyObject_RichCompareBool(slot(items[i].element.get(), layout.integer_value),
                                         slot(items[j].element.get(), layout.integer_value), op);
            if (r <= 0) return r;
        }
    }
    return 1;
}

// The numbers the arithmetic here takes; anything else is left to the builtin.
enum NumberKind { NOT_HERE, INTEGER, FRACTION, MACHINE_REAL };

// The kind of `obj` and its value (a borrowed int, Fraction or float).
NumberKind number_kind(PyObject* obj, PyObject*& value) {
    if (is_integer(obj)) {
        value = slot(obj, layout.integer_value);
        return INTEGER;
    }
    if (is_a(obj, layout.rational)) {
        value = slot(obj, layout.rational_value);
        return value != nullptr &&
                       reinterpret_cast<PyObject*>(Py_TYPE(value)) == fraction_type.get()
                   ? FRACTION
                   : NOT_HERE;
    }
    if (is_a(obj, layout.real)) {
        value = slot(obj, layout.real_value);
        PyObject* precision = slot(obj, layout.real_precision);
        return value != nullptr && PyFloat_CheckExact(value) && precision == Py_None ? MACHINE_REAL
                                                                                     : NOT_HERE;
    }
    return NOT_HERE;
}

// The bits of an integer's magnitude (0 for 0), or -1 with an error.
long long bits_of(PyObject* integer) {
    int64_t bits = _PyLong_NumBits(integer);
    return bits < 0 ? -1 : static_cast<long long>(bits);
}

// A rational value in lowest terms, the denominator positive (1 for an integer).
struct Exact {
    Ref num, den;
};

// The numerator and denominator of an int or a Fraction.
int exact_of(PyObject* value, NumberKind kind, Exact& out) {
    if (kind == INTEGER) {
        out.num = Ref::borrow(value);
        out.den = Ref::borrow(int_one.get());
        return 0;
    }
    if (fraction_numerator >= 0) {
        PyObject* n = slot(value, fraction_numerator);
        PyObject* d = slot(value, fraction_denominator);
        if (n != nullptr && d != nullptr && PyLong_CheckExact(n) && PyLong_CheckExact(d)) {
            out.num = Ref::borrow(n);
            out.den = Ref::borrow(d);
            return 0;
        }
    }
    out.num = norvex::getattr(value, s_numerator);
    if (!out.num) return -1;
    out.den = norvex::getattr(value, s_denominator);
    return out.den ? 0 : -1;
}

// Whether the int `v` is 1: 1 yes, 0 no, -1 error.
int is_one(PyObject* v) {
    int overflow = 0;
    long value = PyLong_AsLongAndOverflow(v, &overflow);
    if (value == -1 && PyErr_Occurred()) return -1;
    return overflow == 0 && value == 1;
}

// The bits of an exact value as _exact_size counts them: numerator and denominator; -1 error.
long long exact_size(const Exact& x) {
    long long n = bits_of(x.num.get());
    long long d = bits_of(x.den.get());
    return n < 0 || d < 0 ? -1 : n + d;
}

Ref gcd(PyObject* a, PyObject* b) {
    PyObject* args[] = {a, b};
    return Ref::steal(PyObject_Vectorcall(gcd_function.get(), args, 2, nullptr));
}

// a + b or a * b of exact values, in lowest terms as Fraction's _add and _mul make them
// (a denominator of 1 takes no greatest common divisor): 0 done, -1 error.
int exact_step(Arithmetic kind, Exact& a, const Exact& b) {
    int whole_a = is_one(a.den.get());
    int whole_b = is_one(b.den.get());
    if (whole_a < 0 || whole_b < 0) return -1;
    if (whole_a && whole_b) {
        a.num = Ref::steal(kind == PLUS ? PyNumber_Add(a.num.get(), b.num.get())
                                        : PyNumber_Multiply(a.num.get(), b.num.get()));
        return a.num ? 0 : -1;
    }
    if (kind == TIMES) {
        // na / da * nb / db with the common factors of na, db and of nb, da taken out first
        Ref na = Ref::borrow(a.num.get()), da = Ref::borrow(a.den.get());
        Ref nb = Ref::borrow(b.num.get()), db = Ref::borrow(b.den.get());
        for (auto [n, d] : {std::pair{&na, &db}, std::pair{&nb, &da}}) {
            Ref g = gcd(n->get(), d->get());
            if (!g) return -1;
            int one = is_one(g.get());
            if (one < 0) return -1;
            if (one) continue;
            *n = Ref::steal(PyNumber_FloorDivide(n->get(), g.get()));
            if (!*n) return -1;
            *d = Ref::steal(PyNumber_FloorDivide(d->get(), g.get()));
            if (!*d) return -1;
        }
        a.num = Ref::steal(PyNumber_Multiply(na.get(), nb.get()));
        if (!a.num) return -1;
        a.den = Ref::steal(PyNumber_Multiply(db.get(), da.get()));
        return a.den ? 0 : -1;
    }
    // na / da + nb / db through g = gcd(da, db), as Knuth gives it
    Ref g = gcd(a.den.get(), b.den.get());
    if (!g) return -1;
    Ref s = Ref::steal(PyNumber_FloorDivide(a.den.get(), g.get()));
    if (!s) return -1;
    Ref db_g = Ref::steal(PyNumber_FloorDivide(b.den.get(), g.get()));
    if (!db_g) return -1;
    Ref left = Ref::steal(PyNumber_Multiply(a.num.get(), db_g.get()));
    if (!left) return -1;
    Ref right = Ref::steal(PyNumber_Multiply(b.num.get(), s.get()));
    if (!right) return -1;
    Ref t = Ref::steal(PyNumber_Add(left.get(), right.get()));
    if (!t) return -1;
    Ref g2 = gcd(t.get(), g.get());
    if (!g2) return -1;
    int one = is_one(g2.get());
    if (one < 0) return -1;
    Ref db = Ref::borrow(b.den.get());
    if (!one) {
        t = Ref::steal(PyNumber_FloorDivide(t.get(), g2.get()));
        if (!t) return -1;
        db = Ref::steal(PyNumber_FloorDivide(db.get(), g2.get()));
        if (!db) return -1;
    }
    a.num = std::move(t);
    a.den = Ref::steal(PyNumber_Multiply(s.get(), db.get()));
    return a.den ? 0 : -1;
}

// Rational(value) or Real(value) made in place when the value is all that __init__ would set
// (a machine real's precision is None), else by calling the class.
Ref new_atom(HostClass& c, bool in_place, Py_ssize_t value_slot, PyObject* value,
             PyObject* constructor) {
    if (in_place && unchanged(c)) {
        PyTypeObject* type = c.type;
        Ref obj = Ref::steal(type->tp_alloc(type, 0));
        if (!obj) return obj;
        set_slot(obj.get(), value_slot, value);
        if (type == layout.real.type) set_slot(obj.get(), layout.real_precision, Py_None);
        return obj;
    }
    return norvex::call(constructor, value);
}
Ref new_real(double value) {
    Ref v = Ref::steal(PyFloat_FromDouble(value));
    if (!v) return v;
    return new_atom(layout.real, layout.real_alloc, layout.real_value, v.get(), state->real.get());
}
// The exact atom of a value in lowest terms: an Integer when the denominator is 1, else a
// Rational of the Fraction (from_fraction).
Ref new_exact(const Exact& x) {
    int whole = is_one(x.den.get());
    if (whole < 0) return {};
    if (whole) return new_integer(x.num.get());
    Ref fraction;
    if (fraction_alloc) {
        PyTypeObject* type = reinterpret_cast<PyTypeObject*>(fraction_type.get());
        fraction = Ref::steal(type->tp_alloc(type, 0));
        if (!fraction) return fraction;
        set_slot(fraction.get(), fraction_numerator, x.num.get());
        set_slot(fraction.get(), fraction_denominator, x.den.get());
    } else {
        fraction = norvex::call(fraction_type.get(), x.num.get(), x.den.get());
        if (!fraction) return fraction;
    }
    return new_atom(layout.rational, layout.rational_alloc, layout.rational_value, fraction.get(),
                    state->rational.get());
}

// float(x) of an exact value, numerator / denominator as Fraction's float() divides: 1 done,
// 0 beyond the machine reals, -1 error.
int exact_as_double(const Exact& x, double& out) {
    Ref f = Ref::steal(PyNumber_TrueDivide(x.num.get(), x.den.get()));
    if (!f) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return -1;
        PyErr_Clear();
        return 0;
    }
    out = PyFloat_AS_DOUBLE(f.get());
    return 1;
}

// The product of the ints values[first, last), by halves.
Ref product_of(const std::vector<PyObject*>& values, size_t first, size_t last) {
    if (last - first > PRODUCT_RUN) {
        size_t middle = first + (last - first) / 2;
        Ref left = product_of(values, first, middle);
        if (!left) return left;
        Ref right = product_of(values, middle, last);
        if (!right) return right;
        return Ref::steal(PyNumber_Multiply(left.get(), right.get()));
    }
    Ref total = Ref::borrow(values[first]);
    for (size_t i = first + 1; i < last; ++i) {
        total = Ref::steal(PyNumber_Multiply(total.get(), values[i]));
        if (!total) return total;
    }
    return total;
}

// Plus or Times of integers: 1 done, 0 left to the builtin, -1 error.
int integers_combine(Arithmetic kind, const std::vector<PyObject*>& values, Ref& result) {
    if (kind == PLUS) {
        Ref total = Ref::borrow(values[0]);
        for (size_t i = 1; i < values.size(); ++i) {
            total = Ref::steal(PyNumber_Add(total.get(), values[i]));
            if (!total) return -1;
        }
        result = new_integer(total.get());
        return result ? 1 : -1;
    }
    long long bits = 0;
    for (PyObject* v : values) {
        int zero = PyObject_Not(v);
        if (zero < 0) return -1;
        if (zero) {
            result = new_integer(v);
            return result ? 1 : -1;
        }
        long long b = bits_of(v);
        if (b < 0) return -1;
        bits += b;
    }
    if (bits > MAX_EXACT_BITS) return 0;
    Ref total = product_of(values, 0, values.size());
    if (!total) return -1;
    result = new_integer(total.get());
    return result ? 1 : -1;
}

// Plus or Times of numbers of which one at least is no integer, as numbers.py's _fold: 1 done,
// 0 left to the builtin, -1 error.
int numbers_combine(Arithmetic kind, const std::vector<PyObject*>& values,
                    const std::vector<NumberKind>& kinds, Ref& result) {
    std::vector<Exact> exacts(values.size());
    long long size = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (kinds[i] == MACHINE_REAL) continue;
        if (exact_of(values[i], kinds[i], exacts[i]) < 0) return -1;
        long long s = exact_size(exacts[i]);
        if (s < 0) return -1;
        size += s;
    }
    if (size > MAX_FRACTION_BITS) return 0;
    Exact exact{Ref::borrow(kind == PLUS ? int_zero.get() : int_one.get()),
                Ref::borrow(int_one.get())};
    bool inexact = false;
    double total = 0.0;
    for (size_t i = 0; i < values.size(); ++i) {
        double x;
        if (kinds[i] == MACHINE_REAL) {
            x = PyFloat_AS_DOUBLE(values[i]);
            if (!inexact) {
                int fits = exact_as_double(exact, total);
                if (fits <= 0) return fits;
                inexact = true;
            }
        } else if (inexact) {
            int fits = exact_as_double(exacts[i], x);
            if (fits <= 0) return fits;
        } else {
            if (exact_step(kind, exact, exacts[i]) < 0) return -1;
            continue;
        }
        total = kind == PLUS ? total + x : total * x;
    }
    if (!inexact) {
        result = new_exact(exact);
        return result ? 1 : -1;
    }
    if (!std::isfinite(total)) return 0;  // Overflow[], as the builtin gives it
    result = new_real(total);
    return result ? 1 : -1;
}

// PyNumber_Power(base, exponent) as a machine real: 1 done, 0 when Python raises an arithmetic
// error (the builtin's messages) or the result is no finite float, -1 other errors.
int float_power(PyObject* base, PyObject* exponent, Ref& result) {
    Ref value = Ref::steal(PyNumber_Power(base, exponent, Py_None));
    if (!value) {
        if (!PyErr_ExceptionMatches(PyExc_ArithmeticError)) return -1;
        PyErr_Clear();
        return 0;
    }
    if (!PyFloat_CheckExact(value.get()) || !std::isfinite(PyFloat_AS_DOUBLE(value.get())))
        return 0;
    result = new_real(PyFloat_AS_DOUBLE(value.get()));
    return result ? 1 : -1;
}

// base ^ exponent for numbers, as power() and power_of_numbers work it out: 1 done, 0 left to
// the builtin, -1 error.
int numbers_power(const Item& base_item, const Item& exponent_item, Ref& result) {
    PyObject *base, *exponent;
    NumberKind base_kind = number_kind(base_item.element.get(), base);
    NumberKind exponent_kind = number_kind(exponent_item.element.get(), exponent);
    if (base_kind == NOT_HERE || exponent_kind == NOT_HERE) return 0;
    int zero = base_kind == FRACTION ? 0 : PyObject_Not(base);
    if (zero != 0) return zero < 0 ? -1 : 0;  // 0 ^ y: the builtin's messages and cases
    if (exponent_kind == INTEGER) {
        int overflow = 0;
        long long e = PyLong_AsLongLongAndOverflow(exponent, &overflow);
        if (e == -1 && PyErr_Occurred()) return -1;
        if (overflow != 0 || e == LLONG_MIN) return 0;  // |e| must fit
        if (e == 1) {
            result = Ref::borrow(base_item.element.get());
            return 1;
        }
        if (e == 0) {
            result = new_integer(int_one.get());
            return result ? 1 : -1;
        }
        if (base_kind == MACHINE_REAL) return float_power(base, exponent, result);
        // an exact base: numerator and denominator to the power, within the builtin's bound
        // (_power_fits); a negative exponent turns the fraction over, the sign to the top
        Exact x;
        if (exact_of(base, base_kind, x) < 0) return -1;
        long long size = exact_size(x);
        if (size < 0) return -1;
        if (size > MAX_EXACT_BITS / (e < 0 ? -e : e)) return 0;
        if (e < 0) {
            std::swap(x.num, x.den);
            int negative = PyObject_RichCompareBool(x.den.get(), int_zero.get(), Py_LT);
            if (negative < 0) return -1;
            if (negative) {
                x.num = Ref::steal(PyNumber_Negative(x.num.get()));
                if (!x.num) return -1;
                x.den = Ref::steal(PyNumber_Negative(x.den.get()));
                if (!x.den) return -1;
            }
        }
        Ref magnitude = Ref::steal(PyLong_FromLongLong(e < 0 ? -e : e));
        if (!magnitude) return -1;
        for (Ref* part : {&x.num, &x.den}) {
            *part = Ref::steal(PyNumber_Power(part->get(), magnitude.get(), Py_None));
            if (!*part) return -1;
        }
        result = new_exact(x);
        return result ? 1 : -1;
    }
    if (base_kind != MACHINE_REAL && exponent_kind != MACHINE_REAL) return 0;  // exact: SymPy
    // float(base) ** float(exponent), where no complex number comes of it
    double e, b;
    Exact exact;
    int fits = 1;
    if (exponent_kind == MACHINE_REAL) {
        e = PyFloat_AS_DOUBLE(exponent);
    } else if (exact_of(exponent, exponent_kind, exact) < 0) {
        return -1;
    } else {
        fits = exact_as_double(exact, e);
    }
    if (fits <= 0) return fits;
    if (!std::isfinite(e)) return 0;
    int negative = PyObject_RichCompareBool(base, int_zero.get(), Py_LT);
    if (negative < 0) return -1;
    if (negative && e != std::trunc(e)) return 0;
    if (base_kind == MACHINE_REAL) {
        b = PyFloat_AS_DOUBLE(base);
    } else if (exact_of(base, base_kind, exact) < 0) {
        return -1;
    } else {
        fits = exact_as_double(exact, b);
    }
    if (fits <= 0) return fits;
    Ref base_float = Ref::steal(PyFloat_FromDouble(b));
    if (!base_float) return -1;
    Ref exponent_float = Ref::steal(PyFloat_FromDouble(e));
    if (!exponent_float) return -1;
    return float_power(base_float.get(), exponent_float.get(), result);
}

// Plus, Times, Power of numbers or a comparison of integers while the head has its builtin
// rules only: 1 done, 0 not here, -1 error. `ordered`: the items are in the order the builtin
// takes them (sums and products of machine reals depend on it).
int number_arithmetic(PyObject* head, const std::vector<Item>& items, PyObject* rules, Ref& result,
                      bool ordered = true) {
    int op = 0;
    Arithmetic kind = arithmetic_of(head, op);
    if (kind == NONE || items.empty()) return 0;
    if (kind == POWER && items.size() != 2) return 0;
    std::vector<PyObject*> values(items.size());
    std::vector<NumberKind> kinds(items.size());
    bool all_integers = true, any_real = false;
    for (size_t i = 0; i < items.size(); ++i) {
        kinds[i] = number_kind(items[i].element.get(), values[i]);
        if (kinds[i] == NOT_HERE) return 0;
        all_integers = all_integers && kinds[i] == INTEGER;
        any_real = any_real || kinds[i] == MACHINE_REAL;
    }
    if (!all_integers && (kind == COMPARISON || (kind != POWER && any_real && !ordered))) return 0;
    if (!PyList_Check(rules) || PyList_GET_SIZE(rules) == 0) return 0;
    Ref system = a_rule_system.get(PyList_GET_ITEM(rules, 0));
    if (!system) return -1;
    if (system.get() != Py_True) return 0;  // a user's rule comes first
    if (kind == COMPARISON) {
        int holds = integers_compare(items, op);
        if (holds < 0) return -1;
        result = Ref::borrow(holds ? state->sym_true.get() : state->sym_false.get());
        return 1;
    }
    if (items.size() == 1 && all_integers) {
        result = Ref::borrow(items[0].element.get());
        return 1;
    }
    if (kind == POWER && all_integers) {
        PyObject* base = values[0];
        PyObject* exponent = values[1];
        int overflow = 0;
        long long e = PyLong_AsLongLongAndOverflow(exponent, &overflow);
        if (overflow != 0 || e < 0) {
            PyErr_Clear();
            if (overflow == 0 && e < 0) return numbers_power(items[0], items[1], result);
            return 0;
        }
        int zero = PyObject_Not(base);
        if (zero != 0) return zero < 0 ? -1 : 0;  // 0^e: the builtin's messages
        if (e == 1) {
            result = Ref::borrow(items[0].element.get());
            return 1;
        }
        long long bits = bits_of(base);
        if (bits < 0) return -1;
        if (e > 0 && bits + 1 > MAX_EXACT_BITS / e) return 0;
        Ref value = Ref::steal(PyNumber_Power(base, exponent, Py_None));
        if (!value) return -1;
        result = new_integer(value.get());
        return result ? 1 : -1;
    }
    if (kind == POWER) return numbers_power(items[0], items[1], result);
    if (all_integers) return integers_combine(kind, values, result);
    return numbers_combine(kind, values, kinds, result);
}

// Plus, Times or Power of numbers in one step, as the loop would evaluate them (the head is
// the symbol itself when it has no own values; numbers are held or not alike and carry no up
// values; a sum or product of machine reals is left to the loop, which orders it first):
// 1 done, 0 not so, -1 error.
int arithmetic_at_once(Ctx& ctx, PyObject* expr, Ref& result) {
    PyObject* head = slot(expr, layout.head);
    int op = 0;
    if (arithmetic_of(head, op) == NONE) return 0;
    PyObject* elements = slot(expr, layout.elements);
    Py_ssize_t n = PyTuple_GET_SIZE(elements);
    std::vector<Item> items;
    items.reserve(static_cast<size_t>(n));
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* e = PyTuple_GET_ITEM(elements, i);
        PyObject* value;
        if (number_kind(e, value) == NOT_HERE) return 0;
        items.push_back({Ref::borrow(e), Ref()});
    }
    Ref name = symbol_name(head);
    if (!name) return -1;
    Ref own = get_rules(ctx, name.get(), OWN);
    if (!own) return -1;
    int truth = PyObject_IsTrue(own.get());
    if (truth != 0) return truth < 0 ? -1 : 0;
    Ref rules = get_rules(ctx, name.get(), DOWN);
    if (!rules) return -1;
    return number_arithmetic(head, items, rules.get(), result, false);
}

// -- rules ------------------------------------------------------------------------------------

int report_failure(Ctx& ctx, PyObject* rule, PyObject* expr, PyObject* exc) {
    Ref r = norvex::call_method(ctx.evaluation, s_report_failure, rule, expr, exc);
    return r ? 0 : -1;
}

int apply_rules(Ctx& ctx, PyObject* expr, PyObject* rules, bool fully, long attributes,
                Ref& result) {
    std::vector<Ref> candidates;
    bool indexed = false;
    if (is_a(rules, layout.rule_list) && !(attributes & (A_FLAT | A_ORDERLESS))) {
        PyObject* index = slot(rules, layout.index);
        PyObject* count = slot(rules, layout.indexed);
        if (index != nullptr && count != nullptr && PyDict_CheckExact(index) &&
            PyLong_CheckExact(count)) {
            Py_ssize_t n = PyLong_AsSsize_t(count);
            if (n == -1 && PyErr_Occurred()) return -1;
            if (n > 0 && n <= PyList_GET_SIZE(rules)) {
                Ref key;
                int keyed = literal_key(expr, key);
                if (keyed < 0) return -1;
                indexed = keyed != 2;
                if (key) {
                    PyObject* hit = PyDict_GetItemWithError(index, key.get());
                    if (hit == nullptr && PyErr_Occurred()) return -1;
                    if (hit != nullptr) candidates.push_back(Ref::borrow(hit));
                }
                for (Py_ssize_t i = n, size = PyList_GET_SIZE(rules); indexed && i < size; ++i) {
                    candidates.push_back(Ref::borrow(PyList_GET_ITEM(rules, i)));
                }
            }
        }
    }
    if (!indexed && (PyList_CheckExact(rules) || is_a(rules, layout.rule_list))) {
        // the rules as they are now, as tuple(rules) takes them, without the tuple
        Py_ssize_t n = PyList_GET_SIZE(rules);
        candidates.reserve(static_cast<size_t>(n));
        for (Py_ssize_t i = 0; i < n; ++i) {
            candidates.push_back(Ref::borrow(PyList_GET_ITEM(rules, i)));
        }
    } else if (!indexed) {
        Ref all = Ref::steal(PySequence_Tuple(rules));
        if (!all) return -1;
        for (Py_ssize_t i = 0, n = PyTuple_GET_SIZE(all.get()); i < n; ++i) {
            candidates.push_back(Ref::borrow(PyTuple_GET_ITEM(all.get(), i)));
        }
    }
    for (Ref& rule : candidates) {
        Ref r;
        PyTypeObject* type = Py_TYPE(rule.get());
        int simple = 0;
        if (type == reinterpret_cast<PyTypeObject*>(state->rule_class.get())) {
            simple = try_simple_rule(ctx, rule.get(), expr, attributes, r);
            if (simple < 0) return -1;
        }
        if (simple == 0) {
            Ref previous = a_current_expression.get(ctx.evaluation);
            if (!previous) return -1;
            if (a_current_expression.set(ctx.evaluation, expr) < 0) return -1;
            int done = 0;
            if (type == reinterpret_cast<PyTypeObject*>(state->function_rule_class.get())) {
                done = try_simple_function(ctx, rule.get(), expr, attributes, r);
            }
            if (done == 0) {
                r = norvex::call_method_kw(rule.get(), s_apply, state->fully_kwnames.get(), expr,
                                           ctx.evaluation, fully ? Py_True : Py_False);
                done = r ? 1 : -1;
            }
            if (done < 0) {
                if (!PyErr_ExceptionMatches(PyExc_Exception) ||
                    PyErr_ExceptionMatches(state->pass_through.get())) {
                    return -1;
                }
                Ref exc = Ref::steal(PyErr_GetRaisedException());
                if (a_current_expression.set(ctx.evaluation, previous.get()) < 0) return -1;
                if (report_failure(ctx, rule.get(), expr, exc.get()) < 0) return -1;
                continue;
            }
            if (a_current_expression.set(ctx.evaluation, previous.get()) < 0) return -1;
        }
        if (!r || r.get() == Py_None || r.get() == expr) continue;
        if (!PyObject_TypeCheck(r.get(),
                                reinterpret_cast<PyTypeObject*>(state->base_element.get()))) {
            Ref text =
                Ref::steal(PyUnicode_FromFormat("the result %R is not an expression", r.get()));
            if (!text) return -1;
            Ref exc = norvex::call(PyExc_TypeError, text);
            if (!exc || report_failure(ctx, rule.get(), expr, exc.get()) < 0) return -1;
            continue;
        }
        int same = norvex::host::sameQ(r.get(), expr);
        if (same < 0) return -1;
        if (same) continue;
        if (a_applied_rule.set(ctx.evaluation, rule.get()) < 0) return -1;
        result = std::move(r);
        return 1;
    }
    return 0;
}

// -- assignments ------------------------------------------------------------------------------

// Set and SetDelayed of the commonest left sides, a symbol (its value) or h[a1, ...] with atoms
// ai that are not symbols (a memoised value), go straight to the host's
// norvex.builtin.assignment.assign_at_once while their head has only its builtin rules: it
// makes and files the rule as the builtin would, without the builtin rule's matching, its dict
// of bindings and the builtin's tests of every other kind of left side. It answers False, and
// does nothing, for what it leaves to the builtin (a Protected symbol, the symbols of System`
// such as $RecursionLimit, h[key] = v for a symbol h with a value), which then takes its usual
// way, messages included.

norvex::Name s_delayed{"delayed"};
norvex::Name s_add{"add"};
norvex::Name s_system_context{"System`"};
// Readers of their own for the attributes read here (of Set's rule, of a Rule, of an atom
// pattern): the loop's readers meet several classes in turn, and each keeps the class it last
// met.
norvex::InstanceAttr a_value_pattern{s_pattern};
norvex::InstanceAttr a_atom_pattern_expr{s_expr};
norvex::InstanceAttr a_assignment_rule_system{s_system};

// Whether `lhs` has one of the two forms, made of the host's classes (the host checks the rest).
bool assignable_at_once(PyObject* lhs) {
    if (is_symbol(lhs)) return true;
    if (!is_a(lhs, layout.expression) || !is_expr(lhs)) return false;
    if (!is_symbol(slot(lhs, layout.head))) return false;
    PyObject* items = slot(lhs, layout.elements);
    for (Py_ssize_t i = 0, n = PyTuple_GET_SIZE(items); i < n; ++i) {
        PyObject* e = PyTuple_GET_ITEM(items, i);
        if (!(is_a(e, layout.integer) || is_a(e, layout.string) || is_a(e, layout.real) ||
              is_a(e, layout.rational) || is_a(e, layout.complex))) {
            return false;
        }
    }
    return true;
}

// The rule Rule(lhs, value) makes for an assignment, with the `delayed` mark that Definition
// shows, from the pattern object of lhs made already: its attributes in the order the Rule
// constructor gives them (the host's assignment.value_rule makes the same).
Ref value_rule(PyObject* pattern, PyObject* value, bool delayed) {
    PyTypeObject* type = reinterpret_cast<PyTypeObject*>(state->rule_class.get());
    Ref no_arguments = Ref::steal(PyTuple_New(0));
    if (!no_arguments) return {};
    Ref rule = Ref::steal(type->tp_new(type, no_arguments.get(), nullptr));
    if (!rule) return {};
    if (PyObject_SetAttr(rule.get(), s_location, Py_None) < 0 ||
        PyObject_SetAttr(rule.get(), s_pattern, pattern) < 0 ||
        PyObject_SetAttr(rule.get(), s_system, Py_False) < 0 ||
        PyObject_SetAttr(rule.get(), s_replace, value) < 0 ||
        PyObject_SetAttr(rule.get(), s_delayed, delayed ? Py_True : Py_False) < 0) {
        return {};
    }
    return rule;
}

norvex::InstanceAttr a_value_system{s_system};
norvex::InstanceAttr a_value_replace{s_replace};
norvex::Name s_changed{"changed"};

// Version.changed() of `version` (None: a list held by no definitions): a number not given
// before from the counter Version takes them from, and no rewritable mark; a class other than
// Version, or a changed one, has its own method called. 0, -1 error.
int version_changed(PyObject* version) {
    if (version == Py_None) return 0;
    if (!is_a(version, layout.version)) {
        Ref done = norvex::call_method(version, s_changed);
        return done ? 0 : -1;
    }
    Ref number = Ref::steal(PyIter_Next(state->version_numbers.get()));
    if (!number) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "the version counter ended");
        return -1;
    }
    set_slot(version, layout.version_current, number.get());
    set_slot(version, layout.version_rewritable, Py_None);
    return 0;
}

// Whether `replace` is a Condition: 1/0, 2 when a class of its own must tell.
int is_condition(PyObject* replace) {
    if (!isinstance_expression(replace)) return 0;
    if (!is_expr(replace)) return 2;
    return slot(replace, layout.head) == state->sym_condition.get();
}

// RuleList.add(rule) for its commonest case, done here: the one rule `old` of `rules` (exactly
// a RuleList) is a symbol's value, which the new value `rule` (a Rule sharing its pattern)
// replaces, neither having a Condition. 1 done, 0 the list's add is to do it, -1 error.
int replace_first_rule(PyObject* rules, PyObject* old, PyObject* rule) {
    PyObject* version = slot(rules, layout.rule_list_version);
    PyObject* indexed = slot(rules, layout.indexed);
    if (version == nullptr || indexed == nullptr) return 0;
    int truth = PyObject_IsTrue(indexed);
    if (truth != 0) return truth < 0 ? -1 : 0;
    Ref system = a_value_system.get(old);
    if (!system) return -1;
    truth = PyObject_IsTrue(system.get());
    if (truth != 0) return truth < 0 ? -1 : 0;
    Ref old_replace = a_value_replace.get(old);
    if (!old_replace) return -1;
    Ref new_replace = a_value_replace.get(rule);
    if (!new_replace) return -1;
    if (is_condition(old_replace.get()) != 0 || is_condition(new_replace.get()) != 0) return 0;
    Ref keep_version = Ref::borrow(version);
    if (version_changed(version) < 0) return -1;
    PyList_SetItem(rules, 0, Py_NewRef(rule));
    return 1;
}

// `symbol` = value while the symbol's one own value is a Rule whose pattern is the symbol's
// atom pattern (the value of an earlier `symbol = ...`): the new rule shares that pattern and
// goes to the list's own add (RuleList.add), which puts it in the old one's place. 1 done, 0
// the host's helper is to do it, -1 error.
int replace_own_value(Ctx& ctx, PyObject* symbol, PyObject* value, bool delayed) {
    if (!ctx.table) return 0;
    Ref name = symbol_name(symbol);
    if (!name) return -1;
    if (!PyUnicode_Check(name.get())) return 0;
    Py_ssize_t system = PyUnicode_Tailmatch(name.get(), s_system_context, 0, PY_SSIZE_T_MAX, -1);
    if (system != 0) return system < 0 ? -1 : 0;
    PyObject* d = definition_of(ctx, name.get());
    if (d == nullptr) return PyErr_Occurred() ? -1 : 0;
    Ref definition = Ref::borrow(d);
    Ref attributes = a_def_attributes.get(d);
    if (!attributes) return -1;
    long flags = PyLong_AsLong(attributes.get());
    if (flags == -1 && PyErr_Occurred()) return -1;
    if (flags & A_PROTECTED) return 0;
    Ref rules = a_def_ownvalues.get(d);
    if (!rules) return -1;
    if (!is_a(rules.get(), layout.rule_list) || PyList_GET_SIZE(rules.get()) != 1) return 0;
    Ref old = Ref::borrow(PyList_GET_ITEM(rules.get(), 0));
    if (Py_TYPE(old.get()) != reinterpret_cast<PyTypeObject*>(state->rule_class.get())) return 0;
    Ref pattern = a_value_pattern.get(old.get());
    if (!pattern) return -1;
    if (Py_TYPE(pattern.get()) != reinterpret_cast<PyTypeObject*>(state->atom_pattern.get()))
        return 0;
    Ref expr = a_atom_pattern_expr.get(pattern.get());
    if (!expr) return -1;
    if (expr.get() != symbol) return 0;
    Ref rule = value_rule(pattern.get(), value, delayed);
    if (!rule) return -1;
    int placed = replace_first_rule(rules.get(), old.get(), rule.get());
    if (placed != 0) return placed;
    Ref done = norvex::call_method(rules.get(), s_add, rule);
    return done ? 1 : -1;
}

// `head`[lhs, rhs] (items) with head Set or SetDelayed, whose down values are `rules`: 1
// assigned (result: what the builtin gives, as its rule's result would be finished), 0 not
// here, -1 error.
int assign_at_once(Ctx& ctx, PyObject* expr, PyObject* head, const std::vector<Item>& items,
                   PyObject* rules, Ref& result) {
    bool delayed = head == state->sym_set_delayed.get();
    if (!delayed && head != state->sym_set.get()) return 0;
    if (items.size() != 2 || !assignable_at_once(items[0].element.get())) return 0;
    if (!PyList_Check(rules) || PyList_GET_SIZE(rules) == 0) return 0;
    Ref first = Ref::borrow(PyList_GET_ITEM(rules, 0));
    Ref system = a_assignment_rule_system.get(first.get());
    if (!system) return -1;
    if (system.get() != Py_True) return 0;  // a user's rule comes first
    PyObject* lhs = items[0].element.get();
    PyObject* rhs = items[1].element.get();
    int done = is_symbol(lhs) ? replace_own_value(ctx, lhs, rhs, delayed) : 0;
    if (done < 0) return -1;
    if (!done) {
        if (!state->assign_at_once) {
            // the builtins import the evaluation package, which imports this module
            Ref helper = norvex::import_from("norvex.builtin.assignment", "assign_at_once");
            if (!helper) return -1;
            state->assign_at_once = std::move(helper);
        }
        Ref assigned = norvex::call(state->assign_at_once.get(), ctx.definitions, lhs, rhs,
                                    delayed ? Py_True : Py_False);
        if (!assigned) return -1;
        done = PyObject_IsTrue(assigned.get());
        if (done <= 0) return done;
    }
    Ref value = Ref::borrow(delayed ? state->sym_null.get() : rhs);
    if (finish(ctx, expr, value, false) < 0) return -1;
    if (a_applied_rule.set(ctx.evaluation, first.get()) < 0) return -1;
    result = std::move(value);
    return 1;
}

// -- pure functions ---------------------------------------------------------------------------

// Function[body][args...] applied here while Function has only its builtin rules, as its rule
// for the slots (norvex.builtin.functional._fill_slots) fills them: #k by the k-th argument,
// ##k by Sequence of the arguments from the k-th on, the slots of a Function inside left to
// it. #0 (the function itself), a slot beyond the arguments (a message) and bodies deeper than
// the substitution walks here are left to the builtin.

// `body` with the slots filled from `values` (a tuple): the body itself when nothing changed,
// empty with an error, or empty with `here` false when the builtin is to do it.
Ref fill_slots(PyObject* body, PyObject* values, int depth, bool& here) {
    if (!isinstance_expression(body)) return Ref::borrow(body);
    if (!is_expr(body) || depth > SUBSTITUTION_DEPTH) {
        here = false;
        return {};
    }
    PyObject* head = slot(body, layout.head);
    if (head == state->sym_function.get()) return Ref::borrow(body);
    PyObject* items = slot(body, layout.elements);
    Py_ssize_t n = PyTuple_GET_SIZE(items);
    if ((head == state->sym_slot.get() || head == state->sym_slot_sequence.get()) && n == 1) {
        PyObject* index = PyTuple_GET_ITEM(items, 0);
        if (Py_TYPE(index) == layout.integer.type) {
            if (!is_integer(index)) {
                here = false;
                return {};
            }
            int overflow = 0;
            long long k =
                PyLong_AsLongLongAndOverflow(slot(index, layout.integer_value), &overflow);
            if (k == -1 && PyErr_Occurred()) return {};
            Py_ssize_t count = PyTuple_GET_SIZE(values);
            if (head == state->sym_slot.get()) {
                if (overflow != 0 || k <= 0 || k > count) {
                    here = false;  // #0, or a slot the arguments do not fill
                    return {};
                }
                return Ref::borrow(PyTuple_GET_ITEM(values, k - 1));
            }
            if (overflow > 0 || (overflow == 0 && k >= 1)) {
                Py_ssize_t first = overflow > 0 || k > count ? count : k - 1;
                Ref rest = Ref::steal(PyTuple_GetSlice(values, first, count));
                if (!rest) return rest;
                return expression_of_tuple(state->sym_sequence.get(), std::move(rest));
            }
        }
    }
    Ref new_head = fill_slots(head, values, depth + 1, here);
    if (!new_head) return new_head;
    bool changed = new_head.get() != head;
    Ref filled = Ref::steal(PyTuple_New(n));
    if (!filled) return filled;
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyObject* e = PyTuple_GET_ITEM(items, i);
        Ref r = fill_slots(e, values, depth + 1, here);
        if (!r) return r;
        if (r.get() != e) changed = true;
        PyTuple_SET_ITEM(filled.get(), i, r.release());
    }
    if (!changed) return Ref::borrow(body);
    return expression_of_tuple(new_head.get(), std::move(filled));
}

// `expr` = Function[body][args...] (head its head, rules Function's down values): 1 applied
// (result set), 0 not here, -1 error.
int pure_function_at_once(Ctx& ctx, PyObject* expr, PyObject* head, PyObject* rules, Ref& result) {
    if (!is_a(head, layout.expression) || !is_expr(head) ||
        slot(head, layout.head) != state->sym_function.get() || !is_expr(expr)) {
        return 0;
    }
    PyObject* parts = slot(head, layout.elements);
    if (PyTuple_GET_SIZE(parts) != 1) return 0;
    if (!PyList_Check(rules) || PyList_GET_SIZE(rules) == 0) return 0;
    Ref first = Ref::borrow(PyList_GET_ITEM(rules, 0));
    Ref system = a_rule_system.get(first.get());
    if (!system) return -1;
    if (system.get() != Py_True) return 0;  // a user's rule comes first
    bool here = true;
    Ref filled = fill_slots(PyTuple_GET_ITEM(parts, 0), slot(expr, layout.elements), 0, here);
    if (!filled) return here ? -1 : 0;
    if (filled.get() == expr) return 0;
    int same = norvex::host::sameQ(filled.get(), expr);
    if (same != 0) return same < 0 ? -1 : 0;
    if (finish(ctx, expr, filled, false) < 0) return -1;
    if (a_applied_rule.set(ctx.evaluation, first.get()) < 0) return -1;
    result = std::move(filled);
    return 1;
}

// Evaluation._apply_definitions: 1 rewritten, 0 not, -1 error.
int apply_definitions(Ctx& ctx, PyObject* expr, PyObject* head, const std::vector<Item>& items,
                      long attributes, Ref& result) {
    bool fully = !(attributes & A_FLAT);
    if (!(attributes & A_HOLD_ALL_COMPLETE)) {
        std::vector<Ref> seen;
        for (const Item& item : items) {
            PyObject* e = item.element.get();
            if (!(isinstance_expression(e) || Py_TYPE(e) == layout.symbol.type)) continue;
            Ref name = lookup_name(e);
            if (!name) return -1;
            bool known = false;
            for (const Ref& s : seen) {
                int eq = PyUnicode_Compare(s.get(), name.get());
                if (eq == -1 && PyErr_Occurred()) return -1;
                if (eq == 0) {
                    known = true;
                    break;
                }
            }
            if (known) continue;
            Ref rules = get_rules(ctx, name.get(), UP);
            seen.push_back(std::move(name));
            if (!rules) return -1;
            int truth = PyObject_IsTrue(rules.get());
            if (truth < 0) return -1;
            if (truth) {
                int r = apply_rules(ctx, expr, rules.get(), fully, attributes, result);
                if (r != 0) return r;
            }
        }
    }
    Ref name = Py_TYPE(head) == layout.symbol.type ? symbol_name(head) : lookup_name(head);
    if (!name) return -1;
    Ref rules = get_rules(ctx, name.get(), DOWN);
    if (!rules) return -1;
    int assigned = assign_at_once(ctx, expr, head, items, rules.get(), result);
    if (assigned != 0) return assigned;
    int applied = pure_function_at_once(ctx, expr, head, rules.get(), result);
    if (applied != 0) return applied;
    int truth = PyObject_IsTrue(rules.get());
    if (truth <= 0) return truth;
    return apply_rules(ctx, expr, rules.get(), fully, attributes, result);
}

// -- the loop ---------------------------------------------------------------------------------

int set_location_from(PyObject* target, PyObject* source) {
    Ref location;
    if (is_expr(source)) {
        PyObject* l = slot(source, layout.location);
        location = Ref::borrow(l != nullptr ? l : Py_None);
    } else {
        location = norvex::getattr(source, s_location);
        if (!location) return -1;
    }
    if (is_expr(target)) {
        set_slot(target, layout.location, location.get());
        return 0;
    }
    return PyObject_SetAttr(target, s_location, location.get());
}

// head[items...], each item as evaluated or (`wrapped`) in the Unevaluated it came in.
Ref expression_of_items(PyObject* head, const std::vector<Item>& items, bool wrapped) {
    Ref tuple = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
    if (!tuple) return tuple;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        PyObject* e = wrapped && item.wrapper ? item.wrapper.get() : item.element.get();
        PyTuple_SET_ITEM(tuple.get(), static_cast<Py_ssize_t>(i), Py_NewRef(e));
    }
    return expression_of_tuple(head, std::move(tuple));
}

// Whether the evaluation is outside the body of a rule with options (where OptionValue reads
// them): 1 yes, 0 no, -1 error. Only there are expressions marked evaluated.
int outside_options(Ctx& ctx) {
    Ref options = a_options.get(ctx.evaluation);
    if (!options) return -1;
    return options.get() == Py_None;
}

// Marks `expr` evaluated under `version` when that is still the current version (nothing was
// changed or reported since it was read) outside the body of a rule with options: 0, -1 error.
int mark_evaluated(Ctx& ctx, PyObject* expr, PyObject* version) {
    if (version == nullptr || !is_expr(expr) || current_version(ctx) != version) return 0;
    int outside = outside_options(ctx);
    if (outside > 0) set_slot(expr, layout.evaluated, version);
    return outside < 0 ? -1 : 0;
}

// Evaluation._rewrite: 0 with `out` and `final` set, -1 error.
int rewrite(Ctx& ctx, PyObject* expr, Ref& out, bool& final) {
    PyObject* now = current_version(ctx);
    Ref version = now != nullptr ? Ref::borrow(now) : Ref();
    if (marked(expr, version.get())) {
        if (a_applied_rule.set(ctx.evaluation, Py_None) < 0) return -1;
        out = Ref::borrow(expr);
        final = true;
        return 0;
    }
    if (ctx.has_definitions) {
        int inert = is_inert(ctx, expr, version.get());
        if (inert < 0) return -1;
        if (inert) {
            if (a_applied_rule.set(ctx.evaluation, Py_None) < 0) return -1;
            out = Ref::borrow(expr);
            final = true;
            return 0;
        }
    }
    Ref keep_head;
    PyObject* head = head_of(expr, keep_head);
    if (head == nullptr) return -1;
    Ref head_ref = Ref::borrow(head);
    Ref new_head = eval_any(ctx, head);
    if (!new_head) return -1;
    long attributes = 0;
    if (Py_TYPE(new_head.get()) == layout.symbol.type && ctx.has_definitions) {
        Ref name = symbol_name(new_head.get());
        if (!name) return -1;
        attributes = get_attributes(ctx, name.get());
        if (attributes < 0) return -1;
    } else if (Py_TYPE(new_head.get()) == layout.expression.type) {
        Ref keep;
        PyObject* inner = head_of(new_head.get(), keep);
        if (inner == nullptr) return -1;
        // Function[params, body, attributes] alone has attributes (_function_attributes)
        if (inner == state->sym_function.get() && is_expr(new_head.get()) &&
            PyTuple_GET_SIZE(slot(new_head.get(), layout.elements)) == 3) {
            Ref flags = norvex::call(state->function_attributes.get(), new_head);
            if (!flags) return -1;
            attributes = PyLong_AsLong(flags.get());
            if (attributes == -1 && PyErr_Occurred()) return -1;
        }
    }

    Ref original = elements_of(expr);
    if (!original) return -1;
    std::vector<Item> items;
    bool have_pairs = !(attributes & A_HOLD_ALL_COMPLETE);
    if (!have_pairs) {
        for (Py_ssize_t i = 0, n = PySequence_Fast_GET_SIZE(original.get()); i < n; ++i) {
            items.push_back({Ref::borrow(PySequence_Fast_GET_ITEM(original.get(), i)), Ref()});
        }
    } else {
        if (evaluate_elements(ctx, original.get(), attributes, items) < 0) return -1;
        if (!(attributes & A_SEQUENCE_HOLD) && splice(items, state->sym_sequence.get()) < 0)
            return -1;
        if ((attributes & A_FLAT) && splice(items, new_head.get()) < 0) return -1;
    }

    if ((attributes & A_LISTABLE) && have_pairs) {
        bool any_list = false;
        for (const Item& item : items) {
            if (!isinstance_expression(item.element.get())) continue;
            Ref keep;
            PyObject* h = head_of(item.element.get(), keep);
            if (h == nullptr) return -1;
            if (h == state->sym_list.get()) any_list = true;
        }
        if (any_list) {
            Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(items.size())));
            if (!list) return -1;
            for (size_t i = 0; i < items.size(); ++i) {
                PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), items[i].element.new_ref());
            }
            Ref threaded = norvex::call_method(ctx.evaluation, s_thread, new_head, list);
            if (!threaded) return -1;
            if (threaded.get() != Py_None) {
                if (a_applied_rule.set(ctx.evaluation, Py_None) < 0) return -1;
                out = std::move(threaded);
                final = false;
                return 0;
            }
        }
    }

    if ((attributes & A_ORDERLESS) && sort_items(items) < 0) return -1;

    if (ctx.has_definitions && [&] {
            int op = 0;
            return arithmetic_of(new_head.get(), op) != NONE;
        }()) {
        // before the expression is made: the sum of integers needs none
        Ref name = symbol_name(new_head.get());
        if (!name) return -1;
        Ref rules = get_rules(ctx, name.get(), DOWN);
        if (!rules) return -1;
        Ref result;
        int done = number_arithmetic(new_head.get(), items, rules.get(), result);
        if (done < 0) return -1;
        if (done) {
            if (a_applied_rule.set(ctx.evaluation, PyList_GET_ITEM(rules.get(), 0)) < 0) return -1;
            out = std::move(result);
            final = false;
            return 0;
        }
    }

    bool same = new_head.get() == head_ref.get() &&
                static_cast<Py_ssize_t>(items.size()) == PySequence_Fast_GET_SIZE(original.get());
    for (size_t i = 0; same && i < items.size(); ++i) {
        same = items[i].element.get() ==
               PySequence_Fast_GET_ITEM(original.get(), static_cast<Py_ssize_t>(i));
    }
    Ref new_expr;
    if (same) {
        new_expr = Ref::borrow(expr);
    } else {
        new_expr = expression_of_items(new_head.get(), items, false);
        if (!new_expr || set_location_from(new_expr.get(), expr) < 0) return -1;
    }

    if (ctx.has_definitions) {
        Ref result;
        int done =
            apply_definitions(ctx, new_expr.get(), new_head.get(), items, attributes, result);
        if (done < 0) return -1;
        if (done) {
            out = std::move(result);
            final = false;
            return 0;
        }
    }

    bool wrapped = false;
    for (const Item& item : items) wrapped = wrapped || static_cast<bool>(item.wrapper);
    if (have_pairs && wrapped) {
        Ref kept = expression_of_items(new_head.get(), items, true);
        if (!kept || set_location_from(kept.get(), expr) < 0) return -1;
        out = std::move(kept);
        final = true;
        return 0;
    }
    if (mark_evaluated(ctx, new_expr.get(), version.get()) < 0) return -1;
    out = std::move(new_expr);
    final = true;
    return 0;
}

// A limit or count of the evaluation (an int, or math.inf for none) as a C value.
int read_long(PyObject* evaluation, norvex::InstanceAttr& attr, long long& out, Ref& obj) {
    obj = attr.get(evaluation);
    if (!obj) return -1;
    if (PyFloat_Check(obj.get())) {
        double value = PyFloat_AS_DOUBLE(obj.get());
        // no limit: infinity (or what compares as no number)
        out = !(value < 9.0e18) ? LLONG_MAX
              : value < -9.0e18 ? LLONG_MIN
                                : static_cast<long long>(value);
        return 0;
    }
    int overflow = 0;
    out = PyLong_AsLongLongAndOverflow(obj.get(), &overflow);
    if (out == -1 && PyErr_Occurred()) return -1;
    if (overflow > 0) out = LLONG_MAX;
    if (overflow < 0) out = LLONG_MIN;
    return 0;
}

// The limits into the context, read again when the definitions version changed since they
// were (always without a version): 0, -1 error.
int read_limits(Ctx& ctx) {
    PyObject* now = current_version(ctx);
    if (now != nullptr && now == ctx.limits_version.get()) return 0;
    if (read_long(ctx.evaluation, a_recursion_limit, ctx.recursion_limit, ctx.recursion_limit_obj) <
            0 ||
        read_long(ctx.evaluation, a_iteration_limit, ctx.iteration_limit, ctx.iteration_limit_obj) <
            0) {
        ctx.limits_version.reset();
        return -1;
    }
    // held, so that a later number cannot be taken for it at the same address
    ctx.limits_version = now != nullptr ? Ref::borrow(now) : Ref();
    return 0;
}

// One more rewrite of the same expression: -1 with IterationLimitExceeded past the limit.
int count_iteration(Ctx& ctx, long long& iterations) {
    if (read_limits(ctx) < 0) return -1;
    if (++iterations <= ctx.iteration_limit) return 0;
    raise_with(state->iteration_exc.get(), ctx.iteration_limit_obj.get());
    return -1;
}

Ref loop(Ctx& ctx, PyObject* expr) {
    Ref current = Ref::borrow(expr);
    long long iterations = 0;
    // the heads of the calls user definitions rewrote, as the Python loop keeps them
    std::vector<Ref> callers;
    for (;;) {
        Ref options;
        PyObject* cur = current.get();
        if (is_expr(cur)) {
            PyObject* o = slot(cur, layout.options);
            options = Ref::borrow(o != nullptr ? o : Py_None);
        } else {
            int has = a_any_options.lookup(cur, options);
            if (has < 0) return {};
            if (has == 0) options = Ref::borrow(Py_None);
        }
        int truth = PyObject_IsTrue(options.get());
        if (truth < 0) return {};
        if (truth && a_options.set(ctx.evaluation, options.get()) < 0) return {};
        Ref next;
        bool final = false;
        if (rewrite(ctx, cur, next, final) < 0) return {};
        if (final) return callers.empty() ? std::move(next) : returned(std::move(next), callers);
        Ref rule = a_applied_rule.get(ctx.evaluation);
        if (!rule) return {};
        if (rule.get() != Py_None) {
            Ref system = a_rule_system.get(rule.get());
            if (!system) return {};
            int is_system = PyObject_IsTrue(system.get());
            if (is_system < 0) return {};
            if (!is_system) {
                Ref caller = called(cur);
                if (!caller) return {};
                callers.push_back(std::move(caller));
            }
        }
        if (!isinstance_expression(next.get())) {
            Ref value = eval_any(ctx, next.get());
            if (!value) return {};
            return callers.empty() ? std::move(value) : returned(std::move(value), callers);
        }
        if (count_iteration(ctx, iterations) < 0) return {};
        current = std::move(next);
    }
}

int set_depth(PyObject* evaluation, long long depth) {
    Ref value = Ref::steal(PyLong_FromLongLong(depth));
    if (!value) return -1;
    return a_depth.set(evaluation, value.get());
}

// Leaves a level: the depth as it was before it, the options of the level above when they
// changed; an error raised already is kept (the first one wins). 0, -1 error.
int leave_level(Ctx& ctx, long long depth, PyObject* outer_options) {
    PyObject* exc = PyErr_GetRaisedException();
    ctx.depth = depth;
    bool ok = set_depth(ctx.evaluation, depth) == 0;
    if (ok && outer_options != nullptr) {
        Ref options = a_options.get(ctx.evaluation);
        ok = options &&
             (options.get() == outer_options || a_options.set(ctx.evaluation, outer_options) == 0);
    }
    if (exc != nullptr) {
        PyErr_Clear();
        PyErr_SetRaisedException(exc);
        return -1;
    }
    return ok ? 0 : -1;
}

Ref eval_expression(Ctx& ctx, PyObject* expr) {
    if (marked(expr, current_version(ctx))) return Ref::borrow(expr);
    if (!ctx.depth_read) {
        Ref depth_obj;
        if (read_long(ctx.evaluation, a_depth, ctx.depth, depth_obj) < 0) return {};
        ctx.depth_read = true;
    }
    if (read_limits(ctx) < 0) return {};
    long long depth = ctx.depth;
    if (depth >= ctx.recursion_limit) {
        raise_with(state->recursion_exc.get(), ctx.recursion_limit_obj.get());
        return {};
    }
    if (stack_room() < stack_reserve) {
        // the C stack ends first: the same end as the limit
        raise_with_long(state->recursion_exc.get(), depth);
        return {};
    }
    if (ctx.has_definitions && is_expr(expr)) {
        Ref sum;
        int done = arithmetic_at_once(ctx, expr, sum);
        if (done < 0) return {};
        if (done) return sum;
    }
    if (check_interrupts() < 0) return {};
    if (set_depth(ctx.evaluation, depth + 1) < 0) return {};
    ctx.depth = depth + 1;
    Ref outer_options = a_options.get(ctx.evaluation);
    if (!outer_options) {
        leave_level(ctx, depth, nullptr);
        return {};
    }
    Ref result = loop(ctx, expr);
    if (!result && PyErr_ExceptionMatches(PyExc_RecursionError)) {
        // Python's own stack ran out first: the same end as the evaluator's limit
        PyErr_Clear();
        raise_with_long(state->recursion_exc.get(), depth + 1);
        if (PyErr_Occurred() && PyErr_ExceptionMatches(state->recursion_exc.get())) {
            PyObject* exc = PyErr_GetRaisedException();
            PyException_SetCause(exc, nullptr);
            reinterpret_cast<PyBaseExceptionObject*>(exc)->suppress_context = 1;
            PyErr_SetRaisedException(exc);
        }
    }
    if (leave_level(ctx, depth, outer_options.get()) < 0) return {};
    return result;
}

Ref eval_symbol(Ctx& ctx, PyObject* symbol) {
    if (!ctx.has_definitions) return Ref::borrow(symbol);
    Ref current = Ref::borrow(symbol);
    long long iterations = 0;
    for (;;) {
        Ref name = symbol_name(current.get());
        if (!name) return {};
        Ref rules = get_rules(ctx, name.get(), OWN);
        if (!rules) return {};
        int truth = PyObject_IsTrue(rules.get());
        if (truth < 0) return {};
        if (!truth) return current;
        Ref result;
        int done = apply_rules(ctx, current.get(), rules.get(), true, 0, result);
        if (done < 0) return {};
        if (!done) return current;
        if (Py_TYPE(result.get()) != layout.symbol.type) return eval_any(ctx, result.get());
        if (count_iteration(ctx, iterations) < 0) return {};
        current = std::move(result);
    }
}

// -- entry points -----------------------------------------------------------------------------

norvex::Signature<1> expression_signature{"evaluate_expression", {{{"expr"}}}};
norvex::Signature<1> symbol_signature{"evaluate_symbol", {{{"symbol"}}}};

PyObject* evaluate_expression(PyObject* evaluation, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
    norvex::Args<1> a;
    if (!expression_signature.parse(args, nargs, kwnames, a)) return nullptr;
    if (!isinstance_expression(a[0])) {
        norvex::raise_arg_type_error("expr", "Expression", a[0]);
        return nullptr;
    }
    Ctx ctx;
    if (init_ctx(ctx, evaluation) < 0) return nullptr;
    return eval_expression(ctx, a[0]).release();
}

PyObject* evaluate_symbol(PyObject* evaluation, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) {
    norvex::Args<1> a;
    if (!symbol_signature.parse(args, nargs, kwnames, a)) return nullptr;
    if (!PyObject_TypeCheck(a[0], layout.symbol.type)) {
        norvex::raise_arg_type_error("symbol", "Symbol", a[0]);
        return nullptr;
    }
    Ctx ctx;
    if (init_ctx(ctx, evaluation) < 0) return nullptr;
    return eval_symbol(ctx, a[0]).release();
}

// -- loading ----------------------------------------------------------------------------------

int bind_class(HostClass& c, const Ref& cls) {
    if (!PyType_Check(cls.get())) {
        PyErr_SetString(PyExc_ImportError,
                        "norvex.core.evaluation.engine: a host class is not a class");
        return -1;
    }
    c.type = reinterpret_cast<PyTypeObject*>(cls.get());
    for (size_t i = 0; i < n_watched; ++i) {
        Ref name = Ref::steal(PyUnicode_InternFromString(watched_attributes[i]));
        if (!name) return -1;
        PyObject* found = _PyType_Lookup(c.type, name.get());
        Py_XINCREF(found);
        Py_XSETREF(c.watched[i], found);
    }
    PyUnstable_Type_AssignVersionTag(c.type);
    c.version = c.type->tp_version_tag;
    return 0;
}

Py_ssize_t offset_of(PyTypeObject* type, const char* name) { return hd::member_offset(type, name); }

// The slots of Expression besides head and elements, with what __init__ leaves in them (a
// prototype made by the host's own constructor, so the two cannot drift apart).
int read_expression_defaults(EngineState* st) {
    PyTypeObject* type = layout.expression.type;
    Ref prototype = norvex::call(st->expression.get(), st->sym_null);
    if (!prototype) return -1;
    std::vector<Ref> values;
    for (PyTypeObject* t = type; t != nullptr; t = t->tp_base) {
        if (!(t->tp_flags & Py_TPFLAGS_HEAPTYPE) || t->tp_members == nullptr) continue;
        for (PyMemberDef* m = t->tp_members; m->name != nullptr; ++m) {
            if (m->type != Py_T_OBJECT_EX) continue;
            if (std::strcmp(m->name, "head") == 0 || std::strcmp(m->name, "elements") == 0)
                continue;
            layout.expression_slots.push_back(m->offset);
            PyObject* v = slot(prototype.get(), m->offset);
            values.push_back(Ref::borrow(v != nullptr ? v : Py_Ellipsis));
        }
    }
    Ref defaults = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(values.size())));
    if (!defaults) return -1;
    for (size_t i = 0; i < values.size(); ++i) {
        PyTuple_SET_ITEM(defaults.get(), static_cast<Py_ssize_t>(i), values[i].release());
    }
    st->expression_defaults = std::move(defaults);
    return 0;
}

PyObject* noop(PyObject*, PyObject*) { return Py_NewRef(Py_None); }
PyMethodDef noop_def = {"_noop", noop, METH_NOARGS, nullptr};

int exec_engine(PyObject* module) {
    EngineState* st = norvex::make_state<EngineState>(module);
    if (st == nullptr) return -1;
    Ref flat, orderless, is_protected;
    if (norvex::import_into(
            module,
            {{"norvex.core.expression", "Expression", &st->expression},
             {"norvex.core.expression", "_ELEMENTS_PROPERTIES", &st->properties_table},
             {"norvex.core.list", "ListExpression", &st->list_expression},
             {"norvex.core.symbols", "Symbol", &st->symbol},
             {"norvex.core.symbols", "Atom", &st->atom},
             {"norvex.core.symbols", "SymbolList", &st->sym_list},
             {"norvex.core.symbols", "SymbolNull", &st->sym_null},
             {"norvex.core.symbols", "SymbolSequence", &st->sym_sequence},
             {"norvex.core.symbols", "SymbolPlus", &st->sym_plus},
             {"norvex.core.symbols", "SymbolTimes", &st->sym_times},
             {"norvex.core.symbols", "SymbolPower", &st->sym_power},
             {"norvex.core.symbols", "SymbolTrue", &st->sym_true},
             {"norvex.core.symbols", "SymbolFalse", &st->sym_false},
             {"norvex.core.element", "BaseElement", &st->base_element},
             {"norvex.core.atoms", "Integer", &st->integer},
             {"norvex.core.atoms", "Rational", &st->rational},
             {"norvex.core.atoms", "Real", &st->real},
             {"norvex.core.atoms", "Complex", &st->complex},
             {"norvex.core.atoms", "String", &st->string},
             {"norvex.core.systemsymbols", "SymbolUnevaluated", &st->sym_unevaluated},
             {"norvex.core.systemsymbols", "SymbolEvaluate", &st->sym_evaluate},
             {"norvex.core.systemsymbols", "SymbolFunction", &st->sym_function},
             {"norvex.core.systemsymbols", "SymbolSlot", &st->sym_slot},
             {"norvex.core.systemsymbols", "SymbolSlotSequence", &st->sym_slot_sequence},
             {"norvex.core.systemsymbols", "SymbolReturn", &st->sym_return},
             {"norvex.core.systemsymbols", "SymbolCondition", &st->sym_condition},
             {"norvex.core.pattern", "AtomPattern", &st->atom_pattern},
             {"norvex.core.pattern", "ExpressionPattern", &st->expression_pattern},
             {"norvex.core.attributes", "A_FLAT", &flat},
             {"norvex.core.attributes", "A_ORDERLESS", &orderless},
             {"norvex.core.attributes", "A_PROTECTED", &is_protected},
             {"norvex.core.evaluation.definitions", "Definitions", &st->definitions_class},
             {"norvex.core.evaluation.definitions", "RuleList", &st->rule_list},
             {"norvex.core.evaluation.evaluator", "RecursionLimitExceeded", &st->recursion_exc},
             {"norvex.core.evaluation.evaluator", "IterationLimitExceeded", &st->iteration_exc},
             {"norvex.core.evaluation.evaluator", "_PASS_THROUGH", &st->pass_through},
             {"norvex.core.evaluation.evaluator", "_function_attributes", &st->function_attributes},
             {"norvex.core.evaluation.version", "Version", &st->version_class},
             {"norvex.core.evaluation.version", "_NUMBERS", &st->version_numbers},
             {"builtins", "sorted", &st->sorted_fn}}) < 0) {
        return -1;
    }
    if (PyLong_AsLong(flat.get()) != A_FLAT || PyLong_AsLong(orderless.get()) != A_ORDERLESS ||
        PyLong_AsLong(is_protected.get()) != A_PROTECTED) {
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_ImportError,
                            "norvex.core.evaluation.engine: the attribute flags have changed");
        }
        return -1;
    }
    const std::pair<Ref*, const char*> comparisons[] = {
        {&st->sym_less, "System`Less"},
        {&st->sym_greater, "System`Greater"},
        {&st->sym_less_equal, "System`LessEqual"},
        {&st->sym_greater_equal, "System`GreaterEqual"},
        {&st->sym_equal, "System`Equal"},
        {&st->sym_unequal, "System`Unequal"},
        {&st->sym_set, "System`Set"},
        {&st->sym_set_delayed, "System`SetDelayed"}};
    for (const auto& [member, name] : comparisons) {
        Ref text = Ref::steal(PyUnicode_FromString(name));
        if (!text) return -1;
        *member = norvex::call(st->symbol.get(), text);
        if (!*member) return -1;
    }
    if (norvex::host::bind() < 0) return -1;
    if (bind_class(layout.expression, st->expression) < 0 ||
        bind_class(layout.list_expression, st->list_expression) < 0 ||
        bind_class(layout.symbol, st->symbol) < 0 || bind_class(layout.integer, st->integer) < 0 ||
        bind_class(layout.rational, st->rational) < 0 || bind_class(layout.real, st->real) < 0 ||
        bind_class(layout.complex, st->complex) < 0 || bind_class(layout.string, st->string) < 0 ||
        bind_class(layout.definitions, st->definitions_class) < 0 ||
        bind_class(layout.rule_list, st->rule_list) < 0 ||
        bind_class(layout.version, st->version_class) < 0) {
        return -1;
    }
    PyTypeObject* e = layout.expression.type;
    struct {
        Py_ssize_t* out;
        PyTypeObject* type;
        const char* name;
    } offsets[] = {
        {&layout.head, e, "head"},
        {&layout.elements, e, "elements"},
        {&layout.properties, e, "elements_properties"},
        {&layout.fully_evaluated, e, "_elements_fully_evaluated"},
        {&layout.is_flat, e, "_is_flat"},
        {&layout.is_ordered, e, "_is_ordered"},
        {&layout.location, e, "location"},
        {&layout.options, e, "options"},
        {&layout.pattern_sequence, e, "pattern_sequence"},
        {&layout.evaluated, e, "_evaluated"},
        {&layout.version_current, layout.version.type, "current"},
        {&layout.version_rewritable, layout.version.type, "rewritable"},
        {&layout.symbol_name, layout.symbol.type, "name"},
        {&layout.integer_value, layout.integer.type, "value"},
        {&layout.rational_value, layout.rational.type, "value"},
        {&layout.real_value, layout.real.type, "value"},
        {&layout.real_precision, layout.real.type, "precision"},
        {&layout.string_value, layout.string.type, "value"},
        {&layout.complex_real, layout.complex.type, "real"},
        {&layout.complex_imag, layout.complex.type, "imag"},
        {&layout.index, layout.rule_list.type, "index"},
        {&layout.indexed, layout.rule_list.type, "indexed"},
        {&layout.rule_list_version, layout.rule_list.type, "version"},
    };
    for (const auto& o : offsets) {
        *o.out = offset_of(o.type, o.name);
        if (*o.out < 0) return -1;
    }
    // Number atoms are made in place when their slots are all they hold.
    auto only_slots = [](PyTypeObject* type, int count) {
        int n_members = 0;
        for (PyTypeObject* t = type; t != nullptr; t = t->tp_base) {
            if (!(t->tp_flags & Py_TPFLAGS_HEAPTYPE) || t->tp_members == nullptr) continue;
            for (PyMemberDef* m = t->tp_members; m->name != nullptr; ++m) {
                if (m->type == Py_T_OBJECT_EX) ++n_members;
            }
        }
        return n_members == count && type->tp_dictoffset == 0;
    };
    layout.integer_alloc = only_slots(layout.integer.type, 1);
    layout.rational_alloc = only_slots(layout.rational.type, 1);
    layout.real_alloc = only_slots(layout.real.type, 2);
    if (init_arithmetic() < 0) return -1;
    if (read_expression_defaults(st) < 0) return -1;
    if (!PyTuple_Check(st->properties_table.get()) ||
        PyTuple_GET_SIZE(st->properties_table.get()) != 8) {
        PyErr_SetString(
            PyExc_ImportError,
            "norvex.core.evaluation.engine: _ELEMENTS_PROPERTIES is not the table of 8");
        return -1;
    }
    st->fully_kwnames = norvex::kwnames({s_fully});
    st->key_kwnames = norvex::kwnames({s_key});
    st->noop = Ref::steal(PyCFunction_NewEx(&noop_def, nullptr, nullptr));
    if (!st->fully_kwnames || !st->key_kwnames || !st->noop) return -1;
    st->evaluate_expression_method = norvex::make_method(
        "evaluate_expression", "evaluate_expression", "norvex.core.evaluation.engine",
        evaluate_expression, nullptr,
        "evaluate_expression(evaluation, expr)\n--\n\n"
        "The value of the expression `expr` in `evaluation` (Evaluation.evaluate_expression).");
    st->evaluate_symbol_method = norvex::make_method(
        "evaluate_symbol", "evaluate_symbol", "norvex.core.evaluation.engine", evaluate_symbol,
        nullptr,
        "evaluate_symbol(evaluation, symbol)\n--\n\n"
        "The value of the symbol `symbol` in `evaluation` (Evaluation.evaluate_symbol).");
    if (norvex::add_object(module, "evaluate_expression", st->evaluate_expression_method) < 0 ||
        norvex::add_object(module, "evaluate_symbol", st->evaluate_symbol_method) < 0) {
        return -1;
    }
    state = st;
    return 0;
}

}  // namespace

NORVEX_MODULE_WITH_STATE(engine, "norvex.core.evaluation.engine",
                         "The evaluation loop of norvex.core.evaluation.evaluator, in C++.",
                         exec_engine, EngineState)
