// Ordinary Python classes whose methods, properties and __new__ are C++ functions.
//
//   // self is the instance; args/nargs/kwnames as in vectorcall (nargs without self).
//   static PyObject* blank_match(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
//                                PyObject* kwnames);
//   static PyObject* blank_new(PyObject* unused, PyObject* const* args, Py_ssize_t nargs,
//                              PyObject* kwnames);          // args[0] is the class
//   static PyObject* get_arg_counts(PyObject* self);       // a read-only property
//
//   norvex::Ref cls = norvex::ClassBuilder("Blank", "norvex.builtin.patterns.basic", "doc text")
//       .base(PatternObject).base(ABC)                     // metaclass: the most derived one
//       .attr("summary_text", norvex::Ref::steal(PyUnicode_FromString("...")))
//       .method("match", blank_match, "match($self, expression, pattern_context)\n--\n\n")
//       .method("eval", blank_eval, "eval($self, x, evaluation)\n--\n\nBlank[x_]")
//       .property("arg_counts", get_arg_counts)
//       .static_new<blank_new>()
//       .build();                                          // empty Ref: error set
//   if (!cls || PyModule_AddObjectRef(module, "Blank", cls.get()) < 0) return -1;
//
// Methods are norvex method descriptors: CPython calls `obj.match(...)` without a bound-method
// object; `inspect.signature` reads `__text_signature__`, `__doc__` is the text after "--".
// Calling the base class: norvex::call_super(defining_class, self, name, args...) and, in a
// __new__, norvex::call_super_new_vector(defining_class, cls, args, nargs, kwnames).
// Early stop: norvex::new_exception_with_value / norvex::catch_exception.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "norvex/ref.hpp"

