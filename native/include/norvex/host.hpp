// Host accessors: the element operations every module needs per match, with a direct route that
// reads the host classes' slots and a fallback that calls the host's Python code.
//
//   // in the module's exec, after its own imports:   if (norvex::host::bind() < 0) return -1;
//   using namespace norvex::host;
//   int r = has_form(expr, s_System_Plus, 2);   // 1/0/-1 (error); count -1: any count
//   Ref h = get_head(expr);                       // expr.get_head()
//   Ref n = get_head_name(expr);                  // expr.get_head_name(): a str
//   Ref hd = head(expr);                          // expr.head (the attribute)
//   Ref els = elements(expr);                     // expr.elements (a tuple on the direct route)
//   Ref els = get_elements(expr);                 // expr.get_elements()
//   Ref seq = get_sequence(expr);                 // expr.get_sequence(), always a tuple
//   int same = sameQ(a, b);                       // a.sameQ(b) reduced to 1/0, -1 on error
//   int ne = not_equal(a, b);                     // bool(a != b) as 1/0, -1 on error
//   int atom = is_atom_instance(obj);             // isinstance(obj, Atom), by the C type check
//   bool e = is_host_expression(obj);             // type(obj) is Expression, class unchanged
//
// Overview of what is read in place
// ---------------------------------
// bind() records, once per process (the loading rules allow one interpreter), the host classes
// Expression, Symbol, Integer, Rational, Real, Complex and String, and for each of them:
//   - the byte offsets of the slots read directly: Expression.head, Expression.elements,
//     Symbol.name, Integer.value, String.value (each checked to be a Py_T_OBJECT_EX member
//     descriptor; another layout fails the import with ImportError);
//   - what _PyType_Lookup finds for each watched attribute (watched_attributes below: the
//     attributes and methods whose host definitions the direct routes stand in for), as owned
//     references;
//   - the class's tp_version_tag at that moment (`version`).
// The head of each atom class is learnt from the host on first use and cached per class.
//
// The guard: a direct route is taken only when the object's type is exactly a bound class (not a
// subclass) and that class's current tag equals `version`. CPython gives a class a new tag
// whenever it or a base changes and never reuses one, so an equal tag means nothing has changed.
// A different tag (a patched class, or any harmless change) makes revalidate() compare every
// watched attribute with what bind() recorded: unchanged, the new tag becomes `version`;
// changed, the tag is remembered as `bad_version` and the Python route is taken until the class
// changes again. Reads of the slots themselves are guarded by "type is exactly the bound class",
// whose slot layout cannot change after the class exists; an empty slot takes the Python route,
// which raises the interpreter's AttributeError.
//
// What invalidates the caches: any change to a bound class or its bases (new tag), a class whose
// tags ran out (tag 0: revalidated on every call), set_fast_paths(false), or NORVEX_NO_FAST_PATHS=1
// in the environment before the module loads (both turn every direct route off, so tests can
// compare both routes). Subclasses, fakes, and calls before bind() always take the Python route.
// All of it assumes the GIL is held.
#pragma once

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "norvex/ref.hpp"

