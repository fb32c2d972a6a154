// Argument parsing for vectorcall functions and methods: by position or keyword, defaults,
// CPython-like errors for surplus, unknown, duplicate and missing arguments, and the declared
// type rules with the error text "Argument 'x' has incorrect type (expected int, got str)".
//
//   static norvex::Signature<3> sig_get_match_count{
//       "get_match_count",
//       {{{"vars_dict", norvex::ArgType::Dict, norvex::OPTIONAL},   // absent -> nullptr
//         {"count", norvex::ArgType::IntOrNone, Py_None},            // default None
//         {"fully", norvex::ArgType::Bool, Py_True}}}};              // default True
//   norvex::Args<3> a;
//   if (!sig_get_match_count.parse(args, nargs, kwnames, a)) return nullptr;
//   PyObject* vars = a[0];        // borrowed (or nullptr when optional and absent)
//   PyObject* count = a[1];       // IntOrNone: None or an exact int (owned by `a`)
//   bool fully = a.truth(2);      // Bool: the truth value
//
// nargs may carry PY_VECTORCALL_ARGUMENTS_OFFSET. Parameters without a default are required.
#pragma once

#include <array>
#include <cstring>

#include "norvex/ref.hpp"

namespace norvex {

enum class ArgType {
    Object,     // anything
    IntOrNone,  // None, or any number converted to int (a float is truncated)
    Dict,       // exactly dict
    Str,        // exactly str
    Bool,       // anything, reduced by the truth test
};

// Marks a parameter that may be absent without a default: its slot stays nullptr.
inline PyObject* const OPTIONAL = reinterpret_cast<PyObject*>(1);

struct Param {
    const char* name;
    ArgType type = ArgType::Object;
    PyObject* default_value = nullptr;  // nullptr: required; OPTIONAL: may be absent
};

// Raises the declared-type error for parameter `name`.
inline void raise_arg_type_error(const char* name, const char* expected, PyObject* got) {
    PyErr_Format(PyExc_TypeError,
                 "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)", name,
                 expected, Py_TYPE(got)->tp_name);
}

// The int-or-None rule on its own: a new reference to None or an int, or nullptr with the error.
inline PyObject* to_int_or_none(const char* name, PyObject* value) {
    if (value == Py_None || PyLong_CheckExact(value)) return Py_NewRef(value);
    if (PyFloat_Check(value)) return PyNumber_Long(value);
    if (PyNumber_Check(value)) {
        if (Py_TYPE(value)->tp_as_number != nullptr && Py_TYPE(value)->tp_as_number->nb_index) {
            return PyNumber_Index(value);
        }
        return PyNumber_Long(value);
    }
    raise_arg_type_error(name, "int", value);
    return nullptr;
}

template <size_t N>
class Args {
public:
    PyObject* operator[](size_t i) const noexcept { return values_[i]; }
    bool given(size_t i) const noexcept { return values_[i] != nullptr; }
    bool truth(size_t i) const noexcept { return truth_[i] != 0; }

private:
    template <size_t>
    friend class Signature;
    std::array<PyObject*, N> values_{};  // borrowed from the call, or from owned_
    std::array<Ref, N> owned_{};         // converted values
    std::array<int, N> truth_{};
};

template <size_t N>
class Signature {
public:
    Signature(const char* function_name, std::array<Param, N> params)
        : function_name_(function_name), params_(params) {
        for (size_t i = 0; i < N; ++i) {
            if (params_[i].default_value == nullptr) required_count_ = i + 1;
        }
    }

    const Param& param(size_t i) const noexcept { return params_[i]; }

    // Fills `out`; false with the Python error set when the call does not fit.
    bool parse(PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames, Args<N>& out) {
        if (!intern_names()) return false;
        Py_ssize_t nargs = PyVectorcall_NARGS(static_cast<size_t>(nargsf));
        if (nargs > static_cast<Py_ssize_t>(N)) {
            PyErr_Format(PyExc_TypeError, "%.200s() takes %s %zd positional argument%s (%zd given)",
                         function_name_, required_count_ == N ? "exactly" : "at most",
                         static_cast<Py_ssize_t>(N), N == 1 ? "" : "s", nargs);
            return false;
        }
        for (Py_ssize_t i = 0; i < nargs; ++i) out.values_[i] = args[i];
        if (kwnames != nullptr) {
            Py_ssize_t nkw = PyTuple_GET_SIZE(kwnames);
            for (Py_ssize_t k = 0; k < nkw; ++k) {
                PyObject* key = PyTuple_GET_ITEM(kwnames, k);
                Py_ssize_t index = find_keyword(key);
                if (index < 0) {
                    if (!PyUnicode_Check(key)) {
                        PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings",
                                     function_name_);
                    } else {
                        PyErr_Format(PyExc_TypeError,
                                     "%.200s() got an unexpected keyword argument '%U'",
                                     function_name_, key);
                    }
                    return false;
                }
                if (out.values_[index] != nullptr) {
                    PyErr_Format(PyExc_TypeError,
                                 "argument for %.200s() given by name ('%U') and position (%zd)",
                                 function_name_, key, index + 1);
                    return false;
                }
                out.values_[index] = args[nargs + k];
            }
        }
        for (size_t i = 0; i < N; ++i) {
            const Param& p = params_[i];
            if (out.values_[i] == nullptr) {
                if (p.default_value == nullptr) {
                    PyErr_Format(PyExc_TypeError,
                                 "%.200s() missing required argument '%s' (pos %zd)",
                                 function_name_, p.name, static_cast<Py_ssize_t>(i + 1));
                    return false;
                }
                if (p.default_value == OPTIONAL) continue;
                out.values_[i] = p.default_value;
            }
            if (!check(p, out, i)) return false;
        }
        return true;
    }

private:
    bool intern_names() {
        if (N == 0 || names_[0] != nullptr) return true;
        for (size_t i = 0; i < N; ++i) {
            names_[i] = PyUnicode_InternFromString(params_[i].name);
            if (names_[i] == nullptr) return false;
        }
        return true;
    }

    Py_ssize_t find_keyword(PyObject* key) const {
        for (size_t i = 0; i < N; ++i) {
            if (names_[i] == key) return static_cast<Py_ssize_t>(i);
        }
        if (!PyUnicode_Check(key)) return -1;
        for (size_t i = 0; i < N; ++i) {
            if (PyUnicode_Compare(names_[i], key) == 0) return static_cast<Py_ssize_t>(i);
        }
        return -1;
    }

    static bool check(const Param& p, Args<N>& out, size_t i) {
        PyObject* v = out.values_[i];
        switch (p.type) {
            case ArgType::Object:
                return true;
            case ArgType::IntOrNone: {
                if (v == Py_None || PyLong_CheckExact(v)) return true;
                out.owned_[i] = Ref::steal(to_int_or_none(p.name, v));
                out.values_[i] = out.owned_[i].get();
                return static_cast<bool>(out.owned_[i]);
            }
            case ArgType::Dict:
                if (PyDict_CheckExact(v)) return true;
                raise_arg_type_error(p.name, "dict", v);
                return false;
            case ArgType::Str:
                if (PyUnicode_CheckExact(v)) return true;
                raise_arg_type_error(p.name, "str", v);
                return false;
            case ArgType::Bool: {
                int t = PyObject_IsTrue(v);
                if (t < 0) return false;
                out.truth_[i] = t;
                return true;
            }
        }
        return true;
    }

    const char* function_name_;
    std::array<Param, N> params_;
    std::array<PyObject*, N> names_{};  // interned on first use, kept for the process
    size_t required_count_ = 0;
};

}  // namespace norvex
