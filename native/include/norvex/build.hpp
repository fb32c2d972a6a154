// Making the host's Integer and Expression objects (lists among them) from C++, the cheapest way
// that gives what the classes give.
//
//   // in the module's exec, after norvex::host::bind():   if (norvex::build::bind() < 0) ...
//   Ref n = norvex::build::integer(42);                  // Integer(42)
//   Ref e = norvex::build::expression(head, elements);   // Expression(head, *elements)
//   Ref l = norvex::build::list(elements);               // Expression(SymbolList, *elements)
//   (elements: a tuple, borrowed; the object keeps its own reference to it)
//
// A list is made as an Expression with head List, which is what a ListExpression is (the
// subclass adds nothing but its constructor), because the fast routes of the rule driver and
// of these walks know the Expression class itself.
//
// An Integer made by the direct route is not tracked by the cyclic garbage collector, as
// CPython leaves untracked the tuples and dicts that hold atoms only: its one slot holds an int,
// so it can be part of no cycle, and a list of a million of them is then not scanned again and
// again while it is built.
//
// The direct route allocates the object with its type's tp_alloc and fills the slots with what
// the class's __init__ stores: head, elements, then None or False in the others. An Integer whose
// class holds nothing but the value slot is allocated by _PyObject_GC_New, which neither zeroes
// nor tracks it: the slot is filled at once. It is taken
// only while everything it stands for is as bind() saw it:
//   - the class's __slots__ is exactly the tuple below (checked once, at bind: another layout
//     turns the direct route off for good, and every object is made by calling the class);
//   - the class's __init__ and __new__ are the ones bind() found (checked again whenever the
//     class's version tag changes, as the host accessors check theirs);
//   - the host accessors' switch is on (norvex::host::fast_paths()) and the head is not a str
//     (which __init__ would turn into a Symbol).
// Otherwise the class is called. tests/native/test_walks.py compares the two routes slot by slot,
// so a change of the classes' __init__ shows there.
#pragma once

#include <cstring>

#include "norvex/host.hpp"
#include "norvex/ref.hpp"

