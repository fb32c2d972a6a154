// Owned references, calls through vectorcall, and interned names.
//
//   norvex::Ref r = norvex::Ref::steal(PyLong_FromLong(1));   // takes over a new reference
//   norvex::Ref b = norvex::Ref::borrow(obj);                 // adds a reference
//   if (!r) return nullptr;                                   // empty: a Python error is set
//   return r.release();                                       // hand the reference to Python
//
//   static norvex::Name s_match("match");        // namespace scope; interned at module exec
//   Ref res = norvex::call(callable, a, b);                        // callable(a, b)
//   Ref res = norvex::call_method(obj, s_match, a);                // obj.match(a)
//   Ref res = norvex::call_method_kw(obj, s_match, kwnames, a, c); // obj.match(a, key=c)
//       (kwnames: a tuple of interned str; the last len(kwnames) arguments are its values)
//   Ref kw = norvex::kwnames({s_pattern_context});                 // build such a tuple once
//
//   norvex::Borrowed item = PyTuple_GET_ITEM(t, 0);          // a reference someone else owns
//   norvex::Kept cls;                                         // held for the life of the process
//   cls = std::move(r);                                       // takes over r's reference
//
// The three types say what a pointer means: Ref owns a reference and drops it, Borrowed owns
// nothing (valid while its owner keeps the object), Kept owns a reference it never drops (the
// objects a module holds from exec until the process ends; no destructor runs after Python has
// finalised). All three convert to PyObject* for the C API.
//
// Arguments of the call helpers are PyObject*, Ref, Borrowed or Kept; all are borrowed.
// Every helper returns an empty Ref (or -1) with the Python error set when something fails.
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>
#include <exception>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace norvex {

class Ref {
public:
    Ref() noexcept = default;
    static Ref steal(PyObject* p) noexcept { return Ref(p); }
    static Ref borrow(PyObject* p) noexcept {
        Py_XINCREF(p);
        return Ref(p);
    }
    Ref(Ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            PyObject* old = p_;
            p_ = other.p_;
            other.p_ = nullptr;
            Py_XDECREF(old);
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Py_XDECREF(p_); }

    PyObject* get() const noexcept { return p_; }
    // Gives up ownership: the caller now holds the reference.
    [[nodiscard]] PyObject* release() noexcept {
        PyObject* p = p_;
        p_ = nullptr;
        return p;
    }
    // A new reference to the same object, for returning while keeping this one.
    PyObject* new_ref() const noexcept {
        Py_XINCREF(p_);
        return p_;
    }
    void reset(PyObject* stolen = nullptr) noexcept {
        PyObject* old = p_;
        p_ = stolen;
        Py_XDECREF(old);
    }
    explicit operator bool() const noexcept { return p_ != nullptr; }

private:
    explicit Ref(PyObject* p) noexcept : p_(p) {}
    PyObject* p_ = nullptr;
};

// A reference owned elsewhere: no count is taken or dropped.
class Borrowed {
public:
    constexpr Borrowed() noexcept = default;
    constexpr Borrowed(PyObject* p) noexcept : p_(p) {}
    Borrowed(const Ref& r) noexcept : p_(r.get()) {}

    PyObject* get() const noexcept { return p_; }
    operator PyObject*() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    // An owning reference to the same object.
    Ref ref() const noexcept { return Ref::borrow(p_); }

private:
    PyObject* p_ = nullptr;
};

// A reference held for the life of the process: set once (at module exec), never dropped.
class Kept {
public:
    constexpr Kept() noexcept = default;
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    // Takes over the reference; an object kept before is released.
    Kept& operator=(Ref&& r) noexcept {
        Py_XDECREF(p_);
        p_ = r.release();
        return *this;
    }

    PyObject* get() const noexcept { return p_; }
    operator PyObject*() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    PyObject* new_ref() const noexcept { return Py_XNewRef(p_); }

private:
    PyObject* p_ = nullptr;
};

namespace detail {
inline PyObject* as_ptr(PyObject* p) noexcept { return p; }
inline PyObject* as_ptr(const Ref& r) noexcept { return r.get(); }
inline PyObject* as_ptr(Borrowed b) noexcept { return b.get(); }
inline PyObject* as_ptr(const Kept& k) noexcept { return k.get(); }
}  // namespace detail

// An interned str made once per process when the module executes; declare at namespace scope.
class Name {
public:
    explicit Name(const char* text) : text_(text) { registry().push_back(this); }
    Name(const Name&) = delete;
    Name& operator=(const Name&) = delete;

    PyObject* get() const noexcept { return obj_; }
    operator PyObject*() const noexcept { return obj_; }
    const char* text() const noexcept { return text_; }

