// Callable objects made in C++ and handed to the host, such as the matcher's yield_func.
//
//   struct YieldMatch { PyObject_HEAD vectorcallfunc vectorcall; PyObject* rule; };
//   void close(YieldMatch* cb) { Py_CLEAR(cb->rule); }
//   using YieldMatchType = norvex::CallbackType<YieldMatch, close>;
//   Ref type = YieldMatchType::make("norvex.core.rules.yield_match");   // once, at exec
//   YieldMatch* cb = YieldMatchType::alloc(type, call);    // then fill its fields
//
// The struct starts with PyObject_HEAD and the vectorcallfunc the instance is called through.
// The type cannot be instantiated from Python; its instances drop what they hold (Close) when
// they are freed.
#pragma once

#include <cstddef>

#include "norvex/ref.hpp"

namespace norvex {

template <class T, void (*Close)(T*) = nullptr>
struct CallbackType {
    static void dealloc(PyObject* self) noexcept {
        PyTypeObject* type = Py_TYPE(self);
        if constexpr (Close != nullptr) Close(reinterpret_cast<T*>(self));
        type->tp_free(self);
        Py_DECREF(type);
    }

    static inline PyMemberDef members[] = {
        {"__vectorcalloffset__", Py_T_PYSSIZET, offsetof(T, vectorcall), Py_READONLY, nullptr},
        {nullptr, 0, 0, 0, nullptr},
    };

    static inline PyType_Slot slots[] = {
        {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
        {Py_tp_call, reinterpret_cast<void*>(PyVectorcall_Call)},
        {Py_tp_members, members},
        {0, nullptr},
    };

    // The type, named `qualified_name` (a string that lives as long as the process).
    static Ref make(const char* qualified_name) {
        PyType_Spec description = {
            qualified_name,
            static_cast<int>(sizeof(T)),
            0,
            Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_VECTORCALL | Py_TPFLAGS_IMMUTABLETYPE |
                Py_TPFLAGS_DISALLOW_INSTANTIATION,
            slots,
        };
        return Ref::steal(PyType_FromSpec(&description));
    }

    // A new instance called through `call`; nullptr with the error set when out of memory.
    static T* alloc(PyTypeObject* type, vectorcallfunc call) noexcept {
        T* cb = PyObject_New(T, type);
        if (cb != nullptr) cb->vectorcall = call;
        return cb;
    }
};

}  // namespace norvex