namespace norvex::build {

namespace detail {

inline Name s_init{"__init__"};
inline Name s_new{"__new__"};
inline Name s_slots{"__slots__"};

// The slots of Expression: those __init__ stores, head and elements first, then _hash, which
// it leaves unset (the hash is computed when first asked for).
inline const char* const expression_slots[] = {
    "head",
    "elements",
    "elements_properties",
    "_elements_fully_evaluated",
    "_is_flat",
    "_is_ordered",
    "location",
    "options",
    "pattern_sequence",
    "_order",
    "_evaluated",
    "_hash",
};
constexpr size_t n_expression_slots = sizeof(expression_slots) / sizeof(expression_slots[0]);
constexpr size_t n_stored_slots = n_expression_slots - 1;
// Slots 2.. that __init__ stores hold None (false) or False (true) when made.
inline const bool starts_false[n_stored_slots] = {false, false, false, true,  true, true,
                                                  false, false, true,  false, false};

struct Made {
    PyTypeObject* type = nullptr;  // owned
    PyObject* init = nullptr;      // what _PyType_Lookup found at bind (owned)
    PyObject* new_ = nullptr;
    unsigned int version = 0;
    unsigned int bad_version = 0;
    bool layout_known = false;
};

struct State {
    bool bound = false;
    Made expression, list, integer;
    Py_ssize_t offsets[n_expression_slots] = {};
    Py_ssize_t integer_value = -1;
    // Integer is a collected class whose objects hold their value slot and nothing else (no
    // __dict__, no __weakref__): they are then made by _PyObject_GC_New, untracked, unzeroed
    bool integer_bare = false;
    PyObject* symbol_list = nullptr;  // owned
};

inline State& state() {
    static State s;
    return s;
}

// Whether `cls.__slots__` (its own, not inherited) equals `names`.
inline int slots_are(PyTypeObject* cls, const char* const* names, size_t count) {
    PyObject* own = PyDict_GetItemWithError(cls->tp_dict, s_slots);
    if (own == nullptr) return PyErr_Occurred() ? -1 : 0;
    Ref seq = Ref::steal(PySequence_Tuple(own));
    if (!seq) {
        PyErr_Clear();
        return 0;
    }
    if (PyTuple_GET_SIZE(seq.get()) != static_cast<Py_ssize_t>(count)) return 0;
    for (size_t i = 0; i < count; ++i) {
        PyObject* item = PyTuple_GET_ITEM(seq.get(), i);
        if (!PyUnicode_Check(item) || PyUnicode_CompareWithASCIIString(item, names[i]) != 0) {
            return 0;
        }
    }
    return 1;
}

inline int record(Made& m, PyObject* cls, const char* const* slot_names, size_t count) {
    if (!PyType_Check(cls)) {
        PyErr_SetString(PyExc_ImportError, "norvex: a host class to build is not a class");
        return -1;
    }
    m.type = reinterpret_cast<PyTypeObject*>(Py_NewRef(cls));
    int known = slots_are(m.type, slot_names, count);
    if (known < 0) return -1;
    m.layout_known = known == 1;
    m.init = Py_XNewRef(_PyType_Lookup(m.type, s_init));
    m.new_ = Py_XNewRef(_PyType_Lookup(m.type, s_new));
    PyUnstable_Type_AssignVersionTag(m.type);
    m.version = m.type->tp_version_tag;
    return 0;
}

// Whether the direct route holds for `m` now (see the guard above).
inline bool direct(Made& m) {
    if (!m.layout_known || !host::fast_paths()) return false;
    PyTypeObject* t = m.type;
    if (t->tp_version_tag == m.version && m.version != 0) return true;
    if (t->tp_version_tag == 0 && !PyUnstable_Type_AssignVersionTag(t)) return false;
    unsigned int tag = t->tp_version_tag;
    if (tag == m.version) return true;
    if (tag == m.bad_version) return false;
    bool same = _PyType_Lookup(t, s_init) == m.init && _PyType_Lookup(t, s_new) == m.new_;
    if (same) {
        m.version = tag;
    } else {
        m.bad_version = tag;
    }
    return same;
}

inline PyObject*& slot_at(PyObject* obj, Py_ssize_t offset) {
    return *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(obj) + offset);
}

// An Expression or ListExpression made by the direct route.
inline Ref fill_expression(PyTypeObject* type, PyObject* head, PyObject* elements) {
    State& s = state();
    Ref obj = Ref::steal(type->tp_alloc(type, 0));
    if (!obj) return obj;
    slot_at(obj.get(), s.offsets[0]) = Py_NewRef(head);
    slot_at(obj.get(), s.offsets[1]) = Py_NewRef(elements);
    for (size_t i = 2; i < n_stored_slots; ++i) {
        slot_at(obj.get(), s.offsets[i]) = Py_NewRef(starts_false[i] ? Py_False : Py_None);
    }
    return obj;
}

inline Ref call_with_elements(PyObject* cls, PyObject* first, PyObject* elements) {
    Py_ssize_t n = PyTuple_GET_SIZE(elements);
    Py_ssize_t lead = first != nullptr ? 1 : 0;
    std::vector<PyObject*> argv(static_cast<size_t>(n + lead + 1));
    if (first != nullptr) argv[1] = first;
    for (Py_ssize_t i = 0; i < n; ++i)
        argv[static_cast<size_t>(i + lead + 1)] = PyTuple_GET_ITEM(elements, i);
    return Ref::steal(PyObject_Vectorcall(
        cls, argv.data() + 1, static_cast<size_t>(n + lead) | PY_VECTORCALL_ARGUMENTS_OFFSET,
        nullptr));
}

}  // namespace detail