namespace norvex::host {

namespace detail {

inline Name s_get_head{"get_head"};
inline Name s_get_head_name{"get_head_name"};
inline Name s_has_form{"has_form"};
inline Name s_get_sequence{"get_sequence"};
inline Name s_get_elements{"get_elements"};
inline Name s_sameQ{"sameQ"};
inline Name s_head{"head"};
inline Name s_elements{"elements"};
inline Name s_name{"name"};
inline Name s_value{"value"};
inline Name s_empty{""};

// Attributes whose host definitions the direct routes stand in for: while any of them differs
// on a class from what bind() saw, the direct routes for that class are off.
inline const char* const watched_attributes[] = {
    "head",     "elements",     "name",  "value",  "get_head", "get_head_name",
    "has_form", "get_sequence", "sameQ", "__eq__", "__ne__",   "get_elements",
};
constexpr size_t n_watched = sizeof(watched_attributes) / sizeof(watched_attributes[0]);

struct BoundType {
    PyTypeObject* type = nullptr;
    unsigned int version = 0;           // the tag under which the direct route holds
    unsigned int bad_version = 0;       // the last tag under which it was found not to
    PyObject* watched[n_watched] = {};  // what _PyType_Lookup found at bind (owned)
    PyObject* head = nullptr;           // the constant head of an atom class (owned)
};

enum Kind { EXPRESSION, SYMBOL, INTEGER, RATIONAL, REAL, COMPLEX, STRING, N_KINDS };

struct State {
    bool bound = false;
    bool wanted = true;  // the switch
    bool fast = false;   // wanted and bound: the direct routes are taken
    BoundType types[N_KINDS];
    Py_ssize_t head_offset = -1;
    Py_ssize_t elements_offset = -1;
    Py_ssize_t name_offset = -1;
    Py_ssize_t value_offset = -1;      // Integer.value
    Py_ssize_t str_value_offset = -1;  // String.value
    PyTypeObject* atom = nullptr;
    PyObject* symbol_sequence = nullptr;
    bool symbols_compare_by_identity = false;  // Symbol has object's __eq__ and __ne__
    PyObject* empty_tuple = nullptr;
};

inline State& state() {
    static State s;
    return s;
}

// Whether each attribute `names[i]` of `type` is still the object `recorded[i]` (what
// _PyType_Lookup found when it was recorded). A pending error stays as it is; a name that cannot
// be made counts as a change.
inline bool lookups_unchanged(PyTypeObject* type, const char* const* names,
                              PyObject* const* recorded, size_t count) {
    PyObject* pending = PyErr_GetRaisedException();
    bool same = true;
    for (size_t i = 0; i < count && same; ++i) {
        PyObject* name = PyUnicode_InternFromString(names[i]);
        if (name == nullptr) {
            same = false;
            break;
        }
        same = _PyType_Lookup(type, name) == recorded[i];
        Py_DECREF(name);
    }
    PyErr_Clear();
    PyErr_SetRaisedException(pending);
    return same;
}

inline int record_watched(BoundType& t) {
    for (size_t i = 0; i < n_watched; ++i) {
        Ref name = Ref::steal(PyUnicode_InternFromString(watched_attributes[i]));
        if (!name) return -1;
        PyObject* found = _PyType_Lookup(t.type, name.get());
        Py_XINCREF(found);
        Py_XSETREF(t.watched[i], found);
    }
    return 0;
}

// The class or one of its bases changed (or its tag was reset): the direct route stays while
// nothing it relies on differs from what bind() saw. A tag found wanting is remembered, so a
// patched class costs one comparison per call until it changes again.
inline bool revalidate(BoundType& t) {
    if (t.type->tp_version_tag == 0 && !PyUnstable_Type_AssignVersionTag(t.type)) return false;
    unsigned int tag = t.type->tp_version_tag;
    if (tag == t.version) return true;
    if (tag == t.bad_version) return false;
    bool same = lookups_unchanged(t.type, watched_attributes, t.watched, n_watched);
    if (same) {
        t.version = tag;
    } else {
        t.bad_version = tag;
    }
    return same;
}

inline bool is_exactly(PyObject* obj, Kind kind) {
    State& s = state();
    BoundType& t = s.types[kind];
    if (!s.fast || Py_TYPE(obj) != t.type) return false;
    if (t.type->tp_version_tag == t.version) return true;
    return revalidate(t);
}

// Which bound kind obj is exactly, or N_KINDS.
inline Kind kind_of(PyObject* obj) {
    State& s = state();
    if (!s.fast) return N_KINDS;
    PyTypeObject* type = Py_TYPE(obj);
    for (int k = 0; k < N_KINDS; ++k) {
        BoundType& t = s.types[k];
        if (type != t.type) continue;
        if (t.type->tp_version_tag == t.version || revalidate(t)) return static_cast<Kind>(k);
        return N_KINDS;
    }
    return N_KINDS;
}

inline PyObject* slot(PyObject* obj, Py_ssize_t offset) {
    return *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(obj) + offset);
}

inline Py_ssize_t member_offset(PyTypeObject* type, const char* name) {
    Ref key = Ref::steal(PyUnicode_InternFromString(name));
    if (!key) return -1;
    PyObject* descr = _PyType_Lookup(type, key.get());
    if (descr == nullptr || !Py_IS_TYPE(descr, &PyMemberDescr_Type)) {
        PyErr_Format(PyExc_ImportError, "norvex: host class %s has no slot '%s'", type->tp_name,
                     name);
        return -1;
    }
    PyMemberDef* member = reinterpret_cast<PyMemberDescrObject*>(descr)->d_member;
    if (member->type != Py_T_OBJECT_EX) {
        PyErr_Format(PyExc_ImportError, "norvex: slot '%s' of %s is not an object slot", name,
                     type->tp_name);
        return -1;
    }
    return member->offset;
}

inline bool str_equal(PyObject* a, PyObject* b) {
    if (a == b) return true;
    if (!PyUnicode_CheckExact(a) || !PyUnicode_CheckExact(b)) return false;
    Py_ssize_t n = PyUnicode_GET_LENGTH(a);
    if (n != PyUnicode_GET_LENGTH(b) || PyUnicode_KIND(a) != PyUnicode_KIND(b)) return false;
    return std::memcmp(PyUnicode_DATA(a), PyUnicode_DATA(b),
                       static_cast<size_t>(n) * PyUnicode_KIND(a)) == 0;
}

// The head of an atom of a bound class: constant per class, learnt from the host on first use.
inline Ref atom_head(PyObject* atom, BoundType& t) {
    if (t.head != nullptr) return Ref::borrow(t.head);
    Ref head = call_method(atom, s_get_head);
    if (head && t.head == nullptr) t.head = head.new_ref();
    return head;
}

}  // namespace detail

