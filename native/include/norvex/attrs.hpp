// Reading (and writing) attributes without the class walk of PyObject_GetAttr on every access.
//
//   norvex::InstanceAttr a_head{s_head};   // one per attribute and call site, namespace scope
//   Ref head = a_head.get(self);           // the result and errors of getattr(self, "head")
//   int r = a_head.set(self, value);       // PyObject_SetAttr(self, "head", value)
//
//   norvex::SlotAttr a_location{s_location};  // an attribute classes may declare in __slots__
//   Ref v = a_location.get(obj);               // getattr(obj, "location")
//   int has = a_location.lookup(obj, v);       // as norvex::lookup_attr
//   int r = a_location.set(obj, value);        // PyObject_SetAttr(obj, "location", value)
//
// Overview of the caches
// ----------------------
// Each accessor caches, per call site, an answer about the last class it saw; the answer is what
// lets it read memory in place instead of calling getattr. The rule throughout: a cached answer
// is used only under the guard that proves it still holds, and anything the guard does not
// cover falls back to the generic call, so results and errors are always getattr's / setattr's.
//
// What is cached, and what invalidates it:
//
//   (type_, version_)  the class last checked and its tp_version_tag. CPython gives a class a
//                      new tag whenever the class or one of its bases changes (an attribute set
//                      or deleted, __bases__ assigned) and never reuses a tag, so an equal
//                      (class, tag) pair means the class answers as it did when checked. A
//                      class without a tag (0: tags ran out, or it was never assigned one) is
//                      not cached and is checked again on every access.
//   keys_, index_      (InstanceAttr, 3.12 only) the shared keys of the class's instances and
//                      the index of the name in them. Shared keys only ever grow (a key is never
//                      removed or moved), so an index once found stays right for those keys; a
//                      class that drops its shared keys gets a new keys object, which differs
//                      from keys_ and makes the index be searched again. keys_ is also reset
//                      whenever (type_, version_) is re-established.
//   offset_            (SlotAttr) the byte offset of the object slot the class resolves the name
//                      to, or -1 for "use the generic calls".
//
// What is read in place, and under which guard:
//
//   InstanceAttr       the instance's own value, when (type_, version_) match or dict_decides()
//                      has just found that the class reads attributes the generic way
//                      (tp_getattro is PyObject_GenericGetAttr), has an instance dict, and has no
//                      data descriptor by that name (which would win over the dict). The value
//                      is then read from
//                        - the inline values of a managed dict (CPython 3.12's layout only, under
//                          NORVEX_INLINE_VALUES: the tagged pointer before the object, the values
//                          indexed like the class's split keys; kind 2 is checked, and a name
//                          that is not a key yet is "not there"), read without materialising a
//                          dict, so the object keeps the compact form the interpreter's own
//                          attribute caches rely on;
//                        - otherwise the dict itself (PyDict_GetItemWithError).
//                      A value not found there (it may come from the class) takes getattr. On
//                      other versions a managed dict always takes getattr.
//                      set() replaces, in place, an inline value that get() found under the
//                      same guard (and a class that sets attributes the generic way), as the
//                      interpreter's own specialised attribute store does; anything else (a
//                      value not there yet, a materialised dict) takes PyObject_SetAttr.
//   SlotAttr           the slot itself, when the class reads and writes attributes the generic
//                      way and the name resolves (through _PyType_Lookup, which runs no Python
//                      code) to a writable Py_T_OBJECT_EX member descriptor of a base of the
//                      object's class. An empty slot on reading takes getattr, so the
//                      AttributeError is the interpreter's.
//
// Everything here assumes the GIL is held and that one accessor is not used from two
// interpreters (the loading rules allow one interpreter per process).
#pragma once

#include <cstdint>

#include "norvex/ref.hpp"