// Binds to the host classes; idempotent. Call it in the module's exec after host::bind().
inline int bind() {
    using namespace detail;
    State& s = state();
    if (s.bound) return 0;
    Ref expression = import_from("norvex.core.expression", "Expression");
    Ref list = import_from("norvex.core.list", "ListExpression");
    Ref integer = import_from("norvex.core.atoms", "Integer");
    Ref symbol_list = import_from("norvex.core.symbols", "SymbolList");
    if (!expression || !list || !integer || !symbol_list) return -1;
    static const char* const no_slots[] = {nullptr};
    static const char* const value_slot[] = {"value"};
    if (record(s.expression, expression.get(), expression_slots, n_expression_slots) < 0 ||
        record(s.list, list.get(), no_slots, 0) < 0 ||
        record(s.integer, integer.get(), value_slot, 1) < 0) {
        return -1;
    }
    for (size_t i = 0; i < n_expression_slots; ++i) {
        s.offsets[i] = host::detail::member_offset(s.expression.type, expression_slots[i]);
        if (s.offsets[i] < 0) return -1;
    }
    s.integer_value = host::detail::member_offset(s.integer.type, "value");
    if (s.integer_value < 0) return -1;
    PyTypeObject* it = s.integer.type;
    s.integer_bare =
        PyType_IS_GC(it) && it->tp_itemsize == 0 && it->tp_dictoffset == 0 &&
        it->tp_weaklistoffset == 0 &&
        it->tp_basicsize == s.integer_value + static_cast<Py_ssize_t>(sizeof(PyObject*));
    // A ListExpression is an Expression with the same slots and head List.
    if (!PyType_IsSubtype(s.list.type, s.expression.type)) s.list.layout_known = false;
    s.symbol_list = symbol_list.release();
    s.bound = true;
    return 0;
}

// Integer(value)
inline Ref integer_from(PyObject* value) {
    using namespace detail;
    State& s = state();
    if (s.bound && PyLong_CheckExact(value) && direct(s.integer)) {
        PyTypeObject* type = s.integer.type;
        if (s.integer_bare) {
            // the object is its header and the value slot: allocated untracked, nothing to
            // clear, the slot filled at once
            PyObject* obj = _PyObject_GC_New(type);
            if (obj == nullptr) return {};
            slot_at(obj, s.integer_value) = Py_NewRef(value);
            return Ref::steal(obj);
        }
        Ref obj = Ref::steal(type->tp_alloc(type, 0));
        if (!obj) return obj;
        slot_at(obj.get(), s.integer_value) = Py_NewRef(value);
        if (PyObject_IS_GC(obj.get())) PyObject_GC_UnTrack(obj.get());
        return obj;
    }
    if (!s.bound) return Ref::steal(PyErr_Format(PyExc_RuntimeError, "norvex: build not bound"));
    return call(reinterpret_cast<PyObject*>(s.integer.type), value);
}

// Leaves an Integer holding an int to reference counting alone, as the direct route makes them:
// such an object can be part of no cycle, and a long list of them that is being built is then
// not walked by every collection. Anything else is left as it is.
inline void untrack_integer(PyObject* obj) {
    using namespace detail;
    State& s = state();
    if (!s.bound || Py_TYPE(obj) != s.integer.type || !s.integer.layout_known) return;
    if (!PyObject_GC_IsTracked(obj)) return;
    PyObject* value = slot_at(obj, s.integer_value);
    if (value != nullptr && PyLong_CheckExact(value)) PyObject_GC_UnTrack(obj);
}

inline Ref integer(long long value) {
    Ref v = Ref::steal(PyLong_FromLongLong(value));
    if (!v) return v;
    return integer_from(v.get());
}

// Expression(head, *elements); elements is a tuple.
inline Ref expression(PyObject* head, PyObject* elements) {
    using namespace detail;
    State& s = state();
    if (!s.bound) return Ref::steal(PyErr_Format(PyExc_RuntimeError, "norvex: build not bound"));
    if (!PyUnicode_Check(head) && direct(s.expression)) {
        return fill_expression(s.expression.type, head, elements);
    }
    return call_with_elements(reinterpret_cast<PyObject*>(s.expression.type), head, elements);
}

// Expression(SymbolList, *elements); elements is a tuple.
inline Ref list(PyObject* elements) {
    detail::State& s = detail::state();
    if (!s.bound) return Ref::steal(PyErr_Format(PyExc_RuntimeError, "norvex: build not bound"));
    return expression(s.symbol_list, elements);
}

// Whether `type` is the host's Expression or ListExpression class itself (which share their
// slots), so that its slots can be read in place.
inline bool is_plain_expression_type(PyTypeObject* type) {
    detail::State& s = detail::state();
    return s.bound && host::fast_paths() && s.expression.layout_known && s.list.layout_known &&
           (type == s.expression.type || type == s.list.type);
}

}  // namespace norvex::build
