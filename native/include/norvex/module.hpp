// Loading rules shared by every module: multi-phase initialisation, one initialisation per
// process, one interpreter per process, and a warning when the running Python is not the one
// the module was compiled for.
//
//   static int exec_test(PyObject* module) {        // imports, values, functions, classes
//       if (norvex::host::bind() < 0) return -1;     // when the module uses the host accessors
//       static PyMethodDef def = {"item_is_free", NORVEX_FASTCALL(item_is_free),
//                                 METH_FASTCALL | METH_KEYWORDS,
//                                 "item_is_free(item, form, evaluation)\n--\n\n..."};
//       if (norvex::add_function(module, &def) < 0) return -1;
//       return 0;
//   }
//   NORVEX_MODULE(test, "norvex.eval.test", "module doc", exec_test)
//
// Every Name declared in the module is interned before the module's exec function runs.
//
// A module that keeps objects holds them in a state struct of Refs inside the module object:
//   struct State {
//       Ref expression, kwnames;
//       auto refs() { return std::tie(expression, kwnames); }   // traverse / clear / free
//   };
//   int exec(PyObject* module) {
//       State* st = norvex::make_state<State>(module);
//       if (!st || norvex::import_into(module, {{"norvex.core.expression", "Expression",
//                                                 &st->expression}}) < 0) return -1;
//       ...
//   }
//   NORVEX_MODULE_WITH_STATE(name, "norvex.x.name", "doc", exec, State)
#pragma once

#include <cstring>
#include <initializer_list>
#include <new>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "norvex/ref.hpp"

namespace norvex {

namespace detail {

inline const char* short_module_name(const char* full_name) {
    const char* dot = std::strrchr(full_name, '.');
    return dot ? dot + 1 : full_name;
}

inline PyObject* module_create(PyObject* module_spec, PyModuleDef*) noexcept {
    static int64_t first_interpreter = -1;
    int64_t current = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (current < 0) return nullptr;
    if (first_interpreter == -1) {
        first_interpreter = current;
    } else if (first_interpreter != current) {
        PyErr_SetString(PyExc_ImportError,
                        "Interpreter change detected - this module can only be loaded into one "
                        "interpreter per process.");
        return nullptr;
    }
    Ref name = Ref::steal(PyObject_GetAttrString(module_spec, "name"));
    if (!name) return nullptr;
    return PyModule_NewObject(name.get());
}

// Warns (RuntimeWarning) when the compile-time and runtime versions differ; -1 when the warning
// was turned into an error.
inline int warn_if_version_differs(const char* full_name, int compiled_major, int compiled_minor,
                                   int runtime_major, int runtime_minor) {
    if (compiled_major == runtime_major && compiled_minor == runtime_minor) return 0;
    return PyErr_WarnFormat(PyExc_RuntimeWarning, 1,
                            "compile time Python version %d.%d of module '%.100s' %s runtime "
                            "version %d.%d",
                            compiled_major, compiled_minor, full_name, "does not match",
                            runtime_major, runtime_minor);
}

inline int check_python_version(const char* full_name) {
    return warn_if_version_differs(full_name, PY_MAJOR_VERSION, PY_MINOR_VERSION,
                                   static_cast<int>((Py_Version >> 24) & 0xff),
                                   static_cast<int>((Py_Version >> 16) & 0xff));
}

// A second exec of the initialised module object itself (importlib.reload) changes nothing; an
// exec of any other module object (after `del sys.modules[...]`) is refused.
template <int (*Exec)(PyObject*)>
int module_exec(PyObject* module) noexcept {
    static PyObject* initialised = nullptr;  // kept for the life of the process
    if (module == initialised) return 0;
    PyModuleDef* def = PyModule_GetDef(module);
    if (def == nullptr) return -1;
    if (initialised != nullptr) {
        PyErr_Format(PyExc_ImportError,
                     "Module '%s' has already been imported. Re-initialisation is not supported.",
                     short_module_name(def->m_name));
        return -1;
    }
    try {
        if (check_python_version(def->m_name) < 0) return -1;
        if (Name::intern_all() < 0) return -1;
        if (Exec(module) < 0) return -1;
    } catch (...) {
        set_error_from_current_exception();
        return -1;
    }
    initialised = Py_NewRef(module);
    return 0;
}

}  // namespace detail

// One row of a module's import table: `from module import name`, bound in the module as
// `bound_as` (default: name) and kept in *member. A null name imports the module itself, bound
// under its dotted name.
// Where an import (or any made value) is kept: a member of a module state struct (Ref) or an
// object kept for the process (Kept).
class Member {
public:
    Member(Ref* ref) noexcept : ref_(ref) {}
    Member(Kept* kept) noexcept : kept_(kept) {}
    void set(Ref&& value) const noexcept {
        if (ref_ != nullptr) {
            *ref_ = std::move(value);
        } else {
            *kept_ = std::move(value);
        }
    }

private:
    Ref* ref_ = nullptr;
    Kept* kept_ = nullptr;
};

struct Import {
    const char* module;
    const char* name;
    Member member;
    const char* bound_as = nullptr;
};

// Runs an import table in order; every step is checked, and the members are set only when every
// row succeeded (on failure they are left as they were and the error is set).
inline int import_into(PyObject* module, std::span<const Import> rows) {
    std::vector<Ref> values;
    values.reserve(rows.size());
    const char* loaded_name = nullptr;
    Ref loaded;
    for (const Import& row : rows) {
        if (loaded_name == nullptr || std::strcmp(loaded_name, row.module) != 0) {
            loaded = Ref::steal(PyImport_ImportModule(row.module));
            if (!loaded) return -1;
            loaded_name = row.module;
        }
        Ref value;
        if (row.name == nullptr) {
            value = Ref::borrow(loaded.get());
        } else {
            value = Ref::steal(PyObject_GetAttrString(loaded.get(), row.name));
            if (!value) {
                if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return -1;
                PyErr_Clear();
                PyErr_Format(PyExc_ImportError, "cannot import name '%s' from '%s'", row.name,
                             row.module);
                return -1;
            }
        }
        const char* bound_as = row.bound_as ? row.bound_as : row.name ? row.name : row.module;
        if (PyModule_AddObjectRef(module, bound_as, value.get()) < 0) return -1;
        values.push_back(std::move(value));
    }
    size_t k = 0;
    for (const Import& row : rows) row.member.set(std::move(values[k++]));
    return 0;
}

inline int import_into(PyObject* module, std::initializer_list<Import> rows) {
    return import_into(module, std::span<const Import>(rows.begin(), rows.size()));
}

namespace detail {

// The hooks of a module whose state is a struct of owning references, as CPython's own modules
// keep theirs: State is default-constructible and has refs(), a std::tie of its Ref members.
// The struct lives in the module object (m_size); traverse visits, clear and free drop, its
// references.
template <class State>
struct StateHooks {
    static State* of(PyObject* module) noexcept {
        return static_cast<State*>(PyModule_GetState(module));
    }
    static int traverse(PyObject* module, visitproc visit, void* arg) noexcept {
        State* s = of(module);
        if (s == nullptr) return 0;
        return std::apply(
            [&](auto&... ref) {
                int r = 0;
                ((r = r != 0 || !ref ? r : visit(ref.get(), arg)), ...);
                return r;
            },
            s->refs());
    }
    static int clear(PyObject* module) noexcept {
        if (State* s = of(module)) std::apply([](auto&... ref) { (ref.reset(), ...); }, s->refs());
        return 0;
    }
    static void free(void* module) noexcept { clear(static_cast<PyObject*>(module)); }
};

// The state of a module that keeps none.
struct NoState {
    std::tuple<> refs() { return {}; }
};

}  // namespace detail

// The module's state struct, made in place (CPython zeroes its memory, which is what an empty
// Ref is; the placement new makes that formal). Call once, first thing in exec.
template <class State>
State* make_state(PyObject* module) {
    void* memory = PyModule_GetState(module);
    if (memory == nullptr) return nullptr;
    return new (memory) State{};
}

// Adds a module-level function from a PyMethodDef that lives as long as the process.
inline int add_function(PyObject* module, PyMethodDef* def) {
    Ref module_name = Ref::steal(PyModule_GetNameObject(module));
    if (!module_name) return -1;
    Ref f = Ref::steal(PyCFunction_NewEx(def, module, module_name.get()));
    if (!f) return -1;
    return PyModule_AddObjectRef(module, def->ml_name, f.get());
}

// module.name = value (value may be empty after a failed creation: then -1, error kept).
inline int add_object(PyObject* module, const char* name, const Ref& value) {
    if (!value) return -1;
    return PyModule_AddObjectRef(module, name, value.get());
}

}  // namespace norvex

