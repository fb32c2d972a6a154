// What the pattern objects of the pattern modules (Blank, BlankSequence, BlankNullSequence,
// Optional) have in common: the signatures and argument parsing of init, match and
// get_match_count, and element_order read from the pattern's expression.
//
//   norvex::Args<2> a;
//   if (!norvex::patterns::parse_init(args, nargs, kwnames, a)) return nullptr;   // expr,
//   evaluation PyObject *expression, *context; if (!norvex::patterns::parse_match(args, nargs,
//   kwnames, expression, context)) return nullptr; if (!norvex::patterns::parse_match_count(args,
//   nargs, kwnames)) return nullptr; .method("match", f, norvex::patterns::kMatchDoc)
//   .property("element_order", norvex::patterns::element_order<true>)
#pragma once

#include "norvex/args.hpp"
#include "norvex/ref.hpp"

namespace norvex::patterns {

// The text signatures of the shared methods, as ClassBuilder docs.
inline constexpr const char* kInitDoc = "init($self, expr, evaluation=None)\n--\n\n";
inline constexpr const char* kMatchDoc = "match($self, expression, pattern_context)\n--\n\n";
inline constexpr const char* kMatchCountDoc = "get_match_count($self, vars_dict=None)\n--\n\n";

namespace detail {
inline Name s_pattern_context{"pattern_context"};
inline Name s_expr{"expr"};
inline Name s_element_order{"element_order"};

inline Signature<2> sig_init{"init", {{{"expr"}, {"evaluation", ArgType::Object, Py_None}}}};
inline Signature<2> sig_match{"match", {{{"expression"}, {"pattern_context", ArgType::Dict}}}};
inline Signature<1> sig_match_count{"get_match_count", {{{"vars_dict", ArgType::Object, Py_None}}}};
}  // namespace detail

// init(expr, evaluation=None) into a: a[0] the expression, a[1] the evaluation or None.
inline bool parse_init(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames, Args<2>& a) {
    return detail::sig_init.parse(args, nargs, kwnames, a);
}

// The candidate and the context of a match call, the context checked to be exactly a dict.
// The matcher passes both by position; rule application and the free-of walk name the context.
inline bool parse_match(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
                        PyObject*& expression, PyObject*& context) {
    if ((kwnames == nullptr && nargs == 2) ||
        (nargs == 1 && kwnames != nullptr && PyTuple_GET_SIZE(kwnames) == 1 &&
         PyTuple_GET_ITEM(kwnames, 0) == detail::s_pattern_context.get())) {
        if (!PyDict_CheckExact(args[1])) {
            raise_arg_type_error("pattern_context", "dict", args[1]);
            return false;
        }
        expression = args[0];
        context = args[1];
        return true;
    }
    Args<2> a;
    if (!detail::sig_match.parse(args, nargs, kwnames, a)) return false;
    expression = a[0];
    context = a[1];
    return true;
}

// get_match_count(vars_dict=None): the argument is checked (a dict or None) but not used.
inline bool parse_match_count(PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    PyObject* vars_dict = Py_None;
    if (kwnames == nullptr && nargs == 1) {
        vars_dict = args[0];
    } else if (kwnames != nullptr || nargs != 0) {
        Args<1> a;
        if (!detail::sig_match_count.parse(args, nargs, kwnames, a)) return false;
        vars_dict = a[0];
    }
    if (vars_dict != Py_None && !PyDict_CheckExact(vars_dict)) {
        raise_arg_type_error("vars_dict", "dict", vars_dict);
        return false;
    }
    return true;
}

// self.expr.element_order; with MustBeTuple, anything but a tuple or None is a TypeError.
template <bool MustBeTuple>
PyObject* element_order(PyObject* self) {
    Ref expr = getattr(self, detail::s_expr);
    if (!expr) return nullptr;
    Ref order = getattr(expr.get(), detail::s_element_order);
    if (!order) return nullptr;
    if (MustBeTuple && order.get() != Py_None && !PyTuple_CheckExact(order.get())) {
        PyErr_Format(PyExc_TypeError, "Expected tuple, got %.200s", Py_TYPE(order.get())->tp_name);
        return nullptr;
    }
    return order.release();
}

}  // namespace norvex::patterns