// Binds the layer to the host classes; idempotent. Call it in the module's exec.
inline int bind() {
    using namespace detail;
    State& s = state();
    if (s.bound) return 0;
    const char* off = std::getenv("NORVEX_NO_FAST_PATHS");
    if (off != nullptr && off[0] != '\0' && std::strcmp(off, "0") != 0) s.wanted = false;
    static const struct {
        Kind kind;
        const char* module;
        const char* name;
    } classes[] = {
        {EXPRESSION, "norvex.core.expression", "Expression"},
        {SYMBOL, "norvex.core.symbols", "Symbol"},
        {INTEGER, "norvex.core.atoms", "Integer"},
        {RATIONAL, "norvex.core.atoms", "Rational"},
        {REAL, "norvex.core.atoms", "Real"},
        {COMPLEX, "norvex.core.atoms", "Complex"},
        {STRING, "norvex.core.atoms", "String"},
    };
    for (const auto& c : classes) {
        Ref cls = import_from(c.module, c.name);
        if (!cls) return -1;
        if (!PyType_Check(cls.get())) {
            PyErr_Format(PyExc_ImportError, "norvex: %s.%s is not a class", c.module, c.name);
            return -1;
        }
        BoundType& t = s.types[c.kind];
        Py_XSETREF(t.type, reinterpret_cast<PyTypeObject*>(cls.release()));
        if (record_watched(t) < 0) return -1;
        PyUnstable_Type_AssignVersionTag(t.type);
        t.version = t.type->tp_version_tag;
        t.bad_version = 0;
    }
    Ref atom = import_from("norvex.core.atoms", "Atom");
    if (!atom) return -1;
    Ref sequence = import_from("norvex.core.symbols", "SymbolSequence");
    if (!sequence) return -1;
    if (!PyType_Check(atom.get())) {
        PyErr_SetString(PyExc_ImportError, "norvex: norvex.core.atoms.Atom is not a class");
        return -1;
    }
    Py_XSETREF(s.atom, reinterpret_cast<PyTypeObject*>(atom.release()));
    Py_XSETREF(s.symbol_sequence, sequence.release());
    s.symbols_compare_by_identity = true;
    for (const char* op : {"__eq__", "__ne__"}) {
        Ref name = Ref::steal(PyUnicode_InternFromString(op));
        if (!name) return -1;
        if (_PyType_Lookup(s.types[SYMBOL].type, name.get()) !=
            _PyType_Lookup(&PyBaseObject_Type, name.get())) {
            s.symbols_compare_by_identity = false;
        }
    }
    s.head_offset = member_offset(s.types[EXPRESSION].type, "head");
    if (s.head_offset < 0) return -1;
    s.elements_offset = member_offset(s.types[EXPRESSION].type, "elements");
    if (s.elements_offset < 0) return -1;
    s.name_offset = member_offset(s.types[SYMBOL].type, "name");
    if (s.name_offset < 0) return -1;
    s.value_offset = member_offset(s.types[INTEGER].type, "value");
    if (s.value_offset < 0) return -1;
    s.str_value_offset = member_offset(s.types[STRING].type, "value");
    if (s.str_value_offset < 0) return -1;
    if (s.empty_tuple == nullptr) {
        s.empty_tuple = PyTuple_New(0);
        if (s.empty_tuple == nullptr) return -1;
    }
    s.bound = true;
    s.fast = s.wanted;
    return 0;
}

inline bool fast_paths() { return detail::state().fast; }
// Turns the direct routes on or off (they are also off until bind() succeeds).
inline void set_fast_paths(bool on) {
    detail::State& s = detail::state();
    s.wanted = on;
    s.fast = on && s.bound;
}