#define NORVEX_MODULE(short_name, full_name, doc, exec_function) \
    NORVEX_MODULE_WITH_STATE(short_name, full_name, doc, exec_function, ::norvex::detail::NoState)

// A module with a state struct (see StateHooks); exec makes it with norvex::make_state<State>.
#define NORVEX_MODULE_WITH_STATE(short_name, full_name, doc, exec_function, State)                 \
    static PyModuleDef_Slot norvex_module_slots_[] = {                                             \
        {Py_mod_create, reinterpret_cast<void*>(&::norvex::detail::module_create)},                \
        {Py_mod_exec, reinterpret_cast<void*>(&::norvex::detail::module_exec<exec_function>)},     \
        {Py_mod_multiple_interpreters, Py_MOD_PER_INTERPRETER_GIL_SUPPORTED},                      \
        {0, nullptr}};                                                                             \
    static PyModuleDef norvex_module_def_ = {                                                      \
        .m_base = PyModuleDef_HEAD_INIT,                                                           \
        .m_name = full_name,                                                                       \
        .m_doc = doc,                                                                              \
        .m_size = std::is_empty_v<State> ? 0 : static_cast<Py_ssize_t>(sizeof(State)),             \
        .m_methods = nullptr,                                                                      \
        .m_slots = norvex_module_slots_,                                                           \
        .m_traverse =                                                                              \
            std::is_empty_v<State> ? nullptr : &::norvex::detail::StateHooks<State>::traverse,     \
        .m_clear = std::is_empty_v<State> ? nullptr : &::norvex::detail::StateHooks<State>::clear, \
        .m_free = std::is_empty_v<State> ? nullptr : &::norvex::detail::StateHooks<State>::free};  \
    PyMODINIT_FUNC PyInit_##short_name() { return PyModuleDef_Init(&norvex_module_def_); }
