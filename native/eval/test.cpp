// norvex.eval.test: whether an expression is free of a form.
//
// item_is_free asks the host matcher about each part of the item in turn (the whole, then the
// head, then the elements in order, each recursively) and stops at the first part that matches:
// the match callback raises a private StopGenerator that the walk catches. The walk keeps its
// own stack, so the depth of the expression is bounded by memory, not by the C stack.
#include <vector>

#include "norvex/callback.hpp"
#include "norvex/norvex.hpp"

namespace {

using norvex::Ref;

norvex::Name s_match{"match"};
norvex::Name s_yield_func{"yield_func"};
norvex::Name s_vars_dict{"vars_dict"};
norvex::Name s_evaluation{"evaluation"};
norvex::Name s_fully{"fully"};
norvex::Name s_pattern_context{"pattern_context"};
norvex::Name s_value{"value"};

// Set at exec and kept for the life of the process (the module is initialised once).
norvex::Kept atom_class;
PyTypeObject* atom_type = nullptr;  // atom_class as a type, borrowed from it
norvex::Kept stop_generator;
norvex::Kept stop_class;                   // _StopGeneratorBaseElementIsFree
norvex::Kept match_kwnames;                // ("pattern_context",)
PyTypeObject* yield_match_type = nullptr;  // kept for the life of the process

// The match callback: yield_match(vars, rest) ignores its arguments and ends the match.
struct YieldMatch {
    PyObject_HEAD
    vectorcallfunc vectorcall;
};

PyObject* yield_match_call(PyObject*, PyObject* const*, size_t, PyObject*) noexcept {
    Ref e = norvex::new_exception_with_value(stop_class, Py_False, s_value);
    if (e) PyErr_SetRaisedException(e.release());
    return nullptr;
}

using YieldMatchType = norvex::CallbackType<YieldMatch>;

Ref new_yield_match() {
    auto* cb = YieldMatchType::alloc(yield_match_type, yield_match_call);
    if (cb == nullptr) return {};
    return Ref::steal(reinterpret_cast<PyObject*>(cb));
}

// Whether `form` matches `part` itself: 1 yes, 0 no, -1 error. `context_template` holds the four
// keys in their order with the values shared by all parts; each part gets a copy with its own
// callback and its own empty "vars_dict".
int part_matches(PyObject* part, PyObject* form, PyObject* context_template) {
    Ref callback = new_yield_match();
    Ref context = Ref::steal(PyDict_Copy(context_template));
    Ref vars = Ref::steal(PyDict_New());
    if (!callback || !context || !vars) return -1;
    if (PyDict_SetItem(context.get(), s_yield_func, callback.get()) < 0 ||
        PyDict_SetItem(context.get(), s_vars_dict, vars.get()) < 0) {
        return -1;
    }
    Ref result = norvex::call_method_kw(form, s_match, match_kwnames, part, context);
    if (result) return 0;
    if (norvex::catch_exception(stop_class)) return 1;
    return -1;
}

int is_atom(PyObject* obj) {
    if (PyObject_TypeCheck(obj, atom_type)) return 1;
    if (norvex::host::is_host_expression(obj)) return 0;
    return PyObject_IsInstance(obj, reinterpret_cast<PyObject*>(atom_type));
}

// A compound part being searched: its head first, then its elements (read once the head is
// done, as the recursive definition reads them).
struct Frame {
    Ref item;
    Ref elements;  // a list or tuple once read
    Py_ssize_t next = 0;
};

PyObject* is_free(PyObject* item, PyObject* form, PyObject* evaluation) {
    Ref context_template = Ref::steal(PyDict_New());
    if (!context_template) return nullptr;
    if (PyDict_SetItem(context_template.get(), s_yield_func, Py_None) < 0 ||
        PyDict_SetItem(context_template.get(), s_vars_dict, Py_None) < 0 ||
        PyDict_SetItem(context_template.get(), s_evaluation, evaluation) < 0 ||
        PyDict_SetItem(context_template.get(), s_fully, Py_False) < 0) {
        return nullptr;
    }
    std::vector<Frame> stack;
    Ref part = Ref::borrow(item);
    for (;;) {
        int matched = part_matches(part.get(), form, context_template.get());
        if (matched < 0) return nullptr;
        if (matched) return norvex::py_bool(false);
        int atom = is_atom(part.get());
        if (atom < 0) return nullptr;
        if (!atom) {
            Ref head = norvex::host::head(part.get());
            if (!head) return nullptr;
            stack.push_back(Frame{std::move(part), Ref(), 0});
            part = std::move(head);
            continue;
        }
        // The part was an atom: go on with the next element of the innermost unfinished part.
        for (;;) {
            if (stack.empty()) return norvex::py_bool(true);
            Frame& frame = stack.back();
            if (!frame.elements) {
                Ref elements = norvex::host::elements(frame.item.get());
                if (!elements) return nullptr;
                frame.elements =
                    Ref::steal(PySequence_Fast(elements.get(), "elements must be a sequence"));
                if (!frame.elements) return nullptr;
                frame.item.reset();
            }
            if (frame.next < PySequence_Fast_GET_SIZE(frame.elements.get())) {
                part = Ref::borrow(PySequence_Fast_GET_ITEM(frame.elements.get(), frame.next));
                ++frame.next;
                break;
            }
            stack.pop_back();
        }
    }
}

norvex::Signature<3> item_is_free_signature{"item_is_free", {{{"item"}, {"form"}, {"evaluation"}}}};

PyObject* item_is_free(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    norvex::Args<3> a;
    if (!item_is_free_signature.parse(args, nargs, kwnames, a)) return nullptr;
    return is_free(a[0], a[1], a[2]);
}

PyMethodDef item_is_free_def = {
    "item_is_free", NORVEX_FASTCALL(item_is_free), METH_FASTCALL | METH_KEYWORDS,
    "item_is_free(item, form, evaluation)\n--\n\n"
    "True when no part of `item` (the whole, its head, its elements, at any depth) matches "
    "`form`."};

int exec_test(PyObject* module) {
    if (norvex::import_into(module, {{"norvex.core.atoms", "Atom", &atom_class},
                                     {"norvex.core.pattern", "StopGenerator", &stop_generator}}) <
        0) {
        return -1;
    }
    if (!PyType_Check(atom_class.get())) {
        PyErr_SetString(PyExc_TypeError, "norvex.core.atoms.Atom is not a class");
        return -1;
    }
    if (norvex::host::bind() < 0) return -1;

    Ref stop = norvex::ClassBuilder("_StopGeneratorBaseElementIsFree", "norvex.eval.test")
                   .base(stop_generator)
                   .build();
    if (norvex::add_object(module, "_StopGeneratorBaseElementIsFree", stop) < 0) return -1;
    if (norvex::add_function(module, &item_is_free_def) < 0) return -1;

    Ref kwnames = norvex::kwnames({s_pattern_context});
    if (!kwnames) return -1;
    Ref callback_type = YieldMatchType::make("norvex.eval.test.yield_match");
    if (!callback_type) return -1;
    atom_type = reinterpret_cast<PyTypeObject*>(atom_class.get());
    stop_class = std::move(stop);
    match_kwnames = std::move(kwnames);
    yield_match_type = reinterpret_cast<PyTypeObject*>(callback_type.release());
    return 0;
}

}  // namespace

NORVEX_MODULE(test, "norvex.eval.test", "Whether an expression is free of a form.", exec_test)