namespace norvex {

#if PY_VERSION_HEX >= 0x030C0000 && PY_VERSION_HEX < 0x030D0000
#define NORVEX_INLINE_VALUES 1
namespace detail {
// CPython 3.12's shared keys of a class's instances, as far as they are read here.
struct SharedKeys {
    Py_ssize_t refcnt;
    uint8_t log2_size;
    uint8_t log2_index_bytes;
    uint8_t kind;  // 2: split (shared) keys, entries of key and value pointers
    uint32_t version;
    Py_ssize_t usable;
    Py_ssize_t nentries;
    char indices[];
};
struct SharedKeyEntry {
    PyObject* key;
    PyObject* value;
};
}  // namespace detail
#endif

class InstanceAttr {
public:
    explicit InstanceAttr(const Name& name) : name_(name) {}
    InstanceAttr(const InstanceAttr&) = delete;
    InstanceAttr& operator=(const InstanceAttr&) = delete;

    Ref get(PyObject* obj) {
        PyTypeObject* type = Py_TYPE(obj);
        if ((type == type_ && type->tp_version_tag == version_) || dict_decides(type)) {
            int found = own_value(obj, type);
            if (found > 0) return Ref::borrow(value_);
            if (found < 0) return {};
        }
        return getattr(obj, name_.get());
    }

    int set(PyObject* obj, PyObject* value) {
#ifdef NORVEX_INLINE_VALUES
        PyTypeObject* type = Py_TYPE(obj);
        if (type == type_ && type->tp_version_tag == version_ && keys_ != nullptr &&
            type->tp_setattro == PyObject_GenericSetAttr &&
            (type->tp_flags & Py_TPFLAGS_MANAGED_DICT) && (type->tp_flags & Py_TPFLAGS_HEAPTYPE) &&
            reinterpret_cast<PyHeapTypeObject*>(type)->ht_cached_keys == keys_) {
            char* dict_or_values = reinterpret_cast<char**>(obj)[-3];
            if (reinterpret_cast<uintptr_t>(dict_or_values) & 1) {
                PyObject** values = reinterpret_cast<PyObject**>(dict_or_values + 1);
                PyObject* old = values[index_];
                if (old != nullptr) {
                    values[index_] = Py_NewRef(value);
                    Py_DECREF(old);
                    return 0;
                }
            }
        }
#endif
        return PyObject_SetAttr(obj, name_.get(), value);
    }

private:
    // Whether a value in the instance dict is what getattr returns for objects of `type`.
    bool dict_decides(PyTypeObject* type) {
        if (type->tp_getattro != PyObject_GenericGetAttr) return false;
        if (type->tp_dictoffset == 0 && !(type->tp_flags & Py_TPFLAGS_MANAGED_DICT)) return false;
        PyObject* found = _PyType_Lookup(type, name_.get());  // borrowed, runs no Python code
        if (found != nullptr && Py_TYPE(found)->tp_descr_set != nullptr) return false;
        // Tags are never reused and a changed class gets a new one, so (class, tag) is a
        // lasting answer; an untagged class is checked again next time.
        type_ = type->tp_version_tag != 0 ? type : nullptr;
        version_ = type->tp_version_tag;
#ifdef NORVEX_INLINE_VALUES
        keys_ = nullptr;  // the index found belongs to the class last seen
#endif
        return true;
    }

