// norvex.eval.test: whether an expression is free of a form.
//
// item_is_free asks the host matcher about each part of the item in turn (the whole, then the
// head, then the elements in order, each recursively) and stops at the first part that matches:
// the match callback raises a private StopGenerator that the walk catches. The walk keeps its
// own stack, so the depth of the expression is bounded by memory, not by the C stack.
#include <tuple>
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

// The module's imports and the objects it makes, owned by the module object.
struct TestState {
    Ref atom_class;
    Ref stop_generator;
    Ref stop_class;     // _StopGeneratorBaseElementIsFree
    Ref match_kwnames;  // ("pattern_context",)
    Ref yield_match_type;
    auto refs() {
        return std::tie(atom_class, stop_generator, stop_class, match_kwnames, yield_match_type);
    }
};

// The walk and the callback reach the state through this pointer rather than through their
// module argument: the callback has none, and the pointer stays valid because the loading rules
// keep the one initialised module object alive for the life of the process (one interpreter,
// no re-initialisation), so its state never moves or goes.
const TestState* state = nullptr;

// The match callback: yield_match(vars, rest) ignores its arguments and ends the match.
struct YieldMatch {
    PyObject_HEAD
    vectorcallfunc vectorcall;
};

PyObject* yield_match_call(PyObject*, PyObject* const*, size_t, PyObject*) noexcept {
    Ref e = norvex::new_exception_with_value(state->stop_class.get(), Py_False, s_value);
    if (e) PyErr_SetRaisedException(e.release());
    return nullptr;
}

using YieldMatchType = norvex::CallbackType<YieldMatch>;

Ref new_yield_match() {
    auto* cb = YieldMatchType::alloc(reinterpret_cast<PyTypeObject*>(state->yield_match_type.get()),
                                     yield_match_call);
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
    Ref result = norvex::call_method_kw(form, s_match, state->match_kwnames.get(), part, context);
    if (result) return 0;
    if (norvex::catch_exception(state->stop_class.get())) return 1;
    return -1;
}

int is_atom(PyObject* obj) {
    if (PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(state->atom_class.get()))) return 1;
    if (norvex::host::is_host_expression(obj)) return 0;
    return PyObject_IsInstance(obj, state->atom_class.get());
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
    TestState* st = norvex::make_state<TestState>(module);
    if (st == nullptr) return -1;
    if (norvex::import_into(module,
                            {{"norvex.core.atoms", "Atom", &st->atom_class},
                             {"norvex.core.pattern", "StopGenerator", &st->stop_generator}}) < 0) {
        return -1;
    }
    if (!PyType_Check(st->atom_class.get())) {
        PyErr_SetString(PyExc_TypeError, "norvex.core.atoms.Atom is not a class");
        return -1;
    }
    if (norvex::host::bind() < 0) return -1;

    st->stop_class = norvex::ClassBuilder("_StopGeneratorBaseElementIsFree", "norvex.eval.test")
                         .base(st->stop_generator)
                         .build();
    if (norvex::add_object(module, "_StopGeneratorBaseElementIsFree", st->stop_class) < 0) {
        return -1;
    }
    if (norvex::add_function(module, &item_is_free_def) < 0) return -1;
    st->match_kwnames = norvex::kwnames({s_pattern_context});
    if (!st->match_kwnames) return -1;
    st->yield_match_type = YieldMatchType::make("norvex.eval.test.yield_match");
    if (!st->yield_match_type) return -1;
    state = st;
    return 0;
}

}  // namespace

NORVEX_MODULE_WITH_STATE(test, "norvex.eval.test", "Whether an expression is free of a form.",
                         exec_test, TestState)