    // Interns every declared name; run by the module loader before the module's own exec.
    static int intern_all() {
        for (Name* name : registry()) {
            if (name->obj_ != nullptr) continue;
            name->obj_ = PyUnicode_InternFromString(name->text_);
            if (name->obj_ == nullptr) return -1;
        }
        return 0;
    }

private:
    static std::vector<Name*>& registry() {
        static std::vector<Name*> names;
        return names;
    }
    const char* text_;
    PyObject* obj_ = nullptr;  // kept for the life of the process
};

// callable(args...)
template <class... A>
inline Ref call(PyObject* callable, const A&... args) {
    PyObject* argv[sizeof...(A) + 1] = {nullptr, detail::as_ptr(args)...};
    return Ref::steal(PyObject_Vectorcall(callable, argv + 1,
                                          sizeof...(A) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

// callable(positional..., **dict(zip(kwnames, last values)))
template <class... A>
inline Ref call_kw(PyObject* callable, PyObject* kwnames, const A&... args) {
    PyObject* argv[sizeof...(A) + 1] = {nullptr, detail::as_ptr(args)...};
    size_t npos = sizeof...(A) - static_cast<size_t>(PyTuple_GET_SIZE(kwnames));
    return Ref::steal(
        PyObject_Vectorcall(callable, argv + 1, npos | PY_VECTORCALL_ARGUMENTS_OFFSET, kwnames));
}

// obj.name(args...), without making a bound method.
// (A spare slot precedes obj: the offset flag lets the callee use it.)
template <class... A>
inline Ref call_method(PyObject* obj, PyObject* name, const A&... args) {
    PyObject* argv[sizeof...(A) + 2] = {nullptr, obj, detail::as_ptr(args)...};
    return Ref::steal(PyObject_VectorcallMethod(
        name, argv + 1, (sizeof...(A) + 1) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr));
}

// obj.name(positional..., key=value...), the keys being kwnames.
template <class... A>
inline Ref call_method_kw(PyObject* obj, PyObject* name, PyObject* kwnames, const A&... args) {
    PyObject* argv[sizeof...(A) + 2] = {nullptr, obj, detail::as_ptr(args)...};
    size_t npos = sizeof...(A) + 1 - static_cast<size_t>(PyTuple_GET_SIZE(kwnames));
    return Ref::steal(
        PyObject_VectorcallMethod(name, argv + 1, npos | PY_VECTORCALL_ARGUMENTS_OFFSET, kwnames));
}

// A tuple of names, e.g. the kwnames of a keyword call; build it once at module exec.
inline Ref kwnames(std::initializer_list<PyObject*> names) {
    Ref t = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(names.size())));
    if (!t) return t;
    Py_ssize_t i = 0;
    for (PyObject* n : names) PyTuple_SET_ITEM(t.get(), i++, Py_NewRef(n));
    return t;
}

inline Ref getattr(PyObject* obj, PyObject* name) {
    return Ref::steal(PyObject_GetAttr(obj, name));
}

// getattr(obj, name) where a missing attribute is an answer, not an error: 1 with `out` set,
// 0 when obj has no such attribute (AttributeError cleared), -1 with any other error.
inline int lookup_attr(PyObject* obj, PyObject* name, Ref& out) {
    PyObject* found = nullptr;
#if PY_VERSION_HEX >= 0x030D0000
    int r = PyObject_GetOptionalAttr(obj, name, &found);
#else
    int r = _PyObject_LookupAttr(obj, name, &found);
#endif
    out.reset(found);
    return r;
}

// `from module import name`
inline Ref import_from(const char* module, const char* name) {
    Ref m = Ref::steal(PyImport_ImportModule(module));
    if (!m) return m;
    return Ref::steal(PyObject_GetAttrString(m.get(), name));
}

// Python's bool for a C++ truth value (a new reference).
inline PyObject* py_bool(bool b) noexcept { return Py_NewRef(b ? Py_True : Py_False); }

// Turns a C++ exception that reached an entry point into a Python one.
inline void set_error_from_current_exception() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_SystemError, e.what());
    } catch (...) {
        PyErr_SetString(PyExc_SystemError, "unknown C++ exception");
    }
}

// Entry points that CPython calls directly (PyMethodDef functions) go through these templates,
// so no C++ exception can cross into Python:  {"f", NORVEX_FASTCALL(f), METH_FASTCALL | ...}
template <auto F>
PyObject* guarded_fastcall(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames) noexcept {
    try {
        return F(self, args, nargs, kwnames);
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}
template <auto F>
PyObject* guarded_o(PyObject* self, PyObject* arg) noexcept {
    try {
        return F(self, arg);
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

}  // namespace norvex

// A METH_FASTCALL | METH_KEYWORDS function f(PyObject* self, PyObject* const* args,
// Py_ssize_t nargs, PyObject* kwnames) wrapped for a PyMethodDef.
#define NORVEX_FASTCALL(f) \
    reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&::norvex::guarded_fastcall<f>))
// A METH_O function f(PyObject* self, PyObject* arg) wrapped for a PyMethodDef.
#define NORVEX_METH_O(f) (&::norvex::guarded_o<f>)
