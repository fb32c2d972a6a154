// _norvex_probe: exposes the helper layer to the tests (never installed). The host accessors,
// with a switch between their direct and Python routes; argument parsing; a class built by
// ClassBuilder on bases chosen by the test.
#include "norvex/norvex.hpp"

namespace {

using norvex::Ref;

// Each Name registers itself when constructed and holds a null object until the loader interns it,
// which happens before exec_probe, so the functions below can use these names without a check. The
// _probe_defining attribute is where a built class stores itself, for sample_new and sample_init
// to find.
norvex::Name s_probe_defining{"_probe_defining"};
norvex::Name s_init{"init"};
norvex::Name s_value{"value"};
norvex::Name s_made_by{"made_by"};

// --- host accessors ------------------------------------------------------------------------

PyObject* probe_has_form(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // Function-local, so the signature is built on the first call and reused by later ones.
    static norvex::Signature<3> sig{
        "has_form",
        {{{"obj"}, {"name", norvex::ArgType::Str}, {"count", norvex::ArgType::IntOrNone}}}};
    norvex::Args<3> a;
    if (!sig.parse(args, nargs, kwnames, a)) return nullptr;
    // None is passed to the host as -1: count=2 gives 2, None gives -1, and an explicit -1 also
    // ends up as -1.
    Py_ssize_t count = -1;
    if (a[2] != Py_None) {
        count = PyLong_AsSsize_t(a[2]);
        // -1 is both a legal value and the failure mark, so only the pending error tells them
        // apart. An int too large for Py_ssize_t, such as 2**100, returns here with OverflowError.
        if (count == -1 && PyErr_Occurred()) return nullptr;
    }
    int r = norvex::host::has_form(a[0], a[1], count);
    // The result has three states, and the negative one must leave first: py_bool would turn -1
    // into True while an error is set.
    if (r < 0) return nullptr;
    return norvex::py_bool(r);
}

// Adapts a host accessor that returns a Ref to the METH_O shape. The accessor is a template
// argument, so each one gets its own plain function for the method table. An empty Ref releases as
// nullptr, which is how Python learns that an error is set.
template <Ref (*F)(PyObject*)>
PyObject* probe_unary(PyObject*, PyObject* arg) {
    return F(arg).release();
}

PyObject* probe_sameQ(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static norvex::Signature<2> sig{"sameQ", {{{"a"}, {"b"}}}};
    norvex::Args<2> a;
    if (!sig.parse(args, nargs, kwnames, a)) return nullptr;
    int r = norvex::host::sameQ(a[0], a[1]);
    if (r < 0) return nullptr;
    return norvex::py_bool(r);
}

PyObject* probe_not_equal(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static norvex::Signature<2> sig{"not_equal", {{{"a"}, {"b"}}}};
    norvex::Args<2> a;
    if (!sig.parse(args, nargs, kwnames, a)) return nullptr;
    int r = norvex::host::not_equal(a[0], a[1]);
    if (r < 0) return nullptr;
    return norvex::py_bool(r);
}

PyObject* probe_is_atom(PyObject*, PyObject* arg) {
    int r = norvex::host::is_atom_instance(arg);
    if (r < 0) return nullptr;
    return norvex::py_bool(r);
}

PyObject* probe_set_fast_paths(PyObject*, PyObject* arg) {
    // Accepts any object by its truth value, so 0, None and an empty list all switch the direct
    // routes off. A __bool__ that raises gives -1.
    int on = PyObject_IsTrue(arg);
    if (on < 0) return nullptr;
    norvex::host::set_fast_paths(on);
    Py_RETURN_NONE;
}

PyObject* probe_fast_paths(PyObject*, PyObject*) {
    return norvex::py_bool(norvex::host::fast_paths());
}

// --- argument parsing ----------------------------------------------------------------------

PyObject* probe_parse(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // The parameters mix the declaration styles: a plain one, ones with a default value, and
    // OPTIONAL ones whose absence the code must ask about.
    static norvex::Signature<5> sig{"parse",
                                    {{{"a"},
                                      {"count", norvex::ArgType::IntOrNone, Py_None},
                                      {"options", norvex::ArgType::Dict, norvex::OPTIONAL},
                                      {"text", norvex::ArgType::Str, norvex::OPTIONAL},
                                      {"flag", norvex::ArgType::Bool, Py_True}}}};
    norvex::Args<5> a;
    if (!sig.parse(args, nargs, kwnames, a)) return nullptr;
    // An OPTIONAL argument has no default to read, so given() is asked before the slot is used,
    // and None stands for absence in the result. For example, parse(1) returns (1, None, None,
    // None, True).
    PyObject* options = a.given(2) ? a[2] : Py_None;
    PyObject* text = a.given(3) ? a[3] : Py_None;
    // The O format takes a new reference to each item, so the tuple does not depend on the
    // caller's arguments staying alive.
    return Py_BuildValue("(OOOOO)", a[0], a[1], options, text, a.truth(4) ? Py_True : Py_False);
}

// --- loading ------------------------------------------------------------------------------

// version_warning(name, compiled_major, compiled_minor, runtime_major, runtime_minor)
PyObject* probe_version_warning(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                                PyObject* kwnames) {
    static norvex::Signature<5> sig{"version_warning",
                                    {{{"name", norvex::ArgType::Str},
                                      {"compiled_major", norvex::ArgType::IntOrNone},
                                      {"compiled_minor", norvex::ArgType::IntOrNone},
                                      {"runtime_major", norvex::ArgType::IntOrNone},
                                      {"runtime_minor", norvex::ArgType::IntOrNone}}}};
    norvex::Args<5> a;
    if (!sig.parse(args, nargs, kwnames, a)) return nullptr;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        // Shifted by one because a[0] is the name: v[0] is compiled_major from a[1], v[3] is
        // runtime_minor from a[4]. None gets past the IntOrNone type but fails here with
        // TypeError.
        v[i] = static_cast<int>(PyLong_AsLong(a[i + 1]));
        if (v[i] == -1 && PyErr_Occurred()) return nullptr;
    }
    // The buffer belongs to the str object, which the caller keeps alive during the call, so it is
    // not freed here. A str with lone surrogates has no UTF-8 form and gives nullptr.
    const char* name = PyUnicode_AsUTF8(a[0]);
    if (name == nullptr) return nullptr;
    if (norvex::detail::warn_if_version_differs(name, v[0], v[1], v[2], v[3]) < 0) return nullptr;
    Py_RETURN_NONE;
}