namespace norvex {

using MethodFn = PyObject* (*)(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kwnames);
using GetterFn = PyObject* (*)(PyObject* self);

namespace detail {

inline Name s_dunder_new{"__new__"};

struct MethodObject {
    PyObject_HEAD
    vectorcallfunc vectorcall;
    MethodFn fn;
    GetterFn getter;
    PyObject* name;
    PyObject* qualname;
    PyObject* module;
    PyObject* doc;
    PyObject* text_signature;
};

inline PyObject* method_vectorcall(PyObject* callable, PyObject* const* args, size_t nargsf,
                                   PyObject* kwnames) noexcept {
    auto* m = reinterpret_cast<MethodObject*>(callable);
    Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
    if (nargs < 1) {
        PyErr_Format(PyExc_TypeError, "%U() needs an argument", m->qualname);
        return nullptr;
    }
    try {
        if (m->getter != nullptr) {
            if (nargs != 1 || (kwnames != nullptr && PyTuple_GET_SIZE(kwnames) != 0)) {
                PyErr_Format(PyExc_TypeError, "%U() takes exactly one argument", m->qualname);
                return nullptr;
            }
            return m->getter(args[0]);
        }
        return m->fn(args[0], args + 1, nargs - 1, kwnames);
    } catch (...) {
        set_error_from_current_exception();
        return nullptr;
    }
}

inline PyObject* method_descr_get(PyObject* self, PyObject* obj, PyObject*) noexcept {
    if (obj == nullptr || obj == Py_None) return Py_NewRef(self);
    return PyMethod_New(self, obj);
}

inline PyObject* method_repr(PyObject* self) noexcept {
    return PyUnicode_FromFormat("<method '%U' of norvex>",
                                reinterpret_cast<MethodObject*>(self)->qualname);
}

inline void method_dealloc(PyObject* self) noexcept {
    auto* m = reinterpret_cast<MethodObject*>(self);
    PyTypeObject* type = Py_TYPE(self);
    Py_XDECREF(m->name);
    Py_XDECREF(m->qualname);
    Py_XDECREF(m->module);
    Py_XDECREF(m->doc);
    Py_XDECREF(m->text_signature);
    type->tp_free(self);
    Py_DECREF(type);
}

// Pickled by reference, as functions are: the qualified name within its module.
inline PyObject* method_reduce(PyObject* self, PyObject*) noexcept {
    return Py_NewRef(reinterpret_cast<MethodObject*>(self)->qualname);
}

inline PyMethodDef method_methods[] = {
    {"__reduce__", method_reduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

inline PyMemberDef method_members[] = {
    {"__vectorcalloffset__", Py_T_PYSSIZET, offsetof(MethodObject, vectorcall), Py_READONLY,
     nullptr},
    {"__name__", Py_T_OBJECT_EX, offsetof(MethodObject, name), Py_READONLY, nullptr},
    {"__qualname__", Py_T_OBJECT_EX, offsetof(MethodObject, qualname), Py_READONLY, nullptr},
    {"__module__", Py_T_OBJECT_EX, offsetof(MethodObject, module), Py_READONLY, nullptr},
    {"__doc__", Py_T_OBJECT_EX, offsetof(MethodObject, doc), Py_READONLY, nullptr},
    {"__text_signature__", Py_T_OBJECT_EX, offsetof(MethodObject, text_signature), Py_READONLY,
     nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

inline PyType_Slot method_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(method_dealloc)},
    {Py_tp_call, reinterpret_cast<void*>(PyVectorcall_Call)},
    {Py_tp_descr_get, reinterpret_cast<void*>(method_descr_get)},
    {Py_tp_repr, reinterpret_cast<void*>(method_repr)},
    {Py_tp_members, method_members},
    {Py_tp_methods, method_methods},
    {0, nullptr},
};

inline PyType_Spec method_spec = {
    "norvex.native_method",
    sizeof(MethodObject),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_METHOD_DESCRIPTOR | Py_TPFLAGS_HAVE_VECTORCALL |
        Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_DISALLOW_INSTANTIATION,
    method_slots,
};

inline PyTypeObject*& method_type_slot() {
    static PyTypeObject* type = nullptr;  // kept for the life of the process
    return type;
}

// One type for the method descriptors of every norvex module: the first module to need it makes
// it and leaves it in the interpreter's dict for extensions, under a key that names the layout;
// the others take it from there. All modules are built from this header, so they agree on the
// layout (checked by size); extension modules are never unloaded, so the type's functions,
// which live in the module that made it, stay valid.
inline PyTypeObject* method_type() {
    PyTypeObject*& type = method_type_slot();
    if (type != nullptr) return type;
    PyObject* shared = PyInterpreterState_GetDict(PyInterpreterState_Get());  // borrowed
    if (shared == nullptr) {
        PyErr_SetString(PyExc_RuntimeError, "no interpreter dict for the norvex method type");
        return nullptr;
    }
    Ref key = Ref::steal(PyUnicode_FromFormat("norvex.native_method/%zu", sizeof(MethodObject)));
    if (!key) return nullptr;
    PyObject* found = PyDict_GetItemWithError(shared, key.get());  // borrowed
    if (found == nullptr) {
        if (PyErr_Occurred()) return nullptr;
        Ref made = Ref::steal(PyType_FromSpec(&method_spec));
        if (!made || PyDict_SetItem(shared, key.get(), made.get()) < 0) return nullptr;
        type = reinterpret_cast<PyTypeObject*>(made.release());
        return type;
    }
    if (!PyType_Check(found) || reinterpret_cast<PyTypeObject*>(found)->tp_basicsize !=
                                    static_cast<Py_ssize_t>(sizeof(MethodObject))) {
        PyErr_SetString(PyExc_ImportError, "the norvex method type of another module differs");
        return nullptr;
    }
    type = reinterpret_cast<PyTypeObject*>(Py_NewRef(found));
    return type;
}

// Splits "name(sig)\n--\n\ndoc" into the signature "(sig)" and the doc; either may be absent.
inline bool split_doc(const char* name, const char* doc, Ref& text_signature, Ref& rest) {
    if (doc == nullptr) return true;
    const char* body = doc;
    size_t name_len = std::strlen(name);
    if (std::strncmp(doc, name, name_len) == 0 && doc[name_len] == '(') {
        const char* end = std::strstr(doc, ")\n--\n\n");
        if (end != nullptr) {
            text_signature =
                Ref::steal(PyUnicode_FromStringAndSize(doc + name_len, end + 1 - (doc + name_len)));
            if (!text_signature) return false;
            body = end + 6;
        }
    }
    if (*body != '\0') {
        rest = Ref::steal(PyUnicode_FromString(body));
        if (!rest) return false;
    }
    return true;
}

}  // namespace detail

// A method descriptor for `fn` (or a one-argument `getter`); `doc` may carry a text signature.
inline Ref make_method(const char* name, const char* qualname, const char* module, MethodFn fn,
                       GetterFn getter, const char* doc) {
    PyTypeObject* type = detail::method_type();
    if (type == nullptr) return {};
    Ref text_signature, rest;
    if (!detail::split_doc(name, doc, text_signature, rest)) return {};
    Ref py_name = Ref::steal(PyUnicode_InternFromString(name));
    if (!py_name) return {};
    Ref py_qualname = Ref::steal(PyUnicode_FromString(qualname));
    if (!py_qualname) return {};
    Ref py_module = Ref::steal(PyUnicode_FromString(module));
    if (!py_module) return {};
    auto* m = PyObject_New(detail::MethodObject, type);
    if (m == nullptr) return {};
    m->vectorcall = detail::method_vectorcall;
    m->fn = fn;
    m->getter = getter;
    m->name = py_name.release();
    m->qualname = py_qualname.release();
    m->module = py_module.release();
    // Absent texts read as None.
    m->doc = rest ? rest.release() : Py_NewRef(Py_None);
    m->text_signature = text_signature ? text_signature.release() : Py_NewRef(Py_None);
    return Ref::steal(reinterpret_cast<PyObject*>(m));
}

// The most derived metaclass of `bases` (a tuple), as class creation works it out.
inline PyObject* most_derived_metaclass(PyObject* bases) {
    PyTypeObject* winner = &PyType_Type;
    Py_ssize_t n = PyTuple_GET_SIZE(bases);
    for (Py_ssize_t i = 0; i < n; ++i) {
        PyTypeObject* candidate = Py_TYPE(PyTuple_GET_ITEM(bases, i));
        if (PyType_IsSubtype(winner, candidate)) continue;
        if (PyType_IsSubtype(candidate, winner)) {
            winner = candidate;
            continue;
        }
        PyErr_SetString(PyExc_TypeError,
                        "metaclass conflict: the metaclass of a derived class must be a "
                        "(non-strict) subclass of the metaclasses of all its bases");
        return nullptr;
    }
    return reinterpret_cast<PyObject*>(winner);
}

// mapping[key] = value with a C string key.
inline int set_item(PyObject* mapping, const char* key, PyObject* value) {
    Ref k = Ref::steal(PyUnicode_InternFromString(key));
    if (!k) return -1;
    return PyObject_SetItem(mapping, k.get(), value);
}

// A str from UTF-8 text, for class attributes; empty with the error set on failure.
inline Ref text(const char* s) { return Ref::steal(PyUnicode_FromString(s)); }

// A dict of str to str from (key, value) pairs, in order.
template <class Pairs>
Ref text_dict(const Pairs& entries) {
    Ref d = Ref::steal(PyDict_New());
    if (!d) return d;
    for (const auto& [key, value] : entries) {
        Ref v = text(value);
        if (!v || PyDict_SetItemString(d.get(), key, v.get()) < 0) return {};
    }
    return d;
}
inline Ref text_dict(std::initializer_list<std::pair<const char*, const char*>> entries) {
    return text_dict<std::initializer_list<std::pair<const char*, const char*>>>(entries);
}

class ClassBuilder {
public:
    ClassBuilder(const char* name, const char* module, const char* doc = nullptr)
        : name_(name), qualname_(name), module_(module), doc_(doc) {}

    ClassBuilder& qualname(const char* qualname) {
        qualname_ = qualname;
        return *this;
    }
    // Bases in order; borrowed. A null base (a failed lookup) makes build() fail.
    ClassBuilder& base(PyObject* base) {
        if (base == nullptr) failed_ = true;
        bases_.push_back(Ref::borrow(base));
        return *this;
    }
    ClassBuilder& base(const Ref& base) { return this->base(base.get()); }
    // A class attribute; borrowed. A null value (a failed creation) makes build() fail.
    ClassBuilder& attr(const char* name, PyObject* value) {
        return add({Kind::Attr, name, Ref::borrow(value), nullptr, nullptr, nullptr});
    }
    ClassBuilder& attr(const char* name, const Ref& value) { return attr(name, value.get()); }
    // A method; `doc` is "name($self, a, b)\n--\n\ndocumentation" or plain documentation.
    ClassBuilder& method(const char* name, MethodFn fn, const char* doc = nullptr) {
        return add({Kind::Method, name, Ref(), fn, nullptr, doc});
    }
    // A class method: `self` is the class.
    ClassBuilder& classmethod(const char* name, MethodFn fn, const char* doc = nullptr) {
        return add({Kind::ClassMethod, name, Ref(), fn, nullptr, doc});
    }
    // A read-only property: property(fget, doc=doc).
    ClassBuilder& property(const char* name, GetterFn getter, const char* doc = nullptr) {
        return add({Kind::Property, name, Ref(), nullptr, getter, doc});
    }
    // __new__ = staticmethod(F); F gets the class as args[0].
    template <MethodFn F>
    ClassBuilder& static_new(const char* doc = nullptr) {
        // Kept for the life of the process, as the function object refers to it.
        auto* def =
            new PyMethodDef{"__new__", NORVEX_FASTCALL(F), METH_FASTCALL | METH_KEYWORDS, doc};
        Ref fn = Ref::steal(PyCFunction_NewEx(def, nullptr, nullptr));
        Ref stat = fn ? Ref::steal(PyStaticMethod_New(fn.get())) : Ref();
        return add({Kind::Attr, "__new__", std::move(stat), nullptr, nullptr, nullptr});
    }

    Ref build() {
        if (failed_) return {};
        Ref bases = Ref::steal(PyTuple_New(static_cast<Py_ssize_t>(bases_.size())));
        if (!bases) return {};
        for (size_t i = 0; i < bases_.size(); ++i) {
            PyTuple_SET_ITEM(bases.get(), static_cast<Py_ssize_t>(i), bases_[i].new_ref());
        }
        PyObject* meta = most_derived_metaclass(bases.get());
        if (meta == nullptr) return {};
        Ref name = Ref::steal(PyUnicode_FromString(name_));
        Ref qualname = Ref::steal(PyUnicode_FromString(qualname_));
        Ref module = Ref::steal(PyUnicode_FromString(module_));
        if (!name || !qualname || !module) return {};
        Ref prepare = Ref::steal(PyObject_GetAttrString(meta, "__prepare__"));
        if (!prepare) return {};
        Ref ns = call(prepare.get(), name, bases);
        if (!ns) return {};
        if (set_item(ns.get(), "__module__", module.get()) < 0) return {};
        if (set_item(ns.get(), "__qualname__", qualname.get()) < 0) return {};
        if (doc_ != nullptr) {
            Ref doc = Ref::steal(PyUnicode_FromString(doc_));
            if (!doc || set_item(ns.get(), "__doc__", doc.get()) < 0) return {};
        }
        for (Entry& e : entries_) {
            Ref value = make_value(e);
            if (!value || set_item(ns.get(), e.name, value.get()) < 0) return {};
        }
        return call(meta, name, bases, ns);
    }

private:
    enum class Kind { Attr, Method, ClassMethod, Property };
    struct Entry {
        Kind kind;
        const char* name;
        Ref value;
        MethodFn fn;
        GetterFn getter;
        const char* doc;
    };

    ClassBuilder& add(Entry&& e) {
        if (e.kind == Kind::Attr && !e.value) failed_ = true;
        entries_.push_back(std::move(e));
        return *this;
    }

    Ref make_value(Entry& e) {
        if (e.kind == Kind::Attr) return std::move(e.value);
        std::string qualname = std::string(qualname_) + "." + e.name;
        Ref m = make_method(e.name, qualname.c_str(), module_, e.fn, e.getter,
                            e.kind == Kind::Property ? nullptr : e.doc);
        if (!m) return m;
        if (e.kind == Kind::ClassMethod) return Ref::steal(PyClassMethod_New(m.get()));
        if (e.kind == Kind::Property) {
            Ref doc = e.doc ? Ref::steal(PyUnicode_FromString(e.doc)) : Ref::borrow(Py_None);
            if (!doc) return doc;
            return call(reinterpret_cast<PyObject*>(&PyProperty_Type), m, Py_None, Py_None, doc);
        }
        return m;
    }

    const char* name_;
    const char* qualname_;
    const char* module_;
    const char* doc_;
    std::vector<Ref> bases_;
    std::vector<Entry> entries_;
    bool failed_ = false;
};

// The attribute `name` from the class's own __dict__ (not its bases'): empty with no error when
// absent, empty with the error set when the lookup failed.
inline Ref own_class_attr(PyObject* cls, PyObject* name) {
    auto* type = reinterpret_cast<PyTypeObject*>(cls);
    if (type->tp_dict != nullptr) return Ref::borrow(PyDict_GetItemWithError(type->tp_dict, name));
    // Built-in static types keep their dict in the interpreter.
    Ref dict = Ref::steal(PyType_GetDict(type));
    if (!dict) return {};
    return Ref::borrow(PyDict_GetItemWithError(dict.get(), name));
}

// super().name(*args, **kw) as written in a method of `defining_class`: the first class after
// it in type(self).__mro__ that has `name` in its own dict provides the function, called with
// self first. args holds the positional arguments, then the values of kwnames.
inline Ref call_super_vector(PyObject* defining_class, PyObject* self, PyObject* name,
                             PyObject* const* args, size_t nargs, PyObject* kwnames) {
    PyObject* mro = Py_TYPE(self)->tp_mro;
    Py_ssize_t n = mro ? PyTuple_GET_SIZE(mro) : 0;
    Py_ssize_t start = 0;
    while (start < n && PyTuple_GET_ITEM(mro, start) != defining_class) ++start;
    if (start == n) {
        PyErr_SetString(PyExc_TypeError,
                        "super(type, obj): obj must be an instance or subtype of type");
        return {};
    }
    for (Py_ssize_t i = start + 1; i < n; ++i) {
        PyObject* base = PyTuple_GET_ITEM(mro, i);
        Ref found = own_class_attr(base, name);
        if (!found) {
            if (PyErr_Occurred()) return {};
            continue;
        }
        size_t nkw = kwnames ? static_cast<size_t>(PyTuple_GET_SIZE(kwnames)) : 0;
        PyTypeObject* ftype = Py_TYPE(found.get());
        if (PyType_HasFeature(ftype, Py_TPFLAGS_METHOD_DESCRIPTOR)) {
            // A function: call it unbound with self in the first slot (and one spare before it).
            std::vector<PyObject*> argv(nargs + nkw + 2);
            argv[1] = self;
            for (size_t k = 0; k < nargs + nkw; ++k) argv[k + 2] = args[k];
            return Ref::steal(PyObject_Vectorcall(found.get(), argv.data() + 1,
                                                  (nargs + 1) | PY_VECTORCALL_ARGUMENTS_OFFSET,
                                                  kwnames));
        }
        Ref bound;
        if (ftype->tp_descr_get != nullptr) {
            bound = Ref::steal(
                ftype->tp_descr_get(found.get(), self, reinterpret_cast<PyObject*>(Py_TYPE(self))));
            if (!bound) return {};
        } else {
            bound = std::move(found);
        }
        return Ref::steal(PyObject_Vectorcall(bound.get(), args, nargs, kwnames));
    }
    PyErr_Format(PyExc_AttributeError, "'super' object has no attribute '%U'", name);
    return {};
}

template <class... A>
inline Ref call_super(PyObject* defining_class, PyObject* self, PyObject* name, const A&... args) {
    PyObject* argv[sizeof...(A) + 1] = {detail::as_ptr(args)..., nullptr};
    return call_super_vector(defining_class, self, name, argv, sizeof...(A), nullptr);
}

// super().__new__(cls, *args, **kw) as written in the __new__ of `defining_class`: the first
// class after it in cls.__mro__ with `__new__` in its own dict provides it (never a tp_new slot
// called directly, which can recurse forever).
inline Ref call_super_new_vector(PyObject* defining_class, PyObject* cls, PyObject* const* args,
                                 size_t nargs, PyObject* kwnames) {
    if (!PyType_Check(cls)) {
        PyErr_SetString(PyExc_TypeError, "__new__(X): X is not a type object");
        return {};
    }
    PyObject* mro = reinterpret_cast<PyTypeObject*>(cls)->tp_mro;
    Py_ssize_t n = mro ? PyTuple_GET_SIZE(mro) : 0;
    Py_ssize_t start = 0;
    while (start < n && PyTuple_GET_ITEM(mro, start) != defining_class) ++start;
    if (start == n) {
        PyErr_SetString(PyExc_TypeError,
                        "super(type, obj): obj must be an instance or subtype of type");
        return {};
    }
    for (Py_ssize_t i = start + 1; i < n; ++i) {
        Ref found = own_class_attr(PyTuple_GET_ITEM(mro, i), detail::s_dunder_new);
        if (!found) {
            if (PyErr_Occurred()) return {};
            continue;
        }
        PyTypeObject* ftype = Py_TYPE(found.get());
        Ref fn = ftype->tp_descr_get != nullptr
                     ? Ref::steal(ftype->tp_descr_get(found.get(), nullptr, cls))
                     : std::move(found);
        if (!fn) return {};
        size_t nkw = kwnames ? static_cast<size_t>(PyTuple_GET_SIZE(kwnames)) : 0;
        std::vector<PyObject*> argv(nargs + nkw + 2);
        argv[1] = cls;
        for (size_t k = 0; k < nargs + nkw; ++k) argv[k + 2] = args[k];
        return Ref::steal(PyObject_Vectorcall(
            fn.get(), argv.data() + 1, (nargs + 1) | PY_VECTORCALL_ARGUMENTS_OFFSET, kwnames));
    }
    PyErr_SetString(PyExc_AttributeError, "'super' object has no attribute '__new__'");
    return {};
}

// An instance of `exc_type` with attribute `value_name` set to `value`, made through the type's
// tp_new with (value,) and without running __init__ (the host's StopGenerator.__init__ does no
// more than that). Raise it with PyErr_SetRaisedException(e.release()).
inline Ref new_exception_with_value(PyObject* exc_type, PyObject* value, PyObject* value_name) {
    Ref args = Ref::steal(PyTuple_Pack(1, value));
    if (!args) return args;
    auto* type = reinterpret_cast<PyTypeObject*>(exc_type);
    Ref e = Ref::steal(type->tp_new(type, args.get(), nullptr));
    if (!e || PyObject_SetAttr(e.get(), value_name, value) < 0) return {};
    return e;
}

// With an exception raised: when it matches `type`, takes it (the error is cleared) and returns
// it; otherwise leaves it raised, as it was, and returns an empty Ref.
inline Ref catch_exception(PyObject* type) {
    PyObject* exc = PyErr_GetRaisedException();
    if (exc != nullptr && PyErr_GivenExceptionMatches(exc, type)) return Ref::steal(exc);
    PyErr_SetRaisedException(exc);
    return {};
}

}  // namespace norvex