    // The instance's own value into value_ (borrowed): 1 found, 0 not there, -1 error.
    int own_value(PyObject* obj, PyTypeObject* type) {
        PyObject* dict = nullptr;
        if (type->tp_flags & Py_TPFLAGS_MANAGED_DICT) {
#ifdef NORVEX_INLINE_VALUES
            char* dict_or_values = reinterpret_cast<char**>(obj)[-3];
            if (reinterpret_cast<uintptr_t>(dict_or_values) & 1) {
                return inline_value(reinterpret_cast<PyObject**>(dict_or_values + 1), type);
            }
            dict = reinterpret_cast<PyObject*>(dict_or_values);
#else
            return 0;
#endif
        } else {
            PyObject** slot = _PyObject_GetDictPtr(obj);
            if (slot != nullptr) dict = *slot;
        }
        if (dict == nullptr) return 0;
        value_ = PyDict_GetItemWithError(dict, name_.get());
        if (value_ != nullptr) return 1;
        return PyErr_Occurred() ? -1 : 0;
    }

#ifdef NORVEX_INLINE_VALUES
    // Inline values are indexed like the entries of the class's shared keys, which only grow.
    int inline_value(PyObject** values, PyTypeObject* type) {
        if (!(type->tp_flags & Py_TPFLAGS_HEAPTYPE)) return 0;
        auto* keys = reinterpret_cast<detail::SharedKeys*>(
            reinterpret_cast<PyHeapTypeObject*>(type)->ht_cached_keys);
        if (keys == nullptr || keys->kind != 2) return 0;
        if (keys != keys_ || index_ >= keys->nentries) {
            auto* entries = reinterpret_cast<detail::SharedKeyEntry*>(
                keys->indices + (size_t{1} << keys->log2_index_bytes));
            Py_ssize_t i = 0;
            while (i < keys->nentries && entries[i].key != name_.get()) ++i;
            if (i == keys->nentries) return 0;  // not (yet) a key, or not the interned name
            keys_ = keys;
            index_ = i;
        }
        value_ = values[index_];
        return value_ != nullptr;
    }
    const void* keys_ = nullptr;  // compared only
    Py_ssize_t index_ = 0;
#endif

    const Name& name_;
    PyTypeObject* type_ = nullptr;  // compared only
    unsigned int version_ = 0;
    PyObject* value_ = nullptr;
};

// SlotAttr: the slot is read and written in place while the object's class resolves the name to
// a writable object slot of one of its bases and handles attributes the generic way (checked
// once per class and version tag); any other class, and an empty slot on reading, takes the
// generic calls, so results and errors are theirs.
class SlotAttr {
public:
    explicit SlotAttr(const Name& name) : name_(name) {}
    SlotAttr(const SlotAttr&) = delete;
    SlotAttr& operator=(const SlotAttr&) = delete;

    Ref get(PyObject* obj) {
        PyObject** slot = find(obj);
        if (slot != nullptr && *slot != nullptr) return Ref::borrow(*slot);
        return getattr(obj, name_.get());
    }

    int lookup(PyObject* obj, Ref& out) {
        PyObject** slot = find(obj);
        if (slot != nullptr && *slot != nullptr) {
            out.reset(Py_NewRef(*slot));
            return 1;
        }
        return lookup_attr(obj, name_.get(), out);
    }

    int set(PyObject* obj, PyObject* value) {
        PyObject** slot = find(obj);
        if (slot == nullptr) return PyObject_SetAttr(obj, name_.get(), value);
        Py_XSETREF(*slot, Py_NewRef(value));
        return 0;
    }

private:
    PyObject** find(PyObject* obj) {
        PyTypeObject* type = Py_TYPE(obj);
        if (type != type_ || type->tp_version_tag != version_) {
            offset_ = slot_offset(type);
            type_ = type->tp_version_tag != 0 ? type : nullptr;
            version_ = type->tp_version_tag;
        }
        if (offset_ < 0) return nullptr;
        return reinterpret_cast<PyObject**>(reinterpret_cast<char*>(obj) + offset_);
    }

    Py_ssize_t slot_offset(PyTypeObject* type) {
        if (type->tp_getattro != PyObject_GenericGetAttr ||
            type->tp_setattro != PyObject_GenericSetAttr) {
            return -1;
        }
        PyObject* found = _PyType_Lookup(type, name_.get());  // borrowed, runs no Python code
        if (found == nullptr || !Py_IS_TYPE(found, &PyMemberDescr_Type)) return -1;
        auto* descr = reinterpret_cast<PyMemberDescrObject*>(found);
        PyMemberDef* member = descr->d_member;
        if (member->type != Py_T_OBJECT_EX || (member->flags & Py_READONLY) ||
            !PyType_IsSubtype(type, PyDescr_TYPE(found))) {
            return -1;
        }
        return member->offset;
    }

    const Name& name_;
    PyTypeObject* type_ = nullptr;  // compared only
    unsigned int version_ = 0;
    Py_ssize_t offset_ = -1;
};

}  // namespace norvex