// --- a class built by ClassBuilder ---------------------------------------------------------

PyObject* sample_new(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // The class comes as the first positional argument, so this check must precede the read of
    // args[0].
    if (nargs < 1) {
        PyErr_SetString(PyExc_TypeError, "__new__ needs the class");
        return nullptr;
    }
    PyObject* cls = args[0];
    // Looked up on cls so that a plain Python subclass inherits the attribute and still yields the
    // built class. Starting super from the subclass instead would find this same __new__ again and
    // recurse without end.
    Ref defining = norvex::getattr(cls, s_probe_defining);
    if (!defining) return nullptr;
    // object.__new__ refuses arguments once __new__ is overridden, so pass none on.
    Ref self = norvex::call_super_new_vector(defining.get(), cls, nullptr, 0, nullptr);
    (void)kwnames;
    if (!self) return nullptr;
    if (PyObject_SetAttr(self.get(), s_made_by, Py_None) < 0) return nullptr;
    return self.release();
}

PyObject* sample_echo(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static norvex::Signature<2> sig{"echo", {{{"a"}, {"b", norvex::ArgType::Object, Py_None}}}};
    norvex::Args<2> a;
    if (!sig.parse(args, nargs, kwnames, a)) return nullptr;
    return PyTuple_Pack(3, self, a[0], a[1]);
}

// init(value): records value, then hands it to the base class's init.
PyObject* sample_init(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static norvex::Signature<1> sig{"init", {{{"value"}}}};
    norvex::Args<1> a;
    if (!sig.parse(args, nargs, kwnames, a)) return nullptr;
    // Set before the base call, so the base init already sees self.value; if that init fails, the
    // attribute stays set.
    if (PyObject_SetAttr(self, s_value, a[0]) < 0) return nullptr;
    Ref defining = norvex::getattr(self, s_probe_defining);
    if (!defining) return nullptr;
    return norvex::call_super(defining.get(), self, s_init, a[0]).release();
}

PyObject* sample_me(PyObject* self) { return Py_NewRef(self); }

// Returns the class it was reached through, so a subclass gets itself and not the class that
// build_sample made.
PyObject* sample_which(PyObject* cls, PyObject* const*, Py_ssize_t nargs, PyObject*) {
    if (nargs != 0) {
        PyErr_SetString(PyExc_TypeError, "which() takes no arguments");
        return nullptr;
    }
    return Py_NewRef(cls);
}