// isinstance(obj, Atom) by the C-level subtype test; before bind(), through isinstance().
inline int is_atom_instance(PyObject* obj) {
    detail::State& s = detail::state();
    if (s.atom != nullptr) return PyObject_TypeCheck(obj, s.atom);
    Ref atom = import_from("norvex.core.atoms", "Atom");
    if (!atom) return -1;
    return PyObject_IsInstance(obj, atom.get());
}

// type(obj) is exactly the host's Expression (and the direct routes are on).
inline bool is_host_expression(PyObject* obj) {
    return detail::is_exactly(obj, detail::EXPRESSION);
}

// obj.head
inline Ref head(PyObject* obj) {
    using namespace detail;
    if (is_exactly(obj, EXPRESSION)) {
        PyObject* h = slot(obj, state().head_offset);
        if (h != nullptr) return Ref::borrow(h);
    }
    return getattr(obj, s_head);
}

namespace detail {
// The elements by the direct route (borrowed), or nullptr when the Python route must answer.
inline PyObject* direct_elements(PyObject* obj) {
    Kind k = kind_of(obj);
    if (k == EXPRESSION) return slot(obj, state().elements_offset);
    return k != N_KINDS ? state().empty_tuple : nullptr;
}
}  // namespace detail

// obj.elements
inline Ref elements(PyObject* obj) {
    if (PyObject* e = detail::direct_elements(obj)) return Ref::borrow(e);
    return getattr(obj, detail::s_elements);
}

// obj.get_elements()
inline Ref get_elements(PyObject* obj) {
    if (PyObject* e = detail::direct_elements(obj)) return Ref::borrow(e);
    return call_method(obj, detail::s_get_elements);
}

// obj.get_head()
inline Ref get_head(PyObject* obj) {
    using namespace detail;
    Kind k = kind_of(obj);
    if (k == EXPRESSION) {
        PyObject* h = slot(obj, state().head_offset);
        if (h != nullptr) return Ref::borrow(h);
    } else if (k != N_KINDS) {
        return atom_head(obj, state().types[k]);
    }
    return call_method(obj, s_get_head);
}

// obj.get_head_name()
inline Ref get_head_name(PyObject* obj) {
    using namespace detail;
    State& s = state();
    Kind k = kind_of(obj);
    if (k == EXPRESSION) {
        PyObject* h = slot(obj, s.head_offset);
        if (h != nullptr) {
            if (Py_TYPE(h) != s.types[SYMBOL].type) return Ref::borrow(s_empty);
            if (is_exactly(h, SYMBOL)) {
                PyObject* name = slot(h, s.name_offset);
                if (name != nullptr) return Ref::borrow(name);
            }
        }
    } else if (k != N_KINDS) {
        Ref h = atom_head(obj, s.types[k]);
        if (!h) return h;
        if (is_exactly(h.get(), SYMBOL)) {
            PyObject* name = slot(h.get(), s.name_offset);
            if (name != nullptr) return Ref::borrow(name);
        }
    }
    return call_method(obj, s_get_head_name);
}

// obj.has_form(full_head_name, count) (count < 0: None, any count) as 1/0, -1 on error.
inline int has_form(PyObject* obj, PyObject* full_head_name, Py_ssize_t count) {
    using namespace detail;
    State& s = state();
    Kind k = kind_of(obj);
    if (k == EXPRESSION) {
        PyObject* h = slot(obj, s.head_offset);
        PyObject* els = slot(obj, s.elements_offset);
        if (h != nullptr && els != nullptr && PyTuple_CheckExact(els)) {
            if (Py_TYPE(h) != s.types[SYMBOL].type) return 0;
            PyObject* name = slot(h, s.name_offset);
            if (name != nullptr && is_exactly(h, SYMBOL)) {
                if (!str_equal(name, full_head_name)) return 0;
                return count < 0 || PyTuple_GET_SIZE(els) == count;
            }
        }
    } else if (k != N_KINDS) {
        return 0;
    }
    Ref py_count = count < 0 ? Ref::borrow(Py_None) : Ref::steal(PyLong_FromSsize_t(count));
    if (!py_count) return -1;
    Ref r = call_method(obj, s_has_form, full_head_name, py_count);
    if (!r) return -1;
    return PyObject_IsTrue(r.get());
}

// obj.get_sequence(), as a tuple.
inline Ref get_sequence(PyObject* obj) {
    using namespace detail;
    State& s = state();
    Kind k = kind_of(obj);
    if (k == EXPRESSION) {
        PyObject* h = slot(obj, s.head_offset);
        PyObject* els = slot(obj, s.elements_offset);
        if (h != nullptr && els != nullptr) {
            if (h == s.symbol_sequence) return Ref::borrow(els);
            return Ref::steal(PyTuple_Pack(1, obj));
        }
    } else if (k != N_KINDS) {
        return Ref::steal(PyTuple_Pack(1, obj));
    }
    Ref r = call_method(obj, s_get_sequence);
    if (!r || PyTuple_CheckExact(r.get())) return r;
    return Ref::steal(PySequence_Tuple(r.get()));
}

namespace detail {

// One comparison without descending: 1/0 decided, 2 both exact Expressions of equal length and
// to be compared part by part, -1 error.
inline int same_shallow(PyObject* a, PyObject* b) {
    State& s = state();
    Kind k = kind_of(a);
    switch (k) {
        case SYMBOL:
            return a == b;
        case INTEGER:
        case STRING: {
            if (Py_TYPE(b) != Py_TYPE(a)) return 0;
            Py_ssize_t off = k == INTEGER ? s.value_offset : s.str_value_offset;
            PyObject* va = slot(a, off);
            PyObject* vb = slot(b, off);
            if (va == nullptr || vb == nullptr) break;
            if (k == STRING) {
                if (PyUnicode_CheckExact(va) && PyUnicode_CheckExact(vb)) return str_equal(va, vb);
                break;
            }
            if (PyLong_CheckExact(va) && PyLong_CheckExact(vb)) {
                return PyObject_RichCompareBool(va, vb, Py_EQ);
            }
            break;
        }
        case EXPRESSION: {
            if (a == b) return 1;
            PyObject* ea = slot(a, s.elements_offset);
            PyObject* ha = slot(a, s.head_offset);
            if (ea == nullptr || ha == nullptr || !PyTuple_CheckExact(ea)) break;
            if (Py_TYPE(b) != s.types[EXPRESSION].type) {
                if (!PyObject_TypeCheck(b, s.types[EXPRESSION].type)) return 0;
                break;  // a subclass of Expression: its own attributes decide
            }
            PyObject* eb = slot(b, s.elements_offset);
            PyObject* hb = slot(b, s.head_offset);
            if (eb == nullptr || hb == nullptr || !PyTuple_CheckExact(eb)) break;
            if (PyTuple_GET_SIZE(ea) != PyTuple_GET_SIZE(eb)) return 0;
            return 2;
        }
        default:
            break;
    }
    Ref r = call_method(a, s_sameQ, b);
    if (!r) return -1;
    return PyObject_IsTrue(r.get());
}

}  // namespace detail

// bool(a != b) as 1/0, -1 on error. Two symbols whose class compares by identity (as bound,
// and unchanged since) are unequal exactly when they are different objects.
inline int not_equal(PyObject* a, PyObject* b) {
    using namespace detail;
    if (state().symbols_compare_by_identity && is_exactly(a, SYMBOL) && is_exactly(b, SYMBOL)) {
        return a != b;
    }
    Ref r = Ref::steal(PyObject_RichCompare(a, b, Py_NE));
    if (!r) return -1;
    if (r.get() == Py_True) return 1;
    if (r.get() == Py_False) return 0;
    return PyObject_IsTrue(r.get());
}

// a.sameQ(b) as 1/0, -1 on error. Compares nested expressions without recursion in C.
inline int sameQ(PyObject* a, PyObject* b) {
    using namespace detail;
    State& s = state();
    int r = same_shallow(a, b);
    if (r != 2) return r;
    // Pairs still to compare, in the host's order: heads first, then elements left to right.
    // Each pair is owned: a fallback call may run any Python code.
    std::vector<std::pair<Ref, Ref>> todo;
    auto push_parts = [&](PyObject* x, PyObject* y) {
        PyObject* ex = slot(x, s.elements_offset);
        PyObject* ey = slot(y, s.elements_offset);
        for (Py_ssize_t i = PyTuple_GET_SIZE(ex); i-- > 0;) {
            todo.emplace_back(Ref::borrow(PyTuple_GET_ITEM(ex, i)),
                              Ref::borrow(PyTuple_GET_ITEM(ey, i)));
        }
        todo.emplace_back(Ref::borrow(slot(x, s.head_offset)), Ref::borrow(slot(y, s.head_offset)));
    };
    push_parts(a, b);
    while (!todo.empty()) {
        Ref x = std::move(todo.back().first);
        Ref y = std::move(todo.back().second);
        todo.pop_back();
        int c = same_shallow(x.get(), y.get());
        if (c <= 0) return c;
        if (c == 2) push_parts(x.get(), y.get());
    }
    return 1;
}

}  // namespace norvex::host