// build_sample(name, qualname, module, bases, doc): a class with echo, init, me, which, __new__.
PyObject* probe_build_sample(PyObject*, PyObject* const* args, Py_ssize_t nargs,
                             PyObject* kwnames) {
    static norvex::Signature<5> sig{"build_sample",
                                    {{{"name", norvex::ArgType::Str},
                                      {"qualname", norvex::ArgType::Str},
                                      {"module", norvex::ArgType::Str},
                                      {"bases"},
                                      {"doc", norvex::ArgType::Object, Py_None}}}};
    norvex::Args<5> a;
    if (!sig.parse(args, nargs, kwnames, a)) return nullptr;
    // The signature declares no type for bases, and the PyTuple_GET macros below do no checking,
    // so the tuple is verified here. Tuple subclasses pass.
    if (!PyTuple_Check(a[3])) {
        PyErr_SetString(PyExc_TypeError, "bases must be a tuple");
        return nullptr;
    }
    const char* doc = a[4] == Py_None ? nullptr : PyUnicode_AsUTF8(a[4]);
    // A null doc means either that None was given or that the conversion failed; only the second
    // is an error.
    if (a[4] != Py_None && doc == nullptr) return nullptr;
    norvex::ClassBuilder builder(PyUnicode_AsUTF8(a[0]), PyUnicode_AsUTF8(a[2]), doc);
    builder.qualname(PyUnicode_AsUTF8(a[1]));
    // Bases are added in tuple order, which Python's method resolution follows.
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(a[3]); ++i) builder.base(PyTuple_GET_ITEM(a[3], i));
    Ref cls = builder.attr("answer", Ref::steal(PyLong_FromLong(42)))
                  .static_new<sample_new>()
                  .method("echo", sample_echo, "echo($self, a, b=None)\n--\n\nEcho[a_, b_.]")
                  .method("init", sample_init, "init($self, value)\n--\n\n")
                  .property("me", sample_me, "the instance itself")
                  .classmethod("which", sample_which, "which($cls)\n--\n\n")
                  .build();
    if (!cls) return nullptr;
    // Possible only now that the class exists, and needed before the first instance: sample_new
    // and sample_init fail with AttributeError without it. The class then refers to itself, so
    // only the garbage collector can free it.
    if (PyObject_SetAttr(cls.get(), s_probe_defining, cls.get()) < 0) return nullptr;
    return cls.release();
}

// Static storage matters, since Python's function objects keep pointers to their entries. The
// flags of an entry must match the signature of its wrapper, and the null entry at the end stops
// the loop in exec_probe.
PyMethodDef probe_functions[] = {
    {"has_form", NORVEX_FASTCALL(probe_has_form), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"get_head", NORVEX_METH_O(probe_unary<norvex::host::get_head>), METH_O, nullptr},
    {"get_head_name", NORVEX_METH_O(probe_unary<norvex::host::get_head_name>), METH_O, nullptr},
    {"head", NORVEX_METH_O(probe_unary<norvex::host::head>), METH_O, nullptr},
    {"elements", NORVEX_METH_O(probe_unary<norvex::host::elements>), METH_O, nullptr},
    {"get_elements", NORVEX_METH_O(probe_unary<norvex::host::get_elements>), METH_O, nullptr},
    {"not_equal", NORVEX_FASTCALL(probe_not_equal), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"get_sequence", NORVEX_METH_O(probe_unary<norvex::host::get_sequence>), METH_O, nullptr},
    {"sameQ", NORVEX_FASTCALL(probe_sameQ), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"is_atom_instance", NORVEX_METH_O(probe_is_atom), METH_O, nullptr},
    {"set_fast_paths", NORVEX_METH_O(probe_set_fast_paths), METH_O, nullptr},
    {"fast_paths", probe_fast_paths, METH_NOARGS, nullptr},
    {"parse", NORVEX_FASTCALL(probe_parse), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"version_warning", NORVEX_FASTCALL(probe_version_warning), METH_FASTCALL | METH_KEYWORDS,
     nullptr},
    {"build_sample", NORVEX_FASTCALL(probe_build_sample), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

int exec_probe(PyObject* module) {
    // Binding comes before any function is added, so a host that cannot be bound fails the import
    // instead of a later call.
    if (norvex::host::bind() < 0) return -1;
    for (PyMethodDef* def = probe_functions; def->ml_name != nullptr; ++def) {
        if (norvex::add_function(module, def) < 0) return -1;
    }
    return 0;
}

}  // namespace

NORVEX_MODULE(_norvex_probe, "_norvex_probe", "The helper layer, exposed to the tests.", exec_probe)
